#pragma once

#include "masterdata/MasterDataHandOver.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_RenameDepartmentWindow.h"

// Gives the department handed over (MasterDataHandOver::orgCode) a new name; its
// result is 1 when the name was stored.
class RenameDepartmentWindow : public WindowBase {
    Q_OBJECT
public:
    RenameDepartmentWindow();

protected:
    void onCreate() override;

private:
    void confirm();
    QString m_code;
    QString m_oldName;

    Ui::RenameDepartmentWindow ui;
};
