// The generated database: how many rows of each kind, trees whose every row
// hangs under a row that is there, rights that match the rows, and the same
// rows again from the same options.
#include "support/TestDatabase.h"

#include "core/Numbering.h"
#include "database/GeneratedData.h"
#include "masterdata/MasterTrees.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Small, with a category tree three levels deep: 12 categories, 2 at the
// top, 2 under each of the others.
GenerateOptions smallOptions()
{
    // The tests derive their expected counts from these fields (goods, batches, staff and so on)
    // rather than from literals, except for the 12 categories. Changing a field here therefore
    // moves those expectations with it.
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
    o.assets = 3000;
    return o;
}

// Every table in this list must have rows after generating with smallOptions, and must come out
// identical from the same options. A table added here that the generator leaves empty fails
// TheSameOptionsGiveTheSameRows.
const char* const kTables[] = {"商品信息", "包裹信息", "库存信息", "供应商信息", "公司信息", "部门信息", "仓库信息",
                               "员工信息", "仓库查看权限", "单位信息", "操作方式", "职务信息", "学历信息",
                               "籍贯信息", "使用情况", "资产类别", "资产来源", "库单信息", "库房明细",
                               "资产查看权限", "固定资产", "附属设备", "全局定义", "自定数据", "转移日志", "维修信息",
                               "资产借还信息", "归还日志", "清理日志", "删除日志", "图片信息", "编号尾号"};

// Every row of a table as text, in the order stored (the identity left out).
QStringList tableRows(ConnectionObject& db, const QString& table)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    // 仓库查看权限 is ordered by its two code columns instead of ID, so its rows compare in an order
    // fixed by their content.
    const QString order = table == QLatin1String("仓库查看权限") ? QStringLiteral("仓库编号, 员工编号")
                                                                 : QStringLiteral("ID");
    EXPECT_TRUE(rs.open(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order)))
        << table.toStdString() << ": " << db.firstErrorText().toStdString();
    QStringList rows;
    for (rs.moveFirst(); rs.hasRow(); rs.moveNext()) {
        QStringList values;
        // The identity column is skipped whatever its case, so two databases whose ID values
        // differ still compare equal row by row.
        for (int i = 0; i < rs.fieldCount(); ++i)
            if (rs.fieldName(i).compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
                values << rs.text(i);
        // Each row becomes one string, so comparing two QStringLists compares whole tables in
        // order.
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

class GeneratedData : public TestDatabase {
protected:
    // A failed generation stops only this helper, because ASSERT_TRUE returns from the void
    // helper. The error text from GenerateData is streamed to explain the failure.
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
        // The helper returns -1 when the query gives no row, so a failed query never passes as a
        // count of 0.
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
    // Three bands of 商品信息 are counted by 级别: 12 categories at 0, goods at 1 and packages at 2. The
    // remaining rows pin lookup rows and the rules between documents and their lines.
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
    // The SQL literals contain UTF-8 text, so they go through QString::fromUtf8 before running.
    for (const Case& c : cases)
        EXPECT_EQ(count(QString::fromUtf8(c.sql)), c.expected) << c.sql;
    // Each lookup table must hold more than one row, not merely exist.
    for (const char* table : {"单位信息", "职务信息", "学历信息", "籍贯信息", "使用情况", "资产类别", "资产来源"})
        EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromUtf8(table)), 1) << table;
}

