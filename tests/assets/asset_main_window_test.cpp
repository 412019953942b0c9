// The asset main window: what every menu item and tool-bar button opens,
// with its right and the values handed over; the asset openers with their
// guards; the buttons hidden by the user's rights; the exit question; the
// status bar and the layout.

#include "approval/ApprovalHandOver.h"
#include "assets/AssetCardPrint.h"
#include "assets/AssetHandOver.h"
#include "assets/AssetMainWindow.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "masterdata/MasterDataHandOver.h"
#include "platform/report/Report.h"
#include "queries/QueryHandOver.h"
#include "support/ProgramFixture.h"
#include "support/windows/RuntimeTestWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <QToolBar>

namespace {

// How an entry's trigger is expected to behave: Window opens a non-modal window, Modal opens one
// that waits, StockStatus opens PleaseWaitWindow before its target, and Nothing opens no window at
// all.
enum class Does { Window, Modal, StockStatus, Nothing };

struct Entry {
    // Names the menu or tool bar, then the caption after the slash; action() splits it there.
    const char* where;  // "Menu_资产管理/增加资产", or "工具条1/增加"
    // An empty right means the entry opens without any permission check.
    const char* right;  // "" none
    Does does;
    const char* target;
    // Of the four hand-over values, 0 means the entry writes none, so the test expects the -1 that
    // forget() leaves in place.
    int logKind = 0;       // hand-over values set; 0 none
    int baseDataKind = 0;
    int queryMode = 0;
    int flowKind = 0;
};

// Entries that open a window whatever the selected asset.
const Entry kEntries[] = {
    {"Menu_系统管理/用户管理", "", Does::Nothing, ""},
    {"Menu_系统管理/我的工作", "", Does::Window, "WorkReminderWindow"},
    {"Menu_系统管理/流程管理", "", Does::Modal, "FlowCenterWindow"},
    {"Menu_流程管理_单据/入库单", "", Does::Modal, "KindFlowWindow", 0, 0, 0, 1},
    {"Menu_流程管理_单据/出库单", "", Does::Modal, "KindFlowWindow", 0, 0, 0, 2},
    {"Menu_流程管理_单据/装拆单", "", Does::Modal, "KindFlowWindow", 0, 0, 0, 3},
    {"Menu_流程管理_单据/申领单", "", Does::Modal, "KindFlowWindow", 0, 0, 0, 4},
    {"Menu_流程管理_单据/调拨单", "", Does::Modal, "KindFlowWindow", 0, 0, 0, 5},
    {"Menu_视图/设置可视列", "", Does::Modal, "VisibleColumnsWindow"},
    {"Menu_视图/设置列表色彩", "", Does::Modal, "ColorSettingsWindow"},
    {"Menu_基础数据/部门员工", "39", Does::Window, "StaffWindow"},
    {"Menu_基础数据/基础资料", "", Does::Window, "BaseDataWindow", 0, 1},
    {"Menu_基础数据/合作伙伴", "", Does::Window, "PartnerWindow"},
    {"Menu_基础数据/全局自定义", "", Does::Window, "GlobalCustomFieldsWindow"},
    {"Menu_资产管理/拆分资产", "", Does::Nothing, ""},
    {"Menu_资产管理/折旧明细", "25", Does::Window, "DepreciationWindow"},
    {"Menu_资产管理/清理日志", "", Does::Window, "AssetLogQueryWindow", 4},
    {"Menu_资产管理/删除资产", "", Does::Nothing, ""},
    {"Menu_资产管理/删除日志", "", Does::Window, "AssetLogQueryWindow", 5},
    {"Menu_资产管理/维修日志", "", Does::Window, "AssetLogQueryWindow", 3},
    {"Menu_资产管理/资产归还", "23", Does::Window, "LoanRecordsWindow"},
    {"Menu_资产管理/调拨日志", "", Does::Window, "AssetLogQueryWindow", 2},
    {"Menu_仓库管理/物品信息", "27", Does::Window, "GoodsCatalogWindow"},
    {"Menu_仓库管理/物品入库", "29", Does::Window, "OtherReceiptEntryWindow"},
    {"Menu_仓库管理/物品出库", "30", Does::Window, "OtherIssueEntryWindow"},
    {"Menu_仓库管理/物品申领", "31", Does::Window, "RequisitionEntryWindow"},
    {"Menu_仓库管理/物品装拆", "32", Does::Window, "AssemblyEntryWindow"},
    {"Menu_仓库管理/物品调拨", "33", Does::Window, "TransferEntryWindow"},
    {"Menu_仓库管理/查看库存", "34", Does::Window, "StockStatusWindow"},
    {"Menu_仓库管理/仓库盘点", "36", Does::Window, "StocktakeWindow"},
    {"Menu_仓库管理/单据查询", "37", Does::Window, "DocumentQueryWindow", 0, 0, 1},
    {"Menu_仓库管理/单据汇总", "38", Does::Window, "DocumentSummaryWindow"},
    {"Menu_数据管理/数据恢复", "", Does::Modal, "BackupRestoreWindow"},
    {"Menu_报表中心/报表模板设计器", "", Does::Window, "ReportDesignerWindow"},
    {"Menu_帮助/用户指南", "", Does::Nothing, ""},
    {"Menu_帮助/关于软件", "", Does::Nothing, ""},
    {"Menu_测试菜单/存储过程", "", Does::Window, "StockProcedureTestWindow"},
    {"Menu_测试菜单/通用接口", "", Does::Nothing, ""},
    {"工具条1/帮助", "", Does::Nothing, ""},
    {"工具条1/拆分", "", Does::Nothing, ""},
    {"工具条1/查找", "", Does::Nothing, ""},
    {"工具条1/归还", "23", Does::Window, "LoanRecordsWindow"},
    {"工具条1/折旧", "25", Does::Window, "DepreciationWindow"},
    {"工具条2/物品信息", "27", Does::Window, "GoodsCatalogWindow"},
    {"工具条2/物品装拆", "32", Does::Window, "AssemblyEntryWindow"},
    {"工具条2/物品入库", "29", Does::Window, "OtherReceiptEntryWindow"},
    {"工具条2/物品出库", "30", Does::Window, "OtherIssueEntryWindow"},
    {"工具条2/物品申领", "31", Does::Window, "RequisitionEntryWindow"},
    {"工具条2/物品调拨", "33", Does::Window, "TransferEntryWindow"},
    {"工具条2/查看库存", "34", Does::StockStatus, "StockStatusWindow"},
    {"工具条2/仓库盘点", "36", Does::Window, "StocktakeWindow"},
    {"工具条2/单据查询", "37", Does::Window, "DocumentQueryWindow", 0, 0, 1},
    {"工具条2/单据汇总", "38", Does::Window, "DocumentSummaryWindow"},
    {"工具条2/操作方式", "", Does::Window, "BaseDataWindow", 0, 1},
    {"工具条2/物品导购", "", Does::Nothing, ""},
};

// The asset openers: right, window, whether it waits, the guard's text.
struct Opener {
    // An empty menu means the opener exists only as a 工具条1 button.
    const char* menu;    // "" none
    const char* button;  // "" none
    const char* right;
    const char* window;
    // A modal window blocks until closed, so the test closes it inside the driver's callback.
    bool modal;
    // The message shown when the opener is triggered again while its window is open; empty means
    // no message.
    const char* guard;  // "" none
    // The assetCopyMode the opener must hand over, true only for 复制资产.
    bool copy;
};
// Only 删除 has no menu item and opens modally; 增加资产 is the one with right 11, and it hands over no
// asset number.
const Opener kOpeners[] = {
    {"增加资产", "增加", "11", "AssetCardWindow", false, "正在修改或添加固定资产,请处理完后再操作!", false},
    {"修改资产", "修改", "24", "AssetCardWindow", false, "正在修改或添加固定资产,请处理完后再操作!", false},
    {"复制资产", "复制", "12", "AssetCardWindow", false, "正在处理相关工作,请处理完后再操作!", true},
    {"资产维修", "维修", "18", "AssetRepairWindow", false, "", false},
    {"资产调拨", "调拨", "20", "AssetTransferWindow", false, "", false},
    {"资产借出", "借出", "22", "AssetLoanWindow", false, "正在填写借用单,请处理完后再操作!", false},
    {"清理资产", "清理", "12", "AssetClearingWindow", false, "正在填写清理单,请处理完后再操作!", false},
    {"", "删除", "15", "AssetDeleteWindow", true, "", false},
};

class AssetMainWindowTest : public ProgramTest {
protected:
    // Replaces the demo assets with two of goods 9601 named 笔记本, both in department 30001 and
    // company 20001, then stands a plain window in for each target.
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        // The tests below rely on grid row 2 being GDZC2026000002, the second asset inserted.
        const std::initializer_list<std::pair<QString, QVariantList>> rows = {
            // The demo assets and grants make way for this test's own.
            {QStringLiteral("DELETE FROM 固定资产"), {}},
            {QStringLiteral("DELETE FROM 资产查看权限"), {}},
            {QStringLiteral("INSERT INTO 商品信息(编号,名称,级别,上级,单位) VALUES('9601','笔记本',1,'13000002','台')"), {}},
            {QStringLiteral("INSERT INTO 固定资产(资产编号,物品编号,使用部门编号,公司编号,状态,资产数量) VALUES(?,'9601','30001','20001',1,1)"),
             {"GDZC2026000001"}},
            {QStringLiteral("INSERT INTO 固定资产(资产编号,物品编号,使用部门编号,公司编号,状态,资产数量) VALUES(?,'9601','30001','20001',1,1)"),
             {"GDZC2026000002"}},
            {QStringLiteral("INSERT INTO 资产查看权限(部门编号,员工编号) VALUES('20001','1000001')"), {}},
        };
        // Each statement must succeed, with the database's first error printed otherwise; a
        // failure stops the setup before logging in.
        for (const auto& [sql, values] : rows)
            ASSERT_TRUE(db.execute(sql, values)) << db.firstErrorText().toStdString();
        // Logging in as admin comes after the data is in place; a fatal failure here skips the
        // window registrations.
        connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"));
        if (HasFatalFailure())
            return;
        // Plain windows stand in for every target, so that the test sees
        // what the main window opens and hands over.
        QStringList names;
        for (const Entry& e : kEntries)
            names << QString::fromUtf8(e.target);
        for (const Opener& o : kOpeners)
            names << QString::fromUtf8(o.window);
        names << QStringLiteral("PleaseWaitWindow");
        // Empty names, from entries that open nothing, are skipped. Each other name gets a factory
        // making a RuntimeTestWindow, so every opened target can be found and its hand-over read.
        for (const QString& name : names)
            if (!name.isEmpty())
                rt.registerWindow(name, [name] { return new RuntimeTestWindow(name); });
    }

