/*
 * Holds the SQL text and value helpers that both engines share, and the default bodies of
 * `SqlDialect`'s virtual methods that an engine's dialect may keep. `splitPattern` cuts a Qt-style
 * date pattern into picture and literal pieces for `formatDate`. `dateTimeAsText` converts a value
 * before it is bound, and `bindValue` forwards to it. `driverHandle` gives the driver's raw handle
 * only when its type is one the caller names.
 */
#include "platform/data/SqlDialect.h"

#include "platform/data/DataLayerPrivate.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QTime>

#include <algorithm>
#include <cstring>

namespace datalayer {

// Doubles each single quote before wrapping the text in quotes: O'Brien becomes 'O''Brien'.
QString sqlString(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

std::vector<PatternPiece> splitPattern(const QString& pattern)
{
    // "yyyy" is tried before "yy", so "yyyy" is one picture rather than two "yy" pieces.
    static const QStringList pictures = {QStringLiteral("yyyy"), QStringLiteral("yy"), QStringLiteral("MM"),
                                         QStringLiteral("dd"),   QStringLiteral("HH"), QStringLiteral("mm"),
                                         QStringLiteral("ss")};
    std::vector<PatternPiece> pieces;
    int i = 0;
    while (i < pattern.size()) {
        bool matched = false;
        for (const QString& p : pictures) {
            if (QStringView(pattern).mid(i).startsWith(p)) {
                pieces.push_back({true, p});
                i += p.size();
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        // Consecutive literal characters gather into one piece: "dd.MM" gives dd, ".", MM.
        if (pieces.empty() || pieces.back().picture)
            pieces.push_back({false, QString()});
        pieces.back().text += pattern.at(i);
        ++i;
    }
    return pieces;
}

void* driverHandle(const QSqlDatabase& db, std::initializer_list<const char*> typeNames)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    // Null when the database or its driver is missing, or when the handle's type name matches none
    // of typeNames.
    if (!h.isValid()
        || std::none_of(typeNames.begin(), typeNames.end(),
                        [&h](const char* name) { return qstrcmp(h.typeName(), name) == 0; }))
        return nullptr;
    void* handle = nullptr;
    std::memcpy(&handle, h.constData(), sizeof handle);  // the driver's variant holds the pointer itself
    return handle;
}

QVariant dateTimeAsText(const QVariant& value)
{
    // Invalid dates and times bind as a null variant, not as text.
    switch (value.metaType().id()) {
    // Written digit by digit where it can be: QDateTime::toString parses
    // its format again for every value bound.
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return QVariant();
        if (std::optional<QString> text = plainDateTimeText(dt.date(), dt.time()))
            return QVariant(*std::move(text));
        // Used only when plainDateTimeText gives no text.
        return QVariant(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (!d.isValid())
            return QVariant();
        // A bare date binds as that day at midnight, in the same text form as a date-time.
        if (std::optional<QString> text = plainDateTimeText(d, QTime(0, 0)))
            return QVariant(*std::move(text));
        return QVariant(QDateTime(d, QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return t.isValid() ? QVariant(t.toString(QStringLiteral("HH:mm:ss"))) : QVariant();
    }
    case QMetaType::Bool:
        return QVariant(value.toBool() ? 1 : 0);
    // Every other type binds unchanged.
    default:
        return value;
    }
}

}  // namespace datalayer

const SqlDialect& SqlDialect::forSettings(const ConnectionSettings& settings)
{
    return settings.isLocal() ? sqlite() : postgres();
}

bool SqlDialect::diskFull(const QSqlDatabase&, const QString& errorText) const
{
    return IsDiskFullText(errorText);
}

bool IsDiskFullText(const QString& text)
{
    // Matches on the error's words alone, whichever engine gave them; the last test looks for a
    // trimmed text ending in "(53100)".
    return text.contains(QLatin1String("database or disk is full"))
        || text.contains(QLatin1String("No space left on device"))
        || text.trimmed().endsWith(QLatin1String("(53100)"));
}

QString SqlDialect::toText(const QString& expr) const
{
    return QStringLiteral("CAST(%1 AS TEXT)").arg(expr);
}

QVariant SqlDialect::bindValue(const QVariant& value) const
{
    return datalayer::dateTimeAsText(value);
}

QString SqlDialect::inSubquery(const QString& expr, const QString& subquery) const
{
    return QStringLiteral("%1 IN (%2)").arg(expr, subquery);
}

QString SqlDialect::quoteIdentifier(const QString& name)
{
    // Doubles inner double quotes: a"b becomes "a""b".
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

std::optional<bool> SqlDialect::readRows(const QSqlDatabase&, const QString&, const QVariantList&, QStringList*,
                                         RowStore*, QString*, qint64*) const
{
    // The default can read nothing itself, so it runs nothing and leaves the statement to Qt SQL.
    return std::nullopt;
}
