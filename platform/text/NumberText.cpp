#include "platform/text/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

QString NumberToText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == 0)
        return QStringLiteral("0");

    // The value's significant digits (at most 17) and decimal exponent, as
    // d.ddd x 10^exponent.
    char digits[32];
    int n = 0;
    int exponent = 0;
    bool negative = false;
    const auto take = [&](const char* text, const char* end) {
        const char* ePlace = std::find(text, end, 'e');
        negative = *text == '-';
        n = 0;
        for (const char* p = text + (negative ? 1 : 0); p < ePlace && n < int(sizeof digits); ++p)
            if (*p != '.')
                digits[n++] = *p;
        if (ePlace != end)
            std::from_chars(ePlace + (ePlace[1] == '+' ? 2 : 1), end, exponent);
    };
    // The shortest digits that read back as the value: when there are at
    // most 13 of them they are the value rounded to 13 digits (the value
    // lies far closer to them than half a step of the 13th digit), found
    // without the exact decimal expansion the rounding below needs. Not so
    // for the tiny subnormal numbers, whose steps are far coarser.
    char text[48];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    if (ec == std::errc() && std::isnormal(value))
        take(text, end);
    if (n == 0 || n > 13) {
        // 13 significant digits, rounded, as d.dddddddddddde±x.
        const QByteArray rounded = QString::number(value, 'e', 12).toLatin1();
        take(rounded.constData(), rounded.constData() + rounded.size());
    }
    while (n > 1 && digits[n - 1] == '0')
        --n;

    char out[64];
    int length = 0;
    const auto put = [&](char c) { out[length++] = c; };
    const auto putDigits = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            put(digits[i]);
    };
    if (negative)
        put('-');
    if (exponent >= -4 && exponent < 15) {
        if (exponent >= n - 1) {
            putDigits(0, n);
            for (int i = 0; i < exponent - (n - 1); ++i)
                put('0');
        } else if (exponent >= 0) {
            putDigits(0, exponent + 1);
            put('.');
            putDigits(exponent + 1, n);
        } else {
            put('0');
            put('.');
            for (int i = 0; i < -exponent - 1; ++i)
                put('0');
            putDigits(0, n);
        }
    } else {
        put(digits[0]);
        if (n > 1) {
            put('.');
            putDigits(1, n);
        }
        put('E');
        put(exponent < 0 ? '-' : '+');
        const int magnitude = std::abs(exponent);
        if (magnitude >= 100)
            put(char('0' + magnitude / 100));
        put(char('0' + magnitude / 10 % 10));
        put(char('0' + magnitude % 10));
    }
    return QString::fromLatin1(out, length);
}

bool IsNumericVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}
