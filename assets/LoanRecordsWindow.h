#pragma once

#include "assets/AssetLoanData.h"
#include "core/widgets/ButtonPainter.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_LoanRecordsWindow.h"

class QTreeWidgetItem;

// 借出记录: the loans in a grid, chosen by the tree (not returned, returned),
// by the period they were lent in or all; the return of the selected loan
// starts here. It opens on the first loans not yet returned.
class LoanRecordsWindow : public WindowBase {
    Q_OBJECT
public:
    LoanRecordsWindow();

    GridObject& loanGrid() { return m_grid; }

    // Lists the loans of that kind (the period from the date boxes). False
    // when the query failed: the grid is emptied and the database's text
    // is said.
    bool showLoans(LoanListKind kind);
    // Cbutton_归还: opens the return of the selected loan, unless it is
    // returned already or a return is being entered.
    void OpenReturnForSelectedLoan();
    // After every refresh of the grid.
    void FormatLoanRecordsGrid();

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void treeChosen(QTreeWidgetItem* item);

    Ui::LoanRecordsWindow ui;
    ButtonPainter m_painter;
    GridObject m_grid;
    RecordsetObject m_loans;
};
