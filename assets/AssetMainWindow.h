#pragma once

#include "core/widgets/IconImageList.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_AssetMainWindow.h"

// The main window of the fixed-asset edition: the asset tree, the asset
// list with its property grid, the detail tabs below the list, two tool
// bars and the menus.
class AssetMainWindow : public WindowBase {
    Q_OBJECT
public:
    AssetMainWindow();

    GridObject& assetGrid() { return m_assetGrid; }
    GridObject& propertyGrid() { return m_propertyGrid; }
    // The selected row of the asset list (below 1: none).
    int selectedRow() const;
    // 资产编号 and 资产名称 of the selected row; both empty without one.
    QString selectedAssetNumber() const;
    QString selectedAssetName() const;

    // The list's part (AssetMainWindow.cpp) ------------------------------
    // Lists the current (or kept) tree node's assets, then the properties
    // and the current tab.
    void refreshAssetList();
    void fillAssetProperties();
    // Places the controls (also after the tab panel changed its height).
    void layoutAssetWindow();
    // Removes the list row of that asset after it was cleared or deleted;
    // none when it is no longer listed.
    void removeAssetRow(const QString& assetNumber);

    // The detail tabs' part (AssetMainTabs.cpp) ---------------------------
    // Fills the tab of that index for the selected asset and sets the tab
    // panel's height (192 with rows, 49 without).
    void refreshAssetTab(int index);
    // The grid of the tab with that caption (维修管理, 配件管理, 借出还入,
    // 验收管理, 转移管理, 自定义信息); an empty grid for any other.
    GridObject& tabGrid(const QString& tabCaption);

protected:
    void onCreate() override;
    void onFirstActivate() override;
    bool onMayClose() override;
    void onDestroy() override;
    // The form's size changes lay the window out.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list's part (AssetMainWindow.cpp) ------------------------------
    void buildMenus();
    void buildToolbars();
    void buildTree();

    GridObject m_assetGrid;
    GridObject m_propertyGrid;
    RecordsetObject m_assetRecordset;
    int m_listNode = 0;  // tree position last listed

    // The detail tabs' part (AssetMainTabs.cpp) ---------------------------
    // Creates the tab grids and wires the tab control, its buttons and lists
    // (at window creation).
    void createTabGrids();
    // Sets the tab panel's height and lays the window out when it changed.
    void setTabPanelHeight(int height);
    // 资产编号 of the list's selected row; empty without one.
    QString tabAssetNumber() const;
    // The grid of a grid tab, with its query (none for a tab never filled);
    // null for the other tabs.
    GridObject* gridOfTab(const QString& caption, QString (**query)() = nullptr);
    // Fills a grid tab from its query for the asset; whether it has rows.
    bool fillTabGrid(GridObject& grid, const QString& sql, const QString& asset);
    void addPickedAccessories();
    void deleteAccessory();
    void addCustomItem();
    // The 保存 of the accessory and custom-item tabs: right 24, one
    // transaction, the failure said after the rollback.
    void saveItemTab(GridObject& grid, bool (*save)(ConnectionObject&, const QString&, const GridObject&),
                     const QString& failure);

    GridObject m_repairTabGrid;
    GridObject m_accessoryTabGrid;
    GridObject m_loanTabGrid;
    GridObject m_acceptanceTabGrid;
    GridObject m_transferTabGrid;
    GridObject m_customTabGrid;
    RecordsetObject m_tabRecordset;
    IconImageList m_pictureImages;
    IconImageList m_documentImages;
    GridObject m_noTabGrid;  // tabGrid() of a caption without a grid

    Ui::AssetMainWindow ui;
};

// Asks before the fixed-asset edition ends; the window itself never just
// closes (false in every case).
bool ConfirmExitAssetEdition();

// Re-reads the asset list of the open asset main window for the node
// selected in its asset tree, or for the node of the refresh before when
// gAssetListKeepPlace is 1 (which it resets to 0). Nothing when the window
// is not open.
void RefreshAssetList();
