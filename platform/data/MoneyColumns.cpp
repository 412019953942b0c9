/*
 * Figures that are read, typed or bound all go through MoneyAsStored, so each keeps the four
 * places a Money column does. MoneyFits and MoneyKept test that rounded figure against the
 * dialect's largest, which is read from the dialect's own text.
 */
#include "platform/data/MoneyColumns.h"

#include "platform/data/SqlDialect.h"

Decimal MoneyAsStored(const Decimal& value) { return value.roundedTo(kMoneyPlaces); }

Decimal MoneyAsStoredOrZero(const std::optional<Decimal>& value) { return MoneyAsStored(value.value_or(Decimal())); }

std::optional<Decimal> TypedMoney(const QString& typed)
{
    const std::optional<Decimal> value = Decimal::fromTyped(typed);
    return value ? std::optional<Decimal>(MoneyAsStored(*value)) : std::nullopt;
}

Decimal TypedMoneyOrZero(const QString& typed) { return MoneyAsStoredOrZero(Decimal::fromTyped(typed)); }

QVariant TypedMoneyParameter(const QString& typed)
{
    const std::optional<Decimal> value = TypedMoney(typed);
    return value ? value->toParameter() : QVariant();
}

Decimal LargestMoney(const SqlDialect& dialect)
{
    // Where that text does not read as a number, the largest is Decimal(), so only zero fits.
    return Decimal::fromText(dialect.largestMoneyText()).value_or(Decimal());
}

bool MoneyFits(const Decimal& value, const SqlDialect& dialect)
{
    // The figure is rounded before the test. With a largest of 99999999999.9999, the figure
    // 99999999999.99994 fits, but 99999999999.99995 rounds up to 100000000000 and does not.
    return MoneyAsStored(value).abs() <= LargestMoney(dialect);
}

std::optional<Decimal> MoneyKept(const std::optional<Decimal>& value, const SqlDialect& dialect)
{
    if (!value || !MoneyFits(*value, dialect))
        return std::nullopt;
    return MoneyAsStored(*value);
}

QString MoneyTooLargeText(const SqlDialect& dialect) { return QStringLiteral("太大，") + dialect.largestMoneyWords(); }
