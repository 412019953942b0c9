#pragma once

#include "documents/DocumentSave.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_AssemblyEntryWindow.h"

// A new assembly document: materials taken out of one warehouse (the upper
// grid, by stock batch) and the products made from them into the same
// warehouse (the lower grid). The save engine stores both kinds of lines
// and posts them; the grids belong to this window alone.
class AssemblyEntryWindow : public WindowBase {
    Q_OBJECT
public:
    AssemblyEntryWindow();

    GridObject& materials() { return m_materials; }
    GridObject& products() { return m_products; }
    // What 保存 hands to the save engine.
    DocumentDraft draft() const;

protected:
    void onCreate() override;
    void onFirstActivate() override;
    // A user's close asks first while either grid holds lines.
    bool onMayClose() override;

private:
    void setUpGrid(GridObject& grid, QWidget* placeholder, LineStyle style);
    void addMaterials();
    void addProducts();
    void save();

    GridObject m_materials;
    GridObject m_products;
    Ui::AssemblyEntryWindow ui;
};
