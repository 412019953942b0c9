/*
 * Builds the loan list's statements and stores loans and returns of assets. A loan or a return is
 * saved through AddNumberedRow, which numbers the row from a prefix and today's date and takes a
 * callback that writes the row and a check callback. Local flags (inserted, answer) are shared
 * with those callbacks, and the check callback clears them. So once AddNumberedRow is done, a set
 * flag on an unstored result can be read as a failed commit and not as a refusal. Reading a loan
 * for its return brings its asset along, or yields nothing.
 */
#include "assets/AssetLoanData.h"

#include "core/DataAccess.h"
#include "core/TypedFigures.h"
#include "platform/data/MoneyColumns.h"
#include "platform/data/Procedures.h"
#include "platform/data/SqlDialect.h"

#include <QDateTime>

#include <algorithm>

// ---- the loan list ----------------------------------------------------------

BoundQuery LoanListStatement(const ConnectionObject& db, LoanListKind kind, const QDate& from, const QDate& to)
{
    BoundQuery s;
    s.sql = QStringLiteral("SELECT 资产借还信息.是否归还, 资产借还信息.编号 AS 借据编号, 商品信息.名称 AS 资产名称, "
                           "资产借还信息.借用人, 资产借还信息.借用部门, %1 AS 拟还日期 FROM 资产借还信息 ")
                .arg(db.dialect().dateText(QStringLiteral("资产借还信息.拟还日期")))
            + AssetOfRowJoin(QStringLiteral("资产借还信息"));
    // FirstOpen filters like Open; it differs only in the LIMIT added after the ordering.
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
        // The bounds take in whole days: from midnight of from up to 23:59:59 of to, so loans of
        // the last day are included.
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

QString LoanQuantityRefusal(const QString& typed, const std::optional<QString>& assetQuantityShown,
                            const SqlDialect& dialect)
{
    const TypedFigure lend = ReadTypedFigure(typed, dialect);
    if (lend.fault == TypedFigure::TooLarge)
        return FigureTooLargeMessage(QStringLiteral("借用数量"), typed, dialect);
    // A typed text that is no number gives quantity 0 here.
    const Decimal quantity = lend.value.value_or(Decimal());
    // The shown-quantity check comes before the NoNumber check. Typing "5" while the asset shows
    // "3" is refused as not enough.
    if (assetQuantityShown && quantity > TypedMoneyOrZero(*assetQuantityShown))
        return QStringLiteral("现在数量不足,请重新设定!");
    // A quantity that is no number could not be stored.
    if (lend.fault == TypedFigure::NoNumber)
        return kLoanSaveFailedMessage;
    // Reached only for a readable number, so "0" or "-1" is refused here.
    if (quantity <= Decimal())
        return QStringLiteral("借用数量必须大于0,请重新设定!");
    return QString();
}

LoanSaveResult SaveAssetLoan(ConnectionObject& db, const LoanInput& input, const QDate& today)
{
    LoanSaveResult result;
    // Without a shown quantity only the typed text is checked; the asset's real quantity is
    // checked under lock in the check callback.
    if (const QString refusal = LoanQuantityRefusal(input.quantity, std::nullopt, db.dialect()); !refusal.isEmpty()) {
        result.refuse(refusal, WriteResult::Tone::Warning);
        return result;
    }
    const Decimal quantity = TypedMoneyOrZero(input.quantity);
    bool inserted = false;  // only the commit was left
    const AddResult added = AddNumberedRow(
        db,
        {QStringLiteral("借用编号"), QStringLiteral("ZCJY") + today.toString(QStringLiteral("yyyyMMdd")), 3,
         QStringLiteral("资产借还信息")},
        [&](const QString& number) {
            // Empty texts go in as NULL through TextOrNull; a loan without a planned return date
            // stores a null.
            inserted = db.execute(
                QStringLiteral("INSERT INTO 资产借还信息 (编号, 资产编号, 借出日期, 借出部门, 借出人, 拟还日期, 借用部门, "
                               "借用数量, 借用人, 借出备注) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {number, input.assetNumber, input.loanDate, TextOrNull(input.lenderDepartment),
                 TextOrNull(input.lender), input.plannedReturn ? QVariant(*input.plannedReturn) : QVariant(),
                 TextOrNull(input.borrowerDepartment), quantity.toParameter(), TextOrNull(input.borrower),
                 TextOrNull(input.remark)});
            return inserted;
        },
        {.failed = kLoanSaveFailedMessage + QStringLiteral("\r\n"), .toCheck = AssetToCheck(input.assetNumber),
         .tone = WriteResult::Tone::Warning},
        [&](WriteResult& check) {
            // Cleared so that a refusal or a failed read in this check leaves inserted false and
            // is not taken for a commit failure.
            inserted = false;
            // The asset, locked until the loan is stored, and what its open
            // loans still hold of it.
            RecordsetObject rs;
            rs.setActiveConnection(db);
            // The dialect's forUpdate clause locks the asset row.
            if (!rs.open(QStringLiteral("SELECT 状态, 资产数量 FROM 固定资产 WHERE 资产编号 = ?") + db.dialect().forUpdate(),
                         {input.assetNumber}))
                return false;
            if (!rs.hasRow())
                return check.refuse(AssetRowGoneMessage(kLoanSaveFailedMessage), WriteResult::Tone::Warning);
            // A 状态 above kLastStateInUse means the asset is out of use and cannot be lent.
            if (rs.value(0).toInt() > kLastStateInUse)
                return check.refuse(QStringLiteral("该资产已清理、删除或不存在,不能借出!"), WriteResult::Tone::Warning);
            const Decimal assetQuantity = MoneyAsStoredOrZero(rs.decimal(1));
            // The open loans' outstanding quantity: lent minus returned, nulls as 0, and 0 when
            // there are no open loans.
            if (!rs.open(QStringLiteral("SELECT COALESCE(SUM(COALESCE(借用数量, 0) - COALESCE(已还数量, 0)), 0) AS 未还数量 "
                                        "FROM 资产借还信息 WHERE 资产编号 = ? AND 是否归还 = 0"),
                         {input.assetNumber}))
                return false;
            const Decimal out = MoneyAsStoredOrZero(rs.decimal(0));
            rs.close();
            // Example: asset quantity 10, 7 still out, lending 4 gives 11 > 10, refused with 3 as
            // the most that can be lent. std::max keeps the figure at 0 if more than the quantity
            // is already out.
            if (out + quantity > assetQuantity)
                return check.refuse(
                    QStringLiteral("该资产尚未归还的借出数量加上本次借用数量超过了资产数量,现在最多可借出%1,请重新设定!")
                        .arg(std::max(Decimal(), assetQuantity - out).toNumberText()),
                    WriteResult::Tone::Warning);
            return true;
        });
    // Copies only the WriteResult part; the loan number is set apart from it.
    static_cast<WriteResult&>(result) = added;
    result.loanNumber = added.code;
    if (result.stored) {
        result.message = QStringLiteral("固定资产借用申请成功,请等待上级的审核！");
        result.tone = WriteResult::Tone::Information;
    } else if (inserted && result.outcome() == WriteResult::Outcome::Failed) {
        // The commit failed: said in words of its own.
        WordFailure(db,
                    {.failed = QStringLiteral("固定资产借用出错,请与管理员联系！\r\n"),
                     .toCheck = AssetToCheck(input.assetNumber), .tone = WriteResult::Tone::Warning},
                    result);
    }
    return result;
}

Lookup<QStringList> OpenLoansOf(ConnectionObject& db, const QString& asset)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(QStringLiteral("SELECT 编号, 借用人 FROM 资产借还信息 WHERE 资产编号 = ? AND 是否归还 = 0 ORDER BY ID"),
                 {asset}))
        return Lookup<QStringList>::failedOn(db);
    QStringList loans;
    for (; !rs.eof(); rs.moveNext()) {
        const QString borrower = rs.text(1);
        // Each entry is the loan's 编号, followed by "(借用人 name)" when a borrower is recorded.
        loans << (borrower.isEmpty() ? rs.text(0) : rs.text(0) + QStringLiteral("(借用人 ") + borrower + QLatin1Char(')'));
    }
    return Lookup<QStringList>::found(loans);
}

