#include "masterdata/OrganisationData.h"

#include "core/DataAccess.h"
#include "masterdata/MasterDataSql.h"

namespace {

// Adds a unit under a number drawn from its series (prefix and four
// digits), below parent (a company's or department's number, held against
// its delete) when given; failed heads the message of a failure.
UnitAddResult addUnit(ConnectionObject& db, const QString& series, const QString& prefix, const QString& insert,
                      const QVariantList& values, const QString& name, const QString& failed,
                      const QString& parent = QString())
{
    return AddNumberedRow(
        db, {series, prefix, 4, series},
        [&](const QString& code) { return db.execute(insert, QVariantList{code} + values); },
        {.failed = failed, .toCheck = RecordToCheck(name), .tone = WriteResult::Tone::Plain},
        [&](WriteResult& result) { return parent.isEmpty() || result.heed(HoldUnits(db, {parent})); });
}

// Renames a unit; exactly one row must change. failed heads the message of
// a failure; a unit (what) not there any more is refused.
WriteResult rename(ConnectionObject& db, const QString& sql, const QString& code, const QString& name,
                   const QString& failed, const QString& what)
{
    return WriteRowChange(db, sql, {name, code}, RowGoneMessage(what),
                          {.failed = failed, .toCheck = RecordToCheck(name)});
}

Lookup<QString> nameOf(ConnectionObject& db, const QString& sql, const QString& code)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(sql, {code}))
        return Lookup<QString>::failedOn(db);
    return rs.hasRow() ? Lookup<QString>::found(rs.text(0)) : Lookup<QString>::none();
}

// The first use found of a unit, checked in this order: refused in its
// words, passed when none is found (a failed look-up never lets a delete
// through).
struct UseCheck {
    const char* sql;
    const char* refusal;
};

Check firstUse(ConnectionObject& db, const QString& code, std::initializer_list<UseCheck> checks)
{
    for (const UseCheck& check : checks) {
        const QString sql = QString::fromUtf8(check.sql);
        const QVariantList values(sql.count(QLatin1Char('?')), code);  // every "?" is the unit's number
        const Lookup<qint64> n = QueryCount(db, sql, values);
        if (!n.isFound())
            return Check::carried(n);
        if (n.value() > 0)
            return Check::refused(QString::fromUtf8(check.refusal));
    }
    return Check::passed();
}

}  // namespace

UnitAddResult AddCompany(ConnectionObject& db, const QString& name)
{
    return addUnit(db, QStringLiteral("公司信息"), QStringLiteral("2"),
                   QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES (?, ?)"), {name}, name,
                   QStringLiteral("公司增加失败！请重试\r\n"));
}

UnitAddResult AddCompanyOrDepartment(ConnectionObject& db, const QString& name, const QString& parentCode)
{
    const QString failed = QStringLiteral("添加失败！请重试\r\n");
    if (parentCode.isEmpty())
        return addUnit(db, QStringLiteral("公司信息"), QStringLiteral("2"),
                       QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES (?, ?)"), {name}, name, failed);
    return addUnit(db, QStringLiteral("部门信息"), QStringLiteral("3"),
                   QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES (?, ?, ?)"), {name, parentCode}, name,
                   failed, parentCode);
}

WriteResult RenameCompany(ConnectionObject& db, const QString& code, const QString& name)
{
    return rename(db, QStringLiteral("UPDATE 公司信息 SET 名称 = ? WHERE 编号 = ?"), code, name,
                  QStringLiteral("公司名称修改失败！\r\n"), kCompanyRow);
}

WriteResult RenameDepartment(ConnectionObject& db, const QString& code, const QString& name)
{
    return rename(db, QStringLiteral("UPDATE 部门信息 SET 名称 = ? WHERE 编号 = ?"), code, name,
                  QStringLiteral("公司部门修改失败！\r\n"), kDepartmentRow);
}

Lookup<QString> CompanyName(ConnectionObject& db, const QString& code)
{
    return nameOf(db, QStringLiteral("SELECT 名称 FROM 公司信息 WHERE 编号 = ?"), code);
}

Lookup<QString> DepartmentName(ConnectionObject& db, const QString& code)
{
    return nameOf(db, QStringLiteral("SELECT 名称 FROM 部门信息 WHERE 编号 = ?"), code);
}

Lookup<bool> IsDepartment(ConnectionObject& db, const QString& code)
{
    const Lookup<qint64> n = QueryCount(db, QStringLiteral("SELECT COUNT(*) AS n FROM 部门信息 WHERE 编号 = ?"), {code});
    if (!n.isFound())
        return Lookup<bool>::carried(n);
    return Lookup<bool>::found(n.value() > 0);
}

QString OrganisationTreeSql()
{
    return QStringLiteral("SELECT ID, 编号, 名称, '0' AS 上级 FROM 公司信息 "
                          "UNION ALL SELECT ID, 编号, 名称, 上级 FROM 部门信息 ORDER BY 上级");
}

Check DepartmentInUse(ConnectionObject& db, const QString& code)
{
    return firstUse(db, code,
                    {{"SELECT COUNT(*) AS n FROM 员工信息 WHERE 上级 = ?", "该分类下仍有员人不允许删除！请重新选择。"},
                     {"SELECT COUNT(*) AS n FROM 部门信息 WHERE 上级 = ?", "该分类下仍有下级部门不允许删除！请重新选择。"}});
}

WriteResult DeleteDepartment(ConnectionObject& db, const QString& code, const QString& name)
{
    const QString gone = RowGoneMessage(kDepartmentRow);
    const FailureWording failure{.failed = QStringLiteral("分类删除失败，请重试。\r\n"), .toCheck = RecordToCheck(name)};
    WriteResult deletion = WriteInTransaction(db, failure, [&](WriteResult& result) {
        // Held first: a staff save or a department added below it waits
        // for this delete, or this delete for it and then sees its row.
        return result.heed(LockRows(db, QStringLiteral("部门信息"), {code}, RowLock::Update, RowsGone::refused(gone))) &&
               result.heed(DepartmentInUse(db, code)) &&
               ChangeOneRow(db, QStringLiteral("DELETE FROM 部门信息 WHERE 编号 = ?"), {code}, result, gone);
    });
    if (deletion.stored)
        deletion.message = QStringLiteral("分类删除成功。");
    return deletion;
}

Lookup<QList<CompanyRow>> ListCompanies(ConnectionObject& db)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(QStringLiteral("SELECT 编号, 名称 FROM 公司信息 ORDER BY ID")))
        return Lookup<QList<CompanyRow>>::failedOn(db);
    QList<CompanyRow> rows;
    for (; !rs.eof(); rs.moveNext())
        rows.append({rs.text(0), rs.text(1)});
    return Lookup<QList<CompanyRow>>::found(rows);
}

