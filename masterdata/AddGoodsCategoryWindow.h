#pragma once

#include "masterdata/GoodsCategoryDialog.h"

#include "ui_AddGoodsCategoryWindow.h"

// Adds a goods category under the parent the catalogue had selected, or
// under another chosen with the tree picker.
class AddGoodsCategoryWindow : public GoodsCategoryDialog {
    Q_OBJECT
public:
    AddGoodsCategoryWindow();

protected:
    void onCreate() override;

private:
    void AddGoodsCategory();

    Ui::AddGoodsCategoryWindow ui;
};
