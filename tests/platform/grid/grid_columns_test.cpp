// Column widths in twips, hidden and fixed columns, cell colours and the
// grid's mouse and key events.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>

#include "platform/grid/GridTestUtil.h"
#include "platform/grid/GridFormat.h"
#include "platform/text/WinColor.h"

using namespace gridtest;

// Width is kept in twips and shown in pixels as twips times the widget's logical DPI over 1440,
// rounded, so the expectations hold at any screen DPI.
TEST(GridColumns, WidthInTwipsRoundTripsAndShowsInPixels)
{
    Host host;
    GridObject g = makeGrid(host, {"行号", "编号", "名称", "规格"}, {{"1", "A", "B", "C"}});
    const double dpi = g.widget()->logicalDpiX();
    // At 96 dpi these give 36, 72, 67, 1 and 151 pixels. 1000 twips is 66.67 pixels and shows as
    // 67, yet colWidth must still read 1000 and not 67 x 15 = 1005, so the set value is kept
    // rather than derived back from pixels.
    for (int twips : {540, 1080, 1000, 15, 2265}) {
        g.setColWidth(2, twips);
        EXPECT_EQ(g.colWidth(2), twips);
        EXPECT_EQ(g.widget()->columnWidth(2), qRound(twips * dpi / 1440.0)) << twips;
    }
    // 15 twips a pixel at 96 dpi: the document layouts give pixels x 15.
    if (dpi == 96) {
        // 36 x 15 = 540 twips, and 540 x 96 / 1440 = 36 pixels exactly.
        g.setColWidth(0, 36 * 15);
        EXPECT_EQ(g.widget()->columnWidth(0), 36);
    }
    // A width of 0 shows no column; the column is not hidden.
    g.setColWidth(1, 0);
    EXPECT_EQ(g.colWidth(1), 0);
    // colHidden reports only the flag set through setColHidden, while the view hides the
    // zero-width column on its own.
    EXPECT_FALSE(g.colHidden(1));
    EXPECT_TRUE(g.widget()->isColumnHidden(1));
    // Giving the column a width again is enough to show it; no call to setColHidden is needed.
    g.setColWidth(1, 900);
    EXPECT_FALSE(g.widget()->isColumnHidden(1));
}

TEST(GridColumns, HiddenAndFixedColumnsAreNotPrinted)
{
    Host host;
    GridObject g = makeGrid(host, {"", "编号", "名称", "状态", "备注"}, {{"", "A", "B", "0", "x"}});
    g.setFixedCols(1);
    g.setColHidden(3, true);
    EXPECT_TRUE(g.colHidden(3));
    EXPECT_TRUE(g.widget()->isColumnHidden(3));
    // The fixed column 0 and the hidden column 3 both drop out of the print list.
    EXPECT_EQ(g.printColumns(), QList<int>({1, 2, 4}));
    // Columns dragged on screen print in their screen order.
    g.widget()->horizontalHeader()->moveSection(4, 1);
    EXPECT_EQ(g.printColumns(), QList<int>({4, 1, 2}));
    // Hidden columns keep their texts.
    EXPECT_EQ(g.textMatrix(1, 3), "0");
    g.setColHidden(3, false);
    EXPECT_FALSE(g.widget()->isColumnHidden(3));
}

TEST(GridColumns, FixedColumnsUseTheFixedColours)
{
    Host host;
    GridObject g = makeGrid(host, {"", "名称"}, {{"", "a"}});
    g.setFixedCols(1);
    g.setBackColorFixed(16313827);
    QAbstractItemModel* m = g.widget()->model();
    // Model row 0 is the first data row, because the header lives in the header view and not in
    // the model.
    EXPECT_EQ(m->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), FromWinColor(16313827));
    // Fixed cells take no part in selection; the field column next to them still can.
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(m->flags(m->index(0, 1)) & Qt::ItemIsSelectable);
}

