// Filling the grid from a recordset or other rows: headers, keys, the
// load-time filter, the after-refresh event, refreshing, and a long list.
#include <gtest/gtest.h>

#include <functional>

#include "platform/grid/GridTestUtil.h"
#include "platform/data/RowStore.h"
#include "support/TestDatabase.h"

using namespace gridtest;

// Each test runs on a fresh table 物品测试 with three rows, and uses rs as the grid's data source.
class GridBinding : public TestDatabase {
protected:
    // The table is created here in SetUp.
    bool withSchema() const override { return false; }

    void SetUp() override
    {
        TestDatabase::SetUp();
        ASSERT_TRUE(db.execute(QStringLiteral(
            "CREATE TABLE 物品测试 (ID INTEGER, 编号 VARCHAR(20), 名称 VARCHAR(50), 数量 NUMERIC(19,4), 级别 INTEGER)")))
            << db.firstErrorText().toStdString();
        // The amounts 5, -3.5 and NULL, and the levels 1, 1, 2, are the values later tests read
        // back as "5", "-3.5", "" and use for colouring.
        const QList<QVariantList> rows = {{1, "1301", "螺丝", 5, 1}, {2, "1302", "螺母", -3.5, 1},
                                          {3, "1303", "工具包", QVariant(), 2}};
        for (const QVariantList& r : rows)
            ASSERT_TRUE(db.execute(
                QStringLiteral("INSERT INTO 物品测试 (ID, 编号, 名称, 数量, 级别) VALUES (?, ?, ?, ?, ?)"), r))
                << db.firstErrorText().toStdString();
        // rs is only connected here; each test opens it itself, through open or with its own
        // statement.
        rs.setActiveConnection(db);
    }

    // The optional condition goes before ORDER BY ID, so grid rows 1 to 3 are IDs 1 to 3 and the
    // fields fill columns 0 to 3 in this order.
    bool open(const QString& where = QString())
    {
        return rs.open(QStringLiteral("SELECT 编号, 名称, 数量, 级别 FROM 物品测试 ") + where + QStringLiteral(" ORDER BY ID"));
    }

    RecordsetObject rs;
};

TEST_F(GridBinding, FieldNamesBecomeHeaderRowAndKeys)
{
    ASSERT_TRUE(open());
    GridObject g;
    int refreshes = 0;
    g.events().afterDataRefresh = [&] {
        ++refreshes;
        // Four rows means the header row plus the three records, all loaded before the
        // after-refresh event runs.
        EXPECT_EQ(g.rows(), 4);  // the rows are there when the event runs
    };
    g.setDataSource(rs);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(g.cols(), 4);
    EXPECT_EQ(g.rows(), 4);
    // Field names become both the header texts and the column keys, which colKey and colIndex look
    // up.
    EXPECT_EQ(g.textMatrix(0, 2), "数量");
    EXPECT_EQ(g.colKey(3), "级别");
    EXPECT_EQ(g.colIndex("名称"), 1);
    EXPECT_EQ(g.textMatrix(1, 1), "螺丝");
    EXPECT_EQ(g.textMatrix(1, 2), "5");
    EXPECT_EQ(g.textMatrix(2, 2), "-3.5");
    // A NULL amount shows as empty text.
    EXPECT_EQ(g.textMatrix(3, 2), "");
    // A load with records makes the first data row current.
    EXPECT_EQ(g.row(), 1);
    EXPECT_TRUE(g.hasDataSource());
}

TEST_F(GridBinding, FixedColumnsComeBeforeTheFields)
{
    ASSERT_TRUE(open());
    GridObject g;
    // Fixed columns set before binding come first, so every field moves one column to the right.
    g.setFixedCols(1);
    g.setDataSource(rs);
    EXPECT_EQ(g.cols(), 5);
    EXPECT_EQ(g.textMatrix(0, 0), "");
    EXPECT_EQ(g.textMatrix(0, 1), "编号");
    EXPECT_EQ(g.textMatrix(2, 2), "螺母");
    // Printing skips the fixed column and lists only the four field columns.
    EXPECT_EQ(g.printColumns(), QList<int>({1, 2, 3, 4}));
}