    void setRights(const QStringList& codes)
    {
        // Codes are stored framed by dollar signs, so {11, 12} becomes $11$12$; no codes give an
        // empty string, not $$.
        const QString rights = codes.isEmpty() ? QString() : QLatin1Char('$') + codes.join(QLatin1Char('$')) + QLatin1Char('$');
        ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 员工信息 SET 权限=? WHERE 编号=?"), {rights, gCurrentUser.Employee.code}));
        // The current user's rights are set too, so a check reading either the table or the
        // session sees the same set.
        gCurrentUser.Rights = rights;
    }

    AssetMainWindow* openMain()
    {
        auto* w = qobject_cast<AssetMainWindow*>(rt.openWindow(QStringLiteral("AssetMainWindow")));
        EXPECT_NE(w, nullptr);
        return w;
    }

    static QAction* menuItem(AssetMainWindow* w, const QString& menuName, const QString& text)
    {
        // Returns null when the menu or the caption is missing, so callers can assert on it.
        auto* menu = w->form()->findChild<QMenu*>(menuName);
        if (!menu)
            return nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    static QAction* button(AssetMainWindow* w, const QString& bar, const QString& caption)
    {
        // Unlike menuItem, the tool bar itself must exist; only a missing caption gives null.
        for (QAction* a : w->control<QToolBar>(bar)->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }

    static QAction* action(AssetMainWindow* w, const QString& where)
    {
        const QStringList parts = where.split(QLatin1Char('/'));
        // Only the part before the slash decides: a Menu_ prefix looks in a menu, anything else in
        // a tool bar.
        return parts[0].startsWith(QLatin1String("Menu_")) ? menuItem(w, parts[0], parts[1]) : button(w, parts[0], parts[1]);
    }

    void forget()
    {
        // Clears what the driver recorded and sets every hand-over value to a sentinel, -1 or
        // "before", so after a trigger the test can tell which values it wrote.
        driver.messages.clear();
        driver.modalsOpened.clear();
        driver.windowsOpened.clear();
        rt.resetHandOver();
        rt.handOver<MasterDataHandOver>().baseDataKind = -1;
        rt.handOver<ApprovalHandOver>().documentKind = -1;
        rt.handOver<QueryHandOver>().queryMode = -1;
        AssetHandOver& h = rt.handOver<AssetHandOver>();
        h.logQueryKind = -1;
        h.assetNumber = QStringLiteral("before");
        h.assetName = QStringLiteral("before");
        h.assetListRow = -1;
    }
};

// Collects every right code that any entry or opener needs, plus 13 and 14, which the button test
// shows govern 清理 and 修改. Codes shared by several entries, such as 23 or 12, appear once.
QStringList allRights()
{
    QStringList codes;
    for (const Entry& e : kEntries)
        if (*e.right)
            codes << QString::fromUtf8(e.right);
    for (const Opener& o : kOpeners)
        codes << QString::fromUtf8(o.right);
    codes << QStringLiteral("13") << QStringLiteral("14");
    codes.removeDuplicates();
    return codes;
}

TEST_F(AssetMainWindowTest, EveryEntryChecksItsRightSetsItsValueAndOpensItsTarget)
{
    // Runs every entry once with all rights and once with none; only entries with a right code are
    // refused in the second pass.
    for (const bool granted : {true, false}) {
        setRights(granted ? allRights() : QStringList());
        for (const Entry& e : kEntries) {
            SCOPED_TRACE(std::string(e.where) + (granted ? " (granted)" : " (no rights)"));
            // A fresh main window per entry keeps one entry's opened windows from meeting the
            // next; closeAll ends each pass.
            AssetMainWindow* w = openMain();
            ASSERT_NE(w, nullptr);
            forget();
            const QString target = QString::fromUtf8(e.target);
            // An entry without a right code is never refused, so even with no rights it must open
            // its target.
            const bool refused = !granted && *e.right;
            if (refused)
                driver.answerMessages({IDOK});
            else if (e.does == Does::Modal)
                driver.onModal(target);
            QAction* a = action(w, QString::fromUtf8(e.where));
            ASSERT_NE(a, nullptr);
            a->trigger();
            ProcessEvents();

            // A refusal shows exactly the no-permission text with an information icon, opens
            // nothing and leaves the sentinels untouched.
            if (refused) {
                EXPECT_EQ(driver.messageTexts(), QStringList{kNoPermissionMessage});
                EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);
                EXPECT_TRUE(driver.windowsOpened.isEmpty());
                EXPECT_EQ(rt.handOver<QueryHandOver>().queryMode, -1);
                EXPECT_EQ(rt.handOver<AssetHandOver>().logQueryKind, -1);
            } else {
                EXPECT_TRUE(driver.messages.empty());
                QStringList windows;
                // The expected windows follow the Does value: the one target, PleaseWaitWindow
                // then the target for stock status, or none.
                if (e.does == Does::Window)
                    windows << target;
                if (e.does == Does::StockStatus)
                    windows << QStringLiteral("PleaseWaitWindow") << target;
                EXPECT_EQ(driver.windowsOpened, windows);
                EXPECT_EQ(driver.modalsOpened, e.does == Does::Modal ? QStringList{target} : QStringList());
                // A hand-over value the entry does not set keeps its sentinel -1. For example,
                // 清理日志 sets logQueryKind to 4 while the other three stay -1.
                EXPECT_EQ(rt.handOver<AssetHandOver>().logQueryKind, e.logKind ? e.logKind : -1);
                EXPECT_EQ(rt.handOver<MasterDataHandOver>().baseDataKind, e.baseDataKind ? e.baseDataKind : -1);
                EXPECT_EQ(rt.handOver<QueryHandOver>().queryMode, e.queryMode ? e.queryMode : -1);
                EXPECT_EQ(rt.handOver<ApprovalHandOver>().documentKind, e.flowKind ? e.flowKind : -1);
                if (e.does == Does::Window) {
                    // The opened window carries the log kind it was given, checked here as well as
                    // in the runtime's hand-over.
                    WindowBase* opened = rt.findWindow(target);
                    ASSERT_NE(opened, nullptr);
                    EXPECT_EQ(opened->handOver<AssetHandOver>().logQueryKind, e.logKind ? e.logKind : -1);
                }
            }
            // No entry touches the asset number, whatever it opens.
            EXPECT_EQ(rt.handOver<AssetHandOver>().assetNumber, QStringLiteral("before"));
            rt.closeAll();
            ProcessEvents();
        }
    }
}

TEST_F(AssetMainWindowTest, TheAssetOpenersHandTheSelectedAssetOverAndGuardAnOpenWindow)
{
    setRights(allRights());
    for (const Opener& o : kOpeners) {
        for (const bool viaMenu : {false, true}) {
            if (viaMenu && !*o.menu)
                continue;
            SCOPED_TRACE(std::string(o.window) + (viaMenu ? " (menu)" : " (button)"));
            AssetMainWindow* w = openMain();
            ASSERT_NE(w, nullptr);
            // Row 2 is GDZC2026000002; the openers read the selected row when triggered.
            w->assetGrid().setRow(2);
            forget();
            const QString window = QString::fromUtf8(o.window);
            // Only 增加资产 has right 11, and a new card gets an empty asset number instead of the
            // selected one.
            const bool isNew = QLatin1String(o.right) == QLatin1String("11");
            QAction* a = viaMenu ? menuItem(w, QStringLiteral("Menu_资产管理"), QString::fromUtf8(o.menu))
                                 : button(w, QStringLiteral("工具条1"), QString::fromUtf8(o.button));
            ASSERT_NE(a, nullptr);
            if (o.modal)
                driver.onModal(window, [&](WindowBase* opened) {
                    EXPECT_EQ(opened->handOver<AssetHandOver>().assetNumber, QStringLiteral("GDZC2026000002"));
                    EXPECT_EQ(opened->handOver<AssetHandOver>().assetListRow, 2);
                    opened->close();
                });
            a->trigger();
            EXPECT_TRUE(driver.messages.empty());
            const QString expected = isNew ? QString() : QStringLiteral("GDZC2026000002");
            EXPECT_EQ(rt.handOver<AssetHandOver>().assetNumber, expected);
            // The copy flag handed over matches the opener's copy field, true only for 复制资产.
            EXPECT_EQ(rt.handOver<AssetHandOver>().assetCopyMode, o.copy);
            if (o.modal) {
                EXPECT_EQ(driver.modalsOpened, QStringList{window});
                // The modal window has already closed, so there is no second click to test; the
                // main window is closed before the next pass.
                w->close();
                ProcessEvents();
                continue;
            }
            ASSERT_EQ(driver.windowsOpened, QStringList{window});
            WindowBase* opened = rt.findWindow(window);
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(opened->handOver<AssetHandOver>().assetNumber, expected);
            // The clearing window also gets the goods name 笔记本 as the asset name, along with the
            // selected row.
            if (window == QLatin1String("AssetClearingWindow")) {
                EXPECT_EQ(opened->handOver<AssetHandOver>().assetName, QStringLiteral("笔记本"));
                EXPECT_EQ(opened->handOver<AssetHandOver>().assetListRow, 2);
            }

            // A second click while it is open: its guard, the open window in
            // front, the values handed over unchanged.
            w->assetGrid().setRow(1);
            driver.windowsOpened.clear();
            if (*o.guard)
                driver.answerMessages({IDOK});
            a->trigger();
            // Openers with a guard show its text once; the others open nothing and stay silent.
            EXPECT_EQ(driver.messageTexts(), *o.guard ? QStringList{QString::fromUtf8(o.guard)} : QStringList());
            EXPECT_TRUE(driver.windowsOpened.isEmpty());
            EXPECT_EQ(rt.findWindow(window), opened);
            EXPECT_EQ(rt.handOver<AssetHandOver>().assetNumber, expected);
            EXPECT_EQ(opened->handOver<AssetHandOver>().assetNumber, expected);
            rt.closeAll();
            ProcessEvents();
        }
    }
}

TEST_F(AssetMainWindowTest, WithoutARightOrARowTheOpenersOpenNothing)
{
    // Each opener is tried through its button twice: once with no rights, and once with all rights
    // but no row selected.
    for (const Opener& o : kOpeners) {
        SCOPED_TRACE(o.window);
        // No right: refused, whether a row is selected or not.
        setRights({});
        AssetMainWindow* w = openMain();
        ASSERT_NE(w, nullptr);
        forget();
        driver.answerMessages({IDOK});
        // With no rights even 增加 is refused, and the sentinel asset number stays, so the right is
        // checked before anything is handed over.
        button(w, QStringLiteral("工具条1"), QString::fromUtf8(o.button))->trigger();
        EXPECT_EQ(driver.messageTexts(), QStringList{kNoPermissionMessage});
        EXPECT_TRUE(driver.windowsOpened.isEmpty());
        EXPECT_TRUE(driver.modalsOpened.isEmpty());
        EXPECT_EQ(rt.handOver<AssetHandOver>().assetNumber, QStringLiteral("before"));
        w->close();

        // The right but no row: nothing but a new card opens.
        setRights(allRights());
        w = openMain();
        ASSERT_NE(w, nullptr);
        // Row 0 is the header band, so no asset is selected.
        w->assetGrid().setRow(0);
        forget();
        button(w, QStringLiteral("工具条1"), QString::fromUtf8(o.button))->trigger();
        EXPECT_TRUE(driver.messages.empty());
        EXPECT_TRUE(driver.modalsOpened.isEmpty());
        const bool isNew = QLatin1String(o.right) == QLatin1String("11");
        // Only the new card opens without a row; every other opener does nothing and shows no
        // message.
        EXPECT_EQ(driver.windowsOpened, isNew ? QStringList{QString::fromUtf8(o.window)} : QStringList());
        rt.closeAll();
        ProcessEvents();
    }
}

TEST_F(AssetMainWindowTest, ADoubleClickOnARowOpensTheCardWithoutARightButNotOnTheHeader)
{
    // The double click needs no right, unlike the 修改 button.
    setRights({});
    AssetMainWindow* w = openMain();
    ASSERT_NE(w, nullptr);
    // A real size and layout give the cells geometry, so the rectangles below are not empty.
    w->form()->resize(1000, 700);
    w->layoutAssetWindow();
    QTableView* view = w->assetGrid().widget();
    ASSERT_NE(view, nullptr);
    const auto doubleClick = [&](QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        // A view reports a double click only on the index pressed first, so a press at the same
        // point goes before it.
        QCoreApplication::sendEvent(view->viewport(), &press);
        QCoreApplication::sendEvent(view->viewport(), &dbl);
    };
    forget();
    // The header band opens nothing.
    const QRect header = w->assetGrid().cellRect(0, 1);
    ASSERT_FALSE(header.isEmpty());
    const QPoint headerPoint = view->horizontalHeader()->viewport()->mapFrom(view, header.center());
    QMouseEvent onHeader(QEvent::MouseButtonDblClick, headerPoint, view->mapToGlobal(header.center()),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->horizontalHeader()->viewport(), &onHeader);
    EXPECT_TRUE(driver.windowsOpened.isEmpty());
    // The second data row, below the header band.
    const QRect second = w->assetGrid().cellRect(2, 1);
    ASSERT_FALSE(second.isEmpty());
    doubleClick(view->viewport()->mapFrom(view, second.center()));
    ProcessEvents();
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_EQ(driver.windowsOpened, QStringList{QStringLiteral("AssetCardWindow")});
    // The card opens for GDZC2026000002 in edit mode, not as a copy.
    EXPECT_EQ(rt.handOver<AssetHandOver>().assetNumber, QStringLiteral("GDZC2026000002"));
    EXPECT_FALSE(rt.handOver<AssetHandOver>().assetCopyMode);
    w->close();
}

TEST_F(AssetMainWindowTest, ButtonsAreHiddenByTheRightsTheUserLacks)
{
    // There are three cases. No rights hides every right-bound button, 24 with 12 leaves only 复制
    // shown, and the full set of codes hides none of them.
    const struct {
        QStringList rights;
        QStringList hidden;  // of the buttons shown by the template
    } cases[] = {
        {{}, {"增加", "复制", "清理", "删除", "拆分", "修改", "维修", "调拨", "借出", "归还", "折旧", "物品入库", "物品出库",
              "物品装拆", "物品调拨", "查看库存", "仓库盘点", "物品信息", "单据查询", "单据汇总"}},
        // 修改 is hidden by 14, whatever 24; 清理 by 13, whatever 12.
        {{"24", "12"}, {"增加", "清理", "删除", "拆分", "修改", "维修", "调拨", "借出", "归还", "折旧", "物品入库", "物品出库",
                        "物品装拆", "物品调拨", "查看库存", "仓库盘点", "物品信息", "单据查询", "单据汇总"}},
        {{"11", "12", "13", "14", "15", "17", "18", "20", "22", "23", "25", "29", "30", "32", "33", "34", "36", "37",
          "38", "27"},
         {}},
    };
    // Each case collects the toolbar buttons that are neither separators nor visible, then
    // compares the sorted names with the expected ones.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights.join(QLatin1Char(',')).toStdString());
        setRights(c.rights);
        AssetMainWindow* w = openMain();
        ASSERT_NE(w, nullptr);
        QStringList hidden;
        for (const char* bar : {"工具条1", "工具条2"})
            for (QAction* a : w->control<QToolBar>(QString::fromUtf8(bar))->actions())
                if (!a->isSeparator() && !a->isVisible())
                    hidden << a->text();
        QStringList expected = c.hidden;
        // Hidden by the template whatever the rights.
        expected << QStringLiteral("查找") << QStringLiteral("物品申领") << QStringLiteral("物品导购");
        hidden.sort();
        expected.sort();
        EXPECT_EQ(hidden, expected);
        w->close();
    }
    // A user with 14 but without 24 sees 修改 and is refused.
    setRights({QStringLiteral("14")});
    AssetMainWindow* w = openMain();
    ASSERT_NE(w, nullptr);
    QAction* modify = button(w, QStringLiteral("工具条1"), QStringLiteral("修改"));
    EXPECT_TRUE(modify->isVisible());
    forget();
    driver.answerMessages({IDOK});
    modify->trigger();
    EXPECT_EQ(driver.messageTexts(), QStringList{kNoPermissionMessage});
    EXPECT_TRUE(driver.windowsOpened.isEmpty());
    w->close();
}

