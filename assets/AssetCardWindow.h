#pragma once

#include "assets/AssetCardTabs.h"
#include "assets/AssetFiles.h"
#include "core/widgets/ButtonPainter.h"
#include "core/widgets/IconImageList.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_AssetCardWindow.h"

#include <QList>
#include <QPair>

#include <memory>
#include <vector>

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
    // The main tab and the save --------------------------------------------
    bool loadAssetIntoCard(const QString& number);
    void takeCardSnapshot();
    bool cardFieldsChanged() const;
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
    // (AssetCardTabs.h) -----------------------------------------------------
    // Makes the tabs over their pages, giving each its part of what the save
    // writes (first activation).
    void setUpTabs();
    // The tab of that caption; null for the main tab.
    AssetCardTab* tabWithCaption(const QString& caption) const;
    // The tab of that index is shown.
    void loadCardTab(int index);
    // After 保存并添加: every tab empty, read again when next shown.
    void clearTabs();

    // What the save writes besides the main tab; the tabs edit it.
    GridObject m_accessoryGrid;
    GridObject m_customGrid;
    QList<PendingDocument> m_pendingDocuments;
    QList<PendingPictureRecord> m_pendingPictures;
    std::vector<std::unique_ptr<AssetCardTab>> m_tabs;
    friend class AssetCardTabsTest;

    Ui::AssetCardWindow ui;
};
