// The rights window: what it loads and ticks, what a save writes, and the
// parts it leaves alone when it could not read them.

#include "core/Globals.h"
#include "masterdata/MasterDataHandOver.h"
#include "support/ProgramFixture.h"
#include "system/AccessList.h"
#include "system/RightsData.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Employee code of the store-keeper whose rights every test here sets up, opens in the window and
// reads back through keeper and views.
const QString kKeeper = QStringLiteral("1000002");
// Tail of the second message a failed load shows; the part's own name is put in front of it, so
// the full text is the part name followed by this string.
const QString kReadFailedEnd = QStringLiteral("未能读取，保存设置时保持原样。");

// Passes every answer on to the test driver and notes whether a message box
// came up while the program's transaction was open.
class TransactionWatch : public RuntimeServices {
public:
    // Swapping the runtime's services in the constructor and back to the driver in the destructor
    // ties the watch to one scope; every call is passed on, so the driver still answers and
    // records each message while the watch is in place.
    explicit TransactionWatch(TestDriver& driver) : m_driver(driver) { Runtime::instance().setServices(this); }
    ~TransactionWatch() override { Runtime::instance().setServices(&m_driver); }
    int messageBox(const QString& text, const QString& title, int style) override
    {
        // Sticky: once any message box appears while the connection's transaction is open, the
        // flag stays true for the rest of the watch's life, even if later boxes come outside it.
        messageInTransaction = messageInTransaction || gConnection.inTransaction();
        return m_driver.messageBox(text, title, style);
    }
    void runModal(WindowBase* window, QEventLoop& loop) override { m_driver.runModal(window, loop); }
    void windowOpened(WindowBase* window) override { m_driver.windowOpened(window); }
    // Read by the test after the window closed; false means each message of that save came while
    // no transaction was open.
    bool messageInTransaction = false;

private:
    TestDriver& m_driver;
};

