/*
 * Builds the staff SQL on the connection's dialect and runs the staff reads and writes. Lists and
 * single records read 员工信息 joined to both unit tables. Inserts and updates share one path inside
 * their transaction: lock the name and staff number, count duplicates, hold the unit rows, then
 * run the statement under storeName. storeName turns a UNIQUE-index clash back into the duplicate
 * test's refusal. Deletes walk the chosen employees in one transaction and collect those already
 * gone for the message. Small helpers read typed money figures and compute a grid row's age.
 */
#include "masterdata/StaffData.h"
#include "masterdata/MasterDataSql.h"
#include "masterdata/OrganisationData.h"

#include "core/DataAccess.h"
#include "core/Pinyin.h"
#include "core/TextHelpers.h"
#include "core/TypedFigures.h"
#include "platform/data/SqlDialect.h"
#include "platform/text/Decimal.h"


#include <functional>

namespace {

// 上级 may hold a company's or a department's number, so both tables are joined. At most one of them
// matches, and the COALESCE columns of the selects pick whichever did.
const QString kFromStaff = QStringLiteral(
    " FROM 员工信息 LEFT OUTER JOIN 公司信息 ON 员工信息.上级 = 公司信息.编号"
    " LEFT OUTER JOIN 部门信息 ON 员工信息.上级 = 部门信息.编号");

QString staffSelect(const SqlDialect& dialect)
{
    // Age in calendar years, as the year parts of today and the birthday differ.
    const QString age = QStringLiteral("CAST(%1 AS INTEGER) - CAST(%2 AS INTEGER)")
                            .arg(dialect.formatDate(QStringLiteral("GETDATE()"), QStringLiteral("yyyy")),
                                 dialect.formatDate(QStringLiteral("员工信息.生日"), QStringLiteral("yyyy")));
    // 部门编号 and 部门名称 come from the department when 上级 names one, else from the company. An employee
    // whose unit is in neither table gets NULL in both.
    return QStringLiteral(
               "SELECT 员工信息.编号, 员工信息.工号, 员工信息.名称, 员工信息.性别, %1 AS 年龄, 员工信息.身份证,"
               " 员工信息.电话, 员工信息.职位, COALESCE(部门信息.编号, 公司信息.编号) AS 部门编号,"
               " COALESCE(部门信息.名称, 公司信息.名称) AS 部门名称")
               .arg(age)
        + kFromStaff;
}

// An invalid (unset) date is bound as NULL; a valid one is bound as midnight of that day.
QVariant dateOrNull(const QDate& date)
{
    return date.isValid() ? QVariant(date.startOfDay()) : QVariant();
}

// Inside a staff write's transaction: refused, in the words of its check,
// when another employee has one of the values it stores, looked for once
// the values are held against a second desk storing them (LockValues), so
// that a desk that stored them first is seen. Each check is a COUNT(*) with
// its values and the refusal it gives; passed when none finds a row.
struct TakenCheck {
    QString sql;
    QVariantList values;
    QString refusal;
};
Check takenRefusal(ConnectionObject& db, const QList<ColumnValue>& held, const QList<TakenCheck>& checks)
{
    // The lock comes before the counts: a second desk storing the same name or number waits here.
    // After the first desk commits, the count sees its row.
    if (!LockValues(db, QStringLiteral("员工信息"), held))
        return Check::failedOn(db);
    for (const TakenCheck& check : checks) {
        const Lookup<qint64> n = QueryCount(db, check.sql, check.values);
        // A count that could not be read is passed on as that failure; it never counts as zero.
        if (!n.isFound())
            return Check::carried(n);
        // The first check that finds a row gives the refusal, so the checks' order is the order
        // users meet them in. In UpdateEmployee a taken name is reported before a taken staff
        // number.
        if (n.value() > 0)
            return Check::refused(check.refusal);
    }
    return Check::passed();
}

// Inside a staff write's transaction, before his row is stored: the
// duplicate test (taken), then his unit and company (units) held against
// their delete; one gone refuses him (kUnitGoneMessage). True to go on;
// otherwise refused through result, or failed.
bool mayStoreEmployee(ConnectionObject& db, WriteResult& result, const std::function<Check()>& taken,
                      const QStringList& units)
{
    // Short-circuits: when the duplicate test refuses or fails, the units are not held at all.
    return result.heed(taken()) && result.heed(HoldUnits(db, units));
}

// Runs the statement that stores an employee's name and staff number,
// under a savepoint. The UNIQUE indexes of 员工信息.名称 and 工号 refuse it
// when a writer that took no lock stored one of them meanwhile; that
// refusal is then told as the duplicate test's (taken() asked again sees
// the other's row, and refuses result), never by the engine's text. A
// failure keeps the statement's error text as its reason.
bool storeName(ConnectionObject& db, WriteResult& result, const std::function<bool()>& statement,
               const std::function<Check()>& taken)
{
    // Passed when the statement ran. On failure the savepoint keeps the surrounding transaction
    // usable for the re-check below.
    if (db.tolerant(statement))
        return true;
    // Read before taken() runs its own statements, so the reason kept is the failed statement's
    // text.
    const QString why = db.firstErrorText();
    const Check again = taken();
    // Only a refusing re-check turns the failure into a refusal. A re-check that passes or itself
    // fails leaves the statement's error as the failure reason.
    if (again.isRefused())
        return result.refuse(again.words());
    result.failureReason = why;
    return false;
}

}  // namespace

