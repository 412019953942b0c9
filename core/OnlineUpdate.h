#pragma once
// The online update of the program's files from the maker's update server:
// the settings of one update run, the transfer over HTTP(S), the update
// list and the checks that keep every file it names inside the install
// root.

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QIODevice;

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

// True when the update may fetch from this address: https always, plain
// http only while WAREBOOK_UPDATE_ALLOW_HTTP is "1".
bool UpdateAddressAllowed(const QString& address);
// True when a transfer asked for `from` may follow a redirect to `to`: the
// new address is allowed (above) and on the same scheme, host and port.
bool UpdateRedirectAllowed(const QString& from, const QString& to);
// At most this many redirects are followed in one transfer; the next one
// fails it.
inline constexpr int kUpdateMaxRedirects = 5;

// The most the update takes from the server: the update list, and a file
// whose size the list does not give (one that gives it is held to it). An
// answer's status line and headers together are held to kUpdateHeadMaxBytes.
inline constexpr qint64 kUpdateListMaxBytes = 8 * 1024 * 1024;
inline constexpr qsizetype kUpdateListMaxFiles = 200000;  // entries of the list
inline constexpr qint64 kUpdateFileMaxBytes = 512 * 1024 * 1024;
inline constexpr qint64 kUpdateHeadMaxBytes = 64 * 1024;

// How long a transfer may take, in milliseconds. Tests shorten them.
struct UpdateTransferTimes {
    int idleMs = 30000;  // nothing at all arrives
    int headMs = 30000;  // from the request to the end of the answer's headers
    int listMs = 120000; // the update list, redirects included
    // A file: fileMs, and a second more for every fileBytesPerSecond of
    // the most it may have.
    int fileMs = 120000;
    qint64 fileBytesPerSecond = 16 * 1024;
};
UpdateTransferTimes& UpdateTimes();
// The deadline of a file's transfer of at most maxBytes.
qint64 UpdateFileDeadlineMs(qint64 maxBytes);

// Progress of one transfer: the length the server announced (0 when it
// sent none), the bytes written so far and the milliseconds since reading
// began (at least 1).
using DownloadProgress = std::function<void(qint64 contentLength, qint64 total, qint64 elapsedMs)>;

// Fetches address over HTTP/1.1 and writes the body to target. 0 on
// success, -1 on any failure: an address that is not allowed, a redirect
// that is not (UpdateRedirectAllowed, every step of the chain) or one more
// than kUpdateMaxRedirects, a network or certificate error, an answer that
// is not HTTP or whose headers pass kUpdateHeadMaxBytes, an HTTP status
// other than 200, a body longer than maxBytes (the transfer stops there), a
// write error, a wait past UpdateTimes() or deadlineMs (the whole transfer;
// below 0: UpdateFileDeadlineMs(maxBytes)), or *stop becoming true (checked
// while the transfer waits). Whatever way it ends, its connection is closed
// before it returns. Runs on any thread; the progress routine is called on
// the calling thread.
int HttpDownload(const QString& address, QIODevice& target, const DownloadProgress& progress = {},
                 const std::atomic<bool>* stop = nullptr, qint64 maxBytes = kUpdateFileMaxBytes,
                 qint64 deadlineMs = -1);

// One entry of the update list's Files.
struct UpdateFileEntry {
    QString name;  // file name
    QString url;   // folder below the install root, "\Reports\"
    QString md5;   // expected digest
    QString flag;  // "1": below the program directory, else below the update's directory
    double version = 0;  // 0 when the list gives no finite number of at least 0
    qint64 size = -1;    // the attribute Size: bytes, -1 when not given
};

struct UpdateList {
    QStringList versions;  // as listed, half-width
    QList<UpdateFileEntry> files;
    // The listed version of highest value.
    QString highestVersion() const;
};

// Reads an update list (GBK or UTF-8 XML) in one pass, without a document
// tree, so that a long list costs a few times its own size. False when the
// file is larger than kUpdateListMaxBytes, names more than
// kUpdateListMaxFiles files, is not well-formed XML or is nested deeper
// than kXmlDepthLimit, names no version, or lists a version that is not a
// finite number of at least 0: such a list is damaged. An entry's ver that
// is no such number counts as 0.
bool ParseUpdateList(const QString& path, UpdateList& list);

// The version in "ver.up" of the directory; 0 when missing, unreadable or
// below 0.
double ReadLocalVersion(const QString& directory);
// Replaces "ver.up" of the directory by the version text, unless that is
// no finite number of at least 0 or is lower than the version there:
// ver.up never goes down. False, with the reason in *error, when the file
// was not written.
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
// failure the old target stays as it was and no temporary file is left.
bool InstallUpdateFile(const QString& address, const QString& target, const QString& md5,
                       const DownloadProgress& progress = {}, const std::atomic<bool>* stop = nullptr,
                       qint64 maxBytes = kUpdateFileMaxBytes);
