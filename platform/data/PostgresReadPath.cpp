// The PostgreSQL dialect's direct read path: single statements run through
// libpq on the connection Qt's driver holds, their rows read straight into
// the row store.

#include "platform/data/PostgresDialect.h"
#include "platform/data/RowStore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <thread>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace {

// The server's SQLSTATE of a statement cancelled on request.
constexpr char kQueryCanceled[] = "57014";

// How a statement goes straight through libpq, if it does: one that reads
// rows or changes them (SELECT, WITH, INSERT, UPDATE, DELETE) or steers the
// transaction (BEGIN, COMMIT, ROLLBACK, SAVEPOINT, RELEASE) alone, by the
// extended protocol with its values bound; a text of several statements
// that begins so and has no values (a BEGIN with the settings of its
// transaction) by the simple protocol, which takes several at once, as
// Qt's driver sends a text without values. Anything else goes Qt's way.
enum class DirectForm { None, Alone, Several };

DirectForm directFormOf(const QString& sql, bool hasValues)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n && (sql.at(i).isSpace() || sql.at(i) == QLatin1Char('(')))
        ++i;
    qsizetype word = i;
    while (word < n && sql.at(word).isLetter())
        ++word;
    static const QStringList kinds = {
        QStringLiteral("SELECT"), QStringLiteral("WITH"),   QStringLiteral("INSERT"),
        QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("BEGIN"),
        QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"),
        QStringLiteral("RELEASE"),
    };
    const QStringView first = QStringView(sql).mid(i, word - i);
    if (!std::any_of(kinds.begin(), kinds.end(),
                     [first](const QString& k) { return first.compare(k, Qt::CaseInsensitive) == 0; }))
        return DirectForm::None;
    qsizetype end = n;
    while (end > 0 && (sql.at(end - 1).isSpace() || sql.at(end - 1) == QLatin1Char(';')))
        --end;
    if (!QStringView(sql).left(end).contains(QLatin1Char(';')))
        return DirectForm::Alone;
    return hasValues ? DirectForm::None : DirectForm::Several;
}

// "?" placeholders outside quotes numbered as $1, $2, ... (as Qt's driver
// numbers them), in the UTF-8 libpq sends. Scanned as bytes: no byte of a
// multi-byte UTF-8 character is an ASCII quote or "?".
QByteArray numberedPlaceholders(const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 16);
    const char* text = utf8.constData();
    const qsizetype n = utf8.size();
    qsizetype copied = 0;  // text before this is in out
    char quote = 0;
    int count = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char ch = text[i];
        if (quote) {
            if (ch == quote)
                quote = 0;
        } else if (ch == '?') {
            out.append(text + copied, i - copied);
            char number[12];
            const auto [end, ec] = std::to_chars(number, number + sizeof number, ++count);
            out += '$';
            out.append(number, end - number);
            copied = i + 1;
        } else if (ch == '\'' || ch == '"') {
            quote = ch;
        }
    }
    out.append(text + copied, n - copied);
    return out;
}

// A bound value as libpq takes it: text (as Qt's driver writes a value into
// the statement), bytes of a blob as binary; NULL as no value.
struct PgParam {
    QByteArray data;
    bool null = false;
    bool binary = false;
};

PgParam pgParamOf(const QVariant& v)
{
    PgParam p;
    if (!v.isValid() || v.isNull()) {
        p.null = true;
        return p;
    }
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        p.data = v.toByteArray();
        p.binary = true;
        break;
    case QMetaType::Bool:
        p.data = v.toBool() ? "1" : "0";
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d))
            p.data = "NaN";
        else if (std::isinf(d))
            p.data = d < 0 ? "-Infinity" : "Infinity";
        else
            p.data = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        break;
    }
    default:
        p.data = v.toString().toUtf8();
        break;
    }
    return p;
}

// The server's text of a failure, as Qt's driver words it (message and
// SQLSTATE); a failure without a state (a session that broke) has none
// after it.
QString pgErrorText(PGconn* c, const PGresult* r)
{
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    QString text = QString::fromUtf8(PQerrorMessage(c));
    if (state && *state)
        text += QStringLiteral("(%1)").arg(QLatin1String(state));
    return text.trimmed();
}

