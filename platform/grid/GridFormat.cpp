#include "platform/grid/GridFormat.h"

#include "platform/data/DataLayer.h"  // VariantToText: one rule for every value shown
#include "platform/text/NumberText.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <vector>

namespace grid {

QString valueText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString(QLatin1String(""));
    // A check cell holds -1 / 0; everything else reads as the data layer's
    // texts do.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    return VariantToText(value);
}

double toNumber(const QVariant& value, bool* ok)
{
    if (ok)
        *ok = false;
    if (!value.isValid() || value.isNull())
        return 0;
    if (value.typeId() == QMetaType::Bool) {
        if (ok)
            *ok = true;
        return value.toBool() ? -1 : 0;
    }
    if (IsNumericVariant(value)) {
        const double d = value.toDouble();
        if (ok)
            *ok = std::isfinite(d);
        return std::isfinite(d) ? d : 0;
    }
    if (value.typeId() != QMetaType::QString)
        return 0;
    const QString s = value.toString().trimmed();
    if (s.isEmpty())
        return 0;
    // Plain decimal numbers only: digits, one point, a sign and an exponent.
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || u == '.' || u == '-' || u == '+' || u == 'e' || u == 'E'))
            return 0;
    }
    bool good = false;
    const double d = QLocale::c().toDouble(s, &good);
    if (!good || !std::isfinite(d))
        return 0;
    if (ok)
        *ok = true;
    return d;
}

} // namespace grid
