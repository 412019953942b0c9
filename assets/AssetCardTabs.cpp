// The card's accessory, custom-item, document and picture tabs.
#include "assets/AssetCardWindow.h"

#include "assets/AssetItems.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "core/Numbering.h"
#include "masterdata/PickerRequest.h"
#include "platform/text/Paths.h"

#include <QFileInfo>
#include <QListWidget>
#include <QTableView>

#include <optional>

namespace {

// The file's own name: what follows the last folder separator.
QString fileNameOf(const QString& path)
{
    const QString normal = NormalizePath(path);
    return normal.mid(normal.lastIndexOf(QLatin1Char('/')) + 1);
}

QListWidgetItem* selectedItem(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QString itemNumber(const QListWidgetItem* item)
{
    return item->data(Qt::UserRole).toString();
}

QListWidgetItem* itemOfNumber(const QListWidget* list, const QString& number)
{
    for (int i = 0; i < list->count(); ++i)
        if (itemNumber(list->item(i)) == number)
            return list->item(i);
    return nullptr;
}

// A document file the user picked, or nothing after a cancel or a refusal.
std::optional<QString> pickDocumentFile()
{
    Runtime& rt = Runtime::instance();
    const QString path = rt.services().openFileName(QString(), QString(), QString());
    if (path.isEmpty())
        return std::nullopt;
    if (QFileInfo(path).size() >= kMaxDocumentBytes) {
        rt.message(kDocumentTooLargeMessage, MB_ICONINFORMATION);
        return std::nullopt;
    }
    return path;
}

bool askYesNo(const QString& question)
{
    return Runtime::instance().message(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Removes the selected item from the list when the user agrees; its
// number. Nothing is asked without a selection.
std::optional<QString> takeSelectedItem(QListWidget* list, const QString& question)
{
    QListWidgetItem* item = selectedItem(list);
    if (!item || !askYesNo(question))
        return std::nullopt;
    const QString number = itemNumber(item);
    delete item;
    return number;
}

// Reads a tab's rows for the asset into its grid, no data row current;
// false after the query's error was shown.
bool loadItemGrid(GridObject& grid, RecordsetObject& recordset, const QString& sql, const QString& asset)
{
    recordset.setActiveConnection(gConnection);
    if (!recordset.open(sql, {asset})) {
        ShowQueryError(gConnection);
        return false;
    }
    grid.setDataSource(recordset);
    grid.setRow(0);
    return true;
}

} // namespace

void AssetCardWindow::setUpTabs()
{
    if (m_tabsSetUp)
        return;
    m_tabsSetUp = true;

    SetupGrid(ui.外形框5, m_accessoryGrid, ui.外形框5, 0);
    SetupGrid(ui.外形框8, m_customGrid, ui.外形框8, 0);
    for (GridObject* grid : {&m_accessoryGrid, &m_customGrid}) {
        grid->setExtendLastCol(true);
        grid->setEditable(flexEDKbdMouse);
    }
    SetUpAccessoryGrid(m_accessoryGrid);
    SetUpCustomGrid(m_customGrid);
    AttachAccessoryDateBox(m_accessoryGrid, ui.日期框1);

    connect(ui.超级按钮6, &QPushButton::clicked, this, &AssetCardWindow::addAccessory);
    connect(ui.超级按钮5, &QPushButton::clicked, this, &AssetCardWindow::deleteAccessory);
    connect(ui.超级按钮18, &QPushButton::clicked, this, &AssetCardWindow::addCustomItem);
    connect(ui.超级按钮17, &QPushButton::clicked, this, &AssetCardWindow::deleteCustomItem);

    connect(ui.超级按钮16, &QPushButton::clicked, this, &AssetCardWindow::addDocument);
    connect(ui.超级按钮13, &QPushButton::clicked, this, &AssetCardWindow::replaceDocument);
    connect(ui.超级按钮15, &QPushButton::clicked, this, &AssetCardWindow::removeDocument);
    connect(ui.超级列表框_文档信息, &QListWidget::itemDoubleClicked, this, &AssetCardWindow::openSelectedDocument);

    connect(ui.超级按钮12, &QPushButton::clicked, this, &AssetCardWindow::addPicture);
    connect(ui.超级按钮9, &QPushButton::clicked, this, &AssetCardWindow::replacePicture);
    connect(ui.超级按钮11, &QPushButton::clicked, this, &AssetCardWindow::deletePicture);
    connect(ui.超级列表框_图片信息, &QListWidget::itemDoubleClicked, this, &AssetCardWindow::viewSelectedPicture);
}

// ---------------------------------------------------------------- loading

void AssetCardWindow::loadAccessories()
{
    if (!m_accessoriesLoaded)
        m_accessoriesLoaded = loadItemGrid(m_accessoryGrid, m_accessoryRecordset, AccessoryListSql(), m_assetNumber);
}

void AssetCardWindow::loadCustomItems()
{
    if (!m_customItemsLoaded)
        m_customItemsLoaded = loadItemGrid(m_customGrid, m_customRecordset, CustomItemListSql(), m_assetNumber);
}

void AssetCardWindow::loadDocuments()
{
    if (m_documentsLoaded)
        return;
    m_documentsLoaded = LoadAssetDocumentList(ui.超级列表框_文档信息, m_documentIcons, m_assetNumber);
}

void AssetCardWindow::loadPictures()
{
    if (m_picturesLoaded)
        return;
    m_picturesLoaded = LoadAssetPictureList(ui.超级列表框_图片信息, m_pictureImages, m_assetNumber);
}

void AssetCardWindow::clearTabs()
{
    ui.日期框1->hide();
    // The grids keep their header row, so a tab left open stays usable for
    // the next asset; each tab is read again when it is next shown.
    for (GridObject* grid : {&m_accessoryGrid, &m_customGrid}) {
        grid->clearSelection();
        grid->setRows(grid->fixedRows());
    }
    m_accessoryRecordset.close();
    m_customRecordset.close();
    ui.超级列表框_文档信息->clear();
    ui.超级列表框_图片信息->clear();
    m_documentIcons.RemoveAll();
    m_pictureImages.RemoveAll();
    m_accessoriesLoaded = false;
    m_customItemsLoaded = false;
    m_documentsLoaded = false;
    m_picturesLoaded = false;
}

// ---------------------------------------------------------------- accessories

void AssetCardWindow::addAccessory()
{
    OpenPickerWindow(QStringLiteral("GoodsCatalogWindow"),
                     PickerRequest{[this](const QStringList& texts) { AppendPickedAccessory(m_accessoryGrid, texts); },
                                   this});
}

void AssetCardWindow::deleteAccessory()
{
    const int row = m_accessoryGrid.row();
    if (row < 1 || !askYesNo(kDeleteAccessoryQuestion))
        return;
    MarkAccessoryRowDeleted(m_accessoryGrid, row);
}

// ---------------------------------------------------------------- custom items

void AssetCardWindow::addCustomItem()
{
    OpenCustomItemWindow(
        [this](const QString& number, const QString& name, const QString& content) {
            AppendCustomItemRow(m_customGrid, number, name, content);
        },
        this);
}

void AssetCardWindow::deleteCustomItem()
{
    const int row = m_customGrid.row();
    if (row < 1 || !askYesNo(kDeleteCustomItemQuestion))
        return;
    DeleteCustomItemRow(m_customGrid, row);
}

// ---------------------------------------------------------------- documents

void AssetCardWindow::addDocument()
{
    const std::optional<QString> path = pickDocumentFile();
    if (!path)
        return;
    const QString name = fileNameOf(*path);
    const std::optional<QString> number =
        MakeNewNumber(QStringLiteral("文档编号"), QStringLiteral("14"), 8, true, QStringLiteral("文档信息"), true,
                      QStringLiteral("编号"));
    if (!number) {
        ShowExecuteError(gConnection);
        return;
    }
    m_documentIcons.AttachToListView(ui.超级列表框_文档信息, 32, 32);
    PendingDocument entry;
    entry.number = *number;
    entry.name = name;
    entry.path = *path;
    entry.state = DocumentAdded;
    m_pendingDocuments.append(entry);
    auto* item = new QListWidgetItem(m_documentIcons.icon(m_documentIcons.AddFileTypeIcon(name)), name);
    item->setData(Qt::UserRole, *number);
    ui.超级列表框_文档信息->addItem(item);
}

void AssetCardWindow::replaceDocument()
{
    QListWidgetItem* item = selectedItem(ui.超级列表框_文档信息);
    if (!item) {
        Runtime::instance().message(QStringLiteral("请先选中需要修改的文档!"), MB_ICONINFORMATION);
        return;
    }
    const std::optional<QString> path = pickDocumentFile();
    if (!path)
        return;
    const QString name = fileNameOf(*path);
    const QString number = itemNumber(item);
    m_documentIcons.AttachToListView(ui.超级列表框_文档信息, 32, 32);
    item->setText(name);
    item->setIcon(m_documentIcons.icon(m_documentIcons.AddFileTypeIcon(name)));
    item->setSelected(true);
    // A change still waiting takes the new file and keeps what it does, so
    // a document added since the card opened is still inserted.
    for (PendingDocument& entry : m_pendingDocuments) {
        if (entry.number == number && entry.state != DocumentRemoved) {
            entry.path = *path;
            entry.name = name;
            entry.content.clear();
            entry.contentRead = false;
            return;
        }
    }
    PendingDocument entry;
    entry.number = number;
    entry.name = name;
    entry.path = *path;
    entry.state = DocumentReplaced;
    m_pendingDocuments.append(entry);
}

void AssetCardWindow::removeDocument()
{
    const std::optional<QString> taken = takeSelectedItem(ui.超级列表框_文档信息, QStringLiteral("是否删除选中的文档?"));
    if (!taken)
        return;
    const QString number = *taken;
    // Waiting changes of the document go with it (their files are no longer
    // needed); one that was never stored leaves nothing to delete.
    bool neverStored = false;
    for (qsizetype i = m_pendingDocuments.size() - 1; i >= 0; --i) {
        if (m_pendingDocuments.at(i).number != number)
            continue;
        neverStored = neverStored || m_pendingDocuments.at(i).state == DocumentAdded;
        m_pendingDocuments.removeAt(i);
    }
    if (neverStored)
        return;
    PendingDocument entry;
    entry.number = number;
    entry.state = DocumentRemoved;
    m_pendingDocuments.append(entry);
}

void AssetCardWindow::openSelectedDocument()
{
    if (QListWidgetItem* item = selectedItem(ui.超级列表框_文档信息))
        OpenAssetDocument(itemNumber(item));
}

// ---------------------------------------------------------------- pictures

void AssetCardWindow::addPicture()
{
    OpenAssetPictureWindow(
        1, QString(),
        [this](const QByteArray& jpeg, const QString& description) {
            storePendingPicture(jpeg, description, 1, QString());
        },
        this);
}

void AssetCardWindow::replacePicture()
{
    QListWidgetItem* item = selectedItem(ui.超级列表框_图片信息);
    if (!item) {
        Runtime::instance().message(QStringLiteral("请先选中需要修改的图片!"), MB_ICONINFORMATION);
        return;
    }
    const QString number = itemNumber(item);
    OpenAssetPictureWindow(
        0, item->text(),
        [this, number](const QByteArray& jpeg, const QString& description) {
            storePendingPicture(jpeg, description, 0, number);
        },
        this);
}

void AssetCardWindow::storePendingPicture(const QByteArray& jpeg, const QString& description, int mode,
                                          const QString& number)
{
    m_pictureImages.AttachToListView(ui.超级列表框_图片信息, 100, 100);
    if (mode == 1) {
        const std::optional<QString> drawn =
            MakeNewNumber(QStringLiteral("图片信息"), QStringLiteral("12"), 8, true, QStringLiteral("图片信息"), true,
                          QStringLiteral("图片编号"));
        if (!drawn) {
            ShowExecuteError(gConnection);
            return;
        }
        m_pendingPictures.append(PendingPictureRecord{jpeg, description, *drawn, PictureAdded});
        auto* item = new QListWidgetItem(m_pictureImages.icon(m_pictureImages.AddPicture(jpeg)), description);
        item->setData(Qt::UserRole, *drawn);
        ui.超级列表框_图片信息->addItem(item);
        return;
    }
    if (QListWidgetItem* item = itemOfNumber(ui.超级列表框_图片信息, number)) {
        item->setIcon(m_pictureImages.icon(m_pictureImages.AddPicture(jpeg)));
        item->setText(description);
    }
    // A picture still waiting takes the new bytes and keeps what it does,
    // so a new picture stays new.
    for (PendingPictureRecord& entry : m_pendingPictures) {
        if (entry.number == number && entry.state != PictureDeleted) {
            entry.bytes = jpeg;
            entry.description = description;
            return;
        }
    }
    m_pendingPictures.append(PendingPictureRecord{jpeg, description, number, PictureReplaced});
}

void AssetCardWindow::deletePicture()
{
    const std::optional<QString> taken = takeSelectedItem(ui.超级列表框_图片信息, QStringLiteral("是否删除选中的图片?"));
    if (!taken)
        return;
    const QString number = *taken;
    // A picture never stored just leaves the list.
    for (qsizetype i = 0; i < m_pendingPictures.size(); ++i) {
        if (m_pendingPictures.at(i).number == number && m_pendingPictures.at(i).state == PictureAdded) {
            m_pendingPictures.removeAt(i);
            return;
        }
    }
    m_pendingPictures.append(PendingPictureRecord{QByteArray(), QString(), number, PictureDeleted});
}

void AssetCardWindow::viewSelectedPicture()
{
    if (QListWidgetItem* item = selectedItem(ui.超级列表框_图片信息))
        ViewAssetPicture(itemNumber(item));
}
