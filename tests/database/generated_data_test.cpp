// The generated database: how many rows of each kind, trees whose every row
// hangs under a row that is there, rights that match the rows, and the same
// rows again from the same options.
#include "support/TestDatabase.h"

#include "database/GeneratedData.h"
#include "masterdata/MasterTrees.h"

#include <QHash>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Small, with a category tree three levels deep: 12 categories, 2 at the
// top, 2 under each of the others.
GenerateOptions smallOptions()
{
    GenerateOptions o;
    o.goods = 12000;
    o.batches = 300;
    o.staff = 6;
    o.companies = 2;
    o.departments = 7;
    o.warehouses = 3;
    o.packages = 4;
    o.partnerGroups = 3;
    o.partners = 11;
    o.topCategories = 2;
    o.categoryFanout = 2;
    o.documentLines = 3000;
    return o;
}

const char* const kTables[] = {"商品信息", "包裹信息", "库存信息", "供应商信息", "公司信息", "部门信息", "仓库信息",
                               "员工信息", "仓库查看权限", "单位信息", "操作方式", "职务信息", "学历信息",
                               "籍贯信息", "使用情况", "资产类别", "资产来源", "库单信息", "库房明细"};

// Every row of a table as text, in the order stored (the identity left out).
QStringList tableRows(ConnectionObject& db, const QString& table)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    const QString order = table == QLatin1String("仓库查看权限") ? QStringLiteral("仓库编号, 员工编号")
                                                                 : QStringLiteral("ID");
    EXPECT_TRUE(rs.open(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order)))
        << table.toStdString() << ": " << db.firstErrorText().toStdString();
    QStringList rows;
    for (rs.moveFirst(); rs.hasRow(); rs.moveNext()) {
        QStringList values;
        for (int i = 0; i < rs.fieldCount(); ++i)
            if (rs.fieldName(i).compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
                values << rs.text(i);
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

class GeneratedData : public TestDatabase {
protected:
    void generate(const GenerateOptions& o = smallOptions())
    {
        QString error;
        ASSERT_TRUE(GenerateData(db, o, &error)) << error.toStdString();
    }
    int count(const QString& sql, const QVariantList& values = {})
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(sql, values)) << sql.toStdString() << ": " << db.firstErrorText().toStdString();
        return rs.hasRow() ? rs.value(0).toInt() : -1;
    }
    // 编号 -> 上级 of a query's rows.
    QHash<QString, QString> parents(const QString& sql)
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(sql)) << sql.toStdString() << ": " << db.firstErrorText().toStdString();
        QHash<QString, QString> map;
        for (rs.moveFirst(); rs.hasRow(); rs.moveNext())
            map.insert(rs.text(0), rs.text(1));
        return map;
    }
};

