/*
 * Builds the warehouse edition's main window. A group bar picks the pages of a tab widget whose
 * tabs are hidden, header buttons pop up menus, and page buttons start the program's functions.
 * Each menu item and button is an Entry, and handlerOf turns it into the Handler connected to the
 * click. onCreate builds the background, group bar, menus and pictures, then sets the user's texts
 * before layOut; later resizes reach layOut through eventFilter. Closing asks to end the program,
 * and destroying the window ends it.
 */
#include "system/WarehouseMainWindow.h"

#include "approval/ApprovalHandOver.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/MainWindowShared.h"
#include "core/PluginHost.h"
#include "core/Rights.h"
#include "core/Startup.h"
#include "documents/DocumentKinds.h"
#include "masterdata/BaseData.h"
#include "masterdata/MasterDataHandOver.h"
#include "queries/DocumentQueryData.h"
#include "queries/QueryHandOver.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QTabBar>

WB_REGISTER_WINDOW(WarehouseMainWindow);

bool ConfirmWarehouseExit()
{
    // Asks with the warehouse edition's wording. onMayClose returns this answer, so false keeps
    // the window open.
    return AskToEndProgram(WarehouseEdition());
}

void Relogin()
{
    // Uses the same system-menu routine as the other system actions, with this edition passed.
    RunSystemMenuAction(SystemMenuAction::Relogin, WarehouseEdition());
}

