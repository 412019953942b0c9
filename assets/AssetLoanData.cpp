#include "assets/AssetLoanData.h"

#include "core/DataAccess.h"
#include "core/Numbering.h"
#include "core/TypedFigures.h"
#include "platform/data/MoneyColumns.h"
#include "platform/data/Procedures.h"
#include "platform/data/SqlDialect.h"
#include "platform/data/Transaction.h"

#include <QDateTime>

#include <algorithm>

// ---- the loan list ----------------------------------------------------------

BoundQuery LoanListStatement(const ConnectionObject& db, LoanListKind kind, const QDate& from, const QDate& to)
{
    BoundQuery s;
    s.sql = QStringLiteral("SELECT 资产借还信息.是否归还, 资产借还信息.编号 AS 借据编号, 商品信息.名称 AS 资产名称, "
                           "资产借还信息.借用人, 资产借还信息.借用部门, %1 AS 拟还日期 FROM 资产借还信息 "
                           "LEFT JOIN 固定资产 ON 固定资产.资产编号 = 资产借还信息.资产编号 "
                           "LEFT JOIN 商品信息 ON 商品信息.编号 = 固定资产.物品编号")
                .arg(db.dialect().dateText(QStringLiteral("资产借还信息.拟还日期")));
    switch (kind) {
    case LoanListKind::FirstOpen:
    case LoanListKind::Open:
        s.sql += QStringLiteral(" WHERE 资产借还信息.是否归还 = 0");
        break;
    case LoanListKind::Returned:
        s.sql += QStringLiteral(" WHERE 资产借还信息.是否归还 = 1");
        break;
    case LoanListKind::Period:
        s.sql += QStringLiteral(" WHERE 资产借还信息.借出日期 BETWEEN ? AND ?");
        s.values = {QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59, 59))};
        break;
    case LoanListKind::All:
        break;
    }
    s.sql += QStringLiteral(" ORDER BY 资产借还信息.ID");
    if (kind == LoanListKind::FirstOpen)
        s.sql += QStringLiteral(" LIMIT %1").arg(kFirstLoanListSize);
    return s;
}

// ---- lending ----------------------------------------------------------------

std::optional<Decimal> LoanQuantityValue(const QString& typed)
{
    const std::optional<Decimal> value = Decimal::fromTyped(typed);
    if (!value)
        return std::nullopt;
    return MoneyAsStored(*value);
}

Decimal LoanQuantityOrZero(const QString& typed)
{
    return LoanQuantityValue(typed).value_or(Decimal());
}

QString LoanQuantityRefusal(const QString& typed, const std::optional<QString>& assetQuantityShown,
                            const SqlDialect& dialect)
{
    const TypedFigure lend = ReadTypedFigure(typed, dialect);
    if (lend.fault == TypedFigure::TooLarge)
        return FigureTooLargeMessage(QStringLiteral("借用数量"), typed, dialect);
    const Decimal quantity = lend.value.value_or(Decimal());
    if (assetQuantityShown && quantity > LoanQuantityOrZero(*assetQuantityShown))
        return QStringLiteral("现在数量不足,请重新设定!");
    // A quantity that is no number could not be stored.
    if (lend.fault == TypedFigure::NoNumber)
        return kLoanSaveFailedMessage;
    if (quantity <= Decimal())
        return QStringLiteral("借用数量必须大于0,请重新设定!");
    return QString();
}

