// The warehouse main window: every menu item and page button with its right,
// log line, hand-over value and target; the group bar and its pages; the
// layout; the exit question.

#include "approval/ApprovalHandOver.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/MainWindowShared.h"
#include "core/PluginHost.h"
#include "masterdata/MasterDataHandOver.h"
#include "queries/QueryHandOver.h"
#include "support/ProgramFixture.h"
#include "support/windows/RuntimeTestWindow.h"
#include "system/WarehouseMainWindow.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

// What an entry does.
enum class Does {
    Window,       // opens the target without waiting
    Modal,        // opens the target and waits for it
    StockStatus,  // the wait window, then the target without waiting
    Plugin,       // calls the plug-in library named as target
    Backup,       // the backup question, then the backup
    // Runs the shrink routine once, counted by shrinks.
    Shrink,
    // Runs the online update routine once, counted by updates.
    OnlineUpdate,
    // Starts the program file again and exits with code 0.
    Relogin,
    // Starts the program named in the calculator environment variable.
    Calculator,
    // Starts the program named in the notepad environment variable.
    Notepad,
    NoScreenLock, // the screen lock without its library: says so
    Nothing,      // no window, message, program or log line
};

// One row of the table: where the user acts, the right checked before anything else, and what must
// follow.
struct Entry {
    const char* where;  // "Menu_系统管理/用户管理" (menu, submenus, item) or a button's name
    const char* right;  // "" none
    Does does;
    // A window name, a plug-in library path starting with "\\", or empty.
    const char* target;
    // The one log line the entry writes; "" none.
    const char* log = "";
    int flowKind = 0;  // hand-over values set; 0 none
    // Value for MasterDataHandOver::baseDataKind; 0 none.
    int baseDataKind = 0;
    // Value for QueryHandOver::queryMode; 0 none.
    int queryMode = 0;
    bool disabled = false;  // disabled in the window: its wiring is checked after enabling it
};

