// Accessories and custom items of an asset: the grids' behaviour, the two
// savers with every value bound, and the window that enters custom items.

#include "assets/AssetCardData.h"
#include "assets/AssetItems.h"
#include "assets/CustomItemWindow.h"
#include "core/DataAccess.h"
#include "masterdata/GoodsTestSupport.h"
#include "platform/data/SqlDialect.h"
#include "platform/data/Transaction.h"
#include "masterdata/PickerRequest.h"
#include "masterdata/RowGone.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Tests for an asset's accessory grid, its custom-item grid, the two savers behind them and the
// window that enters custom items. The fixture seeds accessories, global fields and custom values.
// It loads a grid through a recordset on gConnection and drives edits through the grid's own
// validateEdit and afterEdit handlers. Each saver runs inside RunInTransaction with its
// WriteResult kept in saved. What was written is read back through db and flattened into
// pipe-joined text with NULL spelled out, so that a NULL and an empty string can be told apart.
const QString kItemsAsset = QStringLiteral("GDZC2024000001");

class AssetItemsTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        // A fatal failure in GoodsTest::SetUp ends SetUp here, so no seed row is inserted into a
        // database the base fixture did not finish preparing.
        if (HasFatalFailure())
            return;
        // Two accessories of the asset (the second one's goods item is
        // gone), one of another asset; a global field with a value of the
        // asset, one without, and an item of the asset alone.
        const QString accessory = QStringLiteral(
            "INSERT INTO 附属设备 (编号, 主资产编号, 物品编号, 入帐日期, 数量, 单价, 备注, 过保日期) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        // The only fully filled accessory of kItemsAsset, and the one whose values read
        // BG13000004|2024-03-01|2|2.5|蓝色|2026-03-01 when a save is expected to have written
        // nothing.
        run(accessory, {"FSZC9000000001", kItemsAsset, "BG13000004", QDate(2024, 3, 1), 2, 2.5, "蓝色", QDate(2026, 3, 1)});
        // Its goods number matches no goods item, so AccessoryListSql leaves it out of the grid.
        // It is still counted among the asset's stored accessories.
        run(accessory, {"FSZC9000000002", kItemsAsset, "GONE", QVariant(), 1, 1, QVariant(), QVariant()});
        // Belongs to another asset; saves for kItemsAsset must leave it as it is, which is checked
        // after the delete test.
        run(accessory, {"FSZC9000000003", "GDZC2024000002", "13000006", QVariant(), 1, 79, QVariant(), QVariant()});
        // QJ91 also gets a stored value for the asset just below, while QJ92 has none. This is
        // what makes their rows differ in the list and in the save.
        run(QStringLiteral("INSERT INTO 全局定义 (编号, 名称) VALUES ('QJ91', '保管人'), ('QJ92', '资产标签')"));
        const QString custom =
            QStringLiteral("INSERT INTO 自定数据 (资产编号, 自定编号, 自定名称, 自定数据) VALUES (?, ?, ?, ?)");
        // The stored name differs from the global field's name. The list shows 保管人, yet clearing
        // the value later keeps 旧名 in the table.
        run(custom, {kItemsAsset, "QJ91", "旧名", "张三"});
        run(custom, {kItemsAsset, "ZDY9000001", "颜色", "黑"});
        // An item of another asset; it must neither appear in kItemsAsset's list nor change on its
        // save.
        run(custom, {"GDZC2024000002", "ZDY9000002", "尺寸", "大"});
    }

    void load(GridObject& grid, const QString& sql, const QString& asset = kItemsAsset)
    {
        RecordsetObject rs;
        rs.setActiveConnection(gConnection);
        // The asset is bound as the single parameter of the list SQL. An ASSERT in this void
        // helper only leaves the helper, so the calling test carries on with an unloaded grid.
        ASSERT_TRUE(rs.open(sql, {asset})) << gConnection.firstErrorText().toStdString();
        grid.setDataSource(rs);
    }

    // One stored accessory: 物品编号|入帐日期|数量|单价|备注|过保日期, NULL as "NULL";
    // "" when there is no such row.
    QString storedAccessory(const QString& number)
    {
        RecordsetObject rs;
        // Reads through db rather than gConnection, so the check looks at the table itself and not
        // at the grid.
        rs.setActiveConnection(db);
        // Both dates pass through the dialect's dateText, so they compare as text such as
        // 2024-03-01 whatever the engine's date type is.
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT 物品编号, ") + db.dialect().dateText(QStringLiteral("入帐日期"))
                                + QStringLiteral(" AS 入帐, 数量, 单价, 备注, ")
                                + db.dialect().dateText(QStringLiteral("过保日期"))
                                + QStringLiteral(" AS 过保 FROM 附属设备 WHERE 编号 = ?"),
                            {number}));
        // An empty QString tells a test that the row was deleted or never inserted, since a found
        // row always yields at least five separators.
        if (!rs.hasRow())
            return QString();
        QStringList parts;
        for (int i = 0; i < rs.fieldCount(); ++i)
            parts << (rs.value(i).isNull() ? QStringLiteral("NULL") : rs.text(i));
        return parts.join(QLatin1Char('|'));
    }

    // The stored value of the asset's item, "NULL" for NULL, "-" without a row.
    QString storedCustom(const QString& number, const QString& asset = kItemsAsset)
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT 自定名称, 自定数据 FROM 自定数据 WHERE 资产编号 = ? AND 自定编号 = ?"),
                            {asset, number}));
        // A dash is used for the missing row so that it cannot be confused with a row whose name
        // and value are both empty, which would read "|".
        if (!rs.hasRow())
            return QStringLiteral("-");
        // For example, a global field inserted with the value A-7 reads 资产标签|A-7.
        return (rs.value(0).isNull() ? QStringLiteral("NULL") : rs.text(0)) + QLatin1Char('|')
               + (rs.value(1).isNull() ? QStringLiteral("NULL") : rs.text(1));
    }

    static int rowOfText(const GridObject& grid, int col, const QString& text)
    {
        // Row 0 holds the headers, so the search starts at row 1. A result of -1 is how tests
        // prove that a row has left the grid.
        for (int r = 1; r < grid.rows(); ++r)
            if (grid.textMatrix(r, col) == text)
                return r;
        return -1;
    }

    // An edit as the grid reports it: judged, stored unless refused, then
    // reported. False when it was refused.
    static bool edit(GridObject& grid, int row, int col, const QString& text)
    {
        // The handler may set cancel to refuse the text or rewrite taken. For example, a typed １２
        // is stored as 12.
        bool cancel = false;
        QString taken = text;
        // A grid with no validateEdit handler takes the text as typed.
        if (grid.events().validateEdit)
            grid.events().validateEdit(row, col, taken, cancel);
        if (cancel)
            return false;
        // The possibly rewritten text is what lands in the cell.
        grid.setTextMatrix(row, col, taken);
        // afterEdit runs only once the text is stored, and it is where the row's mark is expected
        // to change, as the mark tests below check.
        grid.events().afterEdit(row, col);
        return true;
    }

    // A saver in a transaction of its own, its result in saved.
    bool saveAccessories(const GridObject& grid) { return saveInTransaction(SaveAssetAccessories, grid); }
    bool saveCustom(const GridObject& grid) { return saveInTransaction(SaveAssetCustomData, grid); }
    // saved is reset before each run, so a test never reads the outcome or message of an earlier
    // save. The saver's bool is the lambda's result, and a false one leaves the stored rows as
    // they were, as the failing-statement test checks.
    bool saveInTransaction(AssetItemsSave save, const GridObject& grid)
    {
        return RunInTransaction(gConnection, [&] {
            saved = WriteResult();
            return save(gConnection, kItemsAsset, grid, saved);
        });
    }
    // Filled by the saver and read after the call for its outcome and message.
    WriteResult saved;

    // Fixture grids start empty. Each test sets up their columns with SetUpAccessoryGrid or
    // SetUpCustomGrid before loading.
    GridObject accessories;
    GridObject custom;
};

