#pragma once
// The one way a write holds a transaction.
//
//     Transaction t(connection);
//     if (!t.isOpen()) return fail(connection.firstErrorText());
//     ... statements ...
//     if (!t.commit()) return fail(connection.firstErrorText());
//
// Leaving the scope without commit() rolls the work back, whatever way the
// scope is left, and keeps the error text of the statement that failed.
//
// A write that asks the user nothing between its statements runs through
// RunInTransaction instead: a transaction that meets another session (a
// deadlock, a serialization failure) is rolled back and run again a few
// times before the failure is reported; one whose wait for another
// session's locks ran out (FailureKind::LockTimeout) runs once more before
// it is. All its tries together wait on other sessions for
// ServerWaits::writeWaitMs at most: a wait still going then is given up,
// and the write fails as LockTimeout, with no try after it. Work is
// never run again after a lost session, nor after a COMMIT whose outcome
// the server could not tell (FailureKind::OutcomeUnknown): it may be stored.

#include "platform/data/DataLayer.h"

#include <functional>

class Transaction {
public:
    // Begins a transaction on connection; isOpen() says whether it did.
    explicit Transaction(ConnectionObject& connection);
    // Rolls back when still open.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool isOpen() const { return m_open; }

    // False when the transaction did not commit (a statement had failed
    // and the server rolled it back, or COMMIT itself failed); it is over
    // either way, the reason in the connection's firstErrorText(). A reply
    // to COMMIT lost with the session is resolved by asking the server
    // (ConnectionObject::commitTrans): true when the work was stored.
    bool commit();
    // Undoes the work; the connection keeps the error text it had.
    void rollback();

    // Runs fn under a savepoint: when fn fails, what it did is undone and
    // the transaction goes on (PostgreSQL would otherwise abort it).
    bool savepoint(const std::function<bool()>& fn);

private:
    ConnectionObject& m_connection;
    bool m_open = false;
};

// How many times in all RunInTransaction runs a transaction that keeps
// meeting other sessions.
inline constexpr int kTransactionAttempts = 5;

// Runs work inside a transaction and commits it. work returns false to
// give up (the reason in the connection's firstErrorText(), or in what work
// captured); the transaction is rolled back then. When the transaction
// failed on a clash with another session (FailureKind::Conflict), it is
// rolled back and work runs again, after a short wait that grows, up to
// `attempts` times in all; after a wait for locks that ran out
// (FailureKind::LockTimeout), once more; while the write's bound
// (ServerWaits::writeWaitMs, from the first try) lasts. Its waits are told
// to the thread's observer as one. work must not ask the user anything, and
// must start its results afresh each time it runs.
bool RunInTransaction(ConnectionObject& connection, const std::function<bool()>& work,
                      int attempts = kTransactionAttempts);
