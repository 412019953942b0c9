// The tables of the fixed-asset edition: the register, its change backups,
// accessories, custom items, documents, pictures, loans and the movement logs.
#include "database/Schema.h"

namespace {

// The view 折旧查询: one row per asset in the register (状态 0 awaiting
// review and 1 in use; cleared and deleted assets hold no value any more),
// with its depreciation as of the server's today, counted in months.
//
// An asset depreciates from the month after the month of its 入帐日期: the
// months elapsed are the month boundaries between 入帐日期 and today, at
// most the whole life (12 × 预计使用年限 in whole years). Nothing
// depreciates without a method (折旧方式 1 to 3), a life of at least one
// year, an 入帐日期 in an earlier month, or a 资产总价 above its 净残值.
// With C = 资产总价, S = 净残值, n = life in years and k = months elapsed:
//   1 平均年限法: (C − S) · k / 12n
//   2 年数总和法: year j of the life takes (C − S) · (n − j + 1) / (n(n+1)/2),
//     a twelfth of it each month
//   3 双倍余额递减法: each year but the last two takes 2/n of the value at
//     the start of the year, without regard to S; the last two years (the
//     whole life when it is one or two years) take what is left above S in
//     equal months
// 累计折旧 is that sum rounded to cents and never above C − S; 净值 =
// C − 累计折旧. 月折旧额 is this month's share rounded to cents: the sum
// now less the sum a month earlier, both before rounding (version 8).
// Version 7 took the difference of the two rounded sums, which lets the
// month amounts add up to 累计折旧 but makes a month a cent more or less
// than its share (79 less 4 over 3 years: 2.09 in some months where the
// share is 2.08).
//
// Both computed in the engine's arithmetic: SQLite's floating point rounds
// a share of exactly half a cent either way (0.30 over 60 months gave 0.00,
// where PostgreSQL's decimals give 0.01), and no SQL both engines share
// keeps the powers of 双倍余额递减法 exact. From version 11 the view lists
// the assets with what the figures are computed from, and the program
// computes them exactly (assets/DepreciationData.cpp).
enum class MonthShare { OfRoundedSums, Rounded };

QString depreciationViewSql(const SqlDialect& dialect, MonthShare monthShare)
{
    auto monthNumber = [&](const QString& date) {
        return QStringLiteral("(CAST(%1 AS INTEGER) * 12 + CAST(%2 AS INTEGER))")
            .arg(dialect.formatDate(date, QStringLiteral("yyyy")), dialect.formatDate(date, QStringLiteral("MM")));
    };
    // The sum depreciated after k months (k = 0 when nothing depreciates).
    auto accumulated = [](const QString& k) {
        const QString y = QStringLiteral("(%1 / 12)").arg(k);  // whole years
        const QString r = QStringLiteral("(%1 % 12)").arg(k);  // months of the year begun
        const QString straight = QStringLiteral("(C - S) * %1 / (12 * n)").arg(k);
        const QString digits =
            QStringLiteral("(C - S) * (%1 * n - %1 * (%1 - 1) / 2 + (n - %1) * %2 / 12.0) / (n * (n + 1) / 2)").arg(y, r);
        // The declining years, then the last two (s of them declining first).
        const QString s = QStringLiteral("(CASE WHEN n > 2 THEN n - 2 ELSE 0 END)");
        const QString value = QStringLiteral("C * power(1 - 2.0 / n, %1)").arg(s);
        const QString declining = QStringLiteral("(CASE WHEN %1 < n - 2 THEN C - C * power(1 - 2.0 / n, %1) * "
                                                 "(1 - 2.0 / n * %2 / 12.0) ELSE C - %3 + (%3 - S) * (%4 - 12 * %5) / "
                                                 "(12.0 * (CASE WHEN n > 1 THEN 2 ELSE 1 END)) END)")
                                      .arg(y, r, value, k, s);
        return QStringLiteral("(CASE WHEN %1 <= 0 THEN 0 WHEN 方式 = 1 THEN %2 WHEN 方式 = 2 THEN %3 "
                              "WHEN 方式 = 3 THEN %4 ELSE 0 END)")
            .arg(k, straight, digits, declining);
    };
    auto capped = [](const QString& sum) {
        return QStringLiteral("(CASE WHEN %1 <= 0 THEN 0 WHEN %1 > C - S THEN C - S ELSE %1 END)").arg(sum);
    };
    // Months elapsed, at most the life; 0 when nothing depreciates.
    auto months = [](const QString& m) {
        return QStringLiteral("(CASE WHEN 方式 NOT IN (1, 2, 3) OR n < 1 OR C <= S OR %1 IS NULL OR %1 <= 0 THEN 0 "
                              "WHEN %1 > 12 * n THEN 12 * n ELSE %1 END)")
            .arg(m);
    };
    const QString base = QStringLiteral(
        "SELECT a.资产编号 AS 资产编号, g.名称 AS 资产名称, a.资产规格 AS 规格, a.物品编号 AS 物品编号, "
        "g.上级 AS 类别编号, k.名称 AS 类别名称, a.使用部门编号 AS 部门编号, COALESCE(d.名称, c.名称) AS 部门名称, "
        "a.登记日期 AS 登记日期, a.入帐日期 AS 入账日期, a.预计使用年限 AS 预计使用年限, "
        "COALESCE(a.资产总价, 0) AS C, COALESCE(a.净残值, 0) AS S, COALESCE(a.折旧方式, -1) AS 方式, "
        "(CASE WHEN a.预计使用年限 >= 1 THEN CAST(FLOOR(a.预计使用年限) AS INTEGER) ELSE 0 END) AS n, "
        "(%1 - %2) AS m, %3 AS 计算日期 "
        "FROM 固定资产 a LEFT JOIN 商品信息 g ON g.编号 = a.物品编号 LEFT JOIN 商品信息 k ON k.编号 = g.上级 "
        "LEFT JOIN 部门信息 d ON d.编号 = a.使用部门编号 LEFT JOIN 公司信息 c ON c.编号 = a.使用部门编号 "
        "WHERE a.状态 IN (0, 1)")
                             .arg(monthNumber(dialect.now()), monthNumber(QStringLiteral("a.入帐日期")),
                                  dialect.dateText(dialect.now()));
    const QString elapsed = QStringLiteral("SELECT b.*, %1 AS k1, %2 AS k0 FROM (%3) b")
                                .arg(months(QStringLiteral("m")), months(QStringLiteral("m - 1")), base);
    // U1 and U0: the sums now and a month earlier, before rounding.
    const QString sums = QStringLiteral("SELECT e.*, %1 AS U1, %2 AS U0 FROM (%3) e")
                             .arg(capped(accumulated(QStringLiteral("k1"))), capped(accumulated(QStringLiteral("k0"))),
                                  elapsed);
    const QString month = monthShare == MonthShare::Rounded ? QStringLiteral("ROUND(U1 - U0, 2)")
                                                            : QStringLiteral("ROUND(ROUND(U1, 2) - ROUND(U0, 2), 2)");
    return QStringLiteral(
               "SELECT 资产编号, 资产名称, 规格, 物品编号, 类别编号, 类别名称, 部门编号, 部门名称, 登记日期, 入账日期, "
               "C AS 资产总价, S AS 净残值, 预计使用年限, "
               "(CASE 方式 WHEN 0 THEN '不计提折旧' WHEN 1 THEN '平均年限法' WHEN 2 THEN '年数总和法' "
               "WHEN 3 THEN '双倍余额递减法' END) AS 折旧方式, "
               "k1 AS 已提月数, %1 AS 月折旧额, ROUND(U1, 2) AS 累计折旧, C - ROUND(U1, 2) AS 净值, 计算日期 "
               "FROM (%2) f")
        .arg(month, sums);
}

// The statement is made for the connection's engine, so the view is a
// routine of its step. Like any released step it stays as it is: other
// figures take a new step that replaces the view.
bool createDepreciationView(ConnectionObject& db, const QString& select, QString* error)
{
    for (const QString& sql :
         {QStringLiteral("DROP VIEW IF EXISTS 折旧查询"), QStringLiteral("CREATE VIEW 折旧查询 AS ") + select})
        if (!db.execute(sql)) {
            *error = db.firstErrorText();
            return false;
        }
    return true;
}

// The view 折旧查询 from version 11: the assets in the register with their
// names, the filter columns, what the figures are computed from (资产总价
// and 净残值 as amounts, 预计使用年限, 折旧方式编号 as stored, 入账日期) and
// 计算日期, the server's today; 折旧方式 is the method's name.
QString depreciationListSql(const SqlDialect& dialect)
{
    return QStringLiteral(
               "SELECT a.资产编号 AS 资产编号, g.名称 AS 资产名称, a.资产规格 AS 规格, a.物品编号 AS 物品编号, "
               "g.上级 AS 类别编号, k.名称 AS 类别名称, a.使用部门编号 AS 部门编号, COALESCE(d.名称, c.名称) AS 部门名称, "
               "a.登记日期 AS 登记日期, a.入帐日期 AS 入账日期, COALESCE(a.资产总价, 0) AS 资产总价, "
               "COALESCE(a.净残值, 0) AS 净残值, a.预计使用年限 AS 预计使用年限, "
               "(CASE a.折旧方式 WHEN 0 THEN '不计提折旧' WHEN 1 THEN '平均年限法' WHEN 2 THEN '年数总和法' "
               "WHEN 3 THEN '双倍余额递减法' END) AS 折旧方式, a.折旧方式 AS 折旧方式编号, %1 AS 计算日期 "
               "FROM 固定资产 a LEFT JOIN 商品信息 g ON g.编号 = a.物品编号 LEFT JOIN 商品信息 k ON k.编号 = g.上级 "
               "LEFT JOIN 部门信息 d ON d.编号 = a.使用部门编号 LEFT JOIN 公司信息 c ON c.编号 = a.使用部门编号 "
               "WHERE a.状态 IN (0, 1)")
        .arg(dialect.dateText(dialect.now()));
}

}  // namespace

