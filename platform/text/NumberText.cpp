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

    QString digits;
    int exponent = 0;
    bool negative = false;
    // The shortest digits that read back as the value: when there are at
    // most 13 of them they are the value rounded to 13 digits (the value
    // lies far closer to them than half a step of the 13th digit), found
    // without the exact decimal expansion the rounding below needs. Not so
    // for the tiny subnormal numbers, whose steps are far coarser.
    char shortest[32];
    const auto [end, ec] = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific);
    const char* ePlace = ec == std::errc() && std::isnormal(value) ? std::find(shortest, end, 'e') : end;
    if (ePlace != end) {
        negative = shortest[0] == '-';
        for (const char* p = shortest + (negative ? 1 : 0); p < ePlace; ++p)
            if (*p != '.')
                digits += QLatin1Char(*p);
        std::from_chars(ePlace + (ePlace[1] == '+' ? 2 : 1), end, exponent);
    }
    if (digits.size() == 0 || digits.size() > 13) {
        // 13 significant digits, rounded, as d.dddddddddddde±x.
        const QString e = QString::number(value, 'e', 12);
        const qsizetype ePos = e.indexOf(QLatin1Char('e'));
        negative = e.startsWith(QLatin1Char('-'));
        digits = e.left(ePos);
        digits.remove(QLatin1Char('-'));
        digits.remove(QLatin1Char('.'));
        exponent = e.mid(ePos + 1).toInt();
    }
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    const qsizetype n = digits.size();

    QString out;
    if (exponent >= -4 && exponent < 15) {
        if (exponent >= n - 1)
            out = digits + QString(exponent - (n - 1), QLatin1Char('0'));
        else if (exponent >= 0)
            out = digits.left(exponent + 1) + QLatin1Char('.') + digits.mid(exponent + 1);
        else
            out = QLatin1String("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else {
        out = digits.left(1);
        if (n > 1)
            out += QLatin1Char('.') + digits.mid(1);
        out += QLatin1Char('E');
        out += QLatin1Char(exponent < 0 ? '-' : '+');
        out += QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    }
    return negative ? QLatin1Char('-') + out : out;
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
