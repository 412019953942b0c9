#include "assets/AssetReturnWindow.h"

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
        return typed.trimmed().isEmpty() ? QString() : quantityRefusal(typed);
    });
}

void AssetReturnWindow::loadMovementSubject()
{
    LoadLoanForReturn(handOver().loanNumber);
}

bool AssetReturnWindow::LoadLoanForReturn(const QString& loanNumber)
{
    LoanForReturn loan;
    bool found = false;
    if (!ReadLoanForReturn(gConnection, loanNumber, &loan, &found)) {
        ShowQueryError(gConnection);
        return false;
    }
    if (!found)
        return false;
    ui.Edit_单位->setText(loan.unit);
    ui.Edit_备注->setPlainText(loan.remark);
    ui.Edit_单价->setText(loan.unitPrice);
    ui.Edit_数量->setText(loan.assetQuantity);
    ui.Edit_规格->setText(loan.model);
    ui.Edit_借出人员->setText(loan.lender);
    ui.Edit_资产总值->setText(loan.total);
    ui.Edit_资产名称->setText(loan.assetName);
    ui.Edit_资产编号->setText(loan.assetNumber);
    ui.Edit_过保日期->setText(loan.warrantyDate);
    ui.Edit_生产日期->setText(loan.productionDate);
    ui.Edit_拟还日期->setText(loan.plannedReturn);
    ui.Edit_验收人员->setText(gCurrentUser.Employee.name);
    ui.Edit_归还人员->setText(loan.borrower);
    ui.Edit_借出部门->setText(loan.lenderDepartment);
    ui.Edit_已还数量->setText(loan.returnedQuantity);
    ui.CB_供应商->clear();
    if (!loan.supplier.isEmpty())
        ui.CB_供应商->addItem(loan.supplier);
    ui.Edit_借用数量->setText(loan.lentQuantity);
    setAssetNumber(loan.assetNumber);
    return true;
}

QString AssetReturnWindow::quantityRefusal(const QString& typed) const
{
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
    in.loanNumber = handOver().loanNumber;
    in.acceptor = ui.Edit_验收人员->text();
    in.user = gCurrentUser.Employee.name;
    in.quantity = typed;
    in.returner = ui.Edit_归还人员->text();
    in.returnDate = ui.Trm_归还日期->date();
    in.assetNumber = assetNumber();

    const ReturnSaveResult result = ::SaveAssetReturn(gConnection, in, rt.today());
    ShowWriteResult(result);
    if (result.stored)
        WriteSystemLog(QStringLiteral("归还固定资产:") + ui.Edit_资产名称->text());
    if (result.stored || result.alreadyReturned)
        close();
}
