#include "masterdata/OrganisationData.h"

#include "core/DataAccess.h"
#include "core/Numbering.h"
#include "masterdata/MasterDataSql.h"
#include "platform/data/Transaction.h"

namespace {

// Adds a unit under a number drawn from its series, below parent (a
// company's or department's number, held against its delete) when given.
std::optional<QString> addUnit(ConnectionObject& db, const QString& series, const QString& prefix,
                               const QString& table, const QString& insert, const QVariantList& values,
                               const QString& parent = QString())
{
    QString code;
    const bool ok = RunInTransaction(db, [&] {
        code.clear();
        if (!parent.isEmpty() && !HoldUnits(db, {parent}))
            return false;
        const std::optional<QString> number =
            MakeNewNumber(db, series, prefix, 4, true, table, true, QStringLiteral("编号"));
        if (!number)
            return false;
        code = *number;
        return db.execute(insert, QVariantList{code} + values);
    });
    return ok ? std::optional<QString>(code) : std::nullopt;
}

OrgChange rename(ConnectionObject& db, const QString& sql, const QString& code, const QString& name)
{
    OrgChange outcome = OrgChange::Failed;
    const bool ok = RunInTransaction(db, [&] {
        outcome = OrgChange::Failed;
        bool missing = false;
        if (ExecuteOneRow(db, sql, {name, code}, &missing))
            return true;
        if (missing)
            outcome = OrgChange::NotFound;
        return false;
    });
    return ok ? OrgChange::Done : outcome;
}

std::optional<QString> nameOf(ConnectionObject& db, const QString& sql, const QString& code)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(sql, {code}) || !rs.hasRow())
        return std::nullopt;
    return rs.text(0);
}

// The first use found of a unit, checked in this order; Failed when a
// look-up fails (a failed look-up never lets a delete through).
struct UseCheck {
    const char* sql;
    OrgChange reason;
};

OrgChange firstUse(ConnectionObject& db, const QString& code, std::initializer_list<UseCheck> checks)
{
    for (const UseCheck& check : checks) {
        const QString sql = QString::fromUtf8(check.sql);
        const QVariantList values(sql.count(QLatin1Char('?')), code);  // every "?" is the unit's number
        const qint64 n = QueryCount(db, sql, values);
        if (n < 0)
            return OrgChange::Failed;
        if (n > 0)
            return check.reason;
    }
    return OrgChange::Done;
}

}  // namespace

std::optional<QString> AddCompany(ConnectionObject& db, const QString& name)
{
    return addUnit(db, QStringLiteral("公司信息"), QStringLiteral("2"), QStringLiteral("公司信息"),
                   QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES (?, ?)"), {name});
}

std::optional<QString> AddDepartment(ConnectionObject& db, const QString& name, const QString& parentCode)
{
    return addUnit(db, QStringLiteral("部门信息"), QStringLiteral("3"), QStringLiteral("部门信息"),
                   QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES (?, ?, ?)"), {name, parentCode},
                   parentCode);
}

OrgChange RenameCompany(ConnectionObject& db, const QString& code, const QString& name)
{
    return rename(db, QStringLiteral("UPDATE 公司信息 SET 名称 = ? WHERE 编号 = ?"), code, name);
}

OrgChange RenameDepartment(ConnectionObject& db, const QString& code, const QString& name)
{
    return rename(db, QStringLiteral("UPDATE 部门信息 SET 名称 = ? WHERE 编号 = ?"), code, name);
}

std::optional<QString> CompanyName(ConnectionObject& db, const QString& code)
{
    return nameOf(db, QStringLiteral("SELECT 名称 FROM 公司信息 WHERE 编号 = ?"), code);
}

std::optional<QString> DepartmentName(ConnectionObject& db, const QString& code)
{
    return nameOf(db, QStringLiteral("SELECT 名称 FROM 部门信息 WHERE 编号 = ?"), code);
}

std::optional<bool> IsDepartment(ConnectionObject& db, const QString& code)
{
    const qint64 n = QueryCount(db, QStringLiteral("SELECT COUNT(*) AS n FROM 部门信息 WHERE 编号 = ?"), {code});
    if (n < 0)
        return std::nullopt;
    return n > 0;
}

QString OrganisationTreeSql()
{
    return QStringLiteral("SELECT ID, 编号, 名称, '0' AS 上级 FROM 公司信息 "
                          "UNION ALL SELECT ID, 编号, 名称, 上级 FROM 部门信息 ORDER BY 上级");
}

OrgChange DepartmentInUse(ConnectionObject& db, const QString& code)
{
    return firstUse(db, code,
                    {{"SELECT COUNT(*) AS n FROM 员工信息 WHERE 上级 = ?", OrgChange::HasStaff},
                     {"SELECT COUNT(*) AS n FROM 部门信息 WHERE 上级 = ?", OrgChange::HasDepartments}});
}

OrgChange DeleteDepartment(ConnectionObject& db, const QString& code)
{
    OrgChange outcome = OrgChange::Failed;
    const bool ok = RunInTransaction(db, [&] {
        // Held first: a staff save or a department added below it waits
        // for this delete, or this delete for it and then sees its row.
        const std::optional<QStringList> gone = LockRows(db, QStringLiteral("部门信息"), {code}, RowLock::Update);
        if (!gone) {
            outcome = OrgChange::Failed;
            return false;
        }
        if (!gone->isEmpty()) {
            outcome = OrgChange::NotFound;
            return false;
        }
        outcome = DepartmentInUse(db, code);
        if (outcome != OrgChange::Done)
            return false;
        bool missing = false;
        if (ExecuteOneRow(db, QStringLiteral("DELETE FROM 部门信息 WHERE 编号 = ?"), {code}, &missing))
            return true;
        outcome = missing ? OrgChange::NotFound : OrgChange::Failed;
        return false;
    });
    return ok ? OrgChange::Done : (outcome == OrgChange::Done ? OrgChange::Failed : outcome);
}

std::optional<QList<CompanyRow>> ListCompanies(ConnectionObject& db)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(QStringLiteral("SELECT 编号, 名称 FROM 公司信息 ORDER BY ID")))
        return std::nullopt;
    QList<CompanyRow> rows;
    for (; !rs.eof(); rs.moveNext())
        rows.append({rs.text(0), rs.text(1)});
    return rows;
}

