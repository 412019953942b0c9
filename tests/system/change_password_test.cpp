/*
 * Exercises the change-password modal through the program fixture. SetUp logs in, then change()
 * queues an OK answer for each message box, registers a handler that fills the three edit boxes
 * and clicks the confirm button, and only then opens the modal, so both are in place when the
 * window appears. Each test checks the recorded messages, the digest stored for employee 1000002
 * and the system log.
 */
#include "core/DataAccess.h"
#include "platform/text/Md5Digest.h"
#include "core/Globals.h"
#include "system/LoginWindow.h"
#include "support/ProgramFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class ChangePasswordTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Logging in is skipped after a fatal base-setup failure, so it never runs against a
        // broken fixture.
        if (!HasFatalFailure())
            connectAndLogIn(QStringLiteral("仓管员"), QStringLiteral("123456"));
    }
    // Fills the three boxes and presses 确定; true when the window closed.
    bool change(const QString& oldPassword, const QString& newPassword, const QString& confirm)
    {
        // Stays false if the handler never runs because the modal did not open.
        bool closed = false;
        driver.answerMessages({IDOK});  // every outcome says one thing
        driver.onModal(QStringLiteral("ChangePasswordWindow"), [&](WindowBase* w) {
            EXPECT_EQ(w->control<QLabel>(QStringLiteral("Label_提示"))->text(), QStringLiteral("操作员：仓管员"));
            w->control<QLineEdit>(QStringLiteral("Edit_原密码"))->setText(oldPassword);
            w->control<QLineEdit>(QStringLiteral("Edit_新密码"))->setText(newPassword);
            w->control<QLineEdit>(QStringLiteral("Edit_确认密码"))->setText(confirm);
            w->control<QPushButton>(QStringLiteral("Button_确定"))->click();
            // Read inside the handler, right after the click, while the window is still reachable.
            closed = w->isClosed();
        });
        Runtime::instance().openModal(QStringLiteral("ChangePasswordWindow"));
        return closed;
    }
    // Employee 1000002 is the number the log-in resolves to, as the last successful-change test
    // confirms.
    QString storedDigest() { return scalar(QStringLiteral("SELECT 密码 FROM 员工信息 WHERE 编号='1000002'")); }
};

TEST_F(ChangePasswordTest, DifferentNewPasswordsAreRefused)
{
    EXPECT_FALSE(change(QStringLiteral("123456"), QStringLiteral("abc"), QStringLiteral("abd")));
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("新密码两次输入不一致，请重新输入！")});
    // A refused change must leave the original digest in place.
    EXPECT_EQ(storedDigest(), PasswordDigest(QStringLiteral("123456")));
}

TEST_F(ChangePasswordTest, WrongOldPasswordIsRefused)
{
    EXPECT_FALSE(change(QStringLiteral("654321"), QStringLiteral("abc"), QStringLiteral("abc")));
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("修改失败，原密码不正确！")});
    EXPECT_EQ(storedDigest(), PasswordDigest(QStringLiteral("123456")));
}

TEST_F(ChangePasswordTest, NewPasswordIsStoredAndLogged)
{
    // The single quote in the new password checks that both the update and the later log-in keep
    // it as data, not SQL syntax.
    EXPECT_TRUE(change(QStringLiteral("123456"), QStringLiteral("新的'密码"), QStringLiteral("新的'密码")));
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("修改成功，请牢记新密码！")});
    EXPECT_EQ(storedDigest(), PasswordDigest(QStringLiteral("新的'密码")));
    // The newest log row, by ID, must be the password-change event.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 操作事件 FROM 系统日志 ORDER BY ID DESC LIMIT 1")),
              QStringLiteral("修改登录密码"));
    QString password = QStringLiteral("新的'密码");
    QString number;
    // Logging in again with the new password must succeed and report the same employee number.
    EXPECT_TRUE(CheckLogin(QStringLiteral("仓管员"), password, number, true));
    EXPECT_EQ(number, QStringLiteral("1000002"));
}

TEST_F(ChangePasswordTest, AFailedUpdateIsShownAndChangesNothing)
{
    const QString refused = PasswordDigest(QStringLiteral("abc"));
    // Forces the update to fail: PostgreSQL gets a NOT VALID check constraint, so existing rows
    // are not checked, and other databases get a trigger that aborts any update setting that
    // digest.
    if (isPostgres())
        ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE 员工信息 ADD CONSTRAINT 密码检查 CHECK (密码 <> '%1') NOT VALID")
                                   .arg(refused)));
    else
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TRIGGER 密码检查 BEFORE UPDATE ON 员工信息 WHEN NEW.密码 = '%1' "
                                              "BEGIN SELECT RAISE(ABORT, '密码检查'); END")
                                   .arg(refused)));
    EXPECT_FALSE(change(QStringLiteral("123456"), QStringLiteral("abc"), QStringLiteral("abc")));
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_FALSE(driver.messages[0].text.isEmpty());
    EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);
    EXPECT_EQ(storedDigest(), PasswordDigest(QStringLiteral("123456")));
    // No log row is written when the update fails, so the event is logged only after a successful
    // update.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 = '修改登录密码'")), 0);
}

// Another desk deleted the account signed in, and added one of the same
// name and password under a new number, after the sign-in: the change is
// refused in the words of an employee gone, not reported as done, and the
// new account keeps its password.
TEST_F(ChangePasswordTest, AnAccountDeletedMeanwhileIsRefused)
{
    // Renumbering the row stands in for deleting the account and adding one with the same name and
    // password.
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 员工信息 SET 编号 = '1000099' WHERE 编号 = '1000002'")));
    EXPECT_FALSE(change(QStringLiteral("123456"), QStringLiteral("abc"), QStringLiteral("abc")));
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text, QStringLiteral("该员工已不存在。"));
    EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);
    EXPECT_EQ(scalar(QStringLiteral("SELECT 密码 FROM 员工信息 WHERE 编号='1000099'")), PasswordDigest(QStringLiteral("123456")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 = '修改登录密码'")), 0);
    // The refusal must not leave a transaction open on the shared connection.
    EXPECT_FALSE(gConnection.inTransaction());
}

TEST_F(ChangePasswordTest, EmptyNewPasswordIsAccepted)
{
    // Two empty new boxes match each other, so the change goes through and the window closes.
    EXPECT_TRUE(change(QStringLiteral("123456"), QString(), QString()));
    EXPECT_EQ(storedDigest(), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
}

}  // namespace
