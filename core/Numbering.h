#pragma once
// Numbers for new rows (documents, flows, master data, assets): a prefix
// followed by the next tail of the server's number series, zero-padded to a
// fixed width, and made unique against the column the number goes into.
//
// A failed look-up never hands out a number: every routine here reports a
// failure, with its reason in the result (Lookup), and the caller rolls
// back and shows it.

#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"

#include <QString>

// The width used when the caller gives none.
inline constexpr int kDefaultNumberDigits = 4;

// The next tail of the series (key, prefix) from the procedure 生成尾号:
// 1 for a new series, one more at every call. Failed when the call fails
// or answers no tail.
Lookup<qint64> DrawNumberTail(ConnectionObject& connection, const QString& key, const QString& prefix);

// The tail written with exactly `digits` digits: zeros in front when it is
// shorter, only its last digits when it is longer (1000 with 3 digits gives
// "000"). No digits give "".
QString PadNumberTail(qint64 tail, int digits);

// prefix + the next tail of the series (key, prefix) padded to `digits`
// digits (kDefaultNumberDigits when digitsGiven is false). With check set,
// a number already in table.column is skipped and the next tail tried;
// without it, table and column are not used.
//
// Found: the number. Failed, with the reason as its words, when 生成尾号
// fails, when the uniqueness look-up fails, when table or column is no
// plain name, and when every number of the width is taken: the tail wraps
// at 10^digits, so after 10^digits draws in one call every number has been
// tried once.
Lookup<QString> MakeNewNumber(ConnectionObject& connection, const QString& key, const QString& prefix, int digits,
                              bool digitsGiven, const QString& table, bool check, const QString& column);

// MakeNewNumber on gConnection.
Lookup<QString> MakeNewNumber(const QString& key, const QString& prefix, int digits, bool digitsGiven,
                              const QString& table, bool check, const QString& column);

// Whether value is in table.column: found true for a row whose column,
// trimmed, is not empty. Failed, with the reason, when the look-up fails
// or table or column is no plain name (letters, digits, "_"): a caller
// takes a failure as no answer, never as "free" (no number reused, no row
// deleted that may be in use).
Lookup<bool> ValueExists(ConnectionObject& connection, const QString& table, const QString& column,
                         const QString& value);

// True when name can go into SQL text as a table or column name: letters
// (Chinese included), digits and "_", not starting with a digit.
bool IsPlainSqlName(const QString& name);
