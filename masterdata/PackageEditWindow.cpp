/*
 * Edits a package: the goods controls shared with the goods editor, plus a grid of content lines
 * bound to a recordset of the package's lines. The constructor takes the handed-over number and
 * category, then onCreate sets up the grid, loads the row and connects the buttons. Lines come
 * from the goods picker, and each item is added once. A save reads every quantity, refuses the
 * whole save on a bad one, and stores the form and lines through StorePackage: an insert when
 * there is no number, an update otherwise.
 */
#include "masterdata/PackageEditWindow.h"

#include "core/DataAccess.h"
#include "core/GridSetup.h"
#include "core/Numbering.h"
#include "masterdata/GoodsForm.h"
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/Pickers.h"
#include "platform/text/WinColor.h"

#include <QApplication>
#include <QPalette>

WB_REGISTER_WINDOW(PackageEditWindow);

namespace {
enum { PackageColCode, PackageColName, PackageColSpec, PackageColUnit, PackageColQuantity, PackageColRemark };

// A line's quantity as its refusal names it.
QString quantityField(int row)
{
    return QStringLiteral("第%1行的数量").arg(row);
}
}  // namespace

PackageEditWindow::PackageEditWindow() : WindowBase(QStringLiteral("PackageEditWindow"))
{
    setupForm(ui);
    // An empty goodsCode marks a new package; the title set in onCreate and the choice in save
    // both go by it.
    const MasterDataHandOver& given = handOver<MasterDataHandOver>();
    m_record.编号 = given.goodsCode;
    m_record.Category = {given.goodsCategoryCode, given.goodsCategoryName};
}

void PackageEditWindow::onCreate()
{
    // The recordset must have its connection before load opens the package's lines in it.
    m_lines.setActiveConnection(gConnection);
    form()->setWindowTitle(m_record.编号.isEmpty() ? QStringLiteral("添加包裹") : QStringLiteral("修改包裹"));

    SetupEditGrid(m_grid, ui.外形框1);
    m_grid.setBackColorFixed(ToWinColor(QApplication::palette().color(QPalette::Button)));
    m_grid.setFormatString(QStringLiteral("编号|名称|规格|单位|数量|摘要"));
    const int widths[] = {60, 96, 55, 41, 45, 60};
    for (int c = 0; c < 6; ++c)
        m_grid.setColWidth(c, widths[c] * 15);
    m_grid.setColAlignment(0, flexAlignLeftCenter);
    m_grid.setEditable(flexEDKbdMouse);
    // Only the quantity and the remark of a line are typed.
    m_grid.events().beforeEdit = [this](int, int col, bool& cancel) {
        const QString header = m_grid.textMatrix(0, col);
        cancel = header != QStringLiteral("数量") && header != QStringLiteral("摘要");
    };
    // A quantity the save would refuse is said when it is typed.
    m_grid.events().afterEdit = [this](int row, int col) {
        if (col != PackageColQuantity)
            return;
        const QString refusal =
            NumberFieldRefusal(ReadGridFigure(m_grid, row, col, gConnection.dialect()), m_grid.textMatrix(row, col),
                               quantityField(row));
        if (!refusal.isEmpty())
            Runtime::instance().message(refusal);
    };
    // Runs after every bind, so figures read from the recordset are not shown in a currency
    // format.
    m_grid.events().afterDataRefresh = [this] {
        for (int c = 0; c < m_grid.cols(); ++c)
            m_grid.setColFormat(c, m_grid.colFormat(c).remove(QLatin1Char('$')).remove(QLatin1String("Currency")));
    };

    // Loading comes before the handlers are connected, so filling the controls from the row does
    // not reach them.
    load();
    ConnectGoodsForm(this, GoodsFormOf(ui), &m_record.Category);
    connect(ui.超级按钮12, &QPushButton::clicked, this, [this] { addContent(); });
    connect(ui.超级按钮10, &QPushButton::clicked, this, [this] { removeLine(); });
    connect(ui.超级按钮9, &QPushButton::clicked, this, [this] { clearLines(); });
    ConnectSaveButtons(this, ui, [this] { return save(); }, [this] { startNext(); });
}

void PackageEditWindow::onDestroy()
{
    m_record.Category.clear();
    m_record.编号.clear();
    m_lines.close();
}

void PackageEditWindow::load()
{
    const GoodsFormControls controls = GoodsFormOf(ui);
    // Lines are opened only for a loaded row; a new package keeps the grid with only the header
    // set above.
    if (LoadGoodsForm(controls, m_record)) {
        if (OpenPackageLines(m_lines, m_record.编号))
            m_grid.setDataSource(m_lines);
        else
            ShowQueryError(gConnection);
    }
    // Runs in both cases: a new package shows the handed-over category, and a loaded one shows its
    // own.
    FillCategoryCombo(controls, m_record.Category);
}

