#pragma once

#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_RequisitionEntryWindow.h"

#include <QStringList>

// A new requisition: an employee (the applicant, by default the user) asks
// for goods. It is stored in tables of its own and moves no stock.
class RequisitionEntryWindow : public WindowBase {
    Q_OBJECT
public:
    RequisitionEntryWindow();

    GridObject& grid() { return m_grid; }
    // The applicant's employee number (the name is in Edit_申请人).
    QString applicant() const { return m_applicant; }

    // The staff picker's routine: 编号, 名称, 部门编号, 部门名称.
    void TakePickedApplicant(const QStringList& texts);
    // 保存: stores the requisition and closes the window.
    void SubmitRequisition();

protected:
    void onCreate() override;
    // A user's close asks first while the grid holds lines.
    bool onMayClose() override;

private:
    void chooseApplicant();
    void addGoods();

    QString m_applicant;
    GridObject m_grid;
    Ui::RequisitionEntryWindow ui;
};
