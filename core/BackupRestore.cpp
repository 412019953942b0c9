#include "core/BackupRestore.h"

#include "core/BackupData.h"
#include "core/ClientConfig.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "database/Schema.h"
#include "platform/data/SqlDialect.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Paths.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

namespace {

ConnectionSettings liveSettings() { return ConnectionSettings::parse(BuildConnectionString()); }

// The backup of the live database into file, whole or not at all. False
// with what the user reads: that the file was not saved, why, and the
// engine's or its tool's own words as detail.
bool writeBackupFile(const QString& file, QString* error)
{
    const ConnectionSettings settings = liveSettings();
    QString toolText;
    QString reason;
    const bool ok = ProduceFileWhole(
        file,
        [&](const QString& temporary, QString* why) {
            if (SqlDialect::forSettings(settings).backupDatabase(settings, temporary, &toolText))
                return true;
            *why = IsDiskFullText(toolText) ? FileErrorReason(ENOSPC) : kNotExportedReason;
            return false;
        },
        &reason);
    if (!ok)
        *error = WithServerDetail(FileNotSavedMessage(file, reason), toolText);
    return ok;
}

// What the user reads of a restore of file that failed: the program's
// sentence, then the engine's or pg_restore's text.
QString restoreFailure(const QString& file, const QString& engineText, bool unreadable)
{
    if (engineText.startsWith(kDiskFullMessage))
        return engineText;  // said by the data layer
    if (IsDiskFullText(engineText))
        return WithServerDetail(kDiskFullMessage, engineText);
    return WithServerDetail((unreadable ? kBackupUnreadableMessage : kBackupNotRestoredMessage)
                                + QDir::toNativeSeparators(file),
                            engineText);
}

QString configPath()
{
    return ProgramPath(QStringLiteral("\\config.dat"));
}

QString configuredBackupFolder()
{
    QString folder;
    ReadConfigValue(configPath(), QStringLiteral("Config"), QStringLiteral("Bakpath"), folder);
    return NormalizePath(folder.trimmed());
}

// The restored copy must be a database of ours that this program can bring
// up to its own schema. Empty when it is, else the reason.
QString checkAndUpgrade(const QString& file, const QString& connectionString)
{
    ConnectionObject copy;
    if (!copy.open(connectionString))
        return restoreFailure(file, copy.firstErrorText(), false);
    QString why;
    const int version = DatabaseSchemaVersion(copy, &why);
    if (version < 0)
        return restoreFailure(file, why, false);
    if (version == 0)
        return QStringLiteral("备份文件中不是本系统的数据库");
    if (version > CurrentSchemaVersion())
        return QStringLiteral("备份的数据库版本（%1）比本程序的（%2）新").arg(version).arg(CurrentSchemaVersion());
    const SchemaUpgrade upgrade = UpgradeSchema(copy);
    if (!upgrade.ok())
        return QStringLiteral("备份的数据库无法升级：") + upgrade.error;
    // A restore brings the rows but not always the engine's statistics of
    // them; the copy works without, only its plans are slower.
    if (upgrade.outcome == SchemaUpgrade::Outcome::Current)
        RefreshStatistics(copy);
    return QString();
}

}  // namespace

QString BackupFolder()
{
    QString folder = configuredBackupFolder();
    if (folder.isEmpty())
        folder = kDefaultBackupFolder;
    return QDir::cleanPath(QDir(ProgramDir()).absoluteFilePath(folder));
}

bool BackupFolderIsSet()
{
    return !configuredBackupFolder().isEmpty();
}

bool IsBackupRecord(const QString& record)
{
    static const QRegularExpression day(QStringLiteral("^[0-9]{8}$"));
    return day.match(record).hasMatch() && QDate::fromString(record, QStringLiteral("yyyyMMdd")).isValid();
}

QString BackupFilePath(const QString& folder, const QString& record)
{
    return folder + QLatin1Char('/') + record + QStringLiteral(".trn");
}