bool OpenStaffList(ConnectionObject& connection, RecordsetObject& rs, StaffList list, const QString& argument)
{
    QString where;
    QVariantList values;
    // Each list differs only in its WHERE clause and parameters; the select and ordering are
    // shared.
    switch (list) {
    case StaffList::All:
        where = QStringLiteral(" WHERE 员工信息.离职 = 0 AND 员工信息.名称 <> 'admin'");
        break;
    case StaffList::OfUnit:
        where = QStringLiteral(" WHERE 员工信息.离职 = 0 AND 员工信息.名称 <> 'admin' AND 员工信息.上级 = ?");
        values << argument;
        break;
    case StaffList::Departed:
        where = QStringLiteral(" WHERE 员工信息.离职 = 1 AND 员工信息.名称 <> 'admin'");
        break;
    // Search differs from the others: NULL 离职 counts as not departed, only 级别 1 rows match, and
    // admin is not excluded.
    case StaffList::Search:
        where = QStringLiteral(" WHERE COALESCE(员工信息.离职, 0) <> 1 AND 员工信息.级别 = 1 AND ")
            + connection.dialect().likeNoCase(QStringLiteral("f_GetPy(员工信息.名称)"), QStringLiteral("?"))
            + kLikeEscape;
        // The typed text is reduced to its pinyin initials and matched as a contained substring of
        // f_GetPy of the name, without case. Typing the initials of a name therefore finds it
        // wherever they occur.
        values << LikeContainsPattern(PinyinInitials(argument));
        break;
    }
    rs.setActiveConnection(connection);
    // Ordering by ID keeps the rows in the order they were added.
    return rs.open(staffSelect(connection.dialect()) + where + QStringLiteral(" ORDER BY 员工信息.ID"), values);
}

