#include "platform/data/SessionState.h"

#include <QtGlobal>

#include <array>

namespace datalayer {

std::optional<SessionState::Value> SessionState::next(Value from, Event event)
{
    constexpr unsigned char none = 0xff;  // the event cannot happen in that state
    // The moves, a row for each state, in the order of the events: Opened,
    // Lost, BeginSent, Begun, BeginFailed, TransactionEnded, Closed.
    //
    // A session is taken only by a connection that is closed or whose
    // session is gone: a transaction that lost its session is ended first,
    // so that a new session never stands in for the old one's work. A
    // session lost during BEGIN leaves no transaction (the BEGIN runs again
    // on a new one); one lost inside a transaction leaves only its end.
    // Ending a transaction in a state of none changes nothing: the ROLLBACK
    // that ends one runs as a statement of no transaction, and the end is
    // marked again after it.
    static constexpr std::array<std::array<unsigned char, int(Event::Closed) + 1>, TransactionLost + 1> moves{{
        /* Closed */ {Ready, none, none, none, none, none, Closed},
        /* Ready */ {none, Gone, Beginning, none, none, Ready, Closed},
        /* Gone */ {Ready, Gone, none, none, Gone, Gone, Closed},
        /* Beginning */ {none, Gone, none, InTransaction, Ready, none, Closed},
        /* InTransaction */ {none, TransactionLost, none, none, none, Ready, Closed},
        /* TransactionLost */ {none, TransactionLost, none, none, none, Gone, Closed},
    }};
    const unsigned char to = moves[size_t(from)][size_t(event)];
    if (to == none)
        return std::nullopt;
    return Value(to);
}

void SessionState::on(Event event)
{
    if (const std::optional<Value> to = next(m_value, event)) {
        m_value = *to;
        return;
    }
    static constexpr const char* states[] = {"Closed", "Ready", "Gone", "Beginning", "InTransaction", "TransactionLost"};
    static constexpr const char* events[] = {"Opened", "Lost", "BeginSent", "Begun", "BeginFailed", "TransactionEnded",
                                             "Closed"};
    qWarning("The database connection cannot take the event %s in the state %s", events[int(event)], states[m_value]);
}

}  // namespace datalayer
