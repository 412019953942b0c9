#include "database/DemoData.h"

#include "database/Schema.h"

#include "platform/text/Md5Digest.h"

#include <QStringList>

namespace {
// Every permission code the rights tree can hand out.
QString AllPermissionCodes()
{
    QStringList codes;
    for (int code = 1; code <= 300; ++code)
        codes << QString::number(code);
    return QLatin1Char('$') + codes.join(QLatin1Char('$')) + QLatin1Char('$');
}
// The positions the staff window offers; a database older than the
// positions table (made for upgrade tests) gets none.
bool loadStaffDemoRows(ConnectionObject& db)
{
    const int version = DatabaseSchemaVersion(db);
    if (version < 0)
        return false;
    if (version < 3)
        return true;
    const char* positions[][2] = {{"90001", "系统管理员"}, {"90002", "仓管员"}, {"90003", "采购员"}, {"90004", "会计"}};
    for (const auto& p : positions)
        if (!db.execute(QStringLiteral("INSERT INTO 职务信息(编号,名称) VALUES(?,?)"),
                        {QString::fromUtf8(p[0]), QString::fromUtf8(p[1])}))
            return false;
    return true;
}
}  // namespace

bool LoadDemoData(ConnectionObject& db, QString* error)
{
    struct Statement {
        QString sql;
        QVariantList values;
    };
    const QString insertEmployee = QStringLiteral(
        "INSERT INTO 员工信息(编号,工号,名称,级别,上级,职位,离职,店面编号,部门,允许登录,密码,权限) "
        "VALUES(?,?,?,1,?,?,0,?,?,1,?,?)");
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
          PasswordDigest(QString::fromUtf8(kDemoKeeper.password)), QStringLiteral("$1$")}},
        {QStringLiteral("INSERT INTO 仓库查看权限(仓库编号,员工编号) VALUES(?,?)"), {QStringLiteral("80001"), QStringLiteral("1000001")}},
        {QStringLiteral("INSERT INTO 仓库查看权限(仓库编号,员工编号) VALUES(?,?)"), {QStringLiteral("80001"), QStringLiteral("1000002")}},
    };
    if (!db.beginTrans()) {
        if (error)
            *error = db.firstErrorText();
        return false;
    }
    for (const Statement& s : statements) {
        if (!db.execute(s.sql, s.values)) {
            if (error)
                *error = db.firstErrorText();
            db.rollbackTrans();
            return false;
        }
    }
    if (!loadStaffDemoRows(db)) {
        if (error)
            *error = db.firstErrorText();
        db.rollbackTrans();
        return false;
    }
    if (!db.commitTrans()) {
        if (error)
            *error = db.firstErrorText();
        return false;
    }
    return true;
}