// Fixture for the rights window: it logs in as administrator and adds data the trees show; its
// helpers open the window for kKeeper, read or tick its four trees, and read the keeper's stored
// rights straight from the database.
class UserRightsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        // The login must come before any table is written; an ASSERT inside SetUp only ends SetUp,
        // hence the HasFatalFailure checks after each step.
        connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"), true);
        if (HasFatalFailure())
            return;
        // Two top-level goods categories, 101 and 102 (级别 0, parent '0'), so tree 4 has two items
        // to tick.
        for (const auto& row : std::initializer_list<QVariantList>{
                 {QStringLiteral("101"), QStringLiteral("办公用品")}, {QStringLiteral("102"), QStringLiteral("劳保用品")}})
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 商品信息(编号,名称,级别,上级) VALUES(?,?,0,'0')"), row));
        // A second warehouse, 80002, next to 80001, which the tests tick and untick in tree 3.
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 仓库信息(编号,名称) VALUES('80002','备件仓')")));
    }

    void setKeeper(const QString& column, const QVariant& value)
    {
        // The column name goes into the SQL text through arg and only the value is bound, so
        // column must be a real column of 员工信息.
        ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 员工信息 SET %1=? WHERE 编号=?").arg(column), {value, kKeeper}));
    }
    QString keeper(const QString& column)
    {
        // Returns the column as text, so a number such as 可搜隐藏商品 reads back as "0" or "1".
        return scalar(QStringLiteral("SELECT %1 FROM 员工信息 WHERE 编号=?").arg(column), {kKeeper});
    }
    // The keeper's rows of a view table, in stored order, joined by ",".
    QString views(const QString& table, const QString& column)
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        // ORDER BY ID gives insertion order, so a save that writes 80002 before 80001 reads back
        // as "80002,80001"; an employee without rows gives an empty string.
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT %1 FROM %2 WHERE 员工编号=? ORDER BY ID").arg(column, table), {kKeeper}));
        QStringList values;
        for (rs.moveFirst(); rs.hasRow(); rs.moveNext())
            values << rs.text(0);
        return values.join(QLatin1Char(','));
    }

    // Opens the window for the store-keeper; beforeActivation runs after it
    // was made and before its first activation, then drive runs.
    void open(const std::function<void(WindowBase*)>& drive,
              const std::function<void(WindowBase*)>& beforeActivation = {})
    {
        // The window reads which employee to edit from this hand-over;
        // WithoutAnEmployeeNothingIsSaved skips it and gets the error path.
        rt.handOver<MasterDataHandOver>().employeeCode = kKeeper;
        rt.handOver<MasterDataHandOver>().employeeName = QStringLiteral("仓管员");
        // The callback runs inside openModal, so every check in drive happens while the window is
        // open; it always ends with Cancel, whether or not drive saved, and then expects the
        // window closed.
        driver.onModal(QStringLiteral("UserRightsWindow"), [&](WindowBase* w) {
            if (beforeActivation)
                beforeActivation(w);
            // Loading happens on activation, so beforeActivation is the one place to make a table
            // unreadable before the window reads it.
            w->activated();
            drive(w);
            w->control<QPushButton>(QStringLiteral("Button_取消"))->click();
            EXPECT_TRUE(w->isClosed());
        });
        // Tests read the database right after this returns, when drive has saved and Cancel has
        // closed the window.
        rt.openModal(QStringLiteral("UserRightsWindow"));
    }
    // Trees by number: 1 operation rights, 2 asset departments, 3 warehouses, 4 goods categories,
    // as the parts in APartThatCouldNotBeReadIsLeftAsItWas pair them.
    static QTreeWidget* tree(WindowBase* w, int n) { return w->control<QTreeWidget>(QStringLiteral("树型框%1").arg(n)); }
    static QTreeWidgetItem* item(WindowBase* w, int n, qint64 value)
    {
        // Walks the items depth-first and returns the first whose UserRole value matches; an item
        // whose value is 0 cannot be told apart this way.
        for (QTreeWidgetItemIterator it(tree(w, n)); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toLongLong() == value)
                return *it;
        // Failing the test but returning null lets tick skip the change and the remaining checks
        // still run.
        ADD_FAILURE() << "no item " << value;
        return nullptr;
    }
    // The ticked items in tree order, as "value" or, for items without a
    // value of their own, their title.
    static QStringList ticked(WindowBase* w, int n)
    {
        // Tree order is depth-first, so a ticked heading comes right before its ticked entries, as
        // in "40", ">仓库管理", "52".
        QStringList out;
        for (QTreeWidgetItemIterator it(tree(w, n)); *it; ++it)
            if ((*it)->checkState(0) == Qt::Checked) {
                const qint64 v = (*it)->data(0, Qt::UserRole).toLongLong();
                // A value of 0 means no code of its own, as for headings; such items are listed by
                // title.
                out << (v ? QString::number(v) : (*it)->text(0));
            }
        return out;
    }
    // Changes the check state as a click would, so any cascade the window wires to item changes
    // runs as well.
    static void tick(WindowBase* w, int n, qint64 value, bool on = true)
    {
        if (QTreeWidgetItem* i = item(w, n, value))
            i->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    static void tickRoot(WindowBase* w, int n, bool on = true)
    {
        // The root is the first top-level item; on tree 4 ticking it ticks nothing below it.
        tree(w, n)->topLevelItem(0)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    void save(WindowBase* w) { w->control<QPushButton>(QStringLiteral("Button_保存设置"))->click(); }

    // Makes statements that store value into table.column fail (a check on
    // PostgreSQL, a trigger on SQLite).
    void refuse(const QString& table, const QString& column, const QString& value)
    {
        // Either form fails only for the given value, so the save runs until the statement storing
        // it; the constraint and the triggers have fixed names, so one table can be refused at a
        // time. NOT VALID spares rows already stored from the check.
        if (isPostgres())
            ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT 拒绝 CHECK (%2 <> '%3') NOT VALID")
                                       .arg(table, column, value)));
        else
            for (const char* when : {"INSERT", "UPDATE"})
                ASSERT_TRUE(db.execute(QStringLiteral("CREATE TRIGGER 拒绝%4 BEFORE %4 ON %1 WHEN NEW.%2 = '%3' "
                                                      "BEGIN SELECT RAISE(ABORT, '拒绝'); END")
                                           .arg(table, column, value, QString::fromLatin1(when))));
    }
    // Undoes refuse on the table.
    void allow(const QString& table)
    {
        // Drops by the fixed names; on SQLite the triggers are dropped by name alone.
        if (isPostgres())
            ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT 拒绝").arg(table)));
        else
            for (const char* when : {"INSERT", "UPDATE"})
                ASSERT_TRUE(db.execute(QStringLiteral("DROP TRIGGER 拒绝%1").arg(QString::fromLatin1(when))));
    }
};

