/*
 * Tests the program's access checks, system log writer, server time and warehouse visibility query
 * against the test database that the ProgramTest fixture opens. Each test first changes stored
 * data directly through the fixture's db handle, such as employee 1000002's rights, a renamed
 * column or a dropped table. It then calls the program's functions and reads the results back with
 * scalar and count. Message boxes are checked through driver: answers are queued with
 * answerMessages before a box is expected, and driver.messages records every box shown.
 */
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "support/ProgramFixture.h"

#include <utility>

namespace {

class AccessTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Skips connecting when the base set-up has already failed fatally.
        if (!HasFatalFailure())
            connectProgram();
    }
    // Writes employee 1000002's rights straight into the table as a bound parameter, so a case can
    // pass a null string or an empty variant as the stored value.
    void setRights(const QVariant& rights)
    {
        ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 员工信息 SET 权限=? WHERE 编号='1000002'"), {rights}));
    }
};

// A code counts only when it is one whole '$'-separated piece. "$14$40$" and "$41$" do not grant
// 4, "38$49" grants both 38 and 49 without outer dollars, and the empty pieces in "$$4$$" are
// ignored. Null rights and an unknown employee give false, and no case shows a box.
TEST_F(AccessTest, PermissionIsOneWholePieceOfTheText)
{
    const struct {
        QVariant rights;
        const char* code;
        bool expected;
    } cases[] = {
        {QStringLiteral("$14$40$"), "4", false},
        {QStringLiteral("$4$"), "4", true},
        {QStringLiteral("38$49"), "49", true},
        {QStringLiteral("38$49"), "38", true},
        {QStringLiteral("$$4$$"), "4", true},
        {QStringLiteral("$41$"), "4", false},
        {QString(), "4", false},
        {QVariant(), "4", false},
    };
    for (const auto& c : cases) {
        setRights(c.rights);
        EXPECT_EQ(HasPermission(QStringLiteral("1000002"), QString::fromUtf8(c.code)), c.expected)
            << c.rights.toString().toStdString() << " / " << c.code;
    }
    EXPECT_FALSE(HasPermission(QStringLiteral("9999999"), QStringLiteral("1")));
    EXPECT_TRUE(driver.messages.empty());
}

// CheckPermission reads the current user's rights again on each call. The grant added after the
// refusal counts at once, and passing shows no second box.
TEST_F(AccessTest, RightsChangesCountAtTheNextCheck)
{
    gCurrentUser.Employee.code = QStringLiteral("1000002");
    setRights(QStringLiteral("$1$"));
    driver.answerMessages({IDOK});
    EXPECT_FALSE(CheckPermission(QStringLiteral("7")));
    EXPECT_EQ(driver.messageTexts(), QStringList{kNoPermissionMessage});
    setRights(QStringLiteral("$1$7$"));
    EXPECT_TRUE(CheckPermission(QStringLiteral("7")));
    EXPECT_EQ(driver.messages.size(), 1u);
}

