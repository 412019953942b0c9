// The asset card's tabs 附属资产, 自定义信息, 文档管理 and 图片信息: each read
// once when first shown; documents and pictures added, replaced and removed
// as pending changes that the savers then write; the accessory and custom
// item buttons and the accessory date box.

#include "assets/AssetCardWindow.h"
#include "assets/AssetFileTestSupport.h"
#include "assets/AssetHandOver.h"
#include "assets/AssetItems.h"
#include "masterdata/GoodsCatalogWindow.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

namespace {

const QString kAsset = kTestAsset;

// imageFormatOf names the format found in the bytes. The tests use this to show that pictures
// chosen as PNG or BMP are held and stored as JPEG.
bool isJpeg(const QByteArray& bytes)
{
    return imageFormatOf(bytes) == "jpeg";
}

QStringList itemTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Returns the first item whose text matches exactly, or null when there is none.
QListWidgetItem* itemWithText(QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return list->item(i);
    return nullptr;
}

// Clears the selection, then makes the item current and selected. A null item leaves nothing
// selected, which the button tests need.
void selectOnly(QListWidget* list, QListWidgetItem* item)
{
    list->clearSelection();
    if (item) {
        list->setCurrentItem(item);
        item->setSelected(true);
    }
}

} // namespace

// Fixture that drives the card's four item tabs. It uses the runtime, the dialog driver and the
// database of AssetFilesFixture.
class AssetCardTabsTest : public AssetFilesFixture {
protected:
    // The card of the asset (a new one without), first activated. The card
    // takes the asset from the hand-over and sets its tabs up when it is
    // first activated; both are made sure of here, so that the tabs are
    // driven on their own.
    AssetCardWindow* openCard(const QString& number = QString())
    {
        // The hand-over is filled before the window opens. Copy mode is cleared so the card opens
        // the asset itself, or a new one when the number is empty.
        rt.handOver<AssetHandOver>().assetNumber = number;
        rt.handOver<AssetHandOver>().assetCopyMode = false;
        auto* w = qobject_cast<AssetCardWindow*>(rt.openWindow(QStringLiteral("AssetCardWindow")));
        if (!w)
            return nullptr;
        w->activated();
        ProcessEvents();
        // If the card did not take the number from the hand-over, it is set directly so the tabs
        // read the right asset.
        if (w->m_assetNumber.isEmpty())
            w->m_assetNumber = number;
        w->setUpTabs();
        return w;
    }

    // Shows the tab as the user does; the card reads a tab the first time
    // it is shown.
    void showTab(AssetCardWindow* w, const QString& caption)
    {
        // Selects each tab whose caption matches, then lets events run. Calling load as well does
        // not read the tab twice: a second showTab keeps what the first one listed.
        auto* tabs = w->control<QTabWidget>(QStringLiteral("资产信息夹"));
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == caption)
                tabs->setCurrentIndex(i);
        ProcessEvents();
        if (AssetCardTab* tab = w->tabWithCaption(caption))
            tab->load(w->m_assetNumber);
    }
    // Wrappers through which the test bodies clear the card's tabs and set its asset number.
    static void clearTabs(AssetCardWindow* w) { w->clearTabs(); }
    static void setAsset(AssetCardWindow* w, const QString& number) { w->m_assetNumber = number; }

    // The document and picture lists, looked up by control name on any window.
    static QListWidget* documentList(WindowBase* w) { return w->control<QListWidget>(QStringLiteral("超级列表框_文档信息")); }
    static QListWidget* pictureList(WindowBase* w) { return w->control<QListWidget>(QStringLiteral("超级列表框_图片信息")); }

    // The pending lists written as the card's save writes them.
    void savePending(AssetCardWindow* w)
    {
        // The pending documents are copied, and their file contents are read before the
        // transaction, as the card's save does. An unreadable file makes the test fail with the
        // message.
        QList<PendingDocument> documents = w->pendingDocuments();
        QString message;
        ASSERT_TRUE(ReadPendingDocumentFiles(documents, &message)) << message.toStdString();
        ASSERT_TRUE(db.beginTrans());
        WriteResult result;
        // Pictures are written first. Because of the &&, documents are not written once the
        // pictures fail.
        const bool ok = SaveAssetPictures(db, kAsset, w->pendingPictures(), result) &&
                        SaveAssetDocuments(db, kAsset, documents, result);
        // On a failure the transaction is rolled back before FAIL returns from this helper, so no
        // transaction stays open on db.
        if (!ok) {
            db.rollbackTrans();
            FAIL() << db.firstErrorText().toStdString() << result.message.toStdString();
        }
        ASSERT_TRUE(db.commitTrans());
    }

    // A picture chosen and confirmed in the picture window.
    void answerPictureWindow(const QString& path, const QString& description, const QString& expectedDescription)
    {
        // The handler is captured by value because it runs later, when the picture window opens.
        // It checks the description the window opens with (empty for an addition, the current one
        // for a replacement), types the new path and description, answers yes to the confirmation
        // and clicks 按钮1.
        driver.onModal(QStringLiteral("AssetPictureWindow"), [=, this](WindowBase* p) {
            EXPECT_EQ(edit(p, "Edit_图片说明")->text(), expectedDescription);
            edit(p, "Edit_图片路径")->setText(path);
            edit(p, "Edit_图片说明")->setText(description);
            driver.answerMessages({IDYES});
            click(p, "按钮1");
        });
    }
};