TEST_F(UserRightsTest, LoadTicksGrantedEntriesAndOnlyTheHeadingsAbove)
{
    // Stored order is 40, 35, 52; the window ticks by code and the save writes in tree order, so
    // the saved text comes out in another order.
    setKeeper(QStringLiteral("权限"), QStringLiteral("40$35$52"));
    open([&](WindowBase* w) {
        // The title carries the name handed over, in parentheses.
        EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("权限设置(仓管员)"));
        EXPECT_EQ(tree(w, 1)->topLevelItem(0)->text(0), QStringLiteral("演示公司"));
        // 40 sits under 用户管理 (39) and 35 under 查看库存 (34): neither is
        // granted by the load, and nothing below a ticked heading follows it.
        EXPECT_EQ(ticked(w, 1), (QStringList{QStringLiteral("40"), QStringLiteral(">仓库管理"), QStringLiteral("52"),
                                             QStringLiteral("35")}));
        // Queued before save, the OK answers the success message.
        driver.answerMessages({IDOK});
        save(w);
    });
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("用户权限设置成功.")});
    // Tree order and codes only: the heading ticked above 52 adds no piece, and no leading or
    // trailing "$" is written.
    EXPECT_EQ(keeper(QStringLiteral("权限")), QStringLiteral("40$52$35"));
    // A successful save logs one line naming the employee.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 操作事件 FROM 系统日志 ORDER BY ID DESC LIMIT 1")),
              QStringLiteral("设置了用户权限:仓管员"));
    // With no asset window open the save sets this mark to 1; compare
    // AnOpenAssetWindowRefreshesItsListAfterTheSave.
    EXPECT_EQ(gAssetListKeepPlace, 1);
    // The window empties the hand-over, so a later opening cannot edit this employee by leftover
    // values.
    EXPECT_TRUE(rt.handOver<MasterDataHandOver>().employeeCode.isEmpty());
    EXPECT_TRUE(rt.handOver<MasterDataHandOver>().employeeName.isEmpty());
}

TEST_F(UserRightsTest, EmptyOrForeignPiecesTickNothing)
{
    // Each case: stored rights and categories, what trees 1 and 4 should tick, and what the save
    // writes back.
    const struct {
        const char* rights;
        const char* categories;
        QStringList tickedRights;
        QStringList tickedCategories;
        const char* savedRights;
        const char* savedCategories;
    } cases[] = {
        {"", "", {}, {}, "", ""},
        {"$", ",", {}, {}, "", ""},
        {"$1$", ",102,", {QStringLiteral(">基础数据"), QStringLiteral("1")}, {QStringLiteral("102")}, "1", "102"},
        {"0$$x$2", "0,,y,101", {QStringLiteral(">基础数据"), QStringLiteral("2")}, {QStringLiteral("101")}, "2", "101"},
        {"999", "999", {}, {}, "", ""},
    };
    // Empty, separator-only and unknown codes tick nothing and save as empty; "$1$" ticks 1 and
    // its heading; "0$$x$2" drops the zero, empty and non-numeric pieces and keeps 2; "," lists of
    // categories behave the same way.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights);
        setKeeper(QStringLiteral("权限"), QString::fromUtf8(c.rights));
        setKeeper(QStringLiteral("商品权限"), QString::fromUtf8(c.categories));
        open([&](WindowBase* w) {
            EXPECT_EQ(ticked(w, 1), c.tickedRights);
            EXPECT_EQ(ticked(w, 4), c.tickedCategories);
            driver.answerMessages({IDOK});
            save(w);
        });
        // The save rewrites both columns from the trees, so pieces the load ignored do not survive
        // it.
        EXPECT_EQ(keeper(QStringLiteral("权限")), QString::fromUtf8(c.savedRights));
        EXPECT_EQ(keeper(QStringLiteral("商品权限")), QString::fromUtf8(c.savedCategories));
    }
}

