// Combo and tree fillers: one row selects itself, rows are placed under
// their parents whatever their order, rows without a parent end under the
// "未知" group, and a failed query is shown and fills nothing.
#include "support/ProgramFixture.h"
#include "support/TestDriver.h"

#include "core/Fillers.h"
#include "core/Globals.h"

#include <QComboBox>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Fixture over TestDatabase, which supplies db; the helpers insert rows through bound values, so
// names such as O'Neil go in as values, and a failed insert is reported with the database's first
// error text.
class Fillers : public TestDatabase {
protected:
    void company(const QString& code, const QString& name)
    {
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES (?, ?)"), {code, name}))
            << db.firstErrorText().toStdString();
    }
    // The parent is stored as text; "0" is the parent of a top-level department, while a code that
    // matches no row leaves the department without a parent.
    void department(const QString& code, const QString& name, const QString& parent)
    {
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES (?, ?, ?)"),
                               {code, name, parent}))
            << db.firstErrorText().toStdString();
    }
    // Collects the message boxes the fillers show, with their text and style, and answers them in
    // turn from the list given to answerMessages; tests that expect no message check that messages
    // is empty.
    TestDriver driver;
};

// An item as "name[data]" with its children in brackets; children sorted by
// name when sorted is set, so that the shape alone is compared.
QString dump(QTreeWidgetItem* item, bool sorted)
{
    // Column 0 text followed by the UserRole data as text, e.g. "部[31000]"; item data that is a
    // number reads back as its digits.
    QString text = item->text(0) + QLatin1Char('[') + item->data(0, Qt::UserRole).toString() + QLatin1Char(']');
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << dump(item->child(i), sorted);
    // Sorting the children makes the dump independent of the order in which siblings were added;
    // dump(tree, false) keeps the row order so that it can be checked.
    if (sorted)
        std::sort(children.begin(), children.end());
    // A leaf gets no brackets, so a parent with two children dumps as
    // "部[31000](乙[31200],甲[31100])".
    if (!children.isEmpty())
        text += QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
    return text;
}

// Only children are sorted: top-level items stay in tree order, joined by ';', so the root always
// comes before the unknown group in every dump.
QString dump(QTreeWidget& tree, bool sorted = true)
{
    QStringList top;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        top << dump(tree.topLevelItem(i), sorted);
    return top.join(QLatin1Char(';'));
}

// The columns come as code, parent, name; ORDER BY ID hands rows back in insert order, which the
// tests below use to control the order the filler sees.
const QString kTreeQuery = QStringLiteral("SELECT 编号, 上级, 名称 FROM 部门信息 ORDER BY ID");

}  // namespace

TEST_F(Fillers, ATableWithOneRowSelectsIt)
{
    company(QStringLiteral("20001"), QStringLiteral("总公司"));
    QComboBox combo;
    int changed = 0;
    // Counts currentIndexChanged emissions: selecting the single row must emit exactly once.
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&] { ++changed; });
    // false means the text is a table name, not SQL; compare the true with a full SELECT further
    // down.
    ASSERT_TRUE(FillComboFromTable(db, &combo, QStringLiteral("公司信息"), false));
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.currentText(), "总公司");
    // The code becomes numeric item data, so "20001" is stored as the int 20001 and not as text.
    EXPECT_EQ(combo.itemData(0), QVariant(20001));
    EXPECT_EQ(changed, 1);
}

TEST_F(Fillers, TwoRowsSelectNothing)
{
    company(QStringLiteral("20002"), QStringLiteral("分公司"));
    company(QStringLiteral("20001"), QStringLiteral("总公司"));
    QComboBox combo;
    int changed = 0;
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&] { ++changed; });
    ASSERT_TRUE(FillComboFromTable(db, &combo, QStringLiteral("公司信息"), false));
    ASSERT_EQ(combo.count(), 2);
    // With two rows nothing is selected, the index stays -1 and no change signal is emitted.
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(changed, 0);
    // In the order of ID, not of the number.
    EXPECT_EQ(combo.itemText(0), "分公司");
    EXPECT_EQ(combo.itemData(0).toInt(), 20002);
    // The int data still reads back as "20001" through toString.
    EXPECT_EQ(combo.itemData(1).toString(), "20001");
}

// Filling appends after the items already present, and the one new row does not take the selection
// from the item that is already current.
TEST_F(Fillers, FillingAppendsAndKeepsTheSelection)
{
    company(QStringLiteral("20001"), QStringLiteral("总公司"));
    QComboBox combo;
    combo.addItem(QStringLiteral("全部"), 0);
    combo.addItem(QStringLiteral("其它"), 9);
    combo.setCurrentIndex(1);
    ASSERT_TRUE(FillComboFromTable(db, &combo, QStringLiteral("公司信息"), false));
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentIndex(), 1);
}

TEST_F(Fillers, AQueryWithBoundValues)
{
    company(QStringLiteral("20001"), QStringLiteral("总公司"));
    company(QStringLiteral("ABC"), QStringLiteral("O'Neil"));
    QComboBox combo;
    ASSERT_TRUE(FillComboFromTable(db, &combo, QStringLiteral("SELECT 编号, 名称 FROM 公司信息 WHERE 名称 = ?"), true,
                                   {QStringLiteral("O'Neil")}));
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.currentText(), "O'Neil");
    // "ABC" goes through the same conversion as any code and yields 0.
    EXPECT_EQ(combo.itemData(0), QVariant(0));  // a number that is not numeric
}