// ---- returning --------------------------------------------------------------

Lookup<LoanForReturn> ReadLoanForReturn(ConnectionObject& db, const QString& loanNumber)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(QStringLiteral("SELECT 资产编号, 借出人, 借出部门, 借用数量, 已还数量, 借出备注, %1 AS 拟还日期, 借用人 "
                                "FROM 资产借还信息 WHERE 编号 = ?")
                     .arg(db.dialect().dateText(QStringLiteral("拟还日期"))),
                 {loanNumber}))
        return Lookup<LoanForReturn>::failedOn(db);
    // An unknown loan number gives none, which is kept apart from a failed read.
    if (!rs.hasRow())
        return Lookup<LoanForReturn>::none();
    LoanForReturn l;
    // Figures by their digits, as the columns keep them.
    const QString asset = rs.text(0);
    l.lender = rs.text(1);
    l.lenderDepartment = rs.text(2);
    // Figures are kept as their stored digits, not reformatted.
    l.lentQuantity = StoredFigureText(rs, 3);
    l.returnedQuantity = StoredFigureText(rs, 4);
    l.remark = rs.text(5);
    l.plannedReturn = rs.text(6);
    l.borrower = rs.text(7);
    rs.close();
    const Lookup<AssetRecord> read = ReadAsset(db, asset);
    // A failed or empty asset read is handed on as the loan's own result.
    if (!read.isFound())
        return Lookup<LoanForReturn>::carried(read);
    // A loan is shown with its asset and the asset's goods item, or not at
    // all.
    if (read.value().goodsNumber.isEmpty())
        return Lookup<LoanForReturn>::none();
    l.asset = read.value();
    return Lookup<LoanForReturn>::found(l);
}

