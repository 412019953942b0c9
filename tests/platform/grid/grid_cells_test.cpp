// Rows, columns, the header row and cell texts of the grid object.
#include <gtest/gtest.h>

#include <QHeaderView>

#include "platform/grid/GridTestUtil.h"

using namespace gridtest;

TEST(GridCells, NewGridHasHeaderRowOnly)
{
    GridObject g;
    EXPECT_EQ(g.rows(), 1);
    EXPECT_EQ(g.cols(), 0);
    EXPECT_EQ(g.fixedRows(), 1);
    EXPECT_EQ(g.row(), 0);
}

TEST(GridCells, HeaderRowZeroAndDataRowsFromOne)
{
    Host host;
    GridObject g = makeGrid(host, {"行号", "名称", "数量"}, {{"1", "螺丝", "5"}, {"2", "螺母", "7"}});
    EXPECT_EQ(g.rows(), 3);
    EXPECT_EQ(g.textMatrix(0, 1), "名称");
    EXPECT_EQ(g.textMatrix(2, 1), "螺母");
    // The view shows row 0 as the header and rows 1.. as its rows.
    QTableView* v = g.widget();
    EXPECT_EQ(v->model()->rowCount(), 2);
    EXPECT_EQ(v->model()->headerData(2, Qt::Horizontal).toString(), "数量");
    EXPECT_EQ(v->model()->index(0, 1).data().toString(), "螺丝");

    g.setTextMatrix(0, 2, "库存数量");
    EXPECT_EQ(v->model()->headerData(2, Qt::Horizontal).toString(), "库存数量");
}

TEST(GridCells, OutOfRangeReadsEmptyAndWritesNothing)
{
    GridObject g;
    g.setCols(2);
    g.setRows(2);
    EXPECT_EQ(g.textMatrix(5, 0), "");
    EXPECT_EQ(g.textMatrix(1, -1), "");
    EXPECT_EQ(g.textMatrix(1, 2), "");
    g.setTextMatrix(9, 9, "x");
    g.setTextMatrix(-1, 0, "x");
    EXPECT_EQ(g.rows(), 2);
    EXPECT_EQ(g.cols(), 2);
}

TEST(GridCells, SettingRowsAddsAndDropsRowsAtTheEnd)
{
    GridObject g;
    g.setCols(2);
    g.setRows(4);
    g.setTextMatrix(3, 1, "last");
    g.setTextMatrix(1, 0, "first");
    g.setRows(6);
    EXPECT_EQ(g.rows(), 6);
    EXPECT_EQ(g.textMatrix(3, 1), "last");
    EXPECT_EQ(g.textMatrix(5, 1), "");
    g.setRows(2);
    EXPECT_EQ(g.rows(), 2);
    EXPECT_EQ(g.textMatrix(1, 0), "first");
    g.setRows(1);
    EXPECT_EQ(g.rows(), 1);
    g.setCols(3);
    EXPECT_EQ(g.cols(), 3);
}

TEST(GridCells, ColumnFoundByHeaderText)
{
    GridObject g;
    g.setFormatString("行号|编号|名称|规格|单位|数量|单价|金额|发票号|摘要|库存数量");
    EXPECT_EQ(g.cols(), 11);
    EXPECT_EQ(g.colByHeader("数量"), 5);
    EXPECT_EQ(g.colByHeader("库存数量"), 10);
    EXPECT_EQ(g.colByHeader("盘点数量"), -1);
    // A column the layout lacks reads as empty text.
    g.setRows(2);
    EXPECT_EQ(g.textMatrix(1, g.colByHeader("盘点数量")), "");
    // The first of two equal headers.
    g.setTextMatrix(0, 9, "数量");
    EXPECT_EQ(g.colByHeader("数量"), 5);
}