TEST_F(AssetItemsTest, TheAccessoryListShowsTheAssetsAccessoriesWithPlainMoneyAndHiddenKeys)
{
    SetUpAccessoryGrid(accessories);
    load(accessories, AccessoryListSql());
    // rows() counts the header row, so 2 means one accessory: the GONE one and the other asset's
    // are not listed.
    ASSERT_EQ(accessories.rows(), 2);  // the one without its goods item is left out
    QStringList headers;
    for (int c = 0; c < accessories.cols(); ++c)
        headers << accessories.textMatrix(0, c);
    EXPECT_EQ(headers, (QStringList{"编号", "物品编号", "名称", "规格", "单位", "单价", "数量", "入帐日期", "过保日期", "备注"}));
    EXPECT_EQ(accessories.textMatrix(1, AccessoryNumberCol), QStringLiteral("FSZC9000000001"));
    EXPECT_EQ(accessories.textMatrix(1, AccessoryNameCol), QStringLiteral("签字笔"));
    EXPECT_EQ(accessories.textMatrix(1, AccessoryBookedCol), QStringLiteral("2024-03-01"));
    // textDisplay is what the cell shows, so the price appears as 2.5 with no money formatting.
    EXPECT_EQ(accessories.textDisplay(1, AccessoryPriceCol), QStringLiteral("2.5"));
    EXPECT_TRUE(accessories.colHidden(AccessoryNumberCol));
    EXPECT_TRUE(accessories.colHidden(AccessoryGoodsCol));
    EXPECT_FALSE(accessories.colHidden(AccessoryNameCol));
    // Both date columns get the same fixed width, 1080.
    EXPECT_EQ(accessories.colWidth(AccessoryBookedCol), 1080);
    EXPECT_EQ(accessories.colWidth(AccessoryWarrantyCol), 1080);
    // Rows fresh from the database carry RowUnchanged in their row data until an edit or delete
    // changes it.
    EXPECT_EQ(accessories.rowData(1).toInt(), RowUnchanged);
}

TEST_F(AssetItemsTest, OnlyThePriceQuantityDatesAndRemarkOfAnAccessoryAreEdited)
{
    SetUpAccessoryGrid(accessories);
    load(accessories, AccessoryListSql());
    // beforeEdit cancels every column before the price. Given the header order checked above, that
    // leaves price, quantity, both dates and the remark editable.
    for (int c = 0; c < AccessoryColumnCount; ++c) {
        bool cancel = false;
        accessories.events().beforeEdit(1, c, cancel);
        EXPECT_EQ(cancel, c < AccessoryPriceCol) << accessories.textMatrix(0, c).toStdString();
    }
    SetUpCustomGrid(custom);
    load(custom, CustomItemListSql());
    // In the custom grid only the content column may be edited; number, name and the hidden source
    // count are refused.
    for (int c = 0; c < CustomColumnCount; ++c) {
        bool cancel = false;
        custom.events().beforeEdit(1, c, cancel);
        EXPECT_EQ(cancel, c != CustomContentCol);
    }
}

