#pragma once
// Colours as the program's settings, templates and grids keep them: one
// integer with blue in the high byte (0x00BBGGRR).

#include <QColor>
#include <QtGlobal>

// The colour of a value. Values with the high bit set are system colours
// (0x80000000 + index) and give the classic system colours.
QColor FromWinColor(quint32 value);

// The value of a colour (0x00BBGGRR).
quint32 ToWinColor(const QColor& colour);