Lookup<EmployeeRecord> LoadEmployee(ConnectionObject& connection, const QString& code)
{
    // LookUpRow runs the select with the code and maps the one row through the lambda. An absent
    // employee comes back as none rather than as an empty record.
    return LookUpRow(connection, QStringLiteral("SELECT 员工信息.编号, 员工信息.工号, 员工信息.离职, 员工信息.名称,"
                                                " COALESCE(部门信息.名称, 公司信息.名称) AS 部门, 员工信息.职位, 员工信息.性别,"
                                                " 员工信息.卡号, 员工信息.生日, 员工信息.电话, 员工信息.住址, 员工信息.籍贯,"
                                                " 员工信息.经验, 员工信息.简介, 员工信息.福利, 员工信息.补助, 员工信息.相片,"
                                                " 员工信息.英文名, 员工信息.身份证, 员工信息.基本工资, 员工信息.允许登录,"
                                                " COALESCE(部门信息.编号, 公司信息.编号) AS 部门编号")
                                     + kFromStaff + QStringLiteral(" WHERE 员工信息.编号 = ?"),
                     {code}, [&](RecordsetObject& rs) {
        EmployeeRecord record;
        const struct {
            QString* field;
            const char* column;
        } texts[] = {{&record.code, "编号"},          {&record.jobNumber, "工号"},    {&record.name, "名称"},
                     {&record.unitCode, "部门编号"},  {&record.unitName, "部门"},     {&record.position, "职位"},
                     {&record.idCard, "身份证"},      {&record.phone, "电话"},        {&record.address, "住址"},
                     {&record.nativePlace, "籍贯"},   {&record.experience, "经验"},   {&record.profile, "简介"},
                     {&record.englishName, "英文名"}, {&record.cardNumber, "卡号"}};
        // The text members are filled through the table of member pointers and column names, one
        // rs.text call each.
        for (const auto& t : texts)
            *t.field = rs.text(QString::fromUtf8(t.column));
        const QVariant sex = rs.value(QStringLiteral("性别"));
        // Any non-zero sex reads as 1 (男) and zero as 0 (女). A NULL or missing column stays null,
        // which the panel shows as blank.
        record.sex = sex.isValid() && !sex.isNull() ? QVariant(sex.toInt() != 0 ? 1 : 0) : QVariant();
        const QString birthday = rs.text(QStringLiteral("生日"));
        // Only the leading yyyy-MM-dd part of the stored text is parsed. For example, "1990-05-03
        // 00:00:00" becomes 1990-05-03, and an empty value becomes an invalid date.
        record.birthday = birthday.isEmpty() ? QDate() : QDate::fromString(birthday.left(10), QStringLiteral("yyyy-MM-dd"));
        // The amounts by their digits (a NUMERIC's cents past a double's kept).
        auto number = [&](const char* column) {
            const std::optional<Decimal> v = rs.decimal(rs.fieldIndex(QString::fromUtf8(column)));
            // A NULL amount stays a null QVariant, which UpdateEmployee writes back as NULL.
            return v ? v->toParameter() : QVariant();
        };
        record.wage = number("基本工资");
        record.welfare = number("福利");
        record.allowance = number("补助");
        // 离职 counts any non-zero value as departed, while 允许登录 counts only exactly 1 as allowed.
        record.departed = rs.value(QStringLiteral("离职")).toInt() != 0;
        record.canLogIn = rs.value(QStringLiteral("允许登录")).toInt() == 1;
        record.photo = rs.value(QStringLiteral("相片")).toByteArray();
        return record;
    });
}

EmployeeSaveResult InsertEmployee(ConnectionObject& db, const EmployeeRecord& e, const QString& companyCode,
                                  const QString& passwordDigest)
{
    // Departed staff count as well.
    const auto taken = [&] {
        // A new employee has no 编号 yet, so any row with the same name or staff number counts,
        // departed or not.
        return takenRefusal(db, {{QStringLiteral("名称"), e.name}, {QStringLiteral("工号"), e.jobNumber}},
                            {{QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息 WHERE 名称 = ? OR 工号 = ?"),
                              {e.name, e.jobNumber},
                              QStringLiteral("员工或工号已经存在，请不要重复添加。")}});
    };
    // The series spec gives the number its prefix "1" and six digits. The first callable stores
    // the row under the new code, and the last one carries the duplicate test and holds his unit
    // and companyCode.
    return AddNumberedRow(
        db, {QStringLiteral("员工编号"), QStringLiteral("1"), 6, QStringLiteral("员工信息")},
        [&](const QString& code, WriteResult& result) {
            return storeName(
                db, result,
                [&] {
                    // 上级 and 部门 both receive unitCode, 店面编号 receives companyCode and 级别 is fixed
                    // at 1. Each empty text goes through TextOrNull, and the flags are written as
                    // 1 or 0.
                    return db.execute(
                        QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 级别, 上级, 职位, 离职, 店面编号, 工号, 性别, 生日,"
                                       " 身份证, 电话, 住址, 籍贯, 经验, 简介, 基本工资, 福利, 补助, 英文名, 部门, 卡号,"
                                       " 允许登录, 密码)"
                                       " VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {code, e.name, TextOrNull(e.unitCode), TextOrNull(e.position), e.departed ? 1 : 0,
                         TextOrNull(companyCode), TextOrNull(e.jobNumber), e.sex, dateOrNull(e.birthday),
                         TextOrNull(e.idCard), TextOrNull(e.phone), TextOrNull(e.address), TextOrNull(e.nativePlace),
                         TextOrNull(e.experience), TextOrNull(e.profile), e.wage, e.welfare, e.allowance,
                         TextOrNull(e.englishName), TextOrNull(e.unitCode), TextOrNull(e.cardNumber),
                         e.canLogIn ? 1 : 0, passwordDigest});
                },
                taken);
        },
        {.failed = QStringLiteral("员工添加失败！\r\n"), .toCheck = RecordToCheck(e.name), .tone = WriteResult::Tone::Warning},
        [&](WriteResult& result) { return mayStoreEmployee(db, result, taken, {e.unitCode, companyCode}); });
}