// What a document save stores: the other receipts and issues name an
// 操作方式 of the base list of their direction (never a second spelling),
// and every document with money books its lines' amount with nothing paid
// in cash (so the document query's totals add up); transfers, collections
// and assemblies carry no money.
TEST_F(GeneratedData, DocumentsCarryTheMethodAndMoneyTheirSaveStores)
{
    generate();
    // Kinds 3, 5 and 13 are the ones the cases treat as carrying no money. The CASE expression
    // maps kind 1 to 操作方式 of 类型 1 and kind 2 to 类型 0.
    const struct {
        const char* what;
        const char* sql;
        int expected;
    } cases[] = {
        {"a method of another spelling", "SELECT COUNT(*) FROM 库单信息 WHERE 方式 LIKE '%其它%'", 0},
        {"other receipts and issues outside the base list",
         "SELECT COUNT(*) FROM 库单信息 h WHERE h.单据类型 IN (1, 2) AND NOT EXISTS (SELECT 1 FROM 操作方式 m "
         "WHERE m.名称 = h.方式 AND m.类型 = CASE WHEN h.单据类型 = 1 THEN 1 ELSE 0 END)",
         0},
        {"money documents without their amounts",
         "SELECT COUNT(*) FROM 库单信息 WHERE 单据类型 NOT IN (3, 5, 13) AND (现付金额 IS NULL OR 记账 IS NULL)", 0},
        {"cash paid", "SELECT COUNT(*) FROM 库单信息 WHERE 现付金额 <> 0", 0},
        {"booked amount not the lines' amount",
         "SELECT COUNT(*) FROM 库单信息 h WHERE h.单据类型 NOT IN (3, 5, 13) AND ABS(h.记账 - (SELECT "
         "SUM(ABS(l.数量) * l.单价) FROM 库房明细 l WHERE l.单据编号 = h.编号)) > 0.005",
         0},
        {"money on documents without any",
         "SELECT COUNT(*) FROM 库单信息 WHERE 单据类型 IN (3, 5, 13) AND (现付金额 IS NOT NULL OR 记账 IS NOT NULL)", 0},
    };
    // The text of each failing case is streamed alongside its result.
    for (const auto& c : cases)
        EXPECT_EQ(count(QString::fromUtf8(c.sql)), c.expected) << c.what;
    // These two guards keep the zero-count cases above from passing only because no such documents
    // were generated.
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 单据类型 IN (1, 2)")), 0);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 记账 > 0")), 0);
}

TEST_F(GeneratedData, DocumentsSpreadOverThreeYearsWithUniqueNumbers)
{
    generate();
    const QString between = QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 用户时间 >= ? AND 用户时间 < ?");
    const int all = count(QStringLiteral("SELECT COUNT(*) FROM 库单信息"));
    // With 3000 lines, more than 150 documents are expected.
    EXPECT_GT(all, smallOptions().documentLines / 20);
    // Every document falls between 2024 and 2026, and each of the three years must hold over a
    // quarter of them.
    EXPECT_EQ(count(between, {QDate(2024, 1, 1), QDate(2027, 1, 1)}), all);
    for (int year : {2024, 2025, 2026})
        EXPECT_GT(count(between, {QDate(year, 1, 1), QDate(year + 1, 1, 1)}), all / 4) << year;
    // A distinct count equal to the total means no 编号 repeats.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT 编号) FROM 库单信息")), all);
}

TEST_F(GeneratedData, PurchasesComeMostlyFromAFewSuppliersAndEveryPartnerIsAMember)
{
    // Few goods, no assets, 50 partners and 20000 lines give enough documents per partner for the
    // shares below to be stable.
    GenerateOptions o = smallOptions();
    o.goods = 200;
    o.assets = 0;
    o.partners = 50;
    o.documentLines = 20000;
    generate(o);
    // Documents name partners, never a group.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息 d LEFT JOIN 供应商信息 p ON p.编号 = d.供应商编号 "
                                   "AND p.级别 = 1 WHERE d.供应商编号 IS NOT NULL AND p.ID IS NULL")),
              0);
    // The share in percent of the busiest partner and of the busiest three
    // among the documents of some kinds.
    const auto shares = [&](const char* kinds) {
        // The count and the grouped query share the same WHERE, so the shares are taken over the
        // same set of documents.
        const QString where = QStringLiteral(" FROM 库单信息 WHERE 单据类型 IN (%1)").arg(QString::fromUtf8(kinds));
        const int all = count(QStringLiteral("SELECT COUNT(*)") + where);
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT COUNT(*) AS n") + where
                            + QStringLiteral(" GROUP BY 供应商编号 ORDER BY COUNT(*) DESC LIMIT 3")));
        std::vector<int> top;
        for (rs.moveFirst(); rs.hasRow(); rs.moveNext())
            top.push_back(rs.value(0).toInt());
        EXPECT_EQ(top.size(), 3u) << kinds;
        EXPECT_GT(all, 100) << kinds;
        // Integer percent; for example, a top count of 300 out of 1200 gives 25. When fewer than
        // three partners are found, {0, 0} is returned, which fails the GE checks below.
        return top.size() == 3 && all > 0
                   ? std::pair{100 * top[0] / all, 100 * (top[0] + top[1] + top[2]) / all}
                   : std::pair{0, 0};
    };
    // Kinds 7 and 10 are treated as purchases: the busiest partner must hold at least 15% of them,
    // and the top three at least 30%.
    const auto purchases = shares("7, 10");
    EXPECT_GE(purchases.first, 15);
    EXPECT_GE(purchases.second, 30);
    // Sales spread over the customers.
    EXPECT_LE(shares("8, 9").first, 8);
}