TEST(GridCells, FormatStringAlignmentMarks)
{
    GridObject g;
    g.setFormatString("<编号|^名称|>数量|摘要");
    EXPECT_EQ(g.textMatrix(0, 0), "编号");
    EXPECT_EQ(g.textMatrix(0, 2), "数量");
    EXPECT_EQ(g.colAlignment(0), flexAlignLeftCenter);
    EXPECT_EQ(g.colAlignment(1), flexAlignCenterCenter);
    EXPECT_EQ(g.colAlignment(2), flexAlignRightCenter);
    EXPECT_EQ(g.colAlignment(3), flexAlignGeneral);
}

TEST(GridCells, AddItemAndRemoveItem)
{
    GridObject g;
    g.setFormatString("行号|名称|数量");
    g.addItem("1\t螺丝\t5");
    g.addItem("2\t螺母");
    EXPECT_EQ(g.rows(), 3);
    EXPECT_EQ(g.textMatrix(1, 1), "螺丝");
    EXPECT_EQ(g.textMatrix(2, 2), "");
    g.addItem("0\t垫片\t1", 1);  // before row 1
    EXPECT_EQ(g.textMatrix(1, 1), "垫片");
    EXPECT_EQ(g.textMatrix(2, 1), "螺丝");
    g.removeItem(2);
    EXPECT_EQ(g.rows(), 3);
    EXPECT_EQ(g.textMatrix(2, 1), "螺母");
    g.removeItem(0);  // the header row stays
    g.removeItem(7);
    EXPECT_EQ(g.rows(), 3);
    EXPECT_EQ(g.textMatrix(0, 1), "名称");
}

TEST(GridCells, ClearEmptiesCellsButKeepsRowsAndCols)
{
    GridObject g;
    g.setFormatString("编号|名称");
    g.setRows(3);
    g.setTextMatrix(1, 0, "A");
    g.setRowData(1, 3);
    g.setCellBackColor(2, 1, 2, 1, 255);
    g.clear();
    EXPECT_EQ(g.rows(), 3);
    EXPECT_EQ(g.cols(), 2);
    EXPECT_EQ(g.textMatrix(0, 0), "");
    EXPECT_EQ(g.textMatrix(1, 0), "");
    EXPECT_FALSE(g.rowData(1).isValid());
    EXPECT_EQ(g.cellBackColor(2, 1), -1);

    // Only the scrollable cells, only the texts.
    g.setFormatString("编号|名称");
    g.setTextMatrix(1, 0, "A");
    g.setCellBackColor(1, 0, 1, 0, 255);
    g.clear(flexClearScrollable, flexClearText);
    EXPECT_EQ(g.textMatrix(0, 0), "编号");
    EXPECT_EQ(g.textMatrix(1, 0), "");
    EXPECT_EQ(g.cellBackColor(1, 0), 255);
}

TEST(GridCells, RowDataAndHiddenRows)
{
    Host host;
    GridObject g = makeGrid(host, {"编号"}, {{"a"}, {"b"}, {"c"}});
    g.setRowData(2, 1);
    EXPECT_EQ(g.rowData(2).toInt(), 1);
    EXPECT_FALSE(g.rowData(1).isValid());
    g.setRowHidden(2, true);
    EXPECT_TRUE(g.rowHidden(2));
    EXPECT_TRUE(g.widget()->isRowHidden(1));
    // A hidden row is still a row of the grid.
    EXPECT_EQ(g.rows(), 4);
    EXPECT_EQ(g.textMatrix(2, 0), "b");
}

TEST(GridCells, ValuesKeepTheirTypeAndReadAsText)
{
    GridObject g;
    g.setCols(4);
    g.setRows(2);
    g.setValue(1, 0, 12.5);
    g.setValue(1, 1, QVariant());
    g.setValue(1, 2, 3);
    g.setValue(1, 3, 0.1 + 0.2);
    EXPECT_EQ(g.textMatrix(1, 0), "12.5");
    EXPECT_EQ(g.textMatrix(1, 1), "");
    EXPECT_EQ(g.textMatrix(1, 2), "3");
    EXPECT_EQ(g.textMatrix(1, 3), "0.3");
    EXPECT_DOUBLE_EQ(g.valueMatrix(1, 0), 12.5);
    g.setTextMatrix(1, 1, "abc");
    EXPECT_DOUBLE_EQ(g.valueMatrix(1, 1), 0);
}

