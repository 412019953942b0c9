// The asset list of the asset main window: the tree and what each node
// lists for the grants the user holds, the property grid, the columns and
// colours, the count, the keep-place re-list, a failed listing and the row
// removal after a clearing or deletion.

#include "assets/AssetListData.h"
#include "assets/AssetListGrouping.h"
#include "assets/AssetMainWindow.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "platform/text/Paths.h"
#include "support/ProgramFixture.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

constexpr const char* kUser = "1000001";  // the demo administrator

class AssetListTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        // Two companies: 20001 (仓储部, 财务部 with 财务一组 below it) and
        // 20002 (二部). Categories 电子设备 > 电脑 and 家具; goods in each.
        const QString category = QStringLiteral("INSERT INTO 商品信息(编号,名称,级别,上级,单位) VALUES(?,?,0,?,'')");
        const QString goods = QStringLiteral("INSERT INTO 商品信息(编号,名称,级别,上级,单位) VALUES(?,?,1,?,'台')");
        const QString asset = QStringLiteral(
            "INSERT INTO 固定资产(资产编号,物品编号,使用部门编号,公司编号,资产来源,使用情况编号,存放地点编号,使用人编号,"
            "状态,资产数量,资产单价,资产总价,生产厂家,备注) VALUES(?,?,?,?,?,?,?,?,?,?,10,?,'厂家','')");
        const QVariant none;
        const std::initializer_list<std::pair<QString, QVariantList>> rows = {
            // The demo assets and grants make way for this test's own.
            {QStringLiteral("DELETE FROM 固定资产"), {}},
            {QStringLiteral("DELETE FROM 资产查看权限"), {}},
            {QStringLiteral("INSERT INTO 公司信息(编号,名称) VALUES('20002','二公司')"), {}},
            {QStringLiteral("INSERT INTO 部门信息(编号,名称,上级) VALUES('30002','财务部','20001')"), {}},
            {QStringLiteral("INSERT INTO 部门信息(编号,名称,上级) VALUES('30004','财务一组','30002')"), {}},
            {QStringLiteral("INSERT INTO 部门信息(编号,名称,上级) VALUES('30003','二部','20002')"), {}},
            {QStringLiteral("INSERT INTO 仓库信息(编号,名称) VALUES('80002','分仓库')"), {}},
            {QStringLiteral("INSERT INTO 员工信息(编号,名称,级别,上级,店面编号,离职) VALUES('1000003','二部员工',1,'30003','20002',0)"), {}},
            {category, {"9101", "电子设备", "0"}},
            {category, {"9102", "电脑", "9101"}},
            {category, {"9103", "家具", "0"}},
            {goods, {"9601", "笔记本", "9102"}},
            {goods, {"9602", "显示器", "9101"}},
            {goods, {"9603", "桌子", "9103"}},
            // number, goods, department, company, source, usage, place, user, state, quantity, total
            {asset, {"A1", "9601", "30001", "20001", "70001", "50001", "80001", "1000002", 1, 2, 20}},
            {asset, {"A2", "9602", "30002", "20001", "70002", "50002", "80002", none, 0, 3, 30}},
            {asset, {"A3", "9603", "30003", "20002", "70001", "50001", "80001", "1000003", 1, 1, 10}},
            {asset, {"A4", "9601", none, "20002", "70001", "50001", "80001", none, 1, 1, 10}},
            {asset, {"A5", "9601", "30001", "20001", "70001", "50001", "80001", "1000002", 2, 1, 10}},
            {asset, {"A6", "9602", "30004", "20001", "70002", "50001", "80001", none, 1, 4, 40}},
            {asset, {"A7", "9601", "20001", "20001", "70001", "50001", "80001", none, 1, 1, 10}},
            {asset, {"A8", "9601", "30001", "20001", "70001", "50001", "80001", "1000003", 3, 1, 10}},
        };
        for (const auto& [sql, values] : rows)
            ASSERT_TRUE(db.execute(sql, values)) << sql.toStdString() << " " << db.firstErrorText().toStdString();
        connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"));
    }

    void grant(const QStringList& units)
    {
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 资产查看权限 WHERE 员工编号=?"), {QString::fromUtf8(kUser)}));
        for (const QString& unit : units)
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 资产查看权限(部门编号,员工编号) VALUES(?,?)"),
                                   {unit, QString::fromUtf8(kUser)}));
    }

    // The window with its tree built (as its first activation does).
    AssetMainWindow* open()
    {
        auto* w = qobject_cast<AssetMainWindow*>(rt.openWindow(QStringLiteral("AssetMainWindow")));
        EXPECT_NE(w, nullptr);
        if (w)
            w->activated();
        return w;
    }

    static QTreeWidget* tree(AssetMainWindow* w) { return w->control<QTreeWidget>(QStringLiteral("树型框1")); }

    // 分组测试 of the hidden test menu.
    static QAction* groupAction(AssetMainWindow* w)
    {
        for (QAction* a : w->form()->findChild<QMenu*>(QStringLiteral("Menu_测试菜单"))->actions())
            if (a->text() == QStringLiteral("分组测试"))
                return a;
        return nullptr;
    }

    // The item "heading/name" ("heading" alone for the heading, "" the root).
    static QTreeWidgetItem* item(AssetMainWindow* w, const QString& path)
    {
        QTreeWidgetItem* found = tree(w)->topLevelItem(0);
        if (path.isEmpty())
            return found;
        const QStringList parts = path.split(QLatin1Char('/'));
        for (int i = 0; found && i < parts.size(); ++i) {
            QTreeWidgetItem* next = nullptr;
            std::function<void(QTreeWidgetItem*)> search = [&](QTreeWidgetItem* at) {
                for (int c = 0; c < at->childCount() && !next; ++c) {
                    if (at->child(c)->text(0) == parts[i])
                        next = at->child(c);
                    else if (i > 0)
                        search(at->child(c));
                }
            };
            search(found);
            found = next;
        }
        return found;
    }

    // The listed asset numbers, in list order.
    static QStringList listed(AssetMainWindow* w)
    {
        QStringList numbers;
        for (int r = 1; r < w->assetGrid().rows(); ++r)
            numbers << w->assetGrid().textMatrix(r, 1);
        return numbers;
    }

    QStringList select(AssetMainWindow* w, const QString& path)
    {
        QTreeWidgetItem* it = item(w, path);
        EXPECT_NE(it, nullptr) << path.toStdString();
        if (!it)
            return {};
        tree(w)->setCurrentItem(it);
        return listed(w);
    }
};