TEST_F(GeneratedData, TheCategoryTreeIsWholeAndHoldsTheGoods)
{
    generate();
    // The map runs from each category's 编号 to its 上级; a top category has 上级 "0".
    const QHash<QString, QString> up = parents(QStringLiteral("SELECT 编号, 上级 FROM 商品信息 WHERE 级别 = 0"));
    ASSERT_EQ(up.size(), 12);
    int deepest = 0;
    for (auto it = up.begin(); it != up.end(); ++it) {
        int depth = 1;
        // The loop climbs from a category to "0", counting levels. A top category has depth 1 and
        // a category two levels below it has depth 3. A parent missing from the map fails at once.
        for (QString p = it.value(); p != QLatin1String("0"); p = up.value(p), ++depth)
            ASSERT_TRUE(up.contains(p)) << it.key().toStdString() << " under " << p.toStdString();
        deepest = std::max(deepest, depth);
    }
    // With a deepest depth of exactly 3, the tree is no shallower and no deeper than three levels.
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
    // FillCategoryTree reports through ok and returns the root item that holds the categories.
    QTreeWidgetItem* root = FillCategoryTree(db, &tree, &ok);
    ASSERT_TRUE(ok && root);
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    int nodes = 0;
    // The iterator starts at the root and visits it along with all of its descendants, so 13 means
    // the root plus the 12 categories, with none placed elsewhere.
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
    // companyOf climbs department parents until it reaches a code that is not a department, which
    // should be a company. The guard caps the climb at 100 steps.
    auto companyOf = [&](QString dept) {
        for (int guard = 0; up.contains(dept) && guard < 100; ++guard)
            dept = up.value(dept);
        return dept;
    };
    int underDepartments = 0;
    for (auto it = up.begin(); it != up.end(); ++it) {
        EXPECT_TRUE(companies.contains(companyOf(it.key()))) << it.key().toStdString();
        // A department counts here when its parent is another department. For example, 7
        // departments and 2 companies must leave 5 under departments and 2 directly under
        // companies.
        underDepartments += up.contains(it.value()) ? 1 : 0;
    }
    EXPECT_EQ(underDepartments, o.departments - o.companies);

    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 编号, 上级, 部门, 店面编号, 权限, 商品权限, 可搜隐藏商品 FROM 员工信息 "
                                       "ORDER BY ID")));
    ASSERT_EQ(rs.recordCount(), o.staff);
    // For each staff row, 上级 must be a department and 部门 must equal it. 店面编号 must be the company
    // reached by climbing from that department, and 权限 must begin with '$'.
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
    // Split with SkipEmptyParts and put into a set, the codes count each category once, so a size
    // of 12 means 12 distinct codes.
    for (const QString& code : rs.text(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        granted.insert(code);
    EXPECT_EQ(granted.size(), 12);
    for (int c = 0; c < 12; ++c)
        EXPECT_TRUE(granted.contains(GeneratedCategoryCode(c))) << c;
    // The administrator must hold a grant for every warehouse.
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
    // There are three databases in all: db and other come from the same options, and reseeded
    // differs only by seed + 7. Equal tables between db and other show the generation depends on
    // nothing but its options.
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
    for (const char* name : {"商品信息", "供应商信息", "包裹信息", "固定资产", "自定数据"}) {
        const QString table = QString::fromUtf8(name);
        EXPECT_NE(tableRows(db, table), tableRows(reseeded.db, table)) << name;
    }
    for (const char* name : {"商品信息", "供应商信息", "固定资产", "全局定义"}) {
        const QString table = QString::fromUtf8(name);
        EXPECT_EQ(tableRows(db, table).size(), tableRows(reseeded.db, table).size()) << name;
    }
}

TEST_F(GeneratedData, ADatabaseWithRowsIsRefusedAndKeptAsItWas)
{
    // One partner row makes the database non-empty before generation runs.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 供应商信息 (编号, 名称, 上级, 级别) VALUES ('150001', 'a', '0', 0)")));
    QString error;
    EXPECT_FALSE(GenerateData(db, smallOptions(), &error));
    EXPECT_FALSE(error.isEmpty());
    // Generation must add nothing and must keep the row that was already there.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 商品信息")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 供应商信息")), 1);
}

TEST_F(GeneratedData, AssetsComeInRealisticProportions)
{
    generate();
    const int n = smallOptions().assets;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 固定资产")), n);
    // A distinct count equal to n means every 资产编号 is unique.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT 资产编号) FROM 固定资产")), n);
    // 全局定义 must hold exactly the number of fields that GeneratedGlobalFieldCount() reports.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 全局定义")), GeneratedGlobalFieldCount());
    // Shares of the assets, in percent, as [low, high].
    struct Share {
        const char* sql;
        int low, high;
    };
    const Share shares[] = {
        {"SELECT COUNT(*) FROM 固定资产 WHERE 状态 = 1", 85, 96},
        {"SELECT COUNT(*) FROM 固定资产 WHERE 状态 = 0", 1, 4},
        {"SELECT COUNT(*) FROM 固定资产 WHERE 状态 = 2", 0, 3},
        {"SELECT COUNT(*) FROM 固定资产 WHERE 状态 = 3", 3, 10},
        {"SELECT COUNT(DISTINCT 主资产编号) FROM 附属设备", 18, 32},
        {"SELECT COUNT(DISTINCT 资产编号) FROM 自定数据", 45, 70},
        {"SELECT COUNT(DISTINCT 资产编号) FROM 转移日志", 8, 18},
        {"SELECT COUNT(DISTINCT 资产编号) FROM 维修信息", 5, 12},
        {"SELECT COUNT(DISTINCT 资产编号) FROM 资产借还信息", 2, 7},
        {"SELECT COUNT(DISTINCT 资产编号) FROM 图片信息", 1, 3},
        {"SELECT COUNT(*) FROM 固定资产 WHERE 使用部门编号 IN (SELECT 编号 FROM 公司信息)", 6, 14},
        // 8 in 10 have a user where the department has staff (here not all do).
        {"SELECT COUNT(*) FROM 固定资产 WHERE 使用人编号 IS NOT NULL", 30, 90},
    };
    for (const Share& s : shares) {
        const int rows = count(QString::fromUtf8(s.sql));
        // Both sides are multiplied instead of dividing, so no rounding creeps in. With n = 3000,
        // the 状态 1 row must count between 2550 and 2880 assets.
        EXPECT_GE(rows * 100, s.low * n) << s.sql << " " << rows;
        EXPECT_LE(rows * 100, s.high * n) << s.sql << " " << rows;
    }
    // A log for each cleared and deleted asset, most loans returned, each
    // return logged once.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 清理日志")),
              count(QStringLiteral("SELECT COUNT(*) FROM 固定资产 WHERE 状态 = 3")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 删除日志")),
              count(QStringLiteral("SELECT COUNT(*) FROM 固定资产 WHERE 状态 = 2")));
    const int loans = count(QStringLiteral("SELECT COUNT(*) FROM 资产借还信息"));
    const int returned = count(QStringLiteral("SELECT COUNT(*) FROM 资产借还信息 WHERE 是否归还 = 1"));
    // More than 60% of loans must be returned but not all of them, and 归还日志 must hold one row per
    // returned loan.
    EXPECT_GT(returned * 10, loans * 6);
    EXPECT_LT(returned, loans);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 归还日志")), returned);
    // Every picture is a small image the card can show.
    RecordsetObject pictures;
    pictures.setActiveConnection(db);
    ASSERT_TRUE(pictures.open(QStringLiteral("SELECT 图片数据 FROM 图片信息 ORDER BY ID")));
    int shown = 0;
    // Each picture must be between 1000 and 20000 bytes and decodable by QImage. With n = 3000,
    // more than 60 pictures are needed.
    for (pictures.moveFirst(); pictures.hasRow(); pictures.moveNext(), ++shown) {
        const QByteArray bytes = pictures.value(0).toByteArray();
        EXPECT_GT(bytes.size(), 1000);
        EXPECT_LT(bytes.size(), 20000);
        EXPECT_FALSE(QImage::fromData(bytes).isNull()) << shown;
    }
    EXPECT_GT(shown, n / 50);
    // Registered over eight years, each year's numbers counted from 1.
    const QString between = QStringLiteral("SELECT COUNT(*) FROM 固定资产 WHERE 登记日期 >= ? AND 登记日期 < ?");
    // All assets fall between 2019 and 2026, and each year must hold more than n / 10.
    EXPECT_EQ(count(between, {QDate(2019, 1, 1), QDate(2027, 1, 1)}), n);
    for (int year = 2019; year <= 2026; ++year) {
        const int inYear = count(between, {QDate(year, 1, 1), QDate(year + 1, 1, 1)});
        EXPECT_GT(inYear, n / 10) << year;
        // Numbers restart at 1 each year, so the year's last number equals its count. For example,
        // 350 assets in 2024 require GDZC2024000350 to exist exactly once.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 固定资产 WHERE 资产编号 = ?"),
                        {QStringLiteral("GDZC%1%2").arg(year).arg(inYear, 6, 10, QLatin1Char('0'))}),
                  1)
            << year;
    }
}

