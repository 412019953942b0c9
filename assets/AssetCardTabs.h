#pragma once

// The asset card's tabs 附属资产, 自定义信息, 文档管理 and 图片信息, a class
// each. A tab is read the first time it is shown and then keeps its rows,
// marks and pending changes (also when they leave it empty). The card's
// save writes every tab with the asset in one transaction, so the card
// keeps what its save reads (the two grids and the pending lists), gives
// each tab its part of it to edit, and routes to the tab shown by caption.

#include "assets/AssetFiles.h"
#include "assets/AssetTab.h"
#include "core/widgets/IconImageList.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"

#include <QList>
#include <QString>

class QDateEdit;
class QListWidget;
class QPushButton;
class QWidget;
class WindowBase;

// A tab of the card. Unlike the main window's tabs, which read the asset
// each time, it reads once and then holds what the save will write.
class AssetCardTab : public AssetTab {
public:
    // The tab is shown: while it holds nothing it reads the asset's rows,
    // once until clear(); whether it holds any.
    bool load(const QString& asset) final;
    // Starts afresh for the next asset, its pending changes dropped: it is
    // read again when next shown.
    void clear();
    // The card closes.
    virtual void close() = 0;

protected:
    using AssetTab::AssetTab;
    // Reads the asset's rows into the tab; false when they could not be
    // read (said).
    virtual bool read(const QString& asset) = 0;
    // Empties the tab and drops its pending changes.
    virtual void empty() = 0;
    virtual bool isEmpty() const = 0;

private:
    bool m_read = false;
};

// 附属资产 and 自定义信息: the asset's items, edited in the card's grid.
class AssetCardItemsTab : public AssetCardTab {
public:
    GridObject* grid() override { return &m_grid; }
    void close() override;

protected:
    // The grid is made over the frame, editable.
    AssetCardItemsTab(const QString& caption, WindowBase* card, GridObject& grid, QWidget* frame, QString (*query)());
    bool read(const QString& asset) override;
    // The grid keeps its header row, so a tab left open stays usable.
    void empty() override;
    bool isEmpty() const override;

    WindowBase* m_card;
    GridObject& m_grid;

private:
    RecordsetObject m_recordset;
    QString (*m_query)();
};

class AssetCardAccessoriesTab : public AssetCardItemsTab {
public:
    AssetCardAccessoriesTab(WindowBase* card, GridObject& grid, QWidget* frame, QDateEdit* dateBox, QPushButton* add,
                            QPushButton* remove);

private:
    void addPicked();
    void removeSelected();
};

class AssetCardCustomItemsTab : public AssetCardItemsTab {
public:
    AssetCardCustomItemsTab(WindowBase* card, GridObject& grid, QWidget* frame, QPushButton* add, QPushButton* remove);

private:
    void addItem();
    void removeSelected();
};

// 文档管理 and 图片信息: the asset's stored files in a list; what is added,
// replaced and removed waits in the pending list for the save.
template <typename Pending>
class AssetCardFilesTab : public AssetCardTab {
public:
    void close() override;

protected:
    AssetCardFilesTab(const QString& caption, QListWidget* list, QList<Pending>& pending, AssetFileLoader loader)
        : AssetCardTab(caption), m_list(list), m_pending(pending), m_loader(loader)
    {
    }
    bool read(const QString& asset) override;
    void empty() override;
    bool isEmpty() const override;

    QListWidget* m_list;
    QList<Pending>& m_pending;
    IconImageList m_icons;

private:
    AssetFileLoader m_loader;
};

class AssetCardDocumentsTab : public AssetCardFilesTab<PendingDocument> {
public:
    AssetCardDocumentsTab(QListWidget* list, QList<PendingDocument>& pending, QPushButton* add, QPushButton* replace,
                          QPushButton* remove);

private:
    void addDocument();
    void replaceDocument();
    void removeDocument();
    void openSelected();
};

class AssetCardPicturesTab : public AssetCardFilesTab<PendingPictureRecord> {
public:
    AssetCardPicturesTab(WindowBase* card, QListWidget* list, QList<PendingPictureRecord>& pending, QPushButton* add,
                         QPushButton* replace, QPushButton* remove);

private:
    void addPicture();
    void replacePicture();
    void deletePicture();
    // The picture window's routine: mode 1 adds a picture, 0 gives the
    // picture of that number new bytes and a new description.
    void storePending(const QByteArray& jpeg, const QString& description, int mode, const QString& number);
    void viewSelected();

    WindowBase* m_card;
};