TEST(GridCells, CopiesShareTheInstance)
{
    GridObject a;
    a.setCols(1);
    GridObject b = a;
    b.setRows(3);
    b.setTextMatrix(2, 0, "x");
    EXPECT_EQ(a.rows(), 3);
    EXPECT_EQ(a.textMatrix(2, 0), "x");
    EXPECT_TRUE(a.sameInstance(b));
    // A new grid created into one copy leaves the other on the old one.
    Host host;
    b = GridObject::createOver(host.placeholder);
    EXPECT_FALSE(a.sameInstance(b));
    EXPECT_EQ(a.rows(), 3);
    EXPECT_EQ(b.rows(), 1);
}

TEST(GridCells, SumOfAColumn)
{
    GridObject g;
    g.setFormatString("名称|金额");
    g.addItem("a\t10.25");
    g.addItem("b\t3.125");
    g.addItem("c\t");
    g.addItem("d\t不是数");
    g.setValue(4, 1, 1.5);
    EXPECT_DOUBLE_EQ(g.sum(1), 14.875);
    EXPECT_DOUBLE_EQ(g.sum(1, 2, 3), 3.125);
    EXPECT_DOUBLE_EQ(g.sum(0), 0);
    EXPECT_DOUBLE_EQ(g.sum(7), 0);
}

// The sum of the figures as shown: each cell as its format rounds it, half
// away from zero, added exactly; numbers and number texts alike, under a
// format of digits alone and under one with text around them; a text that
// is no number counts 0.
TEST(GridCells, ShownSumAddsTheFiguresAsShown)
{
    const struct {
        const char* format;
        QVariantList cells;
        const char* sum;
    } cases[] = {
        {"0#.##", {10.005, 10.005, 10.005}, "30.03"},
        {"#,##0.00", {10.005, QStringLiteral("10.005"), -0.005, 0.004}, "20.01"},
        {"0.00元", {10.005, 0.005, QStringLiteral("无")}, "10.02"},
        {"", {0.1, 0.2, QStringLiteral("1,000"), QStringLiteral("无")}, "1000.3"},
        // Thousands separators count only in groups of three: "3,5" is no 35.
        {"", {QStringLiteral("3,5"), QStringLiteral("1,2,3"), QStringLiteral("12,34.5"), 1}, "1"},
        {"0", {2.5, -2.5, 0.49}, "0"},
        // Figures past what whole units of a 64-bit integer hold, alone and
        // added up.
        {"0.00", {9.0e16, 0.005}, "90000000000000000.01"},
        {"0.00", {9.0e15, 9.0e15, 9.0e15, 9.0e15, 9.0e15, 9.0e15, 9.0e15, 9.0e15, 9.0e15, 9.0e15, 9.0e15, 0.005},
         "99000000000000000.01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        GridObject g;
        g.setFormatString("金额");
        for (int i = 0; i < c.cells.size(); ++i)
            g.addItem(QString());
        for (int i = 0; i < c.cells.size(); ++i)
            g.setValue(i + 1, 0, c.cells[i]);
        g.setColFormat(0, QString::fromUtf8(c.format));
        EXPECT_EQ(g.shownSum(0).toText(), QString::fromUtf8(c.sum));
    }
    GridObject g;
    g.setFormatString("金额");
    g.addItem("1.005");
    g.setColFormat(0, QStringLiteral("0.00"));
    EXPECT_EQ(g.shownSum(0, 1, 1).toText(), QStringLiteral("1.01"));
    EXPECT_TRUE(g.shownSum(3).isZero());
}
