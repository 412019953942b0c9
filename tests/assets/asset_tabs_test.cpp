// The detail tabs of the asset main window: what each tab shows for the
// selected asset, the panel's height, the in-place editing of accessories
// and custom items and their saves, and the tab buttons.

#include "assets/AssetHandOver.h"
#include "assets/AssetItems.h"
#include "assets/AssetMainWindow.h"
#include "core/DataAccess.h"
#include "masterdata/GoodsTestSupport.h"
#include "platform/data/SqlDialect.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Has records of its own in every record tab.
const QString kTabsAsset = QStringLiteral("GDZC2024000001");
// Has no records of its own; only the global custom item shows for it.
const QString kBareAsset = QStringLiteral("GDZC2024000002");
// The message after a tab save succeeds.
const QString kTabSaved = QStringLiteral("保存成功!");

// Each test starts with both assets in use, records for kTabsAsset in every record table, the main
// window open, and its list holding kTabsAsset in row 1 and kBareAsset in row 2, column 1.
class AssetTabsTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        // Nothing is inserted or opened after a fatal failure in the base setup.
        if (HasFatalFailure())
            return;
        // The two assets listed, in use.
        for (const QString& asset : {kTabsAsset, kBareAsset})
            run(QStringLiteral("INSERT INTO 固定资产 (资产编号, 状态) VALUES (?, 1)"), {asset});
        // The applicant is stored as the employee number 1000001; the repair tab shows that
        // employee's 名称 instead.
        run(QStringLiteral("INSERT INTO 维修信息 (资产编号, 修理日期, 修理原因, 修理费用, 修理描述, 申请人, 备注) "
                           "VALUES (?, ?, '屏幕坏', 120, '换屏', '1000001', NULL)"),
            {kTabsAsset, QDate(2024, 4, 2)});
        // A repair of an asset not in the list, which must not appear: the repair tab shows one
        // row.
        run(QStringLiteral("INSERT INTO 维修信息 (资产编号, 修理日期, 修理原因) VALUES ('GDZC2024000009', ?, '其他')"),
            {QDate(2024, 4, 3)});
        const QString accessory = QStringLiteral(
            "INSERT INTO 附属设备 (编号, 主资产编号, 物品编号, 入帐日期, 数量, 单价, 备注, 过保日期) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        // The second accessory has no booked date, which the date-box test relies on when a
        // refresh brings the empty date back.
        run(accessory, {"FSZC9000000001", kTabsAsset, "BG13000004", QDate(2024, 3, 1), 2, 2.5, "蓝色", QVariant()});
        run(accessory, {"FSZC9000000002", kTabsAsset, "13000006", QVariant(), 1, 79, QVariant(), QVariant()});
        // Two loans: the first has a return remark, the second none, and the tab shows 已还 for the
        // first and the lending remark 借用 for the second.
        run(QStringLiteral("INSERT INTO 资产借还信息 (编号, 资产编号, 借出日期, 借用人, 借出备注, 归还备注) VALUES "
                           "('ZCJY20240101001', ?, ?, '李四', '借用', '已还'), ('ZCJY20240102001', ?, ?, '王五', '借用', NULL)"),
            {kTabsAsset, QDate(2024, 1, 1), kTabsAsset, QDate(2024, 1, 2)});
        run(QStringLiteral("INSERT INTO 转移日志 (资产编号, 原使用人, 接收人员, 操作时间) VALUES (?, '李四', '王五', ?)"),
            {kTabsAsset, QDateTime(QDate(2024, 2, 1), QTime(9, 30))});
        // A global item: the custom tab lists it for every asset, so that tab is never empty.
        run(QStringLiteral("INSERT INTO 全局定义 (编号, 名称) VALUES ('QJ91', '保管人')"));
        // One item of kTabsAsset's own, so its custom tab has two rows, the global 保管人 first.
        run(QStringLiteral("INSERT INTO 自定数据 (资产编号, 自定编号, 自定名称, 自定数据) VALUES (?, 'ZDY9000001', '颜色', '黑')"),
            {kTabsAsset});

        window = qobject_cast<AssetMainWindow*>(rt.openWindow(QStringLiteral("AssetMainWindow")));
        ASSERT_NE(window, nullptr);
        // Events queued by the opening are handled before the controls are looked up.
        ProcessEvents();
        tabs = window->control<QTabWidget>(QStringLiteral("资产信息夹"));
        ASSERT_NE(tabs, nullptr);
        // The list: the asset with records in row 1, one without in row 2.
        GridObject& list = window->assetGrid();
        // Without a data source the list keeps the rows set by hand here: header row 0 plus rows 1
        // and 2.
        list.clearDataSource();
        list.setRows(3);
        // Column 1 must exist to take the asset numbers.
        if (list.cols() < 3)
            list.setCols(3);
        list.setTextMatrix(1, 1, kTabsAsset);
        list.setTextMatrix(2, 1, kBareAsset);
        // Messages from the opening are dropped, so each test counts only its own.
        driver.messages.clear();
    }

    // Selects the list row and shows the tab, as the user does.
    void show(int listRow, const QString& caption)
    {
        // Row 0 is the header, so selecting it means no asset.
        window->assetGrid().setRow(listRow);
        int index = -1;
        // Finds the tab by caption; with duplicate captions the last one would win.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == caption)
                index = i;
        ASSERT_GE(index, 0) << caption.toStdString();
        tabs->setCurrentIndex(index);
        // Fills the tab for the selected row and sets the panel height; the tests read the tab
        // only after this.
        window->refreshAssetTab(index);
    }
    GridObject& grid(const QString& caption) { return window->tabGrid(caption); }
    QPushButton* button(const QString& name) { return window->control<QPushButton>(name); }
    // The panel's height: 192 when open, 49 when closed, as the tests expect.
    int panelHeight() const { return tabs->height(); }

    QString column(GridObject& g, const QString& header, int row)
    {
        const int col = g.colByHeader(header);
        EXPECT_GE(col, 0) << header.toStdString();
        return g.textMatrix(row, col);
    }
    static void edit(GridObject& g, int row, int col, const QString& text)
    {
        g.setTextMatrix(row, col, text);
        // afterEdit, as after a user's edit, is what marks the row modified for the next save.
        g.events().afterEdit(row, col);
    }
    int accessories(const QString& asset = kTabsAsset)
    {
        return count(QStringLiteral("SELECT COUNT(*) AS n FROM 附属设备 WHERE 主资产编号 = ?"), {asset});
    }
    void takeRight(const QString& code)
    {
        // The employee's rights are codes joined by '$'; removing one and writing the rest back
        // takes that right away, e.g. "18$24" without "24" becomes "18".
        QStringList rights = scalar(QStringLiteral("SELECT 权限 FROM 员工信息 WHERE 编号 = '1000001'")).split(QLatin1Char('$'));
        rights.removeAll(code);
        run(QStringLiteral("UPDATE 员工信息 SET 权限 = ? WHERE 编号 = '1000001'"), {rights.join(QLatin1Char('$'))});
    }

    AssetMainWindow* window = nullptr;
    QTabWidget* tabs = nullptr;
};