TEST_F(AssetListTest, EachNodeListsTheVisibleAssetsInUseInItsOrder)
{
    const struct {
        const char* node;
        QStringList grants;
        QStringList expected;
    } cases[] = {
        // The root: assets whose using department or company is granted.
        {"", {"30001"}, {"A1"}},
        {"", {"20001"}, {"A1", "A2", "A6", "A7"}},
        {"", {"20002"}, {"A3", "A4"}},
        {"", {"30003", "30002"}, {"A2", "A3"}},
        {"", {}, {}},
        // A category takes its sub-categories, its own assets first.
        {"资产类别/电子设备", {"20001", "20002"}, {"A2", "A6", "A1", "A4", "A7"}},
        {"资产类别/电脑", {"20001"}, {"A1", "A7"}},
        {"资产类别/家具", {"30001"}, {}},
        // A company takes its departments: its own assets first, then by
        // department number descending.
        {"公司部门/演示公司", {"20001"}, {"A7", "A6", "A2", "A1"}},
        {"公司部门/财务部", {"20001"}, {"A2", "A6"}},
        {"公司部门/财务部", {"30001"}, {}},
        {"公司部门/二部", {"30003"}, {"A3"}},
        // Under 资产来源 a company's grant counts only without a department.
        {"资产来源/购入", {"20002"}, {"A4"}},
        {"资产来源/购入", {"20002", "30003"}, {"A3", "A4"}},
        {"资产来源/捐赠", {"20001"}, {}},
        {"资产来源/捐赠", {"30002", "30004"}, {"A2", "A6"}},
        {"使用情况/闲置", {"20001"}, {"A2"}},
        {"使用情况/闲置", {"30001"}, {}},
        {"存放地点/分仓库", {"30002"}, {"A2"}},
        // A person's assets whatever the grants; deleted and cleared ones never.
        {"使用人员/二部员工", {"30003"}, {"A3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " / " + c.grants.join(QLatin1Char(',')).toStdString());
        grant(c.grants);
        AssetMainWindow* w = open();
        ASSERT_NE(w, nullptr);
        driver.messages.clear();
        if (*c.node) {
            // Another node first, so that the selection changes.
            select(w, QStringLiteral("资产类别"));
        }
        EXPECT_EQ(select(w, QString::fromUtf8(c.node)), c.expected);
        EXPECT_TRUE(driver.messages.empty());
        w->close();
        ProcessEvents();
    }
}

TEST_F(AssetListTest, APersonsAssetsAreListedWhateverTheGrantsWhileTheTreeListsOnlyGrantedStaff)
{
    grant({QStringLiteral("30003"), QStringLiteral("30001")});
    AssetMainWindow* w = open();
    ASSERT_NE(w, nullptr);
    QTreeWidgetItem* staff = item(w, QStringLiteral("使用人员"));
    ASSERT_NE(staff, nullptr);
    QStringList names;
    for (int i = 0; i < staff->childCount(); ++i)
        names << staff->child(i)->text(0);
    EXPECT_EQ(names, (QStringList{QStringLiteral("仓管员"), QStringLiteral("二部员工")}));
    EXPECT_EQ(select(w, QStringLiteral("使用人员/仓管员")), QStringList{QStringLiteral("A1")});
    // A grant taken away afterwards still lists the person's assets.
    grant({QStringLiteral("30001")});
    EXPECT_EQ(select(w, QStringLiteral("使用人员/二部员工")), QStringList{QStringLiteral("A3")});
    w->close();

    grant({});
    w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(item(w, QStringLiteral("使用人员"))->childCount(), 0) << "no staff of a department not granted";
    w->close();
}

TEST_F(AssetListTest, TheTreeShowsTheHeadingsUnderTheRootAndAHeadingLeavesTheListAsItWas)
{
    grant({QStringLiteral("20001"), QStringLiteral("20002")});
    AssetMainWindow* w = open();
    ASSERT_NE(w, nullptr);
    QTreeWidgetItem* root = item(w, QString());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("固定资产"));
    EXPECT_EQ(tree(w)->topLevelItemCount(), 1);
    QStringList headings;
    for (int i = 0; i < root->childCount(); ++i)
        headings << root->child(i)->text(0);
    EXPECT_EQ(headings, kAssetTreeHeadings);
    // Tree order: the root, then each heading with its subtree.
    EXPECT_EQ(w->treeItemAt(0), root);
    EXPECT_EQ(w->treeItemAt(1), item(w, QStringLiteral("资产类别")));
    const int electronics = w->treePosition(item(w, QStringLiteral("资产类别/电子设备")));
    EXPECT_GT(electronics, 1);
    EXPECT_EQ(w->treeItemAt(electronics + 1), item(w, QStringLiteral("资产类别/电脑")));
    EXPECT_EQ(w->treePosition(item(w, QStringLiteral("资产来源"))), w->treePosition(item(w, QStringLiteral("资产类别/家具"))) + 1);

    const QStringList shown = select(w, QStringLiteral("使用情况/闲置"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("A2")});
    for (const QString& heading : kAssetTreeHeadings) {
        SCOPED_TRACE(heading.toStdString());
        EXPECT_EQ(select(w, heading), shown);
    }
    EXPECT_EQ(select(w, QString()).size(), 6) << "the root lists everything visible";
    EXPECT_TRUE(driver.messages.empty());
    w->close();
}

TEST_F(AssetListTest, ThePropertyGridShowsTheSelectedAsset)
{
    grant({QStringLiteral("20001")});
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 固定资产 SET 资产规格='X1', 预计使用年限=5, 净残值=2.5, 备注='旧' "
                                          "WHERE 资产编号='A1'")));
    AssetMainWindow* w = open();
    ASSERT_NE(w, nullptr);
    GridObject& p = w->propertyGrid();
    EXPECT_EQ(p.rows(), 22);
    EXPECT_EQ(p.cols(), 2);
    EXPECT_EQ(p.textMatrix(0, 0), QStringLiteral("项目名称"));
    EXPECT_EQ(p.textMatrix(0, 1), QStringLiteral("项目内容"));
    EXPECT_EQ(p.textMatrix(1, 0), QStringLiteral("登记日期"));
    EXPECT_EQ(p.textMatrix(21, 0), QStringLiteral("备注"));
    // The first row is selected after the listing.
    EXPECT_EQ(w->selectedRow(), 1);
    EXPECT_EQ(w->selectedAssetNumber(), QStringLiteral("A1"));
    const struct {
        int row;
        const char* text;
    } expected[] = {
        {3, "A1"},     {4, "电脑"},  {5, "笔记本"}, {6, "X1"},   {7, "厂家"}, {9, "台"},    {10, "2"},
        {12, "20"},    {13, "仓储部"}, {14, "主仓库"}, {15, "仓管员"}, {16, "在用"}, {17, "购入"}, {19, "5"},
        {20, "2.5"},   {21, "旧"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(p.textMatrix(e.row, 1), QString::fromUtf8(e.text)) << "row " << e.row;

    // Another row: its values; a company as using department shows its name.
    const int a7 = static_cast<int>(w->assetGrid().rows()) - 1;
    ASSERT_EQ(w->assetGrid().textMatrix(a7, 1), QStringLiteral("A7"));
    w->assetGrid().setRow(a7);
    EXPECT_EQ(p.textMatrix(3, 1), QStringLiteral("A7"));
    EXPECT_EQ(p.textMatrix(13, 1), QStringLiteral("演示公司"));
    EXPECT_EQ(p.textMatrix(15, 1), QString());
    w->close();
}

// Money shows as it does everywhere: rounded to the fen, half away from
// zero, on the stored amount (3 x 3.335 = 10.005 shows 10.01).
TEST_F(AssetListTest, ThePropertyGridShowsMoneyToTheFen)
{
    grant({QStringLiteral("20001")});
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 固定资产 SET 资产数量=3, 资产单价=3.335, 资产总价=10.005, 净残值=0.005 "
                                          "WHERE 资产编号='A1'")));
    AssetMainWindow* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->selectedAssetNumber(), QStringLiteral("A1"));
    GridObject& p = w->propertyGrid();
    const struct {
        int row;
        const char* text;
    } expected[] = {{10, "3"}, {11, "3.34"}, {12, "10.01"}, {20, "0.01"}};
    for (const auto& e : expected)
        EXPECT_EQ(p.textMatrix(e.row, 1), QString::fromUtf8(e.text)) << "row " << e.row;
    w->close();
}

