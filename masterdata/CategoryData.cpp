/*
 * Reads and writes goods categories, the 商品信息 rows of 级别 0, for the category dialogs. Each of
 * AddCategory and ChangeCategory runs in one transaction: the parent is held against its delete
 * and, for a change, the category row is locked first and the parent chain is walked to refuse a
 * cycle. Only then do the single-statement insert or update and the optional grant run. Look-ups
 * report through Lookup and Check values, and writes report through WriteResult, so the windows
 * can show a failure with or without its reason.
 */
#include "masterdata/CategoryData.h"

#include "core/DataAccess.h"
#include "masterdata/MasterDataSql.h"
#include "masterdata/ReferenceChecks.h"
#include "platform/data/SqlDialect.h"

#include <QSet>

Lookup<CategoryRecord> LoadCategory(ConnectionObject& connection, const QString& code)
{
    // The LEFT JOIN keeps a category whose parent row is gone, and the parent only joins when it
    // too is of 级别 0. COALESCE turns a NULL 上级 into "0" and a missing parent name or 规格 into "".
    return LookUpRow(connection, QStringLiteral("SELECT c.名称 AS 分类名称, COALESCE(c.上级, '0') AS 父类编号, "
                                                "COALESCE(p.名称, '') AS 父类名称, COALESCE(c.规格, '') AS 前序 "
                                                "FROM 商品信息 c LEFT JOIN 商品信息 p ON p.编号 = c.上级 AND p.级别 = 0 "
                                                "WHERE c.级别 = 0 AND c.编号 = ?"),
                     {code}, [&](RecordsetObject& rs) {
        CategoryRecord record;
        record.name = rs.text(0);
        record.parentCode = rs.text(1);
        // A top-level category never shows a parent name, whatever column 2 held. For example,
        // parentCode "0" gives an empty parentName.
        record.parentName = record.parentCode == QLatin1String("0") ? QString() : rs.text(2);
        record.prefix = rs.text(3);
        return record;
    });
}

QString GoodsCategoryTreeSql()
{
    return QStringLiteral("SELECT 编号, 上级, 名称 FROM 商品信息 WHERE 级别 = 0 ORDER BY ID");
}

bool InsertCategory(ConnectionObject& connection, const QString& code, const QString& name, const QString& parent,
                    const QString& prefix)
{
    // 级别 is fixed at 0, which makes the row a category. An empty parent goes through TextOrNull
    // like the prefix, and LoadCategory reads such a NULL 上级 back as "0".
    return connection.execute(
        QStringLiteral("INSERT INTO 商品信息(编号, 名称, 上级, 级别, 规格) VALUES (?, ?, ?, 0, ?)"),
        {code, name, TextOrNull(parent), TextOrNull(prefix)});
}

bool UpdateCategory(ConnectionObject& connection, const QString& code, const QString& name, const QString& parent,
                    const QString& prefix, WriteResult& result)
{
    // The 级别 = 0 guard keeps the update off a goods row that shares the 编号. Parent and prefix are
    // bound as given.
    return ChangeOneRow(connection,
                        QStringLiteral("UPDATE 商品信息 SET 名称 = ?, 上级 = ?, 规格 = ? WHERE 编号 = ? AND 级别 = 0"),
                        {name, parent, prefix, code}, result, RowGoneMessage(kCategoryRow));
}

bool GrantCategory(ConnectionObject& connection, const QString& code, const QString& employee)
{
    // Grants are appended as ",code" to 商品权限, and a NULL column starts as "". An employee granted
    // 13000001 and then 13000002 holds ",13000001,13000002", and granting the same code again
    // appends it again.
    const QString grant = QStringLiteral(",") + code;
    // An empty employee updates every row of 员工信息.
    if (employee.isEmpty())
        return connection.execute(QStringLiteral("UPDATE 员工信息 SET 商品权限 = COALESCE(商品权限, '') || ?"), {grant});
    return connection.execute(QStringLiteral("UPDATE 员工信息 SET 商品权限 = COALESCE(商品权限, '') || ? WHERE 编号 = ?"),
                              {grant, employee});
}

