// Schema versions: a database made by the first version, upgraded, equals a
// new one; a newer database and a failing step change nothing; an upgrade
// that meets another session runs again; wbsetup upgrades an existing
// database.
#include "support/TestDatabase.h"

#include "assets/AssetListData.h"
#include "core/DatabaseSetup.h"
#include "database/DemoData.h"
#include "database/GeneratedData.h"
#include "database/Schema.h"
#include "masterdata/GoodsData.h"
#include "platform/text/Paths.h"
#include "queries/DocumentQueryData.h"
#include "queries/StockStatusData.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <set>

namespace {

QString join(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n'));
}

class SchemaUpgradeTest : public TestDatabase {
protected:
    bool withSchema() const override { return false; }

    // A home made by the build before versions were recorded: the first
    // version's steps and the demo data.
    void makeVersionOne()
    {
        const SchemaUpgrade made = UpgradeSchema(db, 1);
        ASSERT_EQ(made.outcome, SchemaUpgrade::Outcome::Upgraded) << made.error.toStdString();
        QString error;
        ASSERT_TRUE(LoadDemoData(db, &error)) << error.toStdString();
        ASSERT_EQ(version(), 1);
    }
    void makeCurrent()
    {
        QString error;
        ASSERT_TRUE(CreateSchema(db, &error)) << error.toStdString();
        ASSERT_TRUE(LoadDemoData(db, &error)) << error.toStdString();
    }
    int version()
    {
        QString error;
        const int v = DatabaseSchemaVersion(db, &error);
        EXPECT_GE(v, 0) << error.toStdString();
        return v;
    }
    QString describe(ConnectionObject& connection)
    {
        QString error;
        const QStringList lines = DescribeSchema(connection, &error);
        EXPECT_FALSE(lines.isEmpty()) << error.toStdString();
        return join(lines);
    }
    // The shape of a database made new by the steps.
    QString newDatabase(const std::vector<SchemaStep>& steps)
    {
        ScratchDatabase fresh;
        QString error;
        EXPECT_TRUE(fresh.setUp(&error, false)) << error.toStdString();
        const SchemaUpgrade made = UpgradeSchema(fresh.db, steps.back().version, steps);
        EXPECT_EQ(made.outcome, SchemaUpgrade::Outcome::Upgraded) << made.error.toStdString();
        return describe(fresh.db);
    }
    int count(const QString& sql)
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(sql)) << sql.toStdString() << ": " << db.firstErrorText().toStdString();
        return rs.value(0).toInt();
    }
    int staff() { return count(QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息")); }
};

TEST_F(SchemaUpgradeTest, VersionOneUpgradedEqualsANewDatabase)
{
    const int current = CurrentSchemaVersion();
    std::set<int> versions;
    for (const SchemaStep& step : SchemaSteps())
        versions.insert(step.version);
    ASSERT_GE(current, 2);
    EXPECT_EQ(int(versions.size()), current) << "versions 1 to the current one, without a gap";

    // The program's steps, and the same with later steps of every kind.
    std::vector<SchemaStep> later = SchemaSteps();
    const QString view = QStringLiteral("SELECT 公司信息.编号 AS 公司编号, 部门信息.编号 AS 部门编号%1 FROM 部门信息 "
                                        "JOIN 公司信息 ON 公司信息.编号 = 部门信息.上级");
    later.push_back(
        {current + 1,
         {addColumn(QStringLiteral("公司信息"), col("简称", ColType::Text)),
          addColumn(QStringLiteral("部门信息"), {QStringLiteral("电话"), ColType::Text, false, true, QStringLiteral("''")}),
          addColumn(QStringLiteral("仓库信息"), {QStringLiteral("条码"), ColType::Text, true, false, QString()}),
          addIndex(QStringLiteral("商品信息"), {QStringLiteral("上级"), QStringLiteral("级别")}),
          addView(QStringLiteral("公司部门"), view.arg(QString())),
          addStatement(QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES (?, ?)"),
                       {QStringLiteral("80009"), QStringLiteral("退货仓")})}});
    later.push_back({current + 2, {addView(QStringLiteral("公司部门"), view.arg(QStringLiteral(", 部门信息.名称")))}});

    struct Case {
        const char* name;
        const std::vector<SchemaStep>* steps;
        QString probe;  // a count after the upgrade
        int expected;
    };
    const Case cases[] = {
        {"the program's steps", &SchemaSteps(), QStringLiteral("SELECT COUNT(*) AS n FROM 仓库信息"), 1},
        // the added warehouse, and the department through the replaced view
        {"later steps of every kind", &later,
         QStringLiteral("SELECT (SELECT COUNT(*) FROM 仓库信息) + (SELECT COUNT(名称) FROM 公司部门) AS n"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDatabase home;
        QString error;
        ASSERT_TRUE(home.setUp(&error, false)) << error.toStdString();
        db = home.db;
        EXPECT_EQ(version(), 0);
        makeVersionOne();
        if (HasFatalFailure())
            return;
        EXPECT_FALSE(describe(db).contains(QString::fromUtf8(kSchemaVersionTable)));

        const int to = c.steps->back().version;
        const SchemaUpgrade upgrade = UpgradeSchema(db, to, *c.steps);
        EXPECT_EQ(upgrade.outcome, SchemaUpgrade::Outcome::Upgraded) << upgrade.error.toStdString();
        EXPECT_EQ(upgrade.from, 1);
        EXPECT_EQ(version(), to);
        EXPECT_EQ(describe(db), newDatabase(*c.steps));
        EXPECT_EQ(staff(), 2);  // the data stays
        EXPECT_EQ(count(c.probe), c.expected);
        EXPECT_EQ(UpgradeSchema(db, to, *c.steps).outcome, SchemaUpgrade::Outcome::Current);
        db = ConnectionObject();
    }
}

// A database the program cannot bring up to date is left exactly as it was.
TEST_F(SchemaUpgradeTest, RefusedOrFailedUpgradeChangesNothing)
{
    const int current = CurrentSchemaVersion();
    std::vector<SchemaStep> faulty = SchemaSteps();
    faulty.push_back({current + 1,
                      {addTable({QStringLiteral("新表"), {col("ID", ColType::Identity), col("编号", ColType::Text)}}),
                       addStatement(QStringLiteral("INSERT INTO 无此表 (编号) VALUES (?)"), {QStringLiteral("1")})}});
    struct Case {
        const char* name;
        int startAt;  // 1 or the current version
        int newerBy;  // recorded versions above the program's
        const std::vector<SchemaStep>* steps;
        SchemaUpgrade::Outcome outcome;
    };
    const Case cases[] = {
        {"newer database", current, 1, &SchemaSteps(), SchemaUpgrade::Outcome::Newer},
        {"failing step after the first version", 1, 0, &faulty, SchemaUpgrade::Outcome::Failed},
        {"failing step on a current database", current, 0, &faulty, SchemaUpgrade::Outcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDatabase scratch;
        QString error;
        ASSERT_TRUE(scratch.setUp(&error, false)) << error.toStdString();
        db = scratch.db;
        if (c.startAt == 1)
            makeVersionOne();
        else
            makeCurrent();
        if (HasFatalFailure())
            return;
        if (c.newerBy) {
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {current + c.newerBy}));
        }
        const QString before = describe(db);
        const int startVersion = version();

        const SchemaUpgrade upgrade = UpgradeSchema(db, c.steps->back().version, *c.steps);
        EXPECT_EQ(upgrade.outcome, c.outcome);
        EXPECT_EQ(upgrade.from, startVersion);
        EXPECT_FALSE(upgrade.error.isEmpty());
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(describe(db), before);
        EXPECT_EQ(version(), startVersion);
        EXPECT_EQ(staff(), 2);
        db = ConnectionObject();
    }
}

// An upgrade whose step meets another session (a deadlock, a serialization
// failure) is rolled back and runs again from its start, as a desk's write
// does: the second try upgrades the database, each step once.
TEST_F(SchemaUpgradeTest, AnUpgradeThatMeetsAnotherSessionRunsAgain)
{
    makeCurrent();
    if (HasFatalFailure())
        return;
    const int current = CurrentSchemaVersion();
    int tries = 0;
    std::vector<SchemaStep> steps = SchemaSteps();
    steps.push_back(
        {current + 1,
         {addStatement(QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES (?, ?)"),
                       {QStringLiteral("80009"), QStringLiteral("退货仓")}),
          addRoutine([&](ConnectionObject& c, QString*) {
              if (++tries > 1)
                  return true;
              // The engine's words for a clash: PostgreSQL's serialization
              // failure; on SQLite, where another session is only ever met
              // at BEGIN, its "database is locked", raised by a trigger.
              if (c.isPostgres())
                  return c.execute(QStringLiteral(
                      "DO $$ BEGIN RAISE EXCEPTION 'clash' USING ERRCODE = 'serialization_failure'; END $$"));
              return c.execute(QStringLiteral("CREATE TEMP TABLE clash (x INTEGER)"))
                     && c.execute(QStringLiteral("CREATE TEMP TRIGGER clash_raised BEFORE INSERT ON clash "
                                                 "BEGIN SELECT RAISE(ABORT, 'database is locked'); END"))
                     && c.execute(QStringLiteral("INSERT INTO clash (x) VALUES (1)"));
          })}});

    const SchemaUpgrade upgrade = UpgradeSchema(db, current + 1, steps);
    EXPECT_EQ(upgrade.outcome, SchemaUpgrade::Outcome::Upgraded) << upgrade.error.toStdString();
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(version(), current + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 仓库信息 WHERE 编号 = '80009'")), 1);
}

// A staff name is a login name, unique from version 12 on. A database whose
// staff share names is not upgraded: the administrator is told which names
// and employees to rename, and the database stays as it was; renamed, it is
// upgraded, and a second employee of a name is refused from then on.
TEST_F(SchemaUpgradeTest, RepeatedStaffNamesAreNamedAndTheDatabaseStaysAsItWas)
{
    const SchemaUpgrade made = UpgradeSchema(db, 11);
    ASSERT_EQ(made.outcome, SchemaUpgrade::Outcome::Upgraded) << made.error.toStdString();
    QString error;
    ASSERT_TRUE(LoadDemoData(db, &error)) << error.toStdString();
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 级别) VALUES ('1000003', '仓管员', 1), "
                                          "('1000004', '仓管员', 1), ('1000005', 'admin', 1), ('1000006', NULL, 1), "
                                          "('1000007', NULL, 1)")))
        << db.firstErrorText().toStdString();
    const QString before = describe(db);

    const SchemaUpgrade refused = UpgradeSchema(db);
    EXPECT_EQ(refused.outcome, SchemaUpgrade::Outcome::Failed);
    const QString lines[] = {
        QStringLiteral("员工姓名即登录名，不能重复，但以下姓名有多个员工在用：\r\n"),
        QStringLiteral("\r\n“admin”：编号1000001、1000005\r\n"),
        QStringLiteral("\r\n“仓管员”：编号1000002、1000003、1000004\r\n"),
        QStringLiteral("\r\n请先把这些员工改为各不相同的姓名（可用升级前的程序或数据库管理工具修改），然后重新启动本程序。"),
    };
    EXPECT_TRUE(refused.error.startsWith(lines[0])) << refused.error.toStdString();
    EXPECT_TRUE(refused.error.contains(lines[1])) << refused.error.toStdString();
    EXPECT_TRUE(refused.error.contains(lines[2])) << refused.error.toStdString();
    EXPECT_TRUE(refused.error.endsWith(lines[3])) << refused.error.toStdString();
    EXPECT_EQ(refused.error.count(QStringLiteral("\r\n")), 3);  // a line for each name, none for the NULL ones
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(describe(db), before);
    EXPECT_EQ(version(), 11);
    EXPECT_EQ(staff(), 7);

    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 员工信息 SET 名称 = 名称 || 编号 WHERE 编号 IN ('1000003', '1000004', "
                                          "'1000005')")));
    const SchemaUpgrade upgrade = UpgradeSchema(db);
    EXPECT_EQ(upgrade.outcome, SchemaUpgrade::Outcome::Upgraded) << upgrade.error.toStdString();
    EXPECT_EQ(version(), CurrentSchemaVersion());
    EXPECT_EQ(staff(), 7);
    EXPECT_FALSE(db.execute(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 级别) VALUES ('1000008', '仓管员', 1)")));
    EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 级别) VALUES ('1000008', NULL, 1)")));
}

