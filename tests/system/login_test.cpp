/*
 * Tests the login window and the login check against the demo database, starting each time from a
 * connected program on which no login has run yet. Most tests drive the modal LoginWindow through
 * driver.onModal callbacks that fill Edit_用户名 and Edit_密码 and press 图形按钮1 or Return, then check
 * gLoginOk, gCurrentUser, the message boxes the driver recorded and the rows of 系统日志. config.dat
 * in the program path remembers login names; tests read it back through LoadConfigDocument and
 * make its writes fail through SetFileWriteFault, which each test sets back to nullptr before it
 * ends. The login picture key comes from WAREBOOK_LOGIN_PICTURE_KEY, which each test that sets it
 * unsets again so later tests get the built-in key.
 */
#include "core/ClientConfig.h"
#include "core/Globals.h"
#include "core/TextHelpers.h"
#include "system/LoginWindow.h"
#include "core/Settings.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Paths.h"
#include "support/ProgramFixture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cerrno>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Connects but does not log in, so a test's own login is the first and the log holds only what
// that test caused.
class LoginTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Connecting after a fatal failure in the base SetUp would act on a half-built fixture.
        if (!HasFatalFailure())
            connectProgram();
    }
    // The newest row by ID, which tells which edition the last login recorded.
    QString lastLogEvent() { return scalar(QStringLiteral("SELECT 操作事件 FROM 系统日志 ORDER BY ID DESC LIMIT 1")); }
    // Gives an empty array when config.dat cannot be opened, so a missing file compares equal to
    // an empty one.
    static QByteArray configFileBytes()
    {
        QFile f(ProgramPath(QStringLiteral("\\config.dat")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(LoginTest, RightNameAndPasswordFillTheCurrentUser)
{
    ASSERT_TRUE(logIn(QStringLiteral("admin"), QStringLiteral("admin")));
    EXPECT_EQ(gCurrentUser.Employee.code, QStringLiteral("1000001"));
    EXPECT_EQ(gCurrentUser.Employee.name, QStringLiteral("admin"));
    EXPECT_EQ(gCurrentUser.Company.code, QStringLiteral("20001"));
    EXPECT_EQ(gCurrentUser.Company.name, QStringLiteral("演示公司"));
    // The administrator hangs directly under the company.
    EXPECT_EQ(gCurrentUser.Department.code, QStringLiteral("20001"));
    EXPECT_EQ(gCurrentUser.Department.name, QStringLiteral("演示公司"));
    EXPECT_EQ(gCurrentUser.Position, QStringLiteral("系统管理员"));
    // Rights is a list of right codes between dollar signs; only its start is checked.
    EXPECT_TRUE(gCurrentUser.Rights.startsWith(QStringLiteral("$1$2$")));
    // Without the edition box ticked (the third argument left out) the login picks edition 2,
    // whose log event is the asset system's.
    EXPECT_EQ(gEditionMode, 2);
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_EQ(lastLogEvent(), QStringLiteral("登录固定资产管理系统"));
    // The log row names the user as company/department/operator; for admin the department is the
    // company itself.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 公司 || '/' || 部门 || '/' || 操作员 AS who FROM 系统日志")),
              QStringLiteral("演示公司/演示公司/admin"));
}

TEST_F(LoginTest, EditionBoxChoosesTheWarehouseEdition)
{
    // The third argument ticks the edition box, which gives edition 1 and the warehouse log event.
    ASSERT_TRUE(logIn(QStringLiteral("仓管员"), QStringLiteral("123456"), true));
    EXPECT_EQ(gEditionMode, 1);
    EXPECT_EQ(gCurrentUser.Department.code, QStringLiteral("30001"));
    EXPECT_EQ(gCurrentUser.Department.name, QStringLiteral("仓储部"));
    EXPECT_EQ(lastLogEvent(), QStringLiteral("登录仓库管理系统"));
}

TEST_F(LoginTest, RefusedLoginsSayTheNameOrPasswordIsWrongAndClearThePassword)
{
    // A valid password with 允许登录 0, so this user's refusal rests on that flag alone.
    db.execute(QStringLiteral("INSERT INTO 员工信息(编号,名称,密码,允许登录) VALUES('1000009','停用者',?,0)"),
               {QStringLiteral("e10adc3949ba59abbe56e057f20f883e")});  // "123456"
    // Every case must give one and the same message, kWrongLoginMessage, whether the name, the
    // password or the flag is wrong.
    const struct {
        const char* name;
        const char* password;
    } cases[] = {
        {"admin", "wrong"},
        {"ADMIN", "admin"},         // another letter case
        {"admin ", "admin"},        // a trailing space
        {"停用者", "123456"},       // 允许登录 is not 1
        {"nobody", "admin"},        // no such name: the same words
        {"' OR '1'='1", "' OR '1'='1"},
        {"admin' --", "x"},
        {"", ""},
    };
    // The callback records the window's state right after the click, while it is still shown; the
    // checks run once openModal has returned.
    for (const auto& c : cases) {
        bool stayedOpen = false;
        // A marker that is not empty, so a callback that never ran fails the isEmpty check below.
        QString passwordLeft = QStringLiteral("<unread>");
        bool passwordFocused = false;
        driver.messages.clear();
        // One IDOK answers the refusal's message box.
        driver.answerMessages({IDOK});
        driver.onModal(QStringLiteral("LoginWindow"), [&](WindowBase* w) {
            w->control<QLineEdit>(QStringLiteral("Edit_用户名"))->setText(QString::fromUtf8(c.name));
            auto* password = w->control<QLineEdit>(QStringLiteral("Edit_密码"));
            password->setText(QString::fromUtf8(c.password));
            w->control<QPushButton>(QStringLiteral("图形按钮1"))->click();
            stayedOpen = !w->isClosed();
            passwordLeft = password->text();
            passwordFocused = w->form()->focusWidget() == password;
            // Only the password is cleared; the name box keeps what was typed.
            EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_用户名"))->text(), QString::fromUtf8(c.name));
        });
        Runtime::instance().openModal(QStringLiteral("LoginWindow"));
        EXPECT_FALSE(gLoginOk) << c.name;
        EXPECT_TRUE(stayedOpen) << c.name;
        EXPECT_TRUE(passwordLeft.isEmpty()) << c.name;
        EXPECT_TRUE(passwordFocused) << c.name;
        EXPECT_TRUE(gCurrentUser.Employee.code.isEmpty()) << c.name;
        // Exactly one message: none, or a second one, fails the comparison.
        EXPECT_EQ(driver.messageTexts(), QStringList{kWrongLoginMessage}) << c.name;
        // Guarded so an empty list gives 0 rather than reading past its end.
        EXPECT_EQ(driver.messages.empty() ? 0 : driver.messages[0].style, MB_ICONINFORMATION);
    }
    // No refused login writes a log line.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志")), 0);
}

// A full disk: the user is logged in and told that the remembered names
// were not saved; config.dat keeps what it had (Qt 6.4 left it empty and
// said nothing).
TEST_F(LoginTest, AConfigFileThatCannotBeSavedIsReportedAndKept)
{
    // This first login writes config.dat, so there are bytes to compare afterwards.
    ASSERT_TRUE(logIn(QStringLiteral("仓管员"), QStringLiteral("123456")));
    const QString config = ProgramPath(QStringLiteral("\\config.dat"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // Only writes to config.dat fail, with ENOSPC; the expected message maps that to 磁盘空间不足.
    SetFileWriteFault([config](const QString& path) { return path == config ? ENOSPC : 0; });
    driver.answerMessages({IDOK});
    const bool loggedIn = logIn(QStringLiteral("admin"), QStringLiteral("admin"));
    // Set back at once, so later writes, in this test and the next, succeed.
    SetFileWriteFault(nullptr);
    // A config.dat that cannot be saved does not refuse the login.
    EXPECT_TRUE(loggedIn);
    EXPECT_EQ(driver.messageTexts(), QStringList{FileNotSavedMessage(config, QStringLiteral("磁盘空间不足"))});
    EXPECT_EQ(driver.messages.empty() ? 0 : driver.messages[0].style, MB_ICONWARNING);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The failed save left the old contents in place rather than an empty file.
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(lastLogEvent(), QStringLiteral("登录固定资产管理系统"));
}

// In a program directory the user may not write, a login whose name is
// already the latest remembered changes nothing and says nothing; every
// login warned that config.dat could not be saved.
TEST_F(LoginTest, ALoginThatChangesNoSettingWritesNoConfigFile)
{
    ASSERT_TRUE(logIn(QStringLiteral("admin"), QStringLiteral("admin")));
    const QString config = ProgramPath(QStringLiteral("\\config.dat"));
    const QByteArray before = configFileBytes();
    SetFileWriteFault([config](const QString& path) { return path == config ? EACCES : 0; });
    // admin is already the latest name, so this login changes no setting and must try no write,
    // and say nothing.
    const bool again = logIn(QStringLiteral("admin"), QStringLiteral("admin"));
    const QStringList quiet = driver.messageTexts();
    driver.answerMessages({IDOK});
    // 仓管员 changes the remembered names, so this login does write, fails with EACCES and warns once
    // (没有写入的权限).
    const bool another = logIn(QStringLiteral("仓管员"), QStringLiteral("123456"));
    SetFileWriteFault(nullptr);
    EXPECT_TRUE(again);
    EXPECT_TRUE(quiet.isEmpty()) << quiet.join('\n').toStdString();
    EXPECT_TRUE(another);
    EXPECT_EQ(driver.messageTexts(), QStringList{FileNotSavedMessage(config, QStringLiteral("没有写入的权限"))});
    EXPECT_EQ(configFileBytes(), before);
}

// A config.dat nested 5,000 deep crashed every login; one 2,500 deep came
// back a thousand times larger. Both are damaged files: kept aside once,
// and the login goes on with a new file.
TEST_F(LoginTest, ADamagedConfigFileIsKeptAsBadAndSaidOnce)
{
    const QString config = ProgramPath(QStringLiteral("\\config.dat"));
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"5,000 levels", "<Config><User><Name>旧名</Name></User>" + QByteArray("<a>").repeated(5000) +
                             QByteArray("</a>").repeated(5000) + "<Bakpath>D:\\手设</Bakpath></Config>"},
        {"2,500 levels", "<Config>" + QByteArray("<a>").repeated(2500) + QByteArray("</a>").repeated(2500) + "</Config>"},
        {"not XML", "<Config><Bakpath>D:\\手设</Bakpath>"},
    };
    // The 5,000-deep case also holds a user name and a Bakpath; the checks show neither survives,
    // as the new file remembers admin alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's .bad, so the check on kept reads this case's bytes.
        QFile::remove(config + QStringLiteral(".bad"));
        {
            QFile f(config);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        driver.messages.clear();
        driver.answerMessages({IDOK});
        ASSERT_TRUE(logIn(QStringLiteral("admin"), QStringLiteral("admin")));
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_TRUE(driver.messages[0].text.contains(QStringLiteral("已损坏"))) << driver.messages[0].text.toStdString();
        EXPECT_TRUE(driver.messages[0].text.contains(QStringLiteral("config.dat.bad")));
        QFile kept(config + QStringLiteral(".bad"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.bytes);
        EXPECT_EQ(RememberedLoginNames(LoadConfigDocument(config)), QStringList{QStringLiteral("admin")});
        // The new file does not carry the nesting over.
        EXPECT_LT(QFileInfo(config).size(), 1000);

        // Said once: the next login finds a good file.
        ASSERT_TRUE(logIn(QStringLiteral("admin"), QStringLiteral("admin")));
        // Messages are not cleared before this login, so a second warning would make the count 2.
        EXPECT_EQ(driver.messages.size(), 1u);
    }
}

TEST_F(LoginTest, EnterInThePasswordBoxLogsIn)
{
    driver.onModal(QStringLiteral("LoginWindow"), [](WindowBase* w) {
        w->control<QLineEdit>(QStringLiteral("Edit_用户名"))->setText(QStringLiteral("admin"));
        auto* password = w->control<QLineEdit>(QStringLiteral("Edit_密码"));
        password->setText(QStringLiteral("admin"));
        // Return in the password box submits as the button does.
        QTest::keyClick(password, Qt::Key_Return);
    });
    Runtime::instance().openModal(QStringLiteral("LoginWindow"));
    EXPECT_TRUE(gLoginOk);
}

TEST_F(LoginTest, NamesAreRememberedOnceWithTheLatestLast)
{
    ASSERT_TRUE(logIn(QStringLiteral("admin"), QStringLiteral("admin")));
    ASSERT_TRUE(logIn(QStringLiteral("仓管员"), QStringLiteral("123456")));
    ASSERT_TRUE(logIn(QStringLiteral("admin"), QStringLiteral("admin")));
    const QDomDocument doc = LoadConfigDocument(ProgramPath(QStringLiteral("\\config.dat")));
    // admin, logged in twice, is remembered once and at the end: the order follows each name's
    // latest login.
    EXPECT_EQ(RememberedLoginNames(doc), (QStringList{QStringLiteral("仓管员"), QStringLiteral("admin")}));

    // The next window starts with the latest name and the password box.
    driver.onModal(QStringLiteral("LoginWindow"), [](WindowBase* w) {
        auto* name = w->control<QLineEdit>(QStringLiteral("Edit_用户名"));
        EXPECT_EQ(name->text(), QStringLiteral("admin"));
        EXPECT_EQ(w->form()->focusWidget(), w->control<QWidget>(QStringLiteral("Edit_密码")));
        auto* list = w->control<QComboBox>(QStringLiteral("CB_登录记录"));
        // The list holds both remembered names.
        EXPECT_EQ(list->count(), 2);
        // A press on the name box offers the list in its place.
        QTest::mouseClick(name, Qt::LeftButton);
        EXPECT_FALSE(list->isHidden());
        EXPECT_TRUE(name->isHidden());
        EXPECT_EQ(list->currentText(), QStringLiteral("admin"));
        // Index 0 is 仓管员; activated is emitted by hand because setCurrentIndex alone does not emit
        // it, and choosing a name hides the list and fills the name box.
        list->setCurrentIndex(0);
        emit list->activated(0);
        EXPECT_TRUE(list->isHidden());
        EXPECT_EQ(name->text(), QStringLiteral("仓管员"));
    });
    Runtime::instance().openModal(QStringLiteral("LoginWindow"));
}

TEST_F(LoginTest, WithoutRememberedNamesTheNameBoxStartsEmpty)
{
    driver.onModal(QStringLiteral("LoginWindow"), [](WindowBase* w) {
        EXPECT_TRUE(w->control<QLineEdit>(QStringLiteral("Edit_用户名"))->text().isEmpty());
        // With no remembered name, focus starts on the name box rather than the password box, and
        // 选择框1 starts unticked.
        EXPECT_EQ(w->form()->focusWidget(), w->control<QWidget>(QStringLiteral("Edit_用户名")));
        EXPECT_FALSE(w->control<QCheckBox>(QStringLiteral("选择框1"))->isChecked());
        EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("用户登录"));
    });
    Runtime::instance().openModal(QStringLiteral("LoginWindow"));
}

TEST_F(LoginTest, AFailedQueryIsReported)
{
    // With the connection closed, the check's query fails and CheckLogin reports it with the error
    // prefix.
    gConnection.close();
    driver.answerMessages({IDOK});
    QString password = QStringLiteral("admin");
    QString number;
    EXPECT_FALSE(CheckLogin(QStringLiteral("admin"), password, number, true));
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("程序出错了，出错信息：\r\n")));
}

