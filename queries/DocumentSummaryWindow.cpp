/*
 * Shows 单据总汇, a grid of summary rows built from a DocumentSummaryFilter. currentFilter gathers the
 * filter from check boxes, combos and the tags the pickers left. BuildDocumentSummaryQuery opens
 * the recordset and binds it to the grid. The grid's after-refresh event then recomputes the total
 * pane. The picker callbacks each store a code tag and show a name, and currentFilter uses a tag
 * only while its edit box shows text. A double-click hands the row's goods code to
 * GoodsFlowQueryWindow.
 */
#include "queries/DocumentSummaryWindow.h"

#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "core/PrintGrid.h"
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/Pickers.h"
#include "queries/QueryData.h"

#include <QEvent>
#include <QLabel>

#include <cmath>

WB_REGISTER_WINDOW(DocumentSummaryWindow);

namespace {
// The kinds the summary can be limited to, in the list's order.
const struct {
    const char* name;
    // Stored as the combo item's data and read back by currentFilter as the filter's kind.
    int kind;
} kKinds[] = {{"采购入库单", 7}, {"采购退货单", 10}, {"销售出库单", 9},  {"销售退货单", 8},  {"生产入库单", 11},
              {"生产领料单", 12}, {"其它入库单", 1}, {"其它出库单", 2}, {"物品报损单", 14}, {"物品调拨单", 5}};
}  // namespace

DocumentSummaryWindow::DocumentSummaryWindow() : WindowBase(QStringLiteral("DocumentSummaryWindow"))
{
    setupForm(ui);
}

void DocumentSummaryWindow::onCreate()
{
    const QDate today = Runtime::instance().today();
    ui.Time_单据日期开始->setDate(QDate(today.year(), today.month(), 1));
    ui.Time_单据日期结束->setDate(today);
    for (const auto& k : kKinds)
        ui.CB_单据类型->addItem(QString::fromUtf8(k.name), k.kind);
    // Index -1 leaves no kind chosen, and currentFilter then sets no kind even if the box is
    // checked.
    ui.CB_单据类型->setCurrentIndex(-1);

    ui.状态条1->addWidget(new QLabel(QStringLiteral("统计"), ui.状态条1));
    m_totalPane = new QLabel(ui.状态条1);
    // Stretch factor 1 lets the total pane take the remaining width of the status bar.
    ui.状态条1->addWidget(m_totalPane, 1);

    // The connection is set before the first open of the headings recordset.
    m_recordset.setActiveConnection(gConnection);
    SetupGrid(form(), m_grid, ui.外形框1, 0);
    m_grid.setAutoSizeMode(0);
    m_grid.setExtendLastCol(true);
    m_grid.setEditable(flexEDNone);
    // Totals are recomputed after every refill of the grid, including the headings-only fill and
    // the query result.
    m_grid.events().afterDataRefresh = [this] { ShowSummaryTotals(); };
    m_grid.events().dblClick = [this] { OpenSummaryGoodsFlow(); };
    // The headings show before the first query.
    if (m_recordset.open(DocumentSummaryHeadingsSql()))
        m_grid.setDataSource(m_recordset);

    m_painter.AttachCanvas(ui.画板);
    for (QPushButton* b : {ui.Cbutton_查询, ui.Cbutton_帮助, ui.Cbutton_打印, ui.Cbutton_导出})
        m_painter.PaintButton(b);

    connect(ui.Cbutton_查询, &QPushButton::clicked, this, [this] {
        WriteSystemLog(QStringLiteral("单据总汇查询"));
        BuildDocumentSummaryQuery();
    });
    connect(ui.Cbutton_打印, &QPushButton::clicked, this,
            [this] { PrintGrid(m_grid, QStringLiteral("单据汇总"), m_period, false, true); });
    connect(ui.Cbutton_导出, &QPushButton::clicked, this,
            [this] { PrintGrid(m_grid, QStringLiteral("单据汇总"), m_period, false, false); });
    connect(ui.Button_选择部门, &QPushButton::clicked, this, [this] { chooseDepartments(); });
    connect(ui.Button_选择类别, &QPushButton::clicked, this, [this] { chooseCategories(); });
    connect(ui.Button_选择类别1, &QPushButton::clicked, this, [this] { chooseHandler(); });
    connect(ui.Button_选择供应商, &QPushButton::clicked, this, [this] { choosePartner(); });
    // Lays out once at creation, and eventFilter repeats the layout on every resize of the form.
    layoutControls();
}

