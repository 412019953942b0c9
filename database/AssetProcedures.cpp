// The procedure of the fixed-asset edition: 归还资产, the return of a lent
// asset (or of part of the quantity lent).
//
// Parameters by position: RETURN, @操作类型 (the new return number),
// @公司编号 (the loan number, 资产借还信息.编号), @仓库编号 (the accepting
// person's name), @商品编号 (the name of the user who records it), @发票号
// (the quantity returned now), @数量 (the returning person's name), @单价
// (the return date, "yyyy-MM-dd").
//
// RETURN 2: the loan is returned already. RETURN 1: no such loan, a
// quantity that is no number, past the largest figure kept, not above 0 at
// the four places kept or above what is still out (compared by their
// digits), a date that is no date, or a return number that is empty or
// taken; nothing changed. RETURN 3: recorded: the quantity is added to 已还数量, 是否归还
// becomes 1 exactly when 已还数量 reaches 借用数量, 归还日期 and 归还人 hold
// this return, and 归还日志 gets a row under the return number with the
// accepting person (验收人) and the recording user (操作人员). An empty
// name is stored as NULL. A statement that fails fails the call.
//
// The loan row is locked first (FOR UPDATE on PostgreSQL; on SQLite the
// caller's transaction holds the write lock), so that two returns of one
// loan are served one after the other and never give back more than was
// lent.
#include "platform/data/MoneyColumns.h"
#include "platform/data/Procedures.h"
#include "platform/data/SqlDialect.h"

#include <QDate>

#include <optional>

namespace {

constexpr int kError = 1;
constexpr int kAlreadyReturned = 2;
constexpr int kReturned = 3;

// A text parameter as it is stored: NULL when empty.
QVariant nameOrNull(const QVariant& value)
{
    const QString text = VariantToText(value).trimmed();
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The quantity handed in (a number, or text holding one) as the columns
// keep it, by its digits at four places; nullopt when it is none or past
// the largest figure the engine keeps.
std::optional<Decimal> quantityOf(const QVariant& value, const SqlDialect& dialect)
{
    if (value.isNull())
        return std::nullopt;
    return MoneyKept(
        value.typeId() == QMetaType::QString ? Decimal::fromTyped(value.toString()) : Decimal::fromVariant(value),
        dialect);
}

bool returnAsset(ProcedureCall& call)
{
    if (call.params.size() != 8)
        return call.fail(QStringLiteral("归还资产: 需要 8 个参数"));
    ConnectionObject& db = call.connection;
    const QString returnNumber = VariantToText(call.params.at(1)).trimmed();
    const QString loan = VariantToText(call.params.at(2));
    const QVariant acceptor = nameOrNull(call.params.at(3));
    const QVariant user = nameOrNull(call.params.at(4));
    const std::optional<Decimal> quantity = quantityOf(call.params.at(5), db.dialect());
    const QVariant returner = nameOrNull(call.params.at(6));
    const QDate date = QDate::fromString(VariantToText(call.params.at(7)).trimmed(), QStringLiteral("yyyy-MM-dd"));

    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(QStringLiteral("SELECT 资产编号, 借用数量, 已还数量, 是否归还 FROM 资产借还信息 WHERE 编号 = ?")
                     + db.dialect().forUpdate(),
                 {loan}))
        return call.fail(QString());
    if (!rs.hasRow())
        return call.answer(kError);
    if (rs.value(3).toInt() == 1)
        return call.answer(kAlreadyReturned);
    const QString asset = rs.text(0);
    // The quantities of the loan row: NULL is 0.
    const Decimal lent = MoneyAsStoredOrZero(rs.decimal(1));
    const Decimal returnedBefore = MoneyAsStoredOrZero(rs.decimal(2));
    rs.close();

    if (!quantity || !date.isValid() || returnNumber.isEmpty())
        return call.answer(kError);
    const Decimal& now = *quantity;
    if (now <= Decimal() || now > lent - returnedBefore)
        return call.answer(kError);

    RecordsetObject taken;
    taken.setActiveConnection(db);
    if (!taken.open(QStringLiteral("SELECT COUNT(*) AS n FROM 归还日志 WHERE 编号 = ?"), {returnNumber}))
        return call.fail(QString());
    if (taken.value(0).toLongLong() > 0)
        return call.answer(kError);

    const Decimal returnedNow = returnedBefore + now;
    const int settled = returnedNow >= lent ? 1 : 0;
    qint64 changed = 0;
    if (!db.execute(QStringLiteral("UPDATE 资产借还信息 SET 已还数量 = ?, 是否归还 = ?, 归还日期 = ?, 归还人 = ? "
                                   "WHERE 编号 = ?"),
                    {returnedNow.toParameter(), settled, date, returner, loan}, &changed))
        return call.fail(QString());
    if (changed != 1)
        return call.fail(QStringLiteral("归还资产: 借据 %1 没有改写").arg(loan));
    if (!db.execute(QStringLiteral("INSERT INTO 归还日志 (编号, 借据编号, 资产编号, 归还数量, 归还人, 验收人, 操作人员, "
                                   "归还日期, 操作时间) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ")
                        + db.dialect().now() + QStringLiteral(")"),
                    {returnNumber, loan, asset, now.toParameter(), returner, acceptor, user, date}))
        return call.fail(QString());
    return call.answer(kReturned);
}

}  // namespace

WB_PROCEDURE("归还资产", returnAsset);
