/*
 * Records the return of all or part of a loan. The loan number comes from the hand-over.
 * LoadLoanForReturn fills the boxes from the loan and its asset. SaveAssetReturn checks the typed
 * quantity against what is still outstanding and then calls the store routine. quantityRefusal
 * serves both the entry check wired in onCreate and the save, so a quantity is refused in the same
 * words in both places.
 */
#include "assets/AssetReturnWindow.h"

#include "assets/AssetHandOver.h"
#include "assets/AssetLoanData.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/WriteResult.h"
#include "core/TypedFigures.h"

WB_REGISTER_WINDOW(AssetReturnWindow);

AssetReturnWindow::AssetReturnWindow() : AssetMovementWindow(QStringLiteral("AssetReturnWindow"))
{
    setupMovementForm(ui);
}

void AssetReturnWindow::onCreate()
{
    AssetMovementWindow::onCreate();
    ui.Trm_归还日期->setDate(Runtime::instance().today());
    connect(ui.Button_保存, &QPushButton::clicked, this, &AssetReturnWindow::SaveAssetReturn);
    wirePersonPicker(ui.Button_选择人员, ui.Edit_归还人员);
    wirePersonPicker(ui.Button_选择人员1, ui.Edit_验收人员);
    // A quantity the save would refuse is refused when the box is left.
    RefuseFigureAtEntry(ui.Edit_现还数量, [this](const QString& typed) {
        // An empty box is not refused when the user leaves it. The save still passes even empty
        // text to quantityRefusal, so that check decides there.
        return typed.trimmed().isEmpty() ? QString() : quantityRefusal(typed);
    });
}

void AssetReturnWindow::loadMovementSubject()
{
    LoadLoanForReturn(handOver<AssetHandOver>().loanNumber);
}

bool AssetReturnWindow::LoadLoanForReturn(const QString& loanNumber)
{
    const Lookup<LoanForReturn> loan = ReadLoanForReturn(gConnection, loanNumber);
    if (loan.isFailed())
        ShowQueryError(loan.words());
    if (!loan.isFound())
        return false;
    const LoanForReturn& l = loan.value();
    // The lender and his department are the loan's, not the asset's user's;
    // nothing here reads the goods back.
    AssetBoxes boxes = movementControls().asset;
    boxes.person = nullptr;
    boxes.department = nullptr;
    boxes.tagsGoods = false;
    ShowAssetInBoxes(boxes, l.asset);
    ui.Edit_备注->setPlainText(l.remark);
    ui.Edit_借出人员->setText(l.lender);
    ui.Edit_借出部门->setText(l.lenderDepartment);
    ui.Edit_拟还日期->setText(l.plannedReturn);
    // The acceptor starts as the logged-in employee and the returner as the borrower. Both can be
    // changed through the person pickers wired in onCreate.
    ui.Edit_验收人员->setText(gCurrentUser.Employee.name);
    ui.Edit_归还人员->setText(l.borrower);
    ui.Edit_借用数量->setText(l.lentQuantity);
    ui.Edit_已还数量->setText(l.returnedQuantity);
    setAssetNumber(l.asset.number);
    return true;
}

QString AssetReturnWindow::quantityRefusal(const QString& typed) const
{
    // The outstanding amount is derived from the lent and returned boxes that LoadLoanForReturn
    // fills. A check made before a loan is loaded works on whatever those boxes hold.
    return ReturnQuantityRefusal(typed, OutstandingLoanQuantity(ui.Edit_借用数量->text(), ui.Edit_已还数量->text()),
                                 gConnection.dialect());
}

void AssetReturnWindow::SaveAssetReturn()
{
    Runtime& rt = Runtime::instance();
    const QString typed = ui.Edit_现还数量->text().trimmed();
    if (const QString refusal = quantityRefusal(typed); !refusal.isEmpty()) {
        rt.message(refusal, MB_ICONWARNING);
        return;
    }

    ReturnInput in;
    in.loanNumber = handOver<AssetHandOver>().loanNumber;
    in.acceptor = ui.Edit_验收人员->text();
    in.user = gCurrentUser.Employee.name;
    in.quantity = typed;
    in.returner = ui.Edit_归还人员->text();
    in.returnDate = ui.Trm_归还日期->date();
    in.assetNumber = assetNumber();

    // The store routine gets the runtime's today as its own day, while the chosen return date
    // travels separately in returnDate.
    const ReturnSaveResult result = ::SaveAssetReturn(gConnection, in, rt.today());
    ShowWriteResult(result);
    // Only a stored return is logged, under the asset name as the box shows it.
    if (result.stored)
        WriteSystemLog(QStringLiteral("归还固定资产:") + ui.Edit_资产名称->text());
    // A loan that was already returned closes the window too. Any other failure keeps the window
    // open with the typed values.
    if (result.stored || result.alreadyReturned)
        close();
}
