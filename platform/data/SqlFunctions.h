#pragma once
// Text functions of the program that its SQL calls by name, such as the
// pinyin initials a staff search compares. The program defines them above
// the data layer and registers them here once, before connections open.
//
// Such a function maps every character of its argument on its own, one
// character to one character, after leading and trailing spaces are
// dropped; NULL gives NULL. SQLite calls the registered routine itself on
// every connection it opens. PostgreSQL cannot call into the program, so it
// gets the same function as a character translation made from the routine
// (one entry for every character the routine changes) among the functions a
// database is given once (SqlDialect::serverFunctions()).

#include <QList>
#include <QString>

#include <functional>

using SqlTextFunction = std::function<QString(const QString&)>;

struct SqlTextFunctionEntry {
    QString name;  // as the SQL calls it; plain letters, digits and "_"
    SqlTextFunction function;
};

// Registers (or replaces) the function of that name.
void RegisterSqlTextFunction(const QString& name, SqlTextFunction function);

// Every registered function, in the order of registration.
QList<SqlTextFunctionEntry> RegisteredSqlTextFunctions();

// The function as a character translation: every character other than the
// space (which is trimmed) that the routine turns into another single
// character, in `from`, and what it becomes, at the same place in `to`.
struct CharacterTranslation {
    QString from;
    QString to;
};
CharacterTranslation TranslationOf(const SqlTextFunction& function);
