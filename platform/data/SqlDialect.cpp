#include "platform/data/SqlDialect.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <vector>

namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString sqlString(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// One piece of a date pattern: a picture ("yyyy", "MM", ...) or literal text.
struct PatternPiece {
    bool picture;
    QString text;
};

std::vector<PatternPiece> splitPattern(const QString& pattern)
{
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
        if (pieces.empty() || pieces.back().picture)
            pieces.push_back({false, QString()});
        pieces.back().text += pattern.at(i);
        ++i;
    }
    return pieces;
}

// Dates and times travel as the 'yyyy-MM-dd HH:mm:ss' text the columns
// hold; on PostgreSQL the text is taken as a timestamp without any time
// zone shift (Qt would send a QDateTime as UTC with a zone).
QVariant dateTimeAsText(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? QVariant(dt.toString(kDateTimeFormat)) : QVariant();
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0)).toString(kDateTimeFormat)) : QVariant();
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return t.isValid() ? QVariant(t.toString(QStringLiteral("HH:mm:ss"))) : QVariant();
    }
    case QMetaType::Bool:
        return QVariant(value.toBool() ? 1 : 0);
    default:
        return value;
    }
}

class SqliteDialect final : public SqlDialect {
public:
    QString name() const override { return QStringLiteral("sqlite"); }

    QString columnType(ColType type) const override
    {
        switch (type) {
        case ColType::Identity:
            return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case ColType::Text:
        case ColType::LongText:
        case ColType::DateTime:
            return QStringLiteral("TEXT");
        case ColType::Money:
            return QStringLiteral("REAL");
        case ColType::Int:
            return QStringLiteral("INTEGER");
        case ColType::Blob:
            return QStringLiteral("BLOB");
        }
        return QStringLiteral("TEXT");
    }

    QString forUpdate() const override { return QString(); }

    QString now() const override { return QStringLiteral("datetime('now','localtime')"); }

    QString formatDate(const QString& expr, const QString& pattern) const override
    {
        // strftime has no two-digit year: that picture becomes a substring
        // of the four-digit one, the rest one strftime format.
        QStringList parts;
        QString format;
        auto flush = [&] {
            if (!format.isEmpty())
                parts << QStringLiteral("strftime(%1, %2)").arg(sqlString(format), expr);
            format.clear();
        };
        for (const PatternPiece& piece : splitPattern(pattern)) {
            if (!piece.picture) {
                QString lit = piece.text;
                lit.replace(QLatin1Char('%'), QLatin1String("%%"));
                format += lit;
            } else if (piece.text == QLatin1String("yy")) {
                flush();
                parts << QStringLiteral("substr(strftime('%Y', %1), 3, 2)").arg(expr);
            } else {
                static const QHash<QString, QString> map = {
                    {QStringLiteral("yyyy"), QStringLiteral("%Y")}, {QStringLiteral("MM"), QStringLiteral("%m")},
                    {QStringLiteral("dd"), QStringLiteral("%d")},   {QStringLiteral("HH"), QStringLiteral("%H")},
                    {QStringLiteral("mm"), QStringLiteral("%M")},   {QStringLiteral("ss"), QStringLiteral("%S")}};
                format += map.value(piece.text);
            }
        }
        flush();
        if (parts.isEmpty())
            return QStringLiteral("''");
        if (parts.size() == 1)
            return parts.first();
        return QLatin1Char('(') + parts.join(QLatin1String(" || ")) + QLatin1Char(')');
    }

    QString dateDiffDays(const QString& from, const QString& to) const override
    {
        return QStringLiteral("CAST(julianday(date(%2)) - julianday(date(%1)) AS INTEGER)").arg(from, to);
    }

    // SQLite's LIKE already ignores the case of ASCII letters.
    QString likeNoCase(const QString& expr, const QString& pattern) const override
    {
        return QStringLiteral("%1 LIKE %2").arg(expr, pattern);
    }

    QVariant bindValue(const QVariant& value) const override { return dateTimeAsText(value); }
};

class PostgresDialect final : public SqlDialect {
public:
    QString name() const override { return QStringLiteral("postgres"); }

    QString columnType(ColType type) const override
    {
        switch (type) {
        case ColType::Identity:
            return QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        case ColType::Text:
        case ColType::LongText:
            return QStringLiteral("text");
        case ColType::DateTime:
            return QStringLiteral("timestamp");
        case ColType::Money:
            return QStringLiteral("NUMERIC(19,4)");
        case ColType::Int:
            return QStringLiteral("integer");
        case ColType::Blob:
            return QStringLiteral("bytea");
        }
        return QStringLiteral("text");
    }

    QString forUpdate() const override { return QStringLiteral(" FOR UPDATE"); }

    QString now() const override { return QStringLiteral("LOCALTIMESTAMP(0)"); }

    QString formatDate(const QString& expr, const QString& pattern) const override
    {
        static const QHash<QString, QString> map = {
            {QStringLiteral("yyyy"), QStringLiteral("YYYY")}, {QStringLiteral("yy"), QStringLiteral("YY")},
            {QStringLiteral("MM"), QStringLiteral("MM")},     {QStringLiteral("dd"), QStringLiteral("DD")},
            {QStringLiteral("HH"), QStringLiteral("HH24")},   {QStringLiteral("mm"), QStringLiteral("MI")},
            {QStringLiteral("ss"), QStringLiteral("SS")}};
        QString format;
        for (const PatternPiece& piece : splitPattern(pattern)) {
            if (piece.picture) {
                format += map.value(piece.text);
                continue;
            }
            // Literal text is quoted unless it is only punctuation and
            // spaces, which to_char copies as they are.
            bool plain = true;
            for (QChar c : piece.text)
                if (c.isLetterOrNumber() || c == QLatin1Char('"') || c == QLatin1Char('\\'))
                    plain = false;
            if (plain) {
                format += piece.text;
            } else {
                QString lit = piece.text;
                lit.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
                lit.replace(QLatin1Char('"'), QLatin1String("\\\""));
                format += QLatin1Char('"') + lit + QLatin1Char('"');
            }
        }
        if (format.isEmpty())
            return QStringLiteral("''");
        return QStringLiteral("to_char(%1, %2)").arg(expr, sqlString(format));
    }

    QString dateDiffDays(const QString& from, const QString& to) const override
    {
        return QStringLiteral("(CAST(%2 AS date) - CAST(%1 AS date))").arg(from, to);
    }

    QString likeNoCase(const QString& expr, const QString& pattern) const override
    {
        return QStringLiteral("%1 ILIKE %2").arg(expr, pattern);
    }

    QVariant bindValue(const QVariant& value) const override { return dateTimeAsText(value); }
};

}  // namespace

const SqlDialect& SqlDialect::sqlite()
{
    static const SqliteDialect d;
    return d;
}

const SqlDialect& SqlDialect::postgres()
{
    static const PostgresDialect d;
    return d;
}

QString SqlDialect::toText(const QString& expr) const
{
    return QStringLiteral("CAST(%1 AS TEXT)").arg(expr);
}

QString SqlDialect::quoteIdentifier(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}