TEST(GridColumns, FrozenColumnsStayWhileScrollingSideways)
{
    Host host(QSize(300, 200));
    QStringList headers;
    QStringList row;
    for (int c = 0; c < 12; ++c) {
        headers << QStringLiteral("列%1").arg(c);
        row << QString::number(c);
    }
    GridObject g = makeGrid(host, headers, {row});
    // Twelve columns of 1500 twips (100 pixels at 96 dpi) in a 300-pixel host leave room to scroll
    // sideways.
    for (int c = 0; c < 12; ++c)
        g.setColWidth(c, 1500);
    g.setFixedCols(1);
    g.setFrozenCols(2);
    QApplication::processEvents();
    QTableView* v = g.widget();
    // Scrolling to the far right is the worst case for columns that should stay put.
    v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    // The first three columns are drawn where they were.
    EXPECT_EQ(g.cellRect(1, 2).left(), g.cellRect(1, 1).right() + 1);
    EXPECT_LT(g.cellRect(1, 0).left(), 5);
    // colPos is measured from the view's left edge, so a column scrolled out on the left gets a
    // negative position.
    EXPECT_LT(g.colPos(5), 0);  // a scrolled column moved off to the left
    g.setFrozenCols(0);
    g.setFixedCols(0);
    QApplication::processEvents();
}

TEST(GridColumns, AutoSizeFitsTheWidestText)
{
    Host host;
    GridObject g = makeGrid(host, {"名称", "x"}, {{"短", ""}, {"一个相当长的物品名称文字", ""}});
    g.setColWidth(0, 300);
    // After autoSize the twips are derived from the new pixel width: 200 pixels at 96 dpi give 200
    // x 1440 / 96 = 3000 twips.
    g.autoSize(0);
    const int px = g.widget()->columnWidth(0);
    EXPECT_GE(px, g.widget()->fontMetrics().horizontalAdvance("一个相当长的物品名称文字"));
    EXPECT_EQ(g.colWidth(0), qRound(px * 1440.0 / g.widget()->logicalDpiX()));
}

// The widest text decides whether or not it has the most characters, in any
// script: the column is as wide as shaping every text would make it.
TEST(GridColumns, AutoSizeFindsTheWidestTextOfMixedScripts)
{
    // Each list puts a text with fewer characters but more width against longer ones, such as five
    // W against twelve i. Combining accents, Arabic and Thai only measure right when shaped.
    const std::vector<QStringList> lists = {
        {"iiiiiiiiiiii", "WWWWW", "ab"},
        {"短", "一个相当长的物品名称", "ＡＢＣ全角", "MMMMMMMMMMMMMMMMMMMMMMMM"},
        {"x", "e\u0301e\u0301e\u0301", "مرحبا بالعالم", "สวัสดีครับ"},
    };
    for (const QStringList& texts : lists) {
        Host host;
        QList<QStringList> rows;
        for (const QString& t : texts)
            rows.append({t});
        GridObject g = makeGrid(host, {"名称"}, rows);
        g.autoSize(0);
        const QFontMetrics fm = g.widget()->fontMetrics();
        // The expected width is the largest of the header's advance plus 12 and each cell text's
        // advance plus 10, in pixels. The header is measured with the header's font and the cells
        // with the view's font.
        int widest = g.widget()->horizontalHeader()->fontMetrics().horizontalAdvance("名称") + 12;
        for (const QString& t : texts)
            widest = std::max(widest, fm.horizontalAdvance(t) + 10);
        EXPECT_EQ(g.colWidth(0), qRound(widest * 1440.0 / g.widget()->logicalDpiX())) << texts.join(' ').toStdString();
    }
}

