#pragma once
// A fresh database for every database test, on the engine chosen by
// WAREBOOK_TEST_ENGINE: "sqlite" (the default) or "postgres". PostgreSQL is
// reached through WAREBOOK_TEST_PG_HOST / _PORT / _USER / _PASSWORD
// (scripts/pg-cluster.sh start prints them); every test gets a database of
// its own, copied from a template database that holds the schema (made once
// for each version of the schema's sources, by the first test that needs
// it) and dropped at the end.
//
// With inheritance:
//     class StaffTest : public TestDatabase {};
//     TEST_F(StaffTest, X) { db.execute(...); }
// Without (any test, any fixture):
//     ScratchDatabase scratch;
//     ASSERT_TRUE(scratch.setUp(&error)) << error.toStdString();
//     scratch.db ...

#include "platform/data/DataLayer.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class QTemporaryDir;

// True when WAREBOOK_TEST_ENGINE is "postgres".
bool TestUsesPostgres();

// A temporary program directory (WAREBOOK_HOME points at it while the object
// lives; the old value comes back afterwards) with a new database in it or
// on the test server.
class ScratchDatabase {
public:
    ScratchDatabase();
    ~ScratchDatabase();  // closes db, drops the database, restores WAREBOOK_HOME
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    // Makes the directory and the database, opens db and, when withSchema,
    // creates the program's schema. False with the reason in *error.
    bool setUp(QString* error = nullptr, bool withSchema = true);

    ConnectionObject db;  // open on the test's thread
    QString home;         // the program directory
    QString catalog;      // the database name

    bool isPostgres() const { return m_postgres; }
    // The settings as the program's connection file holds them: server
    // ("." for the embedded database, "host,port" for PostgreSQL), login,
    // password and database name.
    QString server() const;
    QString login() const;
    QString password() const;
    // The connection string the program builds from those settings.
    QString connectionString() const;
    // The same database's, reached through another server address
    // ("host,port": a proxy or a pooler in front of the test's server).
    QString connectionStringThrough(const QString& server) const;
    // Another connection to the same database, opened on the calling thread.
    ConnectionObject openSecondConnection() const;

private:
    bool createFromSchemaTemplate(QString* error);

    bool m_postgres = false;
    bool m_created = false;
    bool m_hadHome = false;
    QByteArray m_oldHome;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_host;
    int m_port = 5432;
    QString m_user;
    QString m_password;
};

// Polls, through watcher (a connection of its own), until a session of the
// same PostgreSQL database waits for a lock (at least `waiters` sessions):
// true then, false when they do not within 30 seconds or the poll fails.
bool WaitForALockWaiter(ConnectionObject& watcher, int waiters = 1);

// The gtest fixture: a ScratchDatabase set up before each test (the test
// fails at once when that is impossible) and torn down after it.
class TestDatabase : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ConnectionObject db;
    QString home;

    bool isPostgres() const { return m_scratch->isPostgres(); }
    QString connectionString() const { return m_scratch->connectionString(); }
    ConnectionObject openSecondConnection() const { return m_scratch->openSecondConnection(); }
    // Another connection whose every wait for another session's locks
    // gives up after lockWaitMs (the server's bound of a desk's wait).
    ConnectionObject openSecondConnectionWaitingAtMost(int lockWaitMs) const;
    ScratchDatabase& scratch() { return *m_scratch; }

    // A statement on db; one that fails fails the test.
    void run(const QString& sql, const QVariantList& values = {});
    // The first column of the first row (null when none); a query that
    // fails fails the test.
    QVariant value(const QString& sql, const QVariantList& values = {});

    // Two desks on one row: a transaction of the test holds the row (on
    // SQLite the database's write lock); `waiter` runs on a thread of its
    // own, opens its own connection and meets the lock. Once the server
    // shows it waiting (on SQLite: once the program's busy handler tells
    // that it waits; the test fails when it never does), `release` ends the
    // holding transaction, and the thread is joined before this returns
    // what `release` returned. On SQLite it takes the program's one
    // statement-wait observer for the waiting thread, and clears it after.
    bool whileAnotherDeskWaits(const std::function<void()>& waiter, const std::function<bool()>& release);
    // Desks at work at the same moment: `desks` threads, each with a
    // connection of its own, start together and run `work` with their index
    // and connection. Returns, once all are done, the errors of the
    // connections that did not open (their work is not run).
    QStringList desksAtOnce(int desks, const std::function<void(int desk, ConnectionObject&)>& work);

    // Override to set up an empty database without the schema.
    virtual bool withSchema() const { return true; }

private:
    std::unique_ptr<ScratchDatabase> m_scratch;
};