TEST_F(Fillers, CodesAsItemData)
{
    struct Case {
        const char* code;
        QVariant data;
    } cases[] = {
        {"80003", QVariant(80003)}, {" 12 ", QVariant(12)},   {"0012", QVariant(12)},
        {"12.6", QVariant(13)},     {"abc", QVariant(0)},     {"", QVariant(0)},
        {"1300000001", QVariant(1300000001)}, {"99999999999", QVariant(qlonglong(99999999999))},
    };
    for (const Case& c : cases) {
        const QVariant data = CodeToItemData(QString::fromUtf8(c.code));
        EXPECT_EQ(data, c.data) << c.code;
        // The type is compared as well, since value equality alone would not tell an int 12 from a
        // long long 12.
        EXPECT_EQ(data.metaType(), c.data.metaType()) << c.code;
    }
}

TEST_F(Fillers, AFailedQueryIsShownAndAddsNothing)
{
    QComboBox combo;
    // Two answers are queued, one for each message box this test expects.
    driver.answerMessages({IDOK, IDOK});
    EXPECT_FALSE(FillComboFromTable(db, &combo, QStringLiteral("SELECT 编号, 名称 FROM 没有这个表"), true));
    EXPECT_EQ(combo.count(), 0);
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("程序出错了，出错信息：\r\n")));
    // The prefix must be followed by the database's error text, not stand alone.
    EXPECT_GT(driver.messages[0].text.size(), QStringLiteral("程序出错了，出错信息：\r\n").size());
    EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);

    // A table name is a name, never SQL.
    EXPECT_FALSE(FillComboFromTable(db, &combo, QStringLiteral("公司信息 WHERE 1=1"), false));
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(driver.messages.size(), 2u);
}

TEST_F(Fillers, SelectByTextAndByData)
{
    QComboBox combo;
    combo.addItem(QStringLiteral("仓库一"), 80001);
    combo.addItem(QStringLiteral("仓库二"), 80002);
    combo.addItem(QStringLiteral("仓库二"), 80003);

    EXPECT_TRUE(SelectComboItemByText(&combo, QStringLiteral("仓库二")));
    EXPECT_EQ(combo.currentIndex(), 1);  // the first that matches
    EXPECT_FALSE(SelectComboItemByText(&combo, QStringLiteral("仓库")));
    EXPECT_EQ(combo.currentIndex(), 1);  // no match: left as it was

    // Matching by data finds 80003 at index 2 even though its text repeats the one at index 1.
    EXPECT_TRUE(SelectComboItemByData(&combo, 80003));
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_FALSE(SelectComboItemByData(&combo, 80009));
    EXPECT_EQ(combo.currentIndex(), 2);
}

