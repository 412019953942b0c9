#pragma once

#include "core/widgets/ButtonPainter.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_UserRightsWindow.h"

class QTreeWidget;
class QTreeWidgetItem;

// Edits what limits one employee (handed over as employeeCode and
// employeeName): operation rights, the companies, departments and
// warehouses the employee sees, and the goods categories the employee may
// search. A part that could not be read is shown disabled and left as it is
// by a save, so that a save never drops rights it did not show.
class UserRightsWindow : public WindowBase {
    Q_OBJECT
public:
    UserRightsWindow();

protected:
    void onCreate() override;
    void onFirstActivate() override;
    void onDestroy() override;

private:
    void LoadRightsTree();
    void tickOperationRights();
    void LoadUserRights();
    void SaveUserRights();

    // Gives the item's descendants its check state (a user's tick only).
    void cascadeCheck(QTreeWidgetItem* item);
    // Reports a part that could not be read and takes it out of the save.
    void leaveOut(QWidget* part, const QString& title);

    Ui::UserRightsWindow ui;
    ButtonPainter m_painter;
    QString m_employeeCode;
    QString m_employeeName;
    bool m_loading = false;
    // The parts that were read whole and so are written by a save.
    bool m_savePermissions = false;
    bool m_saveAssetViews = false;
    bool m_saveWarehouseViews = false;
    bool m_saveGoodsViews = false;
};
