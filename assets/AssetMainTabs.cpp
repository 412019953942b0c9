// The detail tabs below the asset list.
#include "assets/AssetMainWindow.h"

void AssetMainWindow::refreshAssetTab(int)
{
}

GridObject& AssetMainWindow::tabGrid(const QString&)
{
    return m_repairTabGrid;
}

void AssetMainWindow::createTabGrids()
{
}

void AssetMainWindow::setTabPanelHeight(int)
{
}
