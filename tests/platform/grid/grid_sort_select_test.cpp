// Sorting the rows and the selected rows of the grid object.
#include <gtest/gtest.h>

#include <QHeaderView>

#include "platform/grid/GridTestUtil.h"

using namespace gridtest;

namespace {

// Collects the texts of one column from row 1 down, leaving out row 0, the title row, so each
// expected list starts with the first data row.
QStringList column(const GridObject& g, int col)
{
    QStringList out;
    for (int r = 1; r < g.rows(); ++r)
        out << g.textMatrix(r, col);
    return out;
}

// Six rows whose quantities exercise the number order: b and f share 9 to show the sort is stable,
// d is a negative decimal and e is empty. The tab splits each line into its two cells.
GridObject numbersGrid()
{
    GridObject g;
    g.setFormatString("名称|数量");
    for (const char* line : {"a\t10", "b\t9", "c\t100", "d\t-2.5", "e\t", "f\t9"})
        g.addItem(QString::fromUtf8(line));
    return g;
}

} // namespace

TEST(GridSort, NumbersSortAsNumbers)
{
    GridObject g = numbersGrid();
    // Ascending on 数量 compares values as numbers, since as texts "100" would come before "9". The
    // empty cell comes first.
    g.sort(1, true);
    EXPECT_EQ(column(g, 1), QStringList({"", "-2.5", "9", "9", "10", "100"}));
    // Stable: b stays before f.
    EXPECT_EQ(column(g, 0), QStringList({"e", "d", "b", "f", "a", "c"}));
    // Descending reverses the order, so the empty cell comes last, and the grid remembers the
    // column and the direction.
    g.sort(1, false);
    EXPECT_EQ(column(g, 1), QStringList({"100", "10", "9", "9", "-2.5", ""}));
    EXPECT_EQ(g.sortCol(), 1);
    EXPECT_FALSE(g.sortAscending());
}

TEST(GridSort, BoundNumbersAndTextsMixed)
{
    GridObject g;
    // The 金额 column holds bound values of mixed kinds: a double, a null, an int, a text and
    // another double.
    g.setData(GridData{{"编号", "金额"},
                       {{"A", 12.5}, {"B", QVariant()}, {"C", 3}, {"D", QStringLiteral("x")}, {"E", 100.0}}});
    g.sort(1, true);
    // Empty first, then numbers by value, then texts.
    EXPECT_EQ(column(g, 0), QStringList({"B", "C", "A", "E", "D"}));
}

TEST(GridSort, ChineseTextsByPinyin)
{
    GridObject g;
    g.setFormatString("名称");
    for (const char* n : {"张三", "李四", "王五", "阿明"})
        g.addItem(QString::fromUtf8(n));
    g.sort(0, true);
    // In pinyin, 阿, 李, 王 and 张 start with a, l, w and z, which gives this order.
    EXPECT_EQ(column(g, 0), QStringList({"阿明", "李四", "王五", "张三"}));
}

TEST(GridSort, RowFormattingAndRowDataMoveWithTheRow)
{
    GridObject g = numbersGrid();
    // Colours row 1, which holds a, and gives row 3, which holds c, its row data. After the sort,
    // row 1 holds e and must not keep the colour.
    g.setCellBackColor(1, 0, 1, 1, 255);  // row a
    g.setRowData(3, 42);                  // row c
    g.sort(1, true);
    // The column list starts at row 1, so the index plus one is the row. a sorts to index 4, which
    // is row 5, and c to index 5, which is row 6.
    const int a = column(g, 0).indexOf("a") + 1;
    const int c = column(g, 0).indexOf("c") + 1;
    EXPECT_EQ(g.cellBackColor(a, 1), 255);
    EXPECT_EQ(g.rowData(c).toInt(), 42);
    EXPECT_EQ(g.cellBackColor(1, 1), -1);
}

