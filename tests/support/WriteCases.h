#pragma once
// A write of a data file as a row of a table of cases: what it is, the write
// on a connection, the heading and icon of its failure and the record a lost
// reply names; with the checks of how it stopped.

#include "core/WriteResult.h"
#include "platform/data/DataLayer.h"

#include <gtest/gtest.h>

#include <functional>

struct WriteCase {
    const char* what;
    std::function<WriteResult(ConnectionObject&)> write;
    const char* heading;
    WriteResult::Tone tone;  // of a failure
    const char* name;        // the record a lost reply names
};

// Runs the write on connection: it stopped with outcome, its message under
// the heading holding reason, a refusal shown with the information icon and
// a failure with the case's, and no transaction left open.
inline void ExpectWriteStopped(const WriteCase& c, ConnectionObject& connection, WriteResult::Outcome outcome,
                               const char* reason)
{
    SCOPED_TRACE(c.what);
    const WriteResult result = c.write(connection);
    EXPECT_EQ(result.outcome(), outcome);
    EXPECT_TRUE(result.message.startsWith(QString::fromUtf8(c.heading))) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QString::fromUtf8(reason))) << result.message.toStdString();
    EXPECT_EQ(result.tone, outcome == WriteResult::Outcome::Failed ? c.tone : WriteResult::Tone::Information);
    EXPECT_FALSE(connection.inTransaction());
}

// The result of the case's write whose COMMIT reply was lost while the
// server could not say what became of it: failed, with the message that says
// so and names the case's record, shown with the case's icon.
inline void ExpectOutcomeUnknown(const WriteCase& c, const WriteResult& result)
{
    EXPECT_EQ(result.outcome(), WriteResult::Outcome::Failed);
    EXPECT_EQ(result.tone, c.tone);
    EXPECT_TRUE(result.message.startsWith(OutcomeUnknownMessage(RecordToCheck(QString::fromUtf8(c.name)))))
        << result.message.toStdString();
}