Lookup<bool> IsOwnOrDescendant(ConnectionObject& connection, const QString& code, const QString& parent)
{
    // Walk up from the new parent, each category held as it is read, so
    // that a move of one of them by another desk is waited for and then
    // seen; meeting the category means a cycle.
    QSet<QString> seen;
    QString node = parent;
    // The walk stops at an empty or "0" parent (the top) and at a node met before. The seen set
    // ends a loop already in the data that does not pass through code. Example: moving A under C,
    // where C's parent is B and B's parent is A, reaches A and returns true.
    while (!node.isEmpty() && node != QLatin1String("0") && !seen.contains(node)) {
        if (node == code)
            return Lookup<bool>::found(true);
        seen.insert(node);
        RecordsetObject rs;
        rs.setActiveConnection(connection);
        // The dialect supplies the key-share lock clause appended to the look-up.
        if (!rs.open(QStringLiteral("SELECT 上级 FROM 商品信息 WHERE 编号 = ? AND 级别 = 0") +
                         connection.dialect().forKeyShare(),
                     {node}))
            return Lookup<bool>::failedOn(connection);
        // A chain that reaches a missing row ends the walk as "not below".
        if (!rs.hasRow())
            break;
        node = rs.text(0);
    }
    return Lookup<bool>::found(false);
}

Check HoldCategory(ConnectionObject& connection, const QString& category)
{
    // "0" names the top level, so there is nothing to hold and no look-up is made.
    if (category == QLatin1String("0"))
        return Check::passed();
    return HoldMasterRows(connection, MasterRow::Category, {category});
}

CategoryStoreResult AddCategory(ConnectionObject& connection, const CategoryInput& category)
{
    const QString failed = QStringLiteral("分类增加失败！请重试");
    // The first lambda stores the row under the drawn code and grants it only when category.grant
    // is set. The last lambda is the parent check run beforehand.
    return AddNumberedRow(
        connection, {QStringLiteral("商品信息"), QStringLiteral("13"), 6, QStringLiteral("商品信息")},
        [&](const QString& code) {
            return InsertCategory(connection, code, category.name, category.parent, category.prefix) &&
                   (!category.grant || GrantCategory(connection, code, category.grantee));
        },
        {.failed = failed, .toCheck = RecordToCheck(category.name), .tone = WriteResult::Tone::Plain,
         .withReason = false},
        [&](WriteResult& result) {
            return result.heed(HoldCategory(connection, category.parent), WriteResult::Tone::Plain);
        });
}

WriteResult ChangeCategory(ConnectionObject& connection, const CategoryInput& category)
{
    const QString failed = QStringLiteral("分类修改失败！");
    // A statement that fails is told by the heading alone, a look-up that
    // fails with its reason below it.
    FailureWording failure{.failed = failed, .toCheck = RecordToCheck(category.name), .withReason = false};
    return WriteInTransaction(connection, failure, [&](WriteResult& result) {
        // The transaction body may run again after a clash. Resetting the heading here drops a
        // reason that goOn added on an earlier run.
        failure.failed = failed;
        // A look-up or check on the way: true to go on.
        const auto goOn = [&](const auto& lookup) {
            // Only a failed look-up gets its reason added to the heading; a refusal keeps the
            // heading alone.
            if (lookup.isFailed())
                failure.failed = WithReason(failed, lookup.words());
            return result.heed(lookup);
        };
        // Locked first: two desks that move categories under each other
        // take turns (or meet in a deadlock and one runs again), and the
        // second sees the first's move in the walk below.
        if (!goOn(LockRows(connection, QStringLiteral("商品信息"), {category.code}, RowLock::Update,
                           RowsGone::refused(RowGoneMessage(kCategoryRow)), QStringLiteral("级别 = 0"))))
            return false;
        if (!goOn(HoldCategory(connection, category.parent)))
            return false;
        // A top-level parent cannot lie below the category, so the walk is skipped.
        if (category.parent != QLatin1String("0")) {
            const Lookup<bool> own = IsOwnOrDescendant(connection, category.code, category.parent);
            if (!goOn(own))
                return false;
            if (own.value())
                return result.refuse(QStringLiteral("不能把分类移到它自己或它的下级分类之下！"));
        }
        // The grant runs only when the update changed its one row.
        return UpdateCategory(connection, category.code, category.name, category.parent, category.prefix, result) &&
               (!category.grant || GrantCategory(connection, category.code, category.grantee));
    });
}
