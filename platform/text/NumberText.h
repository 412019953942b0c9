#pragma once
#include <QString>
#include <QVariant>

// A number as text: its shortest form with at most 13 significant digits,
// in plain decimal notation when 1e-4 <= |value| < 1e15 ("0.3", "-12.5",
// "100"), otherwise as mantissa and exponent ("1E+20", "1.5E-05").
QString NumberToText(double value);

// True when the value holds a number (not a text that looks like one).
bool IsNumericVariant(const QVariant& value);