TEST_F(GridBinding, EmptyResultGivesTheHeaderOnly)
{
    ASSERT_TRUE(open(QStringLiteral("WHERE 级别 = 9")));
    GridObject g;
    g.setDataSource(rs);
    // With no records, the grid keeps just the header row and row 0 becomes current.
    EXPECT_EQ(g.rows(), 1);
    EXPECT_EQ(g.cols(), 4);
    EXPECT_EQ(g.textMatrix(0, 0), "编号");
    EXPECT_EQ(g.row(), 0);
}

TEST_F(GridBinding, ClosedRecordsetLeavesTheGridAsItIs)
{
    GridObject g;
    g.setFormatString("行号|编号|名称");
    g.addItem("1\tA\tB");
    int refreshes = 0;
    g.events().afterDataRefresh = [&] { ++refreshes; };
    // The open fails, so rs stays closed.
    EXPECT_FALSE(rs.open(QStringLiteral("SELECT 没有 FROM 没有这个表")));
    g.setDataSource(rs);
    EXPECT_EQ(refreshes, 0);
    // Binding a closed recordset neither refreshes nor clears the grid, and the earlier format and
    // item stay.
    EXPECT_EQ(g.cols(), 3);
    EXPECT_EQ(g.textMatrix(1, 2), "B");
}

TEST_F(GridBinding, RebindingStartsColumnSettingsAfresh)
{
    ASSERT_TRUE(open());
    GridObject g;
    g.setDataSource(rs);
    // A second binding drops the hidden flag and the number format set after the first.
    g.setColHidden(0, true);
    g.setColFormat(2, "0.00");
    ASSERT_TRUE(open());
    g.setDataSource(rs);
    EXPECT_FALSE(g.colHidden(0));
    EXPECT_EQ(g.colFormat(2), "");
}

TEST_F(GridBinding, FilterDataChangesValuesAndColoursRowsWhileLoading)
{
    ASSERT_TRUE(open());
    GridObject g;
    bool refreshed = false;
    // The hook runs once for each loaded cell before the after-refresh event, and takes the value
    // by reference so it can replace it.
    g.events().filterData = [&](int row, int col, QVariant& value, bool&) {
        EXPECT_FALSE(refreshed);
        if (g.colKey(col) == "数量" && value.toString().startsWith('-')) {
            // For "-3.5" the first character becomes a space, giving " 3.5".
            value = QString(value.toString()).replace(0, 1, ' ');
            // Colours set inside the hook stay on the loaded rows: foreground 255 across all of
            // row 2.
            g.setCellForeColor(row, 0, row, g.cols() - 1, 255);
        }
        if (g.colKey(col) == "级别" && value.toString() == "2")
            g.setCellBackColor(row, 0, row, g.cols() - 1, 16709118);
    };
    g.events().afterDataRefresh = [&] { refreshed = true; };
    g.setDataSource(rs);
    EXPECT_TRUE(refreshed);
    EXPECT_EQ(g.textMatrix(2, 2), " 3.5");
    EXPECT_EQ(g.cellForeColor(2, 1), 255);
    // -1 means the cell has no colour of its own.
    EXPECT_EQ(g.cellForeColor(1, 1), -1);
    EXPECT_EQ(g.cellBackColor(3, 0), 16709118);
    EXPECT_EQ(g.cellBackColor(3, 3), 16709118);
}