// ---------------------------------------------------------------- documents

TEST_F(AssetCardTabsTest, TheDocumentTabListsTheAssetsDocumentsOnce)
{
    // The third document belongs to another asset and must not appear in this card's list.
    storeDocument(QStringLiteral("1400000001"), QStringLiteral("合同.pdf"), "contract");
    storeDocument(QStringLiteral("1400000002"), QStringLiteral("说明.txt"), "manual");
    storeDocument(QStringLiteral("1400000003"), QStringLiteral("别的.txt"), "other", kOtherTestAsset);
    AssetCardWindow* w = openCard(kAsset);
    ASSERT_NE(w, nullptr);
    showTab(w, QStringLiteral("文档管理"));
    QListWidget* list = documentList(w);
    EXPECT_EQ(itemTexts(list), QStringList({QStringLiteral("合同.pdf"), QStringLiteral("说明.txt")}));
    // Each item holds its document number under Qt::UserRole.
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("1400000001"));
    EXPECT_EQ(list->iconSize(), QSize(32, 32));

    // Shown again, the tab keeps what it shows.
    storeDocument(QStringLiteral("1400000004"), QStringLiteral("新.txt"), "new");
    // Switching away and back does not reread the tab. The document stored after the first read
    // stays unlisted.
    showTab(w, QStringLiteral("主资产"));
    showTab(w, QStringLiteral("文档管理"));
    EXPECT_EQ(list->count(), 2);
}

TEST_F(AssetCardTabsTest, DocumentChangesWaitInThePendingListUntilTheSave)
{
    storeDocument(QStringLiteral("1400000001"), QStringLiteral("合同.pdf"), "contract");
    storeDocument(QStringLiteral("1400000002"), QStringLiteral("说明.txt"), "manual");
    AssetCardWindow* w = openCard(kAsset);
    ASSERT_NE(w, nullptr);
    showTab(w, QStringLiteral("文档管理"));
    QListWidget* list = documentList(w);

    // Added, then given another file before the save: still one addition.
    driver.fileAnswers.push_back(file(QStringLiteral("a.txt"), "alpha"));
    // The added document gets a drawn number of 14 followed by eight digits. It is appended to the
    // list and kept as a single DocumentAdded entry.
    click(w, "超级按钮16");
    ASSERT_EQ(list->count(), 3);
    ASSERT_EQ(w->pendingDocuments().size(), 1);
    const PendingDocument added = w->pendingDocuments().at(0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^14\\d{8}$")).match(added.number).hasMatch()) << added.number.toStdString();
    EXPECT_EQ(added.state, DocumentAdded);
    EXPECT_EQ(added.name, QStringLiteral("a.txt"));
    EXPECT_EQ(list->item(2)->data(Qt::UserRole).toString(), added.number);

    // Replacing a document that was only added keeps one DocumentAdded entry, now with the new
    // name and path. The item stays in place and stays selected.
    selectOnly(list, list->item(2));
    const QString b = file(QStringLiteral("sub/b.pdf"), "beta");
    driver.fileAnswers.push_back(b);
    click(w, "超级按钮13");
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("b.pdf"));
    EXPECT_TRUE(list->item(2)->isSelected());
    ASSERT_EQ(w->pendingDocuments().size(), 1);
    EXPECT_EQ(w->pendingDocuments().at(0).state, DocumentAdded);
    EXPECT_EQ(w->pendingDocuments().at(0).name, QStringLiteral("b.pdf"));
    EXPECT_EQ(w->pendingDocuments().at(0).path, b);

    // A stored one replaced, another removed.
    selectOnly(list, itemWithText(list, QStringLiteral("合同.pdf")));
    // A stored document is replaced, and another stored one is removed after a yes answer. Only
    // the removal asks a question.
    driver.fileAnswers.push_back(file(QStringLiteral("c.doc"), "gamma"));
    click(w, "超级按钮13");
    selectOnly(list, itemWithText(list, QStringLiteral("说明.txt")));
    driver.answerMessages({IDYES});
    click(w, "超级按钮15");
    EXPECT_EQ(driver.messageTexts(), QStringList({QStringLiteral("是否删除选中的文档?")}));
    // The replacement takes the place of 合同.pdf in the list. The pending list keeps the addition
    // first, then the replacement and the removal, each replaced or removed entry with its stored
    // number.
    EXPECT_EQ(itemTexts(list), QStringList({QStringLiteral("c.doc"), QStringLiteral("b.pdf")}));
    ASSERT_EQ(w->pendingDocuments().size(), 3);
    EXPECT_EQ(w->pendingDocuments().at(1).state, DocumentReplaced);
    EXPECT_EQ(w->pendingDocuments().at(1).number, QStringLiteral("1400000001"));
    EXPECT_EQ(w->pendingDocuments().at(2).state, DocumentRemoved);
    EXPECT_EQ(w->pendingDocuments().at(2).number, QStringLiteral("1400000002"));

    // Nothing is stored before the save.
    EXPECT_EQ(documents(), QStringList({QStringLiteral("1400000001:合同.pdf:contract"), QStringLiteral("1400000002:说明.txt:manual")}));
    // After the save, the replaced document keeps its number with the new name and bytes, the
    // removed one is gone and the addition is stored under its drawn number.
    savePending(w);
    EXPECT_EQ(documents(), QStringList({QStringLiteral("1400000001:c.doc:gamma"), added.number + QStringLiteral(":b.pdf:beta")}));
}