// ---- content lines

void PackageEditWindow::addContent()
{
    // The picker opens as a window of its own; the routine is called only
    // while this editor is open.
    OpenGoodsPicker([this](const QStringList& texts) { contentPicked(texts); }, this);
}

void PackageEditWindow::contentPicked(const QStringList& texts)
{
    const QString code = texts.value(0);
    // The trimmed grid code is compared with the picked code as handed over.
    for (int row = 1; row < m_grid.rows(); ++row)
        if (m_grid.textMatrix(row, PackageColCode).trimmed() == code)
            return;  // each goods item is listed once
    const int row = m_grid.rows();
    m_grid.setRows(row + 1);
    for (int c = PackageColCode; c <= PackageColUnit; ++c)
        m_grid.setTextMatrix(row, c, texts.value(c));
    m_grid.setTextMatrix(row, PackageColQuantity, texts.value(7));
    m_grid.setTextMatrix(row, PackageColRemark, texts.value(8));
}

void PackageEditWindow::removeLine()
{
    // Row 0 is the header, so a row below 1 means no line is selected.
    const int row = m_grid.row();
    if (row < 1)
        return;
    if (Runtime::instance().message(QStringLiteral("移除选中的商品吗?"), MB_YESNO | MB_ICONQUESTION) == IDYES)
        m_grid.removeItem(row);
}

void PackageEditWindow::clearLines()
{
    if (Runtime::instance().message(QStringLiteral("确认清空所有材料商品吗?"), MB_YESNO | MB_ICONQUESTION) == IDYES)
        m_grid.setRows(1);
}

std::optional<std::vector<PackageLine>> PackageEditWindow::readLines()
{
    std::vector<PackageLine> lines;
    for (int row = 1; row < m_grid.rows(); ++row) {
        // A bad quantity ends the read at that line; ReadNumberCell has already shown why, and
        // nothing is stored.
        const auto quantity = ReadNumberCell(m_grid, row, PackageColQuantity, quantityField(row));
        if (!quantity)
            return std::nullopt;
        // A line without a quantity holds 0.
        lines.push_back({m_grid.textMatrix(row, PackageColCode),
                         quantity->isNull() ? Decimal().toParameter() : *quantity,
                         m_grid.textMatrix(row, PackageColRemark)});
    }
    return lines;
}

// ---- saving

bool PackageEditWindow::save()
{
    // A number that is only blanks counts as none, so the package is inserted.
    return m_record.编号.trimmed().isEmpty() ? InsertPackage() : UpdatePackage();
}

bool PackageEditWindow::InsertPackage()
{
    // The name and category checks come before the lines are read, so their refusal is shown
    // first.
    if (!MayStoreGoods(GoodsFormOf(ui), m_record.Category.code, kNoPackageNameMessage))
        return false;
    const QString name = ui.Edit_商品名称->text();
    const auto lines = readLines();
    if (!lines)
        return false;
    const GoodsSaveResult result =
        StorePackage(gConnection, ReadGoodsForm(GoodsFormOf(ui), QString(), m_record.Category.code), *lines);
    ShowWriteResult(result);
    if (!result.stored)
        return false;
    // Keeping the new number makes the next 应用 update this row instead of inserting a second
    // package.
    m_record.编号 = result.code;
    WriteSystemLog(QStringLiteral("添加新包裹:") + name);
    return true;
}

bool PackageEditWindow::UpdatePackage()
{
    if (!MayStoreGoods(GoodsFormOf(ui), m_record.Category.code, kNoPackageNameMessage))
        return false;
    if (m_record.编号.isEmpty()) {
        Runtime::instance().message(QStringLiteral("数据出错了，编号为空！"));
        return false;
    }
    const QString name = ui.Edit_商品名称->text();
    const auto lines = readLines();
    if (!lines)
        return false;
    const GoodsSaveResult result =
        StorePackage(gConnection, ReadGoodsForm(GoodsFormOf(ui), m_record.编号, m_record.Category.code), *lines);
    ShowWriteResult(result);
    if (!result.stored)
        return false;
    WriteSystemLog(QStringLiteral("修改包裹") + name);
    return true;
}

void PackageEditWindow::startNext()
{
    form()->setWindowTitle(QStringLiteral("添加新商品"));
    // The record's number is reset, so the next save inserts; the content lines stay in the grid.
    ClearForNextGoods(GoodsFormOf(ui), m_record);
}
