#pragma once
// The SQL of loans and returns: the loan list, lending an asset (numbered,
// checked and stored in one transaction) and returning a loan through the
// procedure 归还资产.

#include "assets/AssetCardData.h"  // AssetRecord
#include "platform/data/BoundQuery.h"
#include "platform/data/DataLayer.h"
#include "platform/text/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

class SqlDialect;

// ---- the loan list ----------------------------------------------------------

// The loans a list shows: the first 20 not returned (the window's opening
// list), all not returned, all returned, all, or those lent in a period
// (from the first day's midnight to the last day's 23:59:59).
enum class LoanListKind { FirstOpen, Open, Returned, All, Period };

// The number of loans the opening list shows at most.
inline constexpr int kFirstLoanListSize = 20;

// The columns: 是否归还 (0 or 1), 借据编号, 资产名称, 借用人, 借用部门,
// 拟还日期 ("yyyy-MM-dd"), in the order the loans were made.
BoundQuery LoanListStatement(const ConnectionObject& db, LoanListKind kind, const QDate& from = QDate(),
                             const QDate& to = QDate());

// ---- lending ----------------------------------------------------------------

// A loan as the loan window holds it: the names shown, the quantity as
// typed and the dates (no planned return date when none was given).
struct LoanInput {
    QString assetNumber;
    QDate loanDate;
    std::optional<QDate> plannedReturn;
    QString lenderDepartment;  // 借出部门
    QString lender;            // 借出人
    QString borrowerDepartment;
    QString borrower;
    QString quantity;  // as typed
    QString remark;
};

// Quantities of loans and returns are compared by their digits at the four
// places the columns keep (TypedMoneyOrZero, MoneyAsStoredOrZero).

// Said when a loan cannot be stored.
inline const QString kLoanSaveFailedMessage = QStringLiteral("保存借用信息出错！");

// Why the typed quantity cannot be lent, in the order the loan window asks
// when it saves: past the engine's largest figure (its words), more than
// the asset's quantity shown ("现在数量不足,请重新设定!"; only when the
// quantity shown is given), no number (kLoanSaveFailedMessage), not above
// 0 ("借用数量必须大于0,请重新设定!"); empty when it may be lent. The
// window says the same when the box is left, SaveAssetLoan refuses with it
// before it reads the asset.
QString LoanQuantityRefusal(const QString& typed, const std::optional<QString>& assetQuantityShown,
                            const SqlDialect& dialect);

// What lending an asset came to: the loan's number once stored.
struct LoanSaveResult : WriteResult {
    QString loanNumber;
};

// Lends the asset as AddNumberedRow adds a row, in one transaction of its
// own run again after a clash with another desk: the asset row is locked
// (one gone is refused in the words of a row gone, AssetRowGoneMessage of
// kLoanSaveFailedMessage), it must be in use or awaiting review (状态 ≤ 1;
// "该资产已清理、删除或不存在,不能借出!" otherwise), its quantity less what
// its open loans have not given back must cover the new quantity (refused
// otherwise, naming what is still free to lend), a loan number "ZCJY" +
// today as "yyyyMMdd" + three digits is drawn and the loan is inserted
// (empty texts as NULL, dates as dates, the quantity at four places). A
// typed quantity LoanQuantityRefusal refuses is refused first, nothing
// read or written. The transaction is over when this returns; stored, the
// message is the confirmation.
LoanSaveResult SaveAssetLoan(ConnectionObject& db, const LoanInput& input, const QDate& today);

// The loans of the asset not yet returned, each as its number with the
// borrower ("ZCJY20261213001(借用人 张三)"), in the order they were made:
// found (none lent, an empty list); failed, with the reason, when the query
// failed.
Lookup<QStringList> OpenLoansOf(ConnectionObject& db, const QString& asset);

// ---- returning --------------------------------------------------------------

// A loan as the return window shows it, with its asset: every field as
// text ("" for NULL), figures by their digits (StoredFigureText), dates as
// "yyyy-MM-dd".
struct LoanForReturn {
    AssetRecord asset;
    QString lender;
    QString lenderDepartment;
    QString lentQuantity;
    QString returnedQuantity;
    QString remark;
    QString plannedReturn;
    QString borrower;
};

// Reads the loan of that number with its asset (ReadAsset): found, none when
// there is no such loan or its asset or the asset's goods item is gone, or
// failed with the database's reason.
Lookup<LoanForReturn> ReadLoanForReturn(ConnectionObject& db, const QString& loanNumber);

// What of the loan is still out: 借用数量 less 已还数量, as the return window
// reads them from its boxes (empty counts as 0).
Decimal OutstandingLoanQuantity(const QString& lent, const QString& returned);

// Why the typed quantity cannot be returned, in the order the return window
// asks when it saves: past the engine's largest figure (its words), empty,
// no number or not above 0 ("归还数量为0,请重新设定!"), more than is still
// out ("归还数量超过了尚未归还的数量…,请重新设定!"; only when that is
// given); empty when it may be returned. The window says the same when the
// box is left, SaveAssetReturn refuses with it before its transaction.
QString ReturnQuantityRefusal(const QString& typed, const std::optional<Decimal>& outstanding,
                              const SqlDialect& dialect);

// The procedure 归还资产 with the return number, the loan, the accepting
// person's name, the recording user's name, the quantity as typed, the
// returning person's name and the return date ("yyyy-MM-dd"), inside the
// caller's transaction: 1 error, 2 returned already, 3 recorded. nullopt
// when the call failed: a failure of the caller's write, worded by it
// (WordFailure).
std::optional<int> CallReturnAssetProcedure(ConnectionObject& db, const QString& returnNumber,
                                            const QString& loanNumber, const QString& acceptor, const QString& user,
                                            const QString& quantity, const QString& returner,
                                            const QString& returnDate);

struct ReturnInput {
    QString loanNumber;
    QString acceptor;
    QString user;
    QString quantity;  // as typed
    QString returner;
    QDate returnDate;
    QString assetNumber;  // the loan's asset: what to check when a commit's outcome is unknown
};

// What a return came to: the return's number once stored.
struct ReturnSaveResult : WriteResult {
    QString returnNumber;
    bool alreadyReturned = false;  // refused: the loan had been returned already (归还资产 answered 2)
};

// Records the return as AddNumberedRow adds a row, in one transaction of its
// own run again after a clash with another desk (a quantity
// ReturnQuantityRefusal refuses is refused first): a return number
// "ZCGH" + today as "yyyyMMdd" + three digits, not yet in 归还日志, and the
// procedure 归还资产 (its answers 1 and 2 refuse the return). The
// transaction is over when this returns; stored, the message is the
// confirmation.
ReturnSaveResult SaveAssetReturn(ConnectionObject& db, const ReturnInput& input, const QDate& today);