TEST_F(AssetListTest, ColumnsPendingRowsAndTheCount)
{
    grant({QStringLiteral("20001")});
    gGridColors.FontColor = 0x0000FF;
    gGridColors.BackColor = 0x00FFEE;
    AssetMainWindow* w = open();
    ASSERT_NE(w, nullptr);
    GridObject& g = w->assetGrid();
    EXPECT_EQ(g.fixedCols(), 1);
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("资产编号"));
    EXPECT_EQ(g.textMatrix(0, 10), QStringLiteral("资产数量"));
    const int state = g.colIndex(QStringLiteral("状态"));
    ASSERT_EQ(state, 22);
    EXPECT_TRUE(g.colHidden(state));
    for (int c = 1; c < state; ++c)
        EXPECT_FALSE(g.colHidden(c)) << c;
    // A1, A2 (awaiting review), A6, A7: 4 rows, 2+3+4+1 pieces.
    EXPECT_EQ(w->statusPaneText(1), QStringLiteral("当前显示资产数量:4/10"));
    EXPECT_EQ(g.textMatrix(2, 1), QStringLiteral("A2"));
    for (int c = 1; c < g.cols(); ++c) {
        EXPECT_EQ(g.cellForeColor(2, c), 0x0000FF) << c;
        EXPECT_EQ(g.cellBackColor(2, c), 0x00FFEE) << c;
        EXPECT_EQ(g.cellBackColor(1, c), -1) << c;
    }
    w->close();

    // A column list shows only the columns it names.
    ASSERT_TRUE(WriteConfigValue(ProgramPath(QStringLiteral("\\config.dat")), QStringLiteral("Config/Visible"),
                                 QStringLiteral("Col"), QStringLiteral("[$资产名称][$使用人]")));
    grant({QStringLiteral("30003")});
    w = open();
    ASSERT_NE(w, nullptr);
    QStringList visible;
    for (int c = w->assetGrid().fixedCols(); c < w->assetGrid().cols(); ++c)
        if (!w->assetGrid().colHidden(c))
            visible << w->assetGrid().textMatrix(0, c);
    EXPECT_EQ(visible, (QStringList{QStringLiteral("资产名称"), QStringLiteral("使用人")}));
    EXPECT_EQ(w->statusPaneText(1), QStringLiteral("当前显示资产数量:1/1"));
    // Nothing listed: the count is 0 and the tab panel shows its strip only.
    EXPECT_EQ(select(w, QStringLiteral("使用情况/闲置")), QStringList());
    EXPECT_EQ(w->statusPaneText(1), QStringLiteral("当前显示资产数量:0/0"));
    EXPECT_EQ(w->control<QTabWidget>(QStringLiteral("资产信息夹"))->height(), 49);
    w->close();
}

