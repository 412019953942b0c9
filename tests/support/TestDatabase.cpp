/*
 * Makes a fresh database for one test and removes it afterwards, on the embedded engine or a
 * PostgreSQL test server, and gives gtest fixtures helpers for several desks at once.
 * ScratchDatabase::setUp points WAREBOOK_HOME at a temporary directory, chooses a database name,
 * and either copies a schema template (PostgreSQL with schema) or creates the database and then
 * the schema; its destructor undoes those steps. MaintenanceSession connects to the server's
 * postgres database for the template steps. TestDatabase owns one ScratchDatabase per test and
 * adds threaded helpers that detect a waiting desk, through the statement-wait observer on SQLite
 * or by polling pg_stat_activity on PostgreSQL.
 */
#include "support/TestDatabase.h"
#include "support/StatementWaitsSeen.h"

#include "database/Schema.h"
#include "support/SchemaMark.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A session on the server's "postgres" database, for what cannot run in the
// database it is about (creating, renaming, copying databases).
class MaintenanceSession {
public:
    // The counter gives every session its own Qt connection name, so two sessions alive at once
    // (the copy attempt and its retry in createFromSchemaTemplate) do not clash in QSqlDatabase's
    // registry.
    MaintenanceSession(const QString& host, int port, const QString& user, const QString& password)
        : m_name(QStringLiteral("wbtest_maintenance_%1").arg(counter().fetchAndAddRelaxed(1)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(host);
        db.setPort(port);
        db.setUserName(user);
        db.setPassword(password);
        db.setDatabaseName(QStringLiteral("postgres"));
        m_ok = db.open();
        if (!m_ok)
            m_error = db.lastError().text();
        // Runs even when open failed: run then returns at once and keeps the error from open. At
        // warning level, notices such as those from DROP DATABASE IF EXISTS stay out of the
        // output.
        run(QStringLiteral("SET client_min_messages TO warning"));
    }
    ~MaintenanceSession()
    {
        // The queries made by run and databaseExists are locals that are already gone, so this
        // handle is the last one when the connection is removed.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    MaintenanceSession(const MaintenanceSession&) = delete;
    MaintenanceSession& operator=(const MaintenanceSession&) = delete;

    // Runs sql unless an earlier statement failed; false once one has.
    bool run(const QString& sql)
    {
        // Failure is sticky: later calls are skipped and m_error keeps the first failure, so a
        // series of run calls can be checked once through ok().
        if (!m_ok)
            return false;
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        m_ok = q.exec(sql);
        if (!m_ok)
            m_error = sql + QStringLiteral(": ") + q.lastError().text();
        return m_ok;
    }
    bool databaseExists(const QString& name)
    {
        if (!m_ok)
            return false;
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
        q.addBindValue(name);
        m_ok = q.exec();
        if (!m_ok)
            m_error = q.lastError().text();
        // False both for a failed query and for a database that is absent; callers tell the two
        // apart through ok(), as createFromSchemaTemplate does.
        return m_ok && q.next();
    }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

private:
    static QAtomicInteger<int>& counter()
    {
        static QAtomicInteger<int> c;
        return c;
    }
    QString m_name;
    bool m_ok = false;
    QString m_error;
};

}  // namespace


bool TestUsesPostgres()
{
    // Trimmed and compared without case, so " Postgres " counts; any other value, unset included,
    // means the embedded engine.
    return qEnvironmentVariable("WAREBOOK_TEST_ENGINE").trimmed().compare(QLatin1String("postgres"),
                                                                           Qt::CaseInsensitive)
        == 0;
}

ScratchDatabase::ScratchDatabase() = default;

ScratchDatabase::~ScratchDatabase()
{
    // The test's connection is closed and replaced before the drop, so it no longer holds the
    // database being dropped. Only a PostgreSQL database is dropped here.
    db.close();
    db = ConnectionObject();
    // m_created is set only after the database was made, so a setUp that failed earlier never
    // drops a database it did not create.
    if (m_created && m_postgres) {
        QString error;
        if (!DropDatabase(connectionString(), &error))
            qWarning("Cannot drop the test database %s: %s", qPrintable(catalog), qPrintable(error));
    }
    // m_dir exists only if setUp ran, so the environment is restored only when setUp changed it;
    // m_hadHome tells an unset variable from one set to empty.
    if (m_dir) {
        if (m_hadHome)
            qputenv("WAREBOOK_HOME", m_oldHome);
        else
            qunsetenv("WAREBOOK_HOME");
    }
}

// Making the schema takes most of a second on PostgreSQL, copying a database
// a fraction of one. So the schema is made once for each version of its
// sources, in a template database on the test server, and a test's database
// is a copy of it. Test programs run side by side: the template is made
// under an advisory lock, and under another name first, so that one left
// half made by a killed test is never copied.
bool ScratchDatabase::createFromSchemaTemplate(QString* error)
{
    const QString templateName = QStringLiteral("wbtest_schema_" WB_SCHEMA_MARK);
    {
        MaintenanceSession session(m_host, m_port, m_user, m_password);
        // The lock is the session's; it goes with the session.
        session.run(QStringLiteral("SELECT pg_advisory_lock(hashtext('warebook test schema template'))"));
        // The second ok() separates "no template yet" from "the existence query failed"; a failure
        // falls through to the error at the end of the block.
        if (session.ok() && !session.databaseExists(templateName) && session.ok()) {
            const QString building = templateName + QStringLiteral("_new");
            // A leftover from a killed builder is dropped with FORCE, which also ends sessions
            // still connected to it.
            session.run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(building));
            // Built from template0, so the database starts without the objects of template1 and
            // may take an encoding other than template1's.
            session.run(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(building));
            if (session.ok()) {
                // connectionString reads catalog, so the member is pointed at the database being
                // built and put back before any return.
                const QString testCatalog = catalog;
                catalog = building;
                QString why;
                bool made = false;
                {
                    ConnectionObject schema;
                    made = schema.open(connectionString()) && CreateSchema(schema, &why);
                    // CreateSchema can fail without a reason; the connection's first error is used
                    // then.
                    if (!made && why.isEmpty())
                        why = schema.firstErrorText();
                    // Closed before the rename, since PostgreSQL refuses to rename a database that
                    // sessions are connected to.
                    schema.close();
                }
                catalog = testCatalog;
                if (!made) {
                    if (error)
                        *error = QStringLiteral("Cannot create the schema: ") + why;
                    return false;
                }
            }
            // Skipped when an earlier step failed. Renaming under the lock means other processes
            // see either no template or a complete one.
            session.run(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, templateName));
        }
        if (!session.ok()) {
            if (error)
                *error = session.error();
            return false;
        }
    }
    // Copying the files is quicker than writing them through the log
    // (PostgreSQL 15 on); an older server copies its own way.
    MaintenanceSession session(m_host, m_port, m_user, m_password);
    const QString copy = QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(catalog, templateName);
    // A server older than 15 rejects the STRATEGY clause, which leaves this session failed for
    // good, so the plain form is retried on a new session.
    if (!session.run(copy + QStringLiteral(" STRATEGY FILE_COPY"))) {
        MaintenanceSession older(m_host, m_port, m_user, m_password);
        if (!older.run(copy)) {
            if (error)
                *error = older.error();
            return false;
        }
    }
    return true;
}