TEST_F(AssetTabsTest, EachTabShowsTheSelectedAssetsRecordsAndOpensThePanel)
{
    // The name the repair tab must show for the stored employee number.
    const QString applicant = scalar(QStringLiteral("SELECT 名称 FROM 员工信息 WHERE 编号 = '1000001'"));
    // Each tab: the data rows for kTabsAsset, one column with its value in row 1, and the panel
    // height for kBareAsset; only the custom tab stays open for it, because of the global item.
    const struct {
        const char* caption;
        int rows;             // data rows for the asset with records
        const char* header;   // a column and its value in row 1
        const char* value;
        int bareHeight;       // the panel for the asset without records
    } cases[] = {
        {"维修管理", 1, "修理原因", "屏幕坏", 49},
        {"配件管理", 2, "名称", "签字笔", 49},
        {"借出还入", 2, "备注", "已还", 49},
        {"转移管理", 1, "接收人员", "王五", 49},
        {"自定义信息", 2, "项目名称", "保管人", 192},  // the global field shows for every asset
    };
    for (const auto& c : cases) {
        const QString caption = QString::fromUtf8(c.caption);
        SCOPED_TRACE(c.caption);
        show(1, caption);
        // rows() counts the header row too, hence the minus one.
        EXPECT_EQ(grid(caption).rows() - 1, c.rows);
        EXPECT_EQ(column(grid(caption), QString::fromUtf8(c.header), 1), QString::fromUtf8(c.value));
        EXPECT_EQ(grid(caption).row(), 0);  // no data row selected
        // Records open the panel.
        EXPECT_EQ(panelHeight(), 192);
        show(2, caption);
        EXPECT_EQ(panelHeight(), c.bareHeight);
    }
    show(1, QStringLiteral("维修管理"));
    // The employee's name, not the stored number.
    EXPECT_EQ(column(grid(QStringLiteral("维修管理")), QStringLiteral("申请人"), 1), applicant);
    // Dates show as year-month-day.
    EXPECT_EQ(column(grid(QStringLiteral("维修管理")), QStringLiteral("修理日期"), 1), QStringLiteral("2024-04-02"));
    show(1, QStringLiteral("借出还入"));
    // Row 2's loan has no return remark, so its lending remark shows.
    EXPECT_EQ(column(grid(QStringLiteral("借出还入")), QStringLiteral("备注"), 2), QStringLiteral("借用"));
    EXPECT_EQ(column(grid(QStringLiteral("借出还入")), QStringLiteral("借出日期"), 1), QStringLiteral("2024-01-01"));
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(AssetTabsTest, TheEmptyTabsAndNoSelectedAssetCloseThePanel)
{
    show(1, QStringLiteral("配件管理"));
    ASSERT_EQ(panelHeight(), 192);
    show(1, QStringLiteral("验收管理"));
    // 验收管理 keeps its 22 empty rows and still closes the panel.
    EXPECT_EQ(grid(QStringLiteral("验收管理")).rows(), 22);  // never filled
    EXPECT_EQ(grid(QStringLiteral("验收管理")).textMatrix(1, 0), QString());
    EXPECT_EQ(panelHeight(), 49);

    // Each time from an open panel, so the close can be seen.
    for (const char* caption : {"图片信息", "文档管理"}) {
        show(1, QStringLiteral("配件管理"));
        show(1, QString::fromUtf8(caption));
        EXPECT_EQ(panelHeight(), 49) << caption;
    }

    show(1, QStringLiteral("配件管理"));
    ASSERT_EQ(panelHeight(), 192);
    // The header row selected means no asset, so the panel closes.
    show(0, QStringLiteral("配件管理"));
    EXPECT_EQ(panelHeight(), 49);
}

TEST_F(AssetTabsTest, ThePictureAndDocumentTabsListTheAssetsFilesAndOpenThem)
{
    // An 8×8 JPEG built in memory, so the picture record holds real image data.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPEG"));
    run(QStringLiteral("INSERT INTO 图片信息 (图片编号, 资产编号, 图片说明, 图片数据) VALUES ('TP9000001', ?, '正面', ?)"),
        {kTabsAsset, jpeg});
    // A text document whose name carries the .txt ending.
    run(QStringLiteral("INSERT INTO 文档信息 (编号, 名称, 资产编号, 文档) VALUES ('WD9000001', '说明书.txt', ?, ?)"),
        {kTabsAsset, QByteArray("manual")});

    const struct {
        const char* caption;
        const char* list;
        const char* text;
        const char* opened;  // the end of the file handed to the desktop
    } cases[] = {{"图片信息", "超级列表框_图片信息", "正面", ".jpg"}, {"文档管理", "超级列表框_文档信息", "说明书.txt", ".txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        auto* list = window->control<QListWidget>(QString::fromUtf8(c.list));
        // The bare asset has no files: empty list, closed panel.
        show(2, QString::fromUtf8(c.caption));
        EXPECT_EQ(list->count(), 0);
        EXPECT_EQ(panelHeight(), 49);
        show(1, QString::fromUtf8(c.caption));
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(panelHeight(), 192);
        driver.shellOpened.clear();
        // A double-click on the item hands a file to the desktop; the driver records its path,
        // which keeps the record's ending.
        emit list->itemDoubleClicked(list->item(0));
        ASSERT_EQ(driver.shellOpened.size(), 1);
        EXPECT_TRUE(driver.shellOpened[0].endsWith(QString::fromUtf8(c.opened))) << driver.shellOpened[0].toStdString();
    }
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(AssetTabsTest, TheTabGridsHideTheirKeysAndShowPlainValues)
{
    show(1, QStringLiteral("配件管理"));
    GridObject& acc = grid(QStringLiteral("配件管理"));
    // The key columns stay hidden.
    EXPECT_TRUE(acc.colHidden(acc.colByHeader(QStringLiteral("编号"))));
    EXPECT_TRUE(acc.colHidden(acc.colByHeader(QStringLiteral("物品编号"))));
    EXPECT_EQ(acc.colWidth(acc.colByHeader(QStringLiteral("入帐日期"))), 1080);
    // Accessories are edited in the grid by keyboard and mouse.
    EXPECT_EQ(acc.editable(), flexEDKbdMouse);

    show(1, QStringLiteral("自定义信息"));
    GridObject& custom = grid(QStringLiteral("自定义信息"));
    // The item number and the sources column stay hidden.
    EXPECT_TRUE(custom.colHidden(CustomNumberCol));
    EXPECT_TRUE(custom.colHidden(CustomSourcesCol));
    EXPECT_EQ(custom.editable(), flexEDKbdMouse);

    show(1, QStringLiteral("借出还入"));
    GridObject& loans = grid(QStringLiteral("借出还入"));
    // No column of the loan grid has a format string, so values show as they are read.
    for (int c = 0; c < loans.cols(); ++c)
        EXPECT_EQ(loans.colFormat(c), QString());
    // The repair grid is read without its tab being shown here; it cannot be edited.
    EXPECT_EQ(grid(QStringLiteral("维修管理")).editable(), flexEDNone);
}

TEST_F(AssetTabsTest, APickedGoodsItemIsAddedAsANewAccessory)
{
    show(2, QStringLiteral("配件管理"));
    ASSERT_EQ(panelHeight(), 49);
    // 超级按钮5 opens the goods catalogue as a picker that does not block the main window.
    button(QStringLiteral("超级按钮5"))->click();
    ProcessEvents();
    auto* picker = qobject_cast<GoodsCatalogWindow*>(rt.findWindow(QStringLiteral("GoodsCatalogWindow")));
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isPicker());
    EXPECT_FALSE(picker->isModal());
    // Double-clicking a code picks that item into the accessory grid.
    doubleClickCode(picker->grid(), QStringLiteral("13000006"));

    GridObject& acc = grid(QStringLiteral("配件管理"));
    // Header plus the new row.
    ASSERT_EQ(acc.rows(), 2);
    // The new row gets a fresh FSZC number before any save.
    EXPECT_TRUE(acc.textMatrix(1, AccessoryNumberCol).startsWith(QStringLiteral("FSZC")));
    EXPECT_EQ(acc.textMatrix(1, AccessoryNameCol), QStringLiteral("无线鼠标"));
    // Marked as added: nothing is written until the save.
    EXPECT_EQ(acc.rowData(1).toInt(), RowAdded);
    // The new row opens the panel though the asset had no accessories.
    EXPECT_EQ(panelHeight(), 192);
}

TEST_F(AssetTabsTest, DeletingAnAccessoryAsksAndMarksTheRow)
{
    show(1, QStringLiteral("配件管理"));
    GridObject& acc = grid(QStringLiteral("配件管理"));
    // No current row: no question.
    button(QStringLiteral("超级按钮6"))->click();
    EXPECT_TRUE(driver.messages.empty());

    acc.setRow(1);
    // The first question is answered No, the second Yes.
    driver.answerMessages({IDNO, IDYES});
    button(QStringLiteral("超级按钮6"))->click();
    // No keeps the row as it was.
    EXPECT_FALSE(acc.rowHidden(1));
    button(QStringLiteral("超级按钮6"))->click();
    EXPECT_TRUE(acc.rowHidden(1));
    // Yes hides the row and marks it deleted; the save removes it.
    EXPECT_EQ(acc.rowData(1).toInt(), RowDeleted);
    ASSERT_EQ(driver.messages.size(), 2u);
    EXPECT_EQ(driver.messages[0].text, kDeleteAccessoryQuestion);
    EXPECT_EQ(driver.messages[0].style, MB_YESNO | MB_ICONQUESTION);
}

TEST_F(AssetTabsTest, SavingTheAccessoryTabWritesEveryChangeAndClearsTheMarks)
{
    show(1, QStringLiteral("配件管理"));
    GridObject& acc = grid(QStringLiteral("配件管理"));
    // An emptied quantity is stored as 0.
    edit(acc, 1, AccessoryQuantityCol, QString());
    edit(acc, 1, AccessoryWarrantyCol, QStringLiteral("2027-02-03"));
    // Row 2 is marked deleted without the question.
    MarkAccessoryRowDeleted(acc, 2);
    // A picked goods item becomes row 3, marked added.
    ASSERT_TRUE(AppendPickedAccessory(acc, {"13000007", "键盘", "K120", "个", "99", "苏州", "", "", ""}));
    // The new number, read now to find the stored record afterwards.
    const QString added = acc.textMatrix(3, AccessoryNumberCol);

    driver.answerMessages({IDOK});
    button(QStringLiteral("超级按钮7"))->click();
    EXPECT_EQ(driver.messageTexts(), QStringList{kTabSaved});
    EXPECT_EQ(driver.messages.back().style, MB_ICONINFORMATION);
    EXPECT_EQ(scalar(QStringLiteral("SELECT 数量 FROM 附属设备 WHERE 编号 = 'FSZC9000000001'")), QStringLiteral("0"));
    // The date is read through the dialect's date text, so the comparison does not depend on how
    // the database formats dates.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ") + db.dialect().dateText(QStringLiteral("过保日期"))
                     + QStringLiteral(" AS d FROM 附属设备 WHERE 编号 = 'FSZC9000000001'")),
              QStringLiteral("2027-02-03"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 附属设备 WHERE 编号 = 'FSZC9000000002'")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT 主资产编号 FROM 附属设备 WHERE 编号 = ?"), {added}), kTabsAsset);
    // The save ends its transaction.
    EXPECT_FALSE(gConnection.inTransaction());
    // The deleted row left the grid; the rest are as stored now.
    ASSERT_EQ(acc.rows(), 3);
    for (int r = 1; r < acc.rows(); ++r)
        EXPECT_EQ(acc.rowData(r).toInt(), RowUnchanged);

    // A second save finds nothing to write.
    driver.answerMessages({IDOK});
    // Nothing is marked any more, so the count stays at two.
    button(QStringLiteral("超级按钮7"))->click();
    EXPECT_EQ(accessories(), 2);
}