TEST_F(AssetItemsTest, TheCustomListShowsEveryGlobalFieldOnceAndTheAssetsOwnItems)
{
    SetUpCustomGrid(custom);
    load(custom, CustomItemListSql());
    QStringList lines;
    for (int r = 1; r < custom.rows(); ++r)
        lines << QStringList{custom.textMatrix(r, 0), custom.textMatrix(r, 1), custom.textMatrix(r, 2),
                             custom.textMatrix(r, 3)}
                     .join(QLatin1Char('|'));
    // Each line is number|name|content|source count. QJ91 counts 2 because it is both a global
    // field and a stored item of the asset, and it shows the global name. QJ92 (global only) and
    // ZDY9000001 (stored only) count 1. ZDY9000002 of the other asset is absent.
    EXPECT_EQ(lines, (QStringList{"QJ91|保管人|张三|2", "QJ92|资产标签||1", "ZDY9000001|颜色|黑|1"}));
    EXPECT_TRUE(custom.colHidden(CustomNumberCol));
    EXPECT_TRUE(custom.colHidden(CustomSourcesCol));

    // A new asset (an empty number) lists the global fields alone.
    GridObject fresh;
    // An empty asset number gives 3 rows: the header and the two global fields, with no stored
    // item matching.
    load(fresh, CustomItemListSql(), QString());
    EXPECT_EQ(fresh.rows(), 3);
}

TEST_F(AssetItemsTest, AnEditMarksAStoredRowModifiedAndLeavesAnAddedRowAdded)
{
    SetUpAccessoryGrid(accessories);
    load(accessories, AccessoryListSql());
    // A picked row enters as RowAdded with a newly made number.
    ASSERT_TRUE(AppendPickedAccessory(accessories, {"13000006", "无线鼠标", "M185", "个", "79", "苏州", "", "", "备"}));
    edit(accessories, 1, AccessoryRemarkCol, QStringLiteral("改"));
    // Editing an added row must keep RowAdded, or the save would update a row that does not exist
    // yet.
    edit(accessories, 2, AccessoryQuantityCol, QStringLiteral("3"));
    EXPECT_EQ(accessories.rowData(1).toInt(), RowModified);
    EXPECT_EQ(accessories.rowData(2).toInt(), RowAdded);

    SetUpCustomGrid(custom);
    load(custom, CustomItemListSql());
    AppendCustomItemRow(custom, QStringLiteral("ZDY9000009"), QStringLiteral("新项"), QString());
    // Every row gets an edit, including QJ92, which has no stored value yet. It is marked
    // RowModified like the stored QJ91, while the appended item stays RowAdded.
    for (int r = 1; r < custom.rows(); ++r)
        edit(custom, r, CustomContentCol, QStringLiteral("值"));
    EXPECT_EQ(custom.rowData(1).toInt(), RowModified);
    EXPECT_EQ(custom.rowData(2).toInt(), RowModified);
    EXPECT_EQ(custom.rowData(custom.rows() - 1).toInt(), RowAdded);
}

TEST_F(AssetItemsTest, APickedAccessoryGetsANewNumberAndThePickersValues)
{
    SetUpAccessoryGrid(accessories);
    load(accessories, AccessoryListSql());
    // The expected row below shows that the eighth picker value fills the quantity column and the
    // ninth the remark, while both dates start empty.
    ASSERT_TRUE(AppendPickedAccessory(accessories, {"BG13000004", "签字笔", "0.5mm 黑色", "支", "2.5", "上海", "", "7.5", "日常办公"}));
    ASSERT_TRUE(AppendPickedAccessory(accessories, {"BG13000005", "订书机", "12号", "个", "18", "宁波", "", "", ""}));
    ASSERT_EQ(accessories.rows(), 4);
    const QStringList row2{accessories.textMatrix(2, 1), accessories.textMatrix(2, 2), accessories.textMatrix(2, 3),
                           accessories.textMatrix(2, 4), accessories.textMatrix(2, 5), accessories.textMatrix(2, 6),
                           accessories.textMatrix(2, 7), accessories.textMatrix(2, 8), accessories.textMatrix(2, 9)};
    EXPECT_EQ(row2, (QStringList{"BG13000004", "签字笔", "0.5mm 黑色", "支", "2.5", "7.5", "", "", "日常办公"}));
    // New accessory numbers are FSZC followed by ten digits, and two appends in a row must not
    // share one.
    const QRegularExpression number(QStringLiteral("^FSZC\\d{10}$"));
    EXPECT_TRUE(number.match(accessories.textMatrix(2, 0)).hasMatch()) << accessories.textMatrix(2, 0).toStdString();
    EXPECT_NE(accessories.textMatrix(2, 0), accessories.textMatrix(3, 0));
    EXPECT_EQ(accessories.rowData(3).toInt(), RowAdded);

    // A grid that was never loaded gets its columns with the first row.
    GridObject empty;
    // Appending to a never-loaded grid first builds the accessory columns, so headers and the
    // hidden number column match a loaded grid.
    ASSERT_TRUE(AppendPickedAccessory(empty, {"BG13000005", "订书机", "12号", "个", "18", "宁波", "", "", ""}));
    EXPECT_EQ(empty.colByHeader(QStringLiteral("过保日期")), AccessoryWarrantyCol);
    EXPECT_TRUE(empty.colHidden(AccessoryNumberCol));
}

