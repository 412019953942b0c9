/*
 * Lends one asset from a form. The constructor takes the asset number the opener handed over, and
 * onCreate sets both dates to today and wires the buttons and pickers. The save checks the typed
 * quantity through LoanQuantityRefusal against the quantity the form shows, then passes a
 * LoanInput to the data layer's SaveAssetLoan. The voucher is printed from the boxes as they
 * stand, into a fresh report record each time.
 */
#include "assets/AssetLoanWindow.h"

#include "assets/AssetHandOver.h"
#include "assets/AssetLoanData.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/PrintGrid.h"
#include "core/TypedFigures.h"
#include "core/WriteResult.h"
#include "platform/text/Paths.h"

WB_REGISTER_WINDOW(AssetLoanWindow);

AssetLoanWindow::AssetLoanWindow() : AssetMovementWindow(QStringLiteral("AssetLoanWindow"))
{
    setupMovementForm(ui);
    setAssetNumber(handOver<AssetHandOver>().assetNumber);
}

void AssetLoanWindow::onCreate()
{
    AssetMovementWindow::onCreate();
    const QDate today = Runtime::instance().today();
    ui.Trm_借出日期->setDate(today);
    ui.Trm_拟还日期->setDate(today);
    // The planned return date counts only while the box is ticked.
    ui.Trm_拟还日期->setEnabled(ui.选择框1->isChecked());
    // Ticking the box later only enables the date box; its value stays whatever was set or edited.
    connect(ui.选择框1, &QCheckBox::toggled, ui.Trm_拟还日期, &QWidget::setEnabled);
    connect(ui.Button_保存, &QPushButton::clicked, this, &AssetLoanWindow::SaveAssetLoan);
    connect(ui.Button_打印凭证, &QPushButton::clicked, this, &AssetLoanWindow::PrintLoanVoucher);
    wirePersonPicker(ui.Button_选择人员, ui.Edit_借用人员, ui.Edit_借用部门);
    // A quantity the save would refuse is refused when the box is left.
    RefuseFigureAtEntry(ui.Edit_借出数量, [this](const QString& typed) {
        // A box left blank is not refused on leaving; the save still checks it.
        return typed.trimmed().isEmpty() ? QString() : quantityRefusal(typed);
    });
    wireDepartmentPicker(ui.Button_选择部门1, ui.Edit_借用部门, ui.Edit_借用人员);
}

void AssetLoanWindow::onDestroy()
{
    AssetMovementWindow::onDestroy();
    // Cleared because the constructor reads this hand-over, so a later opening starts from no
    // asset unless one is handed over again.
    Runtime::instance().handOver<AssetHandOver>().assetNumber.clear();
}

void AssetLoanWindow::SaveAssetLoan()
{
    Runtime& rt = Runtime::instance();
    const QString typed = ui.Edit_借出数量->text().trimmed();
    // The trimmed text is both checked and stored. A refusal leaves the window open with nothing
    // read or written.
    if (const QString refusal = quantityRefusal(typed); !refusal.isEmpty()) {
        rt.message(refusal, MB_ICONWARNING);
        return;
    }

    LoanInput in;
    in.assetNumber = assetNumber();
    in.loanDate = ui.Trm_借出日期->date();
    // Unticked, plannedReturn stays empty and the loan is stored with no planned return date.
    if (ui.选择框1->isChecked())
        in.plannedReturn = ui.Trm_拟还日期->date();
    in.lenderDepartment = ui.Edit_借出部门->text();
    in.lender = ui.Edit_借出人员->text();
    in.borrowerDepartment = ui.Edit_借用部门->text();
    in.borrower = ui.Edit_借用人员->text();
    in.quantity = typed;
    in.remark = ui.Edit_备注->toPlainText();

    const LoanSaveResult result = ::SaveAssetLoan(gConnection, in, rt.today());
    // A refused or failed save keeps the window open so the boxes can be corrected.
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }
    // The log line is written before the confirmation, and its outcome is not checked.
    WriteSystemLog(QStringLiteral("借出固定资产:") + ui.Edit_资产名称->text());
    ShowWriteResult(result);
    close();
}

QString AssetLoanWindow::quantityRefusal(const QString& typed) const
{
    return LoanQuantityRefusal(typed, ui.Edit_数量->text(), gConnection.dialect());
}

void AssetLoanWindow::PrintLoanVoucher()
{
    // Reset so that a second print does not append to the record of the first.
    m_voucher = ReportObject();
    const QString path = ProgramPath(QStringLiteral("Reports/借出凭证.grf"));
    if (!LoadReportTemplate(m_voucher, path))
        return;
    FillLoanVoucherRecord();
    m_voucher.printPreview(true);
}

void AssetLoanWindow::FillLoanVoucherRecord()
{
    const int record = m_voucher.appendRecord();
    const auto set = [&](const char* field, const QString& text) {
        m_voucher.setRecordValue(record, QString::fromUtf8(field), text);
    };
    set("资产编号", ui.Edit_资产编号->text());
    set("资产名称", ui.Edit_资产名称->text());
    set("借出部门", ui.Edit_借出部门->text());
    set("借出人", ui.Edit_借出人员->text());
    set("借用部门", ui.Edit_借用部门->text());
    set("借用人", ui.Edit_借用人员->text());
    set("借用数量", ui.Edit_借出数量->text());
    // Unticked, the planned date field is left unset rather than filled with the date box's value.
    if (ui.选择框1->isChecked())
        set("拟还日期", ui.Trm_拟还日期->date().toString(QStringLiteral("yyyy-MM-dd")));
    set("批准人", QString());
    set("备注", ui.Edit_备注->toPlainText());
    set("借出日期", ui.Trm_借出日期->date().toString(QStringLiteral("yyyy-MM-dd")));
    set("填表人", gCurrentUser.Employee.name);
}