// Type OIDs of the server, by what the program hands out for them.
enum class PgKind { Text, Bool, Int, LongLong, Real, Numeric, Date, Time, DateTime, Bytes };

PgKind pgKindOf(Oid type)
{
    switch (type) {
    case 16:
        return PgKind::Bool;
    case 20:
        return PgKind::LongLong;
    case 21: case 23: case 24: case 28: case 29: case 2278:  // int2, int4, regproc, xid, cid, void
        return PgKind::Int;
    case 700: case 701:  // float4, float8
        return PgKind::Real;
    case 1700:
        return PgKind::Numeric;
    case 702: case 703: case 1082:  // abstime, reltime, date
        return PgKind::Date;
    case 1083: case 1266:  // time, timetz
        return PgKind::Time;
    case 1114: case 1184:  // timestamp, timestamptz
        return PgKind::DateTime;
    case 17:
        return PgKind::Bytes;
    default:
        return PgKind::Text;
    }
}

// A timestamp without time zone as the server writes it,
// "yyyy-MM-dd HH:mm:ss" with up to six decimals, read field by field as a
// date and time of the system's time zone; false for any other form (an
// offset, BC, infinity) or a date or time that does not exist. Qt's
// local-time conversion asks the C library for the zone on every value,
// which costs a long list of dates more than reading it.
bool plainLocalTimestamp(const char* v, int size, QDate* dateOut, QTime* timeOut)
{
    if (size < 19 || v[4] != '-' || v[7] != '-' || v[10] != ' ' || v[13] != ':' || v[16] != ':')
        return false;
    const auto number = [v](int at, int digits, int* out) {
        int n = 0;
        for (int i = at; i < at + digits; ++i) {
            if (v[i] < '0' || v[i] > '9')
                return false;
            n = n * 10 + (v[i] - '0');
        }
        *out = n;
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    if (!number(0, 4, &y) || !number(5, 2, &mo) || !number(8, 2, &d) || !number(11, 2, &h) || !number(14, 2, &mi)
        || !number(17, 2, &sec))
        return false;
    if (size > 19) {
        if (v[19] != '.' || size > 26)
            return false;
        int fraction = 0;
        if (!number(20, size - 20, &fraction))
            return false;
        for (int i = size - 20; i < 3; ++i)
            fraction *= 10;
        for (int i = size - 20; i > 3; --i)
            fraction /= 10;
        ms = fraction;
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec, ms);
    if (!date.isValid() || !time.isValid())
        return false;
    static const bool zoneKnown = QTimeZone::systemTimeZone().isValid();
    if (!zoneKnown)
        return false;
    *dateOut = date;
    *timeOut = time;
    return true;
}

// A plain decimal as NUMERIC prints it ("-12.5000"): its digits as a whole
// number over a power of ten. When the whole number is below 2^53 and there
// are at most 22 decimals both are exact doubles, and one division rounds
// once, so the result is the correctly rounded value from_chars gives, in a
// fraction of its time. False for anything else (exponents, NaN, more
// digits).
bool plainDecimal(const char* v, int size, double* out)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = v;
    const char* last = v + size;
    const bool negative = size > 0 && *p == '-';
    p += negative;
    const char* point = static_cast<const char*>(std::memchr(p, '.', size_t(last - p)));
    if (point) {
        // Trailing zeros of the decimals change nothing.
        while (last[-1] == '0')
            --last;
        if (last - 1 == point)
            --last;
    }
    // Nineteen digits cannot overflow the whole number.
    if (last - p > (point && point < last ? 20 : 19) || last == p || (point == p && last == p + 1))
        return false;
    quint64 digits = 0;
    int decimals = 0;
    for (const char* q = p; q < last; ++q) {
        const unsigned d = unsigned(*q - '0');
        if (d > 9) {
            if (q != point)
                return false;
            continue;
        }
        digits = digits * 10 + d;
        decimals += q > point && point;
    }
    if (digits > (quint64(1) << 53) || decimals > 22)
        return false;
    const double value = double(digits) / kPowers[decimals];
    *out = negative ? -value : value;
    return true;
}

