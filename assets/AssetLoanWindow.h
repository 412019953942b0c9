#pragma once

#include "assets/AssetMovementShell.h"
#include "platform/report/Report.h"

#include "ui_AssetLoanWindow.h"

// 借用资产: lends the asset handed over (assetNumber) to a borrower and a
// department, and prints the loan voucher of what it shows.
class AssetLoanWindow : public AssetMovementWindow {
    Q_OBJECT
public:
    AssetLoanWindow();

    // Button_保存: checks the quantity, stores the loan and closes.
    void SaveAssetLoan();
    // Button_打印凭证: the voucher of the boxes as they stand, saved or not.
    void PrintLoanVoucher();

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    // Why the typed quantity cannot be saved, in the save's words (empty
    // when it can).
    QString quantityRefusal(const QString& typed) const;
    void FillLoanVoucherRecord();

    Ui::AssetLoanWindow ui;
    ReportObject m_voucher;
};
