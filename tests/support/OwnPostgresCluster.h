#pragma once
// A PostgreSQL cluster of the test's own, for the tests that stop or restart
// the server: the other tests of a parallel run keep the shared one. Made
// and ended by scripts/pg-cluster.sh (which runs the server as the postgres
// user under root). While the object lives the WAREBOOK_TEST_PG_* variables
// name it, so that a database fixture set up after it uses it.
//
//     class ServerTest : public OnOwnPostgresCluster<ProgramTest> {};
//     TEST_F(ServerTest, X) { cluster().restartServer(); ... }
//
// Header only: WB_SOURCE_DIR is known to the test programs.

#include "support/TestDatabase.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class OwnPostgresCluster {
public:
    OwnPostgresCluster()
    {
        QString out;
        if (!script({QStringLiteral("start")}, &out))
            return;
        QMap<QByteArray, QByteArray> values;
        for (const QString& line : out.split(QLatin1Char('\n'))) {
            const QString prefix = QStringLiteral("export ");
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (line.startsWith(prefix) && eq > 0)
                values.insert(line.mid(prefix.size(), eq - prefix.size()).toUtf8(), line.mid(eq + 1).toUtf8());
        }
        m_dir = QString::fromUtf8(values.value("WAREBOOK_TEST_PG_DIR"));
        if (m_dir.isEmpty()) {
            m_error = QStringLiteral("pg-cluster.sh named no cluster: ") + out;
            return;
        }
        for (const char* name : kVariables) {
            m_saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            if (values.contains(name))
                qputenv(name, values.value(name));
            else
                qunsetenv(name);
        }
    }

    ~OwnPostgresCluster()
    {
        if (m_dir.isEmpty())
            return;
        script({QStringLiteral("stop"), m_dir});
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

    OwnPostgresCluster(const OwnPostgresCluster&) = delete;
    OwnPostgresCluster& operator=(const OwnPostgresCluster&) = delete;

    bool isUp() const { return !m_dir.isEmpty(); }
    QString error() const { return m_error; }

    // The server stopped (fast: sessions are ended), started or restarted,
    // each waited for; false with error().
    bool stopServer() { return server(QStringLiteral("stop")); }
    bool startServer() { return server(QStringLiteral("start")); }
    bool restartServer() { return server(QStringLiteral("restart")); }

private:
    static constexpr const char* kVariables[] = {"WAREBOOK_TEST_PG_HOST", "WAREBOOK_TEST_PG_PORT",
                                                 "WAREBOOK_TEST_PG_USER", "WAREBOOK_TEST_PG_PASSWORD",
                                                 "WAREBOOK_TEST_PG_DIR"};

    bool server(const QString& action) { return script({QStringLiteral("server"), action, m_dir}); }

    bool script(const QStringList& arguments, QString* out = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral("bash"), QStringList{QStringLiteral(WB_SOURCE_DIR "/scripts/pg-cluster.sh")} + arguments);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            m_error = QStringLiteral("pg-cluster.sh %1 failed: %2")
                          .arg(arguments.join(QLatin1Char(' ')),
                               QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
            return false;
        }
        if (out)
            *out = QString::fromLocal8Bit(p.readAllStandardOutput());
        return true;
    }

    QString m_dir;
    QString m_error;
    QMap<QByteArray, std::optional<QByteArray>> m_saved;
};

// The fixture Base on a cluster of the test's own: the cluster starts before
// Base's set-up and ends after its tear-down. Skipped on the embedded
// database, which has no server.
template <class Base>
class OnOwnPostgresCluster : public Base {
protected:
    void SetUp() override
    {
        if (!TestUsesPostgres())
            GTEST_SKIP() << "the embedded database has no server";
        m_cluster = std::make_unique<OwnPostgresCluster>();
        ASSERT_TRUE(m_cluster->isUp()) << m_cluster->error().toStdString();
        Base::SetUp();
    }
    void TearDown() override
    {
        Base::TearDown();
        m_cluster.reset();
    }

    OwnPostgresCluster& cluster() { return *m_cluster; }

private:
    std::unique_ptr<OwnPostgresCluster> m_cluster;
};