// Several targets appear more than once, each place checked on its own; a window that needs a
// right from one place can need none from another, as StaffWindow does from 超级按钮18.
const Entry kEntries[] = {
    {"Menu_系统管理/重新登录", "", Does::Relogin, "", "退出重登"},
    {"Menu_系统管理/用户管理", "39", Does::Window, "StaffWindow"},
    {"Menu_系统管理/我的工作", "", Does::Window, "WorkReminderWindow"},
    {"Menu_系统管理/流程管理", "", Does::Modal, "FlowCenterWindow"},
    {"Menu_系统管理/修改密码", "", Does::Modal, "ChangePasswordWindow"},
    {"Menu_流程管理/入库单/采购入库单", "", Does::Modal, "KindFlowWindow", "", 7},
    {"Menu_流程管理/入库单/销售退货单", "", Does::Modal, "KindFlowWindow", "", 8},
    {"Menu_流程管理/入库单/生产入库单", "", Does::Modal, "KindFlowWindow", "", 11},
    {"Menu_流程管理/入库单/其它入库单", "", Does::Modal, "KindFlowWindow", "", 1},
    {"Menu_流程管理/出库单/销售出库单", "", Does::Modal, "KindFlowWindow", "", 9},
    {"Menu_流程管理/出库单/采购退货单", "", Does::Modal, "KindFlowWindow", "", 10},
    {"Menu_流程管理/出库单/生产领料单", "", Does::Modal, "KindFlowWindow", "", 12},
    {"Menu_流程管理/出库单/其它出库单", "", Does::Modal, "KindFlowWindow", "", 2},
    {"Menu_流程管理/装拆单", "", Does::Modal, "KindFlowWindow", "", 3},
    {"Menu_流程管理/调拨单", "", Does::Modal, "KindFlowWindow", "", 5},
    {"Menu_流程管理/领货单", "", Does::Modal, "KindFlowWindow", "", 13},
    {"Menu_R流程管理/入库单/采购入库单", "", Does::Modal, "KindFlowWindow", "", 7},
    {"Menu_R流程管理/入库单/销售退货单", "", Does::Modal, "KindFlowWindow", "", 8},
    {"Menu_R流程管理/入库单/生产入库单", "", Does::Modal, "KindFlowWindow", "", 11},
    {"Menu_R流程管理/入库单/其它入库单", "", Does::Modal, "KindFlowWindow", "", 1},
    {"Menu_R流程管理/出库单/销售出库单", "", Does::Modal, "KindFlowWindow", "", 9},
    {"Menu_R流程管理/出库单/采购退货单", "", Does::Modal, "KindFlowWindow", "", 10},
    {"Menu_R流程管理/出库单/生产领料单", "", Does::Modal, "KindFlowWindow", "", 12},
    {"Menu_R流程管理/出库单/其它出库单", "", Does::Modal, "KindFlowWindow", "", 2},
    {"Menu_R流程管理/装拆单", "", Does::Modal, "KindFlowWindow", "", 3},
    {"Menu_R流程管理/调拨单", "", Does::Modal, "KindFlowWindow", "", 5},
    {"Menu_R流程管理/领货单", "", Does::Modal, "KindFlowWindow", "", 13},

    {"Menu_基础数据/部门员工", "39", Does::Window, "StaffWindow"},
    {"Menu_基础数据/基础资料", "", Does::Window, "BaseDataWindow", "", 0, 1},
    {"Menu_基础数据/物品信息", "27", Does::Window, "GoodsCatalogWindow"},
    {"Menu_基础数据/合作伙伴", "", Does::Window, "PartnerWindow"},

    {"Menu_仓库管理/物品信息", "27", Does::Window, "GoodsCatalogWindow"},
    {"Menu_仓库管理/物品入库/采购入库", "52", Does::Window, "PurchaseReceiptEntryWindow"},
    {"Menu_仓库管理/物品入库/销售退货", "53", Does::Window, "SalesReturnEntryWindow"},
    {"Menu_仓库管理/物品入库/生产入库", "54", Does::Window, "ProductionReceiptEntryWindow"},
    {"Menu_仓库管理/物品入库/其它入库", "55", Does::Window, "OtherReceiptEntryWindow"},
    {"Menu_仓库管理/物品出库/销售出库", "56", Does::Window, "SalesIssueEntryWindow"},
    {"Menu_仓库管理/物品出库/采购退货", "57", Does::Window, "PurchaseReturnEntryWindow"},
    {"Menu_仓库管理/物品出库/生产领料", "58", Does::Window, "MaterialIssueEntryWindow"},
    {"Menu_仓库管理/物品出库/其它出库", "59", Does::Window, "OtherIssueEntryWindow"},
    {"Menu_仓库管理/物品装拆", "32", Does::Window, "AssemblyEntryWindow"},
    {"Menu_仓库管理/物品调拨", "33", Does::Window, "TransferEntryWindow"},
    {"Menu_仓库管理/查看库存", "34", Does::Window, "StockStatusWindow"},
    {"Menu_仓库管理/仓库盘点", "36", Does::Window, "StocktakeWindow"},
    {"Menu_仓库管理/物品导购", "", Does::Nothing, ""},
    {"Menu_仓库管理/单据查询", "37", Does::Window, "DocumentQueryWindow", "", 0, 0, 1},
    {"Menu_仓库管理/单据总汇", "38", Does::Window, "DocumentSummaryWindow"},

    {"Menu_报表中心/报表模板设计器", "", Does::Window, "ReportDesignerWindow"},
    {"Menu_报表中心/单据查询", "", Does::Window, "DocumentQueryWindow", "", 0, 0, 1},
    {"Menu_报表中心/单据总汇", "38", Does::Window, "DocumentSummaryWindow"},

    {"Menu_系统维护/数据备份", "50", Does::Backup, ""},
    {"Menu_系统维护/数据恢复", "", Does::Modal, "BackupRestoreWindow"},
    {"Menu_系统维护/压缩数据库", "88", Does::Shrink, ""},
    {"Menu_系统维护/数据初始化", "87", Does::Plugin, "\\Tesmond.dll"},

    {"Menu_辅助功能/计算器", "", Does::Calculator, ""},
    {"Menu_辅助功能/记事本", "", Does::Notepad, ""},
    {"Menu_辅助功能/屏幕锁", "", Does::NoScreenLock, ""},

    {"Menu_入库报表/物品入库汇总表", "", Does::Plugin, "\\Quesmar.dll", "查看物品入库总汇"},
    {"Menu_入库报表/物品入库明细表", "", Does::Plugin, "\\Velquin.dll", "查看物品入库明细"},
    {"Menu_入库报表/供货商供货汇总", "", Does::Plugin, "\\Sorvane.dll", "查看供货商供货汇总"},
    {"Menu_入库报表/供货商供货明细", "", Does::Plugin, "\\Corvell.dll", "查看供货商供货明细"},
    {"Menu_入库报表/单据查询", "", Does::Window, "DocumentQueryWindow", "", 0, 0, 1},
    {"Menu_出库报表/物品出库汇总表", "", Does::Plugin, "\\Orvath.dll", "查看物品出库汇总"},
    {"Menu_出库报表/物品出库明细表", "", Does::Plugin, "\\Dastrow.dll", "查看物品出库明细"},
    {"Menu_出库报表/销售汇总表", "", Does::Plugin, "\\Pembrik.dll", "查看销售汇总"},
    {"Menu_出库报表/销售明细表", "", Does::Plugin, "\\Tervalt.dll", "查看销售明细"},
    {"Menu_出库报表/单据查询", "", Does::Window, "DocumentQueryWindow", "", 0, 0, 1},

    {"图形按钮4", "", Does::Window, "WorkReminderWindow"},

    {"超级按钮13", "", Does::Window, "GoodsCatalogWindow"},
    {"超级按钮14", "", Does::Window, "BaseDataWindow", "", 0, 6},
    {"超级按钮15", "", Does::Window, "PartnerWindow"},
    {"超级按钮16", "", Does::Window, "BaseDataWindow", "", 0, 7},
    {"超级按钮17", "43", Does::Window, "CompanySetupWindow"},
    {"超级按钮18", "", Does::Window, "StaffWindow"},
    {"超级按钮19", "", Does::Window, "BaseDataWindow", "", 0, 10},
    {"超级按钮20", "", Does::Window, "BaseDataWindow", "", 0, 9},
    {"超级按钮21", "", Does::Window, "BaseDataWindow", "", 0, 8},

    {"超级按钮2", "52", Does::Window, "PurchaseReceiptEntryWindow"},
    {"超级按钮3", "53", Does::Window, "SalesReturnEntryWindow"},
    {"超级按钮4", "54", Does::Window, "ProductionReceiptEntryWindow"},
    {"超级按钮5", "55", Does::Window, "OtherReceiptEntryWindow"},
    {"超级按钮1", "34", Does::StockStatus, "StockStatusWindow"},
    {"超级按钮12", "", Does::Window, "BaseDataWindow", "", 0, 1},

    {"超级按钮22", "56", Does::Window, "SalesIssueEntryWindow"},
    {"超级按钮23", "57", Does::Window, "PurchaseReturnEntryWindow"},
    {"超级按钮26", "58", Does::Window, "MaterialIssueEntryWindow"},
    {"超级按钮27", "59", Does::Window, "OtherIssueEntryWindow"},
    {"超级按钮25", "34", Does::StockStatus, "StockStatusWindow"},
    {"超级按钮36", "", Does::Window, "BaseDataWindow", "", 0, 1},

    {"超级按钮24", "33", Does::Window, "TransferEntryWindow"},
    {"超级按钮28", "32", Does::Window, "AssemblyEntryWindow"},
    {"超级按钮29", "36", Does::Window, "StocktakeWindow"},
    {"超级按钮31", "34", Does::StockStatus, "StockStatusWindow"},
    {"超级按钮32", "49", Does::Window, "LossReportEntryWindow"},
    {"超级按钮33", "48", Does::Window, "GoodsCollectionEntryWindow", "", 0, 0, 0, true},
    {"超级按钮30", "", Does::Nothing, "", "", 0, 0, 0, true},

    {"超级按钮46", "", Does::Window, "DocumentQueryWindow", "", 0, 0, 1},
    {"超级按钮47", "38", Does::Window, "DocumentSummaryWindow"},
    {"超级按钮48", "", Does::Window, "DocumentQueryWindow", "", 0, 0, 2},

    {"超级按钮37", "", Does::Modal, "ChangePasswordWindow"},
    {"超级按钮38", "", Does::Modal, "FlowCenterWindow"},
    {"超级按钮39", "50", Does::Backup, ""},
    {"超级按钮42", "", Does::Modal, "BackupRestoreWindow"},
    {"超级按钮40", "87", Does::Plugin, "\\Tesmond.dll"},
    {"超级按钮43", "", Does::Window, "ReportDesignerWindow"},
    {"超级按钮44", "96", Does::Plugin, "\\Qarnith.dll", "查看系统日志"},
    {"超级按钮45", "", Does::OnlineUpdate, ""},
};

