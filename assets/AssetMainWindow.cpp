/*
 * Runs the asset edition's main window: a category tree on the left picks which assets the central
 * grid lists, the property grid on the right shows the selected row's fields, and the detail tabs
 * below load that asset's records. A tree change goes through refreshAssetList, which builds a
 * listing for the chosen node and its subtree and binds it with showListing. A row change then
 * refills the properties and reloads the current tab. Menus and the two tool bars are tables of
 * captions and actions that open other windows through Runtime, handing them the selected asset
 * through AssetHandOver. m_binding holds back property refills while rows move, and m_listNode
 * keeps the tree position last listed.
 */
#include "assets/AssetMainWindow.h"

#include "approval/ApprovalHandOver.h"
#include "assets/AssetCardPrint.h"
#include "assets/AssetFiles.h"
#include "assets/AssetHandOver.h"
#include "assets/AssetListData.h"
#include "assets/AssetListGrouping.h"
#include "assets/AssetListSettings.h"
#include "assets/AssetLogData.h"
#include "assets/AssetLogQueryWindow.h"
#include "assets/AssetMainTabs.h"
#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/MainWindowShared.h"
#include "core/Notices.h"
#include "core/Pinyin.h"
#include "core/PrintGrid.h"
#include "core/Rights.h"
#include "core/Startup.h"
#include "core/widgets/ButtonPainter.h"
#include "documents/DocumentKinds.h"
#include "masterdata/BaseData.h"
#include "masterdata/MasterDataHandOver.h"
#include "platform/text/Decimal.h"
#include "platform/text/NumberText.h"
#include "queries/DocumentQueryData.h"
#include "queries/QueryHandOver.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

WB_REGISTER_WINDOW(AssetMainWindow);

