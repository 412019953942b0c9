// Stored procedures through the command object: positional parameters with
// RETURN first, outputs read back, a failed call is an error, and the call's
// own transaction when the caller has none. Text commands bind their values.
#include "support/TestDatabase.h"

#include "platform/data/Procedures.h"

#include <stdexcept>

namespace {

// RETURN, @编号 (text), @名称 (text), @数量 (currency): inserts a company and
// returns 7; the quantity it was given comes back through RETURN's neighbour.
bool insertCompany(ProcedureCall& call)
{
    // A call built with any other count fails with its own text instead of indexing past the list.
    if (call.params.size() != 4) {
        call.error = QStringLiteral("wrong parameter count");
        return false;
    }
    // Inputs start at index 1 because index 0 is RETURN. They are bound as values, so a name such
    // as O'Brien is stored as given.
    if (!call.connection.execute(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES (?, ?)"),
                                 {call.params[1], call.params[2]}))
        return false;  // the connection's error is the call's error
    // Outputs are written into params in place, and the command reads them back after a successful
    // call.
    call.params[0] = 7;
    // Doubling makes the money round trip visible: 1.23456 arrives as 1.2346 and comes back as
    // 2.4692.
    call.params[3] = call.params[3].toDouble() * 2;
    return true;
}

// Inserts, then refuses with its own message.
bool refuse(ProcedureCall& call)
{
    // The insert's result is ignored. The row it adds is undone when the call fails, as the
    // failed-call test counts zero companies.
    call.connection.execute(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('29999', 'x')"));
    // RETURN is set to 2, but a failed call's outputs are not handed back, so the command reports
    // an invalid value instead.
    call.params[0] = 2;
    call.error = QStringLiteral("库存不足!");
    return false;
}

// The exception's text, "broken", becomes the connection's error text; it does not propagate out
// of execute.
bool throws(ProcedureCall&) { throw std::runtime_error("broken"); }

// Succeeds without setting RETURN.
bool noResult(ProcedureCall&) { return true; }

// Registers each function under a name, so that a stored-procedure command with that text runs it.
WB_PROCEDURE("测试_插入公司", insertCompany);
WB_PROCEDURE("测试_拒绝", refuse);
WB_PROCEDURE("测试_异常", throws);
WB_PROCEDURE("测试_无结果", noResult);

class Command : public TestDatabase {
protected:
    // Builds a call with RETURN first, then the three inputs in the positions that insertCompany
    // reads.
    CommandObject procedure(const QString& name, const QString& code, const QString& title, const QVariant& qty)
    {
        CommandObject cmd;
        cmd.setActiveConnection(db);
        cmd.setCommandText(name);
        cmd.setCommandType(CommandType::StoredProcedure);
        cmd.appendParameter(QStringLiteral("RETURN"), ParamType::Integer, ParamDirection::Output);
        cmd.appendParameter(QStringLiteral("@编号"), ParamType::Text, ParamDirection::Input, code);
        cmd.appendParameter(QStringLiteral("@名称"), ParamType::Text, ParamDirection::Input, title);
        // Money in both directions: the value is rounded to four decimals going in and read back
        // after the call.
        cmd.appendParameter(QStringLiteral("@数量"), ParamType::Money, ParamDirection::InputOutput, qty);
        return cmd;
    }
    // Returns -1 when the count query fails, so a failed query is not mistaken for zero companies.
    int companies(ConnectionObject c)
    {
        RecordsetObject rs;
        rs.setActiveConnection(c);
        if (!rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM 公司信息")))
            return -1;
        return rs.value(0).toInt();
    }
};

}  // namespace

TEST_F(Command, ProcedureRunsAndReturnsItsOutputs)
{
    CommandObject cmd = procedure(QStringLiteral("测试_插入公司"), QStringLiteral("20001"), QStringLiteral("O'Brien"),
                                  QStringLiteral("1.23456"));
    ASSERT_TRUE(cmd.execute()) << db.firstErrorText().toStdString();
    EXPECT_EQ(cmd.parameterValue(QStringLiteral("RETURN")).toInt(), 7);
    // By index, 0 is RETURN, because it was appended first.
    EXPECT_EQ(cmd.parameterValue(0).toInt(), 7);
    EXPECT_EQ(cmd.parameterCount(), 4);
    // Currency keeps four decimals: the text 1.23456 arrived as 1.2346.
    EXPECT_DOUBLE_EQ(cmd.parameterValue(QStringLiteral("@数量")).toDouble(), 2.4692);
    EXPECT_EQ(cmd.parameterValue(QStringLiteral("@编号")).toString(), "20001");
    // With no caller transaction, the call ran in its own and committed it, leaving none open.
    EXPECT_FALSE(db.inTransaction());
    // Committed: another connection sees it.
    ConnectionObject other = openSecondConnection();
    EXPECT_EQ(companies(other), 1);
}

TEST_F(Command, FailedCallIsAnErrorAndUndoesItsOwnTransaction)
{
    CommandObject cmd = procedure(QStringLiteral("测试_拒绝"), QString(), QString(), 0);
    EXPECT_FALSE(cmd.execute());
    // The error text is exactly the procedure's own message.
    EXPECT_EQ(db.firstErrorText(), "库存不足!");
    EXPECT_FALSE(db.inTransaction());
    // Outputs of a failed call are not handed back.
    EXPECT_FALSE(cmd.parameterValue(QStringLiteral("RETURN")).isValid());
    EXPECT_EQ(companies(db), 0);
}

TEST_F(Command, FailingStatementGivesTheServersText)
{
    // A row numbered 20001 already exists, so the procedure's insert of the same number fails
    // inside the call.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('20001', 'a')")));
    CommandObject cmd = procedure(QStringLiteral("测试_插入公司"), QStringLiteral("20001"), QStringLiteral("dup"), 1);
    EXPECT_FALSE(cmd.execute());
    // Only non-emptiness is checked, because the wording comes from the database engine.
    EXPECT_FALSE(db.firstErrorText().isEmpty());
    EXPECT_FALSE(db.inTransaction());
    // Only the call's own work is undone; the row inserted beforehand stays.
    EXPECT_EQ(companies(db), 1);
}

TEST_F(Command, CallInsideTheCallersTransactionIsUndoneWithIt)
{
    // Inside the caller's transaction the call opens none of its own. The transaction stays open
    // after execute, and the rollback removes the row.
    ASSERT_TRUE(db.beginTrans());
    CommandObject cmd = procedure(QStringLiteral("测试_插入公司"), QStringLiteral("20001"), QStringLiteral("a"), 1);
    ASSERT_TRUE(cmd.execute()) << db.firstErrorText().toStdString();
    EXPECT_TRUE(db.inTransaction());
    EXPECT_EQ(companies(db), 1);
    ASSERT_TRUE(db.rollbackTrans());
    EXPECT_EQ(companies(db), 0);
}

TEST_F(Command, UnknownOrThrowingProcedureFails)
{
    CommandObject unknown = procedure(QStringLiteral("没有这个过程"), QString(), QString(), 0);
    EXPECT_FALSE(unknown.execute());
    // The error names the procedure that was not found.
    EXPECT_TRUE(db.firstErrorText().contains(QStringLiteral("没有这个过程")));

    CommandObject broken = procedure(QStringLiteral("测试_异常"), QString(), QString(), 0);
    EXPECT_FALSE(broken.execute());
    EXPECT_EQ(db.firstErrorText(), "broken");
    // No transaction is left open after the procedure throws.
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(Command, TextCommandBindsItsInputs)
{
    CommandObject cmd;
    cmd.setActiveConnection(db);
    // A text command binds its parameters to the ? marks in the order they were appended.
    cmd.setCommandText(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES (?, ?)"));
    cmd.setCommandType(CommandType::Text);
    cmd.appendParameter(QStringLiteral("@编号"), ParamType::Text, ParamDirection::Input, QStringLiteral("20001"));
    cmd.appendParameter(QStringLiteral("@名称"), ParamType::Text, ParamDirection::Input, QStringLiteral("a,,b"));
    ASSERT_TRUE(cmd.execute()) << db.firstErrorText().toStdString();
    // Parameters are reset by name and the same command runs again.
    cmd.setParameterValue(QStringLiteral("@编号"), QStringLiteral("20002"));
    // A value of two quote marks is stored as two characters, as "a,,b" was, because values are
    // bound, not pasted into the SQL.
    cmd.setParameterValue(QStringLiteral("@名称"), QStringLiteral("''"));
    ASSERT_TRUE(cmd.execute()) << db.firstErrorText().toStdString();
    RecordsetObject rs;
    rs.setActiveConnection(db);
    // Ordering by 编号 puts the 20001 row first.
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 名称 FROM 公司信息 ORDER BY 编号")));
    EXPECT_EQ(rs.text(0), "a,,b");
    rs.moveNext();
    EXPECT_EQ(rs.text(0), "''");
}

TEST_F(Command, CallProcedureGivesReturnOrAFailureNeverBoth)
{
    // Typed inputs: the money input arrives with four decimals.
    const std::optional<qint64> result = CallProcedure(
        db, QStringLiteral("测试_插入公司"), {TextArg(QStringLiteral("20001")), TextArg(QStringLiteral("O'Brien")),
                                          MoneyArg(QStringLiteral("1.23456"))});
    ASSERT_TRUE(result) << db.firstErrorText().toStdString();
    // The result is the RETURN value, 7, taken from the same procedure as above.
    EXPECT_EQ(*result, 7);
    EXPECT_EQ(companies(db), 1);
    EXPECT_FALSE(db.inTransaction());

    struct Case {
        const char* procedure;
        const char* why;
    } cases[] = {
        {"测试_拒绝", "库存不足!"},
        {"测试_无结果", "测试_无结果"},  // no RETURN is no result
        {"没有这个过程", "没有这个过程"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.procedure);
        // Each failing case yields an empty optional. No value is handed alongside a failure.
        EXPECT_FALSE(CallProcedure(db, name, {TextArg(QString()), TextArg(QString()), MoneyArg(0)})) << c.procedure;
        // For 测试_无结果 and the unknown name, the error text contains the procedure's name, since
        // there is no message of its own.
        EXPECT_TRUE(db.firstErrorText().contains(QString::fromUtf8(c.why))) << db.firstErrorText().toStdString();
        EXPECT_FALSE(db.inTransaction());
    }
    // Still one company: the row 测试_拒绝 inserted was undone with its failed call.
    EXPECT_EQ(companies(db), 1);
}