TEST_F(AssetTabsTest, TheTabSavesAreRefusedWithoutRight24)
{
    // Right 24 is taken away before either save.
    takeRight(QStringLiteral("24"));
    const struct {
        const char* caption;
        const char* save;
    } cases[] = {{"配件管理", "超级按钮7"}, {"自定义信息", "超级按钮31"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        show(1, QString::fromUtf8(c.caption));
        GridObject& g = grid(QString::fromUtf8(c.caption));
        // An editable column of each tab: 备注 for accessories, 项目内容 for custom items.
        const int col = g.colByHeader(c.caption == std::string("配件管理") ? QStringLiteral("备注") : QStringLiteral("项目内容"));
        edit(g, 1, col, QStringLiteral("改过"));
        driver.messages.clear();
        driver.answerMessages({IDOK});
        button(QString::fromUtf8(c.save))->click();
        // Only the permission message, no save message.
        EXPECT_EQ(driver.messageTexts(), QStringList{kNoPermissionMessage});
        // The mark stays on the edited row.
        EXPECT_EQ(g.rowData(1).toInt(), RowModified);
    }
    // Neither table holds the edit.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 附属设备 WHERE 备注 = '改过'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 自定数据 WHERE 自定数据 = '改过'")), 0);
}

TEST_F(AssetTabsTest, AFailedAccessorySaveIsRolledBackAndSaidAfterwards)
{
    // The database is made to refuse inserting item 13000007 into 附属设备; its error text, with 拒绝写入,
    // reaches the message.
    refuse(QStringLiteral("附属设备"), QStringLiteral("INSERT"), QStringLiteral("物品编号"), QStringLiteral("13000007"));
    show(1, QStringLiteral("配件管理"));
    GridObject& acc = grid(QStringLiteral("配件管理"));
    // Three changes in one save: an edit, a deletion and the refused insert.
    edit(acc, 1, AccessoryRemarkCol, QStringLiteral("改过"));
    MarkAccessoryRowDeleted(acc, 2);
    ASSERT_TRUE(AppendPickedAccessory(acc, {"13000007", "键盘", "K120", "个", "99", "苏州", "", "", ""}));

    driver.answerMessages({IDOK});
    button(QStringLiteral("超级按钮7"))->click();
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("资产配件保存失败！错误信息:\r\n")));
    EXPECT_TRUE(driver.messages[0].text.contains(QStringLiteral("拒绝写入")));
    EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);
    // The failed save leaves no transaction open.
    EXPECT_FALSE(gConnection.inTransaction());
    // Nothing of the attempt stays; the marks wait for the next try.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 备注 FROM 附属设备 WHERE 编号 = 'FSZC9000000001'")), QStringLiteral("蓝色"));
    // Both accessories are still there, the one marked deleted too.
    EXPECT_EQ(accessories(), 2);
    // Every mark stays for the next try.
    EXPECT_EQ(acc.rowData(1).toInt(), RowModified);
    EXPECT_EQ(acc.rowData(2).toInt(), RowDeleted);
    EXPECT_EQ(acc.rowData(3).toInt(), RowAdded);

    // A date that is no date fails the same way, before anything is written.
    acc.removeItem(3);
    // With the refused row gone, a booked date that is no date is the only bad entry.
    edit(acc, 1, AccessoryBookedCol, QStringLiteral("明天"));
    driver.messages.clear();
    driver.answerMessages({IDOK});
    button(QStringLiteral("超级按钮7"))->click();
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("资产配件保存失败！错误信息:\r\n")));
    // The message quotes the bad date text.
    EXPECT_TRUE(driver.messages[0].text.contains(QStringLiteral("明天")));
    EXPECT_EQ(accessories(), 2);
}

