#pragma once

#include "assets/AssetMovementShell.h"

#include "ui_AssetReturnWindow.h"

// 归还资产: takes back (all or part of) the loan handed over (loanNumber)
// through the procedure 归还资产. The loan's asset fills the boxes and the
// accessory page.
class AssetReturnWindow : public AssetMovementWindow {
    Q_OBJECT
public:
    AssetReturnWindow();

    // Fills the boxes with the loan and its asset; false when there is no
    // such loan (the boxes stay as they are) or the query failed (said).
    bool LoadLoanForReturn(const QString& loanNumber);
    // Button_保存: checks the quantity, records the return and closes.
    void SaveAssetReturn();

protected:
    void onCreate() override;
    void loadMovementSubject() override;

private:
    // Why the typed quantity cannot be saved, in the save's words (empty
    // when it can).
    QString quantityRefusal(const QString& typed) const;
    Ui::AssetReturnWindow ui;
};
