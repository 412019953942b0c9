/*
 * Keeps one process-wide, mutex-guarded list of named text functions and hands out copies of it.
 * TranslationOf calls a function on each single character of the basic plane to build a from/to
 * character translation.
 */
#include "platform/data/SqlFunctions.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
struct TextFunctionRegistry {
    QMutex lock;
    QList<SqlTextFunctionEntry> entries;
};

TextFunctionRegistry& textFunctions()
{
    // A function-local static, built on first use; C++ makes that first construction thread-safe.
    static TextFunctionRegistry r;
    return r;
}
}  // namespace

void RegisterSqlTextFunction(const QString& name, SqlTextFunction function)
{
    TextFunctionRegistry& r = textFunctions();
    QMutexLocker locker(&r.lock);
    // Names match without case, so a second registration keeps the first spelling and place and
    // swaps only the routine.
    for (SqlTextFunctionEntry& e : r.entries)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) {
            e.function = std::move(function);
            return;
        }
    r.entries.append({name, std::move(function)});
}

QList<SqlTextFunctionEntry> RegisteredSqlTextFunctions()
{
    TextFunctionRegistry& r = textFunctions();
    QMutexLocker locker(&r.lock);
    // Returns a copy taken under the lock, so callers iterate without holding it.
    return r.entries;
}

CharacterTranslation TranslationOf(const SqlTextFunction& function)
{
    CharacterTranslation t;
    // Characters outside the basic plane pass through: the functions only
    // change characters of the basic plane.
    for (char32_t u = 1; u <= 0xFFFF; ++u) {
        // The space is trimmed by the functions, and lone surrogate code units are not characters,
        // so both are skipped.
        if (u == u' ' || (u >= 0xD800 && u <= 0xDFFF))
            continue;
        const QChar c{char16_t(u)};
        const QString out = function(QString(c));
        // Results that are empty, longer than one character or unchanged are left out of the
        // translation.
        if (out.size() == 1 && out[0] != c) {
            t.from += c;
            t.to += out[0];
        }
    }
    return t;
}