TEST_F(AssetMainWindowTest, TheExitQuestionComesFromTheCloseBoxAndTheExitButton)
{
    AssetMainWindow* w = openMain();
    ASSERT_NE(w, nullptr);
    const QString question = QStringLiteral("即将退出固定资产管理系统,是否允许该操作继续执行?");
    // Both ways of closing raise the same question, first answered No, then Yes.
    for (const bool viaButton : {false, true}) {
        SCOPED_TRACE(viaButton ? "退出" : "close box");
        driver.messages.clear();
        driver.exitCodes.clear();
        // Clearing the messages, the exit codes and the runtime's ended state lets the second way
        // start as the first did.
        rt.resetEnded();
        const auto ask = [&] {
            if (viaButton)
                button(w, QStringLiteral("工具条1"), QStringLiteral("退出"))->trigger();
            else
                w->form()->close();
        };
        // No keeps the main window open and records no exit code.
        driver.answerMessages({IDNO});
        ask();
        EXPECT_FALSE(w->isClosed());
        EXPECT_TRUE(driver.exitCodes.empty());
        driver.answerMessages({IDYES});
        ask();
        // Yes ends the program with exit code 0; the question came twice, styled as a yes/no
        // question.
        EXPECT_EQ(driver.messageTexts(), (QStringList{question, question}));
        EXPECT_EQ(driver.messages[0].style, MB_YESNO | MB_ICONQUESTION);
        EXPECT_EQ(driver.exitCodes, std::vector<int>{0});
    }
    // Leaving writes no 系统日志 entry starting with 退出.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 LIKE '退出%'")), 0);
    w->close();
}