TEST_F(GeneratedData, AssetRowsNameRowsThatAreThere)
{
    generate();
    // Each query counts rows that point at nothing or break a rule.
    const char* const orphans[] = {
        "SELECT COUNT(*) FROM 固定资产 a LEFT JOIN 商品信息 g ON g.编号 = a.物品编号 AND g.级别 = 1 WHERE g.ID IS NULL",
        "SELECT COUNT(*) FROM 固定资产 a LEFT JOIN 部门信息 d ON d.编号 = a.使用部门编号 "
        "LEFT JOIN 公司信息 c ON c.编号 = a.使用部门编号 WHERE d.ID IS NULL AND c.ID IS NULL",
        "SELECT COUNT(*) FROM 固定资产 a LEFT JOIN 公司信息 c ON c.编号 = a.公司编号 WHERE c.ID IS NULL",
        "SELECT COUNT(*) FROM 固定资产 a WHERE a.使用部门编号 IN (SELECT 编号 FROM 公司信息) "
        "AND a.使用部门编号 <> a.公司编号",
        "SELECT COUNT(*) FROM 固定资产 a LEFT JOIN 仓库信息 w ON w.编号 = a.存放地点编号 WHERE w.ID IS NULL",
        "SELECT COUNT(*) FROM 固定资产 a LEFT JOIN 员工信息 e ON e.编号 = a.登记人员编号 WHERE e.ID IS NULL",
        "SELECT COUNT(*) FROM 固定资产 a LEFT JOIN 使用情况 u ON u.编号 = a.使用情况编号 WHERE u.ID IS NULL",
        "SELECT COUNT(*) FROM 固定资产 a LEFT JOIN 资产来源 s ON s.编号 = a.资产来源 WHERE s.ID IS NULL",
        // A user sits in the using department, or in the using company.
        "SELECT COUNT(*) FROM 固定资产 a LEFT JOIN 员工信息 e ON e.编号 = a.使用人编号 WHERE a.使用人编号 IS NOT NULL "
        "AND (e.ID IS NULL OR (e.部门 <> a.使用部门编号 AND e.店面编号 <> a.使用部门编号))",
        "SELECT COUNT(*) FROM 固定资产 WHERE 资产总价 <> 资产数量 * 资产单价 AND ABS(资产总价 - 资产数量 * 资产单价) > 0.01",
        "SELECT COUNT(*) FROM 固定资产 WHERE 入帐日期 > 过保日期 OR 出厂日期 > 入帐日期",
        "SELECT COUNT(*) FROM 附属设备 x LEFT JOIN 固定资产 a ON a.资产编号 = x.主资产编号 "
        "LEFT JOIN 商品信息 g ON g.编号 = x.物品编号 WHERE a.ID IS NULL OR g.ID IS NULL",
        "SELECT COUNT(*) - COUNT(DISTINCT 编号) FROM 附属设备",
        "SELECT COUNT(*) FROM 自定数据 x LEFT JOIN 固定资产 a ON a.资产编号 = x.资产编号 WHERE a.ID IS NULL",
        // An item of an asset's own belongs to that asset alone.
        "SELECT COUNT(*) FROM (SELECT 自定编号 FROM 自定数据 WHERE 自定编号 NOT IN (SELECT 编号 FROM 全局定义) "
        "GROUP BY 自定编号 HAVING COUNT(*) > 1) t",
        "SELECT COUNT(*) FROM 图片信息 x LEFT JOIN 固定资产 a ON a.资产编号 = x.资产编号 "
        "WHERE a.ID IS NULL OR x.图片数据 IS NULL OR x.图片说明 IS NULL",
        "SELECT COUNT(*) - COUNT(DISTINCT 图片编号) FROM 图片信息",
        "SELECT COUNT(*) FROM 转移日志 x LEFT JOIN 固定资产 a ON a.资产编号 = x.资产编号 WHERE a.ID IS NULL",
        "SELECT COUNT(*) FROM 维修信息 x LEFT JOIN 固定资产 a ON a.资产编号 = x.资产编号 "
        "LEFT JOIN 员工信息 e ON e.编号 = x.申请人 WHERE a.ID IS NULL OR e.ID IS NULL OR x.部门编号 <> a.使用部门编号",
        "SELECT COUNT(*) FROM 资产借还信息 x LEFT JOIN 固定资产 a ON a.资产编号 = x.资产编号 "
        "WHERE a.ID IS NULL OR a.状态 > 1",
        "SELECT COUNT(*) - COUNT(DISTINCT 编号) FROM 资产借还信息",
        "SELECT COUNT(*) FROM 归还日志 r LEFT JOIN 资产借还信息 x ON x.编号 = r.借据编号 AND x.是否归还 = 1 "
        "AND x.资产编号 = r.资产编号 WHERE x.ID IS NULL",
        "SELECT COUNT(*) FROM 清理日志 x LEFT JOIN 固定资产 a ON a.资产编号 = x.资产编号 "
        "WHERE a.ID IS NULL OR a.状态 <> 3 OR x.资产名称 IS NULL",
        "SELECT COUNT(*) FROM 删除日志 x LEFT JOIN 固定资产 a ON a.资产编号 = x.资产编号 "
        "WHERE a.ID IS NULL OR a.状态 <> 2 OR x.资产名称 IS NULL",
        "SELECT COUNT(*) FROM 资产查看权限 r LEFT JOIN 员工信息 e ON e.编号 = r.员工编号 "
        "LEFT JOIN 部门信息 d ON d.编号 = r.部门编号 LEFT JOIN 公司信息 c ON c.编号 = r.部门编号 "
        "WHERE e.ID IS NULL OR (d.ID IS NULL AND c.ID IS NULL)",
    };
    // Each query counts broken rows, so every one must give 0. The COUNT(*) - COUNT(DISTINCT ...)
    // forms count repeated codes.
    for (const char* sql : orphans)
        EXPECT_EQ(count(QString::fromUtf8(sql)), 0) << sql;

    // An asset's company is the one its department belongs to.
    const QHash<QString, QString> up = parents(QStringLiteral("SELECT 编号, 上级 FROM 部门信息"));
    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT DISTINCT 使用部门编号, 公司编号 FROM 固定资产")));
    for (rs.moveFirst(); rs.hasRow(); rs.moveNext()) {
        QString company = rs.text(0);
        // The climb from the using department follows the same rule as companyOf; a using 编号 that
        // is itself a company stays as it is.
        for (int guard = 0; up.contains(company) && guard < 100; ++guard)
            company = up.value(company);
        EXPECT_EQ(company, rs.text(1)) << rs.text(0).toStdString();
    }
}