// Only a value the cell hook changed is written back: a value left alone
// keeps its kind, and a cell the hook wrote through the grid keeps what it wrote.
TEST_F(GridBinding, FilterDataWritesBackOnlyWhatItChanged)
{
    ASSERT_TRUE(open());
    GridObject plain;
    plain.setDataSource(rs);
    // loadedKind is the type a plain load gives the -3.5 amount, and is what a cell the hook
    // leaves alone must keep.
    const int loadedKind = plain.value(2, 2).typeId();
    struct Case {
        const char* name;
        std::function<void(GridObject&, QVariant&)> hook;  // on row 2, 数量 (-3.5)
        QString text;
        int kind;
    };
    // Assigning a string equal to the shown text still counts as a change and stores a QString. A
    // write through setTextMatrix inside the hook is not overwritten by the untouched value.
    const std::vector<Case> cases = {
        {"left alone", [](GridObject&, QVariant&) {}, "-3.5", loadedKind},
        {"the same as text", [](GridObject&, QVariant& v) { v = QStringLiteral("-3.5"); }, "-3.5", QMetaType::QString},
        {"another value", [](GridObject&, QVariant& v) { v = QStringLiteral(" 3.5"); }, " 3.5", QMetaType::QString},
        {"written through the grid", [](GridObject& g, QVariant&) { g.setTextMatrix(2, 2, "改过"); }, "改过",
         QMetaType::QString},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(open());
        GridObject g;
        // Only row 2, column 2 (the -3.5 amount) is handed to the case's hook. The other checked
        // cells show that the rest load as usual.
        g.events().filterData = [&](int row, int col, QVariant& value, bool&) {
            if (row == 2 && col == 2)
                c.hook(g, value);
        };
        g.setDataSource(rs);
        EXPECT_EQ(g.textMatrix(2, 2), c.text);
        EXPECT_EQ(g.value(2, 2).typeId(), c.kind);
        EXPECT_EQ(g.textMatrix(1, 2), "5");
        EXPECT_EQ(g.textMatrix(2, 1), "螺母");
        EXPECT_EQ(g.textMatrix(3, 2), "");
    }
}

TEST_F(GridBinding, FilterRowSeesEachRowOnceAfterItsCellsWhileLoading)
{
    ASSERT_TRUE(open());
    GridObject g;
    QStringList seen;
    bool refreshed = false;
    g.events().filterData = [&](int row, int col, QVariant& value, bool&) {
        if (row == 2 && col == 2)
            value = QStringLiteral(" 3.5");
    };
    // filterRow runs once per row, after filterData has run on every cell of that row, so row 2
    // already reads " 3.5".
    g.events().filterRow = [&](int row) {
        EXPECT_FALSE(refreshed);
        seen << QStringLiteral("%1:%2").arg(row).arg(g.textMatrix(row, 2));
        if (g.textMatrix(row, 3) == "2")
            g.setCellBackColor(row, 0, row, g.cols() - 1, 16709118);
    };
    g.events().afterDataRefresh = [&] { refreshed = true; };
    g.setDataSource(rs);
    // Row 3's amount is NULL, so it shows as "3:" with nothing after the colon.
    EXPECT_EQ(seen, QStringList({"1:5", "2: 3.5", "3:"}));
    EXPECT_EQ(g.cellBackColor(3, 0), 16709118);
    EXPECT_EQ(g.cellBackColor(3, 3), 16709118);
    // Row 2's level is 1, so filterRow leaves it uncoloured.
    EXPECT_EQ(g.cellBackColor(2, 0), -1);
    EXPECT_TRUE(refreshed);
}

TEST_F(GridBinding, DataRefreshBringsBackWhatTheRecordsetHolds)
{
    ASSERT_TRUE(open());
    GridObject g;
    g.setDataSource(rs);
    g.removeItem(2);
    g.setTextMatrix(1, 1, "改过");
    EXPECT_EQ(g.rows(), 3);
    // dataRefresh reloads from the recordset: the removed row comes back and the edited text
    // returns to the stored value.
    g.dataRefresh();
    EXPECT_EQ(g.rows(), 4);
    EXPECT_EQ(g.textMatrix(1, 1), "螺丝");
    EXPECT_EQ(g.textMatrix(2, 1), "螺母");
}