TEST_F(UserRightsTest, TickingAnItemTicksWhatIsBelowItAndSavesOnlyCodes)
{
    // 39 is the entry 40 to 42 sit under, so unticking it clears all four.
    setKeeper(QStringLiteral("权限"), QStringLiteral("39$40$41$42"));
    open([&](WindowBase* w) {
        tick(w, 1, 39, false);  // takes 40 to 42 with it
        // Headings are children of the root and have no value, so >系统维护 is found by its title.
        for (int i = 0; i < tree(w, 1)->topLevelItem(0)->childCount(); ++i) {
            QTreeWidgetItem* heading = tree(w, 1)->topLevelItem(0)->child(i);
            if (heading->text(0) == QStringLiteral(">系统维护"))
                heading->setCheckState(0, Qt::Checked);
        }
        driver.answerMessages({IDOK});
        save(w);
    });
    // Unticking 39 cleared 39 to 42, and the heading brought in its four entries; the heading
    // itself is not saved.
    EXPECT_EQ(keeper(QStringLiteral("权限")), QStringLiteral("50$51$87$88"));
}

TEST_F(UserRightsTest, SaveReplacesTheViewRowsAndGoodsRights)
{
    // An asset view row for department 20001, which tree 2 should show ticked on load.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 资产查看权限(部门编号,员工编号) VALUES('20001',?)"), {kKeeper}));
    // A department whose parent is missing lands in the "未知" group.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 部门信息(编号,名称,上级) VALUES('30009','无主部门','29999')")));
    setKeeper(QStringLiteral("商品权限"), QStringLiteral("101"));
    // Stored as 1, so the checkbox should load ticked and the save then writes 0.
    setKeeper(QStringLiteral("可搜隐藏商品"), 1);
    open([&](WindowBase* w) {
        EXPECT_EQ(ticked(w, 2), QStringList{QStringLiteral("20001")});
        // 80001 is ticked from a row the keeper already has; this test adds no warehouse row.
        EXPECT_EQ(ticked(w, 3), QStringList{QStringLiteral("80001")});
        EXPECT_EQ(ticked(w, 4), QStringList{QStringLiteral("101")});
        EXPECT_TRUE(w->control<QCheckBox>(QStringLiteral("Chk_允许搜索"))->isChecked());

        tick(w, 2, 20001, false);      // the company and its department
        tick(w, 2, 30000);             // the "未知" group and its department
        tick(w, 3, 80001, false);
        tick(w, 3, 80002);
        tick(w, 4, 101, false);
        tickRoot(w, 4);                // no cascade here: the root alone
        // The root tick did not cascade, so 102 is ticked on its own; the root is not saved.
        tick(w, 4, 102);
        w->control<QCheckBox>(QStringLiteral("Chk_允许搜索"))->setChecked(false);
        driver.answerMessages({IDOK});
        save(w);
    });
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("用户权限设置成功.")});
    // Department rows are replaced in tree order: the "未知" group 30000, then its department 30009;
    // 20001 is gone.
    EXPECT_EQ(views(QStringLiteral("资产查看权限"), QStringLiteral("部门编号")), QStringLiteral("30000,30009"));
    EXPECT_EQ(views(QStringLiteral("仓库查看权限"), QStringLiteral("仓库编号")), QStringLiteral("80002"));
    EXPECT_EQ(keeper(QStringLiteral("商品权限")), QStringLiteral("102"));
    // The unticked checkbox is stored as 0.
    EXPECT_EQ(keeper(QStringLiteral("可搜隐藏商品")), QStringLiteral("0"));
}

