// The procedure 生成尾号: the next tail of a number series.
//
// Parameters by position: RETURN (the new tail), @编号类型 (the series key),
// @编号序列 (the prefix). A series is the pair of both; its row in 编号尾号
// holds the last tail handed out and is created at the first call. The row
// is locked while it changes, so two connections drawing from one series at
// the same time never get the same tail: FOR UPDATE on PostgreSQL, and on
// SQLite the caller's transaction already holds the write lock.
#include "platform/data/Procedures.h"
#include "platform/data/SqlDialect.h"

#include <limits>

namespace {

bool nextTail(ProcedureCall& call)
{
    if (call.params.size() != 3)
        return call.fail(QStringLiteral("生成尾号: 需要 3 个参数 (RETURN, @编号类型, @编号序列)"));
    const QString key = VariantToText(call.params.at(1));
    QString prefix = VariantToText(call.params.at(2));
    if (prefix.isNull())
        prefix = QStringLiteral("");  // stored as '', never NULL
    if (key.isEmpty())
        return call.fail(QStringLiteral("生成尾号: 编号类型为空"));

    ConnectionObject& db = call.connection;
    const QString select = QStringLiteral("SELECT 尾号 FROM 编号尾号 WHERE 编号类型 = ? AND 编号序列 = ?")
                           + db.dialect().forUpdate();
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(select, {key, prefix}))
        return call.fail(QString());
    if (rs.recordCount() == 0) {
        // A new series. Of two callers creating it at once, the second waits
        // for the first and then finds its row.
        if (!db.execute(QStringLiteral("INSERT INTO 编号尾号 (编号类型, 编号序列, 尾号) VALUES (?, ?, 0) "
                                       "ON CONFLICT (编号类型, 编号序列) DO NOTHING"),
                        {key, prefix}))
            return call.fail(QString());
        if (!rs.open(select, {key, prefix}))
            return call.fail(QString());
        if (rs.recordCount() == 0)
            return call.fail(QStringLiteral("生成尾号: 编号序列 %1/%2 无法建立").arg(key, prefix));
    }

    bool ok = true;
    const QVariant stored = rs.value(0);
    const qint64 last = stored.isNull() ? 0 : stored.toLongLong(&ok);
    if (!ok || last < 0)
        return call.fail(QStringLiteral("生成尾号: 编号序列 %1/%2 的尾号无效").arg(key, prefix));
    const qint64 next = last + 1;
    if (next > std::numeric_limits<qint32>::max())
        return call.fail(QStringLiteral("生成尾号: 编号序列 %1/%2 已到上限").arg(key, prefix));

    if (!db.execute(QStringLiteral("UPDATE 编号尾号 SET 尾号 = ? WHERE 编号类型 = ? AND 编号序列 = ?"),
                    {int(next), key, prefix}))
        return call.fail(QString());
    call.params[0] = int(next);
    return true;
}

}  // namespace

WB_PROCEDURE("生成尾号", nextTail);
