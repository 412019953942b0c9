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
// At most this many redirects are followed in one transfer.
inline constexpr int kUpdateMaxRedirects = 5;

// The most the update takes from the server: the update list, and a file
// whose size the list does not give (one that gives it is held to it).
inline constexpr qint64 kUpdateListMaxBytes = 8 * 1024 * 1024;
inline constexpr qint64 kUpdateFileMaxBytes = 512 * 1024 * 1024;

// Progress of one transfer: the length the server announced (0 when it
// sent none), the bytes written so far and the milliseconds since reading
// began (at least 1).
using DownloadProgress = std::function<void(qint64 contentLength, qint64 total, qint64 elapsedMs)>;

// Fetches address and writes the body to target. 0 on success, -1 on any
// failure: an address that is not allowed, a redirect that is not
// (UpdateRedirectAllowed, every step of the chain), a network or
// certificate error, an HTTP status other than 200, a body longer than
// maxBytes (the transfer stops there), a write error, or *stop becoming
// true (checked while the transfer waits). Runs on any thread; the progress
// routine is called on the calling thread.
int HttpDownload(const QString& address, QIODevice& target, const DownloadProgress& progress = {},
                 const std::atomic<bool>* stop = nullptr, qint64 maxBytes = kUpdateFileMaxBytes);

// One entry of the update list's Files.
struct UpdateFileEntry {
    QString name;  // file name
    QString url;   // folder below the install root, "\Reports\"
    QString md5;   // expected digest
    QString flag;  // "1": below the program directory, else below the update's directory
    double version = 0;  // 0 when the list gives no finite number
    qint64 size = -1;    // the attribute Size: bytes, -1 when not given
};

struct UpdateList {
    QStringList versions;  // as listed, half-width
    QList<UpdateFileEntry> files;
    // The listed version of highest value.
    QString highestVersion() const;
};

// Reads an update list (GBK or UTF-8 XML). False when the file is not XML,
// names no version, or lists a version that is not a finite number.
bool ParseUpdateList(const QString& path, UpdateList& list);

// The version in "ver.up" of the directory; 0 when missing or unreadable.
double ReadLocalVersion(const QString& directory);
// Replaces "ver.up" of the directory by the version text, unless that is
// no finite number or lower than the version there: ver.up never goes down.
// False, with the reason in *error, when the file was not written.
bool WriteLocalVersion(const QString& directory, const QString& version, QString* error = nullptr);

// True for a plain file name: not empty, not "." or "..", and without path
// separators, drive colons or control characters.
bool IsPlainFileName(const QString& name);

// The folder that a list's url names below root, or an empty text when the
// url is not a relative path of plain folder names ("\", "\Reports\") or
// leads outside root (through a link, say). Creates nothing.
QString UpdateFolder(const QString& root, const QString& url);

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
