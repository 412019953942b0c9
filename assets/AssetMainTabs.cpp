// The detail tabs below the asset list: the repairs, accessories,
// documents, loans, acceptance, transfers, pictures and custom items of the
// selected asset; the accessories and custom items are edited in place.
#include "assets/AssetMainWindow.h"

#include "assets/AssetFiles.h"
#include "assets/AssetItems.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "core/PrintGrid.h"
#include "core/Rights.h"
#include "masterdata/PickerRequest.h"

#include <QListWidget>

namespace {

// The history grids of the tabs share one look.
void styleTabGrid(GridObject& grid)
{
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

}  // namespace

void AssetMainWindow::createTabGrids()
{
    m_tabRecordset.setActiveConnection(gConnection);

    const struct {
        GridObject* grid;
        QWidget* frame;
    } historyGrids[] = {
        {&m_repairTabGrid, ui.外形框4},   {&m_accessoryTabGrid, ui.外形框5}, {&m_loanTabGrid, ui.外形框6},
        {&m_acceptanceTabGrid, ui.外形框7}, {&m_transferTabGrid, ui.外形框8},
    };
    for (const auto& entry : historyGrids) {
        *entry.grid = GridObject::createOver(entry.frame);
        if (entry.grid == &m_accessoryTabGrid)
            m_accessoryTabGrid.setEditable(flexEDKbdMouse);
        styleTabGrid(*entry.grid);
    }
    SetupGrid(form(), m_customTabGrid, ui.外形框12, 0);
    m_customTabGrid.setExtendLastCol(true);
    m_customTabGrid.setEditable(flexEDKbdMouse);

    SetUpAccessoryGrid(m_accessoryTabGrid);
    AttachAccessoryDateBox(m_accessoryTabGrid, ui.日期框1);
    SetUpCustomGrid(m_customTabGrid);
    m_loanTabGrid.events().afterDataRefresh = [this] {
        for (int c = 0; c < m_loanTabGrid.cols(); ++c)
            m_loanTabGrid.setColFormat(c, QString());
    };
    // The repair tab starts with its columns; its rows come with the first
    // asset shown.
    fillTabGrid(m_repairTabGrid, RepairTabSql(), QString());

    connect(ui.资产信息夹, &QTabWidget::currentChanged, this, [this](int index) { refreshAssetTab(index); });

    connect(ui.超级按钮1, &QPushButton::clicked, this, [this] { openRepairForSelected(); });
    connect(ui.超级按钮5, &QPushButton::clicked, this, [this] { addPickedAccessories(); });
    connect(ui.超级按钮6, &QPushButton::clicked, this, [this] { deleteAccessory(); });
    connect(ui.超级按钮7, &QPushButton::clicked, this, [this] {
        saveItemTab(m_accessoryTabGrid, &SaveAssetAccessories, QStringLiteral("资产配件保存失败！错误信息:\r\n"));
    });
    connect(ui.超级按钮29, &QPushButton::clicked, this, [this] { addCustomItem(); });
    connect(ui.超级按钮31, &QPushButton::clicked, this, [this] {
        saveItemTab(m_customTabGrid, &SaveAssetCustomData, QStringLiteral("自定义信息保存失败！错误信息:\r\n"));
    });

    const struct {
        QPushButton* button;
        GridObject* grid;
        const char* title;
    } printButtons[] = {
        {ui.超级按钮4, &m_repairTabGrid, "维修记录"},   {ui.超级按钮8, &m_accessoryTabGrid, "配件明细"},
        {ui.超级按钮16, &m_loanTabGrid, "借还记录"},    {ui.超级按钮24, &m_transferTabGrid, "转移记录"},
        {ui.超级按钮32, &m_customTabGrid, "自定义信息"},
    };
    for (const auto& entry : printButtons) {
        GridObject* grid = entry.grid;
        const QString title = QString::fromUtf8(entry.title);
        connect(entry.button, &QPushButton::clicked, this, [grid, title] { PrintGrid(*grid, title, QString(), false, true); });
    }

    connect(ui.超级列表框_图片信息, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem* item) {
        if (item)
            ViewAssetPicture(item->data(Qt::UserRole).toString());
    });
    connect(ui.超级列表框_文档信息, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem* item) {
        if (item)
            OpenAssetDocument(item->data(Qt::UserRole).toString());
    });
}

void AssetMainWindow::setTabPanelHeight(int height)
{
    if (ui.资产信息夹->height() == height)
        return;
    ui.资产信息夹->resize(ui.资产信息夹->width(), height);
    layoutAssetWindow();
}