TEST_F(UserRightsTest, AnOpenAssetWindowRefreshesItsListAfterTheSave)
{
    // An asset main window is open during the save, which changes what the save leaves in
    // gAssetListKeepPlace.
    ASSERT_NE(rt.openWindow(QStringLiteral("AssetMainWindow")), nullptr);
    // Starts at 0, so a save that left 1 behind, as it does with no asset window, would show.
    gAssetListKeepPlace = 0;
    open([&](WindowBase* w) {
        driver.answerMessages({IDOK});
        save(w);
    });
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("用户权限设置成功.")});
    EXPECT_EQ(gAssetListKeepPlace, 0) << "the refresh uses the kept place up";
}

TEST_F(UserRightsTest, WithoutARightsListOperationRightsStayAsTheyWere)
{
    const struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"missing", [] { QFile::remove(AccessListPath()); }},
        {"unreadable", [] { QFile::remove(AccessListPath()); QDir().mkpath(AccessListPath()); }},
        {"without entries",
         [] {
             QFile f(AccessListPath());
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             f.write(">系统管理\r\n");
         }},
    };
    // Each case breaks the list file before opening, checks that tree 1 stays disabled and its
    // stored rights unchanged while tree 3 still saves, then restores the file and the warehouse
    // rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        // Unlike what a save writes, this has a leading "$"; reading it back unchanged shows the
        // rights part was not written at all.
        setKeeper(QStringLiteral("权限"), QStringLiteral("$1$34"));
        // The complaint comes up during loading, before drive runs, so its answer is queued before
        // open.
        driver.answerMessages({IDOK});
        open([&](WindowBase* w) {
            EXPECT_EQ(driver.messageTexts(),
                      QStringList{QStringLiteral("找不到或无法读取权限列表文件 Access.list，不能设置操作权限。")});
            EXPECT_FALSE(tree(w, 1)->isEnabled());
            // A change in another part, to show the save still writes what it could read.
            tick(w, 3, 80002);
            driver.answerMessages({IDOK});
            save(w);
        });
        EXPECT_EQ(keeper(QStringLiteral("权限")), QStringLiteral("$1$34"));
        // 80001 was stored already; 80002 comes from this save.
        EXPECT_EQ(views(QStringLiteral("仓库查看权限"), QStringLiteral("仓库编号")), QStringLiteral("80001,80002"));
        driver.messages.clear();
        // Removes the directory the unreadable case made, or the file, then installs a fresh list
        // from the application directory for the next case.
        QDir(AccessListPath()).removeRecursively();
        QFile::remove(AccessListPath());
        ASSERT_TRUE(InstallAccessList(QCoreApplication::applicationDirPath()));
        // Back to just 80001 for the next case.
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 仓库查看权限 WHERE 仓库编号='80002'")));
    }
}

