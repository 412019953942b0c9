#pragma once

#include "assets/AssetTab.h"
#include "core/widgets/IconImageList.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_AssetMainWindow.h"

#include <memory>
#include <vector>

class QLabel;
class QTreeWidgetItem;
struct BoundQuery;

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
    // 资产编号 of the selected rows, in the order they were selected.
    QStringList selectedAssetNumbers() const;

    // The list ----------------------------------------------------------
    // Lists the current (or kept) tree node's assets, then the properties
    // and the current tab.
    void refreshAssetList();
    void fillAssetProperties();
    // Places the controls (also after the tab panel changed its height).
    void layoutAssetWindow();
    // Removes the list row of that asset after it was cleared or deleted;
    // none when it is no longer listed.
    void removeAssetRow(const QString& assetNumber);
    // 分组测试: the list grouped by asset name (AssetListGrouping.h).
    void groupAssetList();

    // The asset tree in tree order (parents before children, depth first):
    // position 0 is the root 固定资产; null out of range.
    QTreeWidgetItem* treeItemAt(int position) const;
    int treePosition(const QTreeWidgetItem* item) const;
    // Makes the first item after the current one whose first character's
    // pinyin initial is the typed letter the current item (which lists it).
    void jumpTreeByInitial(QChar typed);
    // The text of a pane of the status bar (0 company, 1 list count,
    // 2 user, 3 date).
    QString statusPaneText(int pane) const;
    // "当前显示资产数量:" with the rows listed and their summed 资产数量.
    QString assetListCountText() const;

    // The two tool bars act by the caption of the button clicked.
    void dispatchAssetToolbar(const QString& caption);
    void mainToolbarClick(const QString& caption);
    // The openers of the asset windows for the selected asset; the menus
    // call them too.
    void openNewCard();
    void openCardForModify();
    void openCardForCopy();
    void openCardFromList();
    void openRepairForSelected();
    void openTransferForSelected();
    void openLoanForSelected();
    void openClearingForSelected();
    void openDeleteForSelected();
    // Hides the tool-bar buttons the user holds no right for.
    void hideUnpermittedButtons();

    // The detail tabs (AssetMainTabs.h) ---------------------------------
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
    // The list ----------------------------------------------------------
    void buildMenus();
    void buildToolbars();
    void buildTree();
    void buildStatusBar();
    void createAssetGrid();
    void createPropertyGrid();
    // Opens the listing into the grid; false (said) when the query failed.
    bool showListing(const BoundQuery& listing);
    void applyVisibleColumns();
    void paintPendingAssetRow(int row);
    void assetRowChanged(int oldRow, int newRow);
    void updateCountPane();
    void onTreeToggled(QTreeWidgetItem* item, bool expanded);

    GridObject m_assetGrid;
    GridObject m_propertyGrid;
    RecordsetObject m_assetRecordset;
    int m_listNode = 0;  // tree position last listed
    // One-shot refusal of the next expand or collapse of the tree, set when
    // a node with children was listed, so a double-click lists it without
    // folding it.
    bool m_treeToggleVeto = false;
    bool m_binding = false;  // the list is being bound: no row-change handling
    std::vector<QTreeWidgetItem*> m_treeOrder;
    QLabel* m_statusPanes[4] = {};

    // The detail tabs ---------------------------------------------------
    // Makes the tabs over their pages, giving them what they ask of the
    // window (AssetTabHost), and wires the tab control (at window creation).
    void createTabs();
    // Sets the tab panel's height and lays the window out when it changed.
    // The tab panel's heights: open on an asset's rows, closed without.
    static constexpr int kTabPanelOpen = 192;
    static constexpr int kTabPanelClosed = 49;
    void setTabPanelHeight(int height);

    std::vector<std::unique_ptr<AssetTab>> m_tabs;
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

// Removes the row of a cleared or deleted asset from the list of the open
// asset main window (none when the window is not open or the asset is not
// listed).
void RemoveAssetListRow(const QString& assetNumber);