// A float or NUMERIC as the server writes it, as a double; none for a text
// no double reads (out of a double's range and the like).
std::optional<double> realOf(const char* v, int size)
{
    double d = 0;
    if (plainDecimal(v, size, &d))
        return d;
    const auto [end, ec] = std::from_chars(v, v + size, d);
    if (ec == std::errc() && end == v + size)
        return d;
    if (qstricmp(v, "NaN") == 0)
        return qQNaN();
    if (qstricmp(v, "Infinity") == 0)
        return qInf();
    if (qstricmp(v, "-Infinity") == 0)
        return -qInf();
    bool ok = false;
    const double parsed = QByteArray(v, size).toDouble(&ok);
    return ok ? std::optional<double>(parsed) : std::nullopt;
}

// One value of the server's text output into the store, with the type Qt's
// driver gives it: whole numbers int (qlonglong below zero and qulonglong
// above for bigint, as the driver does), NUMERIC and floats double (NUMERIC
// with its text, for whoever needs it exactly), dates
// and times as QDate / QTime / QDateTime, bytea as QByteArray, the rest
// QString.
void addPgValue(RowStore* rows, PgKind kind, const char* v, int size)
{
    switch (kind) {
    case PgKind::Text:
        rows->addText(v, size);
        return;
    case PgKind::Bool:
        rows->addBool(v[0] == 't');
        return;
    case PgKind::Int:
        rows->addInt(std::atoi(v));
        return;
    case PgKind::LongLong:
        if (v[0] == '-') {
            qint64 n = 0;
            std::from_chars(v, v + size, n);
            rows->addLongLong(n);
        } else {
            quint64 n = 0;
            std::from_chars(v, v + size, n);
            rows->addULongLong(n);
        }
        return;
    case PgKind::Real:
    case PgKind::Numeric: {
        const std::optional<double> d = realOf(v, size);
        if (!d)
            rows->addNull();
        else if (kind == PgKind::Numeric)
            rows->addNumeric(*d, v, size);  // the text kept: money exactly
        else
            rows->addDouble(*d);
        return;
    }
    case PgKind::Date:
        rows->addValue(QDate::fromString(QString::fromLatin1(v, size), Qt::ISODate));
        return;
    case PgKind::Time:
        rows->addValue(QTime::fromString(QString::fromLatin1(v, size), Qt::ISODate));
        return;
    case PgKind::DateTime: {
        QDate date;
        QTime time;
        if (plainLocalTimestamp(v, size, &date, &time)) {
            rows->addLocalDateTime(date, time);
            return;
        }
        QString text = QString::fromLatin1(v, size);
        if (text.size() < 10) {
            rows->addValue(QDateTime());
            return;
        }
        const QChar sign = text.at(text.size() - 3);
        if (sign == QLatin1Char('-') || sign == QLatin1Char('+'))
            text += QLatin1String(":00");
        rows->addValue(QDateTime::fromString(text, Qt::ISODate).toLocalTime());
        return;
    }
    case PgKind::Bytes: {
        size_t n = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
        rows->addBlob(reinterpret_cast<const char*>(bytes), qsizetype(n));
        PQfreemem(bytes);
        return;
    }
    }
}

// Asks the server to cancel the statement the session runs. The request
// goes on a connection of its own, on a thread of its own: to a server that
// has gone silent it could take as long as the system tries to connect,
// while the session's own bounds (keepalives) end the wait here. Ready once
// the server has taken the request (libpq waits for that, so that a cancel
// late in coming cannot meet the session's next statement instead).
std::future<void> cancelStatement(PGconn* c)
{
    PGcancel* cancel = PQgetCancel(c);
    if (!cancel)
        return {};
    std::packaged_task<void()> request([cancel] {
        char why[256];
        PQcancel(cancel, why, int(sizeof why));
        PQfreeCancel(cancel);
    });
    std::future<void> taken = request.get_future();
    std::thread(std::move(request)).detach();
    return taken;
}