TEST_F(AssetCardTabsTest, ADocumentAddedAndRemovedBeforeTheSaveLeavesNothing)
{
    AssetCardWindow* w = openCard();
    ASSERT_NE(w, nullptr);
    showTab(w, QStringLiteral("文档管理"));
    const QString a = file(QStringLiteral("a.txt"), "alpha");
    driver.fileAnswers.push_back(a);
    click(w, "超级按钮16");
    // Its file is gone by now: no longer needed, so no refusal either.
    ASSERT_TRUE(QFile::remove(a));
    // Removing a document that was only added drops it from the pending list altogether, so its
    // missing file is never read.
    selectOnly(documentList(w), documentList(w)->item(0));
    driver.answerMessages({IDYES});
    click(w, "超级按钮15");
    EXPECT_EQ(documentList(w)->count(), 0);
    EXPECT_TRUE(w->pendingDocuments().isEmpty());
}

TEST_F(AssetCardTabsTest, AnUnreadableDocumentFileRefusesTheSaveByName)
{
    AssetCardWindow* w = openCard();
    ASSERT_NE(w, nullptr);
    showTab(w, QStringLiteral("文档管理"));
    const QString a = file(QStringLiteral("发票.pdf"), "invoice");
    driver.fileAnswers.push_back(a);
    click(w, "超级按钮16");
    ASSERT_TRUE(QFile::remove(a));
    // The file vanished after it was added, so reading the pending files fails. The message names
    // the file by its native path.
    QList<PendingDocument> pending = w->pendingDocuments();
    QString message;
    EXPECT_FALSE(ReadPendingDocumentFiles(pending, &message));
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(a))) << message.toStdString();
}

TEST_F(AssetCardTabsTest, DocumentButtonsRefuseWhatTheyCannotDo)
{
    storeDocument(QStringLiteral("1400000001"), QStringLiteral("合同.pdf"), "contract");
    AssetCardWindow* w = openCard(kAsset);
    ASSERT_NE(w, nullptr);
    showTab(w, QStringLiteral("文档管理"));
    QListWidget* list = documentList(w);
    list->clearSelection();

    // 修改 without a selection says so; 删除 without one asks nothing.
    driver.answerMessages({IDOK});
    // Only one message is recorded: 修改 with nothing selected warns, while 删除 returns without
    // asking.
    click(w, "超级按钮13");
    click(w, "超级按钮15");
    EXPECT_EQ(driver.messageTexts(), QStringList({QStringLiteral("请先选中需要修改的文档!")}));

    // A cancelled dialog, a file too large and a removal answered 否 change nothing.
    driver.fileAnswers.push_back(QString());
    // An empty file answer stands for a cancelled dialog and adds nothing.
    click(w, "超级按钮16");
    // A file of kMaxDocumentBytes bytes is already refused with the size warning.
    driver.fileAnswers.push_back(file(QStringLiteral("big.bin"), QByteArray(kMaxDocumentBytes, 'x')));
    driver.answerMessages({IDOK});
    click(w, "超级按钮16");
    EXPECT_EQ(driver.messages.back().text, QStringLiteral("为了利于数据传输保存,请不要添加大于5M的文件!!"));
    selectOnly(list, list->item(0));
    driver.fileAnswers.push_back(file(QStringLiteral("big2.bin"), QByteArray(kMaxDocumentBytes, 'x')));
    // IDOK acknowledges the size warning of the replacement, and IDNO declines the removal, so the
    // list and the pending changes stay as they were.
    driver.answerMessages({IDOK, IDNO});
    click(w, "超级按钮13");
    click(w, "超级按钮15");
    EXPECT_EQ(itemTexts(list), QStringList({QStringLiteral("合同.pdf")}));
    EXPECT_TRUE(w->pendingDocuments().isEmpty());
}

TEST_F(AssetCardTabsTest, ADoubleClickOpensTheStoredDocument)
{
    storeDocument(QStringLiteral("1400000001"), QStringLiteral("合同.pdf"), "contract");
    AssetCardWindow* w = openCard(kAsset);
    ASSERT_NE(w, nullptr);
    showTab(w, QStringLiteral("文档管理"));
    QListWidget* list = documentList(w);
    selectOnly(list, list->item(0));
    emit list->itemDoubleClicked(list->item(0));
    // A stored document is written under home to TempFile as number_name and then opened through
    // the shell.
    const QString written = QDir(home).filePath(QStringLiteral("TempFile/1400000001_合同.pdf"));
    EXPECT_EQ(driver.shellOpened, QStringList({written}));

    // One not saved yet has nothing stored to open.
    driver.fileAnswers.push_back(file(QStringLiteral("a.txt"), "alpha"));
    // A document that is only added has no stored bytes, so its double-click opens nothing more.
    click(w, "超级按钮16");
    selectOnly(list, list->item(1));
    emit list->itemDoubleClicked(list->item(1));
    EXPECT_EQ(driver.shellOpened.size(), 1);
}

