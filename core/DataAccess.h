#pragma once
// The routines every window uses around the shared connection.

#include "platform/data/BoundQuery.h"
#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

// "?,?,?" for n bound values (an IN list).
inline QString SqlPlaceholders(qsizetype n)
{
    return QStringList(n, QStringLiteral("?")).join(QLatin1Char(','));
}

// The condition that the warehouse in column (a fixed name, such as
// "库单信息.仓库编号") is one the employee bound to its one "?" may see
// (a row of 仓库查看权限).
QString WarehouseVisibleCondition(const QString& column);
// The warehouses the employee may see, each once: 编号 and 名称 in the
// order of 仓库信息.ID, for a warehouse box (FillComboFromTable).
BoundQuery VisibleWarehousesQuery(const QString& employee);

// "程序出错了，出错信息：\r\n" + the connection's first error text
// (information icon): the report of a recordset a window opened itself
// that could not be opened.
void ShowQueryError(const ConnectionObject& connection);
// The same report of a look-up that failed for reason (its words()).
void ShowQueryError(const QString& reason);
// What a look-up or check that a window goes on with ended with, unless it
// found or passed: failed, ShowQueryError of its words; refused, its words
// with the information icon; none says nothing.
void ShowLookupEnd(LookupKind kind, const QString& words);
// A check a window makes before it goes on: true when it passed; otherwise
// false, shown by ShowLookupEnd.
bool PassedOrShown(const Check& check);
// A look-up whose value a window goes on with: true when it found one (read
// it with value()); otherwise false, shown by ShowLookupEnd.
template <class T>
bool FoundOrShown(const Lookup<T>& lookup)
{
    if (!lookup.isFound())
        ShowLookupEnd(lookup.kind(), lookup.words());
    return lookup.isFound();
}

// What the active window says while a statement of the user interface has
// waited on the database for a moment (it cannot handle events meanwhile),
// by what it waits for: inside a save, the locks of a desk changing the
// same data, for at most the seconds left of the save's bound (%1); the
// write lock of an embedded database another program holds, likewise; a
// transaction with no bound of the program's (a script, an upgrade); and
// outside a write, a busy or distant server.
inline const QString kWaitingOnOtherDeskNotice =
    QStringLiteral("其他用户正在修改相同的数据，正在等待其完成（最多%1秒），请稍候……");
inline const QString kWaitingOnDatabaseLockNotice =
    QStringLiteral("其他用户或程序正在修改数据库，正在等待其完成（最多%1秒），请稍候……");
inline const QString kWaitingOnWriteNotice =
    QStringLiteral("正在等待数据库完成本次操作（其他用户可能正在修改相同的数据），请稍候……");
inline const QString kWaitingOnServerNotice = QStringLiteral("正在等待数据库服务器的回答，请稍候……");
// The notice of a wait, as above.
QString DatabaseWaitNotice(const StatementWait& wait);
// From now on every statement of the calling (user interface) thread that
// waits on the database for a moment says so (ShowDatabaseWait) until its
// reply comes (a save: until it ends).
void ShowDatabaseWaits();
// The observer it sets: the notice of a wait (DatabaseWaitNotice, with a
// busy cursor: Runtime::showWaitNotice), or none when it is over.
void ShowDatabaseWait(const StatementWait& wait);

// The server's current date-time as text ("yyyy-MM-dd HH:mm:ss"); failed
// with the reason when the query fails.
Lookup<QString> GetServerTime();
// The same on the given connection.
Lookup<QString> GetServerTime(ConnectionObject& connection);

// Writes one row of 系统日志 for the current user; true when it was written.
// A failed line never aborts the caller's transaction. Outside a
// transaction a failure is shown at once (the connection's error text,
// warning icon). Inside one nothing is shown, since no message box may open
// while the transaction holds its locks: the error text goes to *error, and
// the caller shows it with ShowSystemLogError after its commit or rollback.
bool WriteSystemLog(const QString& event, QString* error = nullptr);
// The same on the given connection (inside its transaction, when it has
// one open): for a write that takes its connection.
bool WriteSystemLog(ConnectionObject& connection, const QString& event, QString* error = nullptr);
// Shows the error text of a failed WriteSystemLog (warning icon).
void ShowSystemLogError(const QString& error);

inline const QString kNoPermissionMessage = QStringLiteral("权限不足,如工作需要,请联系管理员进行分配！");

// Whether the employee has the right: passed when his permission text holds
// the code as one of its "$"-separated pieces; refused (kNoPermissionMessage)
// when it does not or there is no such employee; failed, with the reason,
// when the query failed (inside a transaction, which it leaves usable).
Check LookUpPermission(const QString& employeeNumber, const QString& code);

// True only when granted: a failed look-up grants nothing either. For
// callers that narrow what they show; a caller that tells the user uses
// CheckPermission or LookUpPermission, so that a failure is not reported
// as a missing right.
bool HasPermission(const QString& employeeNumber, const QString& code);

// The right for the current user: PassedOrShown of LookUpPermission.
bool CheckPermission(const QString& code);

