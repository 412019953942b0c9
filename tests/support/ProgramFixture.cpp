/*
 * Test fixtures that point the program's global connection at the test's database and drive the
 * program through its windows. Each SetUp runs TestDatabase::SetUp first and stops on its fatal
 * failure. ProgramTest then loads the demo data, writes Client.dat and installs the access list,
 * so that connectProgram can open gConnection the way start-up does. Each TearDown closes the open
 * windows, lets their pending events run and resets the globals before the base teardown. The
 * remaining helpers fill, leave and click named controls through the TestDriver, check what the
 * program said, and query the database directly.
 */
#include "support/ProgramFixture.h"

#include "core/ClientConfig.h"
#include "core/Globals.h"
#include "database/DemoData.h"
#include "platform/data/MoneyColumns.h"
#include "platform/text/Paths.h"
#include "system/AccessList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

void ProgramConnectionTest::SetUp()
{
    TestDatabase::SetUp();
    // Without this return, the globals would be reset and gConnection set for a database that did
    // not come up.
    if (HasFatalFailure())
        return;
    // The reset comes before gConnection is assigned so that it does not undo the assignment.
    ResetGlobals();
    gConnection = db;
}

void ProgramConnectionTest::TearDown()
{
    Runtime::instance().closeAll();
    // Events queued by the closing windows run while the globals they may use are still set.
    ProcessEvents();
    ResetGlobals();
    TestDatabase::TearDown();
}

OnProgramConnection::OnProgramConnection(const ConnectionObject& db)
{
    gConnection = db;
}

OnProgramConnection::~OnProgramConnection()
{
    ResetGlobals();
}

void ProgramTest::SetUp()
{
    TestDatabase::SetUp();
    if (HasFatalFailure())
        return;
    ResetGlobals();
    QString error;
    ASSERT_TRUE(LoadDemoData(db, &error, false)) << error.toStdString();
    // The scratch database's credentials, encoded by EncodeClientConfig, become Client.dat, which
    // LoadClientConfig reads in connectProgram.
    ClientConfigRecord config{scratch().server(), scratch().login(), scratch().password(), scratch().catalog};
    QFile file(ProgramPath(QStringLiteral("\\Client.dat")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(EncodeClientConfig(config));
    ASSERT_TRUE(InstallAccessList(QCoreApplication::applicationDirPath()));
}

void ProgramTest::TearDown()
{
    Runtime::instance().closeAll();
    ProcessEvents();
    // gConnection is closed here explicitly, as connectProgram opened it from Client.dat.
    gConnection.close();
    ResetGlobals();
    TestDatabase::TearDown();
}

void ProgramTest::connectProgram()
{
    LoadClientConfig();
    ASSERT_TRUE(gConnection.open(BuildConnectionString())) << gConnection.firstErrorText().toStdString();
}

bool ProgramTest::logIn(const QString& name, const QString& password, bool warehouseEdition)
{
    // The handler is registered before openModal shows LoginWindow; the driver then fills the
    // named boxes and clicks the button.
    driver.onModal(QStringLiteral("LoginWindow"), [&](WindowBase* w) {
        w->control<QLineEdit>(QStringLiteral("Edit_用户名"))->setText(name);
        w->control<QLineEdit>(QStringLiteral("Edit_密码"))->setText(password);
        w->control<QCheckBox>(QStringLiteral("选择框1"))->setChecked(warehouseEdition);
        w->control<QPushButton>(QStringLiteral("图形按钮1"))->click();
    });
    // Cleared first so that a true left from an earlier login does not count; the value read after
    // openModal returns is what the login routine set.
    gLoginOk = false;
    Runtime::instance().openModal(QStringLiteral("LoginWindow"));
    return gLoginOk;
}

void ProgramTest::connectAndLogIn(const QString& name, const QString& password, bool warehouseEdition)
{
    connectProgram();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(logIn(name, password, warehouseEdition));
    // Emptied so that the test's expectations see only what comes after the login.
    driver.messages.clear();
    driver.modalsOpened.clear();
    driver.windowsOpened.clear();
}

QLineEdit* ProgramTest::edit(WindowBase* w, const char* name)
{
    return w->control<QLineEdit>(QString::fromUtf8(name));
}

QComboBox* ProgramTest::combo(WindowBase* w, const char* name)
{
    return w->control<QComboBox>(QString::fromUtf8(name));
}

QPlainTextEdit* ProgramTest::memo(WindowBase* w, const char* name)
{
    return w->control<QPlainTextEdit>(QString::fromUtf8(name));
}

void ProgramTest::click(WindowBase* w, const char* name)
{
    w->control<QPushButton>(QString::fromUtf8(name))->click();
}

void ProgramTest::expectSaidWhenLeft(WindowBase* w, const char* name, const QString& text, const QString& said)
{
    driver.messages.clear();
    if (!said.isEmpty())
        driver.answerMessages({IDOK});
    QLineEdit* box = edit(w, name);
    box->setText(text);
    // The focus-out event is sent straight to the box, so its leave handling runs without the
    // window needing real focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &out);
    EXPECT_EQ(driver.messageTexts(), said.isEmpty() ? QStringList() : QStringList{said});
    driver.messages.clear();
}

QString ProgramTest::largestFigure() const
{
    return LargestMoney(db.dialect()).toText();
}

QString ProgramTest::pastTheLargest() const
{
    return (LargestMoney(db.dialect()) + Decimal::fromUnits(1, 4)).toText();
}

QString ProgramTest::tooLarge(const QString& what, const QString& typed) const
{
    return what + QStringLiteral("“") + typed + QStringLiteral("”") + MoneyTooLargeText(db.dialect()) + QStringLiteral("！");
}

void ProgramTest::expectLabel(WindowBase* w, const char* name, const char* text)
{
    QLabel* label = w->control<QLabel>(QString::fromUtf8(name));
    // isVisibleTo checks the label's visibility relative to its form, so the window need not be
    // shown; an empty text means the label must be hidden.
    EXPECT_EQ(label->isVisibleTo(w->form()), *text != 0) << name;
    if (*text) {
        EXPECT_EQ(label->text(), QString::fromUtf8(text)) << name;
    }
}

QString ProgramTest::scalar(const QString& sql, const QVariantList& values)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    // A failing query adds a non-fatal failure and yields an empty string, as does a query with no
    // row.
    if (!rs.open(sql, values)) {
        ADD_FAILURE() << "fixture query failed: " << sql.toStdString() << ": "
                      << db.firstErrorText().toStdString();
        return QString();
    }
    return rs.hasRow() ? rs.text(0) : QString();
}

int ProgramTest::count(const QString& sql, const QVariantList& values)
{
    // Empty text converts to 0, so no row or a failed query counts as 0.
    return scalar(sql, values).toInt();
}