// ---------------------------------------------------------------- pictures

TEST_F(AssetCardTabsTest, PictureChangesWaitInThePendingListUntilTheSave)
{
    // The front picture is a red 30×20 JPEG, so that its replacement can be told apart by its
    // bytes.
    const QByteArray front = pictureBytes("JPEG", QSize(30, 20), Qt::red);
    storePicture(QStringLiteral("1200000001"), QStringLiteral("正面"), front);
    storePicture(QStringLiteral("1200000002"), QStringLiteral("背面"), pictureBytes("JPEG"));
    AssetCardWindow* w = openCard(kAsset);
    ASSERT_NE(w, nullptr);
    showTab(w, QStringLiteral("图片信息"));
    QListWidget* list = pictureList(w);
    EXPECT_EQ(itemTexts(list), QStringList({QStringLiteral("正面"), QStringLiteral("背面")}));
    // Pictures are shown as 100×100 icons, and stored pictures get a thumbnail.
    EXPECT_EQ(list->iconSize(), QSize(100, 100));
    EXPECT_FALSE(list->item(0)->icon().isNull());

    // Added, then replaced before the save: one addition with the new picture.
    answerPictureWindow(file(QStringLiteral("side.png"), pictureBytes("PNG")), QStringLiteral("侧面"), QString());
    // Adding a picture draws a number of 12 followed by eight digits. The chosen PNG is held as
    // JPEG bytes.
    click(w, "超级按钮12");
    ASSERT_EQ(w->pendingPictures().size(), 1);
    const PendingPictureRecord added = w->pendingPictures().at(0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^12\\d{8}$")).match(added.number).hasMatch());
    EXPECT_EQ(added.state, PictureAdded);
    EXPECT_TRUE(isJpeg(added.bytes));
    EXPECT_EQ(itemTexts(list).last(), QStringLiteral("侧面"));

    // Replacing an added picture keeps a single PictureAdded entry with the new description and
    // new bytes. The window opened with the old description.
    selectOnly(list, list->item(2));
    answerPictureWindow(file(QStringLiteral("side2.bmp"), pictureBytes("BMP", QSize(30, 20), Qt::green)), QStringLiteral("侧面2"),
                        QStringLiteral("侧面"));
    click(w, "超级按钮9");
    ASSERT_EQ(w->pendingPictures().size(), 1);
    EXPECT_EQ(w->pendingPictures().at(0).state, PictureAdded);
    EXPECT_EQ(w->pendingPictures().at(0).description, QStringLiteral("侧面2"));
    EXPECT_NE(w->pendingPictures().at(0).bytes, added.bytes);
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("侧面2"));

    // A stored one replaced, another deleted.
    selectOnly(list, list->item(0));
    // A stored picture is replaced, and another stored one is deleted after a yes answer. They are
    // queued after the addition, with their stored numbers.
    answerPictureWindow(file(QStringLiteral("front.png"), pictureBytes("PNG", QSize(30, 20), Qt::yellow)), QStringLiteral("正面新"),
                        QStringLiteral("正面"));
    click(w, "超级按钮9");
    selectOnly(list, list->item(1));
    driver.answerMessages({IDYES});
    click(w, "超级按钮11");
    ASSERT_EQ(w->pendingPictures().size(), 3);
    EXPECT_EQ(w->pendingPictures().at(1).state, PictureReplaced);
    EXPECT_EQ(w->pendingPictures().at(1).number, QStringLiteral("1200000001"));
    EXPECT_EQ(w->pendingPictures().at(2).state, PictureDeleted);
    EXPECT_EQ(w->pendingPictures().at(2).number, QStringLiteral("1200000002"));

    savePending(w);
    const QStringList stored =
        rowTexts(QStringLiteral("SELECT 图片编号, 图片说明, 资产编号 FROM 图片信息 WHERE 资产编号 = ? ORDER BY 图片编号"));
    // The replaced picture keeps its number with the new description, the deleted one is gone and
    // the addition is stored under its drawn number.
    EXPECT_EQ(stored, QStringList({QStringLiteral("1200000001:正面新:") + kAsset, added.number + QStringLiteral(":侧面2:") + kAsset}));
    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 图片数据 FROM 图片信息 WHERE 图片编号 = '1200000001'")));
    // The stored replacement is JPEG and differs from the original front picture.
    EXPECT_TRUE(isJpeg(rs.value(0).toByteArray()));
    EXPECT_NE(rs.value(0).toByteArray(), front);
}