WriteResult UpdateEmployee(ConnectionObject& db, const EmployeeRecord& e)
{
    // Names are login names: two accounts may not share one; nor two
    // employees a staff number, as when they are added (under the same
    // lock of both).
    QList<TakenCheck> checks{{QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息 WHERE 名称 = ? AND 编号 <> ?"),
                              {e.name, e.code},
                              QStringLiteral("员工“%1”已经存在，请不要使用重复的员工姓名。").arg(e.name)}};
    // An empty staff number is not compared, so any number of employees may be left without one.
    // The lock below still covers the empty value.
    if (!e.jobNumber.isEmpty())
        checks.append({QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息 WHERE 工号 = ? AND 编号 <> ?"),
                       {e.jobNumber, e.code},
                       QStringLiteral("工号“%1”已经存在，请不要使用重复的工号。").arg(e.jobNumber)});
    const auto taken = [&] {
        return takenRefusal(db, {{QStringLiteral("名称"), e.name}, {QStringLiteral("工号"), e.jobNumber}}, checks);
    };
    const FailureWording failure{.failed = QStringLiteral("员工信息修改失败！\r\n"), .toCheck = RecordToCheck(e.name),
                                 .tone = WriteResult::Tone::Warning};
    // The transaction body may run again after a clash, so every check and statement is inside it.
    WriteResult update = WriteInTransaction(db, failure, [&](WriteResult& result) {
        // Only his unit is held here: 店面编号 is not changed by an update, so the company is not
        // re-checked.
        if (!mayStoreEmployee(db, result, taken, {e.unitCode}))
            return false;
        // Set by ExecuteOneRow when no row has his 编号.
        bool missing = false;
        const bool changed = storeName(
            db, result,
            [&] {
                return ExecuteOneRow(
                    db,
                    QStringLiteral("UPDATE 员工信息 SET 名称 = ?, 职位 = ?, 工号 = ?, 性别 = ?, 生日 = ?, 身份证 = ?,"
                                   " 电话 = ?, 住址 = ?, 籍贯 = ?, 经验 = ?, 简介 = ?, 基本工资 = ?, 福利 = ?,"
                                   " 补助 = ?, 英文名 = ?, 上级 = ?, 部门 = ?, 卡号 = ?, 允许登录 = ?, 离职 = ?"
                                   " WHERE 编号 = ?"),
                    {e.name, TextOrNull(e.position), TextOrNull(e.jobNumber), e.sex, dateOrNull(e.birthday),
                     TextOrNull(e.idCard), TextOrNull(e.phone), TextOrNull(e.address), TextOrNull(e.nativePlace),
                     TextOrNull(e.experience), TextOrNull(e.profile), e.wage, e.welfare, e.allowance,
                     TextOrNull(e.englishName), TextOrNull(e.unitCode), TextOrNull(e.unitCode),
                     TextOrNull(e.cardNumber), e.canLogIn ? 1 : 0, e.departed ? 1 : 0, e.code},
                    missing);
            },
            taken);
        // A refusal storeName already gave, such as a taken name, is kept. Only an update that
        // found no row and was not refused reports the employee gone.
        if (!changed && missing && result.outcome() != WriteResult::Outcome::Refused)
            result.refuse(RowGoneMessage(kEmployeeRow), WriteResult::Tone::Warning);
        return changed;
    });
    // The confirmation text is set only when stored; refusals and failures keep their own words.
    if (update.stored)
        update.message = QStringLiteral("员工信息修改完毕！");
    return update;
}