// The tab was shown while the asset was in use; another desk cleared or
// deleted it (or it is gone) before 保存.
TEST_F(AssetTabsTest, ATabSaveOfAnAssetNoLongerInUseWritesNothing)
{
    // Status 3 gives the cleared note and status 2 the deleted note; a missing record fails the
    // save with 记录已不存在.
    const struct {
        const char* caption;
        const char* save;
        const char* change;  // what the other desk did
        const char* message;
    } cases[] = {
        {"配件管理", "超级按钮7", "UPDATE 固定资产 SET 状态 = 3 WHERE 资产编号 = ?",
         "固定资产 GDZC2024000001 已清理,不能修改！"},
        {"自定义信息", "超级按钮31", "UPDATE 固定资产 SET 状态 = 2 WHERE 资产编号 = ?",
         "固定资产 GDZC2024000001 已删除,不能修改！"},
        {"配件管理", "超级按钮7", "DELETE FROM 固定资产 WHERE 资产编号 = ?", "资产配件保存失败！错误信息:\r\n记录已不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const QString caption = QString::fromUtf8(c.caption);
        const bool accessoryTab = caption == QStringLiteral("配件管理");
        show(1, caption);
        GridObject& g = grid(caption);
        // Edits the remark on the accessory tab and the content on the custom tab.
        edit(g, 1, accessoryTab ? int(AccessoryRemarkCol) : int(CustomContentCol), QStringLiteral("改过"));
        if (accessoryTab) {
            // The accessory tab also carries a new row, so an insert would show in the count.
            ASSERT_TRUE(AppendPickedAccessory(g, {"13000007", "键盘", "K120", "个", "99", "苏州", "", "", ""}));
        }
        // The other desk's change, made after the tab was shown.
        run(QString::fromUtf8(c.change), {kTabsAsset});

        driver.messages.clear();
        driver.answerMessages({IDOK});
        button(QString::fromUtf8(c.save))->click();
        EXPECT_EQ(driver.messageTexts(), QStringList{QString::fromUtf8(c.message)});
        // All three messages are information notes, the failed save's too.
        EXPECT_EQ(driver.messages.back().style, MB_ICONINFORMATION);
        EXPECT_FALSE(gConnection.inTransaction());
        // Still the two accessories set up: nothing was inserted or deleted.
        EXPECT_EQ(accessories(), 2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 附属设备 WHERE 备注 = '改过'")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 自定数据 WHERE 自定数据 = '改过'")), 0);
        // The marks wait, should the asset be put back.
        EXPECT_EQ(g.rowData(1).toInt(), RowModified);

        // The asset is put back in use for the next case, which shows the tab again and so reloads
        // it without this case's edits.
        run(QStringLiteral("DELETE FROM 固定资产 WHERE 资产编号 = ?"), {kTabsAsset});
        run(QStringLiteral("INSERT INTO 固定资产 (资产编号, 状态) VALUES (?, 1)"), {kTabsAsset});
    }
}