TEST_F(GridBinding, BoundLinesCanBeEditedAddedAndRemoved)
{
    ASSERT_TRUE(open());
    GridObject g;
    g.setDataSource(rs);
    // Tab-separated text fills one cell per column and adds a fifth row after the three records.
    g.addItem("1304\t垫片\t2\t1");
    g.setTextMatrix(1, 2, "6");
    // Row 3 is the NULL-amount record. Removing it leaves the header, two records and the new
    // line.
    g.removeItem(3);
    EXPECT_EQ(g.rows(), 4);
    EXPECT_EQ(g.textMatrix(3, 1), "垫片");
    // Sum of column 2: 6 from the edit, -3.5, and 2 from the added line, which is 4.5.
    EXPECT_DOUBLE_EQ(g.sum(2), 6 - 3.5 + 2);
}

TEST(GridData, LoadsAndSortsAHundredThousandRows)
{
    GridData data;
    data.fieldNames = QStringList({"编号", "名称", "数量", "金额"});
    data.rows.reserve(100000);
    // Codes are zero-padded to six digits, so the last row, i = 99999, reads "G099999" and codes
    // sort as text in loading order.
    for (int i = 0; i < 100000; ++i)
        data.rows.push_back(QVariantList{QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')),
                                         QStringLiteral("物品%1").arg(i % 977), (i * 7919) % 100003, i * 0.5});
    Host host;
    GridObject g = GridObject::createOver(host.placeholder);
    g.setExplorerBar(flexExSortShow);
    g.setSelectionMode(flexSelectionListBox);
    // setData fills the grid directly, with no recordset behind it.
    g.setData(data);
    ASSERT_EQ(g.rows(), 100001);
    EXPECT_EQ(g.textMatrix(100000, 0), "G099999");
    // Column 3 holds i x 0.5 for i from 0 to 99999: 0.5 x 99999 x 100000 / 2 = 2,499,975,000.
    EXPECT_DOUBLE_EQ(g.sum(3), 0.5 * (99999.0 * 100000.0 / 2));
    // Row 5 holds the record with i = 4.
    g.select(5);
    g.sort(2, true);
    // Ascending order is checked on a sample, every 997th row.
    for (int r = 2; r < g.rows(); r += 997)
        ASSERT_LE(g.valueMatrix(r - 1, 2), g.valueMatrix(r, 2));
    // The selection follows its record through the sort, so the selected row still holds code
    // G000004.
    EXPECT_EQ(g.textMatrix(g.selectedRow(0), 0), "G000004");
    g.sort(1, false);
    EXPECT_EQ(g.textMatrix(1, 1).left(2), "物品");
    QApplication::processEvents();
}

TEST_F(GridBinding, GridAndRecordsetEachChangeOnlyTheirOwnRows)
{
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT ID, 编号, 名称 FROM 物品测试 ORDER BY ID")));
    GridObject g;
    g.setDataSource(rs);

    g.setTextMatrix(1, 2, "改过");
    // An edit in the grid leaves the recordset's current record as it was.
    EXPECT_EQ(rs.text("名称"), "螺丝");

    // Position 1 is the second record, ID 2, which the grid shows as row 2.
    ASSERT_TRUE(rs.setAbsolutePosition(1));
    rs.setValue("名称", QStringLiteral("新名称"));
    ASSERT_TRUE(rs.update()) << db.firstErrorText().toStdString();
    EXPECT_EQ(rs.text("名称"), "新名称");
    // Saving through the recordset changes nothing in the grid, including the grid's own edit in
    // row 1.
    EXPECT_EQ(g.textMatrix(2, 2), "螺母");
    EXPECT_EQ(g.textMatrix(1, 2), "改过");

    // Only a refresh brings the saved name into the grid, and it also drops the grid's edit.
    g.dataRefresh();
    EXPECT_EQ(g.textMatrix(1, 2), "螺丝");
    EXPECT_EQ(g.textMatrix(2, 2), "新名称");
}