TEST_F(LoginTest, AFailedQueryOfTheUsersDetailsRefusesTheLoginAndSaysWhy)
{
    // The password check reads 员工信息 only; the details also read 部门信息.
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE 部门信息 RENAME TO 部门信息旧")));
    bool stayedOpen = false;
    driver.answerMessages({IDOK});
    driver.onModal(QStringLiteral("LoginWindow"), [&](WindowBase* w) {
        w->control<QLineEdit>(QStringLiteral("Edit_用户名"))->setText(QStringLiteral("仓管员"));
        w->control<QLineEdit>(QStringLiteral("Edit_密码"))->setText(QStringLiteral("123456"));
        w->control<QPushButton>(QStringLiteral("图形按钮1"))->click();
        stayedOpen = !w->isClosed();
    });
    Runtime::instance().openModal(QStringLiteral("LoginWindow"));
    EXPECT_FALSE(gLoginOk);
    EXPECT_TRUE(stayedOpen);
    // No field of the user is half filled from the password check that passed.
    EXPECT_TRUE(gCurrentUser.Employee.code.isEmpty());
    EXPECT_TRUE(gCurrentUser.Employee.name.isEmpty());
    EXPECT_TRUE(gCurrentUser.Company.code.isEmpty());
    EXPECT_TRUE(gCurrentUser.Rights.isEmpty());
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("程序出错了，出错信息：\r\n")));
    // Longer than the prefix: the engine's error detail follows it.
    EXPECT_GT(driver.messages[0].text.size(), QStringLiteral("程序出错了，出错信息：\r\n").size());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志")), 0);
}

