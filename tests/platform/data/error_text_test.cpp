// The server's text of a failure as the data layer hands it on: a
// statement's failure keeps its SQLSTATE at the end ("(42601)"), which the
// dialect reads; a session ended under a statement has none, and its text
// carries no empty "()". PostgreSQL only: the embedded database has neither.
#include "support/TestDatabase.h"

namespace {

class ErrorTextTest : public TestDatabase {
protected:
    void SetUp() override
    {
        if (!TestUsesPostgres())
            GTEST_SKIP() << "the embedded database has no SQLSTATE and no session to lose";
        TestDatabase::SetUp();
    }
};

TEST_F(ErrorTextTest, ALostSessionsTextHasNoEmptyStateAndAFailedStatementKeepsItsState)
{
    struct Case {
        const char* what;
        bool read;  // through a recordset, else a statement
    };
    for (const Case c : {Case{"statement", false}, Case{"read", true}}) {
        SCOPED_TRACE(c.what);
        const auto run = [&](const QString& sql) {
            if (!c.read)
                return db.execute(sql);
            RecordsetObject rs;
            rs.setActiveConnection(db);
            return rs.open(sql);
        };
        ASSERT_TRUE(db.beginTrans());
        EXPECT_FALSE(run(QStringLiteral("SELEC 1")));
        EXPECT_TRUE(db.firstErrorText().endsWith(QStringLiteral("(42601)"))) << db.firstErrorText().toStdString();
        EXPECT_TRUE(db.rollbackTrans());

        ASSERT_TRUE(db.beginTrans());
        EXPECT_FALSE(run(QStringLiteral("SELECT pg_terminate_backend(pg_backend_pid())")));
        const QString lost = db.firstErrorText();
        EXPECT_TRUE(lost.startsWith(kConnectionLostWorkMessage)) << lost.toStdString();
        for (const QString& line : lost.split(QLatin1Char('\n')))
            EXPECT_FALSE(line.trimmed().endsWith(QStringLiteral("()"))) << lost.toStdString();
        EXPECT_TRUE(db.rollbackTrans());
    }
}

}  // namespace
