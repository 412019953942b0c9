#pragma once

#include "assets/AssetMovementShell.h"
#include "platform/report/Report.h"

#include "ui_AssetClearingWindow.h"

// Takes one asset off the books (sale, loss, scrapping, disposal of its
// residue) and prints the clearing voucher. The asset's number and name
// come from the opener's hand-over (assetNumber, assetName).
class AssetClearingWindow : public AssetMovementWindow {
    Q_OBJECT
public:
    AssetClearingWindow();

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void clearAsset();
    void printClearingVoucher();

    QString m_assetName;
    ReportObject m_voucher;
    Ui::AssetClearingWindow ui;
};