bool ScratchDatabase::setUp(QString* error, bool withSchema)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };

    // QTemporaryDir replaces the XXXXXX, so every setUp gets a directory of its own.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/warebook-test-XXXXXX"));
    if (!m_dir->isValid())
        return fail(QStringLiteral("Cannot create a temporary program directory"));
    home = m_dir->path();
    // qgetenv returns an empty value both for unset and for set to empty, hence the separate flag.
    m_hadHome = qEnvironmentVariableIsSet("WAREBOOK_HOME");
    m_oldHome = qgetenv("WAREBOOK_HOME");
    qputenv("WAREBOOK_HOME", home.toUtf8());

    m_postgres = TestUsesPostgres();
    if (m_postgres) {
        m_host = qEnvironmentVariable("WAREBOOK_TEST_PG_HOST", QStringLiteral("127.0.0.1"));
        // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so the
        // check falls back to 5432.
        m_port = qEnvironmentVariableIntValue("WAREBOOK_TEST_PG_PORT");
        if (m_port <= 0)
            m_port = 5432;
        m_user = qEnvironmentVariable("WAREBOOK_TEST_PG_USER", QStringLiteral("postgres"));
        m_password = qEnvironmentVariable("WAREBOOK_TEST_PG_PASSWORD");
        // Example: process 4242, its third database, random bits 0x00a3f1 give
        // "wbtest_4242_3_00a3f1". fetchAndAdd returns the old value, so the first is 1; the random
        // part is masked to 24 bits and padded to six hex digits.
        static QAtomicInteger<int> counter;
        catalog = QStringLiteral("wbtest_%1_%2_%3")
                      .arg(QCoreApplication::applicationPid())
                      .arg(counter.fetchAndAddRelaxed(1) + 1)
                      .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
    } else {
        catalog = QStringLiteral("warebook");
    }

    QString why;
    // Three paths: PostgreSQL with schema copies the template; PostgreSQL without schema creates
    // an empty database; the embedded engine creates it and, when asked, adds the schema once it
    // is open.
    const bool copied = m_postgres && withSchema;
    if (copied ? !createFromSchemaTemplate(&why) : !CreateDatabase(connectionString(), &why))
        return fail(QStringLiteral("Cannot create the test database: ") + why);
    // Set before opening, so a database that cannot be opened is still dropped by the destructor.
    m_created = true;
    if (!db.open(connectionString()))
        return fail(QStringLiteral("Cannot open the test database: ") + db.firstErrorText());
    if (withSchema && !copied && !CreateSchema(db, &why))
        return fail(QStringLiteral("Cannot create the schema: ") + why);
    return true;
}