LoanSaveResult SaveAssetLoan(ConnectionObject& db, const LoanInput& input, const QDate& today)
{
    LoanSaveResult result;
    if (const QString refusal = LoanQuantityRefusal(input.quantity, std::nullopt, db.dialect()); !refusal.isEmpty()) {
        result.refuse(refusal, WriteResult::Tone::Warning);
        return result;
    }
    const Decimal quantity = LoanQuantityOrZero(input.quantity);
    bool committing = false;  // only the commit was left
    result.stored = RunInTransaction(db, [&] {
        result = LoanSaveResult();
        committing = false;
        // The asset, locked until the loan is stored, and what its open
        // loans still hold of it.
        RecordsetObject rs;
        rs.setActiveConnection(db);
        if (!rs.open(QStringLiteral("SELECT 状态, 资产数量 FROM 固定资产 WHERE 资产编号 = ?") + db.dialect().forUpdate(),
                     {input.assetNumber}))
            return false;
        if (!rs.hasRow() || rs.value(0).toInt() > kLastStateInUse)
            return result.refuse(QStringLiteral("该资产已清理、删除或不存在,不能借出!"));
        const Decimal assetQuantity = MoneyAsStored(rs.decimal(1).value_or(Decimal()));
        if (!rs.open(QStringLiteral("SELECT COALESCE(SUM(COALESCE(借用数量, 0) - COALESCE(已还数量, 0)), 0) AS 未还数量 "
                                    "FROM 资产借还信息 WHERE 资产编号 = ? AND 是否归还 = 0"),
                     {input.assetNumber}))
            return false;
        const Decimal out = MoneyAsStored(rs.decimal(0).value_or(Decimal()));
        rs.close();
        if (out + quantity > assetQuantity)
            return result.refuse(
                QStringLiteral("该资产尚未归还的借出数量加上本次借用数量超过了资产数量,现在最多可借出%1,请重新设定!")
                    .arg(std::max(Decimal(), assetQuantity - out).toNumberText()));
        const Lookup<QString> number = MakeNewNumber(
            db, QStringLiteral("借用编号"), QStringLiteral("ZCJY") + today.toString(QStringLiteral("yyyyMMdd")), 3, true,
            QStringLiteral("资产借还信息"), true, QStringLiteral("编号"));
        if (!result.heed(number))
            return false;
        if (!db.execute(QStringLiteral("INSERT INTO 资产借还信息 (编号, 资产编号, 借出日期, 借出部门, 借出人, 拟还日期, 借用部门, "
                                       "借用数量, 借用人, 借出备注) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {number.value(), input.assetNumber, input.loanDate, TextOrNull(input.lenderDepartment),
                         TextOrNull(input.lender), input.plannedReturn ? QVariant(*input.plannedReturn) : QVariant(),
                         TextOrNull(input.borrowerDepartment), quantity.toParameter(), TextOrNull(input.borrower),
                         TextOrNull(input.remark)}))
            return false;
        result.loanNumber = number.value();
        // What fails from here on is the commit.
        committing = true;
        return true;
    });
    result.tone = WriteResult::Tone::Warning;
    if (result.stored) {
        result.message = QStringLiteral("固定资产借用申请成功,请等待上级的审核！");
        result.tone = WriteResult::Tone::Information;
        return result;
    }
    result.loanNumber.clear();
    if (committing)
        result.message = WriteFailureMessage(
            db, AssetMessageWithReason(QStringLiteral("固定资产借用出错,请与管理员联系！"), db.firstErrorText()),
            AssetToCheck(input.assetNumber));
    else if (result.outcome() == WriteResult::Outcome::Failed)
        result.message = AssetMessageWithReason(kLoanSaveFailedMessage, FailureReason(db, result));
    return result;
}

std::optional<QStringList> OpenLoansOf(ConnectionObject& db, const QString& asset)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(QStringLiteral("SELECT 编号, 借用人 FROM 资产借还信息 WHERE 资产编号 = ? AND 是否归还 = 0 ORDER BY ID"),
                 {asset}))
        return std::nullopt;
    QStringList loans;
    for (; !rs.eof(); rs.moveNext()) {
        const QString borrower = rs.text(1);
        loans << (borrower.isEmpty() ? rs.text(0) : rs.text(0) + QStringLiteral("(借用人 ") + borrower + QLatin1Char(')'));
    }
    return loans;
}

// ---- returning --------------------------------------------------------------

bool ReadLoanForReturn(ConnectionObject& db, const QString& loanNumber, LoanForReturn* loan, bool* found)
{
    *found = false;
    const SqlDialect& dialect = db.dialect();
    const QString sql =
        QStringLiteral("SELECT 固定资产.资产编号, 商品信息.名称 AS 资产名称, 固定资产.资产规格, 商品信息.单位, 固定资产.资产数量, "
                       "固定资产.资产单价, 固定资产.资产总价, 固定资产.供应商, %1 AS 出厂日期, %2 AS 过保日期, "
                       "资产借还信息.借出人, 资产借还信息.借出部门, %3 AS 借出日期, 资产借还信息.借用数量, "
                       "资产借还信息.已还数量, 资产借还信息.借出备注, %4 AS 拟还日期, 资产借还信息.借用人 "
                       "FROM 资产借还信息 "
                       "INNER JOIN 固定资产 ON 资产借还信息.资产编号 = 固定资产.资产编号 "
                       "INNER JOIN 商品信息 ON 固定资产.物品编号 = 商品信息.编号 "
                       "WHERE 资产借还信息.编号 = ?")
            .arg(dialect.dateText(QStringLiteral("固定资产.出厂日期")),
                 dialect.dateText(QStringLiteral("固定资产.过保日期")),
                 dialect.dateText(QStringLiteral("资产借还信息.借出日期")),
                 dialect.dateText(QStringLiteral("资产借还信息.拟还日期")));
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(sql, {loanNumber}))
        return false;
    if (!rs.hasRow())
        return true;
    *found = true;
    LoanForReturn& l = *loan;
    // Figures by their digits, as the columns keep them.
    l.assetNumber = rs.text(0);
    l.assetName = rs.text(1);
    l.model = rs.text(2);
    l.unit = rs.text(3);
    l.assetQuantity = StoredFigureText(rs, 4);
    l.unitPrice = StoredFigureText(rs, 5);
    l.total = StoredFigureText(rs, 6);
    l.supplier = rs.text(7);
    l.productionDate = rs.text(8);
    l.warrantyDate = rs.text(9);
    l.lender = rs.text(10);
    l.lenderDepartment = rs.text(11);
    l.loanDate = rs.text(12);
    l.lentQuantity = StoredFigureText(rs, 13);
    l.returnedQuantity = StoredFigureText(rs, 14);
    l.remark = rs.text(15);
    l.plannedReturn = rs.text(16);
    l.borrower = rs.text(17);
    return true;
}