// PQexecParams (PQexec for several statements), that tells the observer
// of the calling thread when the reply is long in coming (another
// session's locks, a busy server), and cancels a statement of a write still
// waiting when the write's bound has passed: the statement goes out and its
// reply is waited for on the socket.
PGresult* execWatched(PGconn* c, DirectForm form, const char* command, int count, const char* const* values,
                      const int* lengths, const int* formats)
{
    const bool several = form == DirectForm::Several;
    const PGTransactionStatusType before = PQtransactionStatus(c);
    const bool inTransaction = before == PQTRANS_INTRANS || before == PQTRANS_INERROR;
    datalayer::StatementWaitWatch watch(inTransaction ? WaitCause::OtherDesk : WaitCause::Reply, false);
    if (watch.msUntilCheck() < 0)
        return several ? PQexec(c, command) : PQexecParams(c, command, count, nullptr, values, lengths, formats, 0);
    const int sent = several ? PQsendQuery(c, command)
                             : PQsendQueryParams(c, command, count, nullptr, values, lengths, formats, 0);
    if (!sent)
        return nullptr;  // the connection's error message says why
    const int socket = PQsocket(c);
    std::future<void> cancelled;
    // Once the cancel request has been taken (or could not be, within the
    // time to connect), until when its answer is waited for.
    QDeadlineTimer takenBy;
    std::optional<QDeadlineTimer> answerBy;
    // A write's statement outside a transaction is its BEGIN, which a
    // transaction pooler holds in its queue until it can lend the desk a
    // server session: whether the server is down, or the pool's sessions
    // all taken, a second session tells once it has waited a moment, and
    // again as the wait is given up (the server may have gone meanwhile).
    // A BEGIN that has not begun leaves nothing behind.
    using postgresdialect::SecondSession;
    const bool begins = !inTransaction && watch.bounded();
    SecondSession second;
    QElapsedTimer waited;
    waited.start();
    bool abandoned = false;
    // The desk leaves the pooler's queue by ending its session; libpq then
    // finds it closed, and the next statement opens a new one.
    const auto abandon = [&](const QString& serverDown) {
        datalayer::StatementAbandoned(serverDown);
        ::shutdown(socket, SHUT_RDWR);
        abandoned = true;
    };
    while (PQisBusy(c)) {
        int check = watch.msUntilCheck();
        const auto atMost = [&check](qint64 ms) { check = int(check < 0 ? ms : std::min<qint64>(check, ms)); };
        if (answerBy && !abandoned)
            atMost(answerBy->remainingTime());
        else if (cancelled.valid() && !abandoned)
            atMost(100);
        if (begins && !second.asked())
            atMost(std::max<qint64>(0, SecondSession::kAskAfterMs - waited.elapsed()));
        else if (second.pending() && !abandoned)
            atMost(100);
        pollfd ready{socket, POLLIN, 0};
        const int n = ::poll(&ready, 1, check);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) {
            watch.stillWaiting();
            if (abandoned)
                continue;
            if (second.serverDown()) {
                // Nothing of the statement ran: it is still in the queue.
                abandon(second.said());
            } else if (begins && !second.asked() && waited.elapsed() >= SecondSession::kAskAfterMs) {
                second.ask(SecondSession::paramsOf(c));
            } else if (watch.expired()) {
                // The server answers the cancel with an error, which ends
                // the wait; one that finished first answers as it was.
                watch.giveUp();
                cancelled = cancelStatement(c);
                takenBy = QDeadlineTimer(qint64(CurrentServerWaits().connectTimeoutS) * 1000);
                if (begins)
                    second.ask(SecondSession::paramsOf(c));
            } else if (!answerBy && cancelled.valid()
                       && (cancelled.wait_for(std::chrono::seconds(0)) == std::future_status::ready
                           || takenBy.hasExpired())) {
                answerBy = QDeadlineTimer(CurrentServerWaits().cancelAnswerMs);
            } else if (answerBy && answerBy->hasExpired()) {
                // No answer: a pooler that has lent the desk no server
                // session yet drops its cancel and holds the statement in
                // its queue (PgBouncer: up to query_wait_timeout, 120 s).
                abandon(QString());
            }
            continue;
        }
        // A broken session ends the wait; its error is the result.
        if (n < 0 || !PQconsumeInput(c))
            break;
    }
    // A statement that ended just before its cancel came must not leave the
    // request to the next; a server out of reach never takes it.
    if (cancelled.valid() && PQstatus(c) == CONNECTION_OK)
        cancelled.wait_for(std::chrono::seconds(CurrentServerWaits().connectTimeoutS));
    // As PQexecParams and PQexec: the last result, or the first that failed.
    PGresult* kept = nullptr;
    while (PGresult* r = PQgetResult(c)) {
        if (kept && PQresultStatus(kept) == PGRES_FATAL_ERROR) {
            PQclear(r);
            continue;
        }
        PQclear(kept);
        kept = r;
    }
    return kept;
}

