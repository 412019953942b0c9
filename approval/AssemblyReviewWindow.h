#pragma once
// The review window of a stored assembly: its materials (the lines leaving
// the warehouse, shown positive) and its products in two grids, approved or
// rejected as a whole. Nothing in it is changed; it has no totals and no
// print.

#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_AssemblyReviewWindow.h"

class AssemblyReviewWindow : public WindowBase {
    Q_OBJECT
public:
    AssemblyReviewWindow();

    GridObject& materials() { return m_materials; }
    GridObject& products() { return m_products; }

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void bind(GridObject& grid, RecordsetObject& lines, QWidget* placeholder, bool products);
    void settle();

    Ui::AssemblyReviewWindow ui;
    QString m_number;
    GridObject m_materials;
    GridObject m_products;
    RecordsetObject m_materialLines;
    RecordsetObject m_productLines;
};