void DocumentSummaryWindow::onFirstActivate()
{
    // The warehouse combo is filled on first activation, not at creation, with 所有仓库 (data -1) put
    // first.
    const BoundQuery warehouses = VisibleWarehousesQuery(gCurrentUser.Employee.code);
    FillComboFromTable(ui.CB_所属仓库, warehouses.sql, true, warehouses.values);
    ui.CB_所属仓库->insertItem(0, QStringLiteral("所有仓库"), -1);
    ui.CB_所属仓库->setCurrentIndex(0);
}

void DocumentSummaryWindow::onDestroy()
{
    m_recordset.close();
}

// Each byX flag records its check box even when no value follows, so a checked box with an empty
// edit still sets the flag but not the code.
DocumentSummaryFilter DocumentSummaryWindow::currentFilter() const
{
    DocumentSummaryFilter f;
    // With the date box unchecked, from stays unset, which also leaves the printed period empty.
    if (ui.Chk_单据日期->isChecked()) {
        f.from = ui.Time_单据日期开始->date();
        f.to = ui.Time_单据日期结束->date();
    }
    f.byDepartment = ui.Chk_提交部门->isChecked();
    if (f.byDepartment && !ui.Edit_提交部门->text().isEmpty())
        f.departments = CodesOfTag(m_departmentTag);
    if (ui.Chk_物品类别->isChecked() && !ui.Edit_物品类别->text().isEmpty())
        f.categories = CodesOfTag(m_categoryTag);
    f.byHandler = ui.Chk_经手人->isChecked();
    if (f.byHandler && !ui.Edit_经手人->text().isEmpty())
        f.handler = m_handlerTag;
    f.byPartner = ui.Chk_供应商->isChecked();
    if (f.byPartner && !ui.Edit_供应商->text().isEmpty())
        f.partner = m_partnerTag;
    if (ui.Chk_单据类型->isChecked() && ui.CB_单据类型->currentIndex() >= 0)
        f.kind = ui.CB_单据类型->currentData().toInt();
    f.byWarehouse = ui.Chk_仓库->isChecked();
    if (f.byWarehouse && ui.CB_所属仓库->currentIndex() >= 0) {
        const QString code = ChosenComboCode(ui.CB_所属仓库);
        // "-1" (所有仓库) leaves the warehouse unset, even with the warehouse box checked.
        if (code != QLatin1String("-1"))
            f.warehouse = code;
    }
    f.employee = gCurrentUser.Employee.code;
    return f;
}

void DocumentSummaryWindow::BuildDocumentSummaryQuery()
{
    const DocumentSummaryFilter f = currentFilter();
    // The period is shown as "from ~ to" only when a start date was set.
    m_period = f.from ? f.from->toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" ~ ")
                            + f.to.toString(QStringLiteral("yyyy-MM-dd"))
                      : QString();
    if (!OpenQuery(gConnection, m_recordset, DocumentSummaryQuery(f))) {
        // No stale totals beside the error.
        m_grid.setRows(1);
        ShowSummaryTotals();
        ShowQueryError(gConnection);
        return;
    }
    // The grid is cleared before the new recordset is bound, so nothing of the old layout stays.
    m_grid.clear();
    m_grid.setDataSource(m_recordset);
}

void DocumentSummaryWindow::ShowSummaryTotals()
{
    // The quantity format is cleared only when a 数量 column exists. The total uses the amounts as
    // displayed, and a missing 金额 column gives a default Decimal.
    const int quantity = m_grid.colIndex(QStringLiteral("数量"));
    if (quantity >= 0)
        m_grid.setColFormat(quantity, QString());
    SetMoneyColumnFormat(m_grid, 2, true);
    // The amounts as the grid shows them (to the fen), added exactly.
    const int amount = m_grid.colIndex(QStringLiteral("金额"));
    const Decimal total = amount >= 0 ? m_grid.shownSum(amount) : Decimal();
    m_totalPane->setText(QStringLiteral("总金额:") + total.toText());
}