TEST_F(AccessTest, ARightThatCannotBeLookedUpIsRefusedAndTheDatabaseErrorShown)
{
    gCurrentUser.Employee.code = QStringLiteral("1000002");
    setRights(QStringLiteral("$7$"));
    // Renaming the rights column makes the look-up itself fail, which is a different outcome from
    // a refusal.
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE 员工信息 RENAME COLUMN 权限 TO 权限_暂存")));
    EXPECT_TRUE(LookUpPermission(QStringLiteral("1000002"), QStringLiteral("7")).isFailed());
    EXPECT_FALSE(HasPermission(QStringLiteral("1000002"), QStringLiteral("7")));
    EXPECT_TRUE(driver.messages.empty());
    driver.answerMessages({IDOK});
    EXPECT_FALSE(CheckPermission(QStringLiteral("7")));
    ASSERT_EQ(driver.messages.size(), 1u);
    const QString prefix = QStringLiteral("程序出错了，出错信息：\r\n");
    EXPECT_TRUE(driver.messages[0].text.startsWith(prefix)) << driver.messages[0].text.toStdString();
    EXPECT_GT(driver.messages[0].text.size(), prefix.size());
    EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);

    // Inside a transaction the failed look-up leaves the transaction usable.
    ASSERT_TRUE(gConnection.beginTrans());
    EXPECT_TRUE(LookUpPermission(QStringLiteral("1000002"), QStringLiteral("7")).isFailed());
    EXPECT_TRUE(gConnection.execute(QStringLiteral("UPDATE 员工信息 SET 职位=? WHERE 编号='1000002'"), {QStringLiteral("库管")}))
        << gConnection.firstErrorText().toStdString();
    EXPECT_TRUE(gConnection.commitTrans()) << gConnection.firstErrorText().toStdString();

    // Restores the column. Code 7 then passes and code 8 is refused with the no-permission words.
    // LookUpPermission shows no box for either, so the count stays at the one box from
    // CheckPermission.
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE 员工信息 RENAME COLUMN 权限_暂存 TO 权限")));
    EXPECT_TRUE(LookUpPermission(QStringLiteral("1000002"), QStringLiteral("7")).hasPassed());
    const Check refused = LookUpPermission(QStringLiteral("1000002"), QStringLiteral("8"));
    EXPECT_TRUE(refused.isRefused());
    EXPECT_EQ(refused.words(), kNoPermissionMessage);
    EXPECT_EQ(driver.messages.size(), 1u);
}

// Quotes in the event and department text are stored unchanged. The timestamp is read from its
// first 19 characters as yyyy-MM-dd HH:mm:ss and must lie within an hour of now.
TEST_F(AccessTest, LogLineKeepsQuotesAndTheUsersNames)
{
    gCurrentUser.Company.name = QStringLiteral("演示公司");
    gCurrentUser.Department.name = QStringLiteral("O'Brien's 部门");
    gCurrentUser.Employee.name = QStringLiteral("admin");
    WriteSystemLog(QStringLiteral("删除商品:'螺丝',,''"));
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT 操作事件 FROM 系统日志")), QStringLiteral("删除商品:'螺丝',,''"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 部门 FROM 系统日志")), QStringLiteral("O'Brien's 部门"));
    const QDateTime at = QDateTime::fromString(scalar(QStringLiteral("SELECT 时间 FROM 系统日志")).left(19),
                                               QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_TRUE(at.isValid());
    EXPECT_LT(qAbs(at.secsTo(QDateTime::currentDateTime())), 3600);
}