// A grid reading a row store shows, aligns and hands out every cell as a
// grid holding the same values in its own cells does, with and without a
// number format.
TEST(GridStoreCells, ReadLikeCellsOfTheirOwn)
{
    // The store mixes NULLs, an infinity, an empty text, a large negative 64-bit integer, booleans
    // and a date-only value, so every cell kind is compared.
    auto store = std::make_shared<RowStore>();
    store->setColumnCount(7);
    const QStringList names = {QStringLiteral("时间"), QStringLiteral("数量"), QStringLiteral("金额"),
                               QStringLiteral("名称"), QStringLiteral("编号"), QStringLiteral("有效"),
                               QStringLiteral("备注")};
    for (int i = 0; i < 4; ++i) {
        store->beginRow();
        if (i == 3)
            store->addNull();
        else
            store->addLocalDateTime(QDate(2025, 1 + i, 28), QTime(8, 30, 15 + i));
        store->addInt(i == 2 ? -7 : i * 1000);
        store->addDouble(i == 1 ? qInf() : 1234.5 * i);
        const QByteArray text = i == 0 ? QByteArray("螺丝") : i == 1 ? QByteArray("") : QByteArray("12.5");
        // addText takes a byte count, the UTF-8 length of the text.
        store->addText(text.constData(), text.size());
        store->addLongLong(-(qint64(1) << 40) * i);
        store->addBool(i % 2 == 0);
        store->addValue(i == 0 ? QVariant(QDate(2026, 5, 6)) : QVariant());
        store->endRow();
    }
    std::vector<QVariantList> rows;
    // Each store row is copied out, so the second grid holds the same values in cells of its own.
    for (int i = 0; i < store->rowCount(); ++i)
        rows.push_back(store->row(i));
    Host host1, host2;
    GridObject fromStore = GridObject::createOver(host1.placeholder);
    GridObject own = GridObject::createOver(host2.placeholder);
    // An empty row list with a store makes the grid read its cells from the store.
    fromStore.setData(GridData{names, {}, store});
    own.setData(GridData{names, rows});
    // Each pass compares text, value, display text and alignment, first with no number format and
    // then with "0.00" on every column.
    for (const QString& format : {QString(), QStringLiteral("0.00")}) {
        for (int c = 0; c < names.size(); ++c) {
            fromStore.setColFormat(c, format);
            own.setColFormat(c, format);
        }
        const QAbstractItemModel* a = fromStore.widget()->model();
        const QAbstractItemModel* b = own.widget()->model();
        // Model rows are one less than grid rows because the header row is not in the model.
        for (int r = 1; r < own.rows(); ++r) {
            for (int c = 0; c < own.cols(); ++c) {
                EXPECT_EQ(fromStore.textMatrix(r, c), own.textMatrix(r, c)) << r << "," << c;
                EXPECT_EQ(fromStore.value(r, c), own.value(r, c)) << r << "," << c;
                for (int role : {int(Qt::DisplayRole), int(Qt::TextAlignmentRole)})
                    EXPECT_EQ(a->data(a->index(r - 1, c), role), b->data(b->index(r - 1, c), role))
                        << r << "," << c << " role " << role << " format " << format.toStdString();
            }
        }
    }
}