TEST_F(AssetCardTabsTest, APictureAddedAndDeletedBeforeTheSaveLeavesNothing)
{
    AssetCardWindow* w = openCard();
    ASSERT_NE(w, nullptr);
    showTab(w, QStringLiteral("图片信息"));
    answerPictureWindow(file(QStringLiteral("a.png"), pictureBytes("PNG")), QStringLiteral("甲"), QString());
    click(w, "超级按钮12");
    ASSERT_EQ(w->pendingPictures().size(), 1);
    selectOnly(pictureList(w), pictureList(w)->item(0));
    driver.answerMessages({IDYES});
    click(w, "超级按钮11");
    // A deletion shows a general confirmation and then the picture question. Deleting a picture
    // that was only added leaves nothing pending and nothing listed.
    EXPECT_EQ(driver.messageTexts(), QStringList({QStringLiteral("请确认操作,是否继续执行?"), QStringLiteral("是否删除选中的图片?")}));
    EXPECT_TRUE(w->pendingPictures().isEmpty());
    EXPECT_EQ(pictureList(w)->count(), 0);
}

TEST_F(AssetCardTabsTest, PictureButtonsRefuseWhatTheyCannotDo)
{
    storePicture(QStringLiteral("1200000001"), QStringLiteral("正面"), pictureBytes("JPEG"));
    AssetCardWindow* w = openCard(kAsset);
    ASSERT_NE(w, nullptr);
    showTab(w, QStringLiteral("图片信息"));
    QListWidget* list = pictureList(w);
    list->clearSelection();
    // With nothing selected, 修改 warns and 删除 stays silent, so one message is recorded.
    driver.answerMessages({IDOK});
    click(w, "超级按钮9");
    click(w, "超级按钮11");
    EXPECT_EQ(driver.messageTexts(), QStringList({QStringLiteral("请先选中需要修改的图片!")}));

    // The picture window closed without a picture, and a deletion answered 否.
    driver.onModal(QStringLiteral("AssetPictureWindow"));
    // A picture window given no handler closes without a picture, so nothing is added.
    click(w, "超级按钮12");
    selectOnly(list, list->item(0));
    driver.answerMessages({IDNO});
    click(w, "超级按钮11");
    EXPECT_EQ(list->count(), 1);
    EXPECT_TRUE(w->pendingPictures().isEmpty());
}

TEST_F(AssetCardTabsTest, ADoubleClickViewsTheStoredPicture)
{
    const QByteArray jpeg = pictureBytes("JPEG");
    storePicture(QStringLiteral("1200000001"), QStringLiteral("正面"), jpeg);
    AssetCardWindow* w = openCard(kAsset);
    ASSERT_NE(w, nullptr);
    showTab(w, QStringLiteral("图片信息"));
    QListWidget* list = pictureList(w);
    selectOnly(list, list->item(0));
    emit list->itemDoubleClicked(list->item(0));
    // The stored bytes are written unchanged to TempFile as number.jpg under home, and that file
    // is opened.
    const QString written = QDir(home).filePath(QStringLiteral("TempFile/1200000001.jpg"));
    EXPECT_EQ(driver.shellOpened, QStringList({written}));
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), jpeg);
}

TEST_F(AssetCardTabsTest, ClearingTheTabsStartsThemAfreshForTheNextAsset)
{
    storeDocument(QStringLiteral("1400000001"), QStringLiteral("合同.pdf"), "contract");
    storePicture(QStringLiteral("1200000001"), QStringLiteral("正面"), pictureBytes("JPEG"));
    AssetCardWindow* w = openCard(kAsset);
    ASSERT_NE(w, nullptr);
    showTab(w, QStringLiteral("文档管理"));
    showTab(w, QStringLiteral("图片信息"));
    ASSERT_EQ(documentList(w)->count(), 1);
    ASSERT_EQ(pictureList(w)->count(), 1);

    // Clearing empties both lists and leaves each grid with at most its header row. The asset
    // number is emptied as for a new asset.
    clearTabs(w);
    setAsset(w, QString());
    EXPECT_EQ(documentList(w)->count(), 0);
    EXPECT_EQ(pictureList(w)->count(), 0);
    EXPECT_LE(w->accessoryGrid().rows(), 1);
    EXPECT_LE(w->customGrid().rows(), 1);
    // Read again for the new asset, which has none.
    showTab(w, QStringLiteral("文档管理"));
    showTab(w, QStringLiteral("图片信息"));
    EXPECT_EQ(documentList(w)->count(), 0);
    EXPECT_EQ(pictureList(w)->count(), 0);

    // A document added while the tab stays open is listed.
    driver.fileAnswers.push_back(file(QStringLiteral("a.txt"), "alpha"));
    // A document added afterwards is listed, so the cleared tab is not left stale.
    click(w, "超级按钮16");
    EXPECT_EQ(itemTexts(documentList(w)), QStringList({QStringLiteral("a.txt")}));
}

// ---------------------------------------------------------------- the card's save

class AssetCardSaveTabsTest : public AssetCardTabsTest {
protected:
    // A new card filled enough to be saved; null, with the failure said,
    // when the card did not open or drew no asset number.
    AssetCardWindow* newFilledCard()
    {
        // Each failure is reported with ADD_FAILURE and null is returned, so callers stop with a
        // single ASSERT.
        AssetCardWindow* w = openCard();
        if (!w) {
            ADD_FAILURE() << "the new asset card did not open";
            return nullptr;
        }
        // The card draws a number for a new asset. Without one, the card cannot be saved.
        if (edit(w, "Edit_资产编号")->text().isEmpty()) {
            ADD_FAILURE() << "the new asset card drew no asset number";
            return nullptr;
        }
        // The goods and department codes go into the edits' tag property, and their names into the
        // text. The values match the card used by the save test.
        edit(w, "Edit_资产名称")->setProperty("tag", QStringLiteral("BG13000005"));
        edit(w, "Edit_资产名称")->setText(QStringLiteral("订书机"));
        edit(w, "Edit_数量")->setText(QStringLiteral("2"));
        edit(w, "Edit_单价")->setText(QStringLiteral("18"));
        edit(w, "Edit_使用部门")->setProperty("tag", QStringLiteral("30001"));
        edit(w, "Edit_使用部门")->setText(QStringLiteral("仓储部"));
        return w;
    }
    int assetRows() { return count(QStringLiteral("SELECT COUNT(*) FROM 固定资产")); }
};

