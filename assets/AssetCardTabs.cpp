// The card's accessory, custom-item, document and picture tabs.
#include "assets/AssetCardTabs.h"

#include "assets/AssetItems.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "core/Numbering.h"
#include "masterdata/PickerRequest.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/text/Paths.h"

#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

#include <optional>

namespace {

// The file's own name: what follows the last folder separator.
QString fileNameOf(const QString& path)
{
    // For "x/y/a.doc" the last '/' is at index 3, so mid(4) gives "a.doc". With no '/' in the
    // normalized path, lastIndexOf gives -1 and mid(0) keeps the whole text.
    const QString normal = NormalizePath(path);
    return normal.mid(normal.lastIndexOf(QLatin1Char('/')) + 1);
}

QListWidgetItem* selectedItem(const QListWidget* list)
{
    // Only the first entry that selectedItems returns is used; null when nothing is selected.
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QString itemNumber(const QListWidgetItem* item)
{
    // The add routines here store each item's number under Qt::UserRole; the lookups and removals
    // below rely on that role.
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
    // An empty path counts as a cancel.
    const QString path = rt.services().openFileName(QString(), QString(), QString());
    if (path.isEmpty())
        return std::nullopt;
    // The size check is inclusive: a file of exactly kMaxDocumentBytes is refused as well, with a
    // message, and the caller sees the same nothing as after a cancel.
    if (QFileInfo(path).size() >= kMaxDocumentBytes) {
        rt.message(kDocumentTooLargeMessage, MB_ICONINFORMATION);
        return std::nullopt;
    }
    return path;
}

bool askYesNo(const QString& question)
{
    // Only a Yes answer gives true; any other result of the box counts as No.
    return Runtime::instance().message(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Removes the selected item from the list when the user agrees; its
// number. Nothing is asked without a selection.
std::optional<QString> takeSelectedItem(QListWidget* list, const QString& question)
{
    QListWidgetItem* item = selectedItem(list);
    // The short-circuit means no question is asked without a selection.
    if (!item || !askYesNo(question))
        return std::nullopt;
    // The number is read before the item is deleted, since the item cannot be used after delete.
    const QString number = itemNumber(item);
    delete item;
    return number;
}

} // namespace

// ---------------------------------------------------------------- every tab

bool AssetCardTab::load(const QString& asset)
{
    // A read is tried only while the tab has not been read and holds nothing. A failed read leaves
    // m_read false, so the next showing tries again. A successful read that returns no rows sets
    // m_read, so the tab is not read again until clear().
    if (!m_read && isEmpty())
        m_read = read(asset);
    return !isEmpty();
}

void AssetCardTab::clear()
{
    // The tab is emptied before m_read is reset, so the next load finds it both empty and unread
    // and reads the next asset.
    empty();
    m_read = false;
}

// ---------------------------------------------------------------- items

AssetCardItemsTab::AssetCardItemsTab(const QString& caption, WindowBase* card, GridObject& grid, QWidget* frame,
                                     QString (*query)())
    : AssetCardTab(caption), m_card(card), m_grid(grid), m_query(query)
{
    // read sets the connection again before each read, so the recordset uses gConnection as it
    // stands at that time.
    m_recordset.setActiveConnection(gConnection);
    SetupGrid(frame, m_grid, frame, 0);
    m_grid.setExtendLastCol(true);
    // Rows are edited in the grid itself, by keyboard and mouse; the card's save writes the grid.
    m_grid.setEditable(flexEDKbdMouse);
}

bool AssetCardItemsTab::read(const QString& asset)
{
    m_recordset.setActiveConnection(gConnection);
    // The query text comes from the routine given at construction, built afresh on each read.
    // PassedOrShown's bool becomes read's result, which load keeps in m_read.
    return PassedOrShown(ReadAssetTabRows(m_grid, m_recordset, m_query(), asset));
}

void AssetCardItemsTab::empty()
{
    m_grid.clearSelection();
    // The grid drops back to its fixed rows, so the header stays while every data row goes.
    m_grid.setRows(m_grid.fixedRows());
    m_recordset.close();
}

void AssetCardItemsTab::close()
{
    m_recordset.close();
}

bool AssetCardItemsTab::isEmpty() const
{
    // One row or fewer means only the header, so the tab counts as holding nothing.
    return m_grid.rows() <= 1;
}

AssetCardAccessoriesTab::AssetCardAccessoriesTab(WindowBase* card, GridObject& grid, QWidget* frame,
                                                 QDateEdit* dateBox, QPushButton* add, QPushButton* remove)
    : AssetCardItemsTab(QStringLiteral("附属资产"), card, grid, frame, AccessoryListSql)
{
    SetUpAccessoryGrid(m_grid);
    AttachAccessoryDateBox(m_grid, dateBox);
    connect(add, &QPushButton::clicked, this, &AssetCardAccessoriesTab::addPicked);
    connect(remove, &QPushButton::clicked, this, &AssetCardAccessoriesTab::removeSelected);
}

void AssetCardAccessoriesTab::addPicked()
{
    // Each pick from the goods catalogue is appended to the grid as an accessory row; the card is
    // passed to the picker.
    OpenPickerWindow(QStringLiteral("GoodsCatalogWindow"),
                     PickerRequest{[this](const QStringList& texts) { AppendPickedAccessory(m_grid, texts); }, m_card});
}

void AssetCardAccessoriesTab::removeSelected()
{
    const int row = m_grid.row();
    // Row 0 is the header, so no question is asked without a data row.
    if (row < 1 || !askYesNo(kDeleteAccessoryQuestion))
        return;
    MarkAccessoryRowDeleted(m_grid, row);
}

AssetCardCustomItemsTab::AssetCardCustomItemsTab(WindowBase* card, GridObject& grid, QWidget* frame, QPushButton* add,
                                                 QPushButton* remove)
    : AssetCardItemsTab(QStringLiteral("自定义信息"), card, grid, frame, CustomItemListSql)
{
    SetUpCustomGrid(m_grid);
    connect(add, &QPushButton::clicked, this, &AssetCardCustomItemsTab::addItem);
    connect(remove, &QPushButton::clicked, this, &AssetCardCustomItemsTab::removeSelected);
}

void AssetCardCustomItemsTab::addItem()
{
    OpenCustomItemWindow(
        [this](const QString& number, const QString& name, const QString& content) {
            AppendCustomItemRow(m_grid, number, name, content);
        },
        m_card);
}

void AssetCardCustomItemsTab::removeSelected()
{
    const int row = m_grid.row();
    // As for accessories, the question is asked only for a data row.
    if (row < 1 || !askYesNo(kDeleteCustomItemQuestion))
        return;
    DeleteCustomItemRow(m_grid, row);
}

// ---------------------------------------------------------------- documents and pictures

template <typename Pending>
bool AssetCardFilesTab<Pending>::read(const QString& asset)
{
    // The loader given at construction fills the list and its icons; its bool is read's result.
    return m_loader(m_list, m_icons, asset);
}

template <typename Pending>
void AssetCardFilesTab<Pending>::empty()
{
    // m_pending refers to the card's own pending list, so this also drops the changes the card's
    // save would write.
    m_pending.clear();
    m_list->clear();
    m_icons.RemoveAll();
}

template <typename Pending>
void AssetCardFilesTab<Pending>::close()
{
    // The list's items stay as they are; only the icons and the pending changes go.
    m_icons.DestroyList();
    m_pending.clear();
}

template <typename Pending>
bool AssetCardFilesTab<Pending>::isEmpty() const
{
    // Only the list decides emptiness; pending changes are not counted.
    return m_list->count() == 0;
}

// These explicit instantiations are needed because the template's members are defined in this
// file; they cover documents and pictures.
template class AssetCardFilesTab<PendingDocument>;
template class AssetCardFilesTab<PendingPictureRecord>;

AssetCardDocumentsTab::AssetCardDocumentsTab(QListWidget* list, QList<PendingDocument>& pending, QPushButton* add,
                                             QPushButton* replace, QPushButton* remove)
    : AssetCardFilesTab(QStringLiteral("文档管理"), list, pending, LoadAssetDocumentList)
{
    connect(add, &QPushButton::clicked, this, &AssetCardDocumentsTab::addDocument);
    connect(replace, &QPushButton::clicked, this, &AssetCardDocumentsTab::replaceDocument);
    connect(remove, &QPushButton::clicked, this, &AssetCardDocumentsTab::removeDocument);
    connect(list, &QListWidget::itemDoubleClicked, this, &AssetCardDocumentsTab::openSelected);
}

void AssetCardDocumentsTab::addDocument()
{
    const std::optional<QString> path = pickDocumentFile();
    if (!path)
        return;
    const QString name = fileNameOf(*path);
    // The number is drawn before the list changes, so a failed draw leaves both the list and the
    // pending list as they were.
    const Lookup<QString> number =
        MakeNewNumber(QStringLiteral("文档编号"), QStringLiteral("14"), 8, true, QStringLiteral("文档信息"), true,
                      QStringLiteral("编号"));
    if (!number.isFound()) {
        Runtime::instance().message(number.words(), MB_ICONWARNING);
        return;
    }
    // Documents use 32-by-32 icons; pictures use 100-by-100.
    m_icons.AttachToListView(m_list, 32, 32);
    PendingDocument entry;
    entry.number = number.value();
    entry.name = name;
    entry.path = *path;
    // DocumentAdded marks a file never stored; removeDocument relies on this mark to avoid
    // queueing a deletion.
    entry.state = DocumentAdded;
    m_pending.append(entry);
    auto* item = new QListWidgetItem(m_icons.icon(m_icons.AddFileTypeIcon(name)), name);
    item->setData(Qt::UserRole, number.value());
    m_list->addItem(item);
}

void AssetCardDocumentsTab::replaceDocument()
{
    QListWidgetItem* item = selectedItem(m_list);
    // Without a selection the file picker is not opened.
    if (!item) {
        Runtime::instance().message(QStringLiteral("请先选中需要修改的文档!"), MB_ICONINFORMATION);
        return;
    }
    const std::optional<QString> path = pickDocumentFile();
    if (!path)
        return;
    const QString name = fileNameOf(*path);
    const QString number = itemNumber(item);
    m_icons.AttachToListView(m_list, 32, 32);
    item->setText(name);
    item->setIcon(m_icons.icon(m_icons.AddFileTypeIcon(name)));
    item->setSelected(true);
    // A change still waiting takes the new file and keeps what it does, so
    // a document added since the card opened is still inserted.
    for (PendingDocument& entry : m_pending) {
        // Resetting content and contentRead keeps anything read from the previous file out of the
        // entry.
        if (entry.number == number && entry.state != DocumentRemoved) {
            entry.path = *path;
            entry.name = name;
            entry.content.clear();
            entry.contentRead = false;
            return;
        }
    }
    // No change is waiting for a stored document, so a DocumentReplaced entry is queued. A second
    // replace then finds this entry and updates it in place.
    PendingDocument entry;
    entry.number = number;
    entry.name = name;
    entry.path = *path;
    entry.state = DocumentReplaced;
    m_pending.append(entry);
}

void AssetCardDocumentsTab::removeDocument()
{
    // By this point the item has already left the list.
    const std::optional<QString> taken = takeSelectedItem(m_list, QStringLiteral("是否删除选中的文档?"));
    if (!taken)
        return;
    const QString number = *taken;
    // Waiting changes of the document go with it (their files are no longer
    // needed); one that was never stored leaves nothing to delete.
    bool neverStored = false;
    // The loop runs backwards so that removeAt does not skip the entry following a removed one.
    for (qsizetype i = m_pending.size() - 1; i >= 0; --i) {
        if (m_pending.at(i).number != number)
            continue;
        neverStored = neverStored || m_pending.at(i).state == DocumentAdded;
        m_pending.removeAt(i);
    }
    // Otherwise the document is stored, and a single DocumentRemoved entry is queued in place of
    // any waiting replacement.
    if (neverStored)
        return;
    PendingDocument entry;
    entry.number = number;
    entry.state = DocumentRemoved;
    m_pending.append(entry);
}

void AssetCardDocumentsTab::openSelected()
{
    if (QListWidgetItem* item = selectedItem(m_list))
        OpenAssetDocument(itemNumber(item));
}

// ---------------------------------------------------------------- pictures

AssetCardPicturesTab::AssetCardPicturesTab(WindowBase* card, QListWidget* list, QList<PendingPictureRecord>& pending,
                                           QPushButton* add, QPushButton* replace, QPushButton* remove)
    : AssetCardFilesTab(QStringLiteral("图片信息"), list, pending, LoadAssetPictureList), m_card(card)
{
    connect(add, &QPushButton::clicked, this, &AssetCardPicturesTab::addPicture);
    connect(replace, &QPushButton::clicked, this, &AssetCardPicturesTab::replacePicture);
    connect(remove, &QPushButton::clicked, this, &AssetCardPicturesTab::deletePicture);
    connect(list, &QListWidget::itemDoubleClicked, this, &AssetCardPicturesTab::viewSelected);
}

void AssetCardPicturesTab::addPicture()
{
    // Mode 1 with no text opens the picture window for a new picture; its result arrives in
    // storePending without a number.
    OpenAssetPictureWindow(
        1, QString(),
        [this](const QByteArray& jpeg, const QString& description) { storePending(jpeg, description, 1, QString()); },
        m_card);
}

void AssetCardPicturesTab::replacePicture()
{
    QListWidgetItem* item = selectedItem(m_list);
    if (!item) {
        Runtime::instance().message(QStringLiteral("请先选中需要修改的图片!"), MB_ICONINFORMATION);
        return;
    }
    // The number is captured by value, so storePending later finds the item by number even if the
    // selection has changed.
    const QString number = itemNumber(item);
    OpenAssetPictureWindow(
        0, item->text(),
        [this, number](const QByteArray& jpeg, const QString& description) {
            storePending(jpeg, description, 0, number);
        },
        m_card);
}

void AssetCardPicturesTab::storePending(const QByteArray& jpeg, const QString& description, int mode,
                                        const QString& number)
{
    m_icons.AttachToListView(m_list, 100, 100);
    // A new picture gets its number here. If the draw fails, a warning is shown and the picture is
    // dropped, with nothing queued.
    if (mode == 1) {
        const Lookup<QString> drawn =
            MakeNewNumber(QStringLiteral("图片信息"), QStringLiteral("12"), 8, true, QStringLiteral("图片信息"), true,
                          QStringLiteral("图片编号"));
        if (!drawn.isFound()) {
            Runtime::instance().message(drawn.words(), MB_ICONWARNING);
            return;
        }
        m_pending.append(PendingPictureRecord{jpeg, description, drawn.value(), PictureAdded});
        auto* item = new QListWidgetItem(m_icons.icon(m_icons.AddPicture(jpeg)), description);
        item->setData(Qt::UserRole, drawn.value());
        m_list->addItem(item);
        return;
    }
    // The item may have been deleted while the window was open; the pending list is updated either
    // way.
    if (QListWidgetItem* item = itemOfNumber(m_list, number)) {
        item->setIcon(m_icons.icon(m_icons.AddPicture(jpeg)));
        item->setText(description);
    }
    // A picture still waiting takes the new bytes and keeps what it does,
    // so a new picture stays new.
    for (PendingPictureRecord& entry : m_pending) {
        if (entry.number == number && entry.state != PictureDeleted) {
            entry.bytes = jpeg;
            entry.description = description;
            return;
        }
    }
    // No change is waiting, so the stored picture gets a PictureReplaced entry.
    m_pending.append(PendingPictureRecord{jpeg, description, number, PictureReplaced});
}

void AssetCardPicturesTab::deletePicture()
{
    const std::optional<QString> taken = takeSelectedItem(m_list, QStringLiteral("是否删除选中的图片?"));
    if (!taken)
        return;
    const QString number = *taken;
    // A picture never stored just leaves the list.
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).number == number && m_pending.at(i).state == PictureAdded) {
            m_pending.removeAt(i);
            return;
        }
    }
    // Unlike documents, a waiting PictureReplaced entry of this number is kept, and the
    // PictureDeleted entry is queued after it.
    m_pending.append(PendingPictureRecord{QByteArray(), QString(), number, PictureDeleted});
}

void AssetCardPicturesTab::viewSelected()
{
    if (QListWidgetItem* item = selectedItem(m_list))
        ViewAssetPicture(itemNumber(item));
}