TEST_F(AssetItemsTest, SavingAccessoriesInsertsUpdatesAndDeletesWithBoundValues)
{
    SetUpAccessoryGrid(accessories);
    load(accessories, AccessoryListSql());
    // Added rows: one edited before the save, one with a quote in its
    // remark and no figures, one deleted again before the save.
    ASSERT_TRUE(AppendPickedAccessory(accessories, {"13000006", "无线鼠标", "M185", "个", "79", "苏州", "", "", ""}));
    // An empty price and a remark full of quotes and commas. The remark comes back verbatim
    // because values are bound, not pasted into the SQL.
    ASSERT_TRUE(AppendPickedAccessory(accessories, {"13000007", "键盘", "K120", "个", "", "苏州", "", "", "O'Brien,,''"}));
    ASSERT_TRUE(AppendPickedAccessory(accessories, {"BG13000005", "订书机", "12号", "个", "18", "宁波", "", "1", ""}));
    const QString mouse = accessories.textMatrix(2, 0);
    const QString keyboard = accessories.textMatrix(3, 0);
    const QString stapler = accessories.textMatrix(4, 0);
    edit(accessories, 2, AccessoryQuantityCol, QStringLiteral("4"));
    edit(accessories, 2, AccessoryBookedCol, QStringLiteral("2024-05-06"));
    // An added row deleted before the save is never inserted; the stapler reads back empty below.
    MarkAccessoryRowDeleted(accessories, 4);
    // The stored one: quantity and price cleared, a date cleared.
    edit(accessories, 1, AccessoryQuantityCol, QString());
    edit(accessories, 1, AccessoryPriceCol, QString());
    edit(accessories, 1, AccessoryWarrantyCol, QString());

    ASSERT_TRUE(saveAccessories(accessories)) << gConnection.firstErrorText().toStdString();
    // Quantity 4 and the booked date come from the edits and price 79 from the picker. The empty
    // remark of an added row is stored as NULL.
    EXPECT_EQ(storedAccessory(mouse), QStringLiteral("13000006|2024-05-06|4|79|NULL|NULL"));
    // Figures left empty: NULL in an added row, 0 in a changed one.
    EXPECT_EQ(storedAccessory(keyboard), QStringLiteral("13000007|NULL|NULL|NULL|O'Brien,,''|NULL"));
    EXPECT_EQ(storedAccessory(stapler), QString());
    EXPECT_EQ(storedAccessory(QStringLiteral("FSZC9000000001")), QStringLiteral("BG13000004|2024-03-01|0|0|蓝色|NULL"));
    // Four accessories: the two seeded ones (including GONE, which the grid never held) plus the
    // mouse and the keyboard.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 附属设备 WHERE 主资产编号 = ?"), {kItemsAsset}), 4);
    // The marks stay as they were.
    EXPECT_EQ(accessories.rowData(2).toInt(), RowAdded);

    // A stored row edited and then deleted is deleted.
    MarkRowsUnchanged(accessories);
    // MarkRowsUnchanged drops rows marked deleted, so header, FSZC9000000001, mouse and keyboard
    // remain.
    EXPECT_EQ(accessories.rows(), 4);  // the deleted one left the grid
    edit(accessories, 1, AccessoryRemarkCol, QStringLiteral("改"));
    // Deleting after an edit turns the row's mark from modified into deleted, and the row is
    // hidden rather than removed until the marks are cleared.
    MarkAccessoryRowDeleted(accessories, 1);
    EXPECT_TRUE(accessories.rowHidden(1));
    ASSERT_TRUE(saveAccessories(accessories));
    EXPECT_EQ(storedAccessory(QStringLiteral("FSZC9000000001")), QString());
    // The other asset's accessory keeps its seeded values through both saves.
    EXPECT_EQ(storedAccessory(QStringLiteral("FSZC9000000003")), QStringLiteral("13000006|NULL|1|79|NULL|NULL"));
}