// How LockRows holds the rows it finds on PostgreSQL. On SQLite the
// transaction's write lock (BEGIN IMMEDIATE) already keeps every other
// writer out, and LockRows only looks the rows up.
enum class RowLock {
    // For a write that checks that nothing names the rows and then deletes
    // them or changes their key: whoever stores a reference to them waits
    // until it has ended, and then finds them gone or sees them kept.
    Update,
    // For a write about to store references to the rows: a delete of them
    // waits until it has ended, and then sees the references; a row
    // deleted before is not found. Writers holding this lock do not wait
    // for each other.
    KeyShare,
};

// What holding rows makes of keys that have no row (another desk deleted
// it, or changed it so that the condition no longer holds): refused in the
// words given, or in words made from those keys; or, for a write that goes
// on with the rows there are, passed, the keys listed for it.
class RowsGone {
public:
    // Refused in these words.
    static RowsGone refused(const QString& words)
    {
        return RowsGone([words](const QStringList&) { return words; });
    }
    // Refused in the words made from the keys that have no row, in the
    // order given.
    static RowsGone refusedAs(std::function<QString(const QStringList& keys)> words)
    {
        return RowsGone(std::move(words));
    }
    // Passed; the keys that have no row in *keys (when given), in the
    // order given.
    static RowsGone listedIn(QStringList* keys = nullptr)
    {
        RowsGone gone(nullptr);
        gone.m_listed = keys;
        return gone;
    }
    // The check of a hold that found no row for the keys gone (in the
    // order given; none when all are there).
    Check judge(const QStringList& gone) const;

private:
    explicit RowsGone(std::function<QString(const QStringList&)> words) : m_words(std::move(words)) {}

    std::function<QString(const QStringList&)> m_words;
    QStringList* m_listed = nullptr;
};

// Holds, inside the caller's transaction, the rows of table (a fixed name
// of the program) whose 编号 is one of codes and that meet condition (fixed
// SQL text, "" for none): LockRowsByKey on 编号.
Check LockRows(ConnectionObject& connection, const QString& table, const QStringList& codes, RowLock lock,
               const RowsGone& gone, const QString& condition = QString());

// Holds, inside the caller's transaction, the rows of table whose column
// (both fixed names of the program) holds one of keys and that meet
// condition, in the one order every desk takes rows in, so that two desks
// never hold them crosswise: the order of the keys' code points
// (CodePointLess) on both engines, whatever the column's collation, and the
// rows of one key by ID; at most 100 keys a statement. Passed when every
// key has its row (empty keys and repeats left out); otherwise as gone
// says of the keys that have none; failed, with the reason, when a
// statement failed or a name is no plain name.
Check LockRowsByKey(ConnectionObject& connection, const QString& table, const QString& column,
                    const QStringList& keys, RowLock lock, const RowsGone& gone, const QString& condition = QString());

// Whether a comes before b in the order of their code points: the order in
// which LockRowsByKey cuts its batches, the same as a statement's ORDER BY
// SqlDialect::codePointOrder.
bool CodePointLess(const QString& a, const QString& b);

// Holds, to the end of the caller's transaction, values a write is about to
// store in columns of table that must not repeat there (a name it checks
// is free first, where no UNIQUE index can say it): a second desk locking
// one of the same (column, value) pairs waits until this transaction has
// ended, and its check then sees this one's row. On PostgreSQL a
// transaction-scoped advisory lock for each pair, taken in one fixed
// order; on SQLite the transaction's write lock (BEGIN IMMEDIATE) already
// keeps every other writer out. Empty values are left out. False when a
// lock could not be taken: a statement of the write failed, which the write
// words as its failure (WordFailure).
struct ColumnValue {
    QString column;
    QString value;
};
bool LockValues(ConnectionObject& connection, const QString& table, const QList<ColumnValue>& values);
// The same, the locks taken in the order given (repeats once, at their
// first place) rather than in the order of their keys: for a caller whose
// values have one fixed order of their own, which every desk follows.
bool LockValuesInOrder(ConnectionObject& connection, const QString& table, const QList<ColumnValue>& values);

// The first column of the first row as a whole number (0 without rows);
// failed, with the reason, when the query fails: for COUNT(*) look-ups.
Lookup<qint64> QueryCount(ConnectionObject& connection, const QString& sql, const QVariantList& values = {});

// The first column of every row as texts, in the rows' order; failed,
// with the reason, when the query fails.
Lookup<QStringList> QueryTexts(ConnectionObject& connection, const QString& sql, const QVariantList& values = {});

// An empty text is stored as NULL.
inline QVariant TextOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Runs a change that must touch exactly one row; false when the statement
// fails (a failure of the write) or another number of rows changed, which
// sets missing: the statement found no row (or more than one) to change,
// and the caller refuses in its words for a row gone (ChangeOneRow).
inline bool ExecuteOneRow(ConnectionObject& connection, const QString& sql, const QVariantList& values, bool& missing)
{
    missing = false;
    qint64 changed = 0;
    if (!connection.execute(sql, values, &changed))
        return false;
    missing = changed != 1;
    return !missing;
}
