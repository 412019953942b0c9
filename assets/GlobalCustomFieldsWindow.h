#pragma once

#include "core/widgets/ButtonPainter.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_GlobalCustomFieldsWindow.h"

// The custom fields every asset shows (menu 全局自定义): a list with a tick
// column; 增加 and 修改 open CustomFieldEditWindow over it, 删除 deletes the
// ticked fields in one transaction, with the assets' values when asked.
class GlobalCustomFieldsWindow : public WindowBase {
    Q_OBJECT
public:
    GlobalCustomFieldsWindow();

    GridObject& fieldGrid() { return m_grid; }
    // The 编号 of the field the edit window renames; empty when it adds one.
    QString editFieldCode() const { return m_editFieldCode; }
    void clearEditFieldCode() { m_editFieldCode.clear(); }

    void addField();
    void renameField();
    void deleteTickedFields();

protected:
    void onCreate() override;
    void onFirstActivate() override;
    void onDestroy() override;

private:
    RecordsetObject m_list;
    GridObject m_grid;
    ButtonPainter m_painter;
    QString m_editFieldCode;
    Ui::GlobalCustomFieldsWindow ui;
};
