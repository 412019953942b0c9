// The detail tabs below the asset list.
#include "assets/AssetMainTabs.h"

#include "assets/AssetCardData.h"
#include "assets/AssetFiles.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "core/PrintGrid.h"
#include "core/Rights.h"
#include "core/WriteResult.h"
#include "masterdata/PickerRequest.h"
#include "platform/runtime/WindowRuntime.h"

#include <QListWidget>
#include <QPushButton>

namespace {

// The history grids of the tabs share one look.
void styleTabGrid(GridObject& grid)
{
    // The grid starts with two columns and 22 rows before any rows are bound. The first column is
    // 1300 wide and the last column stretches. The current row is set to 0.
    grid.setCols(2);
    grid.setRows(22);
    grid.setSelectionMode(flexSelectionByRow);
    grid.setForeColorSel(0);
    grid.setGridLinesFixed(flexGridDataGrid);
    grid.setRowHeight(0, 360);
    grid.setRowHeightMin(340);
    grid.setGridLines(flexGridFlat);
    grid.setBackColorSel(16772829);
    grid.setAutoSizeMode(0);
    grid.setAppearance(2);
    grid.setScrollTrack(true);
    grid.setFixedCols(0);
    grid.setAllowUserResizing(flexResizeColumns);
    grid.setColWidth(0, 1300);
    grid.setExtendLastCol(true);
    grid.setRow(0);
}

// Fills a tab's grid from its query for the asset; whether it has rows.
bool fillTabGrid(GridObject& grid, RecordsetObject& recordset, const QString& sql, const QString& asset)
{
    // ReadAssetTabRows binds the query's rows for the asset. On failure the grid is unbound and
    // cut to one row, the failure goes to PassedOrShown, and false keeps the panel closed. On
    // success the result is whether any rows came back.
    if (const Check read = ReadAssetTabRows(grid, recordset, sql, asset); !read.hasPassed()) {
        // The rows of another asset must not stay on show.
        grid.clearDataSource();
        grid.setRows(1);
        PassedOrShown(read);
        return false;
    }
    return recordset.recordCount() > 0;
}

// The print button is connected only when given. The lambda holds the grid's address and the
// connection belongs to the tab, so it prints whatever the tab's grid holds at click time.
void printTabGrid(QObject* tab, QPushButton* print, GridObject* grid, const QString& title)
{
    if (print)
        QObject::connect(print, &QPushButton::clicked, tab,
                         [grid, title] { PrintGrid(*grid, title, QString(), false, true); });
}

}  // namespace

// ---------------------------------------------------------------- records

AssetRecordsTab::AssetRecordsTab(const QString& caption, QWidget* frame, QString (*query)(), QPushButton* print,
                                 const QString& printTitle)
    : AssetTab(caption), m_query(query)
{
    // The grid is made over the frame and styled before the print button is tied to it.
    m_recordset.setActiveConnection(gConnection);
    m_grid = GridObject::createOver(frame);
    styleTabGrid(m_grid);
    printTabGrid(this, print, &m_grid, printTitle);
}

void AssetRecordsTab::showPlainColumns()
{
    // The flag makes load clear the grid first. The afterDataRefresh handler wipes every column's
    // format after each bind and replaces any earlier handler on this grid.
    m_emptyFirst = true;
    m_grid.events().afterDataRefresh = [this] {
        for (int c = 0; c < m_grid.cols(); ++c)
            m_grid.setColFormat(c, QString());
    };
}

bool AssetRecordsTab::load(const QString& asset)
{
    // Clearing first means a failed or empty read shows nothing of the last asset.
    if (m_emptyFirst)
        m_grid.clear();
    // 验收管理 keeps no records: its grid stays empty and the panel closed.
    return m_query && fillTabGrid(m_grid, m_recordset, m_query(), asset);
}

// ---------------------------------------------------------------- edited items

AssetItemsTab::AssetItemsTab(const QString& caption, AssetTabHost host, QString (*query)(), AssetItemsSave save,
                             const QString& failure, QPushButton* saveButton, QPushButton* print,
                             const QString& printTitle)
    : AssetTab(caption), m_host(std::move(host)), m_query(query), m_save(save), m_failure(failure)
{
    // saveButton is connected without a check, so every items tab needs one.
    m_recordset.setActiveConnection(gConnection);
    connect(saveButton, &QPushButton::clicked, this, [this] { this->save(); });
    printTabGrid(this, print, &m_grid, printTitle);
}

bool AssetItemsTab::load(const QString& asset)
{
    // m_query is called without a check: both items tabs are built with a query.
    return fillTabGrid(m_grid, m_recordset, m_query(), asset);
}