// A staff number names one employee, unique from version 13 on, as names
// are from 12: a database whose staff share numbers is not upgraded, and the
// administrator is told which; an empty number, as another tool may have
// stored it, is none and repeats freely.
TEST_F(SchemaUpgradeTest, RepeatedStaffNumbersAreNamedAndTheDatabaseStaysAsItWas)
{
    const SchemaUpgrade made = UpgradeSchema(db, 12);
    ASSERT_EQ(made.outcome, SchemaUpgrade::Outcome::Upgraded) << made.error.toStdString();
    QString error;
    ASSERT_TRUE(LoadDemoData(db, &error)) << error.toStdString();
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 工号, 级别) VALUES "
                                          "('1000003', '甲', '100001', 1), ('1000004', '乙', '', 1), "
                                          "('1000005', '丙', '', 1), ('1000006', '丁', NULL, 1), "
                                          "('1000007', '戊', NULL, 1)")))
        << db.firstErrorText().toStdString();
    const QString before = describe(db);

    const SchemaUpgrade refused = UpgradeSchema(db);
    EXPECT_EQ(refused.outcome, SchemaUpgrade::Outcome::Failed);
    EXPECT_EQ(refused.error, QStringLiteral("员工工号不能重复，但以下工号有多个员工在用：\r\n“100001”：编号1000001、1000003\r\n"
                                            "请先把这些员工改为各不相同的工号（可用升级前的程序或数据库管理工具修改），"
                                            "然后重新启动本程序。"));
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(describe(db), before);
    EXPECT_EQ(version(), 12);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息 WHERE 工号 = ''")), 2);

    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 员工信息 SET 工号 = '100003' WHERE 编号 = '1000003'")));
    const SchemaUpgrade upgrade = UpgradeSchema(db);
    EXPECT_EQ(upgrade.outcome, SchemaUpgrade::Outcome::Upgraded) << upgrade.error.toStdString();
    EXPECT_EQ(version(), CurrentSchemaVersion());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息 WHERE 工号 IS NULL")), 4);
    EXPECT_FALSE(db.execute(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 工号, 级别) VALUES ('1000008', '己', '100003', 1)")));
    EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 工号, 级别) VALUES ('1000008', '己', NULL, 1)")));
}

