/*
 * The editor of one goods item: it is handed a goods number and category, loads the row through
 * the shared goods-form helpers, and stores it by adding when the number is blank or by changing
 * it otherwise. A save first reads the three number fields and stops, with the message already
 * shown, when one is not a number. A stored row is announced through goodsSaved with the values as
 * stored, then logged. The second page lists the item's processed document lines, opened each time
 * that page is chosen. m_record carries the number and category between load, save, startNext and
 * that list.
 */
#include "masterdata/GoodsEditWindow.h"

#include "core/DataAccess.h"
#include "core/GridSetup.h"
#include "masterdata/GoodsForm.h"
#include "masterdata/MasterDataHandOver.h"
#include "platform/text/Decimal.h"

WB_REGISTER_WINDOW(GoodsEditWindow);

namespace {
// The fore colour given to every cell of a row whose 数量 is negative.
constexpr qint64 kOutgoingColor = 255;
// The number fields as their refusals name them.
const QString kPriceField = QStringLiteral("参考单价");
const QString kUpperField = QStringLiteral("警报上限");
const QString kLowerField = QStringLiteral("警报下限");
}

// The number and category come from the hand-over before onCreate, so the title and load already
// know whether this is a new row.
GoodsEditWindow::GoodsEditWindow() : WindowBase(QStringLiteral("GoodsEditWindow"))
{
    setupForm(ui);
    const MasterDataHandOver& given = handOver<MasterDataHandOver>();
    m_record.编号 = given.goodsCode;
    m_record.Category = {given.goodsCategoryCode, given.goodsCategoryName};
}

void GoodsEditWindow::onCreate()
{
    m_movementRows.setActiveConnection(gConnection);
    // An empty handed-over number means adding.
    form()->setWindowTitle(m_record.编号.isEmpty() ? QStringLiteral("添加商品") : QStringLiteral("修改商品"));

    SetupEditGrid(m_movements, ui.外形框1);
    m_movements.setEditable(flexEDNone);
    // After each refresh every column format loses '$' and "Currency", so the data source's
    // currency formats are not shown.
    m_movements.events().afterDataRefresh = [this] {
        for (int c = 0; c < m_movements.cols(); ++c)
            m_movements.setColFormat(
                c, m_movements.colFormat(c).remove(QLatin1Char('$')).remove(QLatin1String("Currency")));
    };
    // Outgoing lines are stored negative: shown without the sign, in red.
    m_movements.events().filterData = [this](int row, int col, QVariant& value, bool&) {
        const QString text = VariantToText(value);
        // For example "-5" is shown as " 5" and the whole row takes kOutgoingColor.
        if (m_movements.colKey(col) == QStringLiteral("数量") && text.startsWith(QLatin1Char('-'))) {
            value = QStringLiteral(" ") + text.mid(1);
            m_movements.setCellForeColor(row, 0, row, m_movements.cols() - 1, kOutgoingColor);
        }
    };

    const GoodsFormControls controls = GoodsFormOf(ui);
    // Loading runs before ConnectGoodsForm, so setting the loaded name proposes no short name over
    // the stored one.
    load();
    ConnectGoodsForm(this, controls, &m_record.Category);
    connect(ui.选择夹1, &QTabWidget::currentChanged, this, [this](int page) {
        // Page 1 is the movements page; its list is opened again on each visit.
        if (page == 1)
            showMovements();
    });
    // save reports whether the row was stored; startNext is the follow-up of the save-and-add
    // button.
    ConnectSaveButtons(this, ui, [this] { return save(); }, [this] { startNext(); });
    RefuseNumberFieldAtEntry(ui.Edit_单价, kPriceField);
    RefuseNumberFieldAtEntry(ui.Edit_警报上限, kUpperField);
    RefuseNumberFieldAtEntry(ui.Edit_警报下限, kLowerField);
}

void GoodsEditWindow::onDestroy()
{
    // The number and category are cleared and the recordset closed when the window goes.
    m_record.Category.clear();
    m_record.编号.clear();
    m_movementRows.close();
}

void GoodsEditWindow::load()
{
    const GoodsFormControls controls = GoodsFormOf(ui);
    // When no row was loaded (a new row, or a failed look-up), the price, origin and limit boxes
    // keep their contents; the category combo is filled either way.
    if (LoadGoodsForm(controls, m_record)) {
        // The price by its digits (StoredFigureText): what the box shows is
        // what a save stores again.
        ui.Edit_单价->setText(m_record.单价);
        ui.Edit_商品产地->setText(m_record.产地);
        ui.Edit_警报上限->setText(m_record.Limits.上限);
        ui.Edit_警报下限->setText(m_record.Limits.下限);
    }
    FillCategoryCombo(controls, m_record.Category);
}

bool GoodsEditWindow::save()
{
    // A number of spaces only counts as new.
    return m_record.编号.trimmed().isEmpty() ? InsertGoods() : UpdateGoods();
}