OrgChange DeleteCompanies(ConnectionObject& db, const QStringList& codes, QStringList* inUse)
{
    OrgChange outcome = OrgChange::Failed;
    const bool ok = RunInTransaction(db, [&] {
        inUse->clear();
        outcome = OrgChange::Failed;
        // Held first, as a department's delete holds its row.
        const std::optional<QStringList> gone = LockRows(db, QStringLiteral("公司信息"), codes, RowLock::Update);
        if (!gone)
            return false;
        if (!gone->isEmpty()) {
            outcome = OrgChange::NotFound;
            return false;
        }
        OrgChange first = OrgChange::Done;
        for (const QString& code : codes) {
            const OrgChange use =
                firstUse(db, code,
                         {{"SELECT COUNT(*) AS n FROM 部门信息 WHERE 上级 = ?", OrgChange::HasDepartments},
                          {"SELECT COUNT(*) AS n FROM 员工信息 WHERE 上级 = ? OR 店面编号 = ?", OrgChange::HasStaff},
                          {"SELECT COUNT(*) AS n FROM 库存信息 WHERE 公司编号 = ?", OrgChange::HasStock}});
            if (use == OrgChange::Failed) {
                outcome = OrgChange::Failed;
                return false;
            }
            if (use != OrgChange::Done) {
                inUse->append(code);
                if (first == OrgChange::Done)
                    first = use;
            }
        }
        if (first != OrgChange::Done) {
            outcome = first;
            return false;
        }
        for (const QString& code : codes) {
            bool missing = false;
            if (!ExecuteOneRow(db, QStringLiteral("DELETE FROM 公司信息 WHERE 编号 = ?"), {code}, &missing)) {
                outcome = missing ? OrgChange::NotFound : OrgChange::Failed;
                return false;
            }
        }
        return true;
    });
    return ok ? OrgChange::Done : outcome;
}

bool HoldUnits(ConnectionObject& db, const QStringList& codes)
{
    const std::optional<QStringList> gone = LockUnits(db, codes, RowLock::KeyShare);
    if (!gone)
        return false;
    if (gone->isEmpty())
        return true;
    db.setErrorText(kUnitGoneMessage);
    return false;
}

std::optional<QStringList> LockUnits(ConnectionObject& db, const QStringList& codes, RowLock lock)
{
    // Companies before departments, in every write that takes both.
    const std::optional<QStringList> notCompanies = LockRows(db, QStringLiteral("公司信息"), codes, lock);
    if (!notCompanies)
        return std::nullopt;
    return LockRows(db, QStringLiteral("部门信息"), *notCompanies, lock);
}
