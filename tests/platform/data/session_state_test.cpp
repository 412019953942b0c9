// The connection's session state: where its events take it, and what the
// connection reads from it.
#include "platform/data/SessionState.h"
#include "support/WarningTrap.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using datalayer::SessionEvent;
using datalayer::SessionState;

namespace {

using S = SessionState;
using E = SessionEvent;

SessionState stateAfter(const std::vector<E>& events)
{
    SessionState state;
    for (const E e : events)
        state.on(e);
    return state;
}

}  // namespace

// The connection's life, from a new connection: what each state lets it do.
TEST(SessionStateTest, EachStateOfAConnectionsLifeSaysWhatItMayDo)
{
    const struct {
        std::vector<E> events;
        S::Value state;
        bool open, inTransaction, gone, inWrite, live;
    } cases[] = {
        {{}, S::Closed, false, false, false, false, false},
        {{E::Opened}, S::Ready, true, false, false, false, true},
        {{E::Opened, E::Lost}, S::Gone, true, false, true, false, false},
        {{E::Opened, E::Lost, E::Opened}, S::Ready, true, false, false, false, true},
        {{E::Opened, E::BeginSent}, S::Beginning, true, false, false, true, true},
        {{E::Opened, E::BeginSent, E::BeginFailed}, S::Ready, true, false, false, false, true},
        // A BEGIN that lost its session leaves no transaction: it runs
        // again on a new session.
        {{E::Opened, E::BeginSent, E::Lost, E::BeginFailed}, S::Gone, true, false, true, false, false},
        {{E::Opened, E::BeginSent, E::Begun}, S::InTransaction, true, true, false, true, true},
        {{E::Opened, E::BeginSent, E::Begun, E::TransactionEnded}, S::Ready, true, false, false, false, true},
        // A transaction whose session went waits for its end, and leaves
        // the session to be opened again.
        {{E::Opened, E::BeginSent, E::Begun, E::Lost}, S::TransactionLost, true, true, true, true, false},
        {{E::Opened, E::BeginSent, E::Begun, E::Lost, E::Lost}, S::TransactionLost, true, true, true, true, false},
        {{E::Opened, E::BeginSent, E::Begun, E::Lost, E::TransactionEnded}, S::Gone, true, false, true, false, false},
        // The ROLLBACK that ends a transaction runs as a statement of none:
        // a session it loses is simply gone, and the end marked after it
        // changes nothing.
        {{E::Opened, E::BeginSent, E::Begun, E::TransactionEnded, E::Lost, E::TransactionEnded},
         S::Gone, true, false, true, false, false},
        {{E::Opened, E::BeginSent, E::Begun, E::Lost, E::Closed}, S::Closed, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        const SessionState s = stateAfter(c.events);
        SCOPED_TRACE(testing::Message() << "ends in " << int(c.state));
        EXPECT_EQ(s.value(), c.state);
        EXPECT_EQ(s.isOpen(), c.open);
        EXPECT_EQ(s.inTransaction(), c.inTransaction);
        EXPECT_EQ(s.sessionGone(), c.gone);
        EXPECT_EQ(s.transactionLost(), c.state == S::TransactionLost);
        EXPECT_EQ(s.inWrite(), c.inWrite);
        EXPECT_EQ(s.liveSession(), c.live);
    }
}

// What cannot happen has no move: a new session never stands in for a
// transaction's, a transaction is not begun twice, a closed connection
// loses nothing. Such an event is a fault of the data layer: said, and the
// state stays.
TEST(SessionStateTest, AnEventThatCannotHappenIsSaidAndChangesNothing)
{
    const struct {
        S::Value from;
        E event;
    } cases[] = {
        {S::InTransaction, E::Opened}, {S::TransactionLost, E::Opened}, {S::Ready, E::Opened},
        {S::InTransaction, E::BeginSent}, {S::Gone, E::BeginSent}, {S::Ready, E::Begun},
        {S::Closed, E::Lost}, {S::Closed, E::TransactionEnded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << int(c.from) << ", event " << int(c.event));
        EXPECT_EQ(S::next(c.from, c.event), std::nullopt);
    }
    SessionState s = stateAfter({E::Opened, E::BeginSent, E::Begun});
    WarningTrap trap;
    s.on(E::Opened);
    EXPECT_EQ(s.value(), S::InTransaction);
    EXPECT_EQ(trap.take().size(), 1);
    // Closing is possible from anywhere.
    for (int from = S::Closed; from <= S::TransactionLost; ++from)
        EXPECT_EQ(S::next(S::Value(from), E::Closed), S::Closed);
}