QString ScratchDatabase::server() const
{
    return m_postgres ? QStringLiteral("%1,%2").arg(m_host).arg(m_port) : QStringLiteral(".");
}

QString ScratchDatabase::login() const { return m_postgres ? m_user : QStringLiteral("sa"); }

QString ScratchDatabase::password() const { return m_postgres ? m_password : QString(); }

QString ScratchDatabase::connectionString() const
{
    const bool local = !m_postgres;
    return QStringLiteral("Provider=SQLOLEDB.1;Password=%1;Persist Security Info=True;User ID=%2;"
                          "Initial Catalog=%3;Data Source=%4;Use Procedure for Prepare=1;Auto Translate=True;"
                          "Packet Size=4096;Use Encryption for Data=False;"
                          "Tag with column collation when possible=False%5")
        .arg(ConnectionSettings::quoteValue(password()), ConnectionSettings::quoteValue(login()),
             ConnectionSettings::quoteValue(catalog),
             ConnectionSettings::quoteValue(local ? QStringLiteral("127.0.0.1") : server()),
             local ? QStringLiteral(";Integrated Security=SSPI") : QString());
}

QString ScratchDatabase::connectionStringThrough(const QString& server) const
{
    return QStringLiteral("Password=%1;User ID=%2;Initial Catalog=%3;Data Source=%4")
        .arg(ConnectionSettings::quoteValue(password()), ConnectionSettings::quoteValue(login()),
             ConnectionSettings::quoteValue(catalog), ConnectionSettings::quoteValue(server));
}

ConnectionObject ScratchDatabase::openSecondConnection() const
{
    ConnectionObject c;
    // The result of open is not checked; callers look at isOpen and firstErrorText, as desksAtOnce
    // does.
    c.open(connectionString());
    return c;
}

bool WaitForALockWaiter(ConnectionObject& watcher, int waiters)
{
    // 3000 rounds of a 10 ms sleep bound the poll to about 30 seconds plus the queries' time.
    for (int i = 0; i < 3000; ++i) {
        // A new recordset each round, so each poll reads a fresh count.
        RecordsetObject rs;
        rs.setActiveConnection(watcher);
        if (!rs.open(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                                    "AND datname = current_database()")))
            return false;
        if (rs.value(0).toInt() >= waiters)
            return true;
        QThread::msleep(10);
    }
    return false;
}