TEST_F(AssetListTest, AKeepPlaceRefreshListsTheNodeListedLastAndTheRootToo)
{
    grant({QStringLiteral("20001")});
    AssetMainWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(select(w, QStringLiteral("使用情况/闲置")), (QStringList{QStringLiteral("A2")}));
    // A heading chosen afterwards does not change the node listed last.
    select(w, QStringLiteral("公司部门"));
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 固定资产 SET 使用情况编号='50002' WHERE 资产编号='A7'")));
    gAssetListKeepPlace = 1;
    RefreshAssetList();
    EXPECT_EQ(gAssetListKeepPlace, 0);
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("A2"), QStringLiteral("A7")}));

    // After a root listing the kept place is the root.
    EXPECT_EQ(select(w, QString()).size(), 4);
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 固定资产 SET 状态=1 WHERE 资产编号='A8'")));
    gAssetListKeepPlace = 1;
    RefreshAssetList();
    EXPECT_EQ(listed(w).size(), 5);
    EXPECT_TRUE(driver.messages.empty());
    w->close();
}

TEST_F(AssetListTest, AFailedListingIsSaidAndTheListKeepsItsRows)
{
    grant({QStringLiteral("20001")});
    AssetMainWindow* w = open();
    ASSERT_NE(w, nullptr);
    const QStringList before = listed(w);
    ASSERT_EQ(before.size(), 4);
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE 资产来源")));
    driver.answerMessages({IDOK});
    tree(w)->setCurrentItem(item(w, QStringLiteral("使用情况/在用")));
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("程序出错了，出错信息：")));
    EXPECT_EQ(listed(w), before);
    w->close();
}

