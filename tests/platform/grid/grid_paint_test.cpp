// How the grid's cells look: the grid draws a plain cell itself, and it must
// come out as the style would have drawn it.
#include <gtest/gtest.h>

#include <QProxyStyle>
#include <QStyleFactory>

#include <memory>

#include "platform/grid/GridTestUtil.h"

using namespace gridtest;

namespace {

QImage shown(QTableView* v)
{
    v->viewport()->update();
    QApplication::processEvents();
    return v->grab().toImage();
}

}  // namespace

TEST(GridPaint, CellsLookAsTheStyleDrawsThemInEveryState)
{
    Host host(QSize(560, 240));
    GridObject g = makeGrid(host, {"编号", "名称", "数量", "备注", "选中", "日期"},
                            {{"1", "螺丝", "5", "", "0", "2026-01-02"},
                             {"2", "华东五金有限公司华东五金有限公司华东五金有限公司", "12.5", "a&b", "-1", ""},
                             {"3", "Tab\tand spaces  ", "-7", "备注很长很长很长很长很长很长很长很长", "0", "2025-12-31"},
                             {"4", "", "1e3", "two\nlines", "-1", "x"},
                             {"5", "العربية", "0", "ﬁ ligature", "0", "y"}});
    g.setBackColorAlternate(0xF0F0F0);
    g.setColAlignment(2, flexAlignRightCenter);
    g.setColAlignment(3, flexAlignCenterCenter);
    g.setColAlignment(5, flexAlignLeftTop);
    g.setColDataType(4, flexDTBoolean);
    g.setColWidth(1, 1200);  // too narrow: the texts are cut short
    g.setCellBackColor(2, 3, 0x00FFFF);
    g.setCellForeColor(3, 1, 0x0000FF);
    g.setCellChecked(1, 5, flexChecked);
    g.setRow(2);
    QTableView* v = g.widget();

    // The grid's own drawing under Fusion; the same style behind a proxy
    // draws every cell the style's way.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_TRUE(fusion);
    ASSERT_STREQ(fusion->metaObject()->className(), "QFusionStyle");
    QProxyStyle reference(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const bool enabled : {true, false}) {
        for (const bool focus : {false, true}) {
            v->setEnabled(enabled);
            if (focus)
                v->setFocus();
            else
                v->clearFocus();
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