// Stands in for what the tests leave untouched.
constexpr int kUnset = -1;

// Fixture that logs in, puts a plain test window behind each window target of kEntries and
// counters behind backup, shrink and online update, so tests see only what the main window itself
// opens, asks, logs and hands over.
class WarehouseMainWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"), true);
        if (HasFatalFailure())
            return;
        // Plain windows stand in for every target, built or not, so that the
        // test sees what the main window opens and hands over, not what the
        // targets do.
        Runtime& rt = Runtime::instance();
        for (const Entry& e : kEntries) {
            const QString name = QString::fromUtf8(e.target);
            // Empty targets and plug-in paths are not windows, so nothing is registered for them.
            if (name.isEmpty() || name.startsWith(QLatin1Char('\\')))
                continue;
            rt.registerWindow(name, [name] { return new RuntimeTestWindow(name); });
        }
        // The counters stand in for the routines; TearDown puts the routines back through
        // ResetAdministrativeRoutines.
        MainWindowRoutines().backup = [this] { ++backups; };
        MainWindowRoutines().shrink = [this] { ++shrinks; };
        MainWindowRoutines().onlineUpdate = [this] { ++updates; };
        // The calculator command has a quoted path with a space plus an argument, so launching it
        // must split it into "/opt/the calc/calc" and "--basic".
        qputenv("WAREBOOK_CALCULATOR", "\"/opt/the calc/calc\" --basic");
        qputenv("WAREBOOK_NOTEPAD", "/usr/bin/notes");
    }
    void TearDown() override
    {
        // The routines hold lambdas that capture this fixture, so they are reset before it goes
        // away.
        ResetAdministrativeRoutines();
        qunsetenv("WAREBOOK_CALCULATOR");
        qunsetenv("WAREBOOK_NOTEPAD");
        ProgramTest::TearDown();
    }

    WarehouseMainWindow* openMain()
    {
        // Null when the window could not be made or is of another class; the EXPECT reports it and
        // callers still ASSERT.
        auto* w = qobject_cast<WarehouseMainWindow*>(rt.openWindow(QStringLiteral("WarehouseMainWindow")));
        EXPECT_NE(w, nullptr);
        return w;
    }

    // The menu item at "Menu_x/submenu/item".
    static QAction* menuItem(WarehouseMainWindow* w, const QString& path)
    {
        // The first part names the menu through w->menu; each later part matches an action's text
        // in the current menu, and a part in the middle must lead to a submenu.
        QStringList parts = path.split(QLatin1Char('/'));
        QMenu* menu = w->menu(parts.takeFirst());
        while (menu && !parts.isEmpty()) {
            const QString text = parts.takeFirst();
            QAction* found = nullptr;
            // No break: with two actions of the same text, the last one is used.
            for (QAction* a : menu->actions())
                if (a->text() == text)
                    found = a;
            // Returns the action once the path is used up, or null when a step finds no match.
            if (!found || parts.isEmpty())
                return found;
            menu = found->menu();
        }
        // Also reached when the path names only a menu, or a middle action has no submenu.
        return nullptr;
    }

    void setRights(const QStringList& codes)
    {
        // Codes joined with "$" and framed by it, e.g. {"27","39"} gives "$27$39$"; an empty list
        // stores an empty text.
        const QString rights = codes.isEmpty() ? QString() : QLatin1Char('$') + codes.join(QLatin1Char('$')) + QLatin1Char('$');
        ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 员工信息 SET 权限=? WHERE 编号=?"),
                               {rights, gCurrentUser.Employee.code}));
    }

    QStringList logLines()
    {
        QStringList lines;
        RecordsetObject rs;
        rs.setActiveConnection(db);
        // The whole log in ID order; tests clear it before acting, so only new lines show.
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT 操作事件 FROM 系统日志 ORDER BY ID")));
        for (; rs.hasRow(); rs.moveNext())
            lines << rs.text(0);
        return lines;
    }

    // Clears what the driver recorded and sets the three hand-over values to kUnset, so a check
    // can tell a value the entry set from one left over.
    void forget()
    {
        driver.messages.clear();
        driver.modalsOpened.clear();
        driver.windowsOpened.clear();
        driver.started.clear();
        driver.exitCodes.clear();
        rt.resetEnded();
        backups = shrinks = updates = 0;
        rt.handOver<ApprovalHandOver>().documentKind = kUnset;
        rt.handOver<MasterDataHandOver>().baseDataKind = kUnset;
        rt.handOver<QueryHandOver>().queryMode = kUnset;
    }

    // Runs the entry as the user does.
    void run(WarehouseMainWindow* w, const Entry& e)
    {
        // Menu paths start with "Menu_"; anything else is a button name.
        const QString where = QString::fromUtf8(e.where);
        if (where.startsWith(QLatin1String("Menu_"))) {
            QAction* item = menuItem(w, where);
            ASSERT_NE(item, nullptr);
            item->trigger();
            return;
        }
        auto* button = w->control<QAbstractButton>(where);
        ASSERT_NE(button, nullptr);
        // The button's enabled state must match the table; a disabled one is enabled for the click
        // and disabled again afterwards, so its wiring is checked without changing the window.
        EXPECT_EQ(button->isEnabled(), !e.disabled);
        button->setEnabled(true);
        button->click();
        button->setEnabled(!e.disabled);
    }

    int backups = 0;
    int shrinks = 0;
    int updates = 0;
};