// WriteSystemLog writes inside the caller's open transaction. The rolled-back line is gone, so
// exactly one row is left.
TEST_F(AccessTest, LogLineBelongsToTheCallersTransaction)
{
    ASSERT_TRUE(gConnection.beginTrans());
    WriteSystemLog(QStringLiteral("撤销的一行"));
    ASSERT_TRUE(gConnection.rollbackTrans());
    ASSERT_TRUE(gConnection.beginTrans());
    WriteSystemLog(QStringLiteral("一行"));
    EXPECT_TRUE(gConnection.commitTrans());
    EXPECT_EQ(scalar(QStringLiteral("SELECT 操作事件 FROM 系统日志")), QStringLiteral("一行"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志")), 1);
}

// Dropping the log table makes the insert fail. Inside a transaction, WriteSystemLog only returns
// false and hands back the error text. The caller commits its own update first and then shows the
// text through ShowSystemLogError with a warning icon.
TEST_F(AccessTest, FailedLogLineInsideATransactionIsLeftToTheCaller)
{
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE 系统日志")));
    ASSERT_TRUE(gConnection.beginTrans());
    ASSERT_TRUE(gConnection.execute(QStringLiteral("UPDATE 员工信息 SET 职位=? WHERE 编号='1000002'"), {QStringLiteral("库管")}));
    QString error;
    EXPECT_FALSE(WriteSystemLog(QStringLiteral("一行"), &error));
    EXPECT_TRUE(driver.messages.empty()) << "no message box while the transaction is open";
    EXPECT_FALSE(error.isEmpty());
    // The caller's transaction goes on and commits; then it speaks.
    ASSERT_TRUE(gConnection.commitTrans());
    driver.answerMessages({IDOK});
    ShowSystemLogError(error);
    EXPECT_EQ(driver.messageTexts(), QStringList{error});
    EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);
    EXPECT_EQ(scalar(QStringLiteral("SELECT 职位 FROM 员工信息 WHERE 编号='1000002'")), QStringLiteral("库管"));
}

// With no transaction open, each failed write shows its warning at once, including the second call
// that passes no error pointer. Two answers are queued for that reason.
TEST_F(AccessTest, FailedLogLineOutsideATransactionIsShownAtOnce)
{
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE 系统日志")));
    driver.answerMessages({IDOK, IDOK});
    QString error;
    EXPECT_FALSE(WriteSystemLog(QStringLiteral("一行"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(driver.messageTexts(), QStringList{error});
    EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);
    EXPECT_FALSE(WriteSystemLog(QStringLiteral("另一行")));
    EXPECT_EQ(driver.messages.size(), 2u);
}

// After the connection is closed, GetServerTime reports a failure with non-empty words instead of
// returning a stale value.
TEST_F(AccessTest, ServerTimeIsADateTimeText)
{
    const Lookup<QString> text = GetServerTime();
    ASSERT_TRUE(text.isFound()) << text.words().toStdString();
    const QDateTime t = QDateTime::fromString(text.value(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(t.isValid()) << text.value().toStdString();
    EXPECT_LT(qAbs(t.secsTo(QDateTime::currentDateTime())), 3600);
    gConnection.close();
    const Lookup<QString> closed = GetServerTime();
    EXPECT_TRUE(closed.isFailed());
    EXPECT_FALSE(closed.words().isEmpty());
}

// What the warehouse boxes list: the granted warehouses, each once, in the
// order of the warehouses (not of the grants).
TEST_F(AccessTest, VisibleWarehousesAreTheGrantedOnesEachOnceInTheirOrder)
{
    for (const auto& [code, name] : {std::pair{"80002", "二号仓"}, std::pair{"80003", "三号仓"}})
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES (?, ?)"),
                               {QString::fromUtf8(code), QString::fromUtf8(name)}));
    // The administrator holds every warehouse, granted last to first and
    // the first one twice; the clerk one besides the demo's.
    for (const auto& [warehouse, employee] : {std::pair{"80003", "1000001"}, std::pair{"80002", "1000001"},
                                              std::pair{"80001", "1000001"}, std::pair{"80003", "1000002"}})
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES (?, ?)"),
                               {QString::fromUtf8(warehouse), QString::fromUtf8(employee)}));
    // Employee 1000009 has no grants, so its list is empty.
    const struct {
        const char* employee;
        QStringList listed;
    } cases[] = {
        {"1000001", {QStringLiteral("80001 主仓库"), QStringLiteral("80002 二号仓"), QStringLiteral("80003 三号仓")}},
        {"1000002", {QStringLiteral("80001 主仓库"), QStringLiteral("80003 三号仓")}},
        {"1000009", {}},
    };
    // VisibleWarehousesQuery returns SQL and bound values rather than rows, so each case opens
    // them on a recordset over the program's connection and lists "code name" in row order.
    for (const auto& c : cases) {
        const BoundQuery query = VisibleWarehousesQuery(QString::fromUtf8(c.employee));
        RecordsetObject rs;
        rs.setActiveConnection(gConnection);
        ASSERT_TRUE(rs.open(query.sql, query.values)) << gConnection.firstErrorText().toStdString();
        QStringList listed;
        for (rs.moveFirst(); rs.hasRow(); rs.moveNext())
            listed << rs.text(QStringLiteral("编号")) + QLatin1Char(' ') + rs.text(QStringLiteral("名称"));
        EXPECT_EQ(listed, c.listed) << c.employee;
    }
}

}  // namespace
