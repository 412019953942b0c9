// Fitting the columns to the grid: the widest give way, all to one width,
// so that every column is in view; none goes below the room of 20
// characters; a row that fits already is left alone.
#include <gtest/gtest.h>

#include <QHeaderView>

#include <algorithm>

#include "platform/grid/AutoSize.h"
#include "platform/grid/GridTestUtil.h"

using namespace gridtest;

namespace {

QList<int> widths(const GridObject& g)
{
    QList<int> out;
    for (int c = 0; c < g.cols(); ++c)
        out << g.widget()->columnWidth(c);
    return out;
}

TEST(GridFit, TheWidestColumnsGiveWaySoThatEveryColumnIsInView)
{
    enum Outcome { Unchanged, AllInView, AtTheLeastWidth };
    struct Case {
        const char* what;
        QList<int> before;  // pixels
        int frame;          // the grid's width
        QList<bool> cut;    // the columns that give way
        Outcome outcome;
    };
    const Case cases[] = {
        {"one long column", {80, 600, 60, 60, 90}, 700, {false, true, false, false, false}, AllInView},
        {"two long columns", {80, 500, 450, 60, 90}, 800, {false, true, true, false, false}, AllInView},
        {"too narrow for the least width", {80, 600, 60, 60, 90}, 300, {false, true, false, false, false},
         AtTheLeastWidth},
        {"fits already", {80, 200, 60}, 700, {false, false, false}, Unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host(QSize(c.frame, 200));
        QStringList headers;
        for (int i = 0; i < c.before.size(); ++i)
            headers << QStringLiteral("列%1").arg(i);
        GridObject g = makeGrid(host, headers, {QStringList(headers.size(), QStringLiteral("甲"))});
        for (int i = 0; i < c.before.size(); ++i)
            g.setColWidth(i, c.before[i] * 15);
        QApplication::processEvents();
        const QList<int> was = widths(g);
        g.fitColumnsToView();
        QApplication::processEvents();
        const QList<int> now = widths(g);
        const int widest = *std::max_element(now.begin(), now.end());
        for (int i = 0; i < now.size(); ++i) {
            SCOPED_TRACE(i);
            if (c.cut[i]) {
                EXPECT_LT(now[i], was[i]);
                EXPECT_EQ(now[i], widest);  // all cut to one width
            } else {
                EXPECT_EQ(now[i], was[i]);
            }
        }
        const int least = AutoSizeWidthCap(g.widget()->fontMetrics(), 0);
        int total = 0;
        for (const int w : now)
            total += w;
        if (c.outcome == AllInView) {
            EXPECT_LE(total, g.widget()->viewport()->width());
            EXPECT_GE(widest, least);
        } else if (c.outcome == AtTheLeastWidth) {
            EXPECT_NEAR(widest, least, 1);  // twips rounded to pixels
        }
    }
}

}  // namespace
