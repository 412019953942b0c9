#pragma once
#include <QString>
#include <QVariant>

// A number as text: its shortest form with at most 13 significant digits,
// in plain decimal notation when 1e-4 <= |value| < 1e15 ("0.3", "-12.5",
// "100"), otherwise as mantissa and exponent ("1E+20", "1.5E-05").
QString NumberToText(double value);

// True when the value holds a number (not a text that looks like one).
bool IsNumericVariant(const QVariant& value);

// Formats a number with a number format: "0" and "#" digit placeholders,
// "." decimal point, "," thousands separator between integer placeholders,
// "%" (value times 100), literal characters, "\\x" and "..." for literal
// text, and up to three sections "positive;negative;zero". The integer part
// shows at least as many digits as it has "0" placeholders; the fraction is
// rounded (half away from zero, on the 15 significant digits the user
// reads: 1.005 gives 1.01) to its placeholder count and keeps at least as
// many digits as it has placeholders up to its last "0". A decimal point
// with no digit after it is left out ("0#." shows 13, not "13.").
// Returns a null QString when the format has no digit placeholder: the
// caller then shows the value's own text. Grids and reports both format
// through here, so a grid and its printout round alike.
QString FormatNumber(double value, const QString& format);

// The fraction digits a number format shows a value with (its positive
// section's, or the negative section's for a negative value when there is
// one; a percent format two more, of the value itself); -1 when the format
// has no digit placeholder.
int NumberFormatPlaces(const QString& format, bool negative = false);

// For adding shown figures fast: the places of a format that shows a number
// as its digits alone ("0.00", "#,##0.00", "0#.##": one section, no
// percent, no literal text), -1 for any other format.
int PlainNumberFormatPlaces(const QString& format);

// A double's figure as a format of `places` places shows it (its 15
// significant digits rounded half away from zero, as FormatNumber does), in
// units of 10^-places (10.005 with 2 places: 1001). False when the value is
// not finite or the figure does not fit.
bool ShownUnits(double value, int places, qint64* units);