// A narrow grid still gives a long name the room of 20 Chinese characters,
// and a header wider than that shows whole.
TEST(GridColumns, AutoSizeInANarrowGridKeepsTwentyCharactersAndTheHeader)
{
    // The reference column holds exactly twenty characters in a host wide enough for them, so its
    // width is the twenty-character room.
    const QString twenty(20, QChar(u'中'));
    Host wide(QSize(1400, 200));
    GridObject reference = makeGrid(wide, {"名称"}, {{twenty}});
    reference.autoSize(0);

    Host narrow(QSize(200, 200));
    const QString header = QStringLiteral("一个比二十个汉字还要长得多的标题文字一个比二十个汉字还要长");
    GridObject g = makeGrid(narrow, {"名称", header}, {{QString(300, QChar(u'长')), "1"}});
    // Both columns 0 and 1 are sized in one call.
    g.autoSize(0, 1);
    // The 300-character text is cut back to the same room as twenty characters, even in a
    // 200-pixel host.
    EXPECT_EQ(g.colWidth(0), reference.colWidth(0));
    // The header is longer than twenty characters and still gets its whole advance plus 12, while
    // its cell "1" is narrow.
    EXPECT_EQ(g.widget()->columnWidth(1),
              g.widget()->horizontalHeader()->fontMetrics().horizontalAdvance(header) + 12);
}

