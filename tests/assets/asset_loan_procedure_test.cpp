// The procedure 归还资产: whole and partial returns and what they store,
// the refusals (1) and the loan already returned (2), a call that fails,
// two returns of one loan at the same moment, and the data layer's return
// save around it.
#include "assets/AssetLoanData.h"
#include "support/TestDatabase.h"

#include "platform/data/Procedures.h"

namespace {

const QString kProcedureLoan = QStringLiteral("ZCJY20261201001");
const QString kLoanedAsset = QStringLiteral("GDZC2026000001");

class AssetLoanProcedure : public TestDatabase {
protected:
    void SetUp() override
    {
        TestDatabase::SetUp();
        if (HasFatalFailure())
            return;
        run(QStringLiteral("INSERT INTO 固定资产 (资产编号, 状态, 资产数量) VALUES (?, 1, 5)"), {kLoanedAsset});
    }


    // A loan of that quantity with so much returned already.
    void lend(double quantity, double returned = 0, int settled = 0, const QString& number = kProcedureLoan)
    {
        run(QStringLiteral("INSERT INTO 资产借还信息 (编号, 资产编号, 借出日期, 借用数量, 借用人, 已还数量, 是否归还) "
                           "VALUES (?, ?, ?, ?, '借用人', ?, ?)"),
            {number, kLoanedAsset, QDate(2026, 12, 1), quantity, returned, settled});
    }

    std::optional<int> giveBack(const QString& quantity, const QString& returnNumber = QStringLiteral("ZCGH20261213001"),
                                const QString& date = QStringLiteral("2026-12-13"), const QString& loan = kProcedureLoan,
                                ConnectionObject* on = nullptr)
    {
        return CallReturnAssetProcedure(on ? *on : db, returnNumber, loan, QStringLiteral("验收员"),
                                        QStringLiteral("操作员"), quantity, QStringLiteral("归还员"), date);
    }

    QVariant loanField(const char* column)
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT ") + QString::fromUtf8(column) +
                                QStringLiteral(" FROM 资产借还信息 WHERE 编号 = ?"),
                            {kProcedureLoan}))
            << db.firstErrorText().toStdString();
        return rs.value(0);
    }

    int returnRows()
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM 归还日志")));
        return rs.value(0).toInt();
    }
};

}  // namespace

TEST_F(AssetLoanProcedure, AReturnAddsUpAndSettlesTheLoanExactlyWhenAllIsBack)
{
    struct Case {
        const char* what;
        double lent;
        double before;
        const char* now;
        double after;
        int settled;
    } cases[] = {
        {"all at once", 2, 0, "2", 2, 1},
        {"a part", 2, 0, "1", 1, 0},
        {"the rest of a partial return", 2, 1, "1", 2, 1},
        {"a fraction", 1.5, 0, "0.5", 0.5, 0},
        {"the last fraction", 1.5, 1, "0.5", 1.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(QStringLiteral("DELETE FROM 资产借还信息"));
        run(QStringLiteral("DELETE FROM 归还日志"));
        lend(c.lent, c.before);
        EXPECT_EQ(giveBack(QString::fromUtf8(c.now)), std::optional<int>(3)) << db.firstErrorText().toStdString();
        EXPECT_DOUBLE_EQ(loanField("已还数量").toDouble(), c.after);
        EXPECT_EQ(loanField("是否归还").toInt(), c.settled);
        EXPECT_EQ(returnRows(), 1);
    }
}

TEST_F(AssetLoanProcedure, AReturnStoresItsDatePersonAndLogRow)
{
    lend(3);
    ASSERT_EQ(giveBack(QStringLiteral("1")), std::optional<int>(3)) << db.firstErrorText().toStdString();
    EXPECT_EQ(VariantToText(loanField("归还日期")), QStringLiteral("2026-12-13 00:00:00"));
    EXPECT_EQ(loanField("归还人").toString(), QStringLiteral("归还员"));

    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 编号, 借据编号, 资产编号, 归还数量, 归还人, 验收人, 操作人员, 归还日期, "
                                       "操作时间 FROM 归还日志")));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.text(0), QStringLiteral("ZCGH20261213001"));
    EXPECT_EQ(rs.text(1), kProcedureLoan);
    EXPECT_EQ(rs.text(2), kLoanedAsset);
    EXPECT_DOUBLE_EQ(rs.value(3).toDouble(), 1);
    EXPECT_EQ(rs.text(4), QStringLiteral("归还员"));
    EXPECT_EQ(rs.text(5), QStringLiteral("验收员"));
    EXPECT_EQ(rs.text(6), QStringLiteral("操作员"));
    EXPECT_EQ(rs.text(7), QStringLiteral("2026-12-13 00:00:00"));
    EXPECT_FALSE(rs.text(8).isEmpty());

    // Empty names are stored as NULL.
    ASSERT_EQ(CallReturnAssetProcedure(db, QStringLiteral("ZCGH20261213002"), kProcedureLoan, QString(), QString(),
                                       QStringLiteral("1"), QString(), QStringLiteral("2026-12-14")),
              std::optional<int>(3));
    EXPECT_TRUE(loanField("归还人").isNull());
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM 归还日志 WHERE 编号 = 'ZCGH20261213002' "
                                       "AND 归还人 IS NULL AND 验收人 IS NULL AND 操作人员 IS NULL")));
    EXPECT_EQ(rs.value(0).toInt(), 1);
}

