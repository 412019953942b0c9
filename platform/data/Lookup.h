#pragma once
// How a look-up or a check of the database ended, said in its result: the
// value found, none, a refusal with its words (the check found something
// against what the caller is about to do), or a failure with its words (a
// statement or the connection failed). The words travel in the result, so
// a caller tests kind() and shows words(); it never reads the connection's
// error text, nor tells a refusal from a value by its text.
//
// Which outcome type to use where:
// - a look-up (a name, a number drawn, a count, a flow) returns Lookup<T>:
//   found(), none() when there is nothing (no such row), or failed();
// - a check (is a row still there, is a name free, is a right granted, are
//   the rows a write names held) returns Check: passed(), refused() with
//   the words for the user, or failed();
// - a write, a function that holds a transaction, returns WriteResult
//   (core/WriteResult.h); inside one, WriteResult::heed takes a Lookup or
//   Check it made on the way.
//
// A value is read only from a look-up that found one: value() ends the
// program on any other (a fault of the caller, never a value made up);
// valueOr() names what stands in for it. A caller to whom nothing found is
// as much a "no" as a refusal turns none into words once, with orRefused(),
// and then has a value or words to show. A window shows how a look-up ended
// with FoundOrShown or PassedOrShown (core/DataAccess.h).

#include "platform/data/DataLayer.h"

#include <QString>

#include <type_traits>
#include <utility>
#include <variant>

enum class LookupKind { Found, None, Refused, Failed };

template <class T>
class [[nodiscard]] Lookup {
public:
    static Lookup found(T value)
    {
        Lookup result(LookupKind::Found);
        result.m_value = std::move(value);
        return result;
    }
    static Lookup none() { return Lookup(LookupKind::None); }
    static Lookup refused(QString words) { return Lookup(LookupKind::Refused, std::move(words)); }
    static Lookup failed(QString words) { return Lookup(LookupKind::Failed, std::move(words)); }
    // A failure on connection: its statement's reason as the words.
    static Lookup failedOn(const ConnectionObject& connection) { return failed(connection.firstErrorText()); }
    // Another look-up's none, refusal or failure, carried on by a caller
    // of another value type (never a found one: that has a value to give).
    template <class U>
    static Lookup carried(const Lookup<U>& other)
    {
        if (other.isFound()) [[unlikely]]
            qFatal("Lookup::carried() of a look-up that found a value");
        return Lookup(other.kind(), other.words());
    }

    LookupKind kind() const { return m_kind; }
    bool isFound() const { return m_kind == LookupKind::Found; }
    bool isNone() const { return m_kind == LookupKind::None; }
    bool isRefused() const { return m_kind == LookupKind::Refused; }
    bool isFailed() const { return m_kind == LookupKind::Failed; }
    // The value; only when found. Read on any other outcome it ends the
    // program: a caller that went on would work with a value nobody found.
    const T& value() const
    {
        if (!isFound()) [[unlikely]]
            qFatal("Lookup::value() read on a look-up that found no value");
        return m_value;
    }
    // The value when found, otherwise fallback.
    T valueOr(T fallback) const { return isFound() ? m_value : std::move(fallback); }
    // The refusal's or the failure's words; empty otherwise.
    const QString& words() const { return m_words; }
    // The value or the words: this look-up, none refused in words.
    Lookup orRefused(const QString& words) const
    {
        return isNone() ? refused(words) : *this;
    }

private:
    explicit Lookup(LookupKind kind, QString words = QString()) : m_kind(kind), m_words(std::move(words)) {}

    LookupKind m_kind;
    T m_value{};
    QString m_words;
};

// A check: passed (LookupKind::None: nothing against), refused or failed.
class [[nodiscard]] Check : public Lookup<std::monostate> {
public:
    Check(const Lookup<std::monostate>& other) : Lookup<std::monostate>(other) {}  // NOLINT: one type
    static Check passed() { return Lookup<std::monostate>::none(); }
    bool hasPassed() const { return isNone(); }
    template <class U>
    static Check carried(const Lookup<U>& other)
    {
        return Lookup<std::monostate>::carried(other);
    }
};

// The first row a query finds, made into a value by read (handed the
// recordset on that row): found; none when the query finds no row; failed
// with the reason when it cannot be opened.
template <class Read>
auto LookUpRow(ConnectionObject& connection, const QString& sql, const QVariantList& values, const Read& read)
    -> Lookup<std::invoke_result_t<const Read&, RecordsetObject&>>
{
    using Value = std::invoke_result_t<const Read&, RecordsetObject&>;
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(sql, values))
        return Lookup<Value>::failedOn(connection);
    if (!rs.hasRow())
        return Lookup<Value>::none();
    return Lookup<Value>::found(read(rs));
}