WriteResult DeleteEmployees(ConnectionObject& db, const QList<CodeNamePair>& employees)
{
    QStringList names;
    for (const CodeNamePair& e : employees)
        names << e.name;
    const FailureWording failure{.failed = QStringLiteral("账号删除失败！\r\n"),
                                 .toCheck = RecordToCheck(names.join(QStringLiteral("、"))),
                                 .tone = WriteResult::Tone::Warning};
    QStringList gone;
    WriteResult deletion = WriteInTransaction(db, failure, [&](WriteResult& result) {
        // Cleared on each run, because a rerun after a clash must not name the same employee
        // twice.
        gone.clear();
        for (const CodeNamePair& e : employees) {
            qint64 deleted = 0;
            if (!db.execute(QStringLiteral("DELETE FROM 员工信息 WHERE 编号 = ?"), {e.code}, &deleted))
                return false;
            // No row deleted means another desk removed him first. His grants and log line are
            // skipped, and his name goes into the message.
            if (deleted == 0) {
                gone << e.name;
                continue;
            }
            // Both grant tables are cleared for each employee actually deleted, inside the same
            // transaction.
            if (!db.execute(QStringLiteral("DELETE FROM 资产查看权限 WHERE 员工编号 = ?"), {e.code})
                || !db.execute(QStringLiteral("DELETE FROM 仓库查看权限 WHERE 员工编号 = ?"), {e.code}))
                return false;
            QString logError;
            // Written through the transaction's connection, so a log line that cannot be stored
            // rolls back every deletion. Its error becomes the failure reason.
            if (!WriteSystemLog(db, QStringLiteral("删除了账号:") + e.name, &logError)) {
                result.failureReason = logError;
                return false;
            }
        }
        return true;
    });
    // An empty gone list leaves the message empty, and the window then shows no text.
    if (deletion.stored && !gone.isEmpty())
        deletion.message = RowsGoneMessage(kEmployeeRow, gone);
    return deletion;
}

QString NewAccountPassword()
{
    // An unset or empty variable falls back to the built-in default.
    const QString setting = qEnvironmentVariable("WAREBOOK_NEW_ACCOUNT_PASSWORD");
    return setting.isEmpty() ? QStringLiteral("527") : setting;
}

QString MoneyFieldRefusal(const QString& text, const QString& field, const SqlDialect& dialect)
{
    // Empty text is no fault here, so it returns an empty refusal and is stored as NULL.
    switch (ReadTypedFigure(text, dialect).fault) {
    case TypedFigure::NoNumber:
        return field + QStringLiteral("必须填写数字！");
    case TypedFigure::TooLarge:
        return FigureTooLargeMessage(field, text, dialect);
    case TypedFigure::None:
        break;
    }
    return QString();
}

QVariant MoneyFieldValue(const QString& text, const SqlDialect& dialect, bool* ok)
{
    // The amount by its digits.
    const TypedFigure amount = ReadTypedFigure(text, dialect);
    *ok = amount.fault == TypedFigure::None;
    // No value (an empty box) gives a null QVariant, bound as NULL.
    return amount.value ? amount.value->toParameter() : QVariant();
}

QString AgeText(const QDate& birthday, const QDate& today)
{
    if (!birthday.isValid())
        return QString();
    // Days are ignored. Born 1990-05-20 with today 2024-05-03 gives 34*12+0 = 408 months, so the
    // age is "34". Born 1990-08 with today 2024-05 gives 405 months, so the age is "33".
    const int months = (today.year() - birthday.year()) * 12 + today.month() - birthday.month();
    return QString::number(months / 12);
}