// Every right code the table uses, once each, in table order; granting them all must let every
// entry through.
QStringList allRights()
{
    QStringList codes;
    for (const Entry& e : kEntries)
        if (*e.right)
            codes << QString::fromUtf8(e.right);
    codes.removeDuplicates();
    return codes;
}

TEST_F(WarehouseMainWindowTest, EveryEntryChecksItsRightLogsSetsItsValueAndOpensItsTarget)
{
    // Two passes, all rights granted and then none, so each entry is run both ways.
    for (const bool granted : {true, false}) {
        setRights(granted ? allRights() : QStringList());
        for (const Entry& e : kEntries) {
            SCOPED_TRACE(std::string(e.where) + (granted ? " (granted)" : " (no rights)"));
            // Log emptied for each entry, so logLines shows only what this entry writes.
            ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 系统日志")));
            WarehouseMainWindow* w = openMain();
            ASSERT_NE(w, nullptr);
            // After opening, so what the opening itself recorded is not counted.
            forget();
            const QString target = QString::fromUtf8(e.target);
            // Only an entry with a right code can be refused, and only in the pass without rights.
            const bool refused = !granted && *e.right;

            if (refused) {
                // The refusal is one information message, answered OK.
                driver.answerMessages({IDOK});
            } else {
                // Answers match what each kind asks: the modal target is let through, a failed
                // plug-in or the missing screen lock gives one message, the backup question gets
                // Yes.
                switch (e.does) {
                case Does::Modal: driver.onModal(target); break;
                case Does::Plugin:  // the library is not there
                case Does::NoScreenLock: driver.answerMessages({IDOK}); break;
                case Does::Backup: driver.answerMessages({IDYES}); break;
                default: break;
                }
            }
            run(w, e);
            // Lets queued events run, so work the click started has happened before the checks.
            ProcessEvents();

            if (refused) {
                // A refusal shows exactly this message and does nothing else: no window, log line,
                // hand-over value or routine.
                ASSERT_EQ(driver.messages.size(), 1u);
                EXPECT_EQ(driver.messages[0].text, kNoPermissionMessage);
                EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);
                EXPECT_EQ(driver.messages[0].title, QStringLiteral("信息："));
                EXPECT_TRUE(driver.windowsOpened.isEmpty());
                EXPECT_TRUE(driver.modalsOpened.isEmpty());
                EXPECT_TRUE(logLines().isEmpty());
                EXPECT_EQ(rt.handOver<ApprovalHandOver>().documentKind, kUnset);
                EXPECT_EQ(rt.handOver<MasterDataHandOver>().baseDataKind, kUnset);
                EXPECT_EQ(rt.handOver<QueryHandOver>().queryMode, kUnset);
                EXPECT_EQ(backups + shrinks + updates, 0);
                // Closed here since continue skips the closeAll at the end of the loop.
                w->close();
                continue;
            }

            // The values handed over, and only those.
            EXPECT_EQ(rt.handOver<ApprovalHandOver>().documentKind, e.flowKind ? e.flowKind : kUnset);
            EXPECT_EQ(rt.handOver<MasterDataHandOver>().baseDataKind, e.baseDataKind ? e.baseDataKind : kUnset);
            EXPECT_EQ(rt.handOver<QueryHandOver>().queryMode, e.queryMode ? e.queryMode : kUnset);
            EXPECT_EQ(logLines(), *e.log ? QStringList{QString::fromUtf8(e.log)} : QStringList());

            QStringList windows, modals, messages;
            std::vector<QString> programs;
            int expectedBackups = 0, expectedShrinks = 0, expectedUpdates = 0;
            // Expected effects per kind, compared as whole lists, so anything extra fails too.
            switch (e.does) {
            case Does::Window: windows << target; break;
            case Does::Modal: modals << target; break;
            // The wait window opens first, then the stock window, both without waiting.
            case Does::StockStatus: windows << QStringLiteral("PleaseWaitWindow") << target; break;
            // The library cannot be loaded, so the message ends with the path PluginLibraryPath
            // builds from the target.
            case Does::Plugin: messages << kPluginLoadFailedMessage + PluginLibraryPath(target); break;
            case Does::Backup:
                messages << kBackupQuestion;
                expectedBackups = 1;
                break;
            case Does::Shrink: expectedShrinks = 1; break;
            case Does::OnlineUpdate: expectedUpdates = 1; break;
            case Does::Relogin: programs.push_back(Runtime::programFile()); break;
            case Does::Calculator: programs.push_back(QStringLiteral("/opt/the calc/calc")); break;
            case Does::Notepad: programs.push_back(QStringLiteral("/usr/bin/notes")); break;
            case Does::NoScreenLock:
                // The screen lock names its library the same way a plug-in does.
                messages << kScreenLockMissingMessage + PluginLibraryPath(QStringLiteral("\\Brakin.dll"));
                break;
            case Does::Nothing: break;
            }
            EXPECT_EQ(driver.windowsOpened, windows);
            EXPECT_EQ(driver.modalsOpened, modals);
            EXPECT_EQ(driver.messageTexts(), messages);
            std::vector<QString> started;
            for (const auto& s : driver.started)
                started.push_back(s.program);
            EXPECT_EQ(started, programs);
            if (e.does == Does::Calculator) {
                // Only the calculator gets arguments: what follows the quoted path.
                EXPECT_EQ(driver.started[0].arguments, QStringList{QStringLiteral("--basic")});
            }
            EXPECT_EQ(driver.exitCodes, e.does == Does::Relogin ? std::vector<int>{0} : std::vector<int>{});
            EXPECT_EQ(backups, expectedBackups);
            EXPECT_EQ(shrinks, expectedShrinks);
            EXPECT_EQ(updates, expectedUpdates);

            // A window opened without waiting took the values with it.
            if (e.does == Does::Window) {
                // The opened window carries its own hand-over values, which must match what the
                // main window set.
                WindowBase* opened = rt.findWindow(target);
                ASSERT_NE(opened, nullptr);
                EXPECT_EQ(opened->handOver<MasterDataHandOver>().baseDataKind,
                          e.baseDataKind ? e.baseDataKind : kUnset);
                EXPECT_EQ(opened->handOver<QueryHandOver>().queryMode, e.queryMode ? e.queryMode : kUnset);
            }
            // Closes every window so the next entry starts with a new main window.
            rt.closeAll();
            ProcessEvents();
        }
    }
}