TEST_F(AssetLoanProcedure, RefusalsAnswerOneAndChangeNothing)
{
    lend(2, 0.5);
    run(QStringLiteral("INSERT INTO 归还日志 (编号, 借据编号) VALUES ('ZCGH20261213009', 'OTHER')"));
    struct Case {
        const char* what;
        const char* quantity;
        const char* returnNumber;
        const char* date;
        const char* loan;
    } cases[] = {
        {"more than is still out", "1.6", "ZCGH20261213001", "2026-12-13", "ZCJY20261201001"},
        {"zero", "0", "ZCGH20261213001", "2026-12-13", "ZCJY20261201001"},
        {"negative", "-1", "ZCGH20261213001", "2026-12-13", "ZCJY20261201001"},
        {"no number", "abc", "ZCGH20261213001", "2026-12-13", "ZCJY20261201001"},
        {"empty", "", "ZCGH20261213001", "2026-12-13", "ZCJY20261201001"},
        {"no such loan", "1", "ZCGH20261213001", "2026-12-13", "ZCJY20261201999"},
        {"no date", "1", "ZCGH20261213001", "13.12.2026", "ZCJY20261201001"},
        {"no return number", "1", "", "2026-12-13", "ZCJY20261201001"},
        {"a return number taken", "1", "ZCGH20261213009", "2026-12-13", "ZCJY20261201001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(giveBack(QString::fromUtf8(c.quantity), QString::fromUtf8(c.returnNumber), QString::fromUtf8(c.date),
                           QString::fromUtf8(c.loan)),
                  std::optional<int>(1))
            << db.firstErrorText().toStdString();
        EXPECT_DOUBLE_EQ(loanField("已还数量").toDouble(), 0.5);
        EXPECT_EQ(loanField("是否归还").toInt(), 0);
        EXPECT_TRUE(loanField("归还日期").isNull());
        EXPECT_EQ(returnRows(), 1);
    }
    // Exactly what is still out is taken.
    EXPECT_EQ(giveBack(QStringLiteral("1.5")), std::optional<int>(3));
    EXPECT_EQ(loanField("是否归还").toInt(), 1);
}

TEST_F(AssetLoanProcedure, ALoanReturnedAlreadyAnswersTwo)
{
    lend(1);
    ASSERT_EQ(giveBack(QStringLiteral("1")), std::optional<int>(3));
    EXPECT_EQ(giveBack(QStringLiteral("1"), QStringLiteral("ZCGH20261213002")), std::optional<int>(2));
    // Whatever the quantity: the loan is settled.
    EXPECT_EQ(giveBack(QStringLiteral("0"), QStringLiteral("ZCGH20261213002")), std::optional<int>(2));
    EXPECT_EQ(returnRows(), 1);
    EXPECT_DOUBLE_EQ(loanField("已还数量").toDouble(), 1);
}

