#pragma once
// Backup, restore and shrink of the database the program works on, for
// both engines behind one interface (the engine's part is in its dialect).

#include <QString>

// Makes today's backup into the backup folder (BackupFolder), asking first
// when today already has one; shows its own messages. A folder taken by
// default is remembered in config.dat. The file is written whole or not at
// all (platform/text/FileWriter.h): a failed backup keeps the day's earlier
// file. The caller has checked the right and asked for confirmation.
void BackupDatabase();

// Logs the attempt, shrinks the database and tells the user how it went.
void ShrinkDatabase();

// The backup folder of config.dat's Config/Bakpath, trimmed, with "\" as
// "/"; a relative one lies in the program directory. Where Bakpath is not
// set, the folder kDefaultBackupFolder of the program directory.
QString BackupFolder();
// True when config.dat names a backup folder.
bool BackupFolderIsSet();
// Where backups go on an installation that named no folder; the first
// backup writes it into config.dat as Bakpath.
inline const QString kDefaultBackupFolder = QStringLiteral("Backup");

inline const QString kRestoredMessage = QStringLiteral("还原成功");

// A failed backup: this, then after an empty line why: the day's record
// not written (the connection's text), or FileNotSavedMessage of the file
// with its reason (a full disk, no right to write, or kNotExportedReason)
// followed by the engine's or pg_dump's own words.
inline const QString kBackupFailedMessage = QStringLiteral("备份失败");
inline const QString kNotExportedReason = QStringLiteral("数据库未能导出");

// A restore that failed says, before the file's path and the engine's or
// pg_restore's text: that the file cannot be read as a backup (damaged,
// cut short, not a backup at all), or that it was not restored for
// another reason (the server's, say); a full disk says kDiskFullMessage.
inline const QString kBackupUnreadableMessage = QStringLiteral("备份文件已损坏或不完整，无法还原：");
inline const QString kBackupNotRestoredMessage = QStringLiteral("备份文件未能还原：");

// True when a 备份信息 record is a day "yyyyMMdd" (eight digits, a real
// date), the only text that may become a backup file name.
bool IsBackupRecord(const QString& record);

// The backup file of a day in a folder.
QString BackupFilePath(const QString& folder, const QString& record);

// Restores the live database from a backup file. The file is first restored
// into a database of its own, checked (a database of ours, its schema not
// newer than the program's) and upgraded to the program's schema; only
// then does it replace the live database, in one step. gConnection is
// closed for the replacement and left closed (ReconnectProgram); on any
// failure the live database is as it was. False with what the user reads:
// the program's sentence (a damaged file, a full disk, a backup not of
// ours) and the engine's or pg_restore's text as detail.
bool RestoreDatabaseFromFile(const QString& file, QString* error);

// Opens gConnection again from the connection settings. When that fails,
// starts the program anew and ends this one (false: the caller returns at
// once).
bool ReconnectProgram();
