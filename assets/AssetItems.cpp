#include "assets/AssetItems.h"

#include "platform/grid/GridObject.h"

// Placeholders until the accessory and custom-item work lands.
QString AccessoryListSql()
{
    return QString();
}

QString CustomItemListSql()
{
    return QString();
}

void SetUpAccessoryGrid(GridObject&) {}

void SetUpCustomGrid(GridObject&) {}

bool AppendPickedAccessory(GridObject&, const QStringList&)
{
    return false;
}

bool SaveAssetAccessories(ConnectionObject&, const QString&, const GridObject&)
{
    return false;
}

bool SaveAssetCustomData(ConnectionObject&, const QString&, const GridObject&)
{
    return false;
}

void MarkRowsUnchanged(GridObject&) {}

void OpenCustomItemWindow(std::function<void(const QString&, const QString&, const QString&)>, WindowBase*) {}