TEST_F(AssetLoanProcedure, AFailingCallIsAnErrorAndLeavesNothing)
{
    lend(1);
    // A call without its parameters fails: no result to read.
    QVariantList params{QVariant(), QStringLiteral("ZCGH20261213001"), kProcedureLoan};
    EXPECT_FALSE(RunProcedure(db, QStringLiteral("归还资产"), params));
    EXPECT_FALSE(db.firstErrorText().isEmpty());

    // A log table that cannot take the row fails the call, and the caller's
    // rollback takes the loan's change back.
    run(QStringLiteral("DROP TABLE 归还日志"));
    run(QStringLiteral("CREATE TABLE 归还日志 (编号 TEXT)"));
    ASSERT_TRUE(db.beginTrans());
    EXPECT_EQ(giveBack(QStringLiteral("1")), std::nullopt);
    EXPECT_FALSE(db.firstErrorText().isEmpty());
    ASSERT_TRUE(db.rollbackTrans());
    EXPECT_DOUBLE_EQ(loanField("已还数量").toDouble(), 0);
    EXPECT_EQ(loanField("是否归还").toInt(), 0);
}

TEST_F(AssetLoanProcedure, TheReturnSaveNumbersCommitsOrRollsBack)
{
    lend(2);
    const QDate today(2026, 12, 13);
    ReturnInput input{kProcedureLoan, QStringLiteral("验收员"), QStringLiteral("操作员"), QStringLiteral("1"),
                      QStringLiteral("归还员"), today, kLoanedAsset};
    ReturnSaveResult r = SaveAssetReturn(db, input, today);
    EXPECT_TRUE(r.stored) << r.message.toStdString();
    EXPECT_EQ(r.returnNumber, QStringLiteral("ZCGH20261213001"));
    EXPECT_FALSE(db.inTransaction());

    input.quantity = QStringLiteral("5");
    r = SaveAssetReturn(db, input, today);
    EXPECT_FALSE(r.stored);
    EXPECT_FALSE(r.alreadyReturned);
    EXPECT_EQ(r.message, QStringLiteral("保存归还信息出错,请重试!如再次出现,请记录本次操作与管理人员联系.谢谢"));
    EXPECT_FALSE(db.inTransaction());

    input.quantity = QStringLiteral("1");
    r = SaveAssetReturn(db, input, today);
    EXPECT_TRUE(r.stored) << r.message.toStdString();
    // The second number differs from the first, even though the refused
    // save drew one and rolled it back.
    EXPECT_NE(r.returnNumber, QStringLiteral("ZCGH20261213001"));
    EXPECT_EQ(returnRows(), 2);

    r = SaveAssetReturn(db, input, today);
    EXPECT_FALSE(r.stored);
    EXPECT_TRUE(r.alreadyReturned);
    EXPECT_EQ(returnRows(), 2);
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(AssetLoanProcedure, TwoReturnsOfOneLoanAtOnceNeverGiveBackMoreThanWasLent)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite serialises writers at BEGIN IMMEDIATE; the server's row lock is tested here";
    lend(2);
    // The first return holds the loan's row until it commits.
    ConnectionObject first = openSecondConnection();
    ASSERT_TRUE(first.isOpen());
    ASSERT_TRUE(first.beginTrans());
    ASSERT_EQ(giveBack(QStringLiteral("2"), QStringLiteral("ZCGH20261213001"), QStringLiteral("2026-12-13"), kProcedureLoan, &first),
              std::optional<int>(3))
        << first.firstErrorText().toStdString();

    std::optional<int> second;
    ASSERT_TRUE(whileAnotherDeskWaits(
        [&] {
            ConnectionObject mine = openSecondConnection();
            if (!mine.beginTrans())
                return;
            second = giveBack(QStringLiteral("1"), QStringLiteral("ZCGH20261213002"), QStringLiteral("2026-12-13"),
                              kProcedureLoan, &mine);
            mine.rollbackTrans();
        },
        [&] { return first.commitTrans(); }));

    EXPECT_EQ(second, std::optional<int>(2));
    EXPECT_DOUBLE_EQ(loanField("已还数量").toDouble(), 2);
    EXPECT_EQ(returnRows(), 1);
}
