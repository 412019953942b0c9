#include "platform/data/Transaction.h"

#include "platform/data/DataLayerPrivate.h"

#include <QRandomGenerator>
#include <QThread>

#include <algorithm>

Transaction::Transaction(ConnectionObject& connection) : m_connection(connection)
{
    m_open = m_connection.beginTrans();
}

Transaction::~Transaction()
{
    if (m_open)
        rollback();
}

bool Transaction::commit()
{
    if (!m_open) {
        if (m_connection.firstErrorText().isEmpty())
            m_connection.setErrorText(QStringLiteral("No transaction is open"));
        return false;
    }
    m_open = false;
    return m_connection.commitTrans();
}

void Transaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    const QString why = m_connection.firstErrorText();
    if (m_connection.inTransaction())
        m_connection.rollbackTrans();
    m_connection.setErrorText(why);
}

bool Transaction::savepoint(const std::function<bool()>& fn)
{
    return m_connection.tolerant(fn);
}

bool RunInTransaction(ConnectionObject& connection, const std::function<bool()>& work, int attempts)
{
    // One bound for the waits of every try: the user is told within it,
    // however many locks the write meets.
    const datalayer::WriteWaitScope waits(connection);
    for (int attempt = 1;; ++attempt) {
        {
            Transaction t(connection);
            if (t.isOpen() && work() && t.commit())
                return true;
        }
        if (waits.spent())
            return false;
        // A wait for another desk's locks that ran out is tried once more
        // at once: the wait itself was long, and the desk may be done by
        // now (or ended by the server, if it vanished).
        const FailureKind failure = connection.transactionFailure();
        if (failure == FailureKind::LockTimeout && attempt == 1 && attempts > 1)
            continue;
        if (failure != FailureKind::Conflict || attempt >= attempts)
            return false;
        // The other session holds its locks a few milliseconds; waits of
        // different lengths keep two desks from meeting again in step.
        const int base = 10 << std::min(attempt - 1, 4);
        qint64 pause = base + QRandomGenerator::global()->bounded(base);
        if (const qint64 left = waits.remainingMs(); left >= 0)
            pause = std::min(pause, left);
        QThread::msleep(ulong(pause));
    }
}