// A table that cannot be read while the window loads takes its part out of
// the save: the part is disabled and its stored rights stay as they were,
// while the other parts are saved.
TEST_F(UserRightsTest, APartThatCouldNotBeReadIsLeftAsItWas)
{
    // Department 30001 stored for the keeper, so the asset part has a row to keep when it cannot
    // be read.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 资产查看权限(部门编号,员工编号) VALUES('30001',?)"), {kKeeper}));
    setKeeper(QStringLiteral("商品权限"), QStringLiteral("101"));
    const struct {
        const char* table;  // unreadable until the window has loaded
        const char* part;
        int tree;
    } cases[] = {
        {"部门信息", "固定资产查看权限", 2},    {"资产查看权限", "固定资产查看权限", 2},
        {"仓库信息", "仓库查看权限", 3},        {"仓库查看权限", "仓库查看权限", 3},
        {"商品信息", "商品分类查看权限", 4},    {"员工信息", "商品分类查看权限", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromUtf8(c.table);
        auto rename = [&](const QString& from, const QString& to) {
            ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to)));
        };
        // Snapshot of the three parts joined by "|", taken before opening; the part that fails to
        // load must still match it afterwards.
        const QString before = views(QStringLiteral("资产查看权限"), QStringLiteral("部门编号")) + QLatin1Char('|') +
                               views(QStringLiteral("仓库查看权限"), QStringLiteral("仓库编号")) + QLatin1Char('|') +
                               keeper(QStringLiteral("商品权限"));
        open(
            [&](WindowBase* w) {
                // The table gets its name back before the save, so only the load saw it missing.
                rename(table + QStringLiteral("_暂"), table);
                const QStringList texts = driver.messageTexts();
                // Loading showed two messages: the program error and the notice for the part.
                ASSERT_EQ(texts.size(), 2);
                EXPECT_TRUE(texts[0].startsWith(QStringLiteral("程序出错了"))) << texts[0].toStdString();
                EXPECT_EQ(texts[1], QString::fromUtf8(c.part) + kReadFailedEnd);
                EXPECT_FALSE(tree(w, c.tree)->isEnabled());
                // Ticking the root of trees 2 and 3 ticks everything below it; a disabled tree is
                // left alone.
                for (int n : {2, 3, 4})
                    if (tree(w, n)->isEnabled())
                        tickRoot(w, n);
                // Tree 4's root does not cascade, so its categories are ticked one by one.
                if (tree(w, 4)->isEnabled()) {
                    tick(w, 4, 101);
                    tick(w, 4, 102);
                }
                driver.answerMessages({IDOK});
                save(w);
            },
            [&](WindowBase*) {
                // Renamed away after the window is made but before its first activation, so
                // loading fails on this table alone.
                rename(table, table + QStringLiteral("_暂"));
                // One OK for each of the two load messages.
                driver.answerMessages({IDOK, IDOK});
            });
        // The earlier messages come from loading; the last must be the success.
        EXPECT_EQ(driver.messages.back().text, QStringLiteral("用户权限设置成功."));
        const QStringList now{views(QStringLiteral("资产查看权限"), QStringLiteral("部门编号")),
                              views(QStringLiteral("仓库查看权限"), QStringLiteral("仓库编号")),
                              keeper(QStringLiteral("商品权限"))};
        // What the save writes for a readable part: both departments, both warehouses, both
        // categories.
        const QStringList saved{QStringLiteral("20001,30001"), QStringLiteral("80001,80002"),
                                QStringLiteral("101,102")};
        for (int part = 0; part < 3; ++part)
            EXPECT_EQ(now[part], part + 2 == c.tree ? before.split(QLatin1Char('|'))[part] : saved[part]) << part;
        // Back to the starting rights for the next case.
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 资产查看权限")));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 资产查看权限(部门编号,员工编号) VALUES('30001',?)"), {kKeeper}));
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 仓库查看权限 WHERE 仓库编号='80002'")));
        setKeeper(QStringLiteral("商品权限"), QStringLiteral("101"));
        driver.messages.clear();
    }
}