TEST_F(AssetTabsTest, CustomItemsAreAddedEditedAndSavedInPlace)
{
    // The bare asset shows only the global item.
    show(2, QStringLiteral("自定义信息"));
    GridObject& custom = grid(QStringLiteral("自定义信息"));
    ASSERT_EQ(custom.rows(), 2);  // the global field
    // Fills in the item window and confirms it when 超级按钮29 opens it.
    driver.onModal(QStringLiteral("CustomItemWindow"), [](WindowBase* w) {
        w->control<QLineEdit>(QStringLiteral("Edit_项目名称"))->setText(QStringLiteral("序列号"));
        w->control<QPlainTextEdit>(QStringLiteral("Edit_项目内容"))->setPlainText(QStringLiteral("SN-1"));
        w->control<QPushButton>(QStringLiteral("Button_确认"))->click();
    });
    button(QStringLiteral("超级按钮29"))->click();
    ASSERT_EQ(custom.rows(), 3);
    // The new item gets a ZDY number at once.
    const QString number = custom.textMatrix(2, CustomNumberCol);
    EXPECT_TRUE(number.startsWith(QStringLiteral("ZDY")));
    EXPECT_EQ(custom.textMatrix(2, CustomNameCol), QStringLiteral("序列号"));
    EXPECT_EQ(custom.rowData(2).toInt(), RowAdded);
    // The global item's content for the bare asset, which has no stored row for it yet.
    edit(custom, 1, CustomContentCol, QStringLiteral("赵六"));

    driver.answerMessages({IDOK});
    button(QStringLiteral("超级按钮31"))->click();
    EXPECT_EQ(driver.messageTexts(), QStringList{kTabSaved});
    // Saving stores the global item under its QJ91 number for this asset.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 自定数据 FROM 自定数据 WHERE 资产编号 = ? AND 自定编号 = 'QJ91'"), {kBareAsset}),
              QStringLiteral("赵六"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 自定数据 FROM 自定数据 WHERE 资产编号 = ? AND 自定编号 = ?"), {kBareAsset, number}),
              QStringLiteral("SN-1"));

    // The item just saved is changed again and saved once more.
    edit(custom, 2, CustomContentCol, QStringLiteral("SN-2"));
    // The row saved before is now stored, so this save updates it: the asset still has two rows.
    driver.answerMessages({IDOK});
    button(QStringLiteral("超级按钮31"))->click();
    EXPECT_EQ(scalar(QStringLiteral("SELECT 自定数据 FROM 自定数据 WHERE 资产编号 = ? AND 自定编号 = ?"), {kBareAsset, number}),
              QStringLiteral("SN-2"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 自定数据 WHERE 资产编号 = ?"), {kBareAsset}), 2);
}

TEST_F(AssetTabsTest, AFailedCustomSaveIsRolledBackAndSaid)
{
    show(2, QStringLiteral("自定义信息"));
    GridObject& custom = grid(QStringLiteral("自定义信息"));
    // An edit as well, to show it is rolled back with the rest.
    edit(custom, 1, CustomContentCol, QStringLiteral("赵六"));
    // Two items of one number: the second insert breaks the key.
    AppendCustomItemRow(custom, QStringLiteral("ZDY9000050"), QStringLiteral("甲"), QStringLiteral("1"));
    AppendCustomItemRow(custom, QStringLiteral("ZDY9000050"), QStringLiteral("乙"), QStringLiteral("2"));
    driver.answerMessages({IDOK});
    button(QStringLiteral("超级按钮31"))->click();
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("自定义信息保存失败！错误信息:\r\n")));
    // The database's error text follows the prefix.
    EXPECT_GT(driver.messages[0].text.size(), QStringLiteral("自定义信息保存失败！错误信息:\r\n").size());
    EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);
    EXPECT_FALSE(gConnection.inTransaction());
    // Neither the edit nor the first item stays.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 自定数据 WHERE 资产编号 = ?"), {kBareAsset}), 0);
    // The marks stay for the next try.
    EXPECT_EQ(custom.rowData(1).toInt(), RowModified);
}