TEST_F(AssetCardSaveTabsTest, TheCardSaveWritesItsDocumentsAndPictures)
{
    AssetCardWindow* w = newFilledCard();
    ASSERT_NE(w, nullptr);
    const QString number = edit(w, "Edit_资产编号")->text();
    showTab(w, QStringLiteral("文档管理"));
    driver.fileAnswers.push_back(file(QStringLiteral("发票.pdf"), "invoice"));
    click(w, "超级按钮16");
    showTab(w, QStringLiteral("图片信息"));
    answerPictureWindow(file(QStringLiteral("a.png"), pictureBytes("PNG")), QStringLiteral("正面"), QString());
    click(w, "超级按钮12");

    // Yes confirms the save, and OK acknowledges the result. The last message is the result.
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存");
    EXPECT_EQ(driver.messages.back().text, QStringLiteral("固定资产保存成功。"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 文档信息 WHERE 资产编号 = ? AND 名称 = '发票.pdf'"), {number}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 图片信息 WHERE 资产编号 = ? AND 图片说明 = '正面'"), {number}), 1);
}

TEST_F(AssetCardSaveTabsTest, AnUnreadableFileOrAFailingDocumentLeavesNothingSaved)
{
    const int assetsBefore = assetRows();
    // Each pass opens a fresh card with one pending picture and one pending document.
    for (const bool unreadable : {true, false}) {
        SCOPED_TRACE(unreadable ? "unreadable file" : "failing insert");
        AssetCardWindow* w = newFilledCard();
        ASSERT_NE(w, nullptr);
        showTab(w, QStringLiteral("图片信息"));
        answerPictureWindow(file(QStringLiteral("a.png"), pictureBytes("PNG")), QStringLiteral("正面"), QString());
        click(w, "超级按钮12");
        showTab(w, QStringLiteral("文档管理"));
        const QString path = file(unreadable ? QStringLiteral("gone.pdf") : QStringLiteral("refused.pdf"), "x");
        driver.fileAnswers.push_back(path);
        click(w, "超级按钮16");
        // The document fails either because its file is gone before the save or because its insert
        // is refused by name in 文档信息.
        if (unreadable)
            ASSERT_TRUE(QFile::remove(path));
        else
            refuse(QStringLiteral("文档信息"), QStringLiteral("INSERT"), QStringLiteral("名称"), QStringLiteral("refused.pdf"));

        driver.answerMessages({IDYES, IDOK});
        click(w, "Button_保存");
        const QString said = driver.messages.back().text;
        // The message names the file or carries the refusal's words.
        EXPECT_TRUE(said.contains(unreadable ? QDir::toNativeSeparators(path) : QStringLiteral("拒绝写入")))
            << said.toStdString();
        // Neither the asset nor the picture nor the document was stored.
        EXPECT_EQ(assetRows(), assetsBefore);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 图片信息")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 文档信息")), 0);
        // The card stays with what it holds, to be saved again.
        EXPECT_FALSE(w->isClosed());
        EXPECT_EQ(w->pendingDocuments().size(), 1);
        EXPECT_EQ(w->pendingPictures().size(), 1);
        w->close();
        ProcessEvents();
    }
}