Decimal OutstandingLoanQuantity(const QString& lent, const QString& returned)
{
    // Example: lent "5", returned "2" gives 3; a text that cannot be read counts as 0.
    return TypedMoneyOrZero(lent) - TypedMoneyOrZero(returned);
}

QString ReturnQuantityRefusal(const QString& typed, const std::optional<Decimal>& outstanding,
                              const SqlDialect& dialect)
{
    const TypedFigure back = ReadTypedFigure(typed, dialect);
    if (back.fault == TypedFigure::TooLarge)
        return FigureTooLargeMessage(QStringLiteral("归还数量"), typed, dialect);
    // Too large is checked first; then a text that is no number, zero or a negative is refused.
    if (!back.value || *back.value <= Decimal())
        return QStringLiteral("归还数量为0,请重新设定!");
    // Example: with 3 outstanding, typing 4 is refused and names 3.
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
    // nullopt when the procedure could not be called or gave no result.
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
    // The procedure is given the quantity in the normalised text of the Decimal, not as it was
    // typed.
    const QString quantity = TypedMoneyOrZero(input.quantity).toText();
    std::optional<int> answer;  // what 归还资产 answered on the last try
    const AddResult added = AddNumberedRow(
        db,
        {QStringLiteral("归还编号"), QStringLiteral("ZCGH") + today.toString(QStringLiteral("yyyyMMdd")), 3,
         QStringLiteral("归还日志")},
        [&](const QString& number) {
            answer = CallReturnAssetProcedure(db, number, input.loanNumber, input.acceptor, input.user, quantity,
                                              input.returner, input.returnDate.toString(QStringLiteral("yyyy-MM-dd")));
            // 1: the procedure found no such loan or refused what was typed;
            // 2: the loan was returned already. Both are refused below.
            return answer && *answer != 1 && *answer != 2;
        },
        {.failed = failed + QStringLiteral("\r\n"), .toCheck = AssetToCheck(input.assetNumber)},
        [&](WriteResult&) {
            // Cleared so that a check failing after the call is not read below as the procedure's
            // answer.
            answer.reset();
            return true;
        });
    static_cast<WriteResult&>(result) = added;
    result.returnNumber = added.code;
    if (result.stored) {
        result.message = QStringLiteral("归还资产成功！");
    } else if (answer == 1) {
        result.refuse(failed);
    } else if (answer == 2) {
        // Flagged apart, so the caller can tell an already returned loan from other refusals.
        result.alreadyReturned = true;
        result.refuse(QStringLiteral("该资产已经归还,本操作自动撤销！"));
    } else if (answer) {
        // The commit failed: said in words of its own.
        WordFailure(db, {.failed = failed + QStringLiteral("！\r\n"), .toCheck = AssetToCheck(input.assetNumber)},
                    result);
    }
    return result;
}
