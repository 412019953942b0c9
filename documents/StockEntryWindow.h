#pragma once
// The entry window of a new stock document. One window serves the kinds
// 1, 2, 5 and 7 to 14; the kind's row of the document-kind table gives its
// title, labels, line style, number and lists, and the party, cash and
// source-document controls it shows. Everything it holds (lines, party,
// preload, look-up) belongs to the one window.

#include "documents/DocumentKinds.h"
#include "documents/DocumentLines.h"
#include "documents/DocumentSave.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_StockEntryWindow.h"

class QLineEdit;
class QLabel;
class QMenu;

class StockEntryWindow : public WindowBase {
    Q_OBJECT
public:
    explicit StockEntryWindow(DocumentKind kind);

    GridObject& grid() { return m_grid; }
    // The party box of the kind (null when it names no party in a box).
    QLineEdit* partyBox() const { return m_partyBox; }
    QString partyCode() const { return m_partyCode; }
    ReceiverKind partyKind() const { return m_partyKind; }
    QMenu* receiverMenu() const { return m_menu; }
    // The status bar's panes: 0 "统计", 1 the quantity, 2 the amount.
    QString statusPane(int index) const;
    // What 保存 hands to the save.
    DocumentDraft draft() const;

protected:
    void onCreate() override;
    void onFirstActivate() override;
    void onDestroy() override;
    // A user's close asks first while the window holds lines.
    bool onMayClose() override;

private:
    void arrangeControls();
    // The documents handed over to pre-fill a window of this kind, taken
    // off the hand-over; none for another kind.
    QStringList takePreloadDocuments();
    void takePreload();
    void addGoods();
    void deleteLine();
    void print();
    void save();
    void updateDocumentTotals();
    void cashChanged();
    void pickParty(ReceiverKind kind);
    void takeParty(const QStringList& texts, ReceiverKind kind);
    void loadOriginalDocLines();
    void showLines(RecordsetObject& lines);
    bool hasCash() const;

    Ui::StockEntryWindow ui;
    DocumentKind m_kind;
    const DocumentKindInfo& m_info;
    GridObject m_grid;
    QLineEdit* m_partyBox = nullptr;
    QString m_partyCode;
    ReceiverKind m_partyKind = ReceiverKind::Unset;
    RecordsetObject m_lines;  // the preloaded or looked-up lines
    QMenu* m_menu = nullptr;
    QList<QLabel*> m_panes;
};