TEST(GridSort, HeaderClickSortsAndShowsTheSign)
{
    Host host;
    GridObject g = makeGrid(host, {"名称", "数量"}, {{"a", "10"}, {"b", "9"}, {"c", "100"}});
    // This setting is what lets a header click sort; the next test shows the same click doing
    // nothing without it.
    g.setExplorerBar(flexExSortShow);
    int sorted = -1;
    g.events().afterSort = [&](int col) { sorted = col; };
    QHeaderView* h = g.widget()->horizontalHeader();
    // The point is five pixels into section 1 and halfway down the header, which lands on the 数量
    // title.
    const QPoint p(h->sectionViewportPosition(1) + 5, h->height() / 2);
    click(h->viewport(), p);
    EXPECT_EQ(sorted, 1);
    EXPECT_EQ(column(g, 1), QStringList({"9", "10", "100"}));
    EXPECT_TRUE(h->isSortIndicatorShown());
    EXPECT_EQ(h->sortIndicatorSection(), 1);
    // A second click on the same column turns the order to descending.
    click(h->viewport(), p);
    EXPECT_EQ(column(g, 1), QStringList({"100", "10", "9"}));
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST(GridSort, NoSortWithoutExplorerBar)
{
    Host host;
    GridObject g = makeGrid(host, {"名称", "数量"}, {{"a", "10"}, {"b", "9"}});
    QHeaderView* h = g.widget()->horizontalHeader();
    click(h->viewport(), QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
    EXPECT_EQ(column(g, 1), QStringList({"10", "9"}));
    EXPECT_EQ(g.sortCol(), -1);
}

TEST(GridSelect, ListBoxKeepsTheOrderOfSelection)
{
    GridObject g = numbersGrid();
    g.setSelectionMode(flexSelectionListBox);
    g.select(4);
    g.select(2);
    g.select(6);
    EXPECT_EQ(g.selectedRows(), 3);
    EXPECT_EQ(g.selectedRowList(), QList<int>({4, 2, 6}));
    EXPECT_EQ(g.selectedRow(0), 4);
    EXPECT_EQ(g.selectedRow(2), 6);
    EXPECT_EQ(g.selectedRow(3), -1);
    // Deselecting and then reselecting row 2 moves it to the end, because the list keeps the order
    // in which rows were selected, not row order.
    g.select(2, false);
    g.select(2);
    EXPECT_EQ(g.selectedRowList(), QList<int>({4, 6, 2}));
    EXPECT_TRUE(g.isSelected(6));
    EXPECT_FALSE(g.isSelected(1));
}

TEST(GridSelect, ListBoxSelectionFollowsRowsThroughSortAndRemoval)
{
    GridObject g = numbersGrid();  // a 10, b 9, c 100, d -2.5, e "", f 9
    g.setSelectionMode(flexSelectionListBox);
    g.select(3);  // c
    g.select(1);  // a
    // After the sort the order is e, d, b, f, a, c, so c is row 6 and a is row 5. The selected
    // list follows the rows and keeps c first.
    g.sort(1, true);
    QStringList names;
    for (int r : g.selectedRowList())
        names << g.textMatrix(r, 0);
    EXPECT_EQ(names, QStringList({"c", "a"}));
    // Removing c shifts the rows below it; the one row still selected holds a.
    g.removeItem(g.selectedRow(0));
    EXPECT_EQ(g.selectedRows(), 1);
    EXPECT_EQ(g.textMatrix(g.selectedRow(0), 0), "a");
}

TEST(GridSelect, MouseClicksWithCtrlAndShift)
{
    Host host;
    GridObject g = makeGrid(host, {"名称"}, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}});
    g.setSelectionMode(flexSelectionListBox);
    QWidget* vp = g.widget()->viewport();
    click(vp, cellCenter(g, 3, 0));
    // Control-clicks add rows after the plainly clicked one, in click order.
    click(vp, cellCenter(g, 1, 0), Qt::ControlModifier);
    click(vp, cellCenter(g, 5, 0), Qt::ControlModifier);
    EXPECT_EQ(g.selectedRowList(), QList<int>({3, 1, 5}));
    click(vp, cellCenter(g, 1, 0), Qt::ControlModifier);  // toggles a off
    EXPECT_EQ(g.selectedRowList(), QList<int>({3, 5}));
    click(vp, cellCenter(g, 2, 0));  // a plain click selects one
    EXPECT_EQ(g.selectedRowList(), QList<int>({2}));
    EXPECT_EQ(g.row(), 2);
}

TEST(GridSelect, NoSelectedRowsInAnEmptyListOrNewListBox)
{
    GridObject g;
    g.setSelectionMode(flexSelectionListBox);
    // The mode is set before any column exists. An empty grid reports no selected rows and -1 for
    // any index.
    g.setFormatString("名称");
    EXPECT_EQ(g.selectedRows(), 0);
    EXPECT_EQ(g.selectedRow(0), -1);
    // Loading data makes row 1 current but selects nothing in list-box mode.
    g.setData(GridData{{"名称"}, {{"a"}, {"b"}}});
    EXPECT_EQ(g.row(), 1);
    EXPECT_EQ(g.selectedRows(), 0);
}

TEST(GridSelect, ByRowModeSelectsTheCurrentRow)
{
    GridObject g = numbersGrid();
    g.setSelectionMode(flexSelectionByRow);
    // In by-row mode, moving the current row is also selecting it, so the list holds only that
    // row.
    g.setRow(3);
    EXPECT_EQ(g.row(), 3);
    EXPECT_EQ(g.selectedRowList(), QList<int>({3}));
    g.setRow(0);  // the header: no data row current or selected
    EXPECT_EQ(g.row(), 0);
    EXPECT_EQ(g.selectedRows(), 0);
}

TEST(GridSelect, AfterRowColChangeReportsMoves)
{
    GridObject g = numbersGrid();
    g.setSelectionMode(flexSelectionByRow);
    QList<QList<int>> moves;
    // Each move reports the old row and column, then the new ones. The grid starts at 0, 0, and
    // moving only the row keeps the column.
    g.events().afterRowColChange = [&](int r0, int c0, int r1, int c1) { moves << QList<int>{r0, c0, r1, c1}; };
    g.setRow(2);
    g.setCol(1);
    g.setRow(0);
    ASSERT_EQ(moves.size(), 3);
    EXPECT_EQ(moves[0], QList<int>({0, 0, 2, 0}));
    EXPECT_EQ(moves[1], QList<int>({2, 0, 2, 1}));
    EXPECT_EQ(moves[2], QList<int>({2, 1, 0, 1}));
}
