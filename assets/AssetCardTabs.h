#pragma once

// The asset card's tabs 附属资产, 自定义信息, 文档管理 and 图片信息, a class
// each. A tab is read the first time it is shown and then keeps its rows,
// marks and pending changes (also when they leave it empty). The card's
// save writes every tab with the asset in one transaction, so the card
// keeps what its save reads (the two grids and the pending lists) and each
// tab edits its part of it.

#include "assets/AssetFiles.h"
#include "core/widgets/IconImageList.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"

#include <QList>
#include <QObject>
#include <QString>

class QDateEdit;
class QListWidget;
class QPushButton;
class QWidget;
class WindowBase;

class AssetCardTab : public QObject {
public:
    const QString& caption() const { return m_caption; }
    // The tab is shown: it is read while it holds nothing.
    void shown(const QString& asset)
    {
        if (isEmpty())
            load(asset);
    }
    // Reads the asset's rows, once until clear().
    virtual void load(const QString& asset) = 0;
    // Starts afresh for the next asset, its pending changes dropped.
    virtual void clear() = 0;
    // The card closes.
    virtual void close() = 0;

protected:
    explicit AssetCardTab(const QString& caption) : m_caption(caption) {}
    virtual bool isEmpty() const = 0;

private:
    QString m_caption;
};

// 附属资产 and 自定义信息: the asset's items, edited in the card's grid.
class AssetCardItemsTab : public AssetCardTab {
public:
    void load(const QString& asset) override;
    // The grid keeps its header row, so a tab left open stays usable.
    void clear() override;
    void close() override;

protected:
    // The grid is made over the frame, editable.
    AssetCardItemsTab(const QString& caption, WindowBase* card, GridObject& grid, QWidget* frame, QString (*query)());
    bool isEmpty() const override;

    WindowBase* m_card;
    GridObject& m_grid;

private:
    RecordsetObject m_recordset;
    QString (*m_query)();
    bool m_loaded = false;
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
    void load(const QString& asset) override;
    void clear() override;
    void close() override;

protected:
    using Loader = bool (*)(QListWidget* list, IconImageList& icons, const QString& asset);
    AssetCardFilesTab(const QString& caption, QListWidget* list, QList<Pending>& pending, Loader loader)
        : AssetCardTab(caption), m_list(list), m_pending(pending), m_loader(loader)
    {
    }
    bool isEmpty() const override;

    QListWidget* m_list;
    QList<Pending>& m_pending;
    IconImageList m_icons;

private:
    Loader m_loader;
    bool m_loaded = false;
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