WriteResult DeleteCompanies(ConnectionObject& db, const QList<CompanyRow>& companies)
{
    QStringList codes, names;
    for (const CompanyRow& company : companies) {
        codes << company.code;
        names << company.name;
    }
    // The companies of those numbers gone, by their names.
    const auto goneNamed = [&](const QStringList& gone) {
        QStringList named;
        for (const QString& code : gone)
            named << names.value(codes.indexOf(code));
        return RowsGoneMessage(kCompanyRow, named);
    };
    const FailureWording failure{.failed = QStringLiteral("公司删除失败！\r\n"),
                                 .toCheck = RecordToCheck(names.join(QStringLiteral("、"))),
                                 .tone = WriteResult::Tone::Warning};
    return WriteInTransaction(db, failure, [&](WriteResult& result) {
        // Held first, as a department's delete holds its row.
        if (!result.heed(LockRows(db, QStringLiteral("公司信息"), codes, RowLock::Update, RowsGone::refusedAs(goneNamed)),
                         WriteResult::Tone::Warning))
            return false;
        QStringList inUse;
        for (const CompanyRow& company : companies) {
            const Check use =
                firstUse(db, company.code,
                         {{"SELECT COUNT(*) AS n FROM 部门信息 WHERE 上级 = ?", "部门"},
                          {"SELECT COUNT(*) AS n FROM 员工信息 WHERE 上级 = ? OR 店面编号 = ?", "员工"},
                          {"SELECT COUNT(*) AS n FROM 库存信息 WHERE 公司编号 = ?", "库存"},
                          // A document's lines are booked under its company,
                          // and a waiting one is posted under it when approved.
                          // The first line found is enough (they have no
                          // index by company).
                          {"SELECT COUNT(*) AS n FROM (SELECT 1 AS x FROM 库房明细 WHERE 店面编号 = ? LIMIT 1) t",
                           "单据"}});
            if (use.isFailed())
                return result.heed(use);
            if (use.isRefused())
                inUse << QStringLiteral("“") + company.name + QStringLiteral("”");
        }
        if (!inUse.isEmpty())
            return result.refuse(QStringLiteral("公司%1仍有部门、员工、库存或单据，不能删除！没有删除任何公司。")
                                     .arg(inUse.join(QStringLiteral("、"))));
        for (const QString& code : codes)
            if (!ChangeOneRow(db, QStringLiteral("DELETE FROM 公司信息 WHERE 编号 = ?"), {code}, result,
                              goneNamed({code}), WriteResult::Tone::Warning))
                return false;
        return true;
    });
}

Check HoldUnits(ConnectionObject& db, const QStringList& codes)
{
    return LockUnits(db, codes, RowLock::KeyShare, RowsGone::refused(kUnitGoneMessage));
}

Check LockUnits(ConnectionObject& db, const QStringList& codes, RowLock lock, const RowsGone& gone)
{
    // Companies before departments, in every write that takes both.
    QStringList notCompanies;
    const Check companies = LockRows(db, QStringLiteral("公司信息"), codes, lock, RowsGone::listedIn(&notCompanies));
    if (!companies.hasPassed())
        return companies;
    return LockRows(db, QStringLiteral("部门信息"), notCompanies, lock, gone);
}