TEST_F(AssetListTest, AClearedOrDeletedAssetLeavesTheList)
{
    grant({QStringLiteral("20001")});
    AssetMainWindow* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(listed(w), (QStringList{"A1", "A2", "A6", "A7"}));
    w->assetGrid().setRow(3);
    w->removeAssetRow(QStringLiteral("A2"));
    EXPECT_EQ(listed(w), (QStringList{"A1", "A6", "A7"}));
    EXPECT_EQ(w->statusPaneText(1), QStringLiteral("当前显示资产数量:3/7"));
    // An asset not listed changes nothing.
    w->removeAssetRow(QStringLiteral("A3"));
    EXPECT_EQ(listed(w), (QStringList{"A1", "A6", "A7"}));
    // The movement windows reach the open window's list by the asset number.
    RemoveAssetListRow(QStringLiteral("A7"));
    EXPECT_EQ(listed(w), (QStringList{"A1", "A6"}));
    w->close();
    ProcessEvents();
    RemoveAssetListRow(QStringLiteral("A1"));  // no window: nothing happens
}

// A click on a cell as the user gives it (on the view lying over the fixed
// columns where it lies there).
void clickCell(GridObject& grid, int row, int col)
{
    QTableView* view = grid.widget();
    QWidget* top = view->window();
    const QPoint at = view->mapTo(top, grid.cellRect(row, col).center());
    QWidget* target = top->childAt(at);
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(top, at));
}