void DocumentSummaryWindow::OpenSummaryGoodsFlow()
{
    const int row = m_grid.row();
    // Ignores clicks at y ≤ 25, the heading area, and row 0, the heading row, so only data rows
    // open the flow.
    if (m_grid.lastMousePos().y() <= 25 || row < 1)
        return;
    // Column 0 holds the goods code that is handed to the flow window. An empty cell opens
    // nothing.
    const QString goods = m_grid.textMatrix(row, 0);
    if (goods.isEmpty())
        return;
    Runtime& rt = Runtime::instance();
    // goodsId is written before the modal opens, because GoodsFlowQueryWindow reads it at creation
    // and clears it on destroy.
    rt.handOver<MasterDataHandOver>().goodsId = goods;
    rt.openModal(QStringLiteral("GoodsFlowQueryWindow"));
}

void DocumentSummaryWindow::chooseDepartments()
{
    OpenTreePicker(TreePickOrganisation, false, [this](const QStringList& t) { TakePickedDepartments(t); }, this);
}

void DocumentSummaryWindow::chooseCategories()
{
    OpenTreePicker(TreePickGoodsCategories, false, [this](const QStringList& t) { TakePickedCategories(t); }, this);
}

// The staff and partner pickers are not modal: their routine is called only
// while this window is open.
void DocumentSummaryWindow::chooseHandler()
{
    OpenStaffPicker(StaffPickEmployee, [this](const QStringList& t) { TakePickedHandler(t); }, this);
}

void DocumentSummaryWindow::choosePartner()
{
    OpenPartnerPicker([this](const QStringList& t) { TakePickedPartner(t); }, this);
}

void DocumentSummaryWindow::TakePickedDepartments(const QStringList& texts)
{
    // value() yields an empty string when the picker hands back fewer texts, leaving the tag and
    // the edit empty.
    m_departmentTag = texts.value(0);
    ui.Edit_提交部门->setText(texts.value(1));
}

void DocumentSummaryWindow::TakePickedCategories(const QStringList& texts)
{
    m_categoryTag = texts.value(0);
    ui.Edit_物品类别->setText(texts.value(1));
}

void DocumentSummaryWindow::TakePickedHandler(const QStringList& texts)
{
    m_handlerTag = texts.value(0);
    ui.Edit_经手人->setText(texts.value(1));
}

void DocumentSummaryWindow::TakePickedPartner(const QStringList& texts)
{
    m_partnerTag = texts.value(0);
    ui.Edit_供应商->setText(texts.value(1));
}

bool DocumentSummaryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Any resize of the form lays the controls out again before the base handling runs.
    if (watched == form() && event->type() == QEvent::Resize)
        layoutControls();
    return WindowBase::eventFilter(watched, event);
}

// The status bar sits at the bottom, and the buttons are placed 33 px above it. Export is 10 px
// from the right edge and print sits 15 px to its left. For example, with width 800 and both
// buttons 80 px wide, export goes to x 710 and print to x 615. The grid frame stretches to 10 px
// from the right and 40 px above the bar, and never shrinks below 10×10.
void DocumentSummaryWindow::layoutControls()
{
    const int w = form()->width();
    const int barTop = form()->height() - ui.状态条1->height();
    ui.状态条1->setGeometry(0, barTop, w, ui.状态条1->height());
    ui.Group_确认->move(w - 10 - ui.Group_确认->width(), ui.Group_确认->y());
    ui.Cbutton_查询->move(ui.Group_确认->x() + (ui.Group_确认->width() - ui.Cbutton_查询->width()) / 2,
                          ui.Cbutton_查询->y());
    const int buttonsTop = barTop - 33;
    ui.Cbutton_帮助->move(ui.Cbutton_帮助->x(), buttonsTop);
    ui.Cbutton_导出->move(w - 10 - ui.Cbutton_导出->width(), buttonsTop);
    ui.Cbutton_打印->move(ui.Cbutton_导出->x() - 15 - ui.Cbutton_打印->width(), buttonsTop);
    ui.外形框1->setGeometry(ui.外形框1->x(), ui.外形框1->y(), std::max(10, w - 10 - ui.外形框1->x()),
                            std::max(10, barTop - 40 - ui.外形框1->y()));
}
