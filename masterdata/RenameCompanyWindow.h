#pragma once

#include "masterdata/MasterDataHandOver.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_RenameCompanyWindow.h"

// Gives the company handed over (MasterDataHandOver::orgCode) a new name; its result
// is 1 when the name was stored.
class RenameCompanyWindow : public WindowBase {
    Q_OBJECT
public:
    RenameCompanyWindow();

protected:
    void onCreate() override;

private:
    void confirm();
    QString m_code;

    Ui::RenameCompanyWindow ui;
};
