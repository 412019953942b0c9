#pragma once
// Cell texts of the grid object: how a cell value becomes text and how a
// text is read as a number. Number formats (a column's ColFormat) are
// FormatNumber's, colours FromWinColor's.

#include <QString>
#include <QVariant>

namespace grid {

// The text of a cell value: a boolean "-1" or "0", anything else as
// VariantToText of the data layer gives it (NULL "", numbers in their
// shortest form with at most 13 significant digits, dates as
// "yyyy-MM-dd HH:mm:ss").
QString valueText(const QVariant& value);

// A value or text read as a number: numeric values as they are, texts only
// when the whole text (blanks around it allowed) is a decimal number.
// ok tells whether it was one.
double toNumber(const QVariant& value, bool* ok = nullptr);

} // namespace grid