namespace {

using Handler = std::function<void()>;
using K = DocumentKind;

// The ways an entry reaches its target, combined as each entry needs.
Handler openWindow(const char* name)
{
    // The name is converted to a QString once, when the handler is built, and the lambda keeps its
    // own copy.
    return [name = QString::fromUtf8(name)] { Runtime::instance().openWindow(name); };
}

Handler openModal(const char* name)
{
    return [name = QString::fromUtf8(name)] { Runtime::instance().openModal(name); };
}

// A refused right shows the refusal and does nothing else.
Handler withRight(const char* code, Handler then)
{
    // The right is checked at each click, not when the menu is built, so the user's current rights
    // decide.
    return [code = QString::fromUtf8(code), then] {
        if (CheckPermission(code))
            then();
    };
}

Handler editFlow(DocumentKind kind)
{
    // The kind's code is computed once, when the handler is built. Each click writes it into the
    // approval hand-over just before the modal window opens.
    return [code = KindCode(kind)] {
        Runtime::instance().handOver<ApprovalHandOver>().documentKind = code;
        Runtime::instance().openModal(QStringLiteral("KindFlowWindow"));
    };
}

Handler baseData(BaseDataKind kind)
{
    return [kind] {
        // Each click writes its kind into the hand-over right before opening, so the value there
        // always belongs to the entry just clicked.
        Runtime::instance().handOver<MasterDataHandOver>().baseDataKind = kind;
        Runtime::instance().openWindow(QStringLiteral("BaseDataWindow"));
    };
}

Handler queryDocuments(DocListMode mode)
{
    return [mode] {
        // The hand-over keeps the mode as an int.
        Runtime::instance().handOver<QueryHandOver>().queryMode = static_cast<int>(mode);
        Runtime::instance().openWindow(QStringLiteral("DocumentQueryWindow"));
    };
}

// What a menu item or page button does: the right it asks first ("" none),
// then the window it opens by name, or, with a log line, the plug-in library
// it calls (which checks the right and writes the line itself), or a routine
// of its own. Nothing at all: a hidden item.
struct Entry {
    // The default is an empty string rather than null, because handlerOf reads *entry.right, and
    // an empty string means no right is asked.
    const char* right = "";
    const char* window = nullptr;
    const char* logLine = nullptr;
    Handler run = {};
};

struct MenuItem {
    const char* caption;  // nullptr: a separator
    Entry does;
};

Handler handlerOf(const Entry& entry)
{
    // A log line marks a plug-in entry, and window then holds the library path. The right goes to
    // LaunchPlugin instead of being wrapped by withRight.
    if (entry.logLine)
        return [library = QString::fromUtf8(entry.window), logLine = QString::fromUtf8(entry.logLine),
                code = QString::fromUtf8(entry.right)] { LaunchPlugin(library, code, logLine); };
    // window takes precedence over run. With neither set, run is empty and the item is hidden.
    const Handler run = entry.window ? openWindow(entry.window) : entry.run;
    // An empty handler or an empty right is returned unwrapped. For example, {.window =
    // "PartnerWindow"} opens with no check, while an entry with a right checks it first.
    if (!run || !*entry.right)
        return run;
    return withRight(entry.right, run);
}

// A document kind's entry window, under the right its row names for this
// edition.
Entry enterDocument(DocumentKind kind)
{
    // The right and the window both come from the kind's info row, so a menu item and a page
    // button of the same kind always ask the same right.
    const DocumentKindInfo& info = DocumentKindInfoOf(kind);
    return {.right = info.entryRight, .window = info.windowName};
}

Handler systemAction(SystemMenuAction action)
{
    return [action] { RunSystemMenuAction(action, WarehouseEdition()); };
}

QByteArray resourceBytes(const QString& name)
{
    // A resource that cannot be opened gives empty bytes, which the caller passes on as they are.
    QFile file(QStringLiteral(":/resources/drawn/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The pages of 选择夹1 in the order of the group bar's rows.
const QStringList& pageCaptions()
{
    // Built once on first use. A caption's index is both its row in the group bar and its page in
    // 选择夹1, and the icons in setUpGroupBar must keep the same order and the same count of six.
    static const QStringList captions = {
        QStringLiteral("基础数据"), QStringLiteral("入库管理"), QStringLiteral("出库管理"),
        QStringLiteral("库存管理"), QStringLiteral("统计报表"), QStringLiteral("系统管理"),
    };
    return captions;
}

// The page area's background: a soft vertical wash, stretched to the area.
QImage makeBackgroundStrip()
{
    // The strip is 3 pixels wide and 256 high, because only the vertical change matters.
    // paintPageBackground scales it to the page area.
    QImage strip(3, 256, QImage::Format_RGB32);
    QPainter painter(&strip);
    QLinearGradient wash(0, 0, 0, strip.height());
    wash.setColorAt(0.0, QColor(0xF4, 0xF8, 0xFC));
    wash.setColorAt(1.0, QColor(0xDA, 0xE6, 0xF3));
    painter.fillRect(strip.rect(), wash);
    return strip;
}

}  // namespace

WarehouseMainWindow::WarehouseMainWindow() : WindowBase(QStringLiteral("WarehouseMainWindow"))
{
    setupForm(ui);
}

QMenu* WarehouseMainWindow::menu(const QString& name) const
{
    // Each menu is created with the form as its parent, so a search of direct children is enough.
    return form()->findChild<QMenu*>(name, Qt::FindDirectChildrenOnly);
}

void WarehouseMainWindow::onCreate()
{
    // The strip is built once; each layOut only rescales it.
    m_backgroundStrip = makeBackgroundStrip();
    ui.缓冲画板->hide();
    // The group bar selects the pages; the tabs themselves are not shown.
    ui.选择夹1->tabBar()->hide();
    // The group bar, menus and button pictures are set up before the texts and the layout.
    setUpGroupBar();
    buildMenus();
    paintPageButtons();
    // The user's texts first: the status row is laid out by their widths.
    ui.Label_职位->setText(gCurrentUser.Position);
    ui.Label_操作人员->setText(gCurrentUser.Employee.name);
    layOut();
    // The header picture takes the primary screen's full width and keeps its height. Without a
    // primary screen it keeps its designed size.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        ui.Pic_标题头背景->resize(screen->geometry().width(), ui.Pic_标题头背景->height());
}

void WarehouseMainWindow::setUpGroupBar()
{
    QFont font(QStringLiteral("宋体"), 11);
    font.setBold(true);
    // The same bold font is used for selected and resting rows.
    m_groupBar.AttachCanvases(ui.分组栏目, ui.缓冲画板, 0, 6, resourceBytes(QStringLiteral("section-row-selected.png")),
                              resourceBytes(QStringLiteral("section-row-rest.png")), 10, font, font, 0x808080,
                              0x444444, 0xCCCCCC, 1, resourceBytes(QStringLiteral("section-background.png")));
    // One icon name per caption, in pageCaptions order. For example, row 0 loads
    // section-basedata.png and section-basedata-selected.png.
    static const char* const icons[] = {"basedata", "receipt", "issue", "stock", "reports", "system"};
    QList<GroupBarItem> items;
    for (int i = 0; i < pageCaptions().size(); ++i) {
        GroupBarItem item;
        item.caption = pageCaptions()[i];
        // The six rows get the ids "10000" to "10005".
        item.id = QString::number(10000 + i);
        const QString icon = QStringLiteral("section-") + QString::fromLatin1(icons[i]);
        item.iconAtRest = resourceBytes(icon + QStringLiteral(".png"));
        item.iconSelected = resourceBytes(icon + QStringLiteral("-selected.png"));
        items.append(item);
    }
    m_groupBar.SetItems(items);
    m_groupBar.SelectItem(1);
    m_groupBar.setPressHandler([this](int x, int y) { onGroupBarPress(x, y); });
}

void WarehouseMainWindow::onGroupBarPress(int x, int y)
{
    m_groupBar.HitTest(x, y);
    // The page follows the selected caption, not a row index. An empty caption leaves the page as
    // it is.
    const QString caption = m_groupBar.SelectedCaption();
    if (caption.isEmpty())
        return;
    // A caption not in pageCaptions gives -1, and the current page stays.
    const int page = pageCaptions().indexOf(caption);
    if (page >= 0)
        ui.选择夹1->setCurrentIndex(page);
}

void WarehouseMainWindow::addFlowItems(QMenu* menu)
{
    // Each flow item opens the flow editor for its document kind through editFlow.
    QMenu* receipts = menu->addMenu(QStringLiteral("入库单"));
    receipts->addAction(QStringLiteral("采购入库单"), this, editFlow(K::PurchaseReceipt));
    receipts->addAction(QStringLiteral("销售退货单"), this, editFlow(K::SalesReturn));
    receipts->addAction(QStringLiteral("生产入库单"), this, editFlow(K::ProductionReceipt));
    receipts->addAction(QStringLiteral("其它入库单"), this, editFlow(K::OtherReceipt));
    QMenu* issues = menu->addMenu(QStringLiteral("出库单"));
    issues->addAction(QStringLiteral("销售出库单"), this, editFlow(K::SalesIssue));
    issues->addAction(QStringLiteral("采购退货单"), this, editFlow(K::PurchaseReturn));
    issues->addAction(QStringLiteral("生产领料单"), this, editFlow(K::MaterialIssue));
    issues->addAction(QStringLiteral("其它出库单"), this, editFlow(K::OtherIssue));
    menu->addAction(QStringLiteral("装拆单"), this, editFlow(K::Assembly));
    menu->addAction(QStringLiteral("调拨单"), this, editFlow(K::Transfer));
    menu->addAction(QStringLiteral("领货单"), this, editFlow(K::GoodsCollection));
}

void WarehouseMainWindow::buildMenus()
{
    QWidget* f = form();
    // Each top menu gets the form as its parent and an object name, which is how menu() finds it.
    auto topMenu = [f](const char* name, const char* title) {
        auto* menu = new QMenu(QString::fromUtf8(title), f);
        menu->setObjectName(QString::fromUtf8(name));
        return menu;
    };
    // A null caption adds a separator. An Entry that yields no handler still adds its action,
    // hidden, so the item keeps its place without showing.
    const auto fill = [this](QMenu* menu, std::initializer_list<MenuItem> items) {
        for (const MenuItem& item : items) {
            if (!item.caption) {
                menu->addSeparator();
                continue;
            }
            const Handler run = handlerOf(item.does);
            if (run)
                menu->addAction(QString::fromUtf8(item.caption), this, run);
            else
                menu->addAction(QString::fromUtf8(item.caption))->setVisible(false);
        }
    };
    const Handler relogin = [] { Relogin(); };
    const Handler passwordChange = [] { OpenPasswordChange(); };
    // queryAll asks no right, while the 单据查询 item under 仓库管理 wraps the same query in
    // Right::QueryDocuments.
    const Entry queryAll{.run = queryDocuments(DocListMode::All)};
    const Entry summary{.right = Right::SummarizeDocuments, .window = "DocumentSummaryWindow"};

    QMenu* system = topMenu("Menu_系统管理", "系统管理");
    fill(system, {
                     {"重新登录", {.run = relogin}},
                     {"用户管理", {.right = Right::OpenStaff, .window = "StaffWindow"}},
                     {"我的工作", {.window = "WorkReminderWindow"}},
                     {"流程管理", {.run = openModal("FlowCenterWindow")}},
                     {"修改密码", {.run = passwordChange}},
                 });
    // The flow kinds under 流程管理, and the same again as a menu of its own;
    // both hidden, no button shows them.
    addFlowItems(topMenu("Menu_流程管理", "流程管理"));
    addFlowItems(topMenu("Menu_R流程管理", "R流程管理"));

    QMenu* base = topMenu("Menu_基础数据", "基础数据");
    fill(base, {
                   {"部门员工", {.right = Right::OpenStaff, .window = "StaffWindow"}},
                   {"基础资料", {.run = baseData(BaseDataStockModes)}},
                   {"物品信息", {.right = Right::OpenGoods, .window = "GoodsCatalogWindow"}},
                   {"合作伙伴", {.window = "PartnerWindow"}},
               });

    QMenu* warehouse = topMenu("Menu_仓库管理", "仓库管理");
    // fill may be called on the same menu more than once, and each call appends. 仓库管理 gets one
    // item, then two submenus, then the rest; among the rest, 物品导购 is an empty Entry and so stays
    // hidden.
    fill(warehouse, {{"物品信息", {.right = Right::OpenGoods, .window = "GoodsCatalogWindow"}}});
    fill(warehouse->addMenu(QStringLiteral("物品入库")),
         {
             {"采购入库", enterDocument(K::PurchaseReceipt)},
             {"销售退货", enterDocument(K::SalesReturn)},
             {"生产入库", enterDocument(K::ProductionReceipt)},
             {"其它入库", enterDocument(K::OtherReceipt)},
         });
    fill(warehouse->addMenu(QStringLiteral("物品出库")),
         {
             {"销售出库", enterDocument(K::SalesIssue)},
             {"采购退货", enterDocument(K::PurchaseReturn)},
             {"生产领料", enterDocument(K::MaterialIssue)},
             {"其它出库", enterDocument(K::OtherIssue)},
         });
    fill(warehouse, {
                        {"物品装拆", enterDocument(K::Assembly)},
                        {"物品调拨", enterDocument(K::Transfer)},
                        {"查看库存", {.right = Right::ViewStock, .window = "StockStatusWindow"}},
                        {"仓库盘点", enterDocument(K::Stocktake)},
                        {"物品导购", {}},
                        {"单据查询", {.right = Right::QueryDocuments, .run = queryDocuments(DocListMode::All)}},
                        {"单据总汇", summary},
                    });

    QMenu* reports = topMenu("Menu_报表中心", "报表中心");
    fill(reports, {
                      {"报表模板设计器", {.window = "ReportDesignerWindow"}},
                      {"单据查询", queryAll},
                      {"单据总汇", summary},
                  });

    QMenu* maintenance = topMenu("Menu_系统维护", "系统维护");
    fill(maintenance, {
                          {"数据备份", {.run = systemAction(SystemMenuAction::BackupDatabase)}},
                          {"数据恢复", {.run = openModal("BackupRestoreWindow")}},
                          {"压缩数据库", {.run = systemAction(SystemMenuAction::ShrinkDatabase)}},
                          {"数据初始化", {.run = systemAction(SystemMenuAction::InitializeData)}},
                      });

    QMenu* tools = topMenu("Menu_辅助功能", "辅助功能");
    fill(tools, {
                    {"计算器", {.run = systemAction(SystemMenuAction::Calculator)}},
                    {"记事本", {.run = systemAction(SystemMenuAction::Notepad)}},
                    {"屏幕锁", {.run = systemAction(SystemMenuAction::ScreenLock)}},
                });

    QMenu* receiptReports = topMenu("Menu_入库报表", "入库报表");
    // The plug-in entries carry no right, so LaunchPlugin receives an empty code for them.
    fill(receiptReports, {
                             {"物品入库汇总表", {.window = "\\Quesmar.dll", .logLine = "查看物品入库总汇"}},
                             {"物品入库明细表", {.window = "\\Velquin.dll", .logLine = "查看物品入库明细"}},
                             {"供货商供货汇总", {.window = "\\Sorvane.dll", .logLine = "查看供货商供货汇总"}},
                             {"供货商供货明细", {.window = "\\Corvell.dll", .logLine = "查看供货商供货明细"}},
                             {nullptr, {}},
                             {"单据查询", queryAll},
                         });

    QMenu* issueReports = topMenu("Menu_出库报表", "出库报表");
    fill(issueReports, {
                           {"物品出库汇总表", {.window = "\\Orvath.dll", .logLine = "查看物品出库汇总"}},
                           {"物品出库明细表", {.window = "\\Dastrow.dll", .logLine = "查看物品出库明细"}},
                           {"销售汇总表", {.window = "\\Pembrik.dll", .logLine = "查看销售汇总"}},
                           {"销售明细表", {.window = "\\Tervalt.dll", .logLine = "查看销售明细"}},
                           {nullptr, {}},
                           {"单据查询", queryAll},
                       });

    // Pairs each header button with the menu it pops up.
    const struct {
        QPushButton* button;
        QMenu* menu;
    } popUps[] = {
        {ui.Label_系统管理, system},      {ui.Label_基础数据, base},      {ui.Label_仓库管理, warehouse},
        {ui.Label_报表中心, reports},     {ui.Label_系统维护, maintenance}, {ui.Label_辅助功能, tools},
        {ui.超级按钮49, receiptReports}, {ui.超级按钮50, issueReports},
    };
    for (const auto& p : popUps) {
        QPushButton* button = p.button;
        QMenu* menu = p.menu;
        // button and menu are captured by value, because the array is local and ends with this
        // function.
        connect(button, &QPushButton::clicked, this, [this, button, menu] { popUp(button, menu); });
    }
    // The home button opens the work reminders directly, with no right asked.
    connect(ui.图形按钮4, &QToolButton::clicked, this, openWindow("WorkReminderWindow"));

    // The page buttons, in the menus' terms.
    const Entry stockStatus{.right = Right::ViewStock, .run = OpenStockStatusWithWaitNotice};
    // Several buttons reuse an Entry from the menus (queryAll, summary, stockStatus), so a button
    // and its menu item ask the same right.
    const struct {
        QPushButton* button;
        Entry does;
    } buttons[] = {
        {ui.超级按钮13, {.window = "GoodsCatalogWindow"}},
        {ui.超级按钮14, {.run = baseData(BaseDataWarehouses)}},
        {ui.超级按钮15, {.window = "PartnerWindow"}},
        {ui.超级按钮16, {.run = baseData(BaseDataUnits)}},
        // Companies are kept under the right the staff window's 设置公司 asks for.
        {ui.超级按钮17, {.right = Right::SetUpCompanies, .window = "CompanySetupWindow"}},
        {ui.超级按钮18, {.window = "StaffWindow"}},
        {ui.超级按钮19, {.run = baseData(BaseDataEducations)}},
        {ui.超级按钮20, {.run = baseData(BaseDataNativePlaces)}},
        {ui.超级按钮21, {.run = baseData(BaseDataJobTitles)}},

        {ui.超级按钮2, enterDocument(K::PurchaseReceipt)},
        {ui.超级按钮3, enterDocument(K::SalesReturn)},
        {ui.超级按钮4, enterDocument(K::ProductionReceipt)},
        {ui.超级按钮5, enterDocument(K::OtherReceipt)},
        {ui.超级按钮1, stockStatus},
        {ui.超级按钮12, {.run = baseData(BaseDataStockModes)}},

        {ui.超级按钮22, enterDocument(K::SalesIssue)},
        {ui.超级按钮23, enterDocument(K::PurchaseReturn)},
        {ui.超级按钮26, enterDocument(K::MaterialIssue)},
        {ui.超级按钮27, enterDocument(K::OtherIssue)},
        {ui.超级按钮25, stockStatus},
        {ui.超级按钮36, {.run = baseData(BaseDataStockModes)}},

        {ui.超级按钮24, enterDocument(K::Transfer)},
        {ui.超级按钮28, enterDocument(K::Assembly)},
        {ui.超级按钮29, enterDocument(K::Stocktake)},
        {ui.超级按钮31, stockStatus},
        {ui.超级按钮32, enterDocument(K::LossReport)},
        {ui.超级按钮33, enterDocument(K::GoodsCollection)},

        {ui.超级按钮46, queryAll},
        {ui.超级按钮47, summary},
        {ui.超级按钮48, {.run = queryDocuments(DocListMode::Mine)}},

        {ui.超级按钮37, {.run = passwordChange}},
        {ui.超级按钮38, {.run = openModal("FlowCenterWindow")}},
        {ui.超级按钮39, {.run = systemAction(SystemMenuAction::BackupDatabase)}},
        {ui.超级按钮42, {.run = openModal("BackupRestoreWindow")}},
        {ui.超级按钮40, {.run = systemAction(SystemMenuAction::InitializeData)}},
        {ui.超级按钮43, {.window = "ReportDesignerWindow"}},
        {ui.超级按钮44, {.right = Right::ViewSystemLog, .window = "\\Qarnith.dll", .logLine = "查看系统日志"}},
        {ui.超级按钮45, {.run = [] { MainWindowRoutines().onlineUpdate(); }}},
        // 库存报溢 (超级按钮30) has no action.
    };
    // Each button's handler is built once here and runs on every click.
    for (const auto& b : buttons)
        connect(b.button, &QPushButton::clicked, this, handlerOf(b.does));
}

void WarehouseMainWindow::paintPageButtons()
{
    // Pictures from the style's own set, one for each kind of action.
    const struct {
        QPushButton* button;
        QStyle::StandardPixmap picture;
    } pictures[] = {
        {ui.超级按钮13, QStyle::SP_DirIcon},
        {ui.超级按钮14, QStyle::SP_DriveHDIcon},
        {ui.超级按钮15, QStyle::SP_DirLinkIcon},
        {ui.超级按钮16, QStyle::SP_FileDialogListView},
        {ui.超级按钮17, QStyle::SP_ComputerIcon},
        {ui.超级按钮18, QStyle::SP_DirHomeIcon},
        {ui.超级按钮19, QStyle::SP_FileDialogInfoView},
        {ui.超级按钮20, QStyle::SP_DriveNetIcon},
        {ui.超级按钮21, QStyle::SP_FileDialogDetailedView},
        {ui.超级按钮2, QStyle::SP_ArrowDown},
        {ui.超级按钮3, QStyle::SP_ArrowBack},
        {ui.超级按钮4, QStyle::SP_FileDialogNewFolder},
        {ui.超级按钮5, QStyle::SP_DialogOpenButton},
        {ui.超级按钮1, QStyle::SP_FileDialogContentsView},
        {ui.超级按钮12, QStyle::SP_BrowserReload},
        {ui.超级按钮49, QStyle::SP_FileIcon},
        {ui.超级按钮22, QStyle::SP_ArrowUp},
        {ui.超级按钮23, QStyle::SP_ArrowForward},
        {ui.超级按钮26, QStyle::SP_DialogSaveButton},
        {ui.超级按钮27, QStyle::SP_DialogApplyButton},
        {ui.超级按钮25, QStyle::SP_FileDialogContentsView},
        {ui.超级按钮36, QStyle::SP_BrowserReload},
        {ui.超级按钮50, QStyle::SP_FileIcon},
        {ui.超级按钮24, QStyle::SP_ArrowRight},
        {ui.超级按钮28, QStyle::SP_TitleBarShadeButton},
        {ui.超级按钮29, QStyle::SP_DialogYesButton},
        {ui.超级按钮31, QStyle::SP_FileDialogContentsView},
        {ui.超级按钮32, QStyle::SP_TrashIcon},
        {ui.超级按钮33, QStyle::SP_DialogOkButton},
        {ui.超级按钮30, QStyle::SP_DialogNoButton},
        {ui.超级按钮46, QStyle::SP_FileDialogDetailedView},
        {ui.超级按钮47, QStyle::SP_FileDialogListView},
        {ui.超级按钮48, QStyle::SP_DirHomeIcon},
        {ui.超级按钮37, QStyle::SP_DialogResetButton},
        {ui.超级按钮38, QStyle::SP_CommandLink},
        {ui.超级按钮39, QStyle::SP_DialogSaveButton},
        {ui.超级按钮42, QStyle::SP_DialogOpenButton},
        {ui.超级按钮40, QStyle::SP_DialogDiscardButton},
        {ui.超级按钮43, QStyle::SP_FileDialogStart},
        {ui.超级按钮44, QStyle::SP_MessageBoxInformation},
        {ui.超级按钮45, QStyle::SP_BrowserReload},
    };
    // The page buttons use the form's font, set to 11 points and bold.
    QFont font = form()->font();
    font.setPointSize(11);
    font.setBold(true);
    for (const auto& p : pictures) {
        p.button->setFont(font);
        // Each picture is drawn at its button's own icon size.
        p.button->setIcon(ButtonPainter::StandardPicture(p.picture, p.button->iconSize()));
        m_buttonPainter.PaintButton(p.button);
    }
    // The header's small buttons: the home page, and two without an action.
    ui.图形按钮4->setIcon(ButtonPainter::StandardPicture(QStyle::SP_DirHomeIcon, ui.图形按钮4->iconSize()));
    ui.图形按钮1->setIcon(ButtonPainter::StandardPicture(QStyle::SP_MessageBoxQuestion, ui.图形按钮1->iconSize()));
    ui.图形按钮3->setIcon(ButtonPainter::StandardPicture(QStyle::SP_MessageBoxInformation, ui.图形按钮3->iconSize()));
}

// popup, unlike exec, returns at once; the chosen action then runs through its own connection.
void WarehouseMainWindow::popUp(QPushButton* button, QMenu* menu)
{
    // Just below the button's left edge.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

// The form's events come here (the window watches its form).
bool WarehouseMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the form itself trigger a new layout. Every event still goes on to the base
    // filter.
    if (watched == form() && event->type() == QEvent::Resize)
        layOut();
    return WindowBase::eventFilter(watched, event);
}

void WarehouseMainWindow::layOut()
{
    const int width = form()->width();
    const int height = form()->height();

    // The group bar keeps its width and gets the form's height minus 154. For example, a form 768
    // high gives 614. qMax keeps every size from going below zero on a tiny form.
    ui.分组栏目->resize(ui.分组栏目->width(), qMax(0, height - 154));
    // 画板1 reaches to 8 pixels short of the right edge and takes the group bar's height.
    ui.画板1->resize(qMax(0, width - ui.画板1->x() - 8), ui.分组栏目->height());
    // 选择夹1 sits 1 pixel inside 画板1 and is 4 pixels narrower and 35 pixels shorter. For example, an
    // 画板1 of 800×614 gives 796×579.
    ui.选择夹1->setGeometry(1, 1, qMax(0, ui.画板1->width() - 4), qMax(0, ui.画板1->height() - 35));
    m_groupBar.RedrawAll();

    // 图片框8 stays 8 pixels from the right edge. Pic_菜单 then stretches to end one pixel past 图片框8's
    // left edge.
    ui.图片框8->move(width - ui.图片框8->width() - 8, ui.图片框8->y());
    ui.Pic_菜单->resize(ui.图片框8->x() - ui.Pic_菜单->x() + 1, ui.Pic_菜单->height());

    // The status row, right-aligned: the three small buttons, then the user.
    ui.图形按钮3->move(width - ui.图形按钮3->width() - 13, ui.图形按钮3->y());
    // Each widget is placed to the left of the previous one, starting 13 pixels from the right
    // edge, with the buttons 4 pixels apart and the labels 2 pixels apart.
    QWidget* previous = ui.图形按钮3;
    for (QWidget* w : {static_cast<QWidget*>(ui.图形按钮1), static_cast<QWidget*>(ui.图形按钮4)}) {
        w->move(previous->x() - w->width() - 4, w->y());
        previous = w;
    }
    for (QLabel* label : {ui.Label_职位, ui.Label_职位2, ui.Label_操作人员, ui.Label_操作人员2}) {
        // adjustSize comes first so the move uses the current text's width, which is why onCreate
        // sets the texts before calling layOut.
        label->adjustSize();
        label->move(previous->x() - label->width() - 2, label->y());
        previous = label;
    }
    // The background is repainted after every layout, so it follows the new size of 画板1.
    paintPageBackground();
}

void WarehouseMainWindow::paintPageBackground()
{
    const QSize size = ui.画板1->size();
    // An empty area or a null strip paints nothing.
    if (size.isEmpty() || m_backgroundStrip.isNull())
        return;
    QPalette palette = ui.画板1->palette();
    // The strip is scaled to the exact size of the area on each layout, stretching its gradient to
    // fit.
    palette.setBrush(QPalette::Window, QBrush(m_backgroundStrip.scaled(size)));
    ui.画板1->setPalette(palette);
    ui.选择夹1->update();
}

void WarehouseMainWindow::onFirstActivate()
{
    // The startup steps are scheduled on the first activation, not when the window is created.
    ScheduleStartupSequence();
}

bool WarehouseMainWindow::onMayClose()
{
    return ConfirmWarehouseExit();
}

void WarehouseMainWindow::onDestroy()
{
    // Destroying the main window ends the whole program with code 0.
    Runtime::instance().endProgram(0);
}
