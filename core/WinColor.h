#pragma once
// Colours are kept the way the program's settings and templates write them:
// one integer with blue in the high byte (0x00BBGGRR).
#include <QColor>
#include <QtGlobal>

inline QColor FromWinColor(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

inline quint32 ToWinColor(const QColor& colour)
{
    return quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
}
