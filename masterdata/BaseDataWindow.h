#pragma once

#include "core/widgets/BaseDataGroupBar.h"
#include "core/widgets/ButtonPainter.h"
#include "masterdata/Pickers.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/Picker.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_BaseDataWindow.h"

// The small lists that other records name, and the company and department
// tree.
class BaseDataWindow : public WindowBase {
    Q_OBJECT
public:
    BaseDataWindow();

    GridObject& grid() { return m_grid; }
    bool picking() const { return m_context.isSet(); }
    // The bar item whose rows the list shows (0: none yet).
    int listKind() const { return m_listKind; }

    // Shows a kind as a click on its bar item does.
    void showKind(int item);

protected:
    void onCreate() override;
    void onDestroy() override;
    void onFirstActivate() override;

private:
    void ShowBaseDataKind(int x, int y);
    void PickDepartmentNode(QTreeWidgetItem* item);
    void DispatchBaseDataAdd();
    void DispatchBaseDataEdit();
    void DispatchBaseDataDelete();
    void DeleteBaseData(const QString& table);
    // The kind chosen on the bar when the list shows it; null otherwise
    // (the list buttons then do nothing).
    const struct BaseDataKindInfo* listedKind() const;
    void tickChanged(int row, int col);
    int nameColumn() const;

    Ui::BaseDataWindow ui;
    PickerContext m_context;
    int m_pickMode = DepartmentPickNodeOnly;
    int m_kind = 0;
    int m_listKind = 0;
    BaseDataGroupBar m_bar;
    ButtonPainter m_painter;
    GridObject m_grid;
    RecordsetObject m_list;
};
