// A desk that freezes or vanishes in the middle of a write holds the other
// desks only as long as the server lets it: a transaction left idle is
// ended (its work undone, its locks let go), a wait on another's locks gives
// up and says so, and a desk that waits shows that it waits (PostgreSQL:
// the embedded database has one desk). A save behind another desk, or
// behind another program holding the embedded database, is told within the
// bound of a write, on both engines.
#include "support/ChildEntry.h"
#include "support/DocumentDrafts.h"
#include "support/FaultProxyTesting.h"
#include "support/ProgramFixture.h"
#include "support/TestDriver.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Stock.h"
#include "documents/DocumentSave.h"

#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace {

const QString kFrozenCompany = QStringLiteral("20001");
// The desk of its own the tests start: the connection string, and its
// server's bounds.
const char kFrozenDeskVariable[] = "WAREBOOK_FROZEN_DESK";
const char kFrozenIdleVariable[] = "WAREBOOK_FROZEN_DESK_IDLE_MS";

// Posts 5 of G1 into the purchases' batch (INV1) of the source warehouse:
// the row a purchase receipt of G1 posts to.
int holdG1(ConnectionObject& desk)
{
    return UpdateStock(desk, QStringLiteral("IN"), kFrozenCompany, drafttest::kDraftSource, QStringLiteral("G1"),
                       QStringLiteral("INV1"), 5, 1.5);
}

class DeskOnG1 : public ProgramConnectionTest {
protected:
    void SetUp() override
    {
        m_waits = CurrentServerWaits();
        ProgramConnectionTest::SetUp();
        if (HasFatalFailure())
            return;
        gCurrentUser.Employee = {QStringLiteral("1000001"), QStringLiteral("张三")};
        gCurrentUser.Company = {kFrozenCompany, QStringLiteral("演示公司")};
        gCurrentUser.Department = {QStringLiteral("30001"), QStringLiteral("仓储部")};
        run(QStringLiteral("INSERT INTO 供应商信息 (编号, 名称, 上级, 级别) VALUES ('150001', '华东五金', '0', 1)"));
        QString error;
        ASSERT_TRUE(drafttest::addDraftMasterRows(db, &error)) << error.toStdString();
        run(QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                           "(?, ?, 'G1', 'INV1', 10, 1.5)"),
            {kFrozenCompany, drafttest::kDraftSource});
    }
    void TearDown() override
    {
        SetStatementWaitObserver(nullptr);
        Runtime::instance().showWaitNotice(QString());
        ProgramConnectionTest::TearDown();
        SetServerWaits(m_waits);
    }

    // The server's bounds for the sessions opened from now on; the
    // program's connection is opened anew with them.
    void boundSessions(int idleInTransactionMs, int lockWaitMs)
    {
        ServerWaits w = m_waits;
        w.idleInTransactionMs = idleInTransactionMs;
        w.lockWaitMs = lockWaitMs;
        SetServerWaits(w);
        gConnection = openSecondConnection();
        ASSERT_TRUE(gConnection.isOpen()) << gConnection.firstErrorText().toStdString();
    }

    // Shows the program's notice while a statement waits, and records what
    // it showed (the notice and whether the cursor was busy).
    void watchWaits()
    {
        SetStatementWaitObserver(
            [this](const StatementWait& wait) {
                ShowDatabaseWait(wait);
                if (!wait.waiting)
                    return;
                const QCursor* cursor = QGuiApplication::overrideCursor();
                notices << Runtime::instance().waitNotice()
                               + (cursor && cursor->shape() == Qt::WaitCursor ? QStringLiteral(" (busy)")
                                                                               : QString());
            },
            100);
    }
    // The notice of a save that waits on another desk with at most that
    // many seconds left, while the cursor is busy.
    static QString otherDeskNotice(int seconds)
    {
        return kWaitingOnOtherDeskNotice.arg(seconds) + QStringLiteral(" (busy)");
    }

    double g1()
    {
        return value(QStringLiteral("SELECT 数量 FROM 库存信息 WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = 'G1' "
                                   "AND 发票号 = 'INV1'"),
                    {kFrozenCompany, drafttest::kDraftSource})
            .toDouble();
    }
    int documents(const QString& number)
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 编号 = ?"), {number}).toInt();
    }

    QStringList notices;
    TestDriver driver;

private:
    ServerWaits m_waits;
};

class FrozenDesk : public DeskOnG1 {
protected:
    void SetUp() override
    {
        if (!TestUsesPostgres())
            GTEST_SKIP() << "the embedded database has one desk";
        DeskOnG1::SetUp();
    }
};

// A line the child desk printed, waited for up to ms.
QString frozenDeskSays(QProcess& child, const QString& start, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        while (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            if (line.startsWith(start))
                return line;
        }
        if (!child.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))
            && child.state() != QProcess::Running)
            break;
    }
    return QString();
}

}  // namespace

