#include "platform/data/MoneyColumns.h"

#include "platform/data/SqlDialect.h"

Decimal MoneyAsStored(const Decimal& value) { return value.roundedTo(kMoneyPlaces); }

Decimal LargestMoney(const SqlDialect& dialect)
{
    return Decimal::fromText(dialect.largestMoneyText()).value_or(Decimal());
}

bool MoneyFits(const Decimal& value, const SqlDialect& dialect)
{
    return MoneyAsStored(value).abs() <= LargestMoney(dialect);
}

QString MoneyTooLargeText(const SqlDialect& dialect) { return QStringLiteral("太大，") + dialect.largestMoneyWords(); }