TEST_F(GeneratedData, EachKindHasTheRowsTheOptionsAskFor)
{
    generate();
    const GenerateOptions o = smallOptions();
    struct Case {
        const char* sql;
        int expected;
    };
    const Case cases[] = {
        {"SELECT COUNT(*) FROM 商品信息 WHERE 级别 = 0", 12},
        {"SELECT COUNT(*) FROM 商品信息 WHERE 级别 = 1", o.goods},
        {"SELECT COUNT(*) FROM 商品信息 WHERE 级别 = 2", o.packages},
        {"SELECT COUNT(*) FROM 库存信息", o.batches},
        {"SELECT COUNT(*) FROM 供应商信息 WHERE 级别 = 0 AND 上级 = '0'", o.partnerGroups},
        {"SELECT COUNT(*) FROM 供应商信息 WHERE 级别 = 1", o.partners},
        {"SELECT COUNT(*) FROM 公司信息", o.companies},
        {"SELECT COUNT(*) FROM 部门信息", o.departments},
        {"SELECT COUNT(*) FROM 仓库信息", o.warehouses},
        {"SELECT COUNT(*) FROM 员工信息", o.staff},
        {"SELECT COUNT(*) FROM 操作方式 WHERE 预置 = 1", 2},
        {"SELECT COUNT(*) FROM 操作方式 WHERE 类型 = 1", 4},
        // Every package holds 2 to 5 distinct goods items, each a real item.
        {"SELECT COUNT(*) FROM 商品信息 p WHERE p.级别 = 2 AND (SELECT COUNT(DISTINCT l.物品编号) FROM 包裹信息 l "
         "JOIN 商品信息 g ON g.编号 = l.物品编号 AND g.级别 = 1 WHERE l.包裹编号 = p.编号) BETWEEN 2 AND 5",
         o.packages},
        {"SELECT COUNT(*) FROM 包裹信息 l LEFT JOIN 商品信息 p ON p.编号 = l.包裹编号 AND p.级别 = 2 "
         "WHERE p.ID IS NULL",
         0},
        // Stock documents: the rows asked for, every saved kind and state,
        // no line without its header or header without lines, each pair
        // of a two-warehouse line balanced, loss reports always processed.
        {"SELECT COUNT(*) FROM 库房明细", o.documentLines},
        {"SELECT COUNT(DISTINCT 单据类型) FROM 库单信息", 12},
        {"SELECT COUNT(DISTINCT 状态) FROM 库单信息", 4},
        {"SELECT COUNT(*) FROM 库房明细 l LEFT JOIN 库单信息 h ON h.编号 = l.单据编号 WHERE h.ID IS NULL", 0},
        {"SELECT COUNT(*) FROM 库单信息 h WHERE NOT EXISTS (SELECT 1 FROM 库房明细 l WHERE l.单据编号 = h.编号)", 0},
        {"SELECT COUNT(*) FROM 库单信息 WHERE 单据类型 IN (4, 6)", 0},
        {"SELECT COUNT(*) FROM 库单信息 WHERE 单据类型 = 14 AND 状态 <> 1", 0},
        {"SELECT COUNT(*) FROM 库单信息 WHERE 状态 = 0 AND (流程 IS NULL OR 流程类型 IS NULL)", 0},
        {"SELECT COUNT(*) FROM (SELECT 单据编号 FROM 库房明细 WHERE 单据类型 IN (5, 13) GROUP BY 单据编号 "
         "HAVING SUM(数量) <> 0) t",
         0},
        // Every partner is in a group.
        {"SELECT COUNT(*) FROM 供应商信息 c LEFT JOIN 供应商信息 g ON g.编号 = c.上级 AND g.级别 = 0 "
         "WHERE c.级别 = 1 AND g.ID IS NULL",
         0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(count(QString::fromUtf8(c.sql)), c.expected) << c.sql;
    for (const char* table : {"单位信息", "职务信息", "学历信息", "籍贯信息", "使用情况", "资产类别", "资产来源"})
        EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromUtf8(table)), 1) << table;
}

TEST_F(GeneratedData, DocumentsSpreadOverThreeYearsWithUniqueNumbers)
{
    generate();
    const QString between = QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 用户时间 >= ? AND 用户时间 < ?");
    const int all = count(QStringLiteral("SELECT COUNT(*) FROM 库单信息"));
    EXPECT_GT(all, smallOptions().documentLines / 20);
    EXPECT_EQ(count(between, {QDate(2024, 1, 1), QDate(2027, 1, 1)}), all);
    for (int year : {2024, 2025, 2026})
        EXPECT_GT(count(between, {QDate(year, 1, 1), QDate(year + 1, 1, 1)}), all / 4) << year;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT 编号) FROM 库单信息")), all);
}

TEST_F(GeneratedData, TheCategoryTreeIsWholeAndHoldsTheGoods)
{
    generate();
    const QHash<QString, QString> up = parents(QStringLiteral("SELECT 编号, 上级 FROM 商品信息 WHERE 级别 = 0"));
    ASSERT_EQ(up.size(), 12);
    int deepest = 0;
    for (auto it = up.begin(); it != up.end(); ++it) {
        int depth = 1;
        for (QString p = it.value(); p != QLatin1String("0"); p = up.value(p), ++depth)
            ASSERT_TRUE(up.contains(p)) << it.key().toStdString() << " under " << p.toStdString();
        deepest = std::max(deepest, depth);
    }
    EXPECT_EQ(deepest, 3);
    // Goods and packages sit in categories that are there, every category
    // holding some.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 商品信息 g LEFT JOIN 商品信息 c ON c.编号 = g.上级 "
                                   "AND c.级别 = 0 WHERE g.级别 <> 0 AND c.ID IS NULL")),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 商品信息 c WHERE c.级别 = 0 AND NOT EXISTS "
                                   "(SELECT 1 FROM 商品信息 g WHERE g.上级 = c.编号 AND g.级别 = 1)")),
              0);
    // The catalogue's tree places every category, none in the unknown group.
    QTreeWidget tree;
    bool ok = false;
    QTreeWidgetItem* root = FillCategoryTree(db, &tree, &ok);
    ASSERT_TRUE(ok && root);
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    int nodes = 0;
    for (QTreeWidgetItemIterator it(root); *it; ++it)
        ++nodes;
    EXPECT_EQ(nodes, 1 + 12);
}