TEST_F(WarehouseMainWindowTest, AUserWithoutTheStaffRightReachesTheStaffWindowOnlyByItsPageButton)
{
    // Only right 27, so both menu items needing 39 refuse, while 超级按钮18, which checks no right,
    // opens StaffWindow.
    setRights({QStringLiteral("27")});
    WarehouseMainWindow* w = openMain();
    ASSERT_NE(w, nullptr);
    forget();
    // One OK for each refusal.
    driver.answerMessages({IDOK, IDOK});
    menuItem(w, QStringLiteral("Menu_系统管理/用户管理"))->trigger();
    menuItem(w, QStringLiteral("Menu_基础数据/部门员工"))->trigger();
    w->control<QPushButton>(QStringLiteral("超级按钮18"))->click();
    EXPECT_EQ(driver.messageTexts(), (QStringList{kNoPermissionMessage, kNoPermissionMessage}));
    EXPECT_EQ(driver.windowsOpened, QStringList{QStringLiteral("StaffWindow")});
}

TEST_F(WarehouseMainWindowTest, NoToTheBackupQuestionDoesNothing)
{
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 系统日志")));
    WarehouseMainWindow* w = openMain();
    ASSERT_NE(w, nullptr);
    forget();
    // The menu item and the page button ask the same question; No to each.
    driver.answerMessages({IDNO, IDNO});
    menuItem(w, QStringLiteral("Menu_系统维护/数据备份"))->trigger();
    w->control<QPushButton>(QStringLiteral("超级按钮39"))->click();
    ASSERT_EQ(driver.messages.size(), 2u);
    for (const auto& m : driver.messages) {
        EXPECT_EQ(m.text, QStringLiteral("将备份数据库，请确定要这么做吗？"));
        EXPECT_EQ(m.style, MB_YESNO | MB_ICONQUESTION);
    }
    // No backup ran and no line was logged.
    EXPECT_EQ(backups, 0);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(WarehouseMainWindowTest, ADocumentQueryNeverInheritsTheOwnDocumentsMode)
{
    WarehouseMainWindow* w = openMain();
    ASSERT_NE(w, nullptr);
    // Button 48 sets mode 2; button 46 must set 1 again rather than leave the hand-over at 2.
    w->control<QPushButton>(QStringLiteral("超级按钮48"))->click();
    EXPECT_EQ(rt.handOver<QueryHandOver>().queryMode, 2);
    w->control<QPushButton>(QStringLiteral("超级按钮46"))->click();
    EXPECT_EQ(rt.handOver<QueryHandOver>().queryMode, 1);
}

void press(QWidget* widget, QPoint at)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the press at once, so the check right after sees its effect.
    QApplication::sendEvent(widget, &event);
}

