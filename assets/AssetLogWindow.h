#pragma once

#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_AssetLogWindow.h"

class QTreeWidgetItem;

// One asset log in a grid beside a tree of the six kinds. It lists the
// kind and period of the last query; a kind chosen in the tree is listed
// for the same period and company.
class AssetLogWindow : public WindowBase {
    Q_OBJECT
public:
    AssetLogWindow();

    GridObject& logGrid() { return m_grid; }
    // Lists the kind of the last query again (the query dialog's 查询).
    void RequeryAssetLog();
    // Lists a kind for the last query's period and company; a kind outside
    // 1 to 6 lists nothing. False when the query failed (said).
    bool listKind(int kind);

protected:
    void onCreate() override;
    void onDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toolbarClicked(const QString& caption);
    void treeChanged(QTreeWidgetItem* item);
    void plainColumns();
    void layoutControls();

    RecordsetObject m_log;
    GridObject m_grid;
    Ui::AssetLogWindow ui;
};
