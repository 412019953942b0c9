#pragma once

#include "assets/AssetFiles.h"
#include "core/widgets/ButtonPainter.h"
#include "core/widgets/IconImageList.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_AssetCardWindow.h"

#include <QList>
#include <QPair>

// The card of one fixed asset: registers a new one, shows and changes an
// existing one, or registers a copy. The asset number and the copy mode
// come from the opener's hand-over (assetNumber, assetCopyMode).
class AssetCardWindow : public WindowBase {
    Q_OBJECT
public:
    AssetCardWindow();

    // "" for a new asset (also after a copy was loaded).
    QString assetNumber() const { return m_assetNumber; }
    GridObject& accessoryGrid() { return m_accessoryGrid; }
    GridObject& customGrid() { return m_customGrid; }
    const QList<PendingDocument>& pendingDocuments() const { return m_pendingDocuments; }
    const QList<PendingPictureRecord>& pendingPictures() const { return m_pendingPictures; }

protected:
    void onCreate() override;
    void onFirstActivate() override;
    void onDestroy() override;

private:
    // The main tab and the save (AssetCardWindow.cpp) ---------------------
    bool loadAssetIntoCard(const QString& number);
    void takeCardSnapshot();
    bool cardFieldsChanged() const;
    void loadCardTab(int index);
    bool saveAssetCard();
    void saveCardClicked();
    void saveAndAddClicked();
    // The right and the question both save buttons ask first.
    bool confirmSave();
    // Anything to write: the main tab changed, or a tab holds changes.
    bool cardHasChanges() const;
    // The card as it is for a new asset: a fresh number, today's booking
    // date, the fields of an existing asset unlocked.
    void drawNewAssetNumber();
    void prepareForNextAsset();
    void setModifyLocks(bool locked);
    void recomputeTotal();
    // The date boxes over the three date fields.
    void openCardDateBox(QLineEdit* edit, QDateEdit* box);
    void commitCardDate(QLineEdit* edit, QDateEdit* box);
    void cardDateEnterKey(QLineEdit* edit, QDateEdit* box);
    // The pickers' routines.
    void setCardGoods(const QStringList& texts);
    void setCardDepartment(const QStringList& texts);
    void setCardUser(const QStringList& texts);

    QString m_assetNumber;
    bool m_copyMode = false;
    QList<QPair<QString, QString>> m_snapshot;
    ButtonPainter m_buttonPainter;

    // The accessory, custom-item, document and picture tabs
    // (AssetCardTabs.cpp) ---------------------------------------------------
    void setUpTabs();        // grids and their events, buttons (first activation)
    void loadAccessories();  // the first time each tab is shown
    void loadCustomItems();
    void loadDocuments();
    void loadPictures();
    void clearTabs();  // after 保存并添加

    void addAccessory();
    void deleteAccessory();
    void addCustomItem();
    void deleteCustomItem();
    void addDocument();
    void replaceDocument();
    void removeDocument();
    void openSelectedDocument();
    void addPicture();
    void replacePicture();
    void deletePicture();
    // The picture window's routine: mode 1 adds a picture, 0 gives the
    // picture of that number new bytes and a new description.
    void storePendingPicture(const QByteArray& jpeg, const QString& description, int mode, const QString& number);
    void viewSelectedPicture();

    GridObject m_accessoryGrid;
    GridObject m_customGrid;
    RecordsetObject m_accessoryRecordset;
    RecordsetObject m_customRecordset;
    IconImageList m_documentIcons;
    IconImageList m_pictureImages;
    QList<PendingDocument> m_pendingDocuments;
    QList<PendingPictureRecord> m_pendingPictures;
    // Each tab is read once, the first time it is shown, and then keeps
    // its rows, marks and pending changes (also when they leave it empty).
    bool m_tabsSetUp = false;
    bool m_accessoriesLoaded = false;
    bool m_customItemsLoaded = false;
    bool m_documentsLoaded = false;
    bool m_picturesLoaded = false;
    friend class AssetCardTabsTest;

    Ui::AssetCardWindow ui;
};
