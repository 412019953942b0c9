#include "documents/AssemblyEntryWindow.h"

#include "documents/PickedLines.h"
#include "masterdata/GoodsCatalogWindow.h"
#include "platform/text/NumberText.h"

WB_REGISTER_WINDOW(AssemblyEntryWindow);

namespace {
enum { ColGoods = 1, ColName, ColSpec, ColUnit, ColQuantity, ColPrice, ColAmount };
enum { ColMaterialBatch = 8, ColMaterialNote = 9, ColMaterialStock = 10, ColProductNote = 8 };

// More than this above the stock on hand is too much (rounding aside).
constexpr double kStockTolerance = 1e-7;

std::vector<DocumentLine> linesOf(const GridObject& grid, int batchCol, int noteCol)
{
    std::vector<DocumentLine> lines;
    for (int row = 1; row < grid.rows(); ++row)
        lines.push_back({grid.textMatrix(row, ColGoods), grid.textMatrix(row, ColName),
                         grid.textMatrix(row, ColQuantity), grid.textMatrix(row, ColPrice),
                         batchCol < 0 ? QString() : grid.textMatrix(row, batchCol), grid.textMatrix(row, noteCol)});
    return lines;
}
}  // namespace

AssemblyEntryWindow::AssemblyEntryWindow() : WindowBase(QStringLiteral("AssemblyEntryWindow"))
{
    setupForm(ui);
}

void AssemblyEntryWindow::onCreate()
{
    StartEntryHeader(DocumentKind::Assembly, ui.Time_日期, ui.Edit_单号, ui.Edit_经手人);
    setUpGrid(m_materials, ui.外形框3, true);
    setUpGrid(m_products, ui.外形框4, false);

    // Printing is not offered for assembly documents.
    ui.Button_打印->hide();

    connect(ui.Button_添加原料, &QPushButton::clicked, this, [this] { addMaterials(); });
    connect(ui.Button_添加, &QPushButton::clicked, this, [this] { addProducts(); });
    connect(ui.Button_删除原料, &QPushButton::clicked, this, [this] { deleteLine(m_materials); });
    connect(ui.Button_删除, &QPushButton::clicked, this, [this] { deleteLine(m_products); });
    connect(ui.Button_保存, &QPushButton::clicked, this, [this] { save(); });
}

void AssemblyEntryWindow::onFirstActivate()
{
    FillGrantedWarehouses(ui.CB_仓库);
}

void AssemblyEntryWindow::setUpGrid(GridObject& grid, QWidget* placeholder, bool materials)
{
    if (materials)
        SetUpLineGrid(grid, placeholder, kIssueLineHeader, {36, 0, 96, 55, 41, 45, 47, 60, 96, 151, 0});
    else
        SetUpLineGrid(grid, placeholder, kReceiptLineHeader, {36, 0, 96, 55, 41, 45, 47, 60, 151});
    // Only the quantity, the price and the note are typed.
    grid.events().beforeEdit = [&grid](int, int col, bool& cancel) {
        static const QStringList editable = {QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("入帐日期"),
                                             QStringLiteral("过保日期"), QStringLiteral("摘要")};
        cancel = !editable.contains(grid.textMatrix(0, col));
    };
    grid.events().afterEdit = [this, &grid](int row, int col) { lineEdited(grid, row, col); };
}

void AssemblyEntryWindow::addMaterials()
{
    const QString warehouse = ChosenWarehouse(ui.CB_仓库);
    if (warehouse == QLatin1String("-1")) {
        Runtime::instance().message(QStringLiteral("请先选择仓库!"));
        return;
    }
    OpenGoodsPicker([this](const QStringList& texts) { AppendPickedIssueLine(m_materials, texts); }, this, warehouse);
}

void AssemblyEntryWindow::addProducts()
{
    OpenGoodsPicker([this](const QStringList& texts) { AppendPickedReceiptLine(m_products, texts); }, this);
}

void AssemblyEntryWindow::deleteLine(GridObject& grid)
{
    DeleteCurrentLine(grid);
}

void AssemblyEntryWindow::lineEdited(GridObject& grid, int row, int col)
{
    if (col != ColQuantity && col != ColPrice)
        return;
    // A material cannot take more than its batch holds.
    if (grid.sameInstance(m_materials) &&
        grid.valueMatrix(row, ColQuantity) - grid.valueMatrix(row, ColMaterialStock) > kStockTolerance) {
        Runtime::instance().message(QStringLiteral("现有库存不足,系统将自动设置成现有数量!"), MB_ICONWARNING);
        grid.setTextMatrix(row, ColQuantity, grid.textMatrix(row, ColMaterialStock));
    }
    grid.setTextMatrix(row, ColAmount,
                       NumberToText(grid.valueMatrix(row, ColPrice) * grid.valueMatrix(row, ColQuantity)));
    grid.autoSize(ColAmount);
}

DocumentDraft AssemblyEntryWindow::draft() const
{
    DocumentDraft d;
    d.kind = DocumentKind::Assembly;
    d.number = ui.Edit_单号->text();
    d.warehouse = ChosenWarehouse(ui.CB_仓库);
    d.remark = ui.Edit_备注->text();
    d.date = ui.Time_日期->date();
    d.lines = linesOf(m_materials, ColMaterialBatch, ColMaterialNote);
    d.products = linesOf(m_products, -1, ColProductNote);
    return d;
}

void AssemblyEntryWindow::save()
{
    if (RunDocumentSave(draft()))
        close();
}