// wbsetup, as a user runs it, on a home made by the first version.
TEST_F(SchemaUpgradeTest, WbsetupUpgradesAnExistingDatabase)
{
    const QString wbsetup = QCoreApplication::applicationDirPath() + QStringLiteral("/wbsetup");
    ASSERT_TRUE(QFile::exists(wbsetup)) << "build wbsetup first";
    struct Case {
        const char* name;
        bool embeddedOnly;
        QStringList args;
    };
    const Case cases[] = {
        {"server", false,
         {QStringLiteral("server"), QStringLiteral("--server"), scratch().server(), QStringLiteral("--login"),
          scratch().login(), QStringLiteral("--database"), QStringLiteral("CATALOG")}},
        {"demo", true, {QStringLiteral("demo"), QStringLiteral("--database"), QStringLiteral("CATALOG")}},
    };
    for (const Case& c : cases) {
        if (c.embeddedOnly && isPostgres())
            continue;
        SCOPED_TRACE(c.name);
        ScratchDatabase home;
        QString error;
        ASSERT_TRUE(home.setUp(&error, false)) << error.toStdString();
        db = home.db;
        makeVersionOne();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WriteClientFile({home.server(), home.login(), home.password(), home.catalog}));
        QStringList args = c.args;
        args.replaceInStrings(QStringLiteral("CATALOG"), home.catalog);

        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WAREBOOK_DB_PASSWORD"), home.password());
        tool.setProcessEnvironment(env);
        tool.start(wbsetup, args);
        ASSERT_TRUE(tool.waitForFinished(120000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        EXPECT_EQ(version(), CurrentSchemaVersion());
        EXPECT_EQ(staff(), 2);  // no second set of demo data
        db = ConnectionObject();
    }
}

// The program's own preparation, on an existing database and on a newer one.
TEST_F(SchemaUpgradeTest, PrepareDatabaseUpgradesAndRefusesNewer)
{
    const ClientConfigRecord config{scratch().server(), scratch().login(), scratch().password(), scratch().catalog};
    makeVersionOne();
    QString error;
    ASSERT_TRUE(PrepareDatabase(config, true, &error)) << error.toStdString();
    EXPECT_EQ(version(), CurrentSchemaVersion());
    EXPECT_EQ(staff(), 2);

    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {CurrentSchemaVersion() + 1}));
    const QString before = describe(db);
    EXPECT_FALSE(PrepareDatabase(config, true, &error));
    EXPECT_TRUE(error.contains(QString::number(CurrentSchemaVersion() + 1))) << error.toStdString();
    EXPECT_EQ(describe(db), before);
}