TEST_F(WarehouseMainWindowTest, TheGroupBarSelectsThePagesAndAnEmptySpotLeavesThePage)
{
    WarehouseMainWindow* w = openMain();
    ASSERT_NE(w, nullptr);
    auto* pages = w->control<QTabWidget>(QStringLiteral("选择夹1"));
    auto* bar = w->control<QWidget>(QStringLiteral("分组栏目"));
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(bar, nullptr);
    // Seven pages, the last one 布局; the bar's rows reach pages 0 to 5.
    ASSERT_EQ(pages->count(), 7);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(pages->tabText(6), QStringLiteral("布局"));

    // Rows are 49 pixels high with 6 between them, from the top.
    const struct {
        int y;
        int page;
    } clicks[] = {{2 * 55 + 20, 2}, {5 * 55 + 20, 5}, {20, 0}, {4 * 55 + 20, 4}, {3 * 55 + 20, 3}, {55 + 20, 1}};
    for (const auto& c : clicks) {
        press(bar, QPoint(80, c.y));
        EXPECT_EQ(pages->currentIndex(), c.page) << c.y;
    }
    // Below the last row, and in the gap between two rows.
    press(bar, QPoint(80, 6 * 55 + 40));
    EXPECT_EQ(pages->currentIndex(), 1);
    // y = 52 falls in the gap, 49 to 54, between rows 0 and 1.
    press(bar, QPoint(80, 52));
    EXPECT_EQ(pages->currentIndex(), 1);
}

