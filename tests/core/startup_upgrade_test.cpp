// The start-up brings an older database up to date before the login, and
// ends without touching a database it cannot upgrade.
#include "core/DatabaseSetup.h"
#include "core/Globals.h"
#include "core/Startup.h"
#include "database/DemoData.h"
#include "database/Schema.h"
#include "support/TestDatabase.h"
#include "support/TestDriver.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// A home made by the build before versions were recorded: the first
// version's tables, the demo data and its Client.dat.
class StartupUpgradeTest : public TestDatabase {
protected:
    bool withSchema() const override { return false; }
    void SetUp() override
    {
        TestDatabase::SetUp();
        if (HasFatalFailure())
            return;
        ResetGlobals();
        ASSERT_EQ(UpgradeSchema(db, 1).outcome, SchemaUpgrade::Outcome::Upgraded);
        QString error;
        ASSERT_TRUE(LoadDemoData(db, &error)) << error.toStdString();
        ASSERT_TRUE(WriteClientFile({scratch().server(), scratch().login(), scratch().password(), scratch().catalog}));
    }
    void TearDown() override
    {
        Runtime::instance().closeAll();
        ProcessEvents();
        gConnection.close();
        ResetGlobals();
        TestDatabase::TearDown();
    }
    QString describe()
    {
        QString error;
        const QStringList lines = DescribeSchema(db, &error);
        EXPECT_FALSE(lines.isEmpty()) << error.toStdString();
        return lines.join(QLatin1Char('\n'));
    }
};

TEST_F(StartupUpgradeTest, VersionOneHomeIsUpgradedBeforeTheLogin)
{
    TestDriver driver;
    int versionAtLogin = -1;
    driver.onModal(QStringLiteral("LoginWindow"), [&](WindowBase* w) {
        versionAtLogin = DatabaseSchemaVersion(db);
        w->control<QLineEdit>(QStringLiteral("Edit_用户名"))->setText(QStringLiteral("admin"));
        w->control<QLineEdit>(QStringLiteral("Edit_密码"))->setText(QStringLiteral("admin"));
        w->control<QPushButton>(QStringLiteral("图形按钮1"))->click();
    });
    RunStartup();
    EXPECT_EQ(versionAtLogin, CurrentSchemaVersion());
    EXPECT_TRUE(gLoginOk);
    EXPECT_TRUE(driver.messages.empty());
}

// A database the program cannot bring up to date: a message, the end of the
// program, no login, and the database as it was.
TEST_F(StartupUpgradeTest, DatabaseThatCannotBeUpgradedEndsBeforeTheLogin)
{
    struct Case {
        const char* name;
        QStringList prepare;  // statements that make the home so
        QString message;      // how the message begins
    };
    const Case cases[] = {
        {"newer",
         {QStringLiteral("CREATE TABLE schema_version (ID INTEGER, version INTEGER, applied TEXT)"),
          QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(CurrentSchemaVersion() + 1)},
         QStringLiteral("数据库版本(%1)比本程序支持的版本(%2)新,请使用新版本的程序!")
             .arg(CurrentSchemaVersion() + 1)
             .arg(CurrentSchemaVersion())},
        // A table that the upgrade would add, made by hand under the same name.
        {"failing step",
         {QStringLiteral("CREATE TABLE 资产查看权限 (部门编号 TEXT)")},
         QStringLiteral("数据库升级失败,数据库未作改动!\r\n\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& sql : c.prepare)
            ASSERT_TRUE(db.execute(sql)) << db.firstErrorText().toStdString();
        const QString before = describe();
        TestDriver driver;
        driver.answerMessages({IDOK});
        RunStartup();
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_TRUE(driver.messages[0].text.startsWith(c.message)) << driver.messages[0].text.toStdString();
        EXPECT_EQ(driver.exitCodes, std::vector<int>{0});
        EXPECT_TRUE(driver.modalsOpened.isEmpty());
        EXPECT_EQ(describe(), before);

        gConnection.close();
        ResetGlobals();
        ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE %1").arg(c.prepare.first().section(QLatin1Char(' '), 2, 2))));
    }
}

}  // namespace