// An accessory's price and quantity are read as typed, one way, in added
// and changed rows alike: a text that is no number, or a figure past the
// engine's largest, is refused as it is typed in the card's words (the
// cell keeps what it held), and by the save in the same words before
// anything is written; what is taken is held and stored as the figure at
// the four places the columns keep.
TEST_F(AssetItemsTest, AnAccessorysFiguresAreReadAsTypedAndKeptWithinTheEnginesLargest)
{
    // A figure larger than the engine can hold, supplied by the base fixture, so the same text is
    // tried in both columns.
    const QString past = pastTheLargest();
    // For example, noNumber("单价", "inf") gives 单价不是有效的数字：inf.
    const auto noNumber = [](const char* header, const QString& typed) {
        return QString::fromUtf8(header) + QStringLiteral("不是有效的数字：") + typed;
    };
    // The cases cover: full-width digits, signs and dots read as ASCII; ideographic spaces
    // trimmed; the minus sign U+2212 read as a hyphen; 0.00005 rounded to four places as 0.0001;
    // and 1e2 taken as 100. inf, text with letters, and figures past the largest are refused.
    const struct {
        int col;
        QString typed;
        const char* held;    // the cell once taken; nullptr when refused
        // The added row's price starts as 79 and its quantity empty, so a price case reads NULL|12
        // and the one quantity case 3|79.
        const char* stored;  // 数量|单价 of the added row
        QString refusal;
    } cases[] = {
        {AccessoryPriceCol, QStringLiteral("inf"), nullptr, nullptr, noNumber("单价", QStringLiteral("inf"))},
        {AccessoryPriceCol, QStringLiteral("12abc"), nullptr, nullptr, noNumber("单价", QStringLiteral("12abc"))},
        {AccessoryQuantityCol, QStringLiteral("abc"), nullptr, nullptr, noNumber("数量", QStringLiteral("abc"))},
        {AccessoryPriceCol, QStringLiteral("１２"), "12", "NULL|12", QString()},
        {AccessoryPriceCol, QStringLiteral("－１．５"), "-1.5", "NULL|-1.5", QString()},
        {AccessoryPriceCol, QStringLiteral("　12　"), "12", "NULL|12", QString()},
        {AccessoryPriceCol, QStringLiteral("−5"), "-5", "NULL|-5", QString()},
        {AccessoryPriceCol, QStringLiteral("0.00005"), "0.0001", "NULL|0.0001", QString()},
        {AccessoryPriceCol, QStringLiteral("1e2"), "100", "NULL|100", QString()},
        {AccessoryPriceCol, past, nullptr, nullptr, tooLarge(QStringLiteral("单价"), past)},
        {AccessoryQuantityCol, QStringLiteral("　3　"), "3", "3|79", QString()},
        {AccessoryQuantityCol, past, nullptr, nullptr, tooLarge(QStringLiteral("数量"), past)},
        {AccessoryQuantityCol, QStringLiteral("1e401"), nullptr, nullptr,
         tooLarge(QStringLiteral("数量"), QStringLiteral("1e401"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // A taken case edits and saves FSZC9000000001, so its figures are reset before each case
        // to keep the later checks on its stored values valid.
        run(QStringLiteral("UPDATE 附属设备 SET 数量 = 2, 单价 = 2.5 WHERE 编号 = 'FSZC9000000001'"));
        GridObject grid;
        SetUpAccessoryGrid(grid);
        load(grid, AccessoryListSql());
        ASSERT_TRUE(AppendPickedAccessory(grid, {"13000006", "无线鼠标", "M185", "个", "79", "苏州", "", "", ""}));
        const int added = grid.rows() - 1;
        const QString number = grid.textMatrix(added, AccessoryNumberCol);
        // The same text goes into the added row and then the stored row, so both row kinds are
        // held to one reading.
        for (const int row : {added, 1}) {
            driver.messages.clear();
            // A refusal shows a message box; an OK answer is queued only when one is expected, so
            // an unexpected box shows up in messageTexts.
            if (!c.refusal.isEmpty())
                driver.answerMessages({IDOK});
            const QString before = grid.textMatrix(row, c.col);
            EXPECT_EQ(edit(grid, row, c.col, c.typed), c.refusal.isEmpty());
            EXPECT_EQ(driver.messageTexts(), c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
            // A refused edit leaves the cell as it was; a taken one holds the normalised figure,
            // not the typed text.
            EXPECT_EQ(grid.textMatrix(row, c.col), c.held ? QString::fromUtf8(c.held) : before);
        }
        if (c.stored) {
            ASSERT_TRUE(saveAccessories(grid)) << gConnection.firstErrorText().toStdString();
            // Only the added row is read back; the expected row keeps the picker's goods number
            // and NULL dates and remark around the two figures.
            EXPECT_EQ(storedAccessory(number), QStringLiteral("13000006|NULL|%1|NULL|NULL").arg(QString::fromUtf8(c.stored)));
            continue;
        }
        // What came past the cells is refused by the save, in either row.
        for (const int row : {added, 1}) {
            GridObject again;
            SetUpAccessoryGrid(again);
            load(again, AccessoryListSql());
            ASSERT_TRUE(AppendPickedAccessory(again, {"13000006", "无线鼠标", "M185", "个", "79", "苏州", "", "", ""}));
            again.setTextMatrix(row == 1 ? 1 : again.rows() - 1, c.col, c.typed);
            // With no afterEdit, the stored row is marked modified by hand so the save takes it
            // up.
            if (row == 1)
                again.setRowData(1, RowModified);
            EXPECT_FALSE(saveAccessories(again));
            EXPECT_EQ(saved.outcome(), WriteResult::Outcome::Refused);
            // The save's message is kAccessoriesSaveFailed followed by exactly the words the cell
            // check used.
            EXPECT_EQ(saved.message, kAccessoriesSaveFailed + c.refusal);
        }
        // Neither row was written: the added number has no row and FSZC9000000001 keeps all its
        // seeded values.
        EXPECT_EQ(storedAccessory(number), QString());
        EXPECT_EQ(storedAccessory(QStringLiteral("FSZC9000000001")), QStringLiteral("BG13000004|2024-03-01|2|2.5|蓝色|2026-03-01"));
    }
}

TEST_F(AssetItemsTest, ADateThatIsNoDateIsRefusedBeforeAnythingIsWritten)
{
    SetUpAccessoryGrid(accessories);
    load(accessories, AccessoryListSql());
    ASSERT_TRUE(AppendPickedAccessory(accessories, {"13000006", "无线鼠标", "M185", "个", "79", "苏州", "", "", ""}));
    // A stored row is deleted and another row added before the bad one, so any write done row by
    // row would already have happened; the count of 2 below shows none did.
    MarkAccessoryRowDeleted(accessories, 1);
    // The row after the others carries the bad date.
    ASSERT_TRUE(AppendPickedAccessory(accessories, {"13000007", "键盘", "K120", "个", "99", "苏州", "", "", ""}));
    // Row 3 is the keyboard, since the deleted row 1 stays in the grid, hidden.
    edit(accessories, 3, AccessoryWarrantyCol, QStringLiteral("2024-13-40"));

    WriteResult result;
    // Called directly, without RunInTransaction, so nothing but the saver's own check can keep the
    // table unchanged.
    EXPECT_FALSE(SaveAssetAccessories(gConnection, kItemsAsset, accessories, result));
    EXPECT_EQ(result.outcome(), WriteResult::Outcome::Refused);
    EXPECT_TRUE(result.message.startsWith(kAccessoriesSaveFailed)) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QStringLiteral("2024-13-40")));
    EXPECT_TRUE(result.message.contains(QStringLiteral("过保日期")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 附属设备 WHERE 主资产编号 = ?"), {kItemsAsset}), 2);
}

// What an accessory cannot store (a goods item another desk deleted, a date
// that is no date, a quantity that is no number) refuses the save that
// carries it, a tab's as the card's, in the accessories' words: nothing was
// wrong with the database. Nothing of the save is stored.
TEST_F(AssetItemsTest, AnAccessoryTheSaveCannotStoreRefusesIt)
{
    const QString heading = QStringLiteral("资产配件保存失败！错误信息:\r\n");
    const QString newAsset = QStringLiteral("GDZC2026000009");
    // Gives kItemsAsset a row in 固定资产, for the card save that treats the asset as existing.
    run(QStringLiteral("INSERT INTO 固定资产 (资产编号, 物品编号, 状态) VALUES (?, 'BG13000005', 1)"), {kItemsAsset});
    const struct {
        const char* what;
        int col;
        QString typed;
        QString words;
    } cases[] = {
        {"a goods item gone", AccessoryGoodsCol, QStringLiteral("GONE"),
         ChosenRowGoneMessage(kGoodsRow, QStringLiteral("GONE"))},
        {"a date that is no date", AccessoryBookedCol, QStringLiteral("明天"),
         QStringLiteral("入帐日期 \"明天\" 不是有效的日期")},
        {"a quantity that is no number", AccessoryQuantityCol, QStringLiteral("两个"),
         QStringLiteral("数量不是有效的数字：两个")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GridObject grid;
        SetUpAccessoryGrid(grid);
        load(grid, AccessoryListSql());
        ASSERT_TRUE(AppendPickedAccessory(grid, {"13000006", "无线鼠标", "M185", "个", "79", "苏州", "", "", ""}));
        grid.setTextMatrix(grid.rows() - 1, c.col, c.typed);
        // Builds a card save with only the fields needed here and the grid as its accessories.
        // existing chooses between kItemsAsset and a number with no asset row yet.
        const auto card = [&](bool existing) {
            AssetCardSave save;
            save.existing = existing;
            save.asset.assetNumber = existing ? kItemsAsset : newAsset;
            save.asset.goodsNumber = QStringLiteral("BG13000005");
            save.asset.quantity = QStringLiteral("1");
            save.asset.department = QStringLiteral("30001");
            save.accessories = &grid;
            return StoreAssetCard(gConnection, save);
        };
        // All three saves run on the same unchanged grid before anything is checked.
        const struct {
            const char* save;
            WriteResult result;
        } saves[] = {
            {"the tab", SaveAssetItemTab(gConnection, kItemsAsset, grid, SaveAssetAccessories, heading)},
            {"the card of the asset", card(true)},
            {"the card of a new asset", card(false)},
        };
        for (const auto& s : saves) {
            SCOPED_TRACE(s.save);
            EXPECT_EQ(s.result.outcome(), WriteResult::Outcome::Refused);
            EXPECT_EQ(s.result.message, heading + c.words);
            // Refusals carry a warning tone, kept apart from failures of the database.
            EXPECT_EQ(s.result.tone, WriteResult::Tone::Warning);
        }
        // No save leaves a transaction open behind it.
        EXPECT_FALSE(gConnection.inTransaction());
        // Only the two seeded accessories of kItemsAsset remain, and none was written for the new
        // asset.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 附属设备 WHERE 主资产编号 IN (?, ?)"),
                        {kItemsAsset, newAsset}),
                  2);
        // Neither the card save nor anything else left a row in 资产修改备份 or created the new asset.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 资产修改备份")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 固定资产 WHERE 资产编号 = ?"), {newAsset}), 0);
    }
}

TEST_F(AssetItemsTest, AFailingStatementStopsTheSaveAndTheCallerRollsBack)
{
    // Makes any insert into 附属设备 with goods number 13000007 fail with 拒绝写入, the text looked for
    // below.
    refuse(QStringLiteral("附属设备"), QStringLiteral("INSERT"), QStringLiteral("物品编号"), QStringLiteral("13000007"));
    SetUpAccessoryGrid(accessories);
    load(accessories, AccessoryListSql());
    // A pending update of the stored row sits in the same save as the failing insert.
    edit(accessories, 1, AccessoryRemarkCol, QStringLiteral("改"));
    ASSERT_TRUE(AppendPickedAccessory(accessories, {"13000007", "键盘", "K120", "个", "99", "苏州", "", "", ""}));
    EXPECT_FALSE(saveAccessories(accessories));
    // A statement the database rejects is Failed, not Refused, and the transaction is rolled back:
    // the remark edit is gone from the table below.
    EXPECT_EQ(saved.outcome(), WriteResult::Outcome::Failed);
    EXPECT_TRUE(gConnection.firstErrorText().contains(QStringLiteral("拒绝写入")));
    EXPECT_EQ(storedAccessory(QStringLiteral("FSZC9000000001")), QStringLiteral("BG13000004|2024-03-01|2|2.5|蓝色|2026-03-01"));
    // The mark stays RowModified, so a later save would carry the edit again.
    EXPECT_EQ(accessories.rowData(1).toInt(), RowModified);
}

TEST_F(AssetItemsTest, SavingCustomItemsFollowsEachRowsMark)
{
    SetUpCustomGrid(custom);
    load(custom, CustomItemListSql());
    const int keeper = rowOfText(custom, CustomNumberCol, QStringLiteral("QJ91"));
    const int label = rowOfText(custom, CustomNumberCol, QStringLiteral("QJ92"));
    const int colour = rowOfText(custom, CustomNumberCol, QStringLiteral("ZDY9000001"));
    // Clearing QJ91's stored value writes NULL and keeps its stored name 旧名.
    edit(custom, keeper, CustomContentCol, QString());           // stored value cleared: NULL
    // QJ92 has no stored value, so its edit inserts a row under the global field's name.
    edit(custom, label, CustomContentCol, QStringLiteral("A-7"));  // no value yet: inserted
    // A stored item is only hidden; it is deleted from the table at the save.
    DeleteCustomItemRow(custom, colour);
    EXPECT_TRUE(custom.rowHidden(colour));
    // An added item with an empty content is stored as NULL (see below), unlike a global field
    // inserted on edit.
    AppendCustomItemRow(custom, QStringLiteral("ZDY9000010"), QStringLiteral("产地'"), QString());
    AppendCustomItemRow(custom, QStringLiteral("ZDY9000011"), QStringLiteral("临时"), QStringLiteral("x"));
    // An added item deleted before any save leaves the grid at once, as the next check shows.
    DeleteCustomItemRow(custom, custom.rows() - 1);  // added, then dropped at once
    EXPECT_EQ(rowOfText(custom, CustomNumberCol, QStringLiteral("ZDY9000011")), -1);

    ASSERT_TRUE(saveCustom(custom)) << gConnection.firstErrorText().toStdString();
    EXPECT_EQ(storedCustom(QStringLiteral("QJ91")), QStringLiteral("旧名|NULL"));
    EXPECT_EQ(storedCustom(QStringLiteral("QJ92")), QStringLiteral("资产标签|A-7"));
    EXPECT_EQ(storedCustom(QStringLiteral("ZDY9000001")), QStringLiteral("-"));
    EXPECT_EQ(storedCustom(QStringLiteral("ZDY9000010")), QStringLiteral("产地'|NULL"));
    EXPECT_EQ(storedCustom(QStringLiteral("ZDY9000011")), QStringLiteral("-"));
    // The other asset's item keeps its value.
    EXPECT_EQ(storedCustom(QStringLiteral("ZDY9000002"), QStringLiteral("GDZC2024000002")), QStringLiteral("尺寸|大"));

    // Saved, then edited again: the added item is now a stored one.
    MarkRowsUnchanged(custom);
    EXPECT_EQ(rowOfText(custom, CustomNumberCol, QStringLiteral("ZDY9000001")), -1);
    const int added = rowOfText(custom, CustomNumberCol, QStringLiteral("ZDY9000010"));
    edit(custom, added, CustomContentCol, QStringLiteral("杭州"));
    // QJ92 is now stored, so clearing it stores NULL, while the first save inserted A-7.
    edit(custom, rowOfText(custom, CustomNumberCol, QStringLiteral("QJ92")), CustomContentCol, QString());
    ASSERT_TRUE(saveCustom(custom));
    EXPECT_EQ(storedCustom(QStringLiteral("ZDY9000010")), QStringLiteral("产地'|杭州"));
    EXPECT_EQ(storedCustom(QStringLiteral("QJ92")), QStringLiteral("资产标签|NULL"));
}

TEST_F(AssetItemsTest, AGlobalFieldInsertedOnEditKeepsAnEmptyContentAsText)
{
    SetUpCustomGrid(custom);
    load(custom, CustomItemListSql());
    const int label = rowOfText(custom, CustomNumberCol, QStringLiteral("QJ92"));
    // Clearing a global field that has no stored value inserts an empty text, not NULL: the next
    // check reads 资产标签| with nothing after the bar.
    edit(custom, label, CustomContentCol, QString());
    ASSERT_TRUE(saveCustom(custom));
    EXPECT_EQ(storedCustom(QStringLiteral("QJ92")), QStringLiteral("资产标签|"));
}

TEST_F(AssetItemsTest, TheDateBoxShowsOverADateCellAndWritesThePickedDate)
{
    gridtest::Host host(QSize(700, 200));
    // The grid is built over the host's placeholder so that it has real geometry for clicks and
    // cell rectangles.
    GridObject grid = GridObject::createOver(host.placeholder);
    auto* box = new QDateEdit(host.window.get());
    SetUpAccessoryGrid(grid);
    // The box is attached before the data loads; double-clicks on date cells then show it over the
    // cell.
    AttachAccessoryDateBox(grid, box);
    load(grid, AccessoryListSql());
    grid.setColWidth(AccessoryRemarkCol, 600);
    QApplication::processEvents();

    // The header band and a column that holds no date show nothing.
    gridtest::doubleClick(grid.widget()->viewport(), gridtest::cellCenter(grid, 1, AccessoryNameCol));
    EXPECT_FALSE(box->isVisible());
    grid.setCol(AccessoryBookedCol);
    QHeaderView* header = grid.widget()->horizontalHeader();
    // Even with the booked-date column current, a double-click on its header section does not show
    // the box.
    gridtest::doubleClick(header->viewport(), QPoint(header->sectionViewportPosition(AccessoryBookedCol) + 5, 5));
    EXPECT_FALSE(box->isVisible());

    grid.setCol(AccessoryWarrantyCol);
    gridtest::doubleClick(grid.widget()->viewport(), gridtest::cellCenter(grid, 1, AccessoryWarrantyCol));
    ASSERT_TRUE(box->isVisible());
    ASSERT_EQ(grid.col(), AccessoryWarrantyCol);
    const QRect cell = grid.cellRect(1, AccessoryWarrantyCol);
    // The box sits one pixel inside the cell's top-left corner, mapped into the host window's
    // coordinates.
    EXPECT_EQ(box->pos(), grid.widget()->mapTo(host.window.get(), cell.topLeft()) + QPoint(1, 1));

    // Typing changes the box alone; Enter takes its date.
    box->setDate(QDate(2027, 1, 31));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(grid.textMatrix(1, AccessoryWarrantyCol), QStringLiteral("2026-03-01"));
    gridtest::key(box, Qt::Key_Return);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(grid.textMatrix(1, AccessoryWarrantyCol), QStringLiteral("2027-01-31"));
    // Writing the picked date counts as an edit, so the stored row becomes RowModified.
    EXPECT_EQ(grid.rowData(1).toInt(), RowModified);

    // Moving to another cell hides it.
    gridtest::doubleClick(grid.widget()->viewport(), gridtest::cellCenter(grid, 1, AccessoryBookedCol));
    ASSERT_TRUE(box->isVisible());
    grid.setCol(AccessoryRemarkCol);
    // Making another column current hides the box without writing its date.
    EXPECT_FALSE(box->isVisible());
}

// ---------------------------------------------------------------- the window

class CustomItemWindowTest : public AssetItemsTest {
protected:
    CustomItemWindow* openWindow(WindowBase* opener = nullptr)
    {
        // The recorder's callback is the routine that receives each entered item, and opener is
        // the window that item delivery depends on.
        PickerRequest request{recorder.callback(), opener};
        auto* w = qobject_cast<CustomItemWindow*>(OpenPickerWindow(QStringLiteral("CustomItemWindow"), request));
        // Events are processed so the window has finished opening before a test touches its
        // controls.
        ProcessEvents();
        return w;
    }
    // Fills the name line and the content box, found by their control names.
    static void type(WindowBase* w, const QString& name, const QString& content)
    {
        w->control<QLineEdit>(QStringLiteral("Edit_项目名称"))->setText(name);
        w->control<QPlainTextEdit>(QStringLiteral("Edit_项目内容"))->setPlainText(content);
    }
    static void press(WindowBase* w, const QString& button) { w->control<QPushButton>(button)->click(); }
    // Keeps each call's number, name and content in order.
    PickRecorder recorder;
};

TEST_F(CustomItemWindowTest, ConfirmHandsTheItemOnAndCloses)
{
    CustomItemWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("添加自定义项目"));
    const QPointer<WindowBase> guard(w);
    // The name is trimmed before it is handed on, while the content keeps its spaces and line
    // break.
    type(w, QStringLiteral("  保修电话 "), QStringLiteral(" 400-1234\n分机 2 "));
    press(w, QStringLiteral("Button_确认"));
    ASSERT_EQ(recorder.calls.size(), 1);
    // Item numbers are ZDY followed by seven digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ZDY\\d{7}$")).match(recorder.calls[0].value(0)).hasMatch());
    EXPECT_EQ(recorder.calls[0].value(1), QStringLiteral("保修电话"));
    EXPECT_EQ(recorder.calls[0].value(2), QStringLiteral(" 400-1234\n分机 2 "));
    // The window may be gone once closed, so a null guard counts as closed as well.
    EXPECT_TRUE(!guard || guard->isClosed());
}

TEST_F(CustomItemWindowTest, SaveAndAddEmptiesTheBoxesForTheNextItem)
{
    CustomItemWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    type(w, QStringLiteral("甲"), QStringLiteral("1"));
    press(w, QStringLiteral("Button_保存并添加"));
    type(w, QStringLiteral("乙"), QString());
    press(w, QStringLiteral("Button_保存并添加"));
    ASSERT_EQ(recorder.calls.size(), 2);
    // Each save-and-add hands on an item with a number of its own.
    EXPECT_NE(recorder.calls[0].value(0), recorder.calls[1].value(0));
    EXPECT_EQ(recorder.calls[1].value(1), QStringLiteral("乙"));
    // The window stays open with both boxes emptied for the next item.
    EXPECT_FALSE(w->isClosed());
    EXPECT_TRUE(w->control<QLineEdit>(QStringLiteral("Edit_项目名称"))->text().isEmpty());
    EXPECT_TRUE(w->control<QPlainTextEdit>(QStringLiteral("Edit_项目内容"))->toPlainText().isEmpty());
    // Cancel closes without handing on anything.
    press(w, QStringLiteral("Button_取消"));
    EXPECT_EQ(recorder.calls.size(), 2);
}

TEST_F(CustomItemWindowTest, AnEmptyNameOrNoRoutineEntersNothing)
{
    CustomItemWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    // Both an empty and a whitespace-only name are refused, and the window stays open.
    for (const char* name : {"", "   "}) {
        type(w, QString::fromUtf8(name), QStringLiteral("内容"));
        press(w, QStringLiteral("Button_确认"));
        EXPECT_FALSE(w->isClosed());
    }
    EXPECT_TRUE(recorder.calls.isEmpty());
    w->close();
    ProcessEvents();

    // Opened plainly it has no routine.
    auto* plain = qobject_cast<CustomItemWindow*>(Runtime::instance().openWindow(QStringLiteral("CustomItemWindow")));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->hasRoutine());
    type(plain, QStringLiteral("名"), QString());
    press(plain, QStringLiteral("Button_确认"));
    EXPECT_FALSE(plain->isClosed());
    EXPECT_TRUE(recorder.calls.isEmpty());
}

TEST_F(CustomItemWindowTest, TheOpenerGetsItemsOnlyWhileItIsOpen)
{
    auto* opener = Runtime::instance().openWindow(QStringLiteral("CustomItemWindow"));
    ASSERT_NE(opener, nullptr);
    CustomItemWindow* w = openWindow(opener);
    ASSERT_NE(w, nullptr);
    // The opener is closed before confirm, so the item is not handed on even though the recorder's
    // callback was given.
    opener->close();
    ProcessEvents();
    type(w, QStringLiteral("甲"), QString());
    press(w, QStringLiteral("Button_确认"));
    EXPECT_TRUE(recorder.calls.isEmpty());
}

TEST_F(CustomItemWindowTest, OpenCustomItemWindowRunsModallyAndAddsEachItem)
{
    QStringList added;
    // The modal window is scripted here; the script runs while OpenCustomItemWindow waits.
    driver.onModal(QStringLiteral("CustomItemWindow"), [](WindowBase* w) {
        type(w, QStringLiteral("型号"), QStringLiteral("X1"));
        press(w, QStringLiteral("Button_保存并添加"));
        type(w, QStringLiteral("批次"), QStringLiteral("B2"));
        press(w, QStringLiteral("Button_确认"));
    });
    OpenCustomItemWindow([&](const QString& number, const QString& name, const QString& content) {
        // Only the ZDY prefix is kept, since the digits differ from run to run.
        added << number.left(3) + QLatin1Char('|') + name + QLatin1Char('|') + content;
    }, nullptr);
    EXPECT_EQ(added, (QStringList{"ZDY|型号|X1", "ZDY|批次|B2"}));
    // Exactly one modal window was opened, holding both items.
    EXPECT_EQ(driver.modalsOpened, QStringList{QStringLiteral("CustomItemWindow")});
}

}  // namespace