// Runs a statement through libpq and reads every row straight into the
// store.
bool readPostgresRows(PGconn* c, DirectForm form, const QString& sql, const QVariantList& params,
                      QStringList* names, RowStore* rows, QString* error, qint64* changed)
{
    const QByteArray statement = params.isEmpty() ? sql.toUtf8() : numberedPlaceholders(sql);
    std::vector<PgParam> bound;
    bound.reserve(size_t(params.size()));
    for (const QVariant& p : params)
        bound.push_back(pgParamOf(p));
    std::vector<const char*> values(bound.size());
    std::vector<int> lengths(bound.size()), formats(bound.size());
    for (size_t i = 0; i < bound.size(); ++i) {
        values[i] = bound[i].null ? nullptr : bound[i].data.constData();
        lengths[i] = int(bound[i].data.size());
        formats[i] = bound[i].binary ? 1 : 0;
    }
    PGresult* r = execWatched(c, form, statement.constData(), int(bound.size()), values.data(), lengths.data(),
                              formats.data());
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        if (state && std::strcmp(state, kQueryCanceled) == 0) {
            datalayer::StatementCancelled();
            if (datalayer::StatementGaveUp()) {
                // The server would name the program as the "user" who
                // cancelled it.
                *error = QStringLiteral("canceling statement: the write has waited on other sessions "
                                        "as long as it may");
                PQclear(r);
                return false;
            }
        }
        *error = pgErrorText(c, r);
        PQclear(r);
        return false;
    }
    if (changed) {
        const char* tuples = PQcmdTuples(r);
        *changed = tuples && *tuples ? QByteArray(tuples).toLongLong() : 0;
    }
    const int columns = PQnfields(r);
    const int count = PQntuples(r);
    names->clear();
    std::vector<PgKind> kinds(size_t(columns), PgKind::Text);
    for (int i = 0; i < columns; ++i) {
        *names << QString::fromUtf8(PQfname(r, i));
        kinds[size_t(i)] = pgKindOf(PQftype(r, i));
    }
    rows->setColumnCount(columns);
    rows->reserveRows(count);
    for (int row = 0; row < count; ++row) {
        rows->beginRow();
        for (int i = 0; i < columns; ++i) {
            // Only an empty value can be NULL: most values need no third
            // call into libpq.
            const int size = PQgetlength(r, row, i);
            if (size == 0 && PQgetisnull(r, row, i))
                rows->addNull();
            else
                addPgValue(rows, kinds[size_t(i)], PQgetvalue(r, row, i), size);
        }
        rows->endRow();
    }
    PQclear(r);
    return true;
}

}  // namespace

namespace postgresdialect {

// Single reading and changing statements (and transaction control) go
// straight through libpq on the connection Qt's driver holds: one round
// trip, where Qt's driver prepares, runs and frees each statement. Qt's
// path stays for the rest, and for a connection that is busy with a
// result Qt still reads row by row: libpq would throw that result away.
std::optional<bool> readRows(const QSqlDatabase& db, const QString& sql, const QVariantList& params,
                             QStringList* names, RowStore* rows, QString* error, qint64* changed)
{
    const DirectForm form = directFormOf(sql, !params.isEmpty());
    if (form == DirectForm::None)
        return std::nullopt;
    PGconn* c = pgHandleOf(db);
    if (!c || PQstatus(c) != CONNECTION_OK || PQtransactionStatus(c) == PQTRANS_ACTIVE)
        return std::nullopt;
    return readPostgresRows(c, form, sql, params, names, rows, error, changed);
}

}  // namespace postgresdialect
