/*
 * Fills an empty database with the demo's rows. LoadDemoData first writes the company, department,
 * warehouse, staff, rights and approval flow. Then, inside one RunInTransaction call, it writes
 * the goods, the catalogue lists and, when asked, the assets. Each helper returns false at its
 * first failed statement, and the caller reads the reason from firstErrorText. The goods, stock,
 * rights and asset rows name company 20001, department 30001, warehouse 80001 and staff 1000001
 * and 1000002 by code, so the helpers must run after LoadDemoData has inserted those rows.
 * LoadCatalogDemoRows and insertDemoAssets check DatabaseSchemaVersion and write nothing on a home
 * older than their tables.
 */
#include "database/DemoData.h"

#include "database/Schema.h"

#include "platform/data/Transaction.h"
#include "platform/text/Md5Digest.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>

namespace {
// Every permission code the rights tree can hand out.
QString AllPermissionCodes()
{
    // Builds the codes 1 to 300, joins them with '$' and wraps the result in '$' at both ends,
    // giving "$1$2$…$300$" so that every code, the first and last included, sits between two
    // dollar signs; the keeper's hand-written "$1$27$52$56$" below uses the same form.
    QStringList codes;
    for (int code = 1; code <= 300; ++code)
        codes << QString::number(code);
    return QLatin1Char('$') + codes.join(QLatin1Char('$')) + QLatin1Char('$');
}

// Partners with their groups, stock movement methods and the small lists
// that the master-data windows keep.
bool LoadCatalogDemoRows(ConnectionObject& db)
{
    // A home of an older schema has no such tables yet.
    if (DatabaseSchemaVersion(db) < 3)
        return true;
    // One statement bound once per row, the nine values in column order. Groups are the rows with
    // 上级 "0" and 级别 0; each partner of 级别 1 names its group's code as 上级, so 150003 sits under
    // 150001 and 150004 under 150002.
    const QString partner = QStringLiteral(
        "INSERT INTO 供应商信息(编号,名称,简称,联系人,手机,电话,地址,上级,级别) VALUES(?,?,?,?,?,?,?,?,?)");
    const QList<QVariantList> partners = {
        {QStringLiteral("150001"), QStringLiteral("供应商"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QStringLiteral("0"), 0},
        {QStringLiteral("150002"), QStringLiteral("客户"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QStringLiteral("0"), 0},
        {QStringLiteral("150003"), QStringLiteral("华东五金有限公司"), QStringLiteral("HDWJYXGS"), QStringLiteral("王经理"),
         QStringLiteral("13800000001"), QStringLiteral("021-5550001"), QStringLiteral("上海市浦东新区"),
         QStringLiteral("150001"), 1},
        {QStringLiteral("150004"), QStringLiteral("北方商贸"), QStringLiteral("BFSM"), QStringLiteral("李女士"),
         QStringLiteral("13900000002"), QStringLiteral("010-5550002"), QStringLiteral("北京市朝阳区"),
         QStringLiteral("150002"), 1},
    };
    // Stops at the first failed insert and returns false; the reason stays with the connection for
    // the caller's firstErrorText.
    for (const QVariantList& row : partners)
        if (!db.execute(partner, row))
            return false;
    // 类型 is 1 for the two 入库 rows and 0 for the two 出库 rows; 预置 is 1 on the first two rows only,
    // the same values the generator's kMethods gives these names.
    const QString method = QStringLiteral("INSERT INTO 操作方式(编号,名称,类型,预置) VALUES(?,?,?,?)");
    const QList<QVariantList> methods = {{QStringLiteral("160001"), QStringLiteral("采购入库"), 1, 1},
                                         {QStringLiteral("160002"), QStringLiteral("领用出库"), 0, 1},
                                         {QStringLiteral("160003"), QStringLiteral("其他入库"), 1, 0},
                                         {QStringLiteral("160004"), QStringLiteral("其他出库"), 0, 0}};
    for (const QVariantList& row : methods)
        if (!db.execute(method, row))
            return false;
    // Plain C strings, so the list can be a constant array; each is turned into a QString with
    // fromUtf8 because the literals hold UTF-8 Chinese text.
    struct ListRow {
        const char* table;
        const char* code;
        const char* name;
    };
    const ListRow lists[] = {
        {"单位信息", "40001", "个"},     {"单位信息", "40002", "台"},     {"单位信息", "40003", "箱"},
        {"单位信息", "40004", "支"},     {"单位信息", "40005", "包"},     {"单位信息", "40006", "套"},
        {"职务信息", "90001", "系统管理员"}, {"职务信息", "90002", "仓管员"}, {"职务信息", "90003", "经理"},
        {"学历信息", "100001", "本科"},  {"学历信息", "100002", "大专"},  {"籍贯信息", "110001", "北京"},
        {"籍贯信息", "110002", "上海"},  {"使用情况", "50001", "在用"},   {"使用情况", "50002", "闲置"},
        {"资产来源", "70001", "购入"},   {"资产来源", "70002", "捐赠"},   {"资产类别", "60001", "办公设备"},
    };
    // The table name is spliced into the SQL text, since a table cannot be a bound parameter; the
    // names come only from the constant list above, and each table gets only 编号 and 名称.
    for (const ListRow& row : lists)
        if (!db.execute(QStringLiteral("INSERT INTO ") + QString::fromUtf8(row.table) + QStringLiteral("(编号,名称) VALUES(?,?)"),
                        {QString::fromUtf8(row.code), QString::fromUtf8(row.name)}))
            return false;
    return true;
}

// Goods of the demo: two top-level categories (office goods with the number
// prefix "BG") and a sub-category, goods in each, one package, stock of two
// goods in the main warehouse (one of them in two batches). Both demo users
// see both categories.
bool LoadDemoGoods(ConnectionObject& db, QString* error)
{
    // 级别 0 is written into the text, so a category row binds only code, name, parent and 规格; a
    // parent of "0" marks a top-level category, and 13000003 hangs under 13000001.
    const QString category = QStringLiteral("INSERT INTO 商品信息(编号,名称,级别,上级,规格) VALUES(?,?,0,?,?)");
    // 隐藏 is fixed at 0 in the text, so every goods row binds the other twelve values in column
    // order.
    const QString goods = QStringLiteral(
        "INSERT INTO 商品信息(编号,名称,简称,级别,上级,规格,单位,单价,产地,隐藏,备注,上限,下限) "
        "VALUES(?,?,?,?,?,?,?,?,?,0,?,?,?)");
    // Company 20001 and warehouse 80001 are fixed in the text; they are the rows LoadDemoData
    // inserts before this function runs. Each stock row binds goods, invoice number, quantity and
    // price.
    const QString stock = QStringLiteral(
        "INSERT INTO 库存信息(公司编号,仓库编号,商品编号,发票号,数量,单价) VALUES('20001','80001',?,?,?,?)");
    // One row per item of a package: 包裹编号 is the package's goods code, 物品编号 the item, and 数量 may
    // be a fraction, as the half package of paper shows.
    const QString line = QStringLiteral("INSERT INTO 包裹信息(包裹编号,物品编号,数量,摘要) VALUES(?,?,?,?)");
    // A default QVariant binds as SQL NULL for the optional columns.
    const QVariant none;
    // Order matters: categories precede the goods that name them as 上级, and the package goods
    // 13000009 precedes its lines. The last entry runs with no values and sets 商品权限 on every
    // employee row present at that point.
    const QList<QPair<QString, QVariantList>> statements = {
        {category, {"13000001", "办公用品", "0", "BG"}},
        {category, {"13000002", "电脑配件", "0", none}},
        {category, {"13000003", "纸张", "13000001", none}},
        {goods, {"BG13000004", "签字笔", "qzb", 1, "13000001", "0.5mm 黑色", "支", 2.5, "上海", "日常办公", 500, 50}},
        {goods, {"BG13000005", "订书机", "dsj", 1, "13000001", "12号", "个", 18, "宁波", none, 0, 0}},
        {goods, {"13000006", "无线鼠标", "wxsb", 1, "13000002", "M185", "个", 79, "苏州", none, 100, 10}},
        {goods, {"13000007", "键盘", "jp", 1, "13000002", "K120", "个", 99, "苏州", none, 0, 0}},
        {goods, {"13000008", "A4复印纸", "A4fyz", 1, "13000003", "70g 500张", "包", 22.8, none, none, 0, 0}},
        {goods, {"13000009", "新员工办公包", "xygbgb", 2, "13000001", none, "套", 0, none, "入职领用", none, none}},
        {line, {"13000009", "BG13000004", 2, none}},
        {line, {"13000009", "BG13000005", 1, none}},
        {line, {"13000009", "13000008", 0.5, "半包"}},
        {stock, {"BG13000004", "A-01", 120, 2.3}},
        {stock, {"BG13000004", "A-02", 80, 2.4}},
        {stock, {"13000006", "", 15, 75}},
        {QStringLiteral("UPDATE 员工信息 SET 商品权限 = ',13000001,13000002'"), {}},
    };
    // A database of an older version has no package contents yet.
    const bool packages = db.database().tables(QSql::Tables).contains(QStringLiteral("包裹信息"));
    // Package lines are recognised by comparing the SQL text with `line` and skipped when the
    // table is absent; every other statement runs.
    for (const auto& s : statements) {
        if (s.first == line && !packages)
            continue;
        // On the first failure the error text is copied only when the caller passed a pointer;
        // LoadDemoData passes nullptr and reads firstErrorText itself.
        if (!db.execute(s.first, s.second)) {
            if (error)
                *error = db.firstErrorText();
            return false;
        }
    }
    return true;
}

// Assets of the fixed-asset edition: five assets of the demo goods in the
// demo company and its department (one awaiting review, one cleared), an
// accessory, a custom item, a loan, a repair, a transfer and the clearing.
// Their depreciation shows every method: straight line over three years,
// the sum of the years' digits, none for the staplers, double declining
// balance over five years.
// The administrator sees the company and the department.
bool insertDemoAssets(ConnectionObject& db)
{
    // A home of an older schema has no asset tables yet.
    if (DatabaseSchemaVersion(db) < 6)
        return true;
    const QVariant none;
    // at and day parse ISO text such as "2026-01-05T09:30:00" and "2026-01-05" into the QDateTime
    // and QDate values that the date columns take.
    auto at = [](const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); };
    auto day = [](const char* text) { return QDate::fromString(QString::fromLatin1(text), Qt::ISODate); };
    // Company 20001, registrar 1000001 and storage place 80001 are fixed in the text, so each
    // asset row binds the other 22 values in column order.
    const QString asset = QStringLiteral(
        "INSERT INTO 固定资产(资产编号,公司编号,状态,登记日期,登记人员编号,物品编号,资产规格,生产厂家,供应商,出厂日期,"
        "资产数量,资产单价,资产总价,使用部门编号,存放地点编号,使用人编号,使用情况编号,资产来源,入帐日期,过保日期,操作时间,"
        "预计使用年限,折旧方式,净残值,备注) VALUES(?,'20001',?,?,'1000001',?,?,?,?,?,?,?,?,?,'80001',?,?,?,?,?,?,?,?,?,?)");
    // 资产总价 is 数量 × 单价 in each row, e.g. two staplers at 18 give 36. The loan, repair, transfer and
    // clearing name assets 3, 2, 1 and 4 by number, so they follow the asset inserts in the list.
    const QList<QPair<QString, QVariantList>> statements = {
        {asset,
         {"GDZC2026000001", 1, at("2026-01-05T09:30:00"), "13000006", "M185", "罗技", "华东五金有限公司",
          day("2025-10-01"), 1, 79, 79, "30001", "1000002", "50001", "70001", day("2026-01-05"), day("2027-01-05"),
          at("2026-01-05T09:30:00"), 3, 1, 4, "仓库收发台使用"}},
        {asset,
         {"GDZC2026000002", 1, at("2026-01-05T09:40:00"), "13000007", "K120", "罗技", "华东五金有限公司",
          day("2025-09-15"), 1, 99, 99, "30001", "1000002", "50001", "70001", day("2026-01-05"), day("2027-01-05"),
          at("2026-01-05T09:40:00"), 3, 2, 5, "配无线鼠标一只"}},
        // Used by the company as a whole.
        {asset,
         {"GDZC2026000003", 1, at("2026-02-10T14:00:00"), "BG13000005", "12号", "得力", none, day("2025-12-01"), 2, 18,
          36, "20001", none, "50002", "70002", day("2026-02-10"), none, at("2026-02-10T14:00:00"), 5, 0, 0, none}},
        {asset,
         {"GDZC2026000004", 3, at("2025-03-01T10:00:00"), "13000006", "M185", "罗技", "华东五金有限公司",
          day("2024-12-01"), 1, 75, 75, "30001", none, "50002", "70001", day("2025-03-01"), day("2026-03-01"),
          at("2026-03-02T16:00:00"), 3, 1, 4, "损坏报废"}},
        // A new purchase awaiting review.
        {asset,
         {"GDZC2026000005", 0, at("2026-03-10T15:20:00"), "13000007", "K120", "罗技", "华东五金有限公司",
          day("2026-02-01"), 1, 99, 99, "30001", none, "50002", "70001", day("2026-03-10"), day("2027-03-10"),
          at("2026-03-10T15:20:00"), 5, 3, 5, none}},
        {QStringLiteral("INSERT INTO 资产查看权限(部门编号,员工编号) VALUES(?,?)"), {"20001", "1000001"}},
        {QStringLiteral("INSERT INTO 资产查看权限(部门编号,员工编号) VALUES(?,?)"), {"30001", "1000001"}},
        {QStringLiteral("INSERT INTO 附属设备(编号,主资产编号,物品编号,入帐日期,数量,单价,备注,过保日期) VALUES(?,?,?,?,?,?,?,?)"),
         {"FSZC0000000001", "GDZC2026000002", "13000006", day("2026-01-05"), 1, 79, "随键盘配发", day("2027-01-05")}},
        {QStringLiteral("INSERT INTO 自定数据(资产编号,自定编号,自定名称,自定数据) VALUES(?,?,?,?)"),
         {"GDZC2026000001", "ZDY0000001", "资产标签", "已贴 2026-01-06"}},
        {QStringLiteral("INSERT INTO 资产借还信息(编号,资产编号,借出日期,借出部门,借出人,批准人,拟还日期,借用部门,借用数量,借用人,"
                        "借出备注,已还数量,是否归还) VALUES(?,?,?,?,?,?,?,?,?,?,?,0,0)"),
         {"ZCJY20260301001", "GDZC2026000003", day("2026-03-01"), "演示公司", QString::fromUtf8(kDemoAdmin.name),
          QString::fromUtf8(kDemoAdmin.name), day("2026-03-15"), "仓储部", 1, QString::fromUtf8(kDemoKeeper.name),
          "盘点装订用"}},
        {QStringLiteral("INSERT INTO 维修信息(资产编号,修理日期,修理原因,修理费用,修理描述,申请人,备注,登记时间,部门编号) "
                        "VALUES(?,?,?,?,?,?,?,?,?)"),
         {"GDZC2026000002", day("2026-02-20"), "按键失灵", 15, "更换空格键", QString::fromUtf8(kDemoKeeper.name), none,
          at("2026-02-20T11:00:00"), "30001"}},
        {QStringLiteral("INSERT INTO 转移日志(资产编号,原使用人,接收人员,原存放地点,现存放地点,原使用部门,现使用部门,使用情况,操作人员,"
                        "操作时间,备注) VALUES(?,?,?,?,?,?,?,?,?,?,?)"),
         {"GDZC2026000001", QString::fromUtf8(kDemoAdmin.name), QString::fromUtf8(kDemoKeeper.name), "主仓库", "主仓库",
          "演示公司", "仓储部", "在用", QString::fromUtf8(kDemoAdmin.name), at("2026-01-06T10:00:00"), "交仓储部使用"}},
        {QStringLiteral("INSERT INTO 清理日志(资产编号,资产名称,操作人员,操作日期,清理日期,清理方式,清理原因,清理人员) "
                        "VALUES(?,?,?,?,?,?,?,?)"),
         {"GDZC2026000004", "无线鼠标", QString::fromUtf8(kDemoAdmin.name), at("2026-03-02T16:00:00"), day("2026-03-02"),
          "报废", "损坏无法修复", QString::fromUtf8(kDemoKeeper.name)}},
    };
    // Fails at the first statement that fails; LoadDemoAssets and LoadDemoData read the reason
    // from the connection.
    for (const auto& s : statements)
        if (!db.execute(s.first, s.second))
            return false;
    return true;
}

}  // namespace

// Runs the asset inserts directly; unlike LoadDemoData it opens no transaction here. On an older
// home the schema check inside insertDemoAssets returns true with nothing written, so this reports
// success.
bool LoadDemoAssets(ConnectionObject& db, QString* error)
{
    if (insertDemoAssets(db))
        return true;
    if (error)
        *error = db.firstErrorText();
    return false;
}

bool LoadDemoData(ConnectionObject& db, QString* error, bool withAssets)
{
    // An SQL text and its bound values, executed in list order.
    struct Statement {
        QString sql;
        QVariantList values;
    };
    // 级别 1, 离职 0 and 允许登录 1 are fixed in the text; each employee binds nine values, the last two
    // being the password digest and the 权限 code string.
    const QString insertEmployee = QStringLiteral(
        "INSERT INTO 员工信息(编号,工号,名称,级别,上级,职位,离职,店面编号,部门,允许登录,密码,权限) "
        "VALUES(?,?,?,1,?,?,0,?,?,1,?,?)");
    // Company, department and warehouse come first because the employees, viewing rights and flow
    // rows name their codes. The administrator gets every permission code from AllPermissionCodes,
    // the keeper a fixed short list in the same dollar-delimited form.
    const QList<Statement> statements = {
        {QStringLiteral("INSERT INTO 公司信息(编号,名称) VALUES(?,?)"), {QStringLiteral("20001"), QStringLiteral("演示公司")}},
        {QStringLiteral("INSERT INTO 部门信息(编号,名称,上级) VALUES(?,?,?)"),
         {QStringLiteral("30001"), QStringLiteral("仓储部"), QStringLiteral("20001")}},
        {QStringLiteral("INSERT INTO 仓库信息(编号,名称) VALUES(?,?)"), {QStringLiteral("80001"), QStringLiteral("主仓库")}},
        {insertEmployee,
         {QStringLiteral("1000001"), QStringLiteral("100001"), QString::fromUtf8(kDemoAdmin.name), QStringLiteral("20001"),
          QStringLiteral("系统管理员"), QStringLiteral("20001"), QStringLiteral("20001"),
          PasswordDigest(QString::fromUtf8(kDemoAdmin.password)), AllPermissionCodes()}},
        {insertEmployee,
         {QStringLiteral("1000002"), QStringLiteral("100002"), QString::fromUtf8(kDemoKeeper.name), QStringLiteral("30001"),
          QStringLiteral("仓管员"), QStringLiteral("20001"), QStringLiteral("30001"),
          PasswordDigest(QString::fromUtf8(kDemoKeeper.password)), QStringLiteral("$1$27$52$56$")}},
        {QStringLiteral("INSERT INTO 仓库查看权限(仓库编号,员工编号) VALUES(?,?)"), {QStringLiteral("80001"), QStringLiteral("1000001")}},
        {QStringLiteral("INSERT INTO 仓库查看权限(仓库编号,员工编号) VALUES(?,?)"), {QStringLiteral("80001"), QStringLiteral("1000002")}},
        // A purchase entered in 仓储部 waits for the administrator's approval.
        {QStringLiteral("INSERT INTO 流程控制(编号,名称,审批员名称,审批员编号,前审批员编号,新流程类型) VALUES(?,?,?,?,?,?)"),
         {QStringLiteral("LCKZ20260101001"), QStringLiteral("采购审批"), QString::fromUtf8(kDemoAdmin.name),
          QStringLiteral("{1000001$}"), QStringLiteral(""), QStringLiteral("20260101001")}},
        {QStringLiteral("INSERT INTO 流程绑定(流程类型,部门编号,单据类型) VALUES(?,?,?)"),
         {QStringLiteral("20260101001"), QStringLiteral("30001"), 7}},
    };
    // The lambda returns false at the first failed statement, and the && chain then skips the
    // goods, catalogue and asset helpers. LoadDemoGoods gets nullptr because the error text is
    // read once below. With withAssets false the asset step is not evaluated and counts as done.
    const bool loaded = RunInTransaction(db, [&] {
        for (const Statement& s : statements)
            if (!db.execute(s.sql, s.values))
                return false;
        return LoadDemoGoods(db, nullptr) && LoadCatalogDemoRows(db) && (!withAssets || insertDemoAssets(db));
    });
    // Not loaded: the reason its statement failed for.
    if (!loaded && error)
        *error = db.firstErrorText();
    return loaded;
}