// The desk of its own: it posts G1 inside a transaction, says "held", and
// waits for a line on its input before it commits, saying what came of it.
WB_CHILD_ENTRY(FrozenDeskHoldsTheGoodsUntilToldToCommit)
{
    const QString connection = qEnvironmentVariable(kFrozenDeskVariable);
    ServerWaits w = CurrentServerWaits();
    w.idleInTransactionMs = qEnvironmentVariableIntValue(kFrozenIdleVariable);
    SetServerWaits(w);
    ConnectionObject desk;
    ASSERT_TRUE(desk.open(connection)) << desk.firstErrorText().toStdString();
    ASSERT_TRUE(desk.beginTrans());
    ASSERT_EQ(holdG1(desk), StockPosted) << desk.firstErrorText().toStdString();
    std::printf("held\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    const bool committed = desk.commitTrans();
    std::printf("%s\n", committed ? "committed" : ("failed " + desk.firstErrorText().simplified()).toUtf8().constData());
    std::fflush(stdout);
}

// A desk stopped inside its transaction (a laptop suspended): the server
// ends its session once it has been idle for the bound, and a second desk
// saving the same goods, which meanwhile shows that it waits, saves. The
// stopped desk, resumed, is told that its work was not saved, and it is not.
TEST_F(FrozenDesk, ADeskStoppedInsideItsTransactionHoldsTheOthersOnlyForTheBound)
{
    constexpr int kIdleMs = 4000;
    boundSessions(kIdleMs, 3 * kIdleMs);
    QProcess child;
    PrepareChildEntry(child, QStringLiteral("FrozenDeskHoldsTheGoodsUntilToldToCommit"),
                      {{QString::fromLatin1(kFrozenDeskVariable), connectionString()},
                       {QString::fromLatin1(kFrozenIdleVariable), QString::number(kIdleMs)}});
    child.start();
    ASSERT_TRUE(child.waitForStarted()) << child.errorString().toStdString();
    ASSERT_EQ(frozenDeskSays(child, QStringLiteral("held"), 60000), QStringLiteral("held"))
        << child.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGSTOP), 0);

    watchWaits();
    driver.answerMessages({IDYES, IDOK});
    const DocumentDraft draft = drafttest::draftOf(DocumentKind::PurchaseReceipt, QStringLiteral("CG101"));
    EXPECT_TRUE(RunDocumentSave(draft));
    // Saved, after a wait the user saw; not refused for the other's locks
    // (the bound on a wait is three times the idle one).
    EXPECT_EQ(driver.messageTexts().value(1), QStringLiteral("采购单保存成功！"));
    EXPECT_EQ(notices, QStringList{otherDeskNotice(CurrentServerWaits().writeWaitMs / 1000)});
    EXPECT_TRUE(Runtime::instance().waitNotice().isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(documents(draft.number), 1);
    EXPECT_DOUBLE_EQ(g1(), 12);

    ASSERT_EQ(::kill(pid_t(child.processId()), SIGCONT), 0);
    child.write("commit\n");
    const QString outcome = frozenDeskSays(child, QStringLiteral("failed"), 60000);
    EXPECT_TRUE(outcome.startsWith(QStringLiteral("failed ") + kConnectionLostWorkMessage)) << outcome.toStdString();
    child.closeWriteChannel();
    EXPECT_TRUE(child.waitForFinished(60000));
    EXPECT_DOUBLE_EQ(g1(), 12);
}

// The other desk is busy (not idle) with the same goods for longer than a
// wait may last: the save waits, tries once more, and then tells the user
// that another desk is changing the data and nothing was saved. The next
// press, once the other desk is done, saves.
TEST_F(FrozenDesk, AWaitThatRunsOutIsTriedOnceMoreThenSaidInTheUsersWords)
{
    constexpr int kLockWaitMs = 1500;
    boundSessions(20000, kLockWaitMs);
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    QString holderError;
    std::thread holder([&] {
        ConnectionObject other = openSecondConnection();
        bool ok = other.beginTrans() && holdG1(other) == StockPosted;
        {
            std::lock_guard lock(m);
            held = true;
            if (!ok)
                holderError = other.firstErrorText();
        }
        cv.notify_all();
        // Busy on the server for longer than two waits.
        if (ok)
            ok = other.execute(QStringLiteral("SELECT pg_sleep(?)"), {3 * kLockWaitMs / 1000.0});
        other.rollbackTrans();
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return held; });
    }
    ASSERT_TRUE(holderError.isEmpty()) << holderError.toStdString();

    const DocumentDraft draft = drafttest::draftOf(DocumentKind::PurchaseReceipt, QStringLiteral("CG102"));
    watchWaits();
    driver.answerMessages({IDYES, IDOK});
    EXPECT_FALSE(RunDocumentSave(draft));
    // Two waits, shown as one: the save's.
    EXPECT_EQ(notices, QStringList{otherDeskNotice(CurrentServerWaits().writeWaitMs / 1000)});
    EXPECT_TRUE(Runtime::instance().waitNotice().isEmpty());
    ASSERT_EQ(driver.messages.size(), 2u);
    const QString said = driver.messages[1].text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("更新商品信息库存信息出错:甲\r\n") + kOtherDeskChangingMessage))
        << said.toStdString();
    EXPECT_EQ(gConnection.transactionFailure(), FailureKind::LockTimeout);
    EXPECT_EQ(documents(draft.number), 0);
    holder.join();

    driver.answerMessages({IDYES, IDOK});
    EXPECT_TRUE(RunDocumentSave(draft));
    EXPECT_EQ(documents(draft.number), 1);
    EXPECT_DOUBLE_EQ(g1(), 12);
}

