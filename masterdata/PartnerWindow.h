#pragma once

#include "masterdata/MasterDataHandOver.h"
#include "masterdata/Pickers.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/Picker.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_PartnerWindow.h"

enum class PartnerHistoryMode;  // masterdata/MasterDataHandOver.h

// The partners and their groups; the partner picker of the documents.
class PartnerWindow : public WindowBase {
    Q_OBJECT
public:
    PartnerWindow();

    GridObject& grid() { return m_grid; }
    bool picking() const { return m_context.isSet(); }

    // Lists every partner again (after the editor saved one).
    void loadList();
    // Runs a tool-bar button by its caption.
    void PartnerToolbarClick(const QString& caption);

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void listPartners(const QString& group);
    void treeDoubleClicked();
    void PickPartner();
    // Opens the editor on a partner ("" a new one) unless one is open.
    void openEditor(const QString& code);
    void deletePartner();
    void showHistory(PartnerHistoryMode mode);
    void addGroup();
    void renameGroup();
    void deleteGroup();
    QString cell(int col) const;

    Ui::PartnerWindow ui;
    PickerContext m_context;
    GridObject m_grid;
    RecordsetObject m_list;
};