// A field shows check boxes when its first value that is not NULL is a
// boolean, however many NULLs come before it, read from a row store or
// from rows of the grid's own.
TEST(GridStoreCells, FirstValueOfAFieldDecidesItsCheckBoxes)
{
    auto store = std::make_shared<RowStore>();
    store->setColumnCount(4);
    const QStringList names = {QStringLiteral("有效"), QStringLiteral("数量"), QStringLiteral("备注"),
                               QStringLiteral("名称")};
    // Column 0 is NULL three times, then true and false. Column 1 starts with the integer 7, then
    // booleans. Column 2 is all NULL and column 3 is text.
    for (int i = 0; i < 5; ++i) {
        store->beginRow();
        if (i < 3)
            store->addNull();
        else
            store->addBool(i == 3);
        if (i == 0)
            store->addInt(7);
        else
            store->addBool(true);
        store->addNull();
        // Six bytes, the UTF-8 length of two Chinese characters.
        store->addText("螺丝", 6);
        store->endRow();
    }
    std::vector<QVariantList> rows;
    for (int i = 0; i < store->rowCount(); ++i)
        rows.push_back(store->row(i));
    GridObject fromStore, own;
    fromStore.setData(GridData{names, {}, store});
    own.setData(GridData{names, rows});
    for (GridObject* g : {&fromStore, &own}) {
        // Only column 0 becomes boolean. Column 1's first value is 7, so its later booleans make
        // no check boxes.
        EXPECT_EQ(g->colDataType(0), flexDTBoolean);
        EXPECT_EQ(g->colDataType(1), flexDTEmpty);
        EXPECT_EQ(g->colDataType(2), flexDTEmpty);
        EXPECT_EQ(g->colDataType(3), flexDTEmpty);
        EXPECT_EQ(g->textMatrix(1, 0), "");
        // In the boolean column a NULL shows as "", true as "-1" and false as "0", and true reads
        // as checked.
        EXPECT_EQ(g->textMatrix(4, 0), "-1");
        EXPECT_EQ(g->textMatrix(5, 0), "0");
        EXPECT_EQ(g->cellChecked(4, 0), flexChecked);
        // A boolean in a column that is not boolean still shows as "-1".
        EXPECT_EQ(g->textMatrix(2, 1), "-1");
    }
}

// A row colour rule colours the rows whose cell reads its text, as a hook
// comparing textMatrix would, whatever kind of value the cell holds; the
// rules stay for the next load.
TEST(GridRowColors, RowsWhoseCellReadsTheTextAreColoured)
{
    auto store = std::make_shared<RowStore>();
    store->setColumnCount(6);
    const QStringList names = {QStringLiteral("状态"), QStringLiteral("名称"), QStringLiteral("级别"),
                               QStringLiteral("数量"), QStringLiteral("标记"), QStringLiteral("日期")};
    // Each value goes through addValue. An even row also gets the date 2026-01-(2 + i) at
    // 03:04:05, and an odd row gets NULL.
    const QList<QVariantList> values = {
        {3, "螺丝", qlonglong(-2), 3.0, true},
        {1, "3", qlonglong(3), 1.5, false},
        {QVariant(), "螺母", QVariant(), QVariant(), QVariant()},
        {33, "", qlonglong(1) << 40, -2.0, true},
        {qulonglong(3), QVariant(), qulonglong(1) << 63, 3.0, false},
        {-3, "Screw", qlonglong(33), QVariant(), true},
    };
    for (int i = 0; i < int(values.size()); ++i) {
        store->beginRow();
        for (const QVariant& v : values[i])
            store->addValue(v);
        if (i % 2 == 0)
            store->addLocalDateTime(QDate(2026, 1, 2 + i), QTime(3, 4, 5));
        else
            store->addNull();
        store->endRow();
    }
    std::vector<QVariantList> rows;
    for (int i = 0; i < store->rowCount(); ++i)
        rows.push_back(store->row(i));
    // From usage, the fields are key, text, fore, back and first column: {名称, 螺丝, -1, 16709118, 1}
    // sets only a back colour from column 1 on.
    const std::vector<GridRowColor> rules = {
        {QStringLiteral("状态"), QStringLiteral("3"), 255},
        {QStringLiteral("名称"), QStringLiteral("螺丝"), -1, 16709118, 1},
        {QStringLiteral("级别"), QStringLiteral("-2"), -1, 11337727, 2},
        {QStringLiteral("级别"), QStringLiteral("1099511627776"), 65280},
        {QStringLiteral("数量"), QStringLiteral("-2"), -1, 255, 3},
        {QStringLiteral("状态"), QStringLiteral("03"), 16711680},
        {QStringLiteral("没有"), QStringLiteral("3"), 16711680},
        {QStringLiteral("名称"), QString(), -1, 65535, 4},
        {QStringLiteral("名称"), QStringLiteral("螺母"), 8421504, -1, 4},
        {QStringLiteral("名称"), QStringLiteral("screw"), 128},
        {QStringLiteral("级别"), QStringLiteral("9223372036854775808"), 32768},
        {QStringLiteral("数量"), QStringLiteral("1.5"), -1, 32896, 2},
        {QStringLiteral("标记"), QStringLiteral("-1"), -1, 8388736, 5},
        {QStringLiteral("日期"), QStringLiteral("2026-01-06 03:04:05"), 12632256},
        {QStringLiteral("日期"), QStringLiteral(""), -1, 49152, 5},
    };
    for (const bool fromStore : {true, false}) {
        SCOPED_TRACE(fromStore ? "row store" : "own rows");
        GridObject g;
        g.setRowColors(rules);
        const GridData data = fromStore ? GridData{names, {}, store} : GridData{names, rows};
        // Loading twice shows the rules are kept for the next load and give the same colours
        // again.
        for (int load = 0; load < 2; ++load) {
            g.setData(data);
            for (int r = 0; r < g.rows(); ++r) {
                for (int c = 0; c < g.cols(); ++c) {
                    qint64 fore = -1, back = -1;
                    for (const GridRowColor& rule : rules) {
                        const int col = g.colIndex(rule.key);
                        // The reference applies a rule from its first column on, only to data
                        // rows, only for a key that exists, and only when the cell's text is
                        // exactly equal, so "03" never matches 3 and "screw" never matches
                        // "Screw".
                        if (r >= 1 && col >= 0 && c >= rule.firstCol && g.textMatrix(r, col) == rule.text) {
                            // Rules are applied in order, and a later match replaces only the
                            // colours it sets; -1 keeps the earlier one.
                            fore = rule.fore >= 0 ? rule.fore : fore;
                            back = rule.back >= 0 ? rule.back : back;
                        }
                    }
                    EXPECT_EQ(g.cellForeColor(r, c), fore) << r << "," << c;
                    EXPECT_EQ(g.cellBackColor(r, c), back) << r << "," << c;
                }
            }
        }
        EXPECT_EQ(g.cellForeColor(1, 0), 255);
        EXPECT_EQ(g.cellBackColor(1, 1), 16709118);
        EXPECT_EQ(g.cellBackColor(1, 0), -1);
        // Row 4 holds level 1 << 40 = 1099511627776, which gives fore 65280, and amount -2.0,
        // which reads "-2" and gives back 255 from column 3 on.
        EXPECT_EQ(g.cellForeColor(4, 3), 65280);
        EXPECT_EQ(g.cellBackColor(4, 3), 255);
    }
}

