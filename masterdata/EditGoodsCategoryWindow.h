#pragma once

#include "masterdata/GoodsCategoryDialog.h"

#include "ui_EditGoodsCategoryWindow.h"

// Changes a goods category's name, parent and prefix.
class EditGoodsCategoryWindow : public GoodsCategoryDialog {
    Q_OBJECT
public:
    EditGoodsCategoryWindow();

protected:
    void onCreate() override;

private:
    void confirmChange();

    Ui::EditGoodsCategoryWindow ui;
    QString m_code;
    QString m_storedParent;
};