TEST_F(WarehouseMainWindowTest, TheLabelButtonsPopUpTheirMenus)
{
    WarehouseMainWindow* w = openMain();
    ASSERT_NE(w, nullptr);
    forget();
    const struct {
        const char* button;
        const char* menu;
    } popUps[] = {
        {"Label_系统管理", "Menu_系统管理"}, {"Label_基础数据", "Menu_基础数据"}, {"Label_仓库管理", "Menu_仓库管理"},
        {"Label_报表中心", "Menu_报表中心"}, {"Label_系统维护", "Menu_系统维护"}, {"Label_辅助功能", "Menu_辅助功能"},
        {"超级按钮49", "Menu_入库报表"},     {"超级按钮50", "Menu_出库报表"},
    };
    for (const auto& p : popUps) {
        SCOPED_TRACE(p.button);
        QMenu* menu = w->menu(QString::fromUtf8(p.menu));
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(menu->isVisible());
        w->control<QPushButton>(QString::fromUtf8(p.button))->click();
        // The button shows its menu; it is hidden again so the next check starts from a hidden
        // menu.
        EXPECT_TRUE(menu->isVisible());
        menu->hide();
    }
    // Popping up menus opens no window.
    EXPECT_TRUE(driver.windowsOpened.isEmpty());
}

