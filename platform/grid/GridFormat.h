#pragma once
// Cell texts of the grid object: how a cell value becomes text, how a text
// is read as a number, Visual Basic style number formats (the ColFormat of a
// column) and Windows colour values.

#include <QColor>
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

// Formats a number with a Visual Basic style number format: "0" and "#"
// digit placeholders, "." decimal point, "," thousands separator between
// integer placeholders, "%" (value times 100), literal characters, "\x" and
// "..." for literal text, and up to three sections "positive;negative;zero".
// The integer part shows at least as many digits as it has "0" placeholders;
// the fraction is rounded to its placeholder count and keeps at least as many
// digits as it has placeholders up to its last "0". A decimal point with no
// digit after it is left out ("0#." shows 13, not "13.").
// Returns a null QString when the format has no digit placeholder: the caller
// then shows the value's own text.
QString formatNumber(double value, const QString& format);

// A Windows colour value (0x00BBGGRR); values with the high bit set are
// system colours (0x80000000 + index) and give the classic system colours.
QColor colorFromWin(quint32 value);
// The Windows colour value of a colour (0x00BBGGRR).
quint32 colorToWin(const QColor& color);

} // namespace grid
