#pragma once
// The online update's transfers: one HTTP(S) GET a connection, the answer
// read within bounds and clocks, and a failure told as the network's (no
// answer was had) or as the server's (it answered, but not usably).

#include <QString>

#include <atomic>
#include <functional>

class QIODevice;

// True when the update may fetch from this address: https always, plain
// http only while WAREBOOK_UPDATE_ALLOW_HTTP is "1".
bool UpdateAddressAllowed(const QString& address);
// True when a transfer asked for `from` may follow a redirect to `to`: the
// new address is allowed (above) and on the same scheme, host and port.
bool UpdateRedirectAllowed(const QString& from, const QString& to);
// At most this many redirects are followed in one transfer; the next one
// fails it.
inline constexpr int kUpdateMaxRedirects = 5;

// The most a file whose size the list does not give may have (one that
// gives it is held to it). An answer's status line and headers together are
// held to kUpdateHeadMaxBytes.
inline constexpr qint64 kUpdateFileMaxBytes = 512 * 1024 * 1024;
inline constexpr qint64 kUpdateHeadMaxBytes = 64 * 1024;

// How long a transfer may take, in milliseconds. Tests shorten them.
struct UpdateTransferTimes {
    int idleMs = 30000;  // nothing at all arrives
    int headMs = 30000;  // from the answer's first byte to the end of its headers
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

// Why a transfer or an install did not succeed.
struct UpdateFailure {
    enum class Kind {
        None,
        // No answer was had: no connection, a certificate refused, the
        // connection lost, nothing arriving in time, or an address this
        // installation may not ask.
        Network,
        // The server answered, but not with what was asked for: not HTTP,
        // headers without end or past their bound, a status other than 200,
        // a body past its cap or framed wrongly, a redirect not followed, a
        // damaged update list, a file unlike its digest.
        BadAnswer,
        Stopped,  // the caller's stop flag
        Local,    // the file could not be written here
    };
    Kind kind = Kind::None;
    // For BadAnswer: what was wrong, in the user's words (no address, no
    // more than a few characters of what the server sent).
    QString reason;

    bool isBadAnswer() const { return kind == Kind::BadAnswer; }
};

// A few characters of what the server sent (an answer's, a list's), fit to
// be shown in a reason: at most 16, anything unprintable as "?".
QString UpdateShownText(const QString& text);

// Fetches address over HTTP/1.1 and writes the body to target. 0 on
// success, -1 on any failure: an address that is not allowed, a redirect
// that is not (UpdateRedirectAllowed, every step of the chain) or one more
// than kUpdateMaxRedirects, a network or certificate error, an answer that
// is not HTTP or whose headers pass kUpdateHeadMaxBytes or do not end in
// time, an HTTP status other than 200, a body longer than maxBytes (the
// transfer stops there), a write error, a wait past UpdateTimes() or
// deadlineMs (the whole transfer; below 0: UpdateFileDeadlineMs(maxBytes)),
// or *stop becoming true (checked while the transfer waits). What it was
// goes into *failure when given. Whatever way it ends, its connection is
// closed before it returns. Runs on any thread; the progress routine is
// called on the calling thread.
int HttpDownload(const QString& address, QIODevice& target, const DownloadProgress& progress = {},
                 const std::atomic<bool>* stop = nullptr, qint64 maxBytes = kUpdateFileMaxBytes,
                 qint64 deadlineMs = -1, UpdateFailure* failure = nullptr);