// Another desk (on the embedded database, another program) holds what a
// save needs and does not let go: the save waits for the bound of a write,
// shows one notice that says what it waits for and how long at most, and
// then tells the user in the words of a lock wait; nothing is stored. Once
// the other is done the save goes through.
TEST_F(DeskOnG1, ASaveBehindAnotherDeskIsToldOnceWithinTheBoundOfAWrite)
{
    ServerWaits w = CurrentServerWaits();
    w.writeWaitMs = 1000;
    SetServerWaits(w);
    ConnectionObject other = openSecondConnection();
    ASSERT_TRUE(other.beginTrans()) << other.firstErrorText().toStdString();
    ASSERT_EQ(holdG1(other), StockPosted) << other.firstErrorText().toStdString();

    watchWaits();
    driver.answerMessages({IDYES, IDOK});
    const DocumentDraft draft = drafttest::draftOf(DocumentKind::PurchaseReceipt, QStringLiteral("CG104"));
    EXPECT_FALSE(RunDocumentSave(draft));
    const QString notice = gConnection.isSqlite() ? kWaitingOnDatabaseLockNotice : kWaitingOnOtherDeskNotice;
    EXPECT_EQ(notices, QStringList{notice.arg(1) + QStringLiteral(" (busy)")});
    EXPECT_TRUE(Runtime::instance().waitNotice().isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(driver.messages.size(), 2u);
    EXPECT_TRUE(driver.messages[1].text.contains(kOtherDeskChangingMessage)) << driver.messages[1].text.toStdString();
    EXPECT_EQ(gConnection.transactionFailure(), FailureKind::LockTimeout);
    EXPECT_EQ(documents(draft.number), 0);

    ASSERT_TRUE(other.rollbackTrans()) << other.firstErrorText().toStdString();
    driver.answerMessages({IDYES, IDOK});
    EXPECT_TRUE(RunDocumentSave(draft));
    EXPECT_EQ(documents(draft.number), 1);
    EXPECT_DOUBLE_EQ(g1(), 12);
}

// A desk whose link goes down inside its transaction (a pulled cable): the
// server lets go of its locks once the transaction has been idle for the
// bound, though the server's own connection (to the proxy here) stays up.
TEST_F(FrozenDesk, ADeskWhoseLinkGoesDownLosesItsLocksOnTheServer)
{
    SKIP_WITHOUT_OWN_NETWORK();
    boundSessions(2000, 20000);
    FaultProxyTesting net(scratch(), PgFaultProxy::Network::Own);
    ASSERT_TRUE(net.proxy().isUp()) << net.proxy().error().toStdString();
    ServerWaits w = CurrentServerWaits();
    w.idleInTransactionMs = 2000;
    SetServerWaits(w);
    ConnectionObject desk = net.openDesk();
    ASSERT_TRUE(desk.isOpen()) << desk.firstErrorText().toStdString();
    const QVariant pid = [&] {
        RecordsetObject rs;
        rs.setActiveConnection(desk);
        return rs.open(QStringLiteral("SELECT pg_backend_pid() AS pid")) ? rs.value(0) : QVariant();
    }();
    ASSERT_TRUE(pid.isValid()) << desk.firstErrorText().toStdString();
    ASSERT_TRUE(desk.beginTrans());
    ASSERT_EQ(holdG1(desk), StockPosted) << desk.firstErrorText().toStdString();
    const auto locks = [&] {
        return value(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE pid = ?"), {pid}).toInt();
    };
    ASSERT_GT(locks(), 0);
    ASSERT_TRUE(net.proxy().goSilent()) << net.proxy().error().toStdString();

    // Gone within about a minute, the program's own bound being 15 s.
    QDeadlineTimer deadline(60000);
    while (locks() > 0 && !deadline.hasExpired())
        QThread::msleep(100);
    EXPECT_EQ(locks(), 0);
    // Another desk saves the goods at once.
    driver.answerMessages({IDYES, IDOK});
    EXPECT_TRUE(RunDocumentSave(drafttest::draftOf(DocumentKind::PurchaseReceipt, QStringLiteral("CG103"))));
    EXPECT_DOUBLE_EQ(g1(), 12);
    // The desk itself finds its session gone: not saved.
    EXPECT_FALSE(desk.commitTrans());
    EXPECT_TRUE(desk.firstErrorText().startsWith(kConnectionLostWorkMessage)) << desk.firstErrorText().toStdString();
    ASSERT_TRUE(net.proxy().speakAgain()) << net.proxy().error().toStdString();
}