void AssetItemsTab::save()
{
    // The asset is taken from the host at click time, not from the last load. Nothing happens
    // without a selected asset or when CheckPermission refuses the edit right.
    const QString asset = m_host.selectedAsset();
    if (asset.isEmpty() || !CheckPermission(Right::EditAsset))
        return;
    // Only a stored save marks the rows unchanged, so after a failure the edits stay marked for
    // the next 保存. The result is shown either way.
    const WriteResult result = SaveAssetItemTab(gConnection, asset, m_grid, m_save, m_failure);
    if (result.stored)
        MarkRowsUnchanged(m_grid);
    ShowWriteResult(result);
}

AssetAccessoriesTab::AssetAccessoriesTab(AssetTabHost host, QWidget* frame, QDateEdit* dateBox, QPushButton* add,
                                         QPushButton* remove, QPushButton* saveButton, QPushButton* print)
    : AssetItemsTab(QStringLiteral("配件管理"), std::move(host), AccessoryListSql, SaveAssetAccessories,
                    kAccessoriesSaveFailed, saveButton, print, QStringLiteral("配件明细"))
{
    // The grid is made after the base constructor tied the print button to &m_grid. The button
    // reads m_grid when clicked, so it prints this grid.
    m_grid = GridObject::createOver(frame);
    m_grid.setEditable(flexEDKbdMouse);
    styleTabGrid(m_grid);
    SetUpAccessoryGrid(m_grid);
    AttachAccessoryDateBox(m_grid, dateBox);
    connect(add, &QPushButton::clicked, this, &AssetAccessoriesTab::addPicked);
    connect(remove, &QPushButton::clicked, this, &AssetAccessoriesTab::removeSelected);
}

void AssetAccessoriesTab::addPicked()
{
    // The picker calls back with the picked row's fields. The panel opens only when
    // AppendPickedAccessory reports a row added.
    PickerRequest request{[this](const QStringList& picked) {
                              if (AppendPickedAccessory(m_grid, picked))
                                  m_host.openPanel();
                          },
                          m_host.window};
    OpenPickerWindow(QStringLiteral("GoodsCatalogWindow"), std::move(request));
}

void AssetAccessoriesTab::removeSelected()
{
    const int row = m_grid.row();
    // Nothing happens on the header row or on a hidden row. The row is marked only after a Yes,
    // and MarkAccessoryRowDeleted marks it rather than removing it here.
    if (row < 1 || m_grid.rowHidden(row))
        return;
    if (Runtime::instance().message(kDeleteAccessoryQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    MarkAccessoryRowDeleted(m_grid, row);
}

AssetCustomItemsTab::AssetCustomItemsTab(AssetTabHost host, QWidget* form, QWidget* frame, QPushButton* add,
                                         QPushButton* saveButton, QPushButton* print)
    : AssetItemsTab(QStringLiteral("自定义信息"), std::move(host), CustomItemListSql, SaveAssetCustomData,
                    kCustomItemsSaveFailed, saveButton, print, QStringLiteral("自定义信息"))
{
    // This grid is made by SetupGrid on the form, not by createOver and styleTabGrid as the other
    // tab grids are.
    SetupGrid(form, m_grid, frame, 0);
    m_grid.setExtendLastCol(true);
    m_grid.setEditable(flexEDKbdMouse);
    SetUpCustomGrid(m_grid);
    connect(add, &QPushButton::clicked, this, &AssetCustomItemsTab::addItem);
}

void AssetCustomItemsTab::addItem()
{
    // Each callback of the item window appends one row with its number, name and content, and
    // opens the panel.
    OpenCustomItemWindow(
        [this](const QString& number, const QString& name, const QString& content) {
            AppendCustomItemRow(m_grid, number, name, content);
            m_host.openPanel();
        },
        m_host.window);
}

// ---------------------------------------------------------------- files

AssetFilesTab::AssetFilesTab(const QString& caption, QListWidget* list, AssetFileLoader loader, Opener opener)
    : AssetTab(caption), m_list(list), m_loader(loader)
{
    // Each list item carries its number in Qt::UserRole. A double-click passes that number to the
    // opener, and a null item is ignored.
    connect(list, &QListWidget::itemDoubleClicked, this, [opener](QListWidgetItem* item) {
        if (item)
            opener(item->data(Qt::UserRole).toString());
    });
}

bool AssetFilesTab::load(const QString& asset)
{
    // The loader refills the list for the asset, keeping icons in m_icons. The panel opens only
    // when the list ends with items.
    m_loader(m_list, m_icons, asset);
    return m_list->count() > 0;
}