// An accessory's quantity or price that is no number is refused in the
// card's words as it is typed, and by the save, never stored as 0; one
// typed full-width is read as its digits and held as it is stored. Figures
// left empty in an added row are stored empty (NULL).
TEST_F(AssetCardSaveTabsTest, AnAccessoryFigureThatIsNoNumberIsRefusedAtEntryAndAtTheSave)
{
    AssetCardWindow* w = newFilledCard();
    ASSERT_NE(w, nullptr);
    const QString number = edit(w, "Edit_资产编号")->text();
    w->form()->show();
    showTab(w, QStringLiteral("附属资产"));
    // Two accessories of goods 13000006 are picked, which gives a header row and two rows.
    for (int i = 0; i < 2; ++i) {
        click(w, "超级按钮6");
        auto* picker = qobject_cast<GoodsCatalogWindow*>(rt.findWindow(QStringLiteral("GoodsCatalogWindow")));
        ASSERT_NE(picker, nullptr);
        doubleClickCode(picker->grid(), QStringLiteral("13000006"));
        ProcessEvents();
    }
    GridObject& grid = w->accessoryGrid();
    ASSERT_EQ(grid.rows(), 3);
    const auto typeFigure = [&](int row, int col, const QString& text) {
        ASSERT_TRUE(gridtest::typeCell(grid, row, col, text));
        ProcessEvents();
    };
    const QString noQuantity = QStringLiteral("数量不是有效的数字：abc");
    driver.answerMessages({IDOK});
    // Typing abc into a quantity is refused with the message, and the cell is left empty. The
    // second row's price is typed empty.
    typeFigure(1, AccessoryQuantityCol, QStringLiteral("abc"));
    EXPECT_EQ(driver.messageTexts(), QStringList{noQuantity});
    EXPECT_EQ(grid.textMatrix(1, AccessoryQuantityCol), QString());
    typeFigure(2, AccessoryPriceCol, QString());

    // What came past the boxes is refused by the save in the same words,
    // and nothing is stored.
    grid.setTextMatrix(1, AccessoryQuantityCol, QStringLiteral("abc"));
    driver.messages.clear();
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存");
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("资产配件保存失败！错误信息:\r\n") + noQuantity);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 附属设备 WHERE 主资产编号 = ?"), {number}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 固定资产 WHERE 资产编号 = ?"), {number}), 0);

    // A quantity typed in full-width digits is held in the cell as 12.
    typeFigure(1, AccessoryQuantityCol, QStringLiteral("１２"));
    EXPECT_EQ(grid.textMatrix(1, AccessoryQuantityCol), QStringLiteral("12"));
    driver.messages.clear();
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存");
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("固定资产保存成功。"));
    RecordsetObject rs;
    rs.setActiveConnection(db);
    // Row one stores 12 at price 79. Row two's figures were never typed, so both are stored as
    // NULL rather than 0.
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 数量, 单价 FROM 附属设备 WHERE 主资产编号 = ? ORDER BY 编号"), {number}));
    QStringList stored;
    for (const QVariantList& row : rs.rows())
        stored << (row.value(0).isNull() ? QStringLiteral("NULL") : VariantToText(row.value(0))) + QLatin1Char('@') +
                      (row.value(1).isNull() ? QStringLiteral("NULL") : VariantToText(row.value(1)));
    EXPECT_EQ(stored, (QStringList{QStringLiteral("12@79"), QStringLiteral("NULL@NULL")}));
}

// ---------------------------------------------------------------- accessories and custom items

class AssetCardItemTabsTest : public AssetCardTabsTest {
protected:
    void SetUp() override
    {
        AssetCardTabsTest::SetUp();
        // Both tabs need their list statements; without them, nothing in this fixture can be read.
        ASSERT_FALSE(AccessoryListSql().isEmpty()) << "the accessory tab has no statement";
        ASSERT_FALSE(CustomItemListSql().isEmpty()) << "the custom-item tab has no statement";
    }

    void storeAccessories()
    {
        // Three accessories of the test asset, numbered FSZC with the index zero-padded to ten
        // digits (1 gives FSZC0000000001), with quantity equal to the index.
        for (int i = 1; i <= 3; ++i)
            run(QStringLiteral("INSERT INTO 附属设备 (编号, 主资产编号, 物品编号, 入帐日期, 数量, 单价, 备注) "
                               "VALUES (?, ?, '13000006', ?, ?, 79, '配件')"),
                {QStringLiteral("FSZC%1").arg(i, 10, 10, QLatin1Char('0')), kAsset, QDate(2013, 1, 2), i});
    }
};

TEST_F(AssetCardItemTabsTest, AccessoriesAreListedOnceAndDeletedByMark)
{
    storeAccessories();
    AssetCardWindow* w = openCard(kAsset);
    ASSERT_NE(w, nullptr);
    showTab(w, QStringLiteral("附属资产"));
    GridObject& grid = w->accessoryGrid();
    // The header and three rows are shown. Row 0 is current, which counts as no row, and the key
    // column 0 is hidden.
    ASSERT_EQ(grid.rows(), 4);
    EXPECT_EQ(grid.row(), 0);
    EXPECT_TRUE(grid.colHidden(0));
    for (int r = 1; r < 4; ++r)
        EXPECT_EQ(grid.rowData(r).toInt(), RowUnchanged);

    // No current row: nothing asked.
    click(w, "超级按钮5");
    grid.setRow(2);
    // The first click is answered no and changes nothing. The second is answered yes, which hides
    // the row and marks it RowDeleted instead of removing it. Both clicks asked the same question.
    driver.answerMessages({IDNO, IDYES});
    click(w, "超级按钮5");
    EXPECT_FALSE(grid.rowHidden(2));
    click(w, "超级按钮5");
    EXPECT_TRUE(grid.rowHidden(2));
    EXPECT_EQ(grid.rowData(2).toInt(), RowDeleted);
    EXPECT_EQ(driver.messageTexts(),
              QStringList(2, QStringLiteral("将删除选中的配件,是否继续?")));

    // Shown again, the rows and their marks stay.
    showTab(w, QStringLiteral("主资产"));
    // Rereading is skipped, so the rows and the deletion mark survive the tab switch.
    showTab(w, QStringLiteral("附属资产"));
    EXPECT_EQ(grid.rows(), 4);
    EXPECT_EQ(grid.rowData(2).toInt(), RowDeleted);
}