Decimal OutstandingLoanQuantity(const QString& lent, const QString& returned)
{
    return LoanQuantityOrZero(lent) - LoanQuantityOrZero(returned);
}

QString ReturnQuantityRefusal(const QString& typed, const std::optional<Decimal>& outstanding,
                              const SqlDialect& dialect)
{
    const TypedFigure back = ReadTypedFigure(typed, dialect);
    if (back.fault == TypedFigure::TooLarge)
        return FigureTooLargeMessage(QStringLiteral("归还数量"), typed, dialect);
    if (!back.value || *back.value <= Decimal())
        return QStringLiteral("归还数量为0,请重新设定!");
    if (outstanding && *back.value > *outstanding)
        return QStringLiteral("归还数量超过了尚未归还的数量%1,请重新设定!").arg(outstanding->toNumberText());
    return QString();
}

std::optional<int> CallReturnAssetProcedure(ConnectionObject& db, const QString& returnNumber,
                                            const QString& loanNumber, const QString& acceptor, const QString& user,
                                            const QString& quantity, const QString& returner,
                                            const QString& returnDate)
{
    const std::optional<qint64> result =
        CallProcedure(db, QStringLiteral("归还资产"),
                      {TextArg(returnNumber), TextArg(loanNumber), TextArg(acceptor), TextArg(user), MoneyArg(quantity),
                       TextArg(returner), TextArg(returnDate)});
    if (!result)
        return std::nullopt;
    return int(*result);
}

ReturnSaveResult SaveAssetReturn(ConnectionObject& db, const ReturnInput& input, const QDate& today)
{
    const QString failed = QStringLiteral("保存归还信息出错,请重试!如再次出现,请记录本次操作与管理人员联系.谢谢");
    ReturnSaveResult result;
    if (const QString refusal = ReturnQuantityRefusal(input.quantity, std::nullopt, db.dialect());
        !refusal.isEmpty()) {
        result.refuse(refusal, WriteResult::Tone::Warning);
        return result;
    }
    const QString quantity = LoanQuantityOrZero(input.quantity).toText();
    bool committing = false;  // only the commit was left
    result.stored = RunInTransaction(db, [&] {
        result = ReturnSaveResult();
        committing = false;
        const Lookup<QString> number = MakeNewNumber(
            db, QStringLiteral("归还编号"), QStringLiteral("ZCGH") + today.toString(QStringLiteral("yyyyMMdd")), 3, true,
            QStringLiteral("归还日志"), true, QStringLiteral("编号"));
        if (!result.heed(number))
            return false;
        const std::optional<int> answer =
            CallReturnAssetProcedure(db, number.value(), input.loanNumber, input.acceptor, input.user, quantity,
                                     input.returner, input.returnDate.toString(QStringLiteral("yyyy-MM-dd")));
        if (!answer)
            return false;
        // 1: the procedure found no such loan or refused what was typed.
        if (*answer == 1)
            return result.refuse(failed);
        if (*answer == 2) {
            result.alreadyReturned = true;
            return result.refuse(QStringLiteral("该资产已经归还,本操作自动撤销！"));
        }
        result.returnNumber = number.value();
        // What fails from here on is the commit.
        committing = true;
        return true;
    });
    if (result.stored) {
        result.message = QStringLiteral("归还资产成功！");
        return result;
    }
    result.returnNumber.clear();
    if (committing)
        result.message = WriteFailureMessage(db, AssetMessageWithReason(failed + QStringLiteral("！"), db.firstErrorText()),
                                             AssetToCheck(input.assetNumber));
    else if (result.outcome() == WriteResult::Outcome::Failed)
        result.message = AssetMessageWithReason(failed, FailureReason(db, result));
    return result;
}
