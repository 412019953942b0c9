#include "support/TestDatabase.h"

#include "database/Schema.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

bool TestUsesPostgres()
{
    return qEnvironmentVariable("WAREBOOK_TEST_ENGINE").trimmed().compare(QLatin1String("postgres"),
                                                                           Qt::CaseInsensitive)
        == 0;
}

ScratchDatabase::ScratchDatabase() = default;

ScratchDatabase::~ScratchDatabase()
{
    db.close();
    db = ConnectionObject();
    if (m_created && m_postgres) {
        QString error;
        if (!DropDatabase(connectionString(), &error))
            qWarning("Cannot drop the test database %s: %s", qPrintable(catalog), qPrintable(error));
    }
    if (m_dir) {
        if (m_hadHome)
            qputenv("WAREBOOK_HOME", m_oldHome);
        else
            qunsetenv("WAREBOOK_HOME");
    }
}

bool ScratchDatabase::setUp(QString* error, bool withSchema)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };

    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/warebook-test-XXXXXX"));
    if (!m_dir->isValid())
        return fail(QStringLiteral("Cannot create a temporary program directory"));
    home = m_dir->path();
    m_hadHome = qEnvironmentVariableIsSet("WAREBOOK_HOME");
    m_oldHome = qgetenv("WAREBOOK_HOME");
    qputenv("WAREBOOK_HOME", home.toUtf8());

    m_postgres = TestUsesPostgres();
    if (m_postgres) {
        m_host = qEnvironmentVariable("WAREBOOK_TEST_PG_HOST", QStringLiteral("127.0.0.1"));
        m_port = qEnvironmentVariableIntValue("WAREBOOK_TEST_PG_PORT");
        if (m_port <= 0)
            m_port = 5432;
        m_user = qEnvironmentVariable("WAREBOOK_TEST_PG_USER", QStringLiteral("postgres"));
        m_password = qEnvironmentVariable("WAREBOOK_TEST_PG_PASSWORD");
        static QAtomicInteger<int> counter;
        catalog = QStringLiteral("wbtest_%1_%2_%3")
                      .arg(QCoreApplication::applicationPid())
                      .arg(counter.fetchAndAddRelaxed(1) + 1)
                      .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
    } else {
        catalog = QStringLiteral("warebook");
    }

    QString why;
    if (!CreateDatabase(connectionString(), &why))
        return fail(QStringLiteral("Cannot create the test database: ") + why);
    m_created = true;
    if (!db.open(connectionString()))
        return fail(QStringLiteral("Cannot open the test database: ") + db.firstErrorText());
    if (withSchema && !CreateSchema(db, &why))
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

ConnectionObject ScratchDatabase::openSecondConnection() const
{
    ConnectionObject c;
    c.open(connectionString());
    return c;
}

bool WaitForALockWaiter(ConnectionObject& watcher)
{
    for (int i = 0; i < 3000; ++i) {
        RecordsetObject rs;
        rs.setActiveConnection(watcher);
        if (!rs.open(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                                    "AND datname = current_database()")))
            return false;
        if (rs.value(0).toInt() > 0)
            return true;
        QThread::msleep(10);
    }
    return false;
}

void TestDatabase::SetUp()
{
    m_scratch = std::make_unique<ScratchDatabase>();
    QString error;
    ASSERT_TRUE(m_scratch->setUp(&error, withSchema())) << error.toStdString();
    db = m_scratch->db;
    home = m_scratch->home;
}

void TestDatabase::TearDown()
{
    db = ConnectionObject();
    m_scratch.reset();
}
