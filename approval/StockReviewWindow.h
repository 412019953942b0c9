#pragma once
// The review window of a stored stock document with one lines grid: kinds
// 1, 2, 5 and 7 to 13, and the view-only loss report (kind 14). The kind's
// row of the document-kind table gives its title, header controls, hidden
// column, totals and print. It shows the document handed over when it was made and
// never reads it again. Purchase receipts and sales issues whose waiting
// step lets its approvers edit them take corrections (lines, warehouse,
// supplier or receiver), written only when 审核 commits the approval.

#include "approval/ReviewData.h"
#include "documents/DocumentKinds.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_StockReviewWindow.h"

class QLabel;
class QLineEdit;
class QMenu;

class StockReviewWindow : public WindowBase {
    Q_OBJECT
public:
    explicit StockReviewWindow(DocumentKind kind);

    GridObject& grid() { return m_grid; }
    QString documentNumber() const { return m_number; }
    // Whether the lines may be corrected (purchase and sales, by the step).
    bool linesEditable() const { return m_editable; }
    // The party box of the kind (null when it has none).
    QLineEdit* partyBox() const { return m_partyBox; }
    // The number behind the party box (supplier or receiver).
    QString partyCode() const { return m_partyCode; }
    ReceiverKind receiverKind() const { return m_receiverKind; }
    QMenu* receiverMenu() const { return m_menu; }
    // The warehouse the corrections go to ("-1" when none is chosen).
    QString chosenWarehouse() const;
    // The status bar's panes: 0 "统计", 1 the quantity, 2 the amount.
    QString statusPane(int index) const;
    // What 审核 would write for an editable review.
    ReviewCorrection correction() const;

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void arrangeControls();
    void fillHeader();
    void fillWarehouses();
    void bindLines();
    void linesRefreshed();
    void updateTotals();
    void beforeEdit(int col, bool& cancel) const;
    void afterEdit(int row, int col);
    void addGoods();
    void takePicked(const QStringList& texts);
    void deleteLine();
    void pickParty(ReceiverKind kind);
    void print();
    void approve();
    void reject();
    // The header boxes no review saves take no typing: all but the remark
    // and the date of a document that may be corrected.
    void lockUnsavedHeader();
    // The document can no longer change here: the grid read-only, the
    // buttons and boxes that would change it disabled.
    void closeToChanges();
    // The document waits for no one any more: also 审核 and 拒批 disabled.
    void settle();
    // The kinds that wait for no approval are only looked at (the loss report).
    bool viewOnly() const { return m_info.flowKey == FlowKey::Never; }

    Ui::StockReviewWindow ui;
    DocumentKind m_kind;
    const DocumentKindInfo& m_info;
    QString m_number;
    ReviewHeader m_header;
    bool m_headerFound = false;  // a document has the number
    QString m_loadedFlow;
    bool m_editable = false;
    GridObject m_grid;
    RecordsetObject m_lines;
    QLineEdit* m_partyBox = nullptr;
    QString m_partyCode;
    ReceiverKind m_receiverKind = ReceiverKind::Unset;
    QString m_warehouse;  // sales: the warehouse chosen last (the document's at first)
    QMenu* m_menu = nullptr;
    QList<QLabel*> m_panes;
};
