#pragma once
// A program directory with the demo database and a Client.dat pointing at
// it, the program's globals reset, and a test driver answering for the user.

#include "support/TestDatabase.h"
#include "support/TestDriver.h"

#include <QVariantList>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// A database test on the program's connection: the globals reset and
// gConnection on the test's database; after the test the windows left open
// close and the globals go back as the program starts them.
class ProgramConnectionTest : public TestDatabase {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The same for part of one test: gConnection on `db` while the object
// lives, the globals reset when it goes, however the test ends.
class OnProgramConnection {
public:
    explicit OnProgramConnection(const ConnectionObject& db);
    ~OnProgramConnection();
    OnProgramConnection(const OnProgramConnection&) = delete;
    OnProgramConnection& operator=(const OnProgramConnection&) = delete;
};

class ProgramTest : public TestDatabase {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens gConnection as the start-up does, from Client.dat.
    void connectProgram();
    // Logs in through the login window's routine (the window is created,
    // filled and its button clicked); the result of the login.
    bool logIn(const QString& name, const QString& password, bool warehouseEdition = false);
    // Both, for a test that starts with a user logged in; what the login
    // showed is forgotten (the driver's records start empty).
    void connectAndLogIn(const QString& name, const QString& password, bool warehouseEdition = false);

    // A window's controls by name.
    static QLineEdit* edit(WindowBase* w, const char* name);
    static QComboBox* combo(WindowBase* w, const char* name);
    static QPlainTextEdit* memo(WindowBase* w, const char* name);
    static void click(WindowBase* w, const char* name);
    // Types the text into the box and leaves it, as the user does (the box
    // loses the focus), and expects the window to say `said` then, answered
    // with OK (nothing when it is empty). The driver's records start empty
    // afterwards.
    void expectSaidWhenLeft(WindowBase* w, const char* name, const QString& text, const QString& said);
    // The largest figure the engine's money columns keep, the smallest past
    // it (as typed), and the words a save refuses a typed figure past it
    // with: what + "“" + typed + "”太大，…最大为…！".
    QString largestFigure() const;
    QString pastTheLargest() const;
    QString tooLarge(const QString& what, const QString& typed) const;
    // A label shown with the text, or hidden when the text is empty.
    static void expectLabel(WindowBase* w, const char* name, const char* text);

    // The first column of the first row, as text ("" when none). A query
    // that fails fails the test.
    QString scalar(const QString& sql, const QVariantList& values = {});
    int count(const QString& sql, const QVariantList& values = {});

    TestDriver driver;
    Runtime& rt = Runtime::instance();
};
