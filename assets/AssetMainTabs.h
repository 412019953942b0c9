#pragma once

// The detail tabs below the asset list of the asset main window, a class
// each: the repairs, accessories, documents, loans, acceptance, transfers,
// pictures and custom items of the selected asset. A tab reads the asset's
// rows each time it is loaded (whether there are any opens the panel),
// handles its own buttons and, for the accessories and custom items, saves
// what was edited in place. The window picks the tab shown, hands it the
// selected asset and sets the panel's height.

#include "assets/AssetItems.h"
#include "assets/AssetTab.h"
#include "core/widgets/IconImageList.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"

#include <QString>

#include <functional>

class QDateEdit;
class QListWidget;
class QPushButton;
class QWidget;
class WindowBase;

// 维修管理, 借出还入, 验收管理 and 转移管理: the asset's records from one
// query, read only.
class AssetRecordsTab : public AssetTab {
public:
    // Without a query the tab keeps no records and its grid stays empty;
    // without a print button nothing is printed.
    AssetRecordsTab(const QString& caption, QWidget* frame, QString (*query)(), QPushButton* print,
                    const QString& printTitle);
    // The grid is emptied before each asset and its columns shown without
    // formats (the loans).
    void showPlainColumns();

    bool load(const QString& asset) override;
    GridObject* grid() override { return &m_grid; }

private:
    GridObject m_grid;
    RecordsetObject m_recordset;
    QString (*m_query)();
    bool m_emptyFirst = false;
};

// What an edited tab asks of the window: the opener of its pickers, the
// asset selected when 保存 is clicked, and the panel opened for a row added.
struct AssetTabHost {
    WindowBase* window = nullptr;
    std::function<QString()> selectedAsset;
    std::function<void()> openPanel;
};

// 配件管理 and 自定义信息: the asset's items, edited in the grid and saved by
// the tab's 保存 in a transaction of its own.
class AssetItemsTab : public AssetTab {
public:
    bool load(const QString& asset) override;
    GridObject* grid() override { return &m_grid; }

protected:
    // The grid is made by the tab's own class before it is shown.
    AssetItemsTab(const QString& caption, AssetTabHost host, QString (*query)(), AssetItemsSave save,
                  const QString& failure, QPushButton* saveButton, QPushButton* print, const QString& printTitle);

    GridObject m_grid;
    AssetTabHost m_host;

private:
    // Right 24; the asset must still be in use (SaveAssetItemTab); the
    // refusal or failure is said after the rollback.
    void save();

    RecordsetObject m_recordset;
    QString (*m_query)();
    AssetItemsSave m_save;
    QString m_failure;
};

class AssetAccessoriesTab : public AssetItemsTab {
public:
    AssetAccessoriesTab(AssetTabHost host, QWidget* frame, QDateEdit* dateBox, QPushButton* add, QPushButton* remove,
                        QPushButton* saveButton, QPushButton* print);

private:
    void addPicked();
    void removeSelected();
};

class AssetCustomItemsTab : public AssetItemsTab {
public:
    AssetCustomItemsTab(AssetTabHost host, QWidget* form, QWidget* frame, QPushButton* add, QPushButton* saveButton,
                        QPushButton* print);

private:
    void addItem();
};

// 图片信息 and 文档管理: the asset's stored pictures or documents in a list;
// a double-click opens one.
class AssetFilesTab : public AssetTab {
public:
    using Opener = void (*)(const QString& number);
    AssetFilesTab(const QString& caption, QListWidget* list, AssetFileLoader loader, Opener opener);

    bool load(const QString& asset) override;

private:
    QListWidget* m_list;
    IconImageList m_icons;
    AssetFileLoader m_loader;
};