TEST_F(UserRightsTest, AFailedStatementRollsTheWholeSaveBack)
{
    const struct {
        const char* table;
        const char* column;
        const char* value;
        const char* message;
    } cases[] = {
        {"员工信息", "权限", "1$50", "权限设置失败！"},
        {"资产查看权限", "部门编号", "30001", "保存资产权限查看权限失败！"},
        {"仓库查看权限", "仓库编号", "80002", "权限设置失败！"},
        {"员工信息", "商品权限", "102", "商品分类查看权限设置失败！"},
    };
    // Stored rights before each case; every case must leave these as they are.
    setKeeper(QStringLiteral("权限"), QStringLiteral("1"));
    setKeeper(QStringLiteral("商品权限"), QString());
    // Each case refuses one value the save writes, each in a different statement; the message
    // names the failing step, and the whole save must roll back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        refuse(QString::fromUtf8(c.table), QString::fromUtf8(c.column), QString::fromUtf8(c.value));
        // Built after refuse, so only the window's messages are watched; its destructor hands the
        // services back to the driver at the end of each pass.
        TransactionWatch watch(driver);
        open([&](WindowBase* w) {
            // These ticks make the save write 权限 "1$50", department 30001, warehouse 80002 alone
            // and category 102, the four values refused in turn.
            tick(w, 1, 50);
            tick(w, 2, 30001);
            tick(w, 3, 80001, false);
            tick(w, 3, 80002);
            tick(w, 4, 102);
            driver.answerMessages({IDOK});
            save(w);
        });
        EXPECT_EQ(driver.messageTexts(), QStringList{QString::fromUtf8(c.message)});
        // The failure message comes only once the transaction has ended.
        EXPECT_FALSE(watch.messageInTransaction);
        EXPECT_FALSE(gConnection.inTransaction());
        EXPECT_EQ(keeper(QStringLiteral("权限")), QStringLiteral("1"));
        EXPECT_EQ(views(QStringLiteral("资产查看权限"), QStringLiteral("部门编号")), QString());
        EXPECT_EQ(views(QStringLiteral("仓库查看权限"), QStringLiteral("仓库编号")), QStringLiteral("80001"));
        EXPECT_EQ(keeper(QStringLiteral("商品权限")), QString());
        // A failed save does not mark the asset list.
        EXPECT_EQ(gAssetListKeepPlace, 0);
        // Lifts the refusal before the next case refuses another value.
        allow(QString::fromUtf8(c.table));
        driver.messages.clear();
    }
}

TEST_F(UserRightsTest, RightsOfAnEmployeeDeletedMeanwhileAreRefused)
{
    // The window loads the keeper normally; the deletion below happens while it is open.
    open([&](WindowBase* w) {
        tick(w, 1, 50);
        tick(w, 2, 30001);
        tick(w, 3, 80002);
        tick(w, 4, 102);
        // Another desk deletes him, as the staff window does, before the save.
        for (const char* table : {"员工信息 WHERE 编号", "资产查看权限 WHERE 员工编号", "仓库查看权限 WHERE 员工编号"})
            ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM %1 = ?").arg(QString::fromUtf8(table)), {kKeeper}));
        driver.answerMessages({IDOK});
        save(w);
    });
    // The save is refused with this message rather than writing rights for a missing employee.
    EXPECT_EQ(driver.messageTexts(), QStringList{kRightsEmployeeGoneMessage});
    // Neither view table gets rows back for him.
    for (const char* table : {"资产查看权限", "仓库查看权限"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE 员工编号 = ?").arg(QString::fromUtf8(table)),
                        {kKeeper}),
                  0)
            << table;
    // And no log line is written.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 LIKE '设置了用户权限%'")), 0);
    EXPECT_EQ(gAssetListKeepPlace, 0);
}