void AssetsSchemaSteps(std::vector<SchemaStep>& steps)
{
    using T = ColType;
    ColumnDef assetNumber = col("资产编号", T::Text);
    assetNumber.notNull = true;
    assetNumber.unique = true;
    // A new asset is listed at once: 0 awaiting review and 1 in use are
    // listed, 2 deleted and 3 cleared are not.
    ColumnDef assetState = col("状态", T::Int);
    assetState.notNull = true;
    assetState.defaultSql = QStringLiteral("1");
    ColumnDef pictureNumber = col("图片编号", T::Text);
    pictureNumber.unique = true;
    ColumnDef returned = col("是否归还", T::Int);
    returned.notNull = true;
    returned.defaultSql = QStringLiteral("0");
    ColumnDef returnedQuantity = col("已还数量", T::Money);
    returnedQuantity.notNull = true;
    returnedQuantity.defaultSql = QStringLiteral("0");

    // The columns an asset row and its backup copy share.
    const std::vector<ColumnDef> assetColumns = {
        col("登记日期", T::DateTime),   col("登记人员编号", T::Text), col("物品编号", T::Text),
        col("资产规格", T::Text),       col("生产厂家", T::Text),     col("供应商", T::Text),
        col("出厂日期", T::DateTime),   col("资产数量", T::Money),    col("资产单价", T::Money),
        col("资产总价", T::Money),      col("使用部门编号", T::Text), col("存放地点编号", T::Text),
        col("使用人编号", T::Text),     col("使用情况编号", T::Text), col("资产来源", T::Text),
        col("入帐日期", T::DateTime),   col("过保日期", T::DateTime), col("操作时间", T::DateTime),
        col("预计使用年限", T::Money),  col("折旧方式", T::Int),      col("净残值", T::Money),
        col("备注", T::LongText),       col("最后修改时间", T::DateTime)};

    std::vector<ColumnDef> asset = {col("ID", T::Identity), assetNumber, col("公司编号", T::Text), assetState};
    asset.insert(asset.end(), assetColumns.begin(), assetColumns.end());
    std::vector<ColumnDef> assetBackup = {col("ID", T::Identity), col("资产编号", T::Text), col("备案号", T::Text)};
    assetBackup.insert(assetBackup.end(), assetColumns.begin(), assetColumns.end());

    steps.push_back(
        {6,
         {addTable({QStringLiteral("固定资产"), asset}),
          addIndex(QStringLiteral("固定资产"), {QStringLiteral("使用部门编号")}),
          addIndex(QStringLiteral("固定资产"), {QStringLiteral("公司编号")}),
          addIndex(QStringLiteral("固定资产"), {QStringLiteral("物品编号")}),
          addIndex(QStringLiteral("固定资产"), {QStringLiteral("使用人编号")}),
          // One copy of the asset row (资产修改备份) and of each of its
          // accessories (附属修改备份) per change through the card, tied by
          // one 备案号.
          addTable({QStringLiteral("资产修改备份"), assetBackup}),
          addIndex(QStringLiteral("资产修改备份"), {QStringLiteral("资产编号")}),
          addIndex(QStringLiteral("资产修改备份"), {QStringLiteral("备案号")}),
          addTable({QStringLiteral("附属修改备份"),
                    {col("ID", T::Identity), col("编号", T::Text), col("主资产编号", T::Text), col("物品编号", T::Text),
                     col("入帐日期", T::DateTime), col("数量", T::Money), col("单价", T::Money), col("备注", T::LongText),
                     col("过保日期", T::DateTime), col("备案号", T::Text)},
                    {},
                    false}),
          addIndex(QStringLiteral("附属修改备份"), {QStringLiteral("备案号")}),
          addTable({QStringLiteral("附属设备"),
                    {col("ID", T::Identity), col("编号", T::Text), col("主资产编号", T::Text), col("物品编号", T::Text),
                     col("入帐日期", T::DateTime), col("数量", T::Money), col("单价", T::Money), col("备注", T::LongText),
                     col("过保日期", T::DateTime)}}),
          addIndex(QStringLiteral("附属设备"), {QStringLiteral("主资产编号")}),
          // Custom fields every asset shows, and each asset's values (of a
          // global field or of an item of its own).
          addTable({QStringLiteral("全局定义"), {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text)}}),
          addTable({QStringLiteral("自定数据"),
                    {col("ID", T::Identity), col("资产编号", T::Text), col("自定编号", T::Text),
                     col("自定名称", T::Text), col("自定数据", T::LongText)},
                    {{QStringLiteral("资产编号"), QStringLiteral("自定编号")}}}),
          addIndex(QStringLiteral("自定数据"), {QStringLiteral("自定编号")}),
          addTable({QStringLiteral("文档信息"),
                    {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text), col("资产编号", T::Text),
                     col("文档", T::Blob)}}),
          addIndex(QStringLiteral("文档信息"), {QStringLiteral("资产编号")}),
          addTable({QStringLiteral("图片信息"),
                    {col("ID", T::Identity), pictureNumber, col("资产编号", T::Text),
                     col("图片说明", T::Text), col("图片数据", T::Blob)}}),
          addIndex(QStringLiteral("图片信息"), {QStringLiteral("资产编号")}),
          // Loans and returns; people and departments as the names shown.
          addTable({QStringLiteral("资产借还信息"),
                    {col("ID", T::Identity), col("编号", T::Text), col("资产编号", T::Text), col("借出日期", T::DateTime),
                     col("借出部门", T::Text), col("借出人", T::Text), col("批准人", T::Text), col("拟还日期", T::DateTime),
                     col("借用部门", T::Text), col("借用数量", T::Money), col("借用人", T::Text),
                     col("借出备注", T::LongText), col("归还日期", T::DateTime), col("归还人", T::Text),
                     col("归还备注", T::LongText), returnedQuantity, returned}}),
          addIndex(QStringLiteral("资产借还信息"), {QStringLiteral("资产编号")}),
          addTable({QStringLiteral("归还日志"),
                    {col("ID", T::Identity), col("编号", T::Text), col("借据编号", T::Text), col("资产编号", T::Text),
                     col("归还数量", T::Money), col("归还人", T::Text), col("验收人", T::Text), col("操作人员", T::Text),
                     col("归还日期", T::DateTime), col("操作时间", T::DateTime), col("备注", T::LongText)}}),
          addIndex(QStringLiteral("归还日志"), {QStringLiteral("借据编号")}),
          // The movement logs keep the names shown at the time.
          addTable({QStringLiteral("转移日志"),
                    {col("ID", T::Identity), col("资产编号", T::Text), col("原使用人", T::Text), col("接收人员", T::Text),
                     col("原存放地点", T::Text), col("现存放地点", T::Text), col("原使用部门", T::Text),
                     col("现使用部门", T::Text), col("使用情况", T::Text), col("操作人员", T::Text),
                     col("操作时间", T::DateTime), col("备注", T::LongText)}}),
          addIndex(QStringLiteral("转移日志"), {QStringLiteral("资产编号")}),
          addIndex(QStringLiteral("转移日志"), {QStringLiteral("操作时间")}),
          addTable({QStringLiteral("清理日志"),
                    {col("ID", T::Identity), col("资产编号", T::Text), col("资产名称", T::Text), col("操作人员", T::Text),
                     col("操作日期", T::DateTime), col("清理日期", T::DateTime), col("清理方式", T::Text),
                     col("清理原因", T::LongText), col("清理人员", T::Text)}}),
          addIndex(QStringLiteral("清理日志"), {QStringLiteral("清理日期")}),
          addTable({QStringLiteral("删除日志"),
                    {col("ID", T::Identity), col("资产编号", T::Text), col("资产名称", T::Text), col("操作人员", T::Text),
                     col("删除日期", T::DateTime), col("删除原因", T::LongText)}}),
          addIndex(QStringLiteral("删除日志"), {QStringLiteral("删除日期")}),
          addTable({QStringLiteral("维修信息"),
                    {col("ID", T::Identity), col("资产编号", T::Text), col("修理日期", T::DateTime),
                     col("修理原因", T::Text), col("修理费用", T::Money), col("修理描述", T::LongText),
                     col("申请人", T::Text), col("备注", T::LongText), col("登记时间", T::DateTime),
                     col("部门编号", T::Text)}}),
          addIndex(QStringLiteral("维修信息"), {QStringLiteral("资产编号")})}});

    // The depreciation of every asset in the register.
    steps.push_back({7, {addRoutine([](ConnectionObject& db, QString* error) {
                         return createDepreciationView(db, depreciationViewSql(db.dialect(), MonthShare::OfRoundedSums),
                                                       error);
                     })}});
    // The month's figure is its share to the cent.
    steps.push_back({8, {addRoutine([](ConnectionObject& db, QString* error) {
                         return createDepreciationView(db, depreciationViewSql(db.dialect(), MonthShare::Rounded), error);
                     })}});
    // The figures leave the view for the program, which computes them
    // exactly on either engine.
    steps.push_back({11, {addRoutine([](ConnectionObject& db, QString* error) {
                          return createDepreciationView(db, depreciationListSql(db.dialect()), error);
                      })}});
}