TEST_F(AssetListTest, TheGroupTestListsEachNamesAssetsUnderAGroupRowThatFolds)
{
    grant({QStringLiteral("20001"), QStringLiteral("20002")});
    AssetMainWindow* w = open();
    ASSERT_NE(w, nullptr);
    GridObject& g = w->assetGrid();
    QHash<QString, QString> names;
    QStringList order;
    for (int r = 1; r < g.rows(); ++r) {
        names.insert(g.textMatrix(r, 1), g.textMatrix(r, 2));
        order << g.textMatrix(r, 1);
    }
    ASSERT_EQ(order.size(), 6);
    EXPECT_EQ(w->statusPaneText(1), QStringLiteral("当前显示资产数量:6/12"));
    // The rows as "fold button|资产编号|资产名称"; a group row names its run.
    const auto rows = [&g] {
        QStringList out;
        for (int r = 1; r < g.rows(); ++r)
            out << g.textMatrix(r, 0) + QLatin1Char('|') + g.textMatrix(r, 1) + QLatin1Char('|') + g.textMatrix(r, 2);
        return out;
    };
    // By name in pinyin order, each run in the order the rows had.
    const auto grouped = [&](const QStringList& numbers) {
        QStringList out;
        for (const QString& name : {QStringLiteral("笔记本"), QStringLiteral("显示器"), QStringLiteral("桌子")}) {
            QStringList run;
            for (const QString& number : numbers)
                if (names.value(number) == name)
                    run << QLatin1Char('|') + number + QLatin1Char('|') + name;
            if (!run.isEmpty())
                out << QStringLiteral("−||") + name << run;
        }
        return out;
    };
    QAction* group = groupAction(w);
    ASSERT_NE(group, nullptr);
    group->trigger();
    ASSERT_EQ(rows(), grouped(order));
    const int monitors = int(rows().indexOf(QStringLiteral("−||显示器"))) + 1;
    EXPECT_TRUE(IsAssetGroupRow(g, monitors));
    for (int c = 1; c < g.cols(); ++c)
        EXPECT_EQ(g.cellBackColor(monitors, c), 0x8000000F) << c;
    // The group rows are no assets: the count and the sum stay.
    EXPECT_EQ(w->statusPaneText(1), QStringLiteral("当前显示资产数量:6/12"));

    // Its button folds the run and unfolds it again.
    clickCell(g, monitors, 0);
    EXPECT_EQ(g.textMatrix(monitors, 0), QStringLiteral("+"));
    EXPECT_TRUE(g.rowHidden(monitors + 1) && g.rowHidden(monitors + 2));
    EXPECT_FALSE(g.rowHidden(monitors) || g.rowHidden(monitors + 3));
    clickCell(g, monitors, 0);
    EXPECT_EQ(g.textMatrix(monitors, 0), QStringLiteral("−"));
    EXPECT_FALSE(g.rowHidden(monitors + 1) || g.rowHidden(monitors + 2));

    // On a group row the openers find no asset.
    g.setRow(monitors);
    EXPECT_EQ(w->selectedAssetNumber(), QString());
    w->openCardForModify();
    w->openTransferForSelected();
    EXPECT_FALSE(rt.isOpen(QStringLiteral("AssetCardWindow")) || rt.isOpen(QStringLiteral("AssetTransferWindow")));
    g.clearSelection();
    g.select(monitors);
    g.select(monitors + 1);
    EXPECT_EQ(w->selectedAssetNumbers(), QStringList{g.textMatrix(monitors + 1, 1)});

    // An asset cleared leaves its run; the last of its name takes the
    // group row along.
    w->removeAssetRow(QStringLiteral("A3"));
    order.removeAll(QStringLiteral("A3"));
    EXPECT_EQ(rows(), grouped(order));
    EXPECT_EQ(w->statusPaneText(1), QStringLiteral("当前显示资产数量:5/11"));

    // Sorted by a header the list is grouped again, that order kept within
    // each name; grouping twice gives the same list.
    g.sort(1, false);
    std::sort(order.begin(), order.end(), std::greater<QString>());
    EXPECT_EQ(rows(), grouped(order));
    group->trigger();
    EXPECT_EQ(rows(), grouped(order));
    EXPECT_TRUE(driver.messages.empty());
    w->close();
}