TEST_F(AssetCardItemTabsTest, TheGoodsPickerAddsAccessories)
{
    AssetCardWindow* w = openCard(kAsset);
    ASSERT_NE(w, nullptr);
    showTab(w, QStringLiteral("附属资产"));
    click(w, "超级按钮6");
    auto* picker = qobject_cast<GoodsCatalogWindow*>(rt.findWindow(QStringLiteral("GoodsCatalogWindow")));
    ASSERT_NE(picker, nullptr);
    // The catalog opens in picker mode, and a double-clicked code becomes a new RowAdded accessory
    // row.
    ASSERT_TRUE(picker->isPicker());
    doubleClickCode(picker->grid(), QStringLiteral("13000006"));
    GridObject& grid = w->accessoryGrid();
    ASSERT_EQ(grid.rows(), 2);
    EXPECT_EQ(grid.textMatrix(1, 1), QStringLiteral("13000006"));
    EXPECT_EQ(grid.rowData(1).toInt(), RowAdded);
}

TEST_F(AssetCardItemTabsTest, TheDateBoxWritesAPickedDateIntoADateCell)
{
    storeAccessories();
    AssetCardWindow* w = openCard(kAsset);
    ASSERT_NE(w, nullptr);
    w->form()->show();
    showTab(w, QStringLiteral("附属资产"));
    GridObject& grid = w->accessoryGrid();
    auto* box = w->control<QDateEdit>(QStringLiteral("日期框1"));
    // Columns are found by header. Both must be above 0, since column 0 is the hidden key.
    const int dateCol = grid.colByHeader(QStringLiteral("入帐日期"));
    const int nameCol = grid.colByHeader(QStringLiteral("名称"));
    ASSERT_GT(dateCol, 0);
    ASSERT_GT(nameCol, 0);

    // The cell is scrolled into view, then double-clicked at its centre on the grid's viewport.
    const auto doubleClick = [&](int row, int col) {
        grid.showCell(row, col);
        gridtest::doubleClick(grid.widget()->viewport(), gridtest::cellCenter(grid, row, col));
        ProcessEvents();
    };
    // A double-click outside a date column leaves the date box hidden.
    doubleClick(1, nameCol);
    EXPECT_TRUE(box->isHidden());

    // In the date column, the box appears. Picking a date hides it, writes the date as yyyy-MM-dd
    // and marks the row RowModified.
    doubleClick(1, dateCol);
    ASSERT_FALSE(box->isHidden());
    emit box->calendarWidget()->clicked(QDate(2020, 5, 6));
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(grid.textMatrix(1, dateCol), QStringLiteral("2020-05-06"));
    EXPECT_EQ(grid.rowData(1).toInt(), RowModified);
    EXPECT_EQ(grid.colWidth(dateCol), 1080);
}

TEST_F(AssetCardItemTabsTest, CustomItemsAreAddedAndDeleted)
{
    // One global definition and one stored custom item give the header and two rows.
    run(QStringLiteral("INSERT INTO 全局定义 (编号, 名称) VALUES ('QJ001', '颜色')"));
    run(QStringLiteral("INSERT INTO 自定数据 (资产编号, 自定编号, 自定名称, 自定数据) VALUES (?, 'ZDY0000001', '产地', '上海')"),
        {kAsset});
    AssetCardWindow* w = openCard(kAsset);
    ASSERT_NE(w, nullptr);
    showTab(w, QStringLiteral("自定义信息"));
    GridObject& grid = w->customGrid();
    ASSERT_EQ(grid.rows(), 3);

    driver.onModal(QStringLiteral("CustomItemWindow"), [&](WindowBase* c) {
        // The name is trimmed, and the content keeps its tab. The new row's column 3 is empty, and
        // the row is RowAdded.
        edit(c, "Edit_项目名称")->setText(QStringLiteral(" 重量 "));
        c->control<QWidget>(QStringLiteral("Edit_项目内容"))->setProperty("plainText", QStringLiteral("3\tkg"));
        click(c, "Button_确认");
    });
    click(w, "超级按钮18");
    ASSERT_EQ(grid.rows(), 4);
    EXPECT_EQ(grid.textMatrix(3, 1), QStringLiteral("重量"));
    EXPECT_EQ(grid.textMatrix(3, 2), QStringLiteral("3\tkg"));
    EXPECT_EQ(grid.textMatrix(3, 3), QString());
    EXPECT_EQ(grid.rowData(3).toInt(), RowAdded);

    // An added item goes at once; a stored one is marked.
    grid.setRow(3);
    // A row that was only added is removed at once, so the grid is back to three rows.
    driver.answerMessages({IDYES});
    click(w, "超级按钮17");
    EXPECT_EQ(grid.rows(), 3);
    // The stored item's row is found by its key in column 0, because the test does not fix the
    // order of the two rows.
    const int stored = grid.textMatrix(1, 0) == QStringLiteral("ZDY0000001") ? 1 : 2;
    grid.setRow(stored);
    driver.answerMessages({IDYES});
    // The stored item is hidden and marked RowDeleted, and the row count stays at three.
    click(w, "超级按钮17");
    EXPECT_EQ(grid.rows(), 3);
    EXPECT_TRUE(grid.rowHidden(stored));
    EXPECT_EQ(grid.rowData(stored).toInt(), RowDeleted);
}
