// The procedure 更新库存: one stock movement of a batch.
//
// Parameters by position: RETURN, @操作类型 ("IN" or "OUT"), @公司编号,
// @仓库编号, @商品编号, @发票号 (the batch), @数量 (the positive amount
// moved), @单价 (the movement's unit price).
//
// RETURN 0: posted. RETURN 2: an OUT larger than the batch holds; nothing
// changed. RETURN 3: an IN that would carry the batch's quantity or its
// amount (quantity x unit price) past the largest figure the database
// keeps (MoneyColumns.h); nothing changed. Anything else that goes wrong
// fails the call, so the caller rolls back and shows the reason.
//
// The batch row is locked while it changes (FOR UPDATE on PostgreSQL; on
// SQLite the caller's transaction holds the write lock), so concurrent
// issues from one batch cannot take it below zero.
//
// Unit price: an IN into a batch that holds stock makes the batch's price
// the quantity-weighted average of what it held and what comes in, rounded
// half away from zero at four places; an IN into an empty or new batch
// takes the movement's price; an OUT leaves the price as it is. Worked out
// on the figures' digits, so no product overflows and nothing is rounded
// but the average.
#include "database/StockPosting.h"

#include "platform/data/MoneyColumns.h"
#include "platform/data/Procedures.h"
#include "platform/data/SqlDialect.h"

namespace {

constexpr int kPosted = 0;
constexpr int kShort = 2;
constexpr int kBeyondLargest = 3;

// A bound number: a number, or text holding one, as its money column keeps
// it (four places). *empty when NULL or "". false when it is no number or
// more than the database keeps.
bool readNumber(const QVariant& value, const SqlDialect& dialect, Decimal* out, bool* empty)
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
    const std::optional<Decimal> d = MoneyKept(Decimal::fromVariant(value), dialect);
    if (!d)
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

    ConnectionObject& db = call.connection;
    const SqlDialect& dialect = db.dialect();
    Decimal quantity;
    Decimal price;
    bool empty = false;
    if (!readNumber(call.params.at(6), dialect, &quantity, &empty) || empty)
        return call.fail(QStringLiteral("更新库存: 数量无效 \"%1\"").arg(VariantToText(call.params.at(6))));
    if (quantity.isNegative())
        return call.fail(QStringLiteral("更新库存: 数量不能为负数 (%1)").arg(VariantToText(call.params.at(6))));
    if (!readNumber(call.params.at(7), dialect, &price, &empty))
        return call.fail(QStringLiteral("更新库存: 单价无效 \"%1\"").arg(VariantToText(call.params.at(7))));

    const StockKey stockKey{company, warehouse, goods, batch};
    const QVariantList key{company, warehouse, goods, batch};
    std::optional<StockHeld> row = LockStockRow(db, stockKey);
    if (!row)
        return call.fail(QString());

    if (!in) {
        if (!row->exists || row->quantity < quantity) {
            call.params[0] = kShort;
            return true;
        }
        if (!db.execute(QStringLiteral("UPDATE 库存信息 SET 数量 = ? "
                                       "WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?"),
                        QVariantList{(row->quantity - quantity).toParameter()} + key))
            return call.fail(QString());
        call.params[0] = kPosted;
        return true;
    }

    // What the batch comes to, checked before anything changes: a new batch
    // holds nothing yet.
    const Decimal held = row->exists ? row->quantity : Decimal();
    const Decimal total = held + quantity;
    Decimal newPrice = row->exists ? row->price : price;
    if (!quantity.isZero()) {
        if (held.isNegative() || held.isZero())
            newPrice = price;
        else
            newPrice = *(held * row->price + quantity * price).roundedQuotient(total, kMoneyPlaces);
    }
    if (!MoneyFits(total, dialect) || !MoneyFits(total * newPrice, dialect)) {
        call.params[0] = kBeyondLargest;
        return true;
    }

    if (!row->exists) {
        // A new batch. Of two callers creating it at once, the second waits
        // for the first and then finds its row.
        if (!db.execute(QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                                       "VALUES (?, ?, ?, ?, 0, ?) "
                                       "ON CONFLICT (公司编号, 仓库编号, 商品编号, 发票号) DO NOTHING"),
                        key + QVariantList{price.toParameter()}))
            return call.fail(QString());
        row = LockStockRow(db, stockKey);
        if (!row)
            return call.fail(QString());
        if (!row->exists)
            return call.fail(QStringLiteral("更新库存: 库存记录无法建立"));
        // Another desk may have made the batch first: what it holds now is
        // what this movement adds to.
        if (!row->quantity.isZero())
            return postStock(call);
    }
    if (!db.execute(QStringLiteral("UPDATE 库存信息 SET 数量 = ?, 单价 = ? "
                                   "WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?"),
                    QVariantList{total.toParameter(), newPrice.toParameter()} + key))
        return call.fail(QString());
    call.params[0] = kPosted;
    return true;
}

}  // namespace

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
