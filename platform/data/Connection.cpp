#include "platform/data/DataLayer.h"

#include "platform/text/NumberText.h"
#include "platform/data/Procedures.h"
#include "platform/text/Paths.h"
#include "platform/data/SqlDialect.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QMutex>
#include <QSet>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>

#include <cmath>
#include <exception>

// ---------------------------------------------------------------------------
// Connection strings

namespace {

enum class Key { None, Password, UserId, Catalog, DataSource, Integrated };

Key keyOf(const QString& rawKey)
{
    const QString k = rawKey.simplified().toLower();
    if (k == QLatin1String("password") || k == QLatin1String("pwd"))
        return Key::Password;
    if (k == QLatin1String("user id") || k == QLatin1String("uid") || k == QLatin1String("user"))
        return Key::UserId;
    if (k == QLatin1String("initial catalog") || k == QLatin1String("database"))
        return Key::Catalog;
    if (k == QLatin1String("data source") || k == QLatin1String("server") || k == QLatin1String("address")
        || k == QLatin1String("addr") || k == QLatin1String("network address"))
        return Key::DataSource;
    if (k == QLatin1String("integrated security") || k == QLatin1String("trusted_connection"))
        return Key::Integrated;
    return Key::None;
}

bool isTrueWord(const QString& v)
{
    const QString t = v.trimmed().toLower();
    return t == QLatin1String("sspi") || t == QLatin1String("true") || t == QLatin1String("yes");
}

// Splits the data source into host and port text (instance dropped).
void splitDataSource(const QString& dataSource, QString* host, QString* port)
{
    QString ds = dataSource.trimmed();
    if (ds.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        ds = ds.mid(4);
    QString p;
    const int comma = ds.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        p = ds.mid(comma + 1).trimmed();
        ds = ds.left(comma);
    }
    const int slash = ds.indexOf(QLatin1Char('\\'));
    if (slash >= 0)
        ds = ds.left(slash);
    ds = ds.trimmed();
    if (p.isEmpty()) {
        if (ds.startsWith(QLatin1Char('['))) {
            const int close = ds.indexOf(QLatin1Char(']'));
            if (close > 0) {
                const QString rest = ds.mid(close + 1);
                if (rest.startsWith(QLatin1Char(':')))
                    p = rest.mid(1).trimmed();
                ds = ds.mid(1, close - 1);
            }
        } else if (ds.count(QLatin1Char(':')) == 1) {
            const int colon = ds.indexOf(QLatin1Char(':'));
            p = ds.mid(colon + 1).trimmed();
            ds = ds.left(colon).trimmed();
        }
    }
    if (host)
        *host = ds;
    if (port)
        *port = p;
}

}  // namespace

ConnectionSettings ConnectionSettings::parse(const QString& cs)
{
    ConnectionSettings s;
    const int n = cs.size();
    int i = 0;
    while (i < n) {
        while (i < n && (cs.at(i).isSpace() || cs.at(i) == QLatin1Char(';')))
            ++i;
        if (i >= n)
            break;
        const int eq = cs.indexOf(QLatin1Char('='), i);
        const int semi = cs.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A piece without "=": nothing to take.
            i = semi < 0 ? n : semi + 1;
            continue;
        }
        const QString key = cs.mid(i, eq - i);
        i = eq + 1;
        while (i < n && cs.at(i).isSpace() && cs.at(i) != QLatin1Char(';'))
            ++i;
        QString value;
        if (i < n && (cs.at(i) == QLatin1Char('"') || cs.at(i) == QLatin1Char('\''))) {
            const QChar q = cs.at(i++);
            while (i < n) {
                if (cs.at(i) == q) {
                    if (i + 1 < n && cs.at(i + 1) == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += cs.at(i++);
            }
            // Anything between the closing quote and the ";" is dropped.
            while (i < n && cs.at(i) != QLatin1Char(';'))
                ++i;
        } else {
            const int end = cs.indexOf(QLatin1Char(';'), i);
            value = cs.mid(i, (end < 0 ? n : end) - i).trimmed();
            i = end < 0 ? n : end;
        }
        switch (keyOf(key)) {
        case Key::Password:
            s.password = value;
            break;
        case Key::UserId:
            s.userId = value;
            break;
        case Key::Catalog:
            s.catalog = value;
            break;
        case Key::DataSource:
            s.dataSource = value;
            break;
        case Key::Integrated:
            s.integratedSecurity = isTrueWord(value);
            break;
        case Key::None:
            break;
        }
    }
    return s;
}

QString ConnectionSettings::host() const
{
    QString h;
    splitDataSource(dataSource, &h, nullptr);
    return h;
}

int ConnectionSettings::port() const
{
    QString p;
    splitDataSource(dataSource, nullptr, &p);
    if (p.isEmpty())
        return 0;
    bool ok = false;
    const int v = p.toInt(&ok);
    return ok && v > 0 && v < 65536 ? v : -1;
}

bool ConnectionSettings::isLocal() const
{
    const QString h = host().toLower();
    if (h.isEmpty() || h == QLatin1String(".") || h == QLatin1String("(local)"))
        return true;
    return integratedSecurity && (h == QLatin1String("127.0.0.1") || h == QLatin1String("localhost"));
}

QString ConnectionSettings::quoteValue(const QString& value)
{
    const bool needs = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('"'))
        || value.contains(QLatin1Char('\'')) || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needs)
        return value;
    QString v = value;
    v.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QString LocalDatabasePath(const QString& catalog, QString* error)
{
    const QString c = catalog.trimmed();
    const bool bad = c.isEmpty() || c.contains(QLatin1Char('/')) || c.contains(QLatin1Char('\\'))
        || c.contains(QLatin1String("..")) || c == QLatin1String(".") || c.contains(QChar(0));
    if (bad) {
        if (error)
            *error = QStringLiteral("Invalid database name for the local server: \"%1\" (a plain file name is needed)")
                         .arg(catalog);
        return QString();
    }
    return ProgramPath(QStringLiteral("DataBase/") + c + QStringLiteral(".db"));
}