TEST_F(Fillers, TreeRowsFindTheirParentsInAnyOrder)
{
    // 总部 (31000) > 财务 (31100) > 出纳 (31110) > 现金 (31111);
    // 分部 (32000) > 仓储 (32100); 外包 (39000) names a parent that is not there.
    struct Row {
        const char* code;
        const char* name;
        const char* parent;
    };
    const Row rows[] = {
        {"31000", "总部", "0"},    {"31100", "财务", "31000"}, {"31110", "出纳", "31100"},
        {"31111", "现金", "31110"}, {"32000", "分部", "0"},    {"32100", "仓储", "32000"},
        {"39000", "外包", "38000"},
    };
    // Children are sorted in the dump, so 分部 precedes 总部; the orphan 外包 ends under "未知" plus the
    // root's text, whose item data is the 30000 passed in.
    const char* expected =
        "组织[0](分部[32000](仓储[32100]),总部[31000](财务[31100](出纳[31110](现金[31111]))));"
        "未知组织[30000](外包[39000])";
    // Each list holds indexes into rows in insert order, and therefore in the order the query
    // returns them.
    struct Order {
        const char* what;
        std::vector<int> rows;
    } orders[] = {
        {"parents first", {0, 1, 2, 3, 4, 5, 6}},
        {"children first", {6, 5, 3, 2, 1, 4, 0}},
        {"a chain listed child first, after the orphan", {6, 3, 2, 1, 0, 5, 4}},
        {"mixed", {2, 5, 0, 3, 6, 1, 4}},
        {"grandchild before its top", {3, 0, 4, 2, 6, 5, 1}},
    };
    for (const Order& order : orders) {
        // Each order starts from an empty table, so no rows are left over from the previous order.
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 部门信息")));
        for (int i : order.rows)
            department(QString::fromUtf8(rows[i].code), QString::fromUtf8(rows[i].name),
                       QString::fromUtf8(rows[i].parent));
        QTreeWidget tree;
        bool ok = false;
        // The numbers after 30000 are the pictures of the root, of the first level and of deeper
        // items (19, 9, 10, as the next test checks); ok is set true when the query succeeds.
        EXPECT_EQ(FillTreeFromRecordset(db, QStringLiteral("组织"), &tree, kTreeQuery, 30000, 19, 9, 10, {}, &ok), 0);
        EXPECT_TRUE(ok);
        EXPECT_EQ(dump(tree), QString::fromUtf8(expected)) << order.what;
        EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    }
    // No order, orphan included, shows a message.
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(Fillers, TreeItemsCarryTheirPicturesAndStayInRowOrder)
{
    department(QStringLiteral("31200"), QStringLiteral("乙"), QStringLiteral("31000"));
    department(QStringLiteral("31000"), QStringLiteral("部"), QStringLiteral("0"));
    department(QStringLiteral("31100"), QStringLiteral("甲"), QStringLiteral("31000"));
    department(QStringLiteral("39000"), QStringLiteral("孤"), QStringLiteral("x"));
    QTreeWidget tree;
    FillTreeFromRecordset(db, QStringLiteral("组织"), &tree, kTreeQuery, 30000, 19, 9, 10);
    // Unsorted dump: 乙 was inserted before its parent and still comes before 甲, so children keep
    // the row order.
    EXPECT_EQ(dump(tree, false), "组织[0](部[31000](乙[31200],甲[31100]));未知组织[30000](孤[39000])");

    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(root->data(0, kTreeImageRole).toInt(), 19);
    EXPECT_EQ(root->child(0)->data(0, kTreeImageRole).toInt(), 9);
    EXPECT_EQ(root->child(0)->child(0)->data(0, kTreeImageRole).toInt(), 10);
    QTreeWidgetItem* unknown = tree.topLevelItem(1);
    // The unknown group and its item carry pictures of their own, 12 and 16, not taken from the
    // arguments.
    EXPECT_EQ(unknown->data(0, kTreeImageRole).toInt(), 12);
    EXPECT_EQ(unknown->child(0)->data(0, kTreeImageRole).toInt(), 16);
}

TEST_F(Fillers, ACycleEndsUnderTheUnknownGroup)
{
    department(QStringLiteral("31000"), QStringLiteral("甲"), QStringLiteral("32000"));
    department(QStringLiteral("32000"), QStringLiteral("乙"), QStringLiteral("31000"));
    department(QStringLiteral("33000"), QStringLiteral("丙"), QStringLiteral("33000"));
    QTreeWidget tree;
    FillTreeFromRecordset(db, QStringLiteral("组织"), &tree, kTreeQuery, 30000);
    // 甲 and 乙 name each other and 丙 names itself; none reaches the root, so the fill still ends,
    // all three sit under the unknown group in row order, and the root stays empty.
    EXPECT_EQ(dump(tree, false), "组织[0];未知组织[30000](甲[31000],乙[32000],丙[33000])");
}

TEST_F(Fillers, ASecondCallAddsASecondRootAndLooksOnlyAtItsOwnItems)
{
    department(QStringLiteral("31000"), QStringLiteral("部"), QStringLiteral("0"));
    QTreeWidget tree;
    EXPECT_EQ(FillTreeFromRecordset(db, QStringLiteral("一"), &tree, kTreeQuery, 30000), 0);
    // The row's parent 31000 exists, but under the first root; a call looks only at its own items,
    // so the row is counted and ends under 未知二.
    EXPECT_EQ(FillTreeFromRecordset(db, QStringLiteral("二"), &tree,
                                    QStringLiteral("SELECT '31100' AS 编号, '31000' AS 上级, '科' AS 名称"), 40000),
              1);
    EXPECT_EQ(dump(tree, false), "一[0](部[31000]);二[0];未知二[40000](科[31100])");
}

TEST_F(Fillers, AFailedTreeQueryLeavesTheRootAlone)
{
    QTreeWidget tree;
    // ok starts true so that the test sees the filler set it to false.
    bool ok = true;
    driver.answerMessages({IDOK});
    EXPECT_EQ(FillTreeFromRecordset(db, QStringLiteral("组织"), &tree, QStringLiteral("SELECT 编号 FROM 没有这个表"), 1,
                                    3, 7, 7, {}, &ok),
              0);
    EXPECT_FALSE(ok);
    // The root is still added before the query fails, and nothing goes under it.
    EXPECT_EQ(dump(tree), "组织[0]");
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("程序出错了，出错信息：\r\n")));
}

TEST_F(Fillers, OnTheProgramConnection)
{
    company(QStringLiteral("20001"), QStringLiteral("总公司"));
    department(QStringLiteral("30001"), QStringLiteral("财务部"), QStringLiteral("0"));
    // For its lifetime this makes db the program connection, which the overloads without a db
    // argument use.
    const OnProgramConnection onProgramConnection(db);
    QComboBox combo;
    EXPECT_TRUE(FillComboFromTable(&combo, QStringLiteral("公司信息"), false));
    EXPECT_EQ(combo.currentText(), "总公司");
    QTreeWidget tree;
    EXPECT_EQ(FillTreeFromRecordset(QStringLiteral("组织"), &tree, kTreeQuery, 30000), 0);
    EXPECT_EQ(dump(tree), "组织[0](财务部[30001])");
}