TEST_F(AssetMainWindowTest, TheStatusBarAndLayout)
{
    AssetMainWindow* w = openMain();
    ASSERT_NE(w, nullptr);
    // After activation, the asset pane shows 2 listed of 2 in total, since both inserted assets
    // are visible to the user.
    w->activated();
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("固定资产管理系统"));
    EXPECT_EQ(w->statusPaneText(0), QStringLiteral("单位:") + gCurrentUser.Company.name);
    EXPECT_EQ(w->statusPaneText(1), QStringLiteral("当前显示资产数量:2/2"));
    EXPECT_EQ(w->statusPaneText(2), QStringLiteral("操作员:") + gCurrentUser.Employee.name);
    EXPECT_EQ(w->statusPaneText(3), QStringLiteral("当前日期:") + rt.today().toString(QStringLiteral("yyyy-MM-dd")));
    // The hidden menus stay hidden.
    EXPECT_FALSE(w->form()->findChild<QMenu*>(QStringLiteral("Menu_测试菜单"))->menuAction()->isVisible());
    EXPECT_FALSE(w->form()->findChild<QMenu*>(QStringLiteral("Menu_流程管理_单据"))->menuAction()->isVisible());

    w->form()->resize(1200, 800);
    w->layoutAssetWindow();
    QWidget* central = w->control<QWidget>(QStringLiteral("centralwidget"));
    auto* panel = w->control<QTabWidget>(QStringLiteral("资产信息夹"));
    auto* frame = w->control<QWidget>(QStringLiteral("外形框2"));
    // For a central area W pixels wide, frame 外形框2 takes the right 193 pixels. The grid and the
    // panel start at 221 and end 3 pixels before the frame, and the grid stops 3 pixels above the
    // panel. For example, W = 1180 puts the frame at 987 and gives a grid 763 wide.
    const int width = central->width(), height = central->height();
    EXPECT_EQ(frame->x(), width - 193);
    EXPECT_EQ(frame->height(), height);
    EXPECT_EQ(panel->geometry(), QRect(221, height - panel->height(), frame->x() - 224, panel->height()));
    EXPECT_EQ(w->assetGrid().widget()->geometry(),
              QRect(221, 0, frame->x() - 224, height - panel->height() - 3));
    // 外形框5 is 12 pixels narrower than the tab panel.
    EXPECT_EQ(w->control<QWidget>(QStringLiteral("外形框5"))->width(), panel->width() - 12);
    w->close();
}