// A group row holds no asset: the property grid shows nothing for it. A
// header sorts the grouped list as it sorts the plain one: ascending, and
// descending at the second click.
TEST_F(AssetListTest, TheGroupedListLeavesThePropertiesEmptyOnAGroupRowAndSortsBothWays)
{
    grant({QStringLiteral("20001"), QStringLiteral("20002")});
    AssetMainWindow* w = open();
    ASSERT_NE(w, nullptr);
    GridObject& g = w->assetGrid();
    GridObject& p = w->propertyGrid();
    QAction* group = groupAction(w);
    ASSERT_NE(group, nullptr);
    group->trigger();
    ASSERT_TRUE(IsAssetGroupRow(g, 1));
    const auto properties = [&p] {
        QStringList out;
        for (int r = 1; r < p.rows(); ++r)
            out << p.textMatrix(r, 1);
        return out;
    };
    g.setRow(2);
    EXPECT_EQ(p.textMatrix(3, 1), g.textMatrix(2, 1));
    g.setRow(1);
    EXPECT_EQ(properties(), QStringList(p.rows() - 1, QString()));
    g.setRow(2);
    EXPECT_EQ(p.textMatrix(3, 1), g.textMatrix(2, 1));

    // 资产编号 clicked twice: up, then down, within each name.
    const auto numbersOf = [&g](const QString& name) {
        QStringList out;
        for (int r = 1; r < g.rows(); ++r)
            if (!IsAssetGroupRow(g, r) && g.textMatrix(r, 2) == name)
                out << g.textMatrix(r, 1);
        return out;
    };
    QHeaderView* header = g.widget()->horizontalHeader();
    const QPoint numberHeader(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, numberHeader);
    EXPECT_EQ(numbersOf(QStringLiteral("笔记本")), (QStringList{"A1", "A4", "A7"}));
    EXPECT_EQ(numbersOf(QStringLiteral("显示器")), (QStringList{"A2", "A6"}));
    EXPECT_EQ(g.sortCol(), 1);
    EXPECT_TRUE(g.sortAscending());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, numberHeader);
    EXPECT_EQ(numbersOf(QStringLiteral("笔记本")), (QStringList{"A7", "A4", "A1"}));
    EXPECT_EQ(numbersOf(QStringLiteral("显示器")), (QStringList{"A6", "A2"}));
    EXPECT_EQ(g.sortCol(), 1);
    EXPECT_FALSE(g.sortAscending());
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Still grouped, the names in order.
    EXPECT_TRUE(IsAssetGroupRow(g, 1));
    EXPECT_EQ(g.textMatrix(1, 2), QStringLiteral("笔记本"));
    EXPECT_TRUE(driver.messages.empty());
    w->close();
}

