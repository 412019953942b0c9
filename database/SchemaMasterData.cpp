// The master data tables: goods, staff (also the user accounts), companies,
// departments and warehouses.
#include "database/Schema.h"

#include <QStringList>

namespace {

// The values of a column of 员工信息 (a fixed name) that more than one
// employee has, with their numbers: the refusal of a UNIQUE index on it,
// what (名称 or 工号) said in the administrator's words; passed when no
// value repeats.
Check repeatedStaffValues(ConnectionObject& db, const QString& column, const QString& heading, const QString& what)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(QStringLiteral("SELECT %1, 编号 FROM 员工信息 WHERE %1 IN "
                                "(SELECT %1 FROM 员工信息 GROUP BY %1 HAVING COUNT(*) > 1) ORDER BY %1, 编号")
                     .arg(column)))
        return Check::failedOn(db);
    constexpr int kListed = 20;
    QStringList lines;
    int values = 0;
    QString value;
    QStringList numbers;
    const auto close = [&] {
        if (!numbers.isEmpty() && ++values <= kListed)
            lines << QStringLiteral("“%1”：编号%2").arg(value, numbers.join(QStringLiteral("、")));
        numbers.clear();
    };
    for (rs.moveFirst(); rs.hasRow(); rs.moveNext()) {
        if (numbers.isEmpty() || rs.text(0) != value) {
            close();
            value = rs.text(0);
        }
        numbers << (rs.value(1).isNull() ? QStringLiteral("(无)") : rs.text(1));
    }
    close();
    if (values == 0)
        return Check::passed();
    if (values > kListed)
        lines << QStringLiteral("……共%1个%2").arg(values).arg(what);
    return Check::refused(heading + lines.join(QStringLiteral("\r\n")) +
                          QStringLiteral("\r\n请先把这些员工改为各不相同的%1（可用升级前的程序或数据库管理工具修改），"
                                         "然后重新启动本程序。")
                              .arg(what));
}

Check repeatedStaffNames(ConnectionObject& db)
{
    return repeatedStaffValues(db, QStringLiteral("名称"),
                               QStringLiteral("员工姓名即登录名，不能重复，但以下姓名有多个员工在用：\r\n"),
                               QStringLiteral("姓名"));
}

Check repeatedStaffNumbers(ConnectionObject& db)
{
    return repeatedStaffValues(db, QStringLiteral("工号"),
                               QStringLiteral("员工工号不能重复，但以下工号有多个员工在用：\r\n"),
                               QStringLiteral("工号"));
}

}  // namespace