TEST_F(GeneratedData, AssetGrantsShowTheViewerPartOfTheAssetsAndTheAdministratorAll)
{
    generate();
    // An asset at 状态 0 or 1 is visible when the staff member holds a grant on its using department
    // or on its company. Both placeholders take the same staff code.
    const QString visible = QStringLiteral(
        "SELECT COUNT(*) FROM 固定资产 WHERE 状态 <= 1 AND (EXISTS (SELECT 部门编号 FROM 资产查看权限 "
        "WHERE 部门编号 = 固定资产.使用部门编号 AND 员工编号 = ?) OR EXISTS (SELECT 部门编号 FROM 资产查看权限 "
        "WHERE 部门编号 = 固定资产.公司编号 AND 员工编号 = ?))");
    const int listed = count(QStringLiteral("SELECT COUNT(*) FROM 固定资产 WHERE 状态 <= 1"));
    const QString admin = GeneratedStaffCode(0), viewer = GeneratedAssetViewer(smallOptions());
    // The administrator sees all listed assets. The viewer sees more than a quarter of them but
    // not all.
    EXPECT_EQ(count(visible, {admin, admin}), listed);
    const int seen = count(visible, {viewer, viewer});
    EXPECT_GT(seen, listed / 4);
    EXPECT_LT(seen, listed);
    // The viewer holds a company grant and department grants.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 资产查看权限 WHERE 员工编号 = ? AND 部门编号 IN "
                                   "(SELECT 编号 FROM 公司信息)"),
                    {viewer}),
              1);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM 资产查看权限 WHERE 员工编号 = ? AND 部门编号 IN "
                                   "(SELECT 编号 FROM 部门信息)"),
                    {viewer}),
              0);
    // Everyone else sees at least the assets of his own department.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工信息 e WHERE e.编号 <> ? AND NOT EXISTS (SELECT 1 "
                                   "FROM 资产查看权限 r WHERE r.员工编号 = e.编号 AND r.部门编号 = e.部门)"),
                    {viewer}),
              0);
}

