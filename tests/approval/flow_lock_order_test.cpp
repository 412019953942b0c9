// A change or delete of named flows takes their step rows in the one order
// every desk takes rows by key (LockRowsByKey): the flows' numbers by code
// point, and a flow's steps by ID, whatever order the flows were chosen in
// and across its batches of 100, so that two desks on overlapping flows
// never hold them crosswise.
#include "approval/FlowData.h"
#include "support/TestDatabase.h"

namespace {

class FlowLockOrder : public TestDatabase {};

TEST_F(FlowLockOrder, ADeleteHoldsEveryStepBeforeTheOneItWaitsForAndNoneAfter)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite serialises writers at BEGIN IMMEDIATE; the server's row locks are tested here";
    // 102 flows of two steps each, stored from the last to the first, so
    // that their IDs run against their numbers; chosen in that order too.
    QList<FlowToDelete> flows;
    for (int i = 101; i >= 0; --i) {
        const QString type = QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0'));
        flows.append({type, type});
        for (const char* step : {"-1", "-2"})
            run(QStringLiteral("INSERT INTO 流程控制 (编号, 新流程类型) VALUES (?, ?)"), {type + QLatin1String(step), type});
    }
    // Held on another desk: the second step of F100, the first flow of the
    // delete's second batch.
    ConnectionObject holder = openSecondConnection();
    ASSERT_TRUE(holder.beginTrans());
    RecordsetObject held;
    held.setActiveConnection(holder);
    ASSERT_TRUE(held.open(QStringLiteral("SELECT ID FROM 流程控制 WHERE 编号 = 'F100-2' FOR UPDATE")));

    FlowWriteResult deleted;
    QStringList free;
    whileAnotherDeskWaits(
        [&] {
            ConnectionObject desk = openSecondConnection();
            deleted = DeleteNamedFlows(desk, flows, {});
        },
        [&] {
            // The steps no one holds while the delete waits.
            ConnectionObject probe = openSecondConnection();
            EXPECT_TRUE(probe.beginTrans());
            RecordsetObject rs;
            rs.setActiveConnection(probe);
            EXPECT_TRUE(rs.open(QStringLiteral("SELECT 编号 FROM 流程控制 WHERE 新流程类型 IS NOT NULL "
                                               "ORDER BY ID FOR KEY SHARE SKIP LOCKED")))
                << probe.firstErrorText().toStdString();
            for (const QVariantList& row : rs.rows())
                free << row.value(0).toString();
            probe.rollbackTrans();
            return holder.rollbackTrans();
        });
    EXPECT_EQ(free, QStringList({QStringLiteral("F101-1"), QStringLiteral("F101-2")}));
    EXPECT_TRUE(deleted.stored) << deleted.message.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM 流程控制 WHERE 新流程类型 IS NOT NULL")).toInt(), 0);
}

}  // namespace