void MasterDataSchemaSteps(std::vector<SchemaStep>& steps)
{
    using T = ColType;
    steps.push_back(
        {1,
         {// Goods categories, goods items and packages (级别 0, 1, 2).
          addTable({QStringLiteral("商品信息"),
                    {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text), col("简称", T::Text),
                     col("级别", T::Int), col("上级", T::Text), col("规格", T::Text), col("单位", T::Text),
                     col("单价", T::Money), col("产地", T::Text), col("隐藏", T::Int), col("备注", T::LongText),
                     col("上限", T::Money), col("下限", T::Money)}}),
          // Staff; the same rows are the user accounts.
          addTable({QStringLiteral("员工信息"),
                    {col("ID", T::Identity),     col("编号", T::Text),       col("工号", T::Text),
                     col("名称", T::Text),       col("级别", T::Int),        col("上级", T::Text),
                     col("职位", T::Text),       col("离职", T::Int),        col("店面编号", T::Text),
                     col("性别", T::Int),        col("生日", T::DateTime),   col("身份证", T::Text),
                     col("电话", T::Text),       col("住址", T::Text),       col("籍贯", T::Text),
                     col("经验", T::LongText),   col("简介", T::LongText),   col("英文名", T::Text),
                     col("卡号", T::Text),       col("基本工资", T::Money),  col("福利", T::Money),
                     col("补助", T::Money),      col("部门", T::Text),       col("允许登录", T::Int),
                     col("密码", T::Text),       col("权限", T::LongText),   col("商品权限", T::LongText),
                     col("可搜隐藏商品", T::Int), col("相片", T::Blob)}}),
          addTable({QStringLiteral("公司信息"), {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text)}}),
          addTable({QStringLiteral("部门信息"),
                    {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text), col("上级", T::Text)}}),
          // Warehouses, also the storage places of assets.
          addTable({QStringLiteral("仓库信息"), {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text)}})}});

    // Partners (级别 1) and their groups (级别 0) in one table; the small
    // lists that other records name; stock movement methods with their
    // direction (类型 1 inbound, 0 outbound) and a mark for the presets the
    // program relies on, which the base-data window neither deletes nor
    // edits.
    auto codeNameTable = [](const char* name) {
        return addTable({QString::fromUtf8(name), {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text)}});
    };
    ColumnDef preset = col("预置", T::Int);
    preset.notNull = true;
    preset.defaultSql = QStringLiteral("0");
    steps.push_back(
        {3,
         {addTable({QStringLiteral("供应商信息"),
                    {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text), col("简称", T::Text),
                     col("电话", T::Text), col("手机", T::Text), col("传真", T::Text), col("联系人", T::Text),
                     col("银行帐号", T::Text), col("税号", T::Text), col("地址", T::Text), col("备注", T::LongText),
                     col("开户银行", T::Text), col("代码证", T::Text), col("上级", T::Text), col("级别", T::Int)}}),
          addIndex(QStringLiteral("供应商信息"), {QStringLiteral("级别"), QStringLiteral("上级")}),
          addTable({QStringLiteral("操作方式"),
                    {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text), col("类型", T::Int), preset}}),
          codeNameTable("单位信息"), codeNameTable("职务信息"), codeNameTable("学历信息"), codeNameTable("籍贯信息"),
          codeNameTable("使用情况"), codeNameTable("资产类别"), codeNameTable("资产来源"),
          addIndex(QStringLiteral("仓库查看权限"), {QStringLiteral("仓库编号")}),
          // The staff search's f_GetPy() on a PostgreSQL database made before
          // the server was given it (SQLite registers it on every connection).
          addRoutine([](ConnectionObject& db, QString* error) {
              for (const QString& sql : db.dialect().serverFunctions())
                  if (!db.execute(sql)) {
                      *error = db.firstErrorText();
                      return false;
                  }
              return true;
          }),
          // Staff lists select by unit and search by name.
          addIndex(QStringLiteral("员工信息"), {QStringLiteral("上级")}),
          addIndex(QStringLiteral("部门信息"), {QStringLiteral("上级")}),
          // The content lines of packages: which goods item and how many of
          // it one package holds, looked up by package and, when a goods item
          // is removed, by goods item.
          addTable({QStringLiteral("包裹信息"),
                    {col("ID", T::Identity), col("包裹编号", T::Text), col("物品编号", T::Text), col("数量", T::Money),
                     col("摘要", T::Text)}}),
          addIndex(QStringLiteral("包裹信息"), {QStringLiteral("包裹编号")}),
          addIndex(QStringLiteral("包裹信息"), {QStringLiteral("物品编号")})}});

    // The goods of a category: the asset list of a category and its
    // sub-categories finds its assets through them.
    steps.push_back({9, {addIndex(QStringLiteral("商品信息"), {QStringLiteral("上级")})}});

    // A staff name is a login name: one employee each, held by the schema
    // against every writer. A database whose staff share a name is not
    // upgraded until they are renamed; the refusal names them.
    steps.push_back({12,
                     {addCheck(repeatedStaffNames),
                      addIndex(QStringLiteral("员工信息"), {QStringLiteral("名称")}, true)}});

    // A staff number names one employee, held by the schema as the name is.
    // The program stores an empty number as NULL, which repeats freely; an
    // empty text another tool stored means the same and becomes NULL. A
    // database whose staff share a number is not upgraded until they are
    // given numbers of their own; the refusal names them.
    steps.push_back({13,
                     {addStatement(QStringLiteral("UPDATE 员工信息 SET 工号 = NULL WHERE 工号 = ''")),
                      addCheck(repeatedStaffNumbers),
                      addIndex(QStringLiteral("员工信息"), {QStringLiteral("工号")}, true)}});
}