bool AssetMainWindow::fillTabGrid(GridObject& grid, const QString& sql, const QString& asset)
{
    if (!m_tabRecordset.open(sql, {asset})) {
        // The rows of another asset must not stay on show.
        grid.clearDataSource();
        grid.setRows(1);
        ShowQueryError(gConnection);
        return false;
    }
    grid.setDataSource(m_tabRecordset);
    grid.setRow(0);
    return m_tabRecordset.recordCount() > 0;
}

GridObject* AssetMainWindow::gridOfTab(const QString& caption, QString (**query)())
{
    const struct {
        const char16_t* caption;
        GridObject* grid;
        QString (*query)();  // none: the tab is never filled
    } tabs[] = {
        {u"维修管理", &m_repairTabGrid, RepairTabSql},         {u"配件管理", &m_accessoryTabGrid, AccessoryListSql},
        {u"借出还入", &m_loanTabGrid, LoanTabSql},             {u"验收管理", &m_acceptanceTabGrid, nullptr},
        {u"转移管理", &m_transferTabGrid, TransferTabSql},     {u"自定义信息", &m_customTabGrid, CustomItemListSql},
    };
    for (const auto& tab : tabs)
        if (caption == QStringView(tab.caption)) {
            if (query)
                *query = tab.query;
            return tab.grid;
        }
    return nullptr;
}

GridObject& AssetMainWindow::tabGrid(const QString& tabCaption)
{
    GridObject* grid = gridOfTab(tabCaption);
    return grid ? *grid : m_noTabGrid;
}

void AssetMainWindow::refreshAssetTab(int index)
{
    ui.日期框1->hide();
    const QString asset = selectedAssetNumber();
    if (asset.isEmpty()) {
        setTabPanelHeight(kTabPanelClosed);
        return;
    }
    const QString caption = ui.资产信息夹->tabText(index);
    bool hasRows = false;
    QString (*query)() = nullptr;
    if (GridObject* grid = gridOfTab(caption, &query)) {
        if (grid == &m_loanTabGrid)
            m_loanTabGrid.clear();
        // 验收管理 keeps no records: its grid stays empty and the panel closed.
        hasRows = query && fillTabGrid(*grid, query(), asset);
    } else if (caption == u"图片信息") {
        LoadAssetPictureList(ui.超级列表框_图片信息, m_pictureImages, asset);
        hasRows = ui.超级列表框_图片信息->count() > 0;
    } else if (caption == u"文档管理") {
        LoadAssetDocumentList(ui.超级列表框_文档信息, m_documentImages, asset);
        hasRows = ui.超级列表框_文档信息->count() > 0;
    }
    setTabPanelHeight(hasRows ? kTabPanelOpen : kTabPanelClosed);
}

void AssetMainWindow::addPickedAccessories()
{
    PickerRequest request{[this](const QStringList& picked) {
                              if (AppendPickedAccessory(m_accessoryTabGrid, picked))
                                  setTabPanelHeight(kTabPanelOpen);
                          },
                          this};
    OpenPickerWindow(QStringLiteral("GoodsCatalogWindow"), std::move(request));
}

void AssetMainWindow::deleteAccessory()
{
    const int row = m_accessoryTabGrid.row();
    if (row < 1 || m_accessoryTabGrid.rowHidden(row))
        return;
    if (Runtime::instance().message(kDeleteAccessoryQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    MarkAccessoryRowDeleted(m_accessoryTabGrid, row);
}

void AssetMainWindow::addCustomItem()
{
    OpenCustomItemWindow(
        [this](const QString& number, const QString& name, const QString& content) {
            AppendCustomItemRow(m_customTabGrid, number, name, content);
            setTabPanelHeight(kTabPanelOpen);
        },
        this);
}

void AssetMainWindow::saveItemTab(GridObject& grid, bool (*save)(ConnectionObject&, const QString&, const GridObject&),
                                  const QString& failure)
{
    const QString asset = selectedAssetNumber();
    if (asset.isEmpty() || !CheckPermission(Right::EditAsset))
        return;
    QString refusal;
    switch (SaveAssetItemTab(gConnection, asset, grid, save, &refusal)) {
    case AssetTabSave::Refused:
        Runtime::instance().message(refusal, MB_ICONINFORMATION);
        return;
    case AssetTabSave::Failed:
        Runtime::instance().message(failure + gConnection.firstErrorText(), MB_ICONWARNING);
        return;
    case AssetTabSave::Saved:
        break;
    }
    MarkRowsUnchanged(grid);
    Runtime::instance().message(QStringLiteral("保存成功!"));
}
