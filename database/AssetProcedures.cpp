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
// quantity that is no number, not above 0 or above what is still out, a
// date that is no date, or a return number that is empty or taken; nothing
// changed. RETURN 3: recorded: the quantity is added to 已还数量, 是否归还
// becomes 1 exactly when 已还数量 reaches 借用数量, 归还日期 and 归还人 hold
// this return, and 归还日志 gets a row under the return number with the
// accepting person (验收人) and the recording user (操作人员). An empty
// name is stored as NULL. A statement that fails fails the call.
//
// The loan row is locked first (FOR UPDATE on PostgreSQL; on SQLite the
// caller's transaction holds the write lock), so that two returns of one
// loan are served one after the other and never give back more than was
// lent.
#include "platform/data/Procedures.h"
#include "platform/data/SqlDialect.h"

#include <QDate>

#include <cmath>
#include <optional>

namespace {

constexpr int kError = 1;
constexpr int kAlreadyReturned = 2;
constexpr int kReturned = 3;

// Quantities keep four decimals: compared as whole ten-thousandths.
qint64 quantityUnits(double value)
{
    return std::llround(value * 10000.0);
}

// A text parameter as it is stored: NULL when empty.
QVariant nameOrNull(const QVariant& value)
{
    const QString text = VariantToText(value).trimmed();
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The quantity handed in (a number, or text holding one); nullopt when it
// is none.
std::optional<double> quantityOf(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double quantity = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                                  : value.toDouble(&ok);
    if (!ok || !std::isfinite(quantity) || std::fabs(quantity) > 1e14)
        return std::nullopt;
    return quantity;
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
    const std::optional<double> quantity = quantityOf(call.params.at(5));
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
    const qint64 lent = quantityUnits(rs.value(1).toDouble());
    const qint64 returnedBefore = quantityUnits(rs.value(2).toDouble());
    rs.close();

    if (!quantity || !date.isValid() || returnNumber.isEmpty())
        return call.answer(kError);
    const qint64 now = quantityUnits(*quantity);
    if (now <= 0 || now > lent - returnedBefore)
        return call.answer(kError);

    RecordsetObject taken;
    taken.setActiveConnection(db);
    if (!taken.open(QStringLiteral("SELECT COUNT(*) AS n FROM 归还日志 WHERE 编号 = ?"), {returnNumber}))
        return call.fail(QString());
    if (taken.value(0).toLongLong() > 0)
        return call.answer(kError);

    const qint64 returnedNow = returnedBefore + now;
    const double returnedQuantity = double(returnedNow) / 10000.0;
    const int settled = returnedNow >= lent ? 1 : 0;
    qint64 changed = 0;
    if (!db.execute(QStringLiteral("UPDATE 资产借还信息 SET 已还数量 = ?, 是否归还 = ?, 归还日期 = ?, 归还人 = ? "
                                   "WHERE 编号 = ?"),
                    {returnedQuantity, settled, date, returner, loan}, &changed))
        return call.fail(QString());
    if (changed != 1)
        return call.fail(QStringLiteral("归还资产: 借据 %1 没有改写").arg(loan));
    if (!db.execute(QStringLiteral("INSERT INTO 归还日志 (编号, 借据编号, 资产编号, 归还数量, 归还人, 验收人, 操作人员, "
                                   "归还日期, 操作时间) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ")
                        + db.dialect().now() + QStringLiteral(")"),
                    {returnNumber, loan, asset, double(now) / 10000.0, returner, acceptor, user, date}))
        return call.fail(QString());
    return call.answer(kReturned);
}

}  // namespace

WB_PROCEDURE("归还资产", returnAsset);