TEST_F(WarehouseMainWindowTest, TheHeaderShowsTheUserAndTheLayoutFollowsTheWindowSize)
{
    WarehouseMainWindow* w = openMain();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("仓库管理系统V3.1"));
    EXPECT_EQ(w->control<QLabel>(QStringLiteral("Label_操作人员"))->text(), gCurrentUser.Employee.name);
    EXPECT_EQ(w->control<QLabel>(QStringLiteral("Label_职位"))->text(), gCurrentUser.Position);

    // Two sizes, so the layout is shown to follow the size rather than fit one.
    for (const QSize size : {QSize(1100, 720), QSize(947, 635)}) {
        SCOPED_TRACE(size.width());
        w->form()->resize(size);
        ProcessEvents();
        const int width = w->form()->width();
        const int height = w->form()->height();
        auto* bar = w->control<QWidget>(QStringLiteral("分组栏目"));
        auto* board = w->control<QWidget>(QStringLiteral("画板1"));
        auto* pages = w->control<QWidget>(QStringLiteral("选择夹1"));
        auto* end = w->control<QWidget>(QStringLiteral("图片框8"));
        auto* strip = w->control<QWidget>(QStringLiteral("Pic_菜单"));
        // Bar height is the form height less 154: 566 at 720, 481 at 635.
        EXPECT_EQ(bar->height(), height - 154);
        // geometry().right() is the last pixel column, so adding 1 gives the board's edge, 8
        // pixels inside the form.
        EXPECT_EQ(board->geometry().right() + 1, width - 8);
        EXPECT_EQ(board->height(), bar->height());
        // The page widget sits at (1,1) inside the board, 4 pixels narrower and 35 shorter.
        EXPECT_EQ(pages->geometry(), QRect(1, 1, board->width() - 4, board->height() - 35));
        EXPECT_EQ(end->geometry().right() + 1, width - 8);
        // right() is the strip's last column, so the strip reaches into the first column of 图片框8.
        EXPECT_EQ(strip->geometry().right(), end->x());
        // The status row ends 13 pixels from the right edge, each piece
        // left of the one before.
        const char* row[] = {"图形按钮3", "图形按钮1", "图形按钮4", "Label_职位", "Label_职位2", "Label_操作人员", "Label_操作人员2"};
        EXPECT_EQ(w->control<QWidget>(QString::fromUtf8(row[0]))->geometry().right() + 1, width - 13);
        for (int i = 1; i < 7; ++i) {
            const QRect left = w->control<QWidget>(QString::fromUtf8(row[i]))->geometry();
            const QRect right = w->control<QWidget>(QString::fromUtf8(row[i - 1]))->geometry();
            // The gap is 4 pixels before 图形按钮1 and 图形按钮4, and 2 from Label_职位 on.
            EXPECT_EQ(right.left() - (left.right() + 1), i < 3 ? 4 : 2) << row[i];
        }
    }
}

TEST_F(WarehouseMainWindowTest, NoToTheExitQuestionKeepsTheWindowAndLogsNothing)
{
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 系统日志")));
    WarehouseMainWindow* w = openMain();
    ASSERT_NE(w, nullptr);
    forget();
    // No to the exit question: the window stays, with no exit code and no log line.
    driver.answerMessages({IDNO});
    w->form()->close();
    EXPECT_FALSE(w->isClosed());
    EXPECT_TRUE(driver.exitCodes.empty());
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("即将退出仓库管理系统,是否允许该操作继续执行?")});
    EXPECT_EQ(driver.messages[0].style, MB_YESNO | MB_ICONQUESTION);

    // Yes: the window closes, the program exits with 0 and the exit is logged.
    driver.answerMessages({IDYES});
    w->form()->close();
    EXPECT_TRUE(w->isClosed());
    EXPECT_EQ(driver.exitCodes.front(), 0);
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("退出仓库管理系统")});
}

TEST_F(WarehouseMainWindowTest, TheWaitWindowSaysTheDataIsOnItsWay)
{
    WindowBase* w = rt.openWindow(QStringLiteral("PleaseWaitWindow"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->control<QLabel>(QStringLiteral("标签1"))->text(), QStringLiteral("正在获取数据,请稍候......"));
    // The wait window has no frame.
    EXPECT_TRUE(w->form()->windowFlags().testFlag(Qt::FramelessWindowHint));
}

}  // namespace

// The window opened again shows the pictures it showed before, not new ones
// made alike: every new picture is a key Qt's pixmap cache keeps for good,
// and the window is opened many times a day.
TEST_F(WarehouseMainWindowTest, OpenedAgainItShowsTheSamePictures)
{
    // Three page buttons and two picture buttons; page buttons also have a painted normal face.
    const char* buttons[] = {"超级按钮36", "超级按钮50", "超级按钮45", "图形按钮4", "图形按钮3"};
    auto pictures = [&] {
        WarehouseMainWindow* w = openMain();
        QList<qint64> keys;
        if (!w)
            return keys;
        ProcessEvents();
        for (const char* name : buttons) {
            auto* button = w->control<QAbstractButton>(QString::fromUtf8(name));
            EXPECT_FALSE(button->icon().isNull()) << name;
            // cacheKey is equal only for the same picture, so equal keys across two openings mean
            // the pictures were reused.
            keys << button->icon().cacheKey();
            const QImage face = ButtonPainter::NormalPicture(button);
            // Only 超级按钮 names add a face key: five icons and three faces make the 8 keys checked
            // below.
            if (QString::fromUtf8(name).startsWith(QStringLiteral("超级按钮"))) {
                EXPECT_FALSE(face.isNull()) << name;
                keys << face.cacheKey();
            }
        }
        // Closed and the runtime's ended state reset, as forget does, before the next opening.
        w->close();
        ProcessEvents();
        rt.resetEnded();
        return keys;
    };
    const QList<qint64> first = pictures();
    ASSERT_EQ(first.size(), 8);
    EXPECT_EQ(pictures(), first);
}
