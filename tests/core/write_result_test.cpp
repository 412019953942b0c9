// How a write that failed is worded for the user (core/WriteResult), where
// the data layer's reason is one of its own: a write that waited its bound
// for a server session of a pool all taken. PostgreSQL, behind a pooler of
// the test's own.
#include "support/PgPooler.h"
#include "support/TestDatabase.h"

#include "core/WriteResult.h"
#include "platform/data/DataLayer.h"
#include "platform/data/SqlDialect.h"

namespace {

class WriteResultTest : public TestDatabase {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_POOLER();
        m_waits = CurrentServerWaits();
        TestDatabase::SetUp();
    }
    void TearDown() override
    {
        SetServerWaits(m_waits);
        TestDatabase::TearDown();
    }

private:
    ServerWaits m_waits;
};

}  // namespace

// Under transaction pooling the pool's one server session is held by
// another desk's long transaction: a master-data change waits its bound
// for a session, and its message says so after the write's own words. It
// does not add that another user is changing the same data: no desk
// touched it.
TEST_F(WriteResultTest, AWriteThatGotNoServerSessionOfAFullPoolIsNotBlamedOnAnotherDesk)
{
    run(QStringLiteral("CREATE TABLE 学历 (ID %1, 名称 VARCHAR(20))")
            .arg(db.dialect().columnType(ColType::Identity)));
    run(QStringLiteral("INSERT INTO 学历 (名称) VALUES ('本科')"));
    PgPooler::Setup full;
    full.poolMode = QStringLiteral("transaction");
    full.poolSize = 1;
    full.queueWaitS = 10;
    PgPooler pooler(scratch(), full);
    ASSERT_TRUE(pooler.isUp()) << pooler.error().toStdString();
    ServerWaits w = CurrentServerWaits();
    w.writeWaitMs = 1000;
    w.cancelAnswerMs = 200;
    SetServerWaits(w);
    const auto openDesk = [&] {
        ConnectionObject desk;
        desk.open(scratch().connectionStringThrough(pooler.server()));
        return desk;
    };
    ConnectionObject desk = openDesk();
    ASSERT_TRUE(desk.isOpen()) << desk.firstErrorText().toStdString();
    ConnectionObject holder = openDesk();
    ASSERT_TRUE(holder.isOpen()) << holder.firstErrorText().toStdString();
    ASSERT_TRUE(holder.beginTrans()) << holder.firstErrorText().toStdString();
    ASSERT_TRUE(holder.execute(QStringLiteral("SELECT 1"))) << holder.firstErrorText().toStdString();

    FailureWording failed;
    failed.failed = QStringLiteral("修改学历信息失败！\r\n");
    const WriteResult result = WriteRowChange(desk, QStringLiteral("UPDATE 学历 SET 名称 = ? WHERE ID = ?"),
                                              {QStringLiteral("硕士"), 1}, QStringLiteral("学历已被删除！"), failed);
    EXPECT_EQ(result.outcome(), WriteResult::Outcome::Failed);
    EXPECT_EQ(result.message.toStdString(),
              (QStringLiteral("修改学历信息失败！\r\n") + ServerSessionsTakenMessage(1)).toStdString());
    EXPECT_TRUE(holder.rollbackTrans()) << holder.firstErrorText().toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT 名称 FROM 学历 WHERE ID = 1")).toString(), QStringLiteral("本科"));
}