void BackupDatabase()
{
    Runtime& rt = Runtime::instance();
    const QString folder = BackupFolder();
    const QString record = rt.today().toString(QStringLiteral("yyyyMMdd"));
    const Lookup<qint64> counted = CountBackupRecords(gConnection, record);
    if (!FoundOrShown(counted))
        return;
    const qint64 existing = counted.value();
    if (existing > 0
        && rt.message(QStringLiteral("今天已做备份，是否重新备份？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    // The day's row goes in before the backup, so that the backup lists
    // itself once restored; a failed backup takes it out again.
    QString why;
    bool added = false;
    if (existing == 0) {
        const WriteResult add = AddBackupRecord(gConnection, record);
        added = add.stored;
        why = add.message;
    }
    bool ok = existing > 0 || added;
    if (ok) {
        // A folder that cannot be made is said by the file's write.
        QDir().mkpath(folder);
        ok = writeBackupFile(BackupFilePath(folder, record), &why);
    }
    // The folder taken by default becomes the installation's setting, so
    // that it is shown in config.dat and a restore finds it.
    QString notSaved;
    if (ok && !BackupFolderIsSet()
        && !WriteConfigValue(configPath(), QStringLiteral("Config"), QStringLiteral("Bakpath"), kDefaultBackupFolder,
                             &notSaved))
        rt.message(FileNotSavedMessage(configPath(), notSaved), MB_ICONWARNING);
    if (ok) {
        WriteSystemLog(QStringLiteral("备份数据库：成功"));
        rt.message(QStringLiteral("备份成功"), MB_ICONINFORMATION);
        return;
    }
    if (added)
        DeleteBackupRecord(gConnection, record);
    WriteSystemLog(QStringLiteral("备份数据库：失败"));
    rt.message(WithServerDetail(kBackupFailedMessage, why), MB_ICONINFORMATION);
}

void ShrinkDatabase()
{
    WriteSystemLog(QStringLiteral("执行了压缩数据库"));
    Runtime& rt = Runtime::instance();
    if (gConnection.execute(gConnection.dialect().shrinkStatement()))
        rt.message(QStringLiteral("恭喜！数据库压缩完毕"), MB_ICONINFORMATION);
    else
        rt.message(gConnection.firstErrorText(), MB_ICONINFORMATION);
}

bool RestoreDatabaseFromFile(const QString& file, QString* error)
{
    if (gConnection.inTransaction()) {
        *error = QStringLiteral("还原前须结束正在进行的事务");
        return false;
    }
    if (!QFileInfo(file).isFile()) {
        *error = QStringLiteral("备份文件不存在：") + QDir::toNativeSeparators(file);
        return false;
    }
    const ConnectionSettings settings = liveSettings();
    const SqlDialect& engine = SqlDialect::forSettings(settings);
    QString staged;
    QString why;
    bool unreadable = false;
    if (!engine.restoreToNewDatabase(settings, file, &staged, &why, &unreadable)) {
        *error = restoreFailure(file, why, unreadable);
        return false;
    }
    ClientConfigRecord stagedConfig = gClientConfig;
    stagedConfig.DatabaseName = staged;
    const QString stagedConnection = BuildConnectionString(stagedConfig);
    auto fail = [&](const QString& why) {
        *error = why;
        QString ignored;
        DropDatabase(stagedConnection, &ignored);
        return false;
    };

    why = checkAndUpgrade(file, stagedConnection);
    if (!why.isEmpty())
        return fail(why);

    gConnection.close();
    QString notReplaced;
    if (!engine.replaceDatabase(settings, staged, &notReplaced))
        return fail(restoreFailure(file, notReplaced, false));
    return true;
}

bool ReconnectProgram()
{
    if (gConnection.open(BuildConnectionString()))
        return true;
    RestartProgram();
    return false;
}