ConnectionObject TestDatabase::openSecondConnectionWaitingAtMost(int lockWaitMs) const
{
    // The bounded waits are in place only while the connection opens; the former ones come back
    // right after, so db and later connections keep them.
    const ServerWaits waits = CurrentServerWaits();
    ServerWaits bounded = waits;
    bounded.lockWaitMs = lockWaitMs;
    SetServerWaits(bounded);
    ConnectionObject c = openSecondConnection();
    SetServerWaits(waits);
    return c;
}

bool TestDatabase::whileAnotherDeskWaits(const std::function<void()>& waiter, const std::function<bool()>& release)
{
    // seen outlives the thread, which is joined before this returns.
    StatementWaitsSeen seen;
    const bool embedded = !isPostgres();
    std::thread other([&] {
        // On SQLite the wait is seen inside the process, and the observer watches the calling
        // thread, so the waiting thread must install it itself.
        if (embedded)
            seen.watchThisThread();
        waiter();
        if (embedded)
            seen.stopWatching();
    });
    if (embedded) {
        // EXPECT and not ASSERT: on failure release still runs and the thread is still joined, so
        // no joinable std::thread is destroyed (which would call std::terminate).
        EXPECT_TRUE(seen.awaitWait()) << "the other desk never waited for the database's lock";
    } else {
        ConnectionObject watcher = openSecondConnection();
        EXPECT_TRUE(WaitForALockWaiter(watcher)) << "the other desk never waited for the row";
    }
    // release runs on the test's thread, whose db holds the lock.
    const bool released = release();
    other.join();
    return released;
}

QStringList TestDatabase::desksAtOnce(int desks, const std::function<void(int, ConnectionObject&)>& work)
{
    std::mutex m;
    std::condition_variable cv;
    int ready = 0;
    QStringList errors;
    std::vector<std::thread> threads;
    for (int desk = 0; desk < desks; ++desk)
        threads.emplace_back([&, desk] {
            // Each desk opens its connection before the barrier, so work starts together however
            // long opening takes.
            ConnectionObject mine = openSecondConnection();
            {
                std::unique_lock lock(m);
                // A desk whose connection failed still counts as ready, so the others are not left
                // waiting; its error is added under the mutex. With desks 0 this returns an empty
                // list at once.
                ++ready;
                cv.notify_all();
                cv.wait(lock, [&] { return ready == desks; });
                if (!mine.isOpen()) {
                    errors << mine.firstErrorText();
                    return;
                }
            }
            // Outside the lock, so desks really run side by side; failures inside work are not
            // collected here.
            work(desk, mine);
        });
    for (std::thread& t : threads)
        t.join();
    return errors;
}

void TestDatabase::SetUp()
{
    m_scratch = std::make_unique<ScratchDatabase>();
    QString error;
    // A fatal failure in SetUp makes gtest skip the test body.
    ASSERT_TRUE(m_scratch->setUp(&error, withSchema())) << error.toStdString();
    db = m_scratch->db;
    home = m_scratch->home;
}

void TestDatabase::TearDown()
{
    // The fixture's handle goes before the scratch database closes and drops it.
    db = ConnectionObject();
    m_scratch.reset();
}

void TestDatabase::run(const QString& sql, const QVariantList& values)
{
    // ASSERT leaves only this helper; the calling test goes on after the failure is recorded.
    ASSERT_TRUE(db.execute(sql, values)) << sql.toStdString() << ": " << db.firstErrorText().toStdString();
}

QVariant TestDatabase::value(const QString& sql, const QVariantList& values)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(sql, values)) {
        // A non-fatal failure that returns a null value, the same as a query without rows.
        ADD_FAILURE() << sql.toStdString() << ": " << db.firstErrorText().toStdString();
        return {};
    }
    return rs.hasRow() ? rs.value(0) : QVariant();
}