// The lists the indexes of versions 9 and 10 serve give the same rows in
// the same order on a database with rows that gains them by its upgrade,
// the category's assets, the stock status and the goods of a warehouse also
// as they were listed before.
TEST_F(SchemaUpgradeTest, ListIndexesKeepTheListsRowsAndOrder)
{
    GenerateOptions o;
    o.goods = 3000;
    o.batches = 600;
    o.staff = 4;
    o.companies = 2;
    o.warehouses = 3;
    o.packages = 2;
    o.partners = 6;
    o.topCategories = 2;
    o.categoryFanout = 2;
    o.documentLines = 3000;
    o.assets = 600;
    const SchemaUpgrade made = UpgradeSchema(db, 8);
    ASSERT_EQ(made.outcome, SchemaUpgrade::Outcome::Upgraded) << made.error.toStdString();
    QString error;
    ASSERT_TRUE(GenerateData(db, o, &error)) << error.toStdString();

    // A top-level category with every category below it.
    QStringList subtree;
    for (int c = 0; c < GeneratedCategoryCount(o); ++c)
        for (const QString& parent : QStringList{GeneratedCategoryCode(0)} + subtree)
            if (GeneratedCategoryParent(o, c) == parent) {
                subtree << GeneratedCategoryCode(c);
                break;
            }
    ASSERT_FALSE(subtree.isEmpty());
    const QString admin = GeneratedStaffCode(0);
    const BoundQuery stock = StockStatusAll(db.dialect(), admin);
    // A user who sees one warehouse of three: the stock status's visibility
    // clause keeps some batches and leaves the others out.
    const QString oneWarehouse = QStringLiteral("T1");
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES (?, ?)"),
                           {GeneratedWarehouseCode(1), oneWarehouse}));
    const BoundQuery someStock = StockStatusAll(db.dialect(), oneWarehouse);
    // The stock status as written before it looked the user's warehouses up
    // once: a look-up for every batch.
    const auto formerStock = [this](QString sql) {
        return sql.replace(QStringLiteral("AND ") +
                               db.dialect().inSubquery(QStringLiteral("仓库编号"),
                                                       QStringLiteral("SELECT 仓库编号 FROM 仓库查看权限 WHERE 员工编号 = ?")),
                           QStringLiteral("AND EXISTS (SELECT 仓库编号 FROM 仓库查看权限 WHERE 仓库编号 = 库存状况.仓库编号 "
                                          "AND 员工编号 = ?)"));
    };
    ASSERT_NE(formerStock(stock.sql), stock.sql);
    const BoundQuery assets = AssetNodeListing(QStringLiteral("资产类别"), GeneratedCategoryCode(0), subtree,
                                                 GeneratedAssetViewer(o));
    const BoundQuery documents = DocumentListQuery(
        1, DocStateFilter::Processed, DocListCriteria{QDate(2025, 1, 1), QDate(2025, 12, 31), QStringLiteral("-1"), 1},
        admin, false);
    // The category listing as it was written before it read the category
    // from the goods item (through the category's own row) and before it
    // looked the user's grants up once (a look-up for every asset).
    QString formerAssets = assets.sql;
    formerAssets.replace(QStringLiteral(" JOIN 商品信息 ON"), QStringLiteral(" LEFT JOIN 商品信息 ON"))
        .replace(QStringLiteral("商品信息.上级 IN"), QStringLiteral("类别信息.编号 IN"))
        .replace(QStringLiteral("CASE 商品信息.上级"), QStringLiteral("CASE 类别信息.编号"))
        .replace(QRegularExpression(QStringLiteral("(固定资产\\.[^ ]+) IN \\(SELECT 部门编号 FROM 资产查看权限 WHERE 员工编号 = \\?\\)")),
                 QStringLiteral("EXISTS (SELECT 部门编号 FROM 资产查看权限 WHERE 部门编号 = \\1 AND 员工编号 = ?)"));
    ASSERT_NE(formerAssets, assets.sql);
    ASSERT_EQ(formerAssets.count(QStringLiteral("EXISTS (SELECT 部门编号 FROM 资产查看权限")), 2);
    // The goods with stock in a warehouse, as listed before from a join of
    // every batch grouped again.
    const BoundQuery picker =
        BuildGoodsListQuery(db.dialect(), GoodsListKind::Opened, QString(), GeneratedWarehouseCode(1), std::nullopt);
    QString formerPicker = picker.sql;
    formerPicker.replace(QStringLiteral(" FROM 商品信息 "),
                         QStringLiteral(" FROM 商品信息 INNER JOIN 库存信息 ON 商品信息.编号 = 库存信息.商品编号 "))
        .replace(QStringLiteral(" AND 商品信息.编号 IN (SELECT 商品编号 FROM 库存信息 WHERE 仓库编号 = ?)"),
                 QStringLiteral(" AND 库存信息.仓库编号 = ?"))
        .replace(QStringLiteral(" ORDER BY 商品信息.ID"),
                 QStringLiteral(" GROUP BY 商品信息.ID, 商品信息.编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, "
                                "商品信息.单价, 商品信息.产地, 商品信息.备注, 商品信息.级别 ORDER BY 商品信息.ID"));
    ASSERT_EQ(formerPicker.count(QStringLiteral("JOIN 库存信息")), 1) << formerPicker.toStdString();
    ASSERT_EQ(formerPicker.count(QStringLiteral("GROUP BY")), 1);
    struct List {
        const char* name;
        QString sql;
        QVariantList values;
        QString formerSql = {};  // read before the upgrade, when not the same
    };
    const List lists[] = {{"stock status", stock.sql, stock.values, formerStock(stock.sql)},
                          {"stock status of one warehouse", someStock.sql, someStock.values, formerStock(someStock.sql)},
                          {"assets of a category and its sub-categories", assets.sql, assets.values, formerAssets},
                          {"a year's stock-in documents", documents.sql, documents.values},
                          {"goods with stock in a warehouse", picker.sql, picker.values, formerPicker}};
    auto rows = [&](const List& list, bool former) {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        const QString sql = former && !list.formerSql.isEmpty() ? list.formerSql : list.sql;
        EXPECT_TRUE(rs.open(sql, list.values)) << db.firstErrorText().toStdString();
        QStringList read;
        for (rs.moveFirst(); rs.hasRow(); rs.moveNext()) {
            QStringList values;
            for (int i = 0; i < rs.fieldCount(); ++i)
                values << rs.text(i);
            read << values.join(QLatin1Char('|'));
        }
        return read;
    };
    std::vector<QStringList> before;
    for (const List& list : lists)
        before.push_back(rows(list, true));

    const SchemaUpgrade upgrade = UpgradeSchema(db);
    ASSERT_EQ(upgrade.outcome, SchemaUpgrade::Outcome::Upgraded) << upgrade.error.toStdString();
    for (size_t i = 0; i < std::size(lists); ++i) {
        SCOPED_TRACE(lists[i].name);
        EXPECT_GT(before[i].size(), 10);
        EXPECT_EQ(rows(lists[i], false), before[i]);
    }
}

}  // namespace