TEST_F(UserRightsTest, TheSaveIsAWriteOfItsOwnThatTouchesOnlyThePartsGiven)
{
    setKeeper(QStringLiteral("权限"), QStringLiteral("1"));
    setKeeper(QStringLiteral("商品权限"), QString());
    // All four parts given; warehouses in the order 80002, 80001, so the stored order shows it
    // follows the list.
    UserRightsChange every;
    every.permissionText = QStringLiteral("1$50");
    every.assetDepartments = QStringList{QStringLiteral("30001")};
    every.warehouses = QStringList{QStringLiteral("80002"), QStringLiteral("80001")};
    every.goods = GoodsViewRights{QStringLiteral("101,102"), true};
    // Only warehouses set; the other parts are left out of the change and must stay untouched.
    UserRightsChange warehousesOnly;
    warehousesOnly.warehouses = QStringList{QStringLiteral("80001")};
    const struct {
        const char* what;
        QString employee;
        UserRightsChange change;
        bool refuseWarehouse;  // a statement storing 仓库编号 80002 fails
        bool stored;
        QString message;
        // The keeper's rights afterwards: 权限, 资产查看权限, 仓库查看权限, 商品权限.
        QStringList after;
    } cases[] = {
        {"a failing statement", kKeeper, every, true, false, QStringLiteral("权限设置失败！"),
         {QStringLiteral("1"), QString(), QStringLiteral("80001"), QString()}},
        {"an employee deleted meanwhile", QStringLiteral("1999999"), every, false, false, kRightsEmployeeGoneMessage,
         {QStringLiteral("1"), QString(), QStringLiteral("80001"), QString()}},
        {"every part", kKeeper, every, false, true, QStringLiteral("用户权限设置成功."),
         {QStringLiteral("1$50"), QStringLiteral("30001"), QStringLiteral("80002,80001"), QStringLiteral("101,102")}},
        {"the warehouses alone", kKeeper, warehousesOnly, false, true, QStringLiteral("用户权限设置成功."),
         {QStringLiteral("1$50"), QStringLiteral("30001"), QStringLiteral("80001"), QStringLiteral("101,102")}},
    };
    // Cases run in order on the same keeper, so each "after" builds on the one before: the two
    // failing cases change nothing, "every part" writes all four, "the warehouses alone" changes
    // only 仓库查看权限.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.refuseWarehouse)
            refuse(QStringLiteral("仓库查看权限"), QStringLiteral("仓库编号"), QStringLiteral("80002"));
        // Called directly on the connection, without the window; the name given is the one for the
        // log line.
        const WriteResult result = WriteUserRights(gConnection, c.employee, QStringLiteral("仓管员"), c.change);
        EXPECT_EQ(result.stored, c.stored);
        EXPECT_EQ(result.message, c.message);
        // Each of the four outcomes, stored or not, comes back with information tone.
        EXPECT_EQ(result.tone, WriteResult::Tone::Information);
        // The call opens and ends its own transaction.
        EXPECT_FALSE(gConnection.inTransaction());
        EXPECT_EQ((QStringList{keeper(QStringLiteral("权限")), views(QStringLiteral("资产查看权限"), QStringLiteral("部门编号")),
                               views(QStringLiteral("仓库查看权限"), QStringLiteral("仓库编号")),
                               keeper(QStringLiteral("商品权限"))}),
                  c.after);
        if (c.refuseWarehouse)
            allow(QStringLiteral("仓库查看权限"));
    }
    // After the four cases the search flag holds 1, as every gives it.
    EXPECT_EQ(keeper(QStringLiteral("可搜隐藏商品")), QStringLiteral("1"));
    // The employee-gone case wrote no warehouse rows for the unknown code.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 仓库查看权限 WHERE 员工编号 = '1999999'")), 0);
}

TEST_F(UserRightsTest, WithoutAnEmployeeNothingIsSaved)
{
    // Row count before, to show the save writes nothing.
    const int rows = count(QStringLiteral("SELECT COUNT(*) AS n FROM 仓库查看权限"));
    // No employee was handed over, so the window has nobody to edit.
    driver.onModal(QStringLiteral("UserRightsWindow"), [&](WindowBase* w) {
        w->activated();
        tickRoot(w, 3, false);
        driver.answerMessages({IDOK});
        save(w);
    });
    rt.openModal(QStringLiteral("UserRightsWindow"));
    // The save answers with this error message only.
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("出错了！")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 仓库查看权限")), rows);
}

}  // namespace