TEST_F(AssetListTest, ANodeWithChildrenRefusesTheNextToggleOnce)
{
    grant({QStringLiteral("20001")});
    AssetMainWindow* w = open();
    ASSERT_NE(w, nullptr);
    QTreeWidgetItem* company = item(w, QStringLiteral("公司部门/演示公司"));
    ASSERT_NE(company, nullptr);
    const bool was = company->isExpanded();
    tree(w)->setCurrentItem(company);
    company->setExpanded(!was);
    EXPECT_EQ(company->isExpanded(), was) << "the first toggle is refused";
    company->setExpanded(!was);
    EXPECT_EQ(company->isExpanded(), !was);
    // A node without children sets no refusal.
    tree(w)->setCurrentItem(item(w, QStringLiteral("资产来源/购入")));
    company->setExpanded(was);
    EXPECT_EQ(company->isExpanded(), was);
    w->close();
}

TEST_F(AssetListTest, ALetterOnTheTreeJumpsForwardByPinyinInitial)
{
    grant({QStringLiteral("20001")});
    AssetMainWindow* w = open();
    ASSERT_NE(w, nullptr);
    QTreeWidget* t = tree(w);
    t->setCurrentItem(item(w, QStringLiteral("资产来源/捐赠")));
    const auto type = [&](char letter) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (QChar::fromLatin1(letter).toUpper().unicode() - 'A'),
                        Qt::NoModifier, QString(QLatin1Char(letter)));
        QCoreApplication::sendEvent(t, &press);
        return t->currentItem() ? t->currentItem()->text(0) : QString();
    };
    EXPECT_EQ(type('g'), QStringLiteral("公司部门"));
    EXPECT_EQ(type('C'), QStringLiteral("仓储部"));
    EXPECT_EQ(type('c'), QStringLiteral("财务部"));
    EXPECT_EQ(type('c'), QStringLiteral("财务一组"));
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("A6")});
    // From the last item nothing is found and the list stays.
    int last = 0;
    while (w->treeItemAt(last + 1))
        ++last;
    t->setCurrentItem(w->treeItemAt(last));
    const QString lastItem = t->currentItem()->text(0);
    const QStringList shown = listed(w);
    EXPECT_EQ(type('z'), lastItem);
    EXPECT_EQ(listed(w), shown);
    w->close();
}

TEST(AssetListSql, EveryValueIsBound)
{
    const QString odd = QStringLiteral("x' OR '1'='1");
    const BoundQuery root = AssetRootListing(odd);
    EXPECT_FALSE(root.sql.contains(odd));
    EXPECT_EQ(root.values, (QVariantList{odd, odd}));
    for (const QString& heading : kAssetTreeHeadings) {
        const BoundQuery node = AssetNodeListing(heading, odd, {odd}, odd);
        EXPECT_FALSE(node.sql.contains(odd)) << heading.toStdString();
        EXPECT_EQ(node.sql.count(QLatin1Char('?')), node.values.size()) << heading.toStdString();
        const BoundQuery treeRows = AssetTreeQuery(heading, odd);
        EXPECT_FALSE(treeRows.sql.isEmpty());
        EXPECT_EQ(treeRows.sql.count(QLatin1Char('?')), treeRows.values.size()) << heading.toStdString();
    }
    EXPECT_TRUE(AssetNodeListing(QStringLiteral("梯形分类"), QStringLiteral("1"), {}, odd).isEmpty());
}

}  // namespace