TEST_F(GeneratedData, NewNumbersFollowTheGeneratedOnes)
{
    generate();
    struct Case {
        const char* key;
        const char* prefix;
        int digits;
        const char* table;
        const char* column;
        // Each query yields how many numbers of the series the generator used.
        const char* taken;  // how many numbers of the series the generator gave
    };
    const Case cases[] = {
        {"固定资产编号", "GDZC2026", 6, "固定资产", "资产编号",
         "SELECT COUNT(*) FROM 固定资产 WHERE 资产编号 LIKE 'GDZC2026%'"},
        {"附属资产", "FSZC", 10, "附属设备", "编号", "SELECT COUNT(*) FROM 附属设备"},
        {"图片信息", "12", 8, "图片信息", "图片编号", "SELECT COUNT(*) FROM 图片信息"},
        {"自定义编号", "ZDY", 7, "自定数据", "自定编号",
         "SELECT (SELECT COUNT(*) FROM 全局定义) + (SELECT COUNT(DISTINCT 自定编号) FROM 自定数据 "
         "WHERE 自定编号 NOT IN (SELECT 编号 FROM 全局定义)) AS n"},
    };
    for (const Case& c : cases) {
        const QString table = QString::fromUtf8(c.table), column = QString::fromUtf8(c.column);
        const int taken = count(QString::fromUtf8(c.taken));
        ASSERT_GT(taken, 0) << c.key;
        const Lookup<QString> next =
            MakeNewNumber(db, QString::fromUtf8(c.key), QString::fromUtf8(c.prefix), c.digits, true, table, true, column);
        ASSERT_TRUE(next.isFound()) << c.key << ": " << next.words().toStdString();
        // The next number continues the series: the prefix followed by taken + 1, padded to
        // digits. For example, 40 pictures make the next picture number the prefix plus 41 padded
        // to 8 digits.
        EXPECT_EQ(next.value(), QString::fromUtf8(c.prefix) + PadNumberTail(taken + 1, c.digits)) << c.key;
    }
}

