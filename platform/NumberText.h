#pragma once
#include <QString>

// A number as text: its shortest form with at most 13 significant digits,
// in plain decimal notation when 1e-4 <= |value| < 1e15 ("0.3", "-12.5",
// "100"), otherwise as mantissa and exponent ("1E+20", "1.5E-05").
QString NumberToText(double value);