std::optional<GoodsEditWindow::Numbers> GoodsEditWindow::readNumbers()
{
    const auto price = ReadNumberField(ui.Edit_单价->text(), kPriceField);
    if (!price)
        return std::nullopt;
    const auto upper = ReadNumberField(ui.Edit_警报上限->text(), kUpperField);
    if (!upper)
        return std::nullopt;
    const auto lower = ReadNumberField(ui.Edit_警报下限->text(), kLowerField);
    if (!lower)
        return std::nullopt;
    // An empty limit is 0.
    const auto orZero = [](const QVariant& limit) { return limit.isNull() ? QVariant(Decimal().toParameter()) : limit; };
    return Numbers{*price, orZero(*upper), orZero(*lower)};
}

GoodsRecord GoodsEditWindow::savedRow(const GoodsValues& v) const
{
    // Fields not taken from v keep m_record's values, the category included.
    GoodsRecord r = m_record;
    r.编号 = v.code;
    r.名称 = v.name;
    r.规格 = v.spec;
    r.单位 = v.unit;
    // The price as stored, not as typed.
    r.单价 = v.price.isNull() ? QString() : VariantToText(v.price);
    r.产地 = v.origin;
    r.备注 = v.remark;
    return r;
}

bool GoodsEditWindow::InsertGoods()
{
    // The right, the name and the category are checked before any field is read.
    if (!MayStoreGoods(GoodsFormOf(ui), m_record.Category.code, kNoGoodsNameMessage))
        return false;
    const QString name = ui.Edit_商品名称->text();
    const std::optional<Numbers> numbers = readNumbers();
    if (!numbers)
        return false;
    // The duplicate test and the number are the save's own, inside its
    // transaction: a second desk adding the same name is seen there.
    GoodsValues v = ReadGoodsForm(GoodsFormOf(ui), QString(), m_record.Category.code);
    v.origin = ui.Edit_商品产地->text();
    v.price = numbers->price;
    v.upper = numbers->upper;
    v.lower = numbers->lower;
    const GoodsSaveResult result = InsertGoodsRow(gConnection, v);
    if (!result.stored) {
        // No number is kept: the next press adds again instead of changing
        // a row that is not there.
        ShowWriteResult(result);
        return false;
    }
    // Keeping the drawn number in m_record makes the next save change this row instead of adding
    // another.
    v.code = result.code;
    m_record.编号 = result.code;
    emit goodsSaved(savedRow(v), true);
    ShowWriteResult(result);
    WriteSystemLog(QStringLiteral("添加新的商品:") + name);
    return true;
}

bool GoodsEditWindow::UpdateGoods()
{
    Runtime& rt = Runtime::instance();
    if (!MayStoreGoods(GoodsFormOf(ui), m_record.Category.code, kNoGoodsNameMessage))
        return false;
    const QString name = ui.Edit_商品名称->text();
    if (m_record.编号.isEmpty()) {
        rt.message(QStringLiteral("数据出错了，编号为空！"));
        return false;
    }
    const std::optional<Numbers> numbers = readNumbers();
    if (!numbers)
        return false;
    GoodsValues v = ReadGoodsForm(GoodsFormOf(ui), m_record.编号, m_record.Category.code);
    v.origin = ui.Edit_商品产地->text();
    v.price = numbers->price;
    v.upper = numbers->upper;
    v.lower = numbers->lower;
    const WriteResult result = UpdateGoodsRow(gConnection, v);
    if (!result.stored) {
        ShowWriteResult(result);
        return false;
    }
    // No message follows a stored change: UpdateGoodsRow returns no confirmation.
    emit goodsSaved(savedRow(v), false);
    WriteSystemLog(QStringLiteral("修改商品信息:") + name);
    return true;
}

void GoodsEditWindow::startNext()
{
    // Category.code is kept by ClearForNextGoods, so the next item goes into the same category.
    form()->setWindowTitle(QStringLiteral("添加新商品"));
    ClearForNextGoods(GoodsFormOf(ui), m_record);
    ui.Edit_单价->clear();
    ui.Edit_商品产地->clear();
}

void GoodsEditWindow::showMovements()
{
    // A new item has no movements: the grid is reset to one row with fixed column titles instead
    // of querying.
    if (m_record.编号.isEmpty()) {
        m_movements.clearDataSource();
        m_movements.setRows(1);
        m_movements.setFormatString(QStringLiteral("单据编号|名称|数量|单价|摘要"));
    } else if (OpenGoodsMovements(m_movementRows, m_record.编号, gCurrentUser.Employee.code)) {
        m_movements.setDataSource(m_movementRows);
    } else {
        ShowQueryError(gConnection);
    }
    // Column 2 gets the money format in every branch.
    SetMoneyColumnFormat(m_movements, 2, true);
}
