#pragma once
// A program directory with the demo database and a Client.dat pointing at
// it, the program's globals reset, and a test driver answering for the user.

#include "support/TestDatabase.h"
#include "support/TestDriver.h"

#include <QVariantList>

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

    // The first column of the first row, as text ("" when none). A query
    // that fails fails the test.
    QString scalar(const QString& sql, const QVariantList& values = {});
    int count(const QString& sql, const QVariantList& values = {});

    TestDriver driver;
};
