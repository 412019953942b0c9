// The program's standard list and edit grid styling.
#include <gtest/gtest.h>

#include <QHeaderView>

#include "core/GridSetup.h"
#include "platform/grid/GridTestUtil.h"

using namespace gridtest;

// SetupGrid builds the view inside the placeholder, so the new widget's parent is the placeholder
// and not the window passed first.
TEST(GridSetup, ListGridStyle)
{
    Host host;
    GridObject g;
    SetupGrid(host.window.get(), g, host.placeholder, 1);
    ASSERT_TRUE(g.hasView());
    EXPECT_EQ(g.widget()->parentWidget(), host.placeholder);
    EXPECT_EQ(g.widget()->objectName(), "外形框1_grid");
    EXPECT_EQ(g.selectionMode(), flexSelectionByRow);
    EXPECT_EQ(g.foreColorSel(), 0u);
    EXPECT_EQ(g.gridLinesFixed(), flexGridDataGrid);
    EXPECT_EQ(g.rowHeight(0), 360);
    EXPECT_EQ(g.rowHeightMin(), 340);
    EXPECT_EQ(g.gridLines(), flexGridInset);
    EXPECT_EQ(g.backColorSel(), 11337727u);
    EXPECT_EQ(g.explorerBar(), flexExSortShow);
    EXPECT_EQ(g.backColorAlternate().value_or(0), 16772829u);
    EXPECT_EQ(g.fixedCols(), 1);
    EXPECT_EQ(g.allowUserResizing(), flexResizeColumns);
    // The list style leaves one row and no columns. Resizing is checked only after setCols(2) has
    // added columns: column 1 then takes QHeaderView::Interactive, which flexResizeColumns asks
    // for.
    EXPECT_EQ(g.rows(), 1);
    EXPECT_EQ(g.cols(), 0);
    EXPECT_EQ(g.editable(), flexEDNone);
    g.setCols(2);
    EXPECT_EQ(g.widget()->horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
}

TEST(GridSetup, ColoursCanComeFromTheSettings)
{
    Host host;
    GridObject g;
    GridSetupColors colors;
    colors.backColorSel = 0x123456;
    colors.backColorAlternate = 0xABCDEF;
    // Colours given in GridSetupColors take the place of the list style's own selection and
    // alternate-row colours.
    SetupGrid(host.placeholder, g, host.placeholder, 0, colors);
    EXPECT_EQ(g.backColorSel(), 0x123456u);
    EXPECT_EQ(g.backColorAlternate().value_or(0), 0xABCDEFu);
}

TEST(GridSetup, EditGridStyle)
{
    Host host;
    GridObject g;
    // The edit style needs no window and no index, only the grid and its placeholder.
    SetupEditGrid(g, host.placeholder);
    EXPECT_EQ(g.fixedCols(), 0);
    EXPECT_EQ(g.backColorAlternate().value_or(0), 16644855u);
    EXPECT_TRUE(g.extendLastCol());
    EXPECT_EQ(g.backColorFixed(), 16313827u);
    EXPECT_EQ(g.gridLines(), flexGridFlatVert);
    EXPECT_EQ(g.editable(), flexEDKbdMouse);
    // On the Qt header, extendLastCol shows as the last section stretching to fill the view.
    EXPECT_TRUE(g.widget()->horizontalHeader()->stretchLastSection());
}

TEST(GridSetup, GridFillsAndFollowsThePlaceholder)
{
    Host host(QSize(400, 200));
    GridObject g;
    SetupGrid(host.window.get(), g, host.placeholder, 0);
    // Resizes and layout reach the grid through queued events, so they are processed before the
    // geometry is read.
    QApplication::processEvents();
    EXPECT_EQ(g.widget()->geometry(), host.placeholder->contentsRect());
    // Growing the placeholder to 500 × 260 must carry the grid along, matching the contents rect's
    // size and not only its first geometry.
    host.placeholder->resize(500, 260);
    QApplication::processEvents();
    EXPECT_EQ(g.widget()->size(), host.placeholder->contentsRect().size());
    // A second set-up over the same placeholder replaces the first grid.
    GridObject old = g;
    // The copy old still reaches the first view. Set-up over the same placeholder hides that view
    // and shows the new one.
    SetupGrid(host.window.get(), g, host.placeholder, 0);
    QApplication::processEvents();
    EXPECT_FALSE(old.widget()->isVisible());
    EXPECT_TRUE(g.widget()->isVisible());
}

TEST(GridSetup, GridWithoutPlaceholderMoves)
{
    Host host;
    // Without a placeholder, the grid is placed by an explicit rectangle and moved by hand.
    GridObject g = GridObject::create(host.window.get(), QRect(10, 10, 200, 100));
    ASSERT_TRUE(g.hasView());
    g.move(5, 6, 300, 150);
    EXPECT_EQ(g.widget()->geometry(), QRect(5, 6, 300, 150));
    // With no parent window, create gives a grid object without a view.
    EXPECT_FALSE(GridObject::create(nullptr, QRect()).hasView());
}

TEST(GridSetup, GridOutlivesItsWindow)
{
    // The grid is declared outside the block so that it outlives the Host and its window.
    GridObject g;
    {
        Host host;
        SetupGrid(host.window.get(), g, host.placeholder, 0);
        g.setFormatString("名称");
        g.addItem("a");
    }
    // The window is gone; the grid's data is still there and nothing crashes.
    EXPECT_FALSE(g.hasView());
    // addItem put "a" in row 1, below the row the format string fills, and the data stays readable
    // once the view is gone.
    EXPECT_EQ(g.textMatrix(1, 0), "a");
    // Each of these calls would reach the view; with the window destroyed they must leave it alone
    // and still keep the row set by setRow.
    g.setColWidth(0, 900);
    g.setRow(1);
    g.showCell(1, 0);
    EXPECT_EQ(g.row(), 1);
}