namespace {

// The product's home page (menu 帮助 > 官方网站).
const QString kHomePage = QStringLiteral("https://www.warebook.example/");

// Where an asset opener finds its window already open.
const QString kCardBusy = QStringLiteral("正在修改或添加固定资产,请处理完后再操作!");
// Only the openers given a text say it when their window is already open. The card uses kCardBusy,
// a copy uses kCardBusyForCopy, and loans and clearings use their own text. Repair and transfer
// pass no text, so an open window of theirs just comes to the front.
const QString kCardBusyForCopy = QStringLiteral("正在处理相关工作,请处理完后再操作!");
const QString kLoanBusy = QStringLiteral("正在填写借用单,请处理完后再操作!");
const QString kClearingBusy = QStringLiteral("正在填写清理单,请处理完后再操作!");

// The labels of the property grid's rows 1 to 21.
const QStringList kPropertyLabels = {
    QStringLiteral("登记日期"), QStringLiteral("登记人员"), QStringLiteral("资产编号"), QStringLiteral("资产类别"),
    QStringLiteral("资产名称"), QStringLiteral("规格型号"), QStringLiteral("生产厂家"), QStringLiteral("生产日期"),
    QStringLiteral("计量单位"), QStringLiteral("数量"),     QStringLiteral("单价"),     QStringLiteral("总价"),
    QStringLiteral("使用部门"), QStringLiteral("存放地点"), QStringLiteral("使用人"),   QStringLiteral("使用情况"),
    QStringLiteral("资产来源"), QStringLiteral("入账日期"), QStringLiteral("预计使用年限"), QStringLiteral("预计净残值"),
    QStringLiteral("备注"),
};
// The property row of each list field (grid column field + 1), fields 0..20.
constexpr int kPropertyRowOfField[] = {3, 5, 6, 13, 15, 4, 7, 8, 9, 10, 11, 12, 16, 14, 17, 18, 19, 20, 1, 2, 21};
// The money fields among them (资产单价, 资产总价, 净残值): shown as money
// is shown everywhere, to the fen.
constexpr int kPropertyMoneyFields[] = {10, 11, 17};
// The list's column of 资产数量, summed in the status bar.
constexpr int kQuantityColumn = 10;

// The tool bars' buttons in order; "-" is a separator, a leading "!" a
// button the template hides.
const char* const kAssetButtons[] = {"-",  "帮助", "-",    "增加", "复制", "清理", "删除", "拆分", "修改", "-",
                                     "维修", "调拨", "借出", "归还", "-",    "折旧", "!查找", "打印", "-",  "退出"};
// As in kAssetButtons, 物品申领 and 物品导购 start hidden. hideUnpermittedButtons only hides buttons and
// never shows one, so these stay hidden whatever the user's rights.
const char* const kStockButtons[] = {"-",        "物品入库", "物品出库", "!物品申领", "物品装拆", "物品调拨",
                                     "操作方式", "-",        "查看库存", "仓库盘点",  "!物品导购", "-",
                                     "物品信息", "单据查询", "单据汇总"};

// The rights whose absence hides a tool-bar button, in the order they are
// matched against the user's rights.
const struct {
    // The right's code, compared with each code of the user's '$'-separated rights. The caption is
    // compared with the button's text on both tool bars.
    const char* right;
    const char* caption;
} kButtonRights[] = {
    {Right::AddAsset, "增加"},
    {Right::ClearAsset, "复制"},
    {Right::ShowClearButton, "清理"},
    {Right::ShowModifyButton, "修改"},
    {Right::DeleteAsset, "删除"},
    {Right::ShowSplitButton, "拆分"},
    {Right::RepairAsset, "维修"},
    {Right::TransferAsset, "调拨"},
    {Right::LendAsset, "借出"},
    {Right::ReturnAsset, "归还"},
    {Right::ViewDepreciation, "折旧"},
    {Right::ViewStock, "查看库存"},
    {Right::QueryDocuments, "单据查询"},
    {Right::SummarizeDocuments, "单据汇总"},
    {Right::OpenGoods, "物品信息"},
    {Right::ShowFindButton, "查找"},
    {Right::ShowGoodsGuideButton, "物品导购"},
};

// The stock tool bar's buttons of document kinds: each opens its kind's
// entry window under the right the kind's row names for this edition, and
// hides without that right.
const struct {
    // The table is shared by hideUnpermittedButtons and mainToolbarClick, so a kind's button is
    // hidden and opened under the same AssetEntryRight.
    const char* caption;
    DocumentKind kind;
} kDocumentButtons[] = {
    {"物品入库", DocumentKind::OtherReceipt}, {"物品出库", DocumentKind::OtherIssue},
    {"物品申领", DocumentKind::Requisition},  {"物品装拆", DocumentKind::Assembly},
    {"物品调拨", DocumentKind::Transfer},     {"仓库盘点", DocumentKind::Stocktake},
};

// A caption that is not in the table gets SP_FileIcon, so a new button still gets a picture.
QStyle::StandardPixmap buttonPicture(const QString& caption)
{
    static const QHash<QString, QStyle::StandardPixmap> pictures = {
        {QStringLiteral("帮助"), QStyle::SP_DialogHelpButton},
        {QStringLiteral("增加"), QStyle::SP_FileDialogNewFolder},
        {QStringLiteral("复制"), QStyle::SP_FileLinkIcon},
        {QStringLiteral("清理"), QStyle::SP_DialogDiscardButton},
        {QStringLiteral("删除"), QStyle::SP_TrashIcon},
        {QStringLiteral("拆分"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("修改"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("维修"), QStyle::SP_BrowserReload},
        {QStringLiteral("调拨"), QStyle::SP_ArrowRight},
        {QStringLiteral("借出"), QStyle::SP_ArrowUp},
        {QStringLiteral("归还"), QStyle::SP_ArrowDown},
        {QStringLiteral("折旧"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("查找"), QStyle::SP_FileDialogStart},
        {QStringLiteral("打印"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("退出"), QStyle::SP_DialogCloseButton},
        {QStringLiteral("物品入库"), QStyle::SP_ArrowDown},
        {QStringLiteral("物品出库"), QStyle::SP_ArrowUp},
        {QStringLiteral("物品申领"), QStyle::SP_DialogApplyButton},
        {QStringLiteral("物品装拆"), QStyle::SP_TitleBarShadeButton},
        {QStringLiteral("物品调拨"), QStyle::SP_ArrowForward},
        {QStringLiteral("操作方式"), QStyle::SP_FileDialogListView},
        {QStringLiteral("查看库存"), QStyle::SP_DriveHDIcon},
        {QStringLiteral("仓库盘点"), QStyle::SP_DialogYesButton},
        {QStringLiteral("物品导购"), QStyle::SP_DirLinkIcon},
        {QStringLiteral("物品信息"), QStyle::SP_DirIcon},
        {QStringLiteral("单据查询"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("单据汇总"), QStyle::SP_FileDialogDetailedView},
    };
    return pictures.value(caption, QStyle::SP_FileIcon);
}

template <size_t N>
void fillToolbar(QToolBar* bar, const char* const (&buttons)[N], const std::function<void(const QString&)>& click)
{
    // A '-' entry adds a separator and makes no action.
    for (const char* button : buttons) {
        QString caption = QString::fromUtf8(button);
        if (caption == QLatin1String("-")) {
            bar->addSeparator();
            continue;
        }
        // The leading '!' is stripped first, so the caption, the object name and the click all use
        // the plain text. The action is only made invisible.
        const bool hidden = caption.startsWith(QLatin1Char('!'));
        if (hidden)
            caption.remove(0, 1);
        QAction* action = bar->addAction(ButtonPainter::StandardPicture(buttonPicture(caption), bar->iconSize()), caption);
        // The object name joins the bar's object name, '_' and the caption.
        action->setObjectName(bar->objectName() + QLatin1Char('_') + caption);
        action->setVisible(!hidden);
        // The click passes the caption rather than the action, so each bar's handler dispatches by
        // caption text.
        QObject::connect(action, &QAction::triggered, bar, [click, caption] { click(caption); });
    }
}

// The right's check; a refusal is said.
bool granted(const char* code)
{
    return CheckPermission(QString::fromUtf8(code));
}

// A tool-bar button: its caption, the right it asks first ("" none) and
// what it does.
struct ToolbarButton {
    const char* caption;
    const char* right;
    std::function<void()> run;
};

template <size_t N>
void clickButton(const ToolbarButton (&buttons)[N], const QString& caption)
{
    // The first entry whose caption matches runs. An empty right code (tested by *button.right)
    // skips the check, and a refused right stops without running. A caption that is not in the
    // table does nothing.
    for (const ToolbarButton& button : buttons) {
        if (caption != QString::fromUtf8(button.caption))
            continue;
        if (*button.right && !granted(button.right))
            return;
        button.run();
        return;
    }
}

Runtime& rt()
{
    return Runtime::instance();
}

// Opens a window without waiting, at most once: an open one comes to the
// front.
void openOnce(const char* window)
{
    rt().openOnce(QString::fromUtf8(window));
}

// A document kind's entry window, under the right its row names for this
// edition.
void enterDocument(DocumentKind kind)
{
    // The right and the window name both come from the kind's info row. The window opens only when
    // that right is granted.
    const DocumentKindInfo& info = DocumentKindInfoOf(kind);
    if (granted(AssetEntryRight(info)))
        openOnce(info.windowName);
}

// The log query with the item's kind chosen, also in a dialog already open.
void openLogQuery(AssetLogKind kind)
{
    // The kind is written both ways. A dialog that is not open yet reads it from the hand-over; an
    // open dialog is set directly by selectLogKind before openOnce brings it to the front.
    rt().handOver<AssetHandOver>().logQueryKind = kind;
    if (auto* open = qobject_cast<AssetLogQueryWindow*>(rt().findWindow(QStringLiteral("AssetLogQueryWindow"))))
        open->selectLogKind(kind);
    openOnce("AssetLogQueryWindow");
}

void queryDocuments()
{
    // The query window is handed DocListMode::All as an int.
    rt().handOver<QueryHandOver>().queryMode = static_cast<int>(DocListMode::All);
    openOnce("DocumentQueryWindow");
}

void openStockMovementModes()
{
    // The tool bar's 操作方式 and the menu's 基础资料 both open BaseDataWindow on the stock-modes kind.
    rt().handOver<MasterDataHandOver>().baseDataKind = BaseDataStockModes;
    openOnce("BaseDataWindow");
}

// A window of an asset that may be open once. When it is open, the guard
// text (if any) is said and the open one comes to the front with the asset
// it was given; otherwise the asset is handed over and the window opens.
void openForAsset(const char* window, const QString& guard, const std::function<void(AssetHandOver&)>& handOver)
{
    // The hand-over is written only just before openWindow. Choosing another row while the window
    // is open therefore changes nothing in that window.
    const QString name = QString::fromUtf8(window);
    if (rt().isOpen(name)) {
        if (!guard.isEmpty())
            rt().message(guard);
        rt().bringToFront(name);
        return;
    }
    handOver(rt().handOver<AssetHandOver>());
    rt().openWindow(name);
}

// The asset card: a new asset (no number), an asset, or a copy of one.
void openCard(const QString& number, bool copy, const QString& guard)
{
    openForAsset("AssetCardWindow", guard, [number, copy](AssetHandOver& h) {
        h.assetNumber = number;
        h.assetCopyMode = copy;
    });
}

void openMovement(const char* window, const QString& number, const QString& guard)
{
    openForAsset(window, guard, [number](AssetHandOver& h) { h.assetNumber = number; });
}

QString employee()
{
    // The current user's employee code, which the tree and listing queries are given so they list
    // only what this user may see.
    return gCurrentUser.Employee.code;
}

}  // namespace

AssetMainWindow::AssetMainWindow() : WindowBase(QStringLiteral("AssetMainWindow"))
{
    setupForm(ui);
    // Every Runtime notice reaches this handler, but only the rights-changed notice relists. A
    // closed window ignores it.
    connect(&Runtime::instance(), &Runtime::noticed, this, [this](const QString& notice) {
        if (notice == kRightsChangedNotice && !isClosed())
            refreshAssetList();
    });
}

// ---------------------------------------------------------------- creation

void AssetMainWindow::onCreate()
{
    // The recordset needs the connection before the first listing. The grids and tabs are made
    // before layoutAssetWindow places them, and the list is bound before fillAssetProperties and
    // before the buttons are hidden. The tree is not built yet, so this first listing is the root
    // one and m_listNode becomes 0 when it succeeds.
    m_assetRecordset.setActiveConnection(gConnection);
    buildMenus();
    buildToolbars();
    buildStatusBar();
    // The filter catches the tree's key presses for jumpTreeByInitial.
    ui.树型框1->installEventFilter(this);
    // The date box starts hidden; refreshAssetTab and layoutAssetWindow hide it again.
    ui.日期框1->hide();

    createPropertyGrid();
    createTabs();
    createAssetGrid();
    layoutAssetWindow();
    if (showListing(AssetRootListing(employee())))
        m_listNode = 0;
    fillAssetProperties();
    hideUnpermittedButtons();
}

void AssetMainWindow::onFirstActivate()
{
    // The tree and its signal connections are made only here. Until then treePosition finds no
    // item, and refreshAssetList lists the root. The status panes 0, 2 and 3 are filled here; pane
    // 1 is written by updateCountPane.
    buildTree();
    ScheduleStartupSequence();
    m_statusPanes[0]->setText(QStringLiteral("单位:") + gCurrentUser.Company.name);
    m_statusPanes[2]->setText(QStringLiteral("操作员:") + gCurrentUser.Employee.name);
    m_statusPanes[3]->setText(QStringLiteral("当前日期:") + rt().today().toString(QStringLiteral("yyyy-MM-dd")));
}

void AssetMainWindow::onDestroy() {}

// Because ConfirmExitAssetEdition returns false on every path, the window never closes by its own
// request.
bool AssetMainWindow::onMayClose()
{
    return ConfirmExitAssetEdition();
}

// The 退出 button also calls this and ignores the result.
bool ConfirmExitAssetEdition()
{
    // The program ends on Yes; the window closes with it.
    AskToEndProgram(AssetEdition());
    return false;
}

void AssetMainWindow::buildStatusBar()
{
    const QString captions[] = {QStringLiteral("单位:"), QStringLiteral("当前显示资产数量:"), QStringLiteral("操作员:"),
                                QStringLiteral("当前日期:")};
    // The four panes are 单位, the asset count, 操作员 and 当前日期. Only pane 1 gets stretch factor 1, so
    // the count pane takes the spare width of the bar.
    for (int i = 0; i < 4; ++i) {
        m_statusPanes[i] = new QLabel(captions[i], ui.状态条1);
        m_statusPanes[i]->setObjectName(QStringLiteral("状态条1_%1").arg(i));
        ui.状态条1->addWidget(m_statusPanes[i], i == 1 ? 1 : 0);
    }
}

QString AssetMainWindow::statusPaneText(int pane) const
{
    // An index outside 0 to 3, or a pane that has not been made yet, gives an empty string.
    return pane >= 0 && pane < 4 && m_statusPanes[pane] ? m_statusPanes[pane]->text() : QString();
}

void AssetMainWindow::createPropertyGrid()
{
    // The grid has 22 rows: a header and the 21 labels of kPropertyLabels in column 0. Column 1 is
    // written by fillAssetProperties.
    m_propertyGrid = GridObject::createOver(ui.外形框2);
    GridObject& g = m_propertyGrid;
    g.setFixedCols(0);
    g.setCols(2);
    g.setRows(22);
    g.setTextMatrix(0, 0, QStringLiteral("项目名称"));
    g.setTextMatrix(0, 1, QStringLiteral("项目内容"));
    for (int i = 0; i < kPropertyLabels.size(); ++i)
        g.setTextMatrix(i + 1, 0, kPropertyLabels[i]);
    g.setForeColorSel(0);
    g.setGridLinesFixed(flexGridDataGrid);
    g.setRowHeight(0, 360);
    g.setRowHeightMin(340);
    g.setGridLines(flexGridInsetVert);
    g.setAutoSizeMode(0);
    g.setAppearance(2);
    g.setScrollTrack(true);
    g.setAllowUserResizing(flexResizeColumns);
    g.setColWidth(0, 1300);
    g.setExtendLastCol(true);
    g.setColAlignment(0, flexAlignCenterCenter);
    g.setColAlignment(1, flexAlignLeftCenter);
    // Column 1's header cell is centred, while its data rows stay left aligned.
    g.setCellAlignment(0, 1, flexAlignCenterCenter);
    g.setRow(0);
}

void AssetMainWindow::createAssetGrid()
{
    // The grid is made at a fixed rectangle; layoutAssetWindow then moves it to x 221 and sizes it
    // to the free space.
    m_assetGrid = GridObject::create(ui.centralwidget, QRect(221, 0, 560, 380));
    GridObject& g = m_assetGrid;
    GridEvents& e = g.events();
    e.dblClick = [this] { openCardFromList(); };
    e.afterDataRefresh = [this] { applyVisibleColumns(); };
    // A right-button press (button 2) pops up the 资产管理 menu at the cursor.
    e.beforeMouseDown = [this](int button, int, QPoint, bool&) {
        if (button == 2)
            ui.Menu_资产管理->popup(QCursor::pos());
    };
    // Only the rows are passed on, so a change of column alone is ignored in assetRowChanged.
    e.afterRowColChange = [this](int oldRow, int, int newRow, int) { assetRowChanged(oldRow, newRow); };
    e.filterRow = [this](int row) { paintPendingAssetRow(row); };
    // A grouped list folds and unfolds by the group rows' buttons, and
    // sorted by a header it is grouped again, in that order within names.
    e.click = [this] {
        if (m_assetGrid.mouseCol() == kAssetGroupButtonCol)
            ToggleAssetGroup(m_assetGrid, m_assetGrid.mouseRow());
    };
    e.afterSort = [this](int) {
        if (IsAssetListGrouped(m_assetGrid))
            groupAssetList();
    };

    // List-box selection lets several rows be selected; selectedAssetNumbers collects them for
    // card printing.
    g.setSelectionMode(flexSelectionListBox);
    g.setForeColorSel(0);
    g.setGridLinesFixed(flexGridDataGrid);
    ApplyFixedColumns(g);
    g.setRowHeight(0, 360);
    g.setRowHeightMin(340);
    g.setGridLines(flexGridInset);
    g.setExplorerBar(flexExSortShow);
    g.setAutoSizeMode(0);
    g.setAppearance(2);
    ApplyAssetListColors(g);
    g.setScrollTrack(true);
    g.setFixedCols(1);
    g.setAllowUserResizing(flexResizeColumns);
    if (QTableView* view = g.widget())
        view->setObjectName(QStringLiteral("gAssetGrid"));
}

// ---------------------------------------------------------------- menus

void AssetMainWindow::buildMenus()
{
    const struct {
        QAction* item;
        SystemMenuAction action;
    } systemItems[] = {
        {ui.Action_重新登录, SystemMenuAction::Relogin},
        {ui.Action_数据备份, SystemMenuAction::BackupDatabase},
        {ui.Action_压缩数据库, SystemMenuAction::ShrinkDatabase},
        {ui.Action_数据初始化, SystemMenuAction::InitializeData},
        {ui.Action_计算器, SystemMenuAction::Calculator},
        {ui.Action_记事本, SystemMenuAction::Notepad},
        {ui.Action_屏幕锁, SystemMenuAction::ScreenLock},
    };
    // The action is copied out of the entry, so the lambda holds no pointer into the local table.
    for (const auto& entry : systemItems) {
        const SystemMenuAction action = entry.action;
        connect(entry.item, &QAction::triggered, this, [action] { RunSystemMenuAction(action, AssetEdition()); });
    }

    // Four helpers build the actions. flowOfKind opens the flow window modally with the kind's
    // code handed over. withRight runs its action only when the right is granted at click time.
    // window opens a window once, and modal opens one that waits.
    const auto flowOfKind = [](DocumentKind kind) {
        return [kind] {
            rt().handOver<ApprovalHandOver>().documentKind = KindCode(kind);
            rt().openModal(QStringLiteral("KindFlowWindow"));
        };
    };
    const auto withRight = [](const char* code, std::function<void()> then) {
        return [code, then] {
            if (granted(code))
                then();
        };
    };
    const auto window = [](const char* name) { return [name] { openOnce(name); }; };
    const auto modal = [](const char* name) { return [name] { rt().openModal(QString::fromUtf8(name)); }; };

    const struct {
        QAction* item;
        std::function<void()> run;
    } items[] = {
        {ui.Action_我的工作, window("WorkReminderWindow")},
        {ui.Action_流程管理, modal("FlowCenterWindow")},
        {ui.Action_入库单流程, flowOfKind(DocumentKind::OtherReceipt)},
        {ui.Action_出库单流程, flowOfKind(DocumentKind::OtherIssue)},
        {ui.Action_装拆单流程, flowOfKind(DocumentKind::Assembly)},
        {ui.Action_申领单流程, flowOfKind(DocumentKind::Requisition)},
        {ui.Action_调拨单流程, flowOfKind(DocumentKind::Transfer)},
        {ui.Action_修改密码, [] { OpenPasswordChange(); }},

        // The list's settings go on this window's list.
        {ui.Action_设置不滚动列, [this] { SetFixedColumns(m_assetGrid); }},
        {ui.Action_设置可视列, [this] { OpenAssetListSettings(QStringLiteral("VisibleColumnsWindow"), m_assetGrid); }},
        {ui.Action_设置列表色彩, [this] { OpenAssetListSettings(QStringLiteral("ColorSettingsWindow"), m_assetGrid); }},

        {ui.Action_部门员工, withRight(Right::OpenStaff, window("StaffWindow"))},
        {ui.Action_基础资料, openStockMovementModes},
        {ui.Action_合作伙伴, window("PartnerWindow")},
        {ui.Action_全局自定义, window("GlobalCustomFieldsWindow")},

        {ui.Action_增加资产, [this] { openNewCard(); }},
        {ui.Action_修改资产, [this] { openCardForModify(); }},
        {ui.Action_复制资产, [this] { openCardForCopy(); }},
        {ui.Action_折旧明细, withRight(Right::ViewDepreciation, window("DepreciationWindow"))},
        {ui.Action_清理资产, [this] { openClearingForSelected(); }},
        {ui.Action_清理日志, [] { openLogQuery(AssetLogClearings); }},
        {ui.Action_删除日志, [] { openLogQuery(AssetLogDeletions); }},
        {ui.Action_资产维修, [this] { openRepairForSelected(); }},
        {ui.Action_维修日志, [] { openLogQuery(AssetLogRepairs); }},
        {ui.Action_资产借出, [this] { openLoanForSelected(); }},
        {ui.Action_资产归还, withRight(Right::ReturnAsset, window("LoanRecordsWindow"))},
        {ui.Action_资产调拨, [this] { openTransferForSelected(); }},
        {ui.Action_调拨日志, [] { openLogQuery(AssetLogTransfers); }},

        {ui.Action_物品信息, withRight(Right::OpenGoods, window("GoodsCatalogWindow"))},
        {ui.Action_物品入库, [] { enterDocument(DocumentKind::OtherReceipt); }},
        {ui.Action_物品出库, [] { enterDocument(DocumentKind::OtherIssue); }},
        {ui.Action_物品申领, [] { enterDocument(DocumentKind::Requisition); }},
        {ui.Action_物品装拆, [] { enterDocument(DocumentKind::Assembly); }},
        {ui.Action_物品调拨, [] { enterDocument(DocumentKind::Transfer); }},
        // Unlike the tool bar's button, without the wait notice.
        {ui.Action_查看库存, withRight(Right::ViewStock, window("StockStatusWindow"))},
        {ui.Action_仓库盘点, [] { enterDocument(DocumentKind::Stocktake); }},
        {ui.Action_单据查询, withRight(Right::QueryDocuments, queryDocuments)},
        {ui.Action_单据汇总, withRight(Right::SummarizeDocuments, window("DocumentSummaryWindow"))},

        {ui.Action_数据恢复, modal("BackupRestoreWindow")},

        {ui.Action_报表模板设计器, window("ReportDesignerWindow")},
        {ui.Action_打印选中卡片大, [this] { PrintSelectedAssetCards(AssetCardLarge, selectedAssetNumbers()); }},
        {ui.Action_打印选中卡片小, [this] { PrintSelectedAssetCards(AssetCardSmall, selectedAssetNumbers()); }},
        {ui.Action_导出全部, [this] { PrintGrid(m_assetGrid, QStringLiteral("固定资产表")); }},
        {ui.Action_导出选中, [this] { PrintGrid(m_assetGrid, QStringLiteral("固定资产表"), QString(), true); }},
        {ui.Action_打印全部卡片大, [] { PrintAssetCards(AssetCardLarge); }},
        {ui.Action_打印全部卡片小, [] { PrintAssetCards(AssetCardSmall); }},

        {ui.Action_官方网站, [] { rt().services().shellOpen(kHomePage); }},

        {ui.Action_分组测试, [this] { groupAssetList(); }},
        {ui.Action_存储过程, window("StockProcedureTestWindow")},
        {ui.Action_仓库软件, window("WarehouseMainWindow")},
    };
    // Each std::function is copied into its connection with this window as context, so the local
    // table may end with the function. The connections end with the window.
    for (const auto& entry : items)
        connect(entry.item, &QAction::triggered, this, entry.run);

    // Menus nothing shows: the flow kinds of 流程管理, the test menu and
    // 物品导购.
    ui.Menu_流程管理_单据->menuAction()->setVisible(false);
    ui.Menu_测试菜单->menuAction()->setVisible(false);
    ui.Action_物品导购->setVisible(false);
}

void AssetMainWindow::buildToolbars()
{
    // Each bar dispatches by caption: the asset bar through dispatchAssetToolbar's table, the
    // stock bar through mainToolbarClick.
    fillToolbar(ui.工具条1, kAssetButtons, [this](const QString& caption) { dispatchAssetToolbar(caption); });
    fillToolbar(ui.工具条2, kStockButtons, [this](const QString& caption) { mainToolbarClick(caption); });
}

void AssetMainWindow::hideUnpermittedButtons()
{
    // Every right-and-caption pair starts as unheld, including each document button under its
    // kind's AssetEntryRight.
    std::vector<std::pair<QString, QString>> unheld;
    for (const auto& pair : kButtonRights)
        unheld.emplace_back(QString::fromUtf8(pair.right), QString::fromUtf8(pair.caption));
    for (const auto& button : kDocumentButtons)
        unheld.emplace_back(QString::fromUtf8(AssetEntryRight(DocumentKindInfoOf(button.kind))),
                            QString::fromUtf8(button.caption));
    // Each of the user's codes removes only the first pair with that code. Example: if two pairs
    // share code A, the user's list "A$B" marks one as held, and the other stays unheld.
    for (const QString& code : gCurrentUser.Rights.split(QLatin1Char('$'))) {
        for (auto it = unheld.begin(); it != unheld.end(); ++it)
            if (it->first == code) {
                unheld.erase(it);
                break;
            }
    }
    // Any button whose text matches an unheld caption is hidden, on either bar. Separators are
    // skipped, and nothing is made visible.
    for (QToolBar* bar : {ui.工具条1, ui.工具条2})
        for (QAction* button : bar->actions())
            for (const auto& pair : unheld)
                if (!button->isSeparator() && button->text() == pair.second)
                    button->setVisible(false);
}

void AssetMainWindow::dispatchAssetToolbar(const QString& caption)
{
    // The asset openers check their rights themselves: the menu shares them.
    const ToolbarButton buttons[] = {
        {"增加", "", [this] { openNewCard(); }},
        {"复制", "", [this] { openCardForCopy(); }},
        {"清理", "", [this] { openClearingForSelected(); }},
        {"删除", "", [this] { openDeleteForSelected(); }},
        {"修改", "", [this] { openCardForModify(); }},
        {"维修", "", [this] { openRepairForSelected(); }},
        {"调拨", "", [this] { openTransferForSelected(); }},
        {"借出", "", [this] { openLoanForSelected(); }},
        {"归还", Right::ReturnAsset, [] { openOnce("LoanRecordsWindow"); }},
        {"折旧", Right::ViewDepreciation, [] { openOnce("DepreciationWindow"); }},
        {"打印", "", [this] { PrintSelectedAssetCards(AssetCardSmall, selectedAssetNumbers()); }},
        {"退出", "", [] { ConfirmExitAssetEdition(); }},
    };
    // A caption that is not in this table, such as 帮助 or 拆分, does nothing.
    clickButton(buttons, caption);
}

void AssetMainWindow::mainToolbarClick(const QString& caption)
{
    // Document buttons are matched first and open under their kind's right. The rest go through
    // the table, where only 操作方式 needs no right.
    for (const auto& button : kDocumentButtons)
        if (caption == QString::fromUtf8(button.caption)) {
            enterDocument(button.kind);
            return;
        }
    const ToolbarButton buttons[] = {
        {"物品信息", Right::OpenGoods, [] { openOnce("GoodsCatalogWindow"); }},
        {"查看库存", Right::ViewStock, OpenStockStatusWithWaitNotice},
        {"单据查询", Right::QueryDocuments, queryDocuments},
        {"单据汇总", Right::SummarizeDocuments, [] { openOnce("DocumentSummaryWindow"); }},
        {"操作方式", "", openStockMovementModes},
    };
    clickButton(buttons, caption);
}

// ---------------------------------------------------------------- openers

void AssetMainWindow::openNewCard()
{
    // A new card is opened with an empty number.
    if (granted(Right::AddAsset))
        openCard(QString(), false, kCardBusy);
}

// The openers act on an asset's row: a group row of the grouped list has
// no asset number.
void AssetMainWindow::openCardForModify()
{
    // The right is checked before the row, so a refusal is said even when no asset row is
    // selected.
    if (granted(Right::EditAsset) && !selectedAssetNumber().isEmpty())
        openCard(selectedAssetNumber(), false, kCardBusy);
}

void AssetMainWindow::openCardForCopy()
{
    // Copying asks for the clearing right, not the add right. If the card is already open, it says
    // its own busy text.
    if (granted(Right::ClearAsset) && !selectedAssetNumber().isEmpty())
        openCard(selectedAssetNumber(), true, kCardBusyForCopy);
}

void AssetMainWindow::openCardFromList()
{
    // Not on the header band, and only on an asset's row.
    if (m_assetGrid.lastMousePos().y() > 25 && !selectedAssetNumber().isEmpty())
        openCard(selectedAssetNumber(), false, kCardBusy);
}

void AssetMainWindow::openRepairForSelected()
{
    // Repairs and transfers pass no guard text: an open window comes to the front silently.
    if (granted(Right::RepairAsset) && !selectedAssetNumber().isEmpty())
        openMovement("AssetRepairWindow", selectedAssetNumber(), QString());
}

void AssetMainWindow::openTransferForSelected()
{
    if (granted(Right::TransferAsset) && !selectedAssetNumber().isEmpty())
        openMovement("AssetTransferWindow", selectedAssetNumber(), QString());
}

void AssetMainWindow::openLoanForSelected()
{
    if (granted(Right::LendAsset) && !selectedAssetNumber().isEmpty())
        openMovement("AssetLoanWindow", selectedAssetNumber(), kLoanBusy);
}

void AssetMainWindow::openClearingForSelected()
{
    // The number, name and list row are copied into the hand-over lambda before the window may
    // open.
    if (!granted(Right::ClearAsset) || selectedAssetNumber().isEmpty())
        return;
    const QString number = selectedAssetNumber();
    const QString name = selectedAssetName();
    const int row = selectedRow();
    openForAsset("AssetClearingWindow", kClearingBusy, [=](AssetHandOver& h) {
        h.assetNumber = number;
        h.assetName = name;
        h.assetListRow = row;
    });
}

void AssetMainWindow::openDeleteForSelected()
{
    // Unlike the other openers, the number and name are written to the hand-over before the number
    // is checked. With no asset row, nothing opens. openModal is used, so the call waits for the
    // delete window.
    if (!granted(Right::DeleteAsset))
        return;
    AssetHandOver& h = rt().handOver<AssetHandOver>();
    h.assetNumber = selectedAssetNumber();
    h.assetName = selectedAssetName();
    if (h.assetNumber.isEmpty())
        return;
    h.assetListRow = selectedRow();
    rt().openModal(QStringLiteral("AssetDeleteWindow"));
}

int AssetMainWindow::selectedRow() const
{
    return m_assetGrid.row();
}

QString AssetMainWindow::selectedAssetNumber() const
{
    const int row = selectedRow();
    // Column 1 holds the number and column 2 the name. The header row (0) or no row gives an empty
    // string, and the openers treat an empty string as no asset.
    return row >= 1 ? m_assetGrid.textMatrix(row, 1) : QString();
}

QString AssetMainWindow::selectedAssetName() const
{
    const int row = selectedRow();
    return row >= 1 ? m_assetGrid.textMatrix(row, 2) : QString();
}

QStringList AssetMainWindow::selectedAssetNumbers() const
{
    QStringList numbers;
    // Group rows are skipped, so a selection that spans a group gives only its assets' numbers.
    for (int row : m_assetGrid.selectedRowList())
        if (!IsAssetGroupRow(m_assetGrid, row))
            numbers << m_assetGrid.textMatrix(row, 1);
    return numbers;
}

// ---------------------------------------------------------------- the tree

void AssetMainWindow::buildTree()
{
    QTreeWidget* tree = ui.树型框1;
    {
        // Signals are blocked while the tree is cleared and refilled, so the rebuild emits no item
        // signals.
        const QSignalBlocker quiet(tree);
        tree->clear();
        auto* root = new QTreeWidgetItem(QStringList{QStringLiteral("固定资产")});
        // The root's code is 0, the same as a heading's. refreshAssetList tells them apart by
        // position, with the root at 0.
        root->setData(0, Qt::UserRole, 0);
        tree->addTopLevelItem(root);
        for (const QString& heading : kAssetTreeHeadings) {
            const BoundQuery query = AssetTreeQuery(heading, employee());
            // The heading (and a group of rows whose parent is missing) come
            // as top-level items; they belong under the root.
            const int first = FillTreeFromRecordset(heading, tree, query.sql, 0, 3, 7, 7, query.values);
            while (first >= 1 && tree->topLevelItemCount() > first)
                root->addChild(tree->takeTopLevelItem(first));
        }
        root->setExpanded(true);
    }
    // m_treeOrder lists every item in pre-order, each parent before its children, so the root is
    // position 0. The list is rebuilt only here.
    m_treeOrder.clear();
    const std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        m_treeOrder.push_back(item);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i));

    // These are connected after the fill, so building the tree lists nothing.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this] { refreshAssetList(); });
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { onTreeToggled(item, true); });
    connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { onTreeToggled(item, false); });
}

QTreeWidgetItem* AssetMainWindow::treeItemAt(int position) const
{
    // An out-of-range position gives null, which treePosition maps to -1.
    return position >= 0 && position < static_cast<int>(m_treeOrder.size()) ? m_treeOrder[position] : nullptr;
}

int AssetMainWindow::treePosition(const QTreeWidgetItem* item) const
{
    for (size_t i = 0; i < m_treeOrder.size(); ++i)
        if (m_treeOrder[i] == item)
            return static_cast<int>(i);
    return -1;
}

void AssetMainWindow::onTreeToggled(QTreeWidgetItem* item, bool expanded)
{
    // refreshAssetList sets the veto when it lists an item with children. The next expand or
    // collapse is then undone once, with signals blocked so that undoing does not come back here.
    if (!m_treeToggleVeto)
        return;
    m_treeToggleVeto = false;
    const QSignalBlocker quiet(ui.树型框1);
    item->setExpanded(!expanded);
}

void AssetMainWindow::jumpTreeByInitial(QChar typed)
{
    const QTreeWidgetItem* current = ui.树型框1->currentItem();
    // The search starts after the current item in pre-order and does not wrap. With no current
    // item it starts at the root.
    const int start = current ? treePosition(current) + 1 : 0;
    const QChar wanted = typed.toUpper();
    for (int pos = start; pos < static_cast<int>(m_treeOrder.size()); ++pos) {
        // toUcs4 keeps a character outside the basic plane whole. An item whose trimmed text is
        // empty is skipped.
        const QList<uint> text = m_treeOrder[pos]->text(0).trimmed().toUcs4();
        if (text.isEmpty())
            continue;
        // The typed character and the initial are compared in upper case. A character with no
        // initial (0) never matches.
        const char letter = PinyinFirstLetter(text.first());
        if (letter && QChar::fromLatin1(letter).toUpper() == wanted) {
            ui.树型框1->setCurrentItem(m_treeOrder[pos]);
            return;
        }
    }
}

// ---------------------------------------------------------------- the list

void AssetMainWindow::refreshAssetList()
{
    QTreeWidgetItem* item = nullptr;
    // The global flag asks to relist the node last listed rather than the current item. It is
    // reset at once, so it holds for a single refresh.
    if (gAssetListKeepPlace) {
        gAssetListKeepPlace = 0;
        item = treeItemAt(m_listNode);
    } else {
        item = ui.树型框1->currentItem();
    }
    const int position = treePosition(item);
    if (position <= 0) {
        // The root, or no tree yet: every asset the user may see.
        if (showListing(AssetRootListing(employee())))
            m_listNode = 0;
        fillAssetProperties();
        return;
    }
    // The veto is set only for an item with children, whose click may also fold or unfold it.
    if (item->childCount() > 0)
        m_treeToggleVeto = true;
    const QTreeWidgetItem* heading = item;
    // Climbs to the root's child on the item's path. That heading's text tells AssetNodeListing
    // which kind of listing to build.
    while (heading->parent() && heading->parent()->parent())
        heading = heading->parent();
    // The item's code is its UserRole number as text.
    const QString code = QString::number(item->data(0, Qt::UserRole).toLongLong());
    if (code == QLatin1String("0"))
        return;  // a heading: the list keeps what it showed

    QStringList subtree;
    // Descendants follow the item directly in pre-order, so the walk stops at the first item
    // without the item as an ancestor. Example: an item at 4 with children at 5 and 6 and a
    // sibling at 7 gives the codes of 5 and 6.
    for (int pos = position + 1; pos < static_cast<int>(m_treeOrder.size()); ++pos) {
        const QTreeWidgetItem* below = m_treeOrder[pos];
        bool inside = false;
        for (const QTreeWidgetItem* p = below->parent(); p && !inside; p = p->parent())
            inside = p == item;
        if (!inside)
            break;
        subtree << QString::number(below->data(0, Qt::UserRole).toLongLong());
    }
    const BoundQuery listing = AssetNodeListing(heading->text(0), code, subtree, employee());
    // An empty listing leaves the list and m_listNode as they were.
    if (listing.isEmpty())
        return;
    if (!showListing(listing))
        return;
    // m_listNode changes only after a successful bind, so a failed query keeps the last place for
    // gAssetListKeepPlace.
    m_listNode = position;
    fillAssetProperties();
}

// The asset main window when it is open.
static AssetMainWindow* openAssetMainWindow()
{
    return qobject_cast<AssetMainWindow*>(Runtime::instance().findWindow(QStringLiteral("AssetMainWindow")));
}

void RefreshAssetList()
{
    // When the window is not open, nothing is done.
    if (AssetMainWindow* window = openAssetMainWindow())
        window->refreshAssetList();
}

void RemoveAssetListRow(const QString& assetNumber)
{
    if (AssetMainWindow* window = openAssetMainWindow())
        window->removeAssetRow(assetNumber);
}

bool AssetMainWindow::showListing(const BoundQuery& listing)
{
    // Said, rather than shown as an empty list; the list keeps its rows.
    if (!PassedOrShown(OpenAssetListing(m_assetRecordset, listing)))
        return false;
    // Binding moves the current row; the properties are filled once after.
    m_binding = true;
    m_assetGrid.setDataSource(m_assetRecordset);
    m_assetGrid.clearSelection();
    // rows() counts the header. With data, the first asset row is made current and selected.
    // Otherwise row 0 is current, which fillAssetProperties treats as no selection.
    if (m_assetGrid.rows() > 1) {
        m_assetGrid.setRow(1);
        m_assetGrid.select(1);
    } else {
        m_assetGrid.setRow(0);
    }
    m_binding = false;
    return true;
}

void AssetMainWindow::applyVisibleColumns()
{
    GridObject& g = m_assetGrid;
    ApplyStoredVisibleColumns(g);
    // Money columns show plain numbers.
    for (int col = g.fixedCols(); col < g.cols(); ++col) {
        QString format = g.colFormat(col);
        format.remove(QLatin1Char('$')).remove(QStringLiteral("Currency"));
        g.setColFormat(col, format);
    }
    updateCountPane();
}

QString AssetMainWindow::assetListCountText() const
{
    // Group rows hold no quantity.
    const int rows = AssetRowCount(m_assetGrid);
    // With only the header (rows() is 1) no sum is taken and the quantity is 0. Example: three
    // asset rows of quantities 1, 2 and 5 read 当前显示资产数量:3/ followed by 8 as NumberToText writes
    // it.
    const double quantity = m_assetGrid.rows() > 1 ? m_assetGrid.sum(kQuantityColumn, 1, m_assetGrid.rows() - 1) : 0;
    return QStringLiteral("当前显示资产数量:") + QString::number(qMax(rows, 0)) + QLatin1Char('/') +
           NumberToText(quantity);
}

void AssetMainWindow::updateCountPane()
{
    if (m_statusPanes[1])
        m_statusPanes[1]->setText(assetListCountText());
}

void AssetMainWindow::paintPendingAssetRow(int row)
{
    GridObject& g = m_assetGrid;
    const int state = g.colIndex(QStringLiteral("状态"));
    // Only a grid with a 状态 column, and only a row whose state reads "0", gets the configured font
    // and back colours from column 1 to the last. Other rows keep the list's colours.
    if (state < 0 || VariantToText(g.value(row, state)) != QLatin1String("0"))
        return;
    g.setCellForeColor(row, 1, row, g.cols() - 1, gGridColors.FontColor);
    g.setCellBackColor(row, 1, row, g.cols() - 1, gGridColors.BackColor);
}

void AssetMainWindow::assetRowChanged(int oldRow, int newRow)
{
    // When oldRow equals newRow, the change was of column only.
    if (m_binding || oldRow == newRow)
        return;
    fillAssetProperties();
    // While the left button is held, the view is not scrolled to the new row.
    if (selectedRow() >= 1 && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        m_assetGrid.showCell(newRow, m_assetGrid.col());
}

void AssetMainWindow::fillAssetProperties()
{
    const int row = selectedRow();
    // With no row, the panel closes and the property grid keeps its last texts.
    if (row < 1) {
        setTabPanelHeight(kTabPanelClosed);
        return;
    }
    // A group row is no asset: it leaves the properties empty.
    const bool asset = !IsAssetGroupRow(m_assetGrid, row);
    // Grid column field + 1 goes to property row kPropertyRowOfField[field]. Example: field 0,
    // column 1, lands in row 3 资产编号; field 18, column 19, lands in row 1 登记日期.
    for (int field = 0; field < static_cast<int>(std::size(kPropertyRowOfField)); ++field) {
        const bool money = std::find(std::begin(kPropertyMoneyFields), std::end(kPropertyMoneyFields), field)
                           != std::end(kPropertyMoneyFields);
        QString text;
        if (asset) {
            // Money fields 10, 11 and 17 are read as decimals and written by MoneyText. A money
            // cell that gives no decimal falls back to its text.
            const std::optional<Decimal> amount = money ? m_assetGrid.decimal(row, field + 1) : std::nullopt;
            text = amount ? MoneyText(*amount) : m_assetGrid.textMatrix(row, field + 1);
        }
        m_propertyGrid.setTextMatrix(kPropertyRowOfField[field], 1, text);
    }
    m_propertyGrid.setRow(0);
    // The current tab is reloaded for the new row, and that reload also sets the panel's height.
    refreshAssetTab(ui.资产信息夹->currentIndex());
}

void AssetMainWindow::removeAssetRow(const QString& assetNumber)
{
    // Only the first non-group row with that number is taken out of its group. The list is not
    // requeried, and the count pane is refreshed.
    for (int row = 1; row < m_assetGrid.rows(); ++row)
        if (m_assetGrid.textMatrix(row, 1) == assetNumber && !IsAssetGroupRow(m_assetGrid, row)) {
            RemoveAssetRowOfGroup(m_assetGrid, row);
            updateCountPane();
            return;
        }
}

void AssetMainWindow::groupAssetList()
{
    // The rows move under the current cell: the properties are filled once after.
    m_binding = true;
    GroupAssetList(m_assetGrid);
    m_binding = false;
    updateCountPane();
    fillAssetProperties();
}

// ---------------------------------------------------------------- the detail tabs

void AssetMainWindow::createTabs()
{
    // The host gives the edited tabs the number selected at click time, and opens the panel to
    // kTabPanelOpen when they add a row.
    const AssetTabHost host{this, [this] { return selectedAssetNumber(); },
                            [this] { setTabPanelHeight(kTabPanelOpen); }};
    auto repairs = std::make_unique<AssetRecordsTab>(QStringLiteral("维修管理"), ui.外形框4, RepairTabSql, ui.超级按钮4,
                                                     QStringLiteral("维修记录"));
    // The repair tab starts with its columns; its rows come with the first
    // asset shown.
    repairs->load(QString());
    auto loans = std::make_unique<AssetRecordsTab>(QStringLiteral("借出还入"), ui.外形框6, LoanTabSql, ui.超级按钮16,
                                                   QStringLiteral("借还记录"));
    // The loans grid is emptied before each asset, and its formats are wiped after each bind.
    loans->showPlainColumns();

    // Tabs are found by caption against the tab widget's page text, so each caption must match its
    // page for the tab to load.
    m_tabs.push_back(std::move(repairs));
    m_tabs.push_back(std::make_unique<AssetAccessoriesTab>(host, ui.外形框5, ui.日期框1, ui.超级按钮5, ui.超级按钮6,
                                                           ui.超级按钮7, ui.超级按钮8));
    m_tabs.push_back(std::move(loans));
    // 验收管理 gets no query and no print button, so it never opens the panel.
    m_tabs.push_back(std::make_unique<AssetRecordsTab>(QStringLiteral("验收管理"), ui.外形框7, nullptr, nullptr, QString()));
    m_tabs.push_back(std::make_unique<AssetRecordsTab>(QStringLiteral("转移管理"), ui.外形框8, TransferTabSql,
                                                       ui.超级按钮24, QStringLiteral("转移记录")));
    m_tabs.push_back(std::make_unique<AssetCustomItemsTab>(host, form(), ui.外形框12, ui.超级按钮29, ui.超级按钮31,
                                                           ui.超级按钮32));
    m_tabs.push_back(std::make_unique<AssetFilesTab>(QStringLiteral("图片信息"), ui.超级列表框_图片信息,
                                                     LoadAssetPictureList, ViewAssetPicture));
    m_tabs.push_back(std::make_unique<AssetFilesTab>(QStringLiteral("文档管理"), ui.超级列表框_文档信息,
                                                     LoadAssetDocumentList, OpenAssetDocument));

    // Switching pages loads the new page's tab for the selected asset.
    connect(ui.资产信息夹, &QTabWidget::currentChanged, this, [this](int index) { refreshAssetTab(index); });
    connect(ui.超级按钮1, &QPushButton::clicked, this, [this] { openRepairForSelected(); });
}

void AssetMainWindow::setTabPanelHeight(int height)
{
    // An unchanged height returns early, so a row change relays the window out only when the panel
    // opens or closes.
    if (ui.资产信息夹->height() == height)
        return;
    ui.资产信息夹->resize(ui.资产信息夹->width(), height);
    layoutAssetWindow();
}

GridObject& AssetMainWindow::tabGrid(const QString& tabCaption)
{
    // A caption with no tab, or a tab without a grid such as the file tabs, gives m_noTabGrid, so
    // a caller always gets a grid.
    AssetTab* tab = FindAssetTab(m_tabs, tabCaption);
    GridObject* grid = tab ? tab->grid() : nullptr;
    return grid ? *grid : m_noTabGrid;
}

void AssetMainWindow::refreshAssetTab(int index)
{
    ui.日期框1->hide();
    const QString asset = selectedAssetNumber();
    // With no asset (no row, or a group row), the panel closes without any tab loading.
    if (asset.isEmpty()) {
        setTabPanelHeight(kTabPanelClosed);
        return;
    }
    AssetTab* tab = FindAssetTab(m_tabs, ui.资产信息夹->tabText(index));
    // The panel opens only when a tab matched the page's text and its load found rows.
    setTabPanelHeight(tab && tab->load(asset) ? kTabPanelOpen : kTabPanelClosed);
}

// ---------------------------------------------------------------- layout

// The form's size changes lay the window out; letters typed on the tree
// jump by pinyin initial.
bool AssetMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A resize of the form relays the window out but is not consumed.
    if (watched == form() && event->type() == QEvent::Resize)
        layoutAssetWindow();
    if (watched == ui.树型框1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Only a single letter or digit, typed with no modifier but Shift, jumps and is consumed.
        // Every other key reaches the tree as usual.
        if (text.size() == 1 && text[0].isLetterOrNumber() && !(key->modifiers() & ~Qt::ShiftModifier)) {
            jumpTreeByInitial(text[0]);
            return true;
        }
    }
    return WindowBase::eventFilter(watched, event);
}

void AssetMainWindow::layoutAssetWindow()
{
    ui.日期框1->hide();
    const int width = ui.centralwidget->width();
    const int height = qMax(0, ui.centralwidget->height());
    const int panel = ui.资产信息夹->height();

    // The property frame stays 193 from the right edge at full height. The list and panel span
    // from x 221 to 3 short of it. Example: with a central width of 1000, the frame is at x 807
    // and the list is 807 - 224 = 583 wide.
    ui.外形框2->setGeometry(width - 193, ui.外形框2->y(), ui.外形框2->width(), height);
    const int listWidth = qMax(0, ui.外形框2->x() - 224);
    ui.资产信息夹->setGeometry(221, height - panel, listWidth, panel);
    // The list ends 3 above the tab panel, and a negative height is clamped to 0.
    m_assetGrid.move(221, 0, listWidth, qMax(0, height - panel - 3));
    // Each tab page is 12 narrower than the panel.
    for (QWidget* page : {static_cast<QWidget*>(ui.外形框4), static_cast<QWidget*>(ui.外形框5),
                          static_cast<QWidget*>(ui.外形框6), static_cast<QWidget*>(ui.外形框7),
                          static_cast<QWidget*>(ui.外形框8), static_cast<QWidget*>(ui.外形框12),
                          static_cast<QWidget*>(ui.超级列表框_图片信息), static_cast<QWidget*>(ui.超级列表框_文档信息)})
        page->resize(qMax(0, listWidth - 12), page->height());
    ui.选择夹1->resize(ui.选择夹1->width(), height);
    // The tree takes the tab page's height less the tab bar's size hint and 4.
    ui.树型框1->resize(ui.树型框1->width(), qMax(0, height - ui.选择夹1->tabBar()->sizeHint().height() - 4));
}