TEST(LoginPictureKey, ComesFromTheSettingElseTheBuiltInKey)
{
    const struct {
        const char* setting;
        int key;
    } cases[] = {{nullptr, 0x36}, {"0x11", 0x11}, {"17", 17}, {"0x1FF", 0xFF}, {"junk", 0x36}};
    for (const auto& c : cases) {
        if (c.setting)
            qputenv("WAREBOOK_LOGIN_PICTURE_KEY", c.setting);
        else
            qunsetenv("WAREBOOK_LOGIN_PICTURE_KEY");
        EXPECT_EQ(LoginPictureKey(), c.key) << (c.setting ? c.setting : "(unset)");
    }
    // Leaves the variable unset for later tests.
    qunsetenv("WAREBOOK_LOGIN_PICTURE_KEY");
}

TEST_F(LoginTest, TheLoginPictureIsReadWithTheKeySetting)
{
    // A 4x3 PNG, XORed with 0x5C by XorBytes and written as Login.dll; the window reads it back
    // with the key from the setting.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    QFile file(ProgramPath(QStringLiteral("\\Login.dll")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(XorBytes(0x5C, png));
    file.close();

    qputenv("WAREBOOK_LOGIN_PICTURE_KEY", "0x5C");
    QSize shown;
    driver.onModal(QStringLiteral("LoginWindow"), [&](WindowBase* w) {
        shown = w->control<QLabel>(QStringLiteral("图片框1"))->pixmap().size();
    });
    Runtime::instance().openModal(QStringLiteral("LoginWindow"));
    qunsetenv("WAREBOOK_LOGIN_PICTURE_KEY");
    // 4x3 is shown only if the setting's key undid the XOR.
    EXPECT_EQ(shown, QSize(4, 3));

    // The built-in key reads the same file as something that is no picture.
    driver.onModal(QStringLiteral("LoginWindow"), [&](WindowBase* w) {
        shown = w->control<QLabel>(QStringLiteral("图片框1"))->pixmap().size();
    });
    Runtime::instance().openModal(QStringLiteral("LoginWindow"));
    EXPECT_TRUE(shown.isEmpty());
}

}  // namespace
