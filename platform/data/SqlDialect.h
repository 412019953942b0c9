#pragma once
// The engine-specific pieces of SQL, one class per engine.
//
// All SQL is written once for both engines; what cannot be written the same
// way (column types, row locks, the current time, date formatting, day
// differences, case-insensitive matching, how a date binds) is asked of the
// connection's dialect: connection.dialect().forUpdate() and so on. The
// expression helpers return SQL text around the expression they are given
// (a column or a "?"), never values.

#include <QString>
#include <QVariant>

// Column kinds of the schema.
enum class ColType {
    Identity,  // the ID column: INTEGER PRIMARY KEY AUTOINCREMENT / identity
    Text,      // short text
    LongText,  // unbounded text
    Money,     // money and quantities: REAL / NUMERIC(19,4)
    Int,       // numbers, flags and states (never boolean)
    DateTime,  // 'yyyy-MM-dd HH:mm:ss' text / timestamp
    Blob       // BLOB / bytea
};

class SqlDialect {
public:
    virtual ~SqlDialect() = default;

    static const SqlDialect& sqlite();
    static const SqlDialect& postgres();

    // "sqlite" or "postgres".
    virtual QString name() const = 0;

    // The column type (with the key clause for Identity).
    virtual QString columnType(ColType type) const = 0;

    // Appended to a SELECT that locks the rows it reads: " FOR UPDATE" on
    // PostgreSQL, "" on SQLite (the transaction holds the write lock).
    virtual QString forUpdate() const = 0;

    // The server's local date and time as an expression.
    virtual QString now() const = 0;

    // expr (a date-time column or parameter) as text in a Qt-style pattern
    // made of yyyy, yy, MM, dd, HH, mm, ss and literal characters, such as
    // "yyyy-MM-dd" or "yyMMdd".
    virtual QString formatDate(const QString& expr, const QString& pattern) const = 0;
    QString dateText(const QString& expr) const { return formatDate(expr, QStringLiteral("yyyy-MM-dd")); }
    QString dateTimeText(const QString& expr) const
    {
        return formatDate(expr, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    // expr converted to text.
    virtual QString toText(const QString& expr) const;

    // The number of day boundaries from `from` to `to` (negative when `to`
    // is earlier), as DATEDIFF(day, from, to) counts them.
    virtual QString dateDiffDays(const QString& from, const QString& to) const = 0;

    // A condition: expr matches the LIKE pattern without regard to case.
    virtual QString likeNoCase(const QString& expr, const QString& pattern) const = 0;

    // The value as it is bound to a parameter: dates and times as the
    // column stores them, bools as 0/1.
    virtual QVariant bindValue(const QVariant& value) const = 0;

    // An identifier quoted for the server ("..." with inner quotes doubled).
    static QString quoteIdentifier(const QString& name);
};
