#include "tools/dbmount/Dbmount.h"

#include "database/Schema.h"
#include "platform/data/DataLayer.h"
#include "platform/data/SqlDialect.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The side files SQLite keeps beside a database while it is in use or after
// a crash; either one belongs to the database of that name.
bool HasSideFile(const QString& path)
{
    return QFileInfo::exists(path + QStringLiteral("-wal")) || QFileInfo::exists(path + QStringLiteral("-journal"));
}

void RemoveDatabaseFiles(const QString& path)
{
    for (const char* side : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(side));
}

// The first column of the first row of a statement ("" without rows), the
// texts bound to its "?" in order; false with the engine's text in *error.
bool QueryText(sqlite3* h, const char* sql, QString* value, QString* error, const QStringList& texts = {})
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(h));
        return false;
    }
    for (int i = 0; i < texts.size(); ++i) {
        const QByteArray text = texts[i].toUtf8();
        if (sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(h));
            sqlite3_finalize(st);
            return false;
        }
    }
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        *value = text ? QString::fromUtf8(text) : QString();
    } else if (rc == SQLITE_DONE) {
        value->clear();
    } else {
        *error = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_finalize(st);
    return true;
}

// Moves the finished copy to the target name unless that name exists;
// EEXIST in errno when it does.
bool MoveWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that kind of rename: a hard link fails on an
    // existing name just the same.
    if (link(a.constData(), b.constData()) != 0)
        return false;
    unlink(a.constData());
    return true;
}

AttachOutcome Failed(const QString& error)
{
    AttachOutcome o;
    o.error = error;
    return o;
}

// An existing zuvava_Vud: checked, nothing else.
AttachOutcome CheckExisting(const QString& target)
{
    if (!QFileInfo(target).isFile())
        return Failed(QStringLiteral("数据库文件不完整，只有它的日志文件：") + Native(target));
    const QString problem = CheckDatabaseFile(target);
    if (!problem.isEmpty())
        return Failed(problem);
    AttachOutcome o;
    o.ok = true;
    return o;
}

}  // namespace

QString DatabaseFolderWriteProblem(const QString& folder)
{
    // Only a file made there tells: the folder's mode says nothing of a
    // read-only disk, of access lists, or of a user the system lets pass.
    const QByteArray probe =
        QFile::encodeName(folder + QStringLiteral("/.dbmount-probe-%1").arg(QCoreApplication::applicationPid()));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    // A probe an earlier run left behind goes only from a folder that can
    // be written.
    if ((fd >= 0 || errno == EEXIST) && ::unlink(probe.constData()) == 0)
        return QString();
    return QStringLiteral("数据库文件夹不能写入，无法在其中建立数据库文件：") + Native(folder) + QStringLiteral("\r\n")
        + FileErrorReason(errno);
}

QString CheckDatabaseFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return QStringLiteral("找不到数据库文件：") + Native(path);
    // A database without side files is read as it lies (immutable), so that
    // reading it leaves no -wal or -shm behind; one in use is read through
    // its write-ahead log like any reader does.
    QByteArray name = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
    name += HasSideFile(path) ? "?mode=ro" : "?mode=ro&immutable=1";
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(name.constData(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    auto fail = [&](const QString& what, const QString& engine) {
        sqlite3_close_v2(h);
        return engine.isEmpty() ? what + Native(path) : what + Native(path) + QStringLiteral("\r\n") + engine;
    };
    if (rc != SQLITE_OK)
        return fail(QStringLiteral("无法打开数据库文件："),
                    QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc)));
    sqlite3_busy_timeout(h, 10000);

    QString value;
    QString error;
    if (!QueryText(h, "PRAGMA integrity_check(1)", &value, &error))
        return fail(QStringLiteral("数据库文件已损坏："), error);
    if (value.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("数据库文件已损坏："), value);

    const QByteArray hasVersions = SqlDialect::sqlite().tableCountQuery().toUtf8();
    if (!QueryText(h, hasVersions.constData(), &value, &error, {QString::fromUtf8(kSchemaVersionTable)}))
        return fail(QStringLiteral("无法读取数据库文件："), error);
    if (value.toInt() == 0)
        return fail(QStringLiteral("不是本程序的数据库(没有版本表 %1)：").arg(QString::fromUtf8(kSchemaVersionTable)),
                    QString());
    const QByteArray maxVersion =
        QStringLiteral("SELECT MAX(version) FROM %1").arg(QString::fromUtf8(kSchemaVersionTable)).toUtf8();
    if (!QueryText(h, maxVersion.constData(), &value, &error))
        return fail(QStringLiteral("无法读取数据库文件的版本："), error);
    bool number = false;
    const int version = value.toInt(&number);
    if (!number || version < 1)
        return fail(QStringLiteral("数据库文件没有记录版本："), QString());
    if (version > CurrentSchemaVersion())
        return fail(QStringLiteral("数据库文件的版本(%1)比本程序支持的版本(%2)新：").arg(version).arg(CurrentSchemaVersion()),
                    QString());
    sqlite3_close_v2(h);
    return QString();
}

