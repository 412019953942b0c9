#pragma once
// What the tabs of an asset's details have in common, below the asset list
// of the main window (AssetMainTabs.h) and on the asset card
// (AssetCardTabs.h): a tab is known by its caption and shows the rows of one
// asset, in a grid or in a list. The window that makes its tabs gives them
// what they need and routes to the one shown by its caption.

#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"
#include "platform/grid/GridObject.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class IconImageList;
class QListWidget;

class AssetTab : public QObject {
public:
    const QString& caption() const { return m_caption; }
    // Shows the asset's rows; whether the tab holds any.
    virtual bool load(const QString& asset) = 0;
    // The grid the tab fills; null for a tab of a list.
    virtual GridObject* grid() { return nullptr; }

protected:
    explicit AssetTab(const QString& caption) : m_caption(caption) {}

private:
    QString m_caption;
};

// The tab of that caption among a window's tabs; null for none.
template <class Tab>
Tab* FindAssetTab(const std::vector<std::unique_ptr<Tab>>& tabs, const QString& caption)
{
    for (const auto& tab : tabs)
        if (tab->caption() == caption)
            return tab.get();
    return nullptr;
}

// What fills a tab of stored files (LoadAssetDocumentList,
// LoadAssetPictureList): the asset's files into the list with their icons;
// false after the query's error was shown.
using AssetFileLoader = bool (*)(QListWidget* list, IconImageList& icons, const QString& asset);

// Binds the rows of a tab's query for the asset (its one bound value) to
// the grid, no data row current: passed; failed, with the reason, when the
// query failed: the grid keeps what it showed, and the tab says the error.
inline Check ReadAssetTabRows(GridObject& grid, RecordsetObject& recordset, const QString& sql, const QString& asset)
{
    if (!recordset.open(sql, {asset}))
        return Check::failedOn(recordset.activeConnection());
    grid.setDataSource(recordset);
    grid.setRow(0);
    return Check::passed();
}