TEST(GridColors, CellAlternateAndSelectionColours)
{
    Host host;
    GridObject g = makeGrid(host, {"名称", "数量"}, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    g.setBackColorAlternate(16772829);
    g.setCellBackColor(3, 1, 3, 1, 255);
    g.setCellForeColor(1, 0, 1, 0, 0xFF0000);
    QAbstractItemModel* m = g.widget()->model();
    // These take grid rows, which count the header as row 0, and subtract one to reach the model
    // row.
    auto back = [&](int row, int col) { return m->index(row - 1, col).data(Qt::BackgroundRole).value<QBrush>().color(); };
    auto fore = [&](int row, int col) { return m->index(row - 1, col).data(Qt::ForegroundRole).value<QBrush>().color(); };
    EXPECT_EQ(back(1, 0), QColor(Qt::white));
    EXPECT_EQ(back(2, 0), FromWinColor(16772829));  // every second data row
    EXPECT_EQ(back(3, 0), QColor(Qt::white));
    // The colour integers keep red in the low byte: 255 shows as pure red and 0xFF0000 as pure
    // blue.
    EXPECT_EQ(back(3, 1), QColor(255, 0, 0));
    EXPECT_EQ(fore(1, 0), QColor(0, 0, 255));
    EXPECT_EQ(g.cellBackColor(3, 1), 255);
    // A colour of -1 clears the cell's own colour, and the cell falls back to the plain or
    // alternate back colour.
    g.setCellBackColor(3, 1, 3, 1, -1);
    EXPECT_EQ(g.cellBackColor(3, 1), -1);
    EXPECT_EQ(back(3, 1), QColor(Qt::white));

    g.setBackColorSel(11337727);
    g.setForeColorSel(0);
    // Selection colours go into the view's palette rather than into each cell.
    EXPECT_EQ(g.widget()->palette().color(QPalette::Highlight), FromWinColor(11337727));
    EXPECT_EQ(g.widget()->palette().color(QPalette::HighlightedText), QColor(Qt::black));
}

TEST(GridColors, GeneralAlignmentPutsNumbersRight)
{
    GridObject g;
    g.setFormatString("名称|数量");
    g.addItem("a\t12");
    Host host;
    GridObject v = makeGrid(host, {"名称", "数量"}, {{"a", "12"}});
    QAbstractItemModel* m = v.widget()->model();
    // With general alignment, numeric text such as "12" goes right and other text goes left.
    EXPECT_TRUE(m->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_TRUE(m->index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
    v.setColAlignment(1, flexAlignLeftCenter);
    EXPECT_TRUE(m->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
    // Row 0 is the header row here, so only the header's alignment changes and the data cell keeps
    // the column's left alignment.
    v.setCellAlignment(0, 1, flexAlignCenterCenter);  // the header cell only
    EXPECT_TRUE(m->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter);
    EXPECT_TRUE(m->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
}

TEST(GridEvents, DoubleClickBelowAndOnTheHeaderRow)
{
    Host host;
    GridObject g = makeGrid(host, {"编号", "名称"}, {{"1", "a"}, {"2", "b"}});
    g.setSelectionMode(flexSelectionByRow);
    QList<int> picked;
    // The windows' rule: a double-click counts only more than 25 pixels below
    // the grid's top edge.
    g.events().dblClick = [&] {
        // lastMousePos and row are read inside the handler, so they must already hold the click
        // that raised the event.
        if (g.lastMousePos().y() > 25 && g.row() > 0)
            picked << g.row();
    };
    doubleClick(g.widget()->viewport(), cellCenter(g, 2, 1));
    EXPECT_EQ(picked, QList<int>({2}));
    EXPECT_EQ(g.mouseRow(), 2);
    EXPECT_EQ(g.mouseCol(), 1);
    QHeaderView* h = g.widget()->horizontalHeader();
    // A double-click on the header row lands above the 25-pixel line, sets mouseRow to 0 and adds
    // nothing to picked.
    doubleClick(h->viewport(), QPoint(10, h->height() / 2));
    EXPECT_EQ(picked, QList<int>({2}));
    EXPECT_LT(g.lastMousePos().y(), 25);
    EXPECT_EQ(g.mouseRow(), 0);
}

TEST(GridEvents, ClickRightButtonAndKeys)
{
    Host host;
    GridObject g = makeGrid(host, {"名称"}, {{"张三"}, {"李四"}, {"赵六"}});
    g.setSelectionMode(flexSelectionByRow);
    int clicks = 0, rightDowns = 0;
    g.events().click = [&] { ++clicks; };
    // Button 2 is the right button. Setting cancel drops the press, so it neither moves the
    // current row nor reaches later handling.
    g.events().beforeMouseDown = [&](int button, int, QPoint, bool& cancel) {
        if (button == 2) {
            ++rightDowns;
            cancel = true;
        }
    };
    click(g.widget()->viewport(), cellCenter(g, 2, 0));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(g.row(), 2);
    mouse(g.widget()->viewport(), QEvent::MouseButtonPress, cellCenter(g, 3, 0), Qt::RightButton);
    EXPECT_EQ(rightDowns, 1);
    EXPECT_EQ(g.row(), 2);  // the press was dropped

    // A key handler can move the current row and swallow the key.
    QList<int> keys;
    // The key code is passed by reference. Setting it to 0 swallows the key, while a row set in
    // the handler stays current.
    g.events().keyPress = [&](int& k) {
        keys << k;
        if (k == 'z') {
            g.setRow(3);
            k = 0;
        }
    };
    key(g.widget(), Qt::Key_Z, "z");
    EXPECT_EQ(keys, QList<int>({'z'}));
    EXPECT_EQ(g.row(), 3);
}

TEST(GridEvents, CellPositionsInTwips)
{
    Host host;
    GridObject g = makeGrid(host, {"a", "b"}, {{"1", "2"}, {"3", "4"}});
    g.setColWidth(0, 1500);
    g.setRowHeight(0, 360);
    g.setRowHeightMin(340);
    QApplication::processEvents();
    const double tw = 1440.0 / g.widget()->logicalDpiX();
    // Positions and sizes are converted from pixels, so they may differ by up to one pixel's worth
    // of twips (15 at 96 dpi).
    EXPECT_NEAR(g.colPos(1), g.colWidth(0), tw);
    EXPECT_NEAR(g.rowPos(1), g.rowHeight(0), 1440.0 / g.widget()->logicalDpiY());
    EXPECT_EQ(g.rowHeight(0), 360);
    // Row 1 has no height of its own, so the minimum sets it, give or take one pixel at 96 dpi.
    EXPECT_GE(g.rowHeight(1), 340 - 15);
    // cellRect is in grid coordinates: the viewport-relative column position plus the viewport's
    // own offset inside the grid.
    EXPECT_EQ(g.cellRect(1, 1).left(), g.widget()->columnViewportPosition(1) + g.widget()->viewport()->x());
}
