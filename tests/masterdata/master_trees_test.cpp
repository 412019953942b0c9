// The category and organisation trees: one root, every row under its parent
// whatever the row order, orphans and cycles under "未知分类" inside the
// root, the company of a node, and a failed query leaving the root alone.
#include "support/TestDatabase.h"
#include "support/TestDriver.h"

#include "masterdata/MasterTrees.h"

#include <QTreeWidget>

namespace {

// Each test runs against the database that TestDatabase provides through run and db. driver
// records the message boxes the code under test shows and answers them in the order they were
// queued.
class MasterTrees : public TestDatabase {
protected:
    // Empties both organisation tables, so the tree is built only from the rows the test inserts.
    void clearOrganisation()
    {
        run(QStringLiteral("DELETE FROM 部门信息"), {});
        run(QStringLiteral("DELETE FROM 公司信息"), {});
    }
    TestDriver driver;
};

// Turns a subtree into one string of the form name[UserRole data](children joined by commas),
// visiting children depth first in their order. One comparison then checks shape, order and the
// code on each node. For example, a root with one child gives 所有公司[0](总公司[81]).
QString dump(const QTreeWidgetItem* item)
{
    QString text = item->text(0) + QLatin1Char('[') + item->data(0, Qt::UserRole).toString() + QLatin1Char(']');
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << dump(item->child(i));
    if (!children.isEmpty())
        text += QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
    return text;
}

// Does a pre-order search on column-0 text and returns the first match, or nullptr when no node
// has that text.
QTreeWidgetItem* findItem(QTreeWidgetItem* item, const QString& text)
{
    if (item->text(0) == text)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = findItem(item->child(i), text))
            return found;
    return nullptr;
}

}  // namespace

TEST_F(MasterTrees, OrganisationTreeAndTheCompanyOfEachNode)
{
    clearOrganisation();
    // The two companies are the only rows without a department parent. Departments hang off their
    // codes 81 and 82.
    run(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('81', '总公司'), ('82', '分公司')"), {});
    // Departments listed child first (the query orders them by parent); 外包
    // names a parent that is not there,
    // 甲 and 乙 name each other.
    const char* departments[][3] = {{"8111", "出纳", "811"}, {"811", "财务", "81"}, {"821", "仓储", "82"},
                                    {"899", "外包", "898"},  {"871", "甲", "872"},  {"872", "乙", "871"}};
    for (const auto& d : departments)
        run(QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES (?, ?, ?)"),
            {QString::fromUtf8(d[0]), QString::fromUtf8(d[1]), QString::fromUtf8(d[2])});

    QTreeWidget tree;
    // A stale item is added before the fill. The single top-level item asserted below shows that
    // the fill clears the widget first.
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("旧的")}));
    bool ok = false;
    QTreeWidgetItem* root = FillOrganisationTree(db, &tree, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    ASSERT_EQ(root, tree.topLevelItem(0));
    EXPECT_TRUE(root->isExpanded());
    // The orphan 外包 and the 甲/乙 cycle all end up under 未知分类, which is the last child of the root.
    // Inside it, the order is 乙, 甲, 外包.
    EXPECT_EQ(dump(root).toStdString(), std::string("所有公司[0](总公司[81](财务[811](出纳[8111])),分公司[82](仓储[821]),"
                                         "未知分类[10000](乙[872],甲[871],外包[899]))"));

    // The root gives an empty string and a company gives its own code. A department gives the
    // company above it at any depth. A node in the unknown group gives that group's data, 10000.
    const struct {
        const char* node;
        const char* company;
    } cases[] = {{"所有公司", ""}, {"总公司", "81"}, {"出纳", "81"}, {"仓储", "82"}, {"外包", "10000"}};
    for (const auto& c : cases)
        EXPECT_EQ(CompanyOfNode(findItem(root, QString::fromUtf8(c.node))), QString::fromUtf8(c.company)) << c.node;
    // A null node gives an empty QString.
    EXPECT_EQ(CompanyOfNode(nullptr), QString());
    // A successful fill shows no message box.
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(MasterTrees, CategoryTreeHoldsOnlyCategories)
{
    run(QStringLiteral("DELETE FROM 商品信息"), {});
    // 螺丝 is inserted before its parent 五金 and still ends up under it. 扳手, with 级别 1, is left out
    // of the tree.
    const char* rows[][4] = {{"13000002", "螺丝", "13000001", "0"},
                             {"13000001", "五金", "0", "0"},
                             {"13000003", "扳手", "13000001", "1"}};
    for (const auto& r : rows)
        run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 上级, 级别) VALUES (?, ?, ?, ?)"),
            {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]), QString::fromUtf8(r[3]).toInt()});
    QTreeWidget tree;
    EXPECT_EQ(dump(FillCategoryTree(db, &tree)), QStringLiteral("所有分类[0](五金[13000001](螺丝[13000002]))"));
}

TEST_F(MasterTrees, AFailedQueryLeavesTheRootAlone)
{
    // The depreciation view reads the table, so it goes first.
    run(QStringLiteral("DROP VIEW 折旧查询"), {});
    run(QStringLiteral("DROP TABLE 部门信息"), {});
    // Answers the one error box the failed query shows.
    driver.answerMessages({IDOK});
    QTreeWidget tree;
    // ok starts as true, so the EXPECT_FALSE below proves the fill writes false into it.
    bool ok = true;
    QTreeWidgetItem* root = FillOrganisationTree(db, &tree, &ok);
    EXPECT_FALSE(ok);
    // The root is still returned, holding only its own text and 0, with no children.
    EXPECT_EQ(dump(root), QStringLiteral("所有公司[0]"));
    ASSERT_EQ(driver.messages.size(), 1u);
    // Only the fixed prefix and its CRLF are compared, not the text that follows.
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("程序出错了，出错信息：\r\n")));
}