TEST_F(GeneratedData, StaffSitInDepartmentsOfTheirCompanyWithRightsAndGrants)
{
    generate();
    const GenerateOptions o = smallOptions();
    const QHash<QString, QString> up = parents(QStringLiteral("SELECT 编号, 上级 FROM 部门信息"));
    const QHash<QString, QString> companies = parents(QStringLiteral("SELECT 编号, 名称 FROM 公司信息"));
    ASSERT_EQ(up.size(), o.departments);
    auto companyOf = [&](QString dept) {
        for (int guard = 0; up.contains(dept) && guard < 100; ++guard)
            dept = up.value(dept);
        return dept;
    };
    int underDepartments = 0;
    for (auto it = up.begin(); it != up.end(); ++it) {
        EXPECT_TRUE(companies.contains(companyOf(it.key()))) << it.key().toStdString();
        underDepartments += up.contains(it.value()) ? 1 : 0;
    }
    EXPECT_EQ(underDepartments, o.departments - o.companies);

    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 编号, 上级, 部门, 店面编号, 权限, 商品权限, 可搜隐藏商品 FROM 员工信息 "
                                       "ORDER BY ID")));
    ASSERT_EQ(rs.recordCount(), o.staff);
    for (rs.moveFirst(); rs.hasRow(); rs.moveNext()) {
        EXPECT_TRUE(up.contains(rs.text(1))) << rs.text(0).toStdString();
        EXPECT_EQ(rs.text(2), rs.text(1));
        EXPECT_EQ(rs.text(3), companyOf(rs.text(1))) << rs.text(0).toStdString();
        EXPECT_TRUE(rs.text(4).startsWith(QLatin1Char('$'))) << rs.text(0).toStdString();
    }
    // The administrator sees every category and every warehouse.
    const QString admin = GeneratedStaffCode(0);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 名称, 商品权限, 可搜隐藏商品 FROM 员工信息 WHERE 编号 = ?"), {admin}));
    EXPECT_EQ(rs.text(0), QString::fromUtf8(kGeneratedAdmin));
    EXPECT_EQ(rs.text(2), QStringLiteral("1"));
    QSet<QString> granted;
    for (const QString& code : rs.text(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        granted.insert(code);
    EXPECT_EQ(granted.size(), 12);
    for (int c = 0; c < 12; ++c)
        EXPECT_TRUE(granted.contains(GeneratedCategoryCode(c))) << c;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT 仓库编号) FROM 仓库查看权限 WHERE 员工编号 = ?"), {admin}),
              o.warehouses);
    // Grants name warehouses and staff that are there.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 仓库查看权限 r LEFT JOIN 仓库信息 w ON w.编号 = r.仓库编号 "
                                   "LEFT JOIN 员工信息 e ON e.编号 = r.员工编号 WHERE w.ID IS NULL OR e.ID IS NULL")),
              0);
}

TEST_F(GeneratedData, TheSameOptionsGiveTheSameRows)
{
    generate();
    ScratchDatabase other;
    QString error;
    ASSERT_TRUE(other.setUp(&error)) << error.toStdString();
    ASSERT_TRUE(GenerateData(other.db, smallOptions(), &error)) << error.toStdString();
    ScratchDatabase reseeded;
    ASSERT_TRUE(reseeded.setUp(&error)) << error.toStdString();
    GenerateOptions o = smallOptions();
    o.seed += 7;
    ASSERT_TRUE(GenerateData(reseeded.db, o, &error)) << error.toStdString();
    for (const char* name : kTables) {
        const QString table = QString::fromUtf8(name);
        const QStringList rows = tableRows(db, table);
        EXPECT_FALSE(rows.isEmpty()) << name;
        EXPECT_EQ(rows, tableRows(other.db, table)) << name;
    }
    // Another seed gives other rows; goods and partners keep their counts
    // (the contents of packages are drawn too).
    for (const char* name : {"商品信息", "供应商信息", "包裹信息"}) {
        const QString table = QString::fromUtf8(name);
        EXPECT_NE(tableRows(db, table), tableRows(reseeded.db, table)) << name;
    }
    for (const char* name : {"商品信息", "供应商信息"}) {
        const QString table = QString::fromUtf8(name);
        EXPECT_EQ(tableRows(db, table).size(), tableRows(reseeded.db, table).size()) << name;
    }
}

TEST_F(GeneratedData, ADatabaseWithRowsIsRefusedAndKeptAsItWas)
{
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 供应商信息 (编号, 名称, 上级, 级别) VALUES ('150001', 'a', '0', 0)")));
    QString error;
    EXPECT_FALSE(GenerateData(db, smallOptions(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 商品信息")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 供应商信息")), 1);
}

}  // namespace