// The rules see a row as the load-time hooks left it.
TEST_F(GridBinding, RowColoursFollowTheFilterHooks)
{
    ASSERT_TRUE(open());
    GridObject g;
    g.setRowColors({{QStringLiteral("级别"), QStringLiteral("2"), 255}});
    // Row 1's level is 1 in the table and is changed to 2 during the load.
    g.events().filterData = [&](int row, int col, QVariant& value, bool&) {
        if (row == 1 && g.colKey(col) == "级别")
            value = 2;
    };
    g.setDataSource(rs);
    // The rule matches the value the hook wrote, so row 1 is coloured from column 0.
    EXPECT_EQ(g.cellForeColor(1, 0), 255);
    EXPECT_EQ(g.cellForeColor(2, 3), -1);
    EXPECT_EQ(g.cellForeColor(3, 3), 255);
}

// Money reaches the screen and its total by its digits: PostgreSQL's NUMERIC
// as the server wrote it (the double of 123,456,789,012.3449 read at fifteen
// digits would show .35); SQLite's REAL by the fifteen digits of a double,
// alike in the recordset and the grid (a figure of sixteen digits is past
// what the embedded database keeps, and the save refuses it).
TEST_F(GridBinding, AmountsAreReadShownAndTotalledByTheirDigits)
{
    // IDs 1 and 2 get amounts with more decimals than a "0.00" format shows; ID 3 stays NULL.
    for (const auto& [id, amount] : {std::pair{1, "123456789012.3449"}, std::pair{2, "0.005"}})
        ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 物品测试 SET 数量 = ? WHERE ID = ?"),
                               {QString::fromUtf8(amount), id}))
            << db.firstErrorText().toStdString();
    ASSERT_TRUE(open());
    // PostgreSQL hands back the stored digits. The other database gives fifteen significant
    // digits, so .3449 becomes .345.
    EXPECT_EQ(rs.decimal(2)->toText(), isPostgres() ? QStringLiteral("123456789012.3449") : QStringLiteral("123456789012.345"));
    rs.moveLast();
    // The last record's amount is NULL, so no decimal is returned.
    EXPECT_FALSE(rs.decimal(2));  // NULL
    GridObject g;
    g.setDataSource(rs);
    g.setColFormat(2, QStringLiteral("0.00"));
    // 0.005 formatted as "0.00" shows 0.01.
    EXPECT_EQ(g.textDisplay(2, 2), QStringLiteral("0.01"));
    // Money taken from the grid: a double as the grid reads it.
    EXPECT_EQ(g.decimal(1, 2)->toText(), isPostgres() ? QStringLiteral("123456789012.3449") : QStringLiteral("123456789012.345"));
    EXPECT_FALSE(g.decimal(3, 2));
    if (isPostgres()) {
        // With the exact digits, .3449 at two decimals shows .34.
        EXPECT_EQ(g.textDisplay(1, 2), QStringLiteral("123456789012.34"));
        // The total adds the shown figures: 123456789012.34 + 0.01 = 123456789012.35.
        EXPECT_EQ(g.shownSum(2).toText(), QStringLiteral("123456789012.35"));
        // With the fourth argument 1, the same total shows one decimal.
        EXPECT_EQ(g.shownSum(2, -1, -1, 1).toText(), QStringLiteral("123456789012.3"));
        // A statement the direct path does not serve goes through Qt's
        // driver: the amount keeps its digits there too.
        RecordsetObject other;
        other.setActiveConnection(db);
        ASSERT_TRUE(other.open(QStringLiteral("VALUES (CAST('123456789012.3449' AS NUMERIC(19,4)))")))
            << db.firstErrorText().toStdString();
        EXPECT_EQ(other.decimal(0)->toText(), QStringLiteral("123456789012.3449"));
        GridObject h;
        h.setDataSource(other);
        h.setColFormat(0, QStringLiteral("0.00"));
        EXPECT_EQ(h.textDisplay(1, 0), QStringLiteral("123456789012.34"));
        EXPECT_EQ(h.shownSum(0).toText(), QStringLiteral("123456789012.34"));
        // Unformatted, an amount's text is written from its digits too
        // (2234567890.1235 at thirteen digits; its double gives ...123).
        RecordsetObject unformatted;
        unformatted.setActiveConnection(db);
        ASSERT_TRUE(unformatted.open(QStringLiteral("SELECT CAST('2234567890.1235' AS NUMERIC(19,4)) AS 金额")));
        GridObject u;
        u.setDataSource(unformatted);
        // Unformatted text keeps thirteen significant digits: ten before the point and three
        // after, so .1235 shows as .124.
        EXPECT_EQ(u.textMatrix(1, 0), QStringLiteral("2234567890.124"));
        EXPECT_EQ(u.shownSum(0).toText(), QStringLiteral("2234567890.124"));
        // figureText still gives every digit the server sent.
        EXPECT_EQ(u.figureText(1, 0), QStringLiteral("2234567890.1235"));
        // A row the user edits keeps the digits of its other cells.
        g.setTextMatrix(1, 0, QStringLiteral("edited"));
        EXPECT_EQ(g.decimal(1, 2)->toText(), QStringLiteral("123456789012.3449"));
        EXPECT_EQ(g.figureText(1, 2), QStringLiteral("123456789012.3449"));
        EXPECT_EQ(g.textDisplay(1, 2), QStringLiteral("123456789012.34"));
    }
}