TEST_F(AssetTabsTest, ThePrintButtonsPreviewTheirGridWithItsTitle)
{
    QStringList titles;
    QList<int> records;
    // Replaces the preview with a recorder of each report's title and record count; the old
    // handler goes back before the checks.
    const ReportObject::PreviewHandler old = ReportObject::SetPreviewHandler([&](ReportObject& r) {
        titles << r.title();
        records << r.recordCount();
    });
    const struct {
        const char* caption;
        const char* button;
    } cases[] = {{"维修管理", "超级按钮4"}, {"配件管理", "超级按钮8"}, {"借出还入", "超级按钮16"},
                 {"转移管理", "超级按钮24"}, {"自定义信息", "超级按钮32"}};
    for (const auto& c : cases) {
        show(1, QString::fromUtf8(c.caption));
        button(QString::fromUtf8(c.button))->click();
    }
    ReportObject::SetPreviewHandler(old);
    EXPECT_EQ(titles, (QStringList{"维修记录", "配件明细", "借还记录", "转移记录", "自定义信息"}));
    // Each report holds its tab's data rows: 1 repair, 2 accessories, 2 loans, 1 transfer, 2
    // custom items.
    EXPECT_EQ(records, (QList<int>{1, 2, 2, 1, 2}));
}

TEST_F(AssetTabsTest, TheRepairTabsAddOpensTheRepairForTheSelectedAsset)
{
    show(1, QStringLiteral("维修管理"));
    // Right 18 is taken away after the tab is shown.
    takeRight(QStringLiteral("18"));
    driver.answerMessages({IDOK});
    button(QStringLiteral("超级按钮1"))->click();
    EXPECT_EQ(driver.messageTexts(), QStringList{kNoPermissionMessage});
    // Refused: no asset number is handed over.
    EXPECT_EQ(rt.handOver<AssetHandOver>().assetNumber, QString());

    // Appending '$18' gives the right back.
    run(QStringLiteral("UPDATE 员工信息 SET 权限 = 权限 || '$18' WHERE 编号 = '1000001'"));
    driver.answerAll();  // the repair window may not be there yet
    button(QStringLiteral("超级按钮1"))->click();
    // The hand-over carries the selected asset's number.
    EXPECT_EQ(rt.handOver<AssetHandOver>().assetNumber, kTabsAsset);
}

