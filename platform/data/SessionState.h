#pragma once
// Where a connection's session and its transaction stand, as one state: the
// connection moves it only by the events below, through one table
// (SessionState.cpp), and reads what it may do next from it. What is not
// state (the session's number, counters, the texts of failures) stays data
// of the connection.

#include <optional>

namespace datalayer {

class SessionState {
public:
    enum Value : unsigned char {
        // Not open (never opened, closed, or its open failed): nothing runs.
        Closed,
        // A live session, no transaction.
        Ready,
        // The session is gone, no transaction: a new one is opened before
        // the next statement. The Qt connection may be a dead one, or none.
        Gone,
        // BEGIN is on its way: a failure belongs to the write it begins.
        Beginning,
        // A transaction is open on a live session.
        InTransaction,
        // The open transaction went with its session: only its end (COMMIT
        // or ROLLBACK, which say what was lost) is left.
        TransactionLost,
    };

    enum class Event : unsigned char {
        // A new session was taken as the connection's (opened, or opened
        // again in place of a lost one).
        Opened,
        // The session was found gone.
        Lost,
        // BEGIN goes out.
        BeginSent,
        // BEGIN succeeded.
        Begun,
        // BEGIN failed (one that lost the session left it Gone already).
        BeginFailed,
        // The transaction is over: COMMIT or ROLLBACK is done, or the
        // ROLLBACK that ends it goes out as a statement of no transaction.
        TransactionEnded,
        // The connection was closed.
        Closed,
    };

    // The state event moves from to; nothing where the event cannot happen
    // in that state.
    static std::optional<Value> next(Value from, Event event);

    Value value() const { return m_value; }
    // Moves by the table. An event the table has no move for is a fault of
    // the data layer: it is said as a warning, and the state stays.
    void on(Event event);

    bool isOpen() const { return m_value != Closed; }
    // A transaction is open, whether or not its session still is: only
    // COMMIT or ROLLBACK may end it.
    bool inTransaction() const { return m_value == InTransaction || m_value == TransactionLost; }
    // The session is known to be gone.
    bool sessionGone() const { return m_value == Gone || m_value == TransactionLost; }
    bool transactionLost() const { return m_value == TransactionLost; }
    // The statement running belongs to a write: its transaction, or the
    // BEGIN of one.
    bool inWrite() const { return inTransaction() || m_value == Beginning; }
    // Open on a session not known to be gone (the Qt connection is there).
    bool liveSession() const { return m_value == Ready || m_value == Beginning || m_value == InTransaction; }

private:
    Value m_value = Closed;
};

using SessionEvent = SessionState::Event;

}  // namespace datalayer
