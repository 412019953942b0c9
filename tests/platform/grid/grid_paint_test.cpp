// How the grid's cells look: the grid draws a plain cell itself, and it must
// come out as the style would have drawn it.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSet>
#include <QStyleFactory>
#include <QStyledItemDelegate>

#include <memory>

#include "platform/grid/GridTestUtil.h"
#include "support/PaletteRecorder.h"
#include "platform/text/WinColor.h"

using namespace gridtest;

namespace {

QImage shown(QTableView* v)
{
    v->viewport()->update();
    QApplication::processEvents();
    return v->grab().toImage();
}

// Draws a cell as Qt's own delegate does, then the grid's lines on its
// bottom and right edges with a one-pixel pen in the grid's default colours.
class ReferenceDelegate : public QStyledItemDelegate {
public:
    ReferenceDelegate(int fixedCols, GridLineStyle lines, GridLineStyle fixedLines)
        : m_fixedCols(fixedCols), m_lines(lines), m_fixedLines(fixedLines)
    {
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(p, option, index);
        const bool fixed = index.column() < m_fixedCols;
        const int style = fixed ? m_fixedLines : m_lines;
        if (style == flexGridNone)
            return;
        p->save();
        p->setPen(FromWinColor(fixed ? 0x808080 : 0xC0C0C0));
        const QRect r = option.rect;
        if (!(style >= flexGridFlatVert && style <= flexGridSkipVert))
            p->drawLine(r.bottomLeft(), r.bottomRight());
        if (!(style >= flexGridFlatHorz && style <= flexGridSkipHorz))
            p->drawLine(r.topRight(), r.bottomRight());
        p->restore();
    }

private:
    int m_fixedCols;
    GridLineStyle m_lines;
    GridLineStyle m_fixedLines;
};

// The grid's views: the main one and the overlay over its fixed columns.
QList<QTableView*> viewsOf(QTableView* v)
{
    QList<QTableView*> out{v};
    out += v->findChildren<QTableView*>();
    return out;
}

void setState(QTableView* v, bool enabled, bool focus)
{
    v->setEnabled(enabled);
    if (focus)
        v->setFocus();
    else
        v->clearFocus();
}

// A grid of every kind of cell: long, empty, multi-line, right-to-left and
// check-box cells, an alternate row colour, cell colours and a current row.
GridObject sampleGrid(Host& host, int fixedCols)
{
    GridObject g = makeGrid(host, {"编号", "名称", "数量", "备注", "选中", "日期"},
                            {{"1", "螺丝", "5", "", "0", "2026-01-02"},
                             {"2", "华东五金有限公司华东五金有限公司华东五金有限公司", "12.5", "a&b", "-1", ""},
                             {"3", "Tab\tand spaces  ", "-7", "备注很长很长很长很长很长很长很长很长", "0", "2025-12-31"},
                             {"4", "", "1e3", "two\nlines", "-1", "x"},
                             {"5", "العربية", "0", "ﬁ ligature", "0", "y"}});
    g.setFixedCols(fixedCols);
    g.setBackColorAlternate(0xF0F0F0);
    g.setColAlignment(2, flexAlignRightCenter);
    g.setColAlignment(3, flexAlignCenterCenter);
    g.setColAlignment(5, flexAlignLeftTop);
    g.setColDataType(4, flexDTBoolean);
    g.setColWidth(1, 1200);  // too narrow: the texts are cut short
    g.setCellBackColor(2, 3, 2, 3, 0x00FFFF);
    g.setCellForeColor(3, 1, 3, 1, 0x0000FF);
    g.setCellChecked(1, 5, flexChecked);
    g.setRow(2);
    return g;
}

}  // namespace

TEST(GridPaint, CellsLookAsTheStyleDrawsThemInEveryState)
{
    Host host(QSize(560, 240));
    GridObject g = sampleGrid(host, 0);
    QTableView* v = g.widget();

    // The grid's own drawing under Fusion; the same style behind a proxy
    // draws every cell the style's way.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_TRUE(fusion);
    ASSERT_STREQ(fusion->metaObject()->className(), "QFusionStyle");
    QProxyStyle reference(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const bool enabled : {true, false}) {
        for (const bool focus : {false, true}) {
            setState(v, enabled, focus);
            v->setStyle(fusion.get());
            const QImage own = shown(v);
            v->setStyle(&reference);
            const QImage styled = shown(v);
            EXPECT_EQ(own.size(), styled.size());
            EXPECT_TRUE(own == styled) << "enabled " << enabled << " focus " << focus;
        }
    }
    v->setStyle(nullptr);
}