TEST_F(AssetTabsTest, TheDateBoxEditsAnAccessoryDateInPlace)
{
    show(1, QStringLiteral("配件管理"));
    GridObject& acc = grid(QStringLiteral("配件管理"));
    auto* box = window->control<QDateEdit>(QStringLiteral("日期框1"));
    // The grid has a widget; pending events are handled so cell positions are laid out before the
    // click.
    ASSERT_TRUE(acc.hasView());
    QApplication::processEvents();
    // Row 2's booked-date cell is made current and scrolled into view.
    acc.setRow(2);
    acc.setCol(AccessoryBookedCol);
    acc.showCell(2, AccessoryBookedCol);
    // A double-click at the cell's centre opens the date box over it.
    gridtest::doubleClick(acc.widget()->viewport(), gridtest::cellCenter(acc, 2, AccessoryBookedCol));
    ASSERT_TRUE(box->isVisible());
    // A day clicked in the calendar.
    emit box->calendarWidget()->clicked(QDate(2024, 6, 30));
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(acc.textMatrix(2, AccessoryBookedCol), QStringLiteral("2024-06-30"));
    // The change is marked, as after an edit.
    EXPECT_EQ(acc.rowData(2).toInt(), RowModified);

    // A refresh of the tab hides the box and forgets unsaved changes.
    gridtest::doubleClick(acc.widget()->viewport(), gridtest::cellCenter(acc, 2, AccessoryBookedCol));
    ASSERT_TRUE(box->isVisible());
    // Showing the tab again reloads it from the database.
    show(1, QStringLiteral("配件管理"));
    EXPECT_FALSE(box->isVisible());
    // The database still has no booked date for that accessory.
    EXPECT_EQ(acc.textMatrix(2, AccessoryBookedCol), QString());
}

}  // namespace