// ---------------------------------------------------------------------------
// Value conversions

QString VariantToText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberToText(value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

namespace {

QVariant normalizedFieldValue(const QSqlQuery& q, int i, const QSqlRecord& rec)
{
    if (q.isNull(i))
        return QVariant();
    QVariant v = q.value(i);
    // NUMERIC arrives as a double; make sure it does even if a driver hands
    // it over as text.
    if (rec.field(i).metaType().id() == QMetaType::Double && v.metaType().id() == QMetaType::QString)
        v = QVariant(v.toString().toDouble());
    return v;
}

QString errorTextOf(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.driverText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

// GETDATE(): the local time of the machine that holds the database file.
void sqliteGetDate(sqlite3_context* ctx, int, sqlite3_value**)
{
    const QByteArray t = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    sqlite3_result_text(ctx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
}

QString newConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("warebook-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// Open connections, so that the ones still open when the application object
// goes are closed while Qt SQL still exists (a global connection handle is
// destroyed after it). Never freed: handles may outlive every static.
struct LiveConnections {
    QMutex mutex;
    QSet<ConnectionObject::Impl*> set;
    QCoreApplication* cleanupFor = nullptr;
};

LiveConnections& liveConnections()
{
    static LiveConnections* live = new LiveConnections;
    return *live;
}

void closeLiveConnections();

void rememberConnection(ConnectionObject::Impl* impl)
{
    LiveConnections& live = liveConnections();
    QMutexLocker lock(&live.mutex);
    live.set.insert(impl);
    QCoreApplication* app = QCoreApplication::instance();
    if (app && live.cleanupFor != app) {
        live.cleanupFor = app;
        qAddPostRoutine(closeLiveConnections);
    }
}

void forgetConnection(ConnectionObject::Impl* impl)
{
    LiveConnections& live = liveConnections();
    QMutexLocker lock(&live.mutex);
    live.set.remove(impl);
}

}  // namespace

// ---------------------------------------------------------------------------
// ConnectionObject

struct ConnectionObject::Impl {
    QString name;  // Qt connection name while open
    QString connectionString;
    ConnectionSettings settings;
    bool sqlite = true;
    bool open = false;
    bool inTrans = false;
    int savepointSeq = 0;
    int cursorLocation = 3;
    QString error;
    QString lastTransFailure;  // the latest failing statement of the open transaction
    QThread* thread = nullptr;
    // Failed prepared statements of an aborted PostgreSQL transaction: they
    // can only be freed once the transaction (or savepoint) is rolled back.
    std::vector<QSqlQuery> parked;

    ~Impl()
    {
        forgetConnection(this);
        closeDb();
    }

    QSqlDatabase db() const { return QSqlDatabase::database(name, false); }
    const SqlDialect& dialect() const { return sqlite ? SqlDialect::sqlite() : SqlDialect::postgres(); }

    bool foreignThread() const { return thread && QThread::currentThread() != thread; }

    bool usable()
    {
        if (foreignThread()) {
            // Told to the calling thread only: the owner's state is not
            // touched from here.
            foreignThreadError() = QStringLiteral(
                "The database connection belongs to another thread; open one for this thread with openForThisThread()");
            return false;
        }
        if (!open || name.isEmpty()) {
            error = QStringLiteral("The database connection is not open");
            return false;
        }
        return true;
    }

    static QString& foreignThreadError()
    {
        thread_local QString text;
        return text;
    }

    // Runs sql with params on a fresh query; sets or clears the error.
    bool run(QSqlQuery& q, const QString& sql, const QVariantList& params)
    {
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        bool ok;
        if (params.isEmpty()) {
            ok = q.exec(sql);
        } else {
            ok = q.prepare(sql);
            if (ok) {
                for (const QVariant& p : params)
                    q.addBindValue(dialect().bindValue(p));
                ok = q.exec();
            }
        }
        if (ok) {
            error.clear();
        } else {
            error = errorTextOf(q.lastError());
            if (error.isEmpty())
                error = QStringLiteral("The statement failed");
            if (inTrans) {
                lastTransFailure = error;
                if (!sqlite)
                    parked.push_back(std::move(q));
            }
        }
        return ok;
    }

    // A statement of our own (transaction control), no values.
    bool control(const QString& sql)
    {
        QSqlQuery q(db());
        return run(q, sql, {});
    }

    void closeDb()
    {
        if (name.isEmpty())
            return;
        if (QThread::currentThread() == thread) {
            QSqlDatabase d = db();
            if (d.isOpen()) {
                if (inTrans)
                    QSqlQuery(d).exec(QStringLiteral("ROLLBACK"));
                parked.clear();
                d.close();
            }
        }
        parked.clear();
        QSqlDatabase::removeDatabase(name);
        name.clear();
        open = false;
        inTrans = false;
        thread = nullptr;
    }
};

namespace {

void closeLiveConnections()
{
    LiveConnections& live = liveConnections();
    QMutexLocker lock(&live.mutex);
    for (ConnectionObject::Impl* impl : std::as_const(live.set))
        impl->closeDb();
    live.cleanupFor = nullptr;
}

}  // namespace

ConnectionObject::ConnectionObject() : d(std::make_shared<Impl>()) {}
ConnectionObject::~ConnectionObject() = default;
ConnectionObject::ConnectionObject(const ConnectionObject&) = default;
ConnectionObject& ConnectionObject::operator=(const ConnectionObject&) = default;

void ConnectionObject::setCursorLocation(int location) { d->cursorLocation = location; }
int ConnectionObject::cursorLocation() const { return d->cursorLocation; }

bool ConnectionObject::open(const QString& connectionString)
{
    close();
    d->connectionString = connectionString;
    d->settings = ConnectionSettings::parse(connectionString);
    const ConnectionSettings& s = d->settings;
    d->sqlite = s.isLocal();

    const QString name = newConnectionName();
    if (d->sqlite) {
        QString err;
        const QString path = LocalDatabasePath(s.catalog, &err);
        if (path.isEmpty()) {
            d->error = err;
            return false;
        }
        // Opening never creates the database: a missing file is an error.
        if (!QFileInfo(path).isFile()) {
            d->error = QStringLiteral("The database file does not exist: %1").arg(QDir::toNativeSeparators(path));
            return false;
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
            if (!db.open()) {
                d->error = errorTextOf(db.lastError());
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
                return false;
            }
        }
    } else {
        if (s.catalog.trimmed().isEmpty()) {
            d->error = QStringLiteral("No database (Initial Catalog) is given");
            return false;
        }
        const int port = s.port();
        if (port < 0) {
            d->error = QStringLiteral("Invalid port in the data source \"%1\"").arg(s.dataSource);
            return false;
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(s.host());
            if (port > 0)
                db.setPort(port);
            db.setUserName(s.userId);
            db.setPassword(s.password);
            db.setDatabaseName(s.catalog.trimmed());
            db.setConnectOptions(QStringLiteral("connect_timeout=15"));
            if (!db.open()) {
                d->error = errorTextOf(db.lastError());
                if (d->error.isEmpty())
                    d->error = QStringLiteral("Cannot connect to the server %1").arg(s.dataSource);
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
                return false;
            }
        }
    }

    d->name = name;
    d->open = true;
    d->inTrans = false;
    d->thread = QThread::currentThread();
    rememberConnection(d.get());

    if (!d->sqlite) {
        // Notices ("already exists, skipping") are of no use to the program.
        QSqlQuery q(d->db());
        q.exec(QStringLiteral("SET client_min_messages TO warning"));
    }

    if (d->sqlite) {
        QSqlDatabase db = d->db();
        sqlite3* h = sqliteHandle(db);
        bool ok = h
            && sqlite3_create_function_v2(h, "GETDATE", 0, SQLITE_UTF8, nullptr, sqliteGetDate, nullptr, nullptr,
                                          nullptr)
                == SQLITE_OK;
        if (!ok) {
            const QString why = QStringLiteral("Cannot register GETDATE() on the database");
            close();
            d->error = why;
            return false;
        }
        // Foreign keys are enforced as PostgreSQL enforces them.
        for (const QString& pragma : {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA foreign_keys=ON")}) {
            QSqlQuery q(db);
            if (!d->run(q, pragma, {})) {
                const QString why = d->error;
                close();
                d->error = why;
                return false;
            }
        }
    }
    d->error.clear();
    return true;
}

bool ConnectionObject::isOpen() const
{
    if (QThread::currentThread() != d->thread)
        return d->open;  // Qt SQL answers only on the owning thread
    return d->open && d->db().isOpen();
}

void ConnectionObject::close() { d->closeDb(); }

bool ConnectionObject::execute(const QString& sql, const QVariantList& params, qint64* recordsAffected)
{
    if (recordsAffected)
        *recordsAffected = 0;
    if (!d->usable())
        return false;
    QSqlQuery q(d->db());
    if (!d->run(q, sql, params))
        return false;
    if (recordsAffected)
        *recordsAffected = q.numRowsAffected();
    return true;
}

bool ConnectionObject::beginTrans()
{
    if (!d->usable())
        return false;
    if (d->inTrans) {
        d->error = QStringLiteral("A transaction is already open (transactions are not nested)");
        return false;
    }
    // SQLite takes the write lock at once, so that two writers never both
    // read and then collide at their first write.
    if (!d->control(d->sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")))
        return false;
    d->inTrans = true;
    d->lastTransFailure.clear();
    return true;
}

bool ConnectionObject::commitTrans()
{
    if (!d->usable())
        return false;
    if (!d->inTrans) {
        d->error = QStringLiteral("No transaction is open");
        return false;
    }
    const QString cause = d->lastTransFailure;
    auto rolledBack = [&] {
        d->inTrans = false;
        d->control(QStringLiteral("ROLLBACK"));
        d->parked.clear();
        d->error = QStringLiteral("The transaction was rolled back");
        if (!cause.isEmpty())
            d->error += QStringLiteral(": ") + cause;
        return false;
    };
    if (d->sqlite) {
        // Some errors (disk full, I/O) make SQLite roll the whole
        // transaction back on its own.
        sqlite3* h = sqliteHandle(d->db());
        if (h && sqlite3_get_autocommit(h)) {
            d->inTrans = false;
            d->error = QStringLiteral("The transaction was rolled back");
            if (!cause.isEmpty())
                d->error += QStringLiteral(": ") + cause;
            return false;
        }
    } else {
        // After a failed statement PostgreSQL answers COMMIT with a
        // rollback; find out first.
        QSqlQuery probe(d->db());
        if (!d->run(probe, QStringLiteral("SELECT 1"), {}))
            return rolledBack();
    }
    if (!d->control(QStringLiteral("COMMIT"))) {
        // A failed COMMIT ends the transaction on PostgreSQL; SQLite keeps
        // it open (a deferred constraint, a busy database) until rolled back.
        const QString why = d->error;
        if (d->sqlite)
            QSqlQuery(d->db()).exec(QStringLiteral("ROLLBACK"));
        d->inTrans = false;
        d->parked.clear();
        d->error = why;
        return false;
    }
    d->inTrans = false;
    d->parked.clear();
    return true;
}

bool ConnectionObject::rollbackTrans()
{
    if (!d->usable())
        return false;
    if (!d->inTrans) {
        d->error = QStringLiteral("No transaction is open");
        return false;
    }
    d->inTrans = false;
    const bool ok = d->control(QStringLiteral("ROLLBACK"));
    d->parked.clear();
    return ok;
}

bool ConnectionObject::inTransaction() const { return d->inTrans; }

bool ConnectionObject::tolerant(const std::function<bool()>& fn)
{
    if (!d->inTrans)
        return fn();
    if (!d->usable())
        return false;
    const QString sp = QStringLiteral("wb_sp_%1").arg(++d->savepointSeq);
    if (!d->control(QStringLiteral("SAVEPOINT ") + sp))
        return false;
    const QString before = d->lastTransFailure;
    if (fn())
        return d->control(QStringLiteral("RELEASE SAVEPOINT ") + sp);
    // Undo what fn did and keep the transaction usable; the error of fn stays.
    const QString why = d->error;
    d->control(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sp);
    d->parked.clear();
    d->control(QStringLiteral("RELEASE SAVEPOINT ") + sp);
    d->lastTransFailure = before;
    d->error = why;
    return false;
}

QString ConnectionObject::firstErrorText() const
{
    return d->foreignThread() ? Impl::foreignThreadError() : d->error;
}

void ConnectionObject::setErrorText(const QString& text)
{
    if (d->foreignThread())
        Impl::foreignThreadError() = text;
    else
        d->error = text;
}

const SqlDialect& ConnectionObject::dialect() const { return d->dialect(); }
bool ConnectionObject::isSqlite() const { return d->open && d->sqlite; }
bool ConnectionObject::isPostgres() const { return d->open && !d->sqlite; }
QSqlDatabase ConnectionObject::database() const { return d->db(); }
QString ConnectionObject::connectionName() const { return d->name; }
QString ConnectionObject::connectionString() const { return d->connectionString; }

ConnectionObject ConnectionObject::openForThisThread() const
{
    ConnectionObject c;
    if (d->connectionString.isEmpty() && !d->open) {
        c.setErrorText(QStringLiteral("The database connection is not open"));
        return c;
    }
    c.open(d->connectionString);
    return c;
}

bool ConnectionObject::sameInstance(const ConnectionObject& other) const { return d == other.d; }

// ---------------------------------------------------------------------------
// Creating and dropping databases

bool CreateLocalDatabase(const QString& catalog, QString* error)
{
    const QString path = LocalDatabasePath(catalog, error);
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).isFile())
        return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1").arg(QFileInfo(path).absolutePath());
        return false;
    }
    sqlite3* h = nullptr;
    const QByteArray p = QFile::encodeName(path);
    int rc = sqlite3_open_v2(p.constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(h, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("Cannot create the database file %1: %2")
                         .arg(path, QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc)));
        sqlite3_close_v2(h);
        QFile::remove(path);
        return false;
    }
    sqlite3_close_v2(h);
    return true;
}

namespace {

// Runs one statement on the PostgreSQL maintenance database of the server
// the connection string names.
bool onMaintenanceDatabase(const QString& connectionString, const QString& sql, QString* error)
{
    ConnectionSettings s = ConnectionSettings::parse(connectionString);
    const QString name = newConnectionName();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(s.host());
        if (s.port() > 0)
            db.setPort(s.port());
        db.setUserName(s.userId);
        db.setPassword(s.password);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setConnectOptions(QStringLiteral("connect_timeout=15"));
        if (!db.open()) {
            if (error)
                *error = errorTextOf(db.lastError());
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok && error)
                *error = errorTextOf(q.lastError());
            q = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

}  // namespace

bool CreateDatabase(const QString& connectionString, QString* error)
{
    const ConnectionSettings s = ConnectionSettings::parse(connectionString);
    if (s.isLocal())
        return CreateLocalDatabase(s.catalog, error);
    if (s.catalog.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("No database (Initial Catalog) is given");
        return false;
    }
    return onMaintenanceDatabase(connectionString,
                                 QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0")
                                     .arg(SqlDialect::quoteIdentifier(s.catalog.trimmed())),
                                 error);
}

bool DropDatabase(const QString& connectionString, QString* error)
{
    const ConnectionSettings s = ConnectionSettings::parse(connectionString);
    if (s.isLocal()) {
        const QString path = LocalDatabasePath(s.catalog, error);
        if (path.isEmpty())
            return false;
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            if (error)
                *error = QStringLiteral("Cannot remove %1").arg(path);
            return false;
        }
        return true;
    }
    return onMaintenanceDatabase(connectionString,
                                 QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                                     .arg(SqlDialect::quoteIdentifier(s.catalog.trimmed())),
                                 error);
}

// ---------------------------------------------------------------------------
// RecordsetObject

namespace {

// The table of a "SELECT ... FROM table [alias] [WHERE ...]" statement; empty
// when the statement reads more than one table.
QString singleTableOf(const QString& sql)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*SELECT\s.*?\bFROM\s+([^\s,;()]+)(.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(sql);
    if (!m.hasMatch())
        return QString();
    static const QRegularExpression clauseEnd(QStringLiteral(R"(\b(WHERE|ORDER|GROUP|HAVING|LIMIT|UNION)\b)"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression join(QStringLiteral(R"(\bJOIN\b)"), QRegularExpression::CaseInsensitiveOption);
    QString rest = m.captured(2);
    const QRegularExpressionMatch end = clauseEnd.match(rest);
    const QString fromPart = end.hasMatch() ? rest.left(end.capturedStart()) : rest;
    if (fromPart.contains(QLatin1Char(',')) || join.match(fromPart).hasMatch()
        || rest.contains(QLatin1String("UNION"), Qt::CaseInsensitive))
        return QString();
    QString table = m.captured(1);
    if (table.size() >= 2 && table.startsWith(QLatin1Char('"')) && table.endsWith(QLatin1Char('"')))
        table = table.mid(1, table.size() - 2);
    return table;
}

}  // namespace

struct RecordsetObject::Impl {
    ConnectionObject conn;
    bool open = false;
    QString sql;
    QStringList names;
    std::vector<QVariantList> rows;
    int pos = -1;
    enum { None, Adding, Editing } edit = None;
    QVariantList editRow;
    QList<bool> changed;

    int count() const { return int(rows.size()); }
    bool onRow() const { return open && pos >= 0 && pos < count(); }

    int indexOf(const QString& name) const
    {
        int i = names.indexOf(name);
        if (i >= 0)
            return i;
        for (int k = 0; k < names.size(); ++k)
            if (names.at(k).compare(name, Qt::CaseInsensitive) == 0)
                return k;
        return -1;
    }

    QVariant at(int index) const
    {
        if (index < 0 || index >= names.size())
            return QVariant();
        if (edit != None)
            return editRow.value(index);
        if (!onRow())
            return QVariant();
        return rows[size_t(pos)].value(index);
    }
};

RecordsetObject::RecordsetObject() : d(std::make_shared<Impl>()) {}
RecordsetObject::~RecordsetObject() = default;
RecordsetObject::RecordsetObject(const RecordsetObject&) = default;
RecordsetObject& RecordsetObject::operator=(const RecordsetObject&) = default;

void RecordsetObject::setActiveConnection(const ConnectionObject& connection) { d->conn = connection; }
ConnectionObject RecordsetObject::activeConnection() const { return d->conn; }

bool RecordsetObject::open(const QString& sql, const QVariantList& params)
{
    close();
    ConnectionObject::Impl& c = *d->conn.impl();
    if (!c.usable())
        return false;
    QStringList names;
    std::vector<QVariantList> rows;
    {
        QSqlQuery q(c.db());
        if (!c.run(q, sql, params))
            return false;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            names << rec.fieldName(i);
        while (q.next()) {
            QVariantList row;
            row.reserve(rec.count());
            for (int i = 0; i < rec.count(); ++i)
                row << normalizedFieldValue(q, i, rec);
            rows.push_back(std::move(row));
        }
        if (q.lastError().isValid()) {
            c.error = errorTextOf(q.lastError());
            if (c.inTrans)
                c.lastTransFailure = c.error;
            return false;
        }
    }
    d->sql = sql;
    d->names = names;
    d->rows = std::move(rows);
    d->pos = d->rows.empty() ? -1 : 0;
    d->open = true;
    return true;
}

void RecordsetObject::close()
{
    d->open = false;
    d->sql.clear();
    d->names.clear();
    d->rows.clear();
    d->pos = -1;
    d->edit = Impl::None;
    d->editRow.clear();
    d->changed.clear();
}

int RecordsetObject::state() const { return d->open ? 1 : 0; }

bool RecordsetObject::bof() const
{
    if (d->edit == Impl::Adding)
        return false;
    return !d->open || d->rows.empty() || d->pos < 0;
}

bool RecordsetObject::eof() const
{
    if (d->edit == Impl::Adding)
        return false;
    return !d->open || d->rows.empty() || d->pos >= d->count();
}

// Moving away from an edited row writes it, as a client recordset does.
#define WB_FINISH_EDIT()            \
    do {                            \
        if (d->edit != Impl::None)  \
            update();               \
    } while (false)

void RecordsetObject::moveFirst()
{
    WB_FINISH_EDIT();
    d->pos = d->rows.empty() ? -1 : 0;
}

void RecordsetObject::moveNext()
{
    WB_FINISH_EDIT();
    if (d->pos < d->count())
        ++d->pos;
}

void RecordsetObject::movePrevious()
{
    WB_FINISH_EDIT();
    if (d->pos >= 0)
        --d->pos;
}

void RecordsetObject::moveLast()
{
    WB_FINISH_EDIT();
    d->pos = d->rows.empty() ? -1 : d->count() - 1;
}

int RecordsetObject::recordCount() const { return d->open ? d->count() : 0; }

int RecordsetObject::absolutePosition() const { return d->onRow() ? d->pos : -1; }

void RecordsetObject::setAbsolutePosition(int row)
{
    WB_FINISH_EDIT();
    if (row < 0)
        d->pos = -1;
    else
        d->pos = qMin(row, d->count());
}

#undef WB_FINISH_EDIT

int RecordsetObject::fieldCount() const { return int(d->names.size()); }
QString RecordsetObject::fieldName(int index) const { return d->names.value(index); }
int RecordsetObject::fieldIndex(const QString& name) const { return d->indexOf(name); }

QVariant RecordsetObject::value(const QString& name) const { return d->at(d->indexOf(name)); }
QVariant RecordsetObject::value(int index) const { return d->at(index); }
QString RecordsetObject::text(const QString& name) const { return VariantToText(value(name)); }
QString RecordsetObject::text(int index) const { return VariantToText(value(index)); }

void RecordsetObject::setValue(const QString& name, const QVariant& value)
{
    const int i = d->indexOf(name);
    if (i < 0) {
        d->conn.setErrorText(QStringLiteral("The recordset has no field \"%1\"").arg(name));
        return;
    }
    if (d->edit == Impl::None) {
        if (!d->onRow()) {
            d->conn.setErrorText(QStringLiteral("The recordset has no current row"));
            return;
        }
        d->edit = Impl::Editing;
        d->editRow = d->rows[size_t(d->pos)];
        d->changed = QList<bool>(d->names.size(), false);
    }
    d->editRow[i] = value;
    d->changed[i] = true;
}

void RecordsetObject::addNew()
{
    if (!d->open) {
        d->conn.setErrorText(QStringLiteral("The recordset is not open"));
        return;
    }
    if (d->edit != Impl::None)
        update();
    d->edit = Impl::Adding;
    d->editRow = QVariantList(d->names.size());
    d->changed = QList<bool>(d->names.size(), false);
}

bool RecordsetObject::update()
{
    if (d->edit == Impl::None)
        return true;
    const auto mode = d->edit;
    const QVariantList row = d->editRow;
    const QList<bool> changed = d->changed;
    // The edit ends here, written or not, as it does in a client recordset
    // whose update failed and was cancelled.
    d->edit = Impl::None;
    d->editRow.clear();
    d->changed.clear();

    const QString table = singleTableOf(d->sql);
    if (table.isEmpty()) {
        d->conn.setErrorText(QStringLiteral("Only a recordset over one table can be updated"));
        return false;
    }
    QStringList cols;
    QVariantList values;
    for (int i = 0; i < d->names.size(); ++i)
        if (changed.value(i)) {
            cols << d->names.at(i);
            values << row.at(i);
        }
    const int idIndex = d->indexOf(QStringLiteral("ID"));

    if (mode == Impl::Adding) {
        QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                     : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(table, cols.join(QStringLiteral(", ")),
                                                QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        if (idIndex >= 0)
            sql += QStringLiteral(" RETURNING ID");
        ConnectionObject::Impl& c = *d->conn.impl();
        if (!c.usable())
            return false;
        QVariantList newRow = row;
        {
            QSqlQuery q(c.db());
            if (!c.run(q, sql, values))
                return false;
            if (idIndex >= 0 && q.next())
                newRow[idIndex] = q.value(0);
        }
        d->rows.push_back(newRow);
        d->pos = d->count() - 1;
        return true;
    }

    if (cols.isEmpty())
        return true;
    if (idIndex < 0 || !row.at(idIndex).isValid() || row.at(idIndex).isNull()) {
        d->conn.setErrorText(QStringLiteral("The row cannot be updated: the recordset has no ID of it"));
        return false;
    }
    QStringList sets;
    for (const QString& col : cols)
        sets << col + QStringLiteral(" = ?");
    values << row.at(idIndex);
    qint64 affected = 0;
    if (!d->conn.execute(QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(table, sets.join(QStringLiteral(", "))),
                         values, &affected))
        return false;
    if (affected != 1) {
        d->conn.setErrorText(QStringLiteral("The row to update was not found"));
        return false;
    }
    if (d->pos >= 0 && d->pos < d->count())
        d->rows[size_t(d->pos)] = row;
    return true;
}

const std::vector<QVariantList>& RecordsetObject::rows() const { return d->rows; }
QStringList RecordsetObject::fieldNames() const { return d->names; }

// ---------------------------------------------------------------------------
// CommandObject

namespace {

struct Parameter {
    QString name;
    int type = adVarChar;
    int direction = adParamInput;
    int size = 0;
    QVariant value;
};

// An input value in the parameter's type, as the provider would convert it.
QVariant asParameterType(const QVariant& v, int type)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    bool ok = false;
    switch (type) {
    case adInteger: {
        const int i = v.toInt(&ok);
        if (ok)
            return i;
        const double dbl = v.toDouble(&ok);
        return ok ? QVariant(int(std::llround(dbl))) : v;
    }
    case adCurrency: {
        // Currency keeps four decimals.
        const double dbl = v.toDouble(&ok);
        return ok ? QVariant(std::round(dbl * 10000.0) / 10000.0) : v;
    }
    case adVarChar:
        return v.metaType().id() == QMetaType::QString ? v : QVariant(VariantToText(v));
    default:
        return v;
    }
}

}  // namespace

struct CommandObject::Impl {
    ConnectionObject conn;
    QString text;
    int type = adCmdText;
    bool prepared = false;
    std::vector<Parameter> params;

    int indexOf(const QString& name) const
    {
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].name == name)
                return int(i);
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
};

CommandObject::CommandObject() : d(std::make_shared<Impl>()) {}
CommandObject::~CommandObject() = default;
CommandObject::CommandObject(const CommandObject&) = default;
CommandObject& CommandObject::operator=(const CommandObject&) = default;

void CommandObject::setActiveConnection(const ConnectionObject& connection) { d->conn = connection; }
void CommandObject::setCommandText(const QString& text) { d->text = text; }
void CommandObject::setCommandType(int type) { d->type = type; }
void CommandObject::setPrepared(bool prepared) { d->prepared = prepared; }

void CommandObject::appendParameter(const QString& name, int type, int direction, int size, const QVariant& value)
{
    d->params.push_back(Parameter{name, type, direction, size, value});
}

QVariant CommandObject::parameterValue(const QString& name) const
{
    const int i = d->indexOf(name);
    return i < 0 ? QVariant() : d->params[size_t(i)].value;
}

QVariant CommandObject::parameterValue(int index) const
{
    return index < 0 || index >= int(d->params.size()) ? QVariant() : d->params[size_t(index)].value;
}

void CommandObject::setParameterValue(const QString& name, const QVariant& value)
{
    const int i = d->indexOf(name);
    if (i >= 0)
        d->params[size_t(i)].value = value;
}

int CommandObject::parameterCount() const { return int(d->params.size()); }

bool CommandObject::execute()
{
    ConnectionObject conn = d->conn;
    if (!conn.impl()->usable())
        return false;

    if (d->type != adCmdStoredProc) {
        QVariantList values;
        for (const Parameter& p : d->params)
            if (p.direction == adParamInput || p.direction == adParamInputOutput)
                values << asParameterType(p.value, p.type);
        return conn.execute(d->text, values);
    }

    const QString name = d->text.trimmed();
    const ProcedureFn* fn = FindProcedure(name);
    if (!fn) {
        conn.setErrorText(QStringLiteral("Unknown stored procedure \"%1\"").arg(name));
        return false;
    }
    QVariantList values;
    for (const Parameter& p : d->params)
        values << (p.direction == adParamInput || p.direction == adParamInputOutput ? asParameterType(p.value, p.type)
                                                                                     : QVariant());

    // A call outside a transaction gets one of its own.
    const bool own = !conn.inTransaction();
    if (own && !conn.beginTrans())
        return false;
    ProcedureCall call{conn, values, QString()};
    bool ok = false;
    try {
        ok = (*fn)(call);
    } catch (const std::exception& e) {
        ok = false;
        call.error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        ok = false;
        call.error = QStringLiteral("The stored procedure \"%1\" raised an exception").arg(name);
    }
    if (!ok) {
        QString why = call.error;
        if (why.isEmpty())
            why = conn.firstErrorText();
        if (why.isEmpty())
            why = QStringLiteral("The stored procedure \"%1\" failed").arg(name);
        if (own)
            conn.rollbackTrans();
        conn.setErrorText(why);
        return false;
    }
    if (own && !conn.commitTrans())
        return false;
    for (size_t i = 0; i < d->params.size() && i < size_t(values.size()); ++i)
        if (d->params[i].direction != adParamInput)
            d->params[i].value = values.at(qsizetype(i));
    conn.setErrorText(QString());
    return true;
}