TEST_F(AssetMainWindowTest, TheReportItemsPrintTheSelectedCardsAndExportTheList)
{
    // The card reports are read from the Reports folder under home, so both templates are copied
    // there from the source tree.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Reports")));
    for (const char* file : {"Card.grf", "Cardmini.grf"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(WB_SOURCE_DIR "/Reports/") + QString::fromLatin1(file),
                                home + QStringLiteral("/Reports/") + QString::fromLatin1(file)));
    QList<QStringList> printed;
    // The preview handler replaces showing the report and records the sorted 资产编号 of each report's
    // records; the old handler is kept so it can be restored.
    const auto old = ReportObject::SetPreviewHandler([&](ReportObject& r) {
        QStringList numbers;
        for (int i = 0; i < r.recordCount(); ++i)
            numbers << r.recordValue(i, QStringLiteral("资产编号")).toString();
        numbers.sort();
        printed << numbers;
    });
    AssetMainWindow* w = openMain();
    ASSERT_NE(w, nullptr);
    // The second row selected with the first: both cards.
    w->assetGrid().select(2);
    for (const char* item : {"打印选中的资产卡片(大)", "打印选中的资产卡片(小)"})
        menuItem(w, QStringLiteral("Menu_报表中心"), QString::fromUtf8(item))->trigger();
    // Each card size from the menu and the 打印 button prints both selected cards, giving three
    // lists in all.
    button(w, QStringLiteral("工具条1"), QStringLiteral("打印"))->trigger();
    const QStringList both{QStringLiteral("GDZC2026000001"), QStringLiteral("GDZC2026000002")};
    EXPECT_EQ(printed, (QList<QStringList>{both, both, both}));
    ReportObject::SetPreviewHandler(old);
    // The card report is reset so its state does not carry into later tests.
    gAssetCardReport = ReportObject();

    // The export writes 固定资产表 in the program directory and opens it.
    driver.shellOpened.clear();
    // The export writes 固定资产表.xlsx into home and hands it once to the desktop opener, with no
    // message.
    menuItem(w, QStringLiteral("Menu_报表中心"), QStringLiteral("表格导出到Excel文件"))->trigger();
    const QString file = QDir(home).filePath(QStringLiteral("固定资产表.xlsx"));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(driver.shellOpened.size(), 1);
    EXPECT_TRUE(driver.messages.empty());

    // 官方网站 opens the home page with the desktop's opener.
    driver.shellOpened.clear();
    menuItem(w, QStringLiteral("Menu_帮助"), QStringLiteral("官方网站"))->trigger();
    ASSERT_EQ(driver.shellOpened.size(), 1);
    EXPECT_TRUE(driver.shellOpened[0].startsWith(QStringLiteral("https://")));
    w->close();
}

}  // namespace