TEST(GridPaint, CellsAndLinesLookAsQtsDelegateAndAPenDrawThem)
{
    Host host(QSize(560, 240));
    GridObject g = sampleGrid(host, 1);
    QTableView* v = g.widget();

    struct Lines {
        GridLineStyle lines;
        GridLineStyle fixedLines;
    };
    const Lines cases[] = {{flexGridFlat, flexGridInset},
                           {flexGridFlatHorz, flexGridFlatVert},
                           {flexGridInsetVert, flexGridNone},
                           {flexGridNone, flexGridRaisedHorz}};
    for (const char* styleName : {"Fusion", "Windows"}) {
        std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromLatin1(styleName)));
        ASSERT_TRUE(style) << styleName;
        for (const Lines& lines : cases) {
            g.setGridLines(lines.lines);
            g.setGridLinesFixed(lines.fixedLines);
            ReferenceDelegate reference(1, lines.lines, lines.fixedLines);
            for (const bool enabled : {true, false}) {
                for (const bool focus : {false, true}) {
                    setState(v, enabled, focus);
                    v->setStyle(style.get());
                    const QImage own = shown(v);
                    QList<QAbstractItemDelegate*> grids;
                    for (QTableView* view : viewsOf(v)) {
                        grids << view->itemDelegate();
                        view->setItemDelegate(&reference);
                    }
                    const QImage drawn = shown(v);
                    const QList<QTableView*> views = viewsOf(v);
                    for (qsizetype i = 0; i < views.size(); ++i)
                        views[i]->setItemDelegate(grids[i]);
                    EXPECT_EQ(own.size(), drawn.size());
                    EXPECT_TRUE(own == drawn) << styleName << " lines " << lines.lines << "/" << lines.fixedLines
                                              << " enabled " << enabled << " focus " << focus;
                }
            }
            v->setStyle(nullptr);
        }
    }
}

namespace {

GridObject longGrid(Host& host, quint32 fixedColour)
{
    QList<QStringList> rows;
    for (int i = 0; i < 60; ++i)
        rows << QStringList{QString::number(i), QStringLiteral("螺丝%1").arg(i), QStringLiteral("很长的备注").repeated(8)};
    GridObject g = makeGrid(host, {"编号", "名称", "备注"}, rows);
    g.setBackColorFixed(fixedColour);
    g.setBackColorSel(11337727);
    QApplication::processEvents();
    return g;
}

}  // namespace

// Grids of the same colours draw their header sections and scroll bars with
// one palette, and a grid painted again with the same one, though each view
// has a palette of its own: the style's pictures of them are drawn once and
// taken again, not made anew for every grid opened (and every header
// painted) until the style's cache churns.
TEST(GridPaint, GridsOfTheSameColoursDrawHeaderAndScrollBarsWithOnePalette)
{
    Host hostA(QSize(300, 200));
    Host hostB(QSize(300, 200));
    Host hostC(QSize(300, 200));
    GridObject a = longGrid(hostA, 16313827);
    GridObject b = longGrid(hostB, 16313827);
    GridObject c = longGrid(hostC, 0xFFF4F0);
    ASSERT_TRUE(a.widget()->verticalScrollBar()->isVisible());
    ASSERT_NE(a.widget()->palette().cacheKey(), b.widget()->palette().cacheKey());

    PaletteRecorder ra, rb, rc;
    PaintChrome(a.widget(), ra);
    PaintChrome(b.widget(), rb);
    PaintChrome(c.widget(), rc);
    EXPECT_EQ(ra.headers.size(), 1);
    EXPECT_EQ(ra.headers, rb.headers);
    EXPECT_EQ(ra.scrollBars.size(), 1);
    EXPECT_EQ(ra.scrollBars, rb.scrollBars);
    EXPECT_EQ(ra.headerButtons, QSet<QRgb>{FromWinColor(16313827).rgb()});

    // Other colours, another palette, and the header in them.
    EXPECT_NE(rc.headers, ra.headers);
    EXPECT_EQ(rc.headerButtons, QSet<QRgb>{FromWinColor(0xFFF4F0).rgb()});

    // A header cell of a colour of its own is drawn in it.
    a.setCellBackColor(0, 1, 0, 1, 0x00FFFF);
    PaletteRecorder again;
    PaintChrome(a.widget(), again);
    EXPECT_TRUE(again.headerButtons.contains(FromWinColor(0x00FFFF).rgb()));
}
