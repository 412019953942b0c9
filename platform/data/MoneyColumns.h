#pragma once
// Money and quantity columns (ColType::Money): what they keep of a figure.
// Both engines keep four places; each keeps figures up to its own largest
// (SqlDialect::largestMoneyText): SQLite's REAL up to what a double holds
// exactly at four places, PostgreSQL's NUMERIC(19,4) up to its fifteen
// integer digits. A figure beyond is refused in words before anything is
// stored, so the same figure is never stored on one path and refused on
// another, nor rounded in silence.

#include "platform/text/Decimal.h"

#include <QString>
#include <QVariant>

#include <optional>

class SqlDialect;

inline constexpr int kMoneyPlaces = 4;

// The figure as a Money column keeps it: rounded half away from zero at its
// four places, as NUMERIC(19,4) rounds; the save stores this on both engines.
Decimal MoneyAsStored(const Decimal& value);

// A figure read (from a field, a bound value; none: NULL or no number) as
// a Money column keeps it, none counting as 0. Quantities are compared this
// way, by their digits at the four places, never within a tolerance.
Decimal MoneyAsStoredOrZero(const std::optional<Decimal>& value);

// A typed text, read by the one reader of typed figures (Decimal::fromTyped),
// as a Money column keeps it: none when it is empty or no number.
std::optional<Decimal> TypedMoney(const QString& typed);
// The same, 0 when it is empty or no number.
Decimal TypedMoneyOrZero(const QString& typed);
// The same as a bound value: NULL when it is empty or no number.
QVariant TypedMoneyParameter(const QString& typed);

// The largest figure the dialect's Money columns keep.
Decimal LargestMoney(const SqlDialect& dialect);

// Whether the engine keeps the figure (rounded to four places) exactly.
bool MoneyFits(const Decimal& value, const SqlDialect& dialect);

// The figure (none: no number) as the dialect's Money columns store it;
// none when it is none or past the largest they keep.
std::optional<Decimal> MoneyKept(const std::optional<Decimal>& value, const SqlDialect& dialect);

// The words that follow a figure the engine cannot keep, naming the largest
// it keeps: "太大，嵌入式数据库（SQLite）能准确保存的数量、单价和金额最大为99999999999.9999".
QString MoneyTooLargeText(const SqlDialect& dialect);