AttachOutcome AttachShippedDatabase()
{
    QString error;
    const QString shipped = LocalDatabasePath(kShippedCatalog, &error);
    const QString target = LocalDatabasePath(kAttachedCatalog, &error);
    if (shipped.isEmpty() || target.isEmpty())
        return Failed(error);

    if (QFileInfo::exists(target) || HasSideFile(target))
        return CheckExisting(target);

    const QString problem = CheckDatabaseFile(shipped);
    if (!problem.isEmpty())
        return Failed(problem);
    const QString folderProblem = DatabaseFolderWriteProblem(QFileInfo(target).absolutePath());
    if (!folderProblem.isEmpty())
        return Failed(folderProblem);

    // The copy, checked page by page as it is written, under a name of this
    // run in DataBase/.
    const SqlDialect& sqlite = SqlDialect::sqlite();
    ConnectionSettings settings;
    settings.dataSource = QStringLiteral(".");
    settings.catalog = kAttachedCatalog + QStringLiteral("-attach%1").arg(QCoreApplication::applicationPid());
    QString staged;
    // A read-only reader of a database in write-ahead-log mode makes the
    // log's side files when they are missing, and leaves them: those that
    // this copy made go again, so the shipped folder stays as it was.
    const bool hadWal = QFileInfo::exists(shipped + QStringLiteral("-wal"));
    const bool hadShm = QFileInfo::exists(shipped + QStringLiteral("-shm"));
    const bool copied = sqlite.restoreToNewDatabase(settings, shipped, &staged, &error);
    if (!hadWal && !hadShm) {
        QFile::remove(shipped + QStringLiteral("-wal"));
        QFile::remove(shipped + QStringLiteral("-shm"));
    }
    if (!copied)
        return Failed(QStringLiteral("无法复制数据库文件：") + Native(shipped) + QStringLiteral("\r\n") + error);
    const QString stagedPath = LocalDatabasePath(staged);
    struct Cleanup {
        QString path;
        bool keep = false;
        ~Cleanup()
        {
            if (!keep)
                RemoveDatabaseFiles(path);
        }
    } cleanup{stagedPath};

    {
        ConnectionObject db;
        if (!db.open(QStringLiteral("Data Source=.;Initial Catalog=") + ConnectionSettings::quoteValue(staged)))
            return Failed(QStringLiteral("无法打开数据库文件：") + Native(stagedPath) + QStringLiteral("\r\n") +
                          db.firstErrorText());
        const SchemaUpgrade upgrade = UpgradeSchema(db);
        if (!upgrade.ok())
            return Failed(QStringLiteral("数据库升级失败：") + Native(stagedPath) + QStringLiteral("\r\n") + upgrade.error);
        db.close();
    }
    // Closed last, the connection has written its log back into the file.
    if (HasSideFile(stagedPath))
        return Failed(QStringLiteral("无法完成数据库文件：") + Native(stagedPath));

    if (HasSideFile(target))
        return CheckExisting(target);
    if (!MoveWithoutReplacing(stagedPath, target)) {
        if (errno == EEXIST)
            return CheckExisting(target);  // made meanwhile by someone else: left as it is
        return Failed(QStringLiteral("无法把数据库文件放到：") + Native(target) + QStringLiteral("\r\n") +
                      QString::fromLocal8Bit(std::strerror(errno)));
    }
    cleanup.keep = true;
    AttachOutcome o;
    o.ok = true;
    o.created = true;
    return o;
}

bool DbmountHasDisplay()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.startsWith(QLatin1String("offscreen")) || platform.startsWith(QLatin1String("minimal")))
        return false;
    return !platform.isEmpty() || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int RunDbmount(bool hasDisplay)
{
    const AttachOutcome outcome = AttachShippedDatabase();
    if (outcome.ok)
        return 0;
    const QString text = outcome.error.isEmpty() ? QStringLiteral("数据库挂接失败") : outcome.error;
    if (hasDisplay) {
        Runtime::instance().message(text, MB_ICONINFORMATION, kDbmountTitle);
    } else {
        const QByteArray line = text.toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
    return 1;
}
