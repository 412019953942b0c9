#pragma once
// The online update of the program's files from the maker's update server:
// the settings of one update run, the update list, the local version and
// the checks that keep every file the list names inside the install root.
// The transfers are core/UpdateTransport.h.

#include "core/UpdateTransport.h"
#include "platform/text/Decimal.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the caller of the update hands to the wizard.
struct UpdaterSettingsRecord {
    QString callerText;
    QString productName;  // shown in place of "{$软件名称}"
    QString directory;    // the install root; empty: the program directory
    QString primaryBase;  // update server address, ending in "/"
    QString fallbackBase; // second server, ending in "/"; empty: none
};

// The settings of the current update run (filled by StartOnlineUpdate).
UpdaterSettingsRecord& UpdaterSettings();

// Fills the updater's settings and runs the update wizard modally. An empty
// directory means the program directory; an empty fallback address means
// none.
void StartOnlineUpdate(const QString& callerText, const QString& productName, const QString& directory,
                       const QString& primaryBase, const QString& fallbackBase);

// The update server addresses of this installation (settings, see README).
QString PrimaryUpdateAddress();
QString FallbackUpdateAddress();

// The most the update takes of the update list: its bytes and its entries.
inline constexpr qint64 kUpdateListMaxBytes = 8 * 1024 * 1024;
inline constexpr qsizetype kUpdateListMaxFiles = 200000;

// Versions are plain decimal numbers ("2", "3.15", a date as "20261214")
// and are compared exactly, as the decimals they are written as: 2.0000001
// is newer than 2. A list may name versions of at most eight integer digits
// and seven decimals; one that names another is damaged (once in ver.up, a
// version past them would hold back every later update).
inline constexpr int kUpdateVersionIntegerDigits = 8;
inline constexpr int kUpdateVersionDecimals = 7;

// The one form a version is kept in: digits, with at most one point between
// digits, without leading zeros or trailing decimal zeros ("007.50" gives
// "7.5", "3.0" gives "3"), within the digits above. Empty for anything
// else: a sign ("-0", "+5"), an exponent, "inf", a space inside, no digits.
QString NormalUpdateVersion(const QString& text);
// The value of a version in its normal form; zero for an empty text.
Decimal UpdateVersionValue(const QString& normal);

// One entry of the update list's Files.
struct UpdateFileEntry {
    QString name;  // file name
    QString url;   // folder below the install root, "\Reports\"
    QString md5;   // expected digest
    QString flag;  // "1": below the program directory, else below the update's directory
    Decimal version;     // the version at which it last changed (NormalUpdateVersion)
    qint64 size = -1;    // the attribute Size: bytes, -1 when not given
};

struct UpdateList {
    QStringList versions;  // as listed, half-width, in their normal form
    QList<UpdateFileEntry> files;
    // The listed version of highest value.
    QString highestVersion() const;
};

// Whether the list offers a version newer than the local one: one above it,
// or any at all when there is none here (0).
bool ListHasNewerVersion(const UpdateList& list, const Decimal& local);

// Reads an update list (GBK or UTF-8 XML) in one pass, without a document
// tree, so that a long list costs a few times its own size. False, with what
// is wrong in *reason (the user's words), when the file is larger than
// kUpdateListMaxBytes, names more than kUpdateListMaxFiles files, is not
// well-formed XML or is nested deeper than kXmlDepthLimit, names no version,
// or lists a version that is none (NormalUpdateVersion), in its version or
// in a file entry's ver (a missing ver too): such a list is damaged.
bool ParseUpdateList(const QString& path, UpdateList& list, QString* reason = nullptr);

// The version in "ver.up" of the directory, exactly; 0 when missing or
// unreadable, and when what it holds is no number at or above 0 and below
// 10^kUpdateVersionIntegerDigits: a damaged ver.up holds back no update.
// Any number form an older program wrote there ("+5", "1e3") is read as the
// number it is. Read as the program's other files are (FileReader.h): a
// regular file of at most kVerUpMaxBytes, never waited on.
Decimal ReadLocalVersion(const QString& directory);
inline constexpr qint64 kVerUpMaxBytes = 1024;
// Replaces "ver.up" of the directory by the version in its normal form,
// unless that is no version (NormalUpdateVersion) or is lower than the
// version there: ver.up never goes down. False, with the reason in *error,
// when the file was not written.
bool WriteLocalVersion(const QString& directory, const QString& version, QString* error = nullptr);

// True for a plain file name: not empty, not "." or "..", and without path
// separators, drive colons or control characters.
bool IsPlainFileName(const QString& name);

// The folder that a list's url names below root, or an empty text when the
// url is not a relative path of plain folder names ("\", "\Reports\") or
// leads outside root (through a link, say). Creates nothing.
QString UpdateFolder(const QString& root, const QString& url);

// What keeps files from being made in folder: the folder itself or, while
// it does not exist yet, the nearest folder above it that does, when this
// user may not create files there (no right, a read-only disk). Empty when
// nothing does; *errorNumber then 0, else the reason (EACCES, EROFS, ...).
QString UnwritableUpdateFolder(const QString& folder, int* errorNumber = nullptr);

// The address of a listed file on the server at base.
QString UpdateFileAddress(const QString& base, const QString& url, const QString& name);

// Downloads address into a temporary file beside target (at most maxBytes),
// compares its MD5 digest with md5 (letter case ignored) and only then
// renames it over target, which a running program may still hold open
// (platform/text/FileWriter.h). The folders of target that are missing are
// made for it, and taken away again when the file is not placed. On any
// failure the old target stays as it was and no temporary file is left;
// *failure says why (a digest unlike the list's is a bad answer).
bool InstallUpdateFile(const QString& address, const QString& target, const QString& md5,
                       const DownloadProgress& progress = {}, const std::atomic<bool>* stop = nullptr,
                       qint64 maxBytes = kUpdateFileMaxBytes, UpdateFailure* failure = nullptr);
