// The procedure 更新库存: one stock movement of a batch.
//
// Parameters by position: RETURN, @操作类型 ("IN" or "OUT"), @公司编号,
// @仓库编号, @商品编号, @发票号 (the batch), @数量 (the positive amount
// moved), @单价 (the movement's unit price).
//
// RETURN 0: posted. RETURN 2: an OUT larger than the batch holds; nothing
// changed. Anything else that goes wrong fails the call, so the caller
// rolls back and shows the reason.
//
// The batch row is locked while it changes (FOR UPDATE on PostgreSQL; on
// SQLite the caller's transaction holds the write lock), so concurrent
// issues from one batch cannot take it below zero.
//
// Unit price: an IN into a batch that holds stock makes the batch's price
// the quantity-weighted average of what it held and what comes in; an IN
// into an empty or new batch takes the movement's price; an OUT leaves the
// price as it is.
#include "database/StockPosting.h"

#include "platform/data/Procedures.h"
#include "platform/data/SqlDialect.h"

namespace {

constexpr int kPosted = 0;
constexpr int kShort = 2;

// Quantities and prices keep four decimals; worked out as whole
// ten-thousandths, exactly.
constexpr int kPlaces = 4;
__int128 unitsOf(const Decimal& value) { return value.toUnits(kPlaces).value_or(0); }
QVariant fromUnits(__int128 units) { return Decimal::fromUnits(units, kPlaces).toParameter(); }

// a / b rounded half away from zero (b > 0).
__int128 roundedDivision(__int128 a, __int128 b)
{
    const __int128 q = a / b;
    const __int128 r = a % b;
    if (r == 0)
        return q;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    return twice >= b ? q + (a < 0 ? -1 : 1) : q;
}

// A bound number: a number, or text holding one. *empty when NULL or "".
bool readNumber(const QVariant& value, Decimal* out, bool* empty)
{
    // A number's text is never blank: only other values are written out to
    // see whether they are (the amounts of a posting arrive as numbers).
    const int type = value.metaType().id();
    const bool number = type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int
                        || type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong;
    *empty = value.isNull() || (!number && VariantToText(value).trimmed().isEmpty());
    if (*empty) {
        *out = Decimal();
        return true;
    }
    const std::optional<Decimal> d = Decimal::fromVariant(value);
    if (!d || !PostableAmount(*d))
        return false;
    *out = *d;
    return true;
}

// The key columns hold '' for an empty value: a null text would bind NULL.
QString keyText(const QVariant& value)
{
    const QString text = VariantToText(value);
    return text.isNull() ? QStringLiteral("") : text;
}

bool postStock(ProcedureCall& call)
{
    if (call.params.size() != 8)
        return call.fail(QStringLiteral("更新库存: 需要 8 个参数"));
    const QString operation = VariantToText(call.params.at(1)).trimmed();
    const QString company = keyText(call.params.at(2));
    const QString warehouse = keyText(call.params.at(3));
    const QString goods = keyText(call.params.at(4));
    const QString batch = keyText(call.params.at(5));  // NULL is the empty batch

    const bool in = operation == QLatin1String("IN");
    if (!in && operation != QLatin1String("OUT"))
        return call.fail(QStringLiteral("更新库存: 未知的操作类型 \"%1\"").arg(operation));
    if (warehouse.isEmpty() || goods.isEmpty())
        return call.fail(QStringLiteral("更新库存: 仓库编号或商品编号为空"));

    Decimal quantity;
    Decimal price;
    bool empty = false;
    if (!readNumber(call.params.at(6), &quantity, &empty) || empty)
        return call.fail(QStringLiteral("更新库存: 数量无效 \"%1\"").arg(VariantToText(call.params.at(6))));
    if (quantity.isNegative())
        return call.fail(QStringLiteral("更新库存: 数量不能为负数 (%1)").arg(VariantToText(call.params.at(6))));
    if (!readNumber(call.params.at(7), &price, &empty))
        return call.fail(QStringLiteral("更新库存: 单价无效 \"%1\"").arg(VariantToText(call.params.at(7))));
    const __int128 moved = unitsOf(quantity);
    const __int128 priceUnits = unitsOf(price);

    ConnectionObject& db = call.connection;
    const StockKey stockKey{company, warehouse, goods, batch};
    const QVariantList key{company, warehouse, goods, batch};
    std::optional<StockHeld> row = LockStockRow(db, stockKey);
    if (!row)
        return call.fail(QString());

    if (!in) {
        if (!row->exists) {
            call.params[0] = kShort;
            return true;
        }
        const __int128 held = unitsOf(row->quantity);
        if (held < moved) {
            call.params[0] = kShort;
            return true;
        }
        if (!db.execute(QStringLiteral("UPDATE 库存信息 SET 数量 = ? "
                                       "WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?"),
                        QVariantList{fromUnits(held - moved)} + key))
            return call.fail(QString());
        call.params[0] = kPosted;
        return true;
    }

    if (!row->exists) {
        // A new batch. Of two callers creating it at once, the second waits
        // for the first and then finds its row.
        if (!db.execute(QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                                       "VALUES (?, ?, ?, ?, 0, ?) "
                                       "ON CONFLICT (公司编号, 仓库编号, 商品编号, 发票号) DO NOTHING"),
                        key + QVariantList{fromUnits(priceUnits)}))
            return call.fail(QString());
        row = LockStockRow(db, stockKey);
        if (!row)
            return call.fail(QString());
        if (!row->exists)
            return call.fail(QStringLiteral("更新库存: 库存记录无法建立"));
    }
    const __int128 held = unitsOf(row->quantity);
    const __int128 heldPrice = unitsOf(row->price);
    const __int128 total = held + moved;
    __int128 newPrice = heldPrice;
    if (moved > 0) {
        if (held <= 0)
            newPrice = priceUnits;
        else
            newPrice = roundedDivision(held * heldPrice + moved * priceUnits, total);
    }
    if (!db.execute(QStringLiteral("UPDATE 库存信息 SET 数量 = ?, 单价 = ? "
                                   "WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?"),
                    QVariantList{fromUnits(total), fromUnits(newPrice)} + key))
        return call.fail(QString());
    call.params[0] = kPosted;
    return true;
}

}  // namespace

bool PostableAmount(const Decimal& amount)
{
    static const Decimal largest = Decimal::fromUnits(100000000000000, 0);  // 1e14
    return amount.abs() <= largest;
}

bool StockKeyBefore(const StockKey& a, const StockKey& b)
{
    for (const auto part : {&StockKey::company, &StockKey::warehouse, &StockKey::goods, &StockKey::batch})
        if (const int c = QString::compare(a.*part, b.*part); c != 0)
            return c < 0;
    return false;
}

std::optional<StockHeld> LockStockRow(ConnectionObject& connection, const StockKey& key)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(QStringLiteral("SELECT 数量, 单价 FROM 库存信息 "
                                "WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?")
                     + connection.dialect().forUpdate(),
                 {keyText(key.company), keyText(key.warehouse), keyText(key.goods), keyText(key.batch)}))
        return std::nullopt;
    StockHeld held;
    held.exists = rs.hasRow();
    if (held.exists) {
        held.quantity = rs.decimal(0).value_or(Decimal());
        held.price = rs.decimal(1).value_or(Decimal());
    }
    return held;
}

WB_PROCEDURE("更新库存", postStock);