TEST_F(GeneratedData, NoAssetsWhenNoneAreAskedFor)
{
    GenerateOptions o = smallOptions();
    o.assets = 0;
    generate(o);
    for (const char* table : {"固定资产", "附属设备", "自定数据", "转移日志", "维修信息", "资产借还信息", "清理日志",
                              "图片信息"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromUtf8(table)), 0) << table;
    // Even without assets, 资产查看权限 keeps at least one grant per staff member.
    EXPECT_GE(count(QStringLiteral("SELECT COUNT(*) FROM 资产查看权限")), o.staff);
}

TEST_F(GeneratedData, BulkRowsKeepTheirValuesWhateverTheirText)
{
    // The texts hold quotes, a backslash, braces, the word NULL, an empty string, padding spaces
    // and an apostrophe. Each must come back exactly as written.
    const QStringList texts = {QStringLiteral("a\"b"), QStringLiteral("c\\d"), QStringLiteral("{e,f}"),
                               QStringLiteral("NULL"), QString(""), QStringLiteral(" g "), QStringLiteral("资产'1")};
    BulkInserter rows(db, QStringLiteral("附属设备"),
                      {QStringLiteral("编号"), QStringLiteral("备注"), QStringLiteral("数量"), QStringLiteral("入帐日期")});
    for (qsizetype i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(rows.add({QStringLiteral("FS%1").arg(i), texts.at(i), 0.25 * double(i),
                              QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))}))
            << db.firstErrorText().toStdString();
    // A row of empty QVariants must be stored as NULLs, not as empty text or zero.
    ASSERT_TRUE(rows.add({QStringLiteral("FSN"), QVariant(), QVariant(), QVariant()}));
    // flush is called before reading, so every added row is written.
    ASSERT_TRUE(rows.flush()) << db.firstErrorText().toStdString();
    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 编号, 备注, 数量, 入帐日期 FROM 附属设备 ORDER BY ID")));
    ASSERT_EQ(rs.recordCount(), texts.size() + 1);
    rs.moveFirst();
    for (qsizetype i = 0; i < texts.size(); ++i, rs.moveNext()) {
        EXPECT_EQ(rs.text(0), QStringLiteral("FS%1").arg(i));
        // The empty string must stay a non-NULL value.
        EXPECT_FALSE(rs.value(1).isNull()) << i;
        EXPECT_EQ(rs.text(1), texts.at(i)) << i;
        EXPECT_DOUBLE_EQ(rs.value(2).toDouble(), 0.25 * double(i));
        EXPECT_EQ(rs.value(3).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))) << i;
    }
    // After the loop the recordset rests on the FSN row, the last one added.
    EXPECT_TRUE(rs.value(1).isNull());
    EXPECT_TRUE(rs.value(2).isNull());
    EXPECT_TRUE(rs.value(3).isNull());
}

}  // namespace
