/*
 * Exercises the two drawn group bars through their public calls and the pixels they present.
 * BaseDataGroupBar gets ten caption-only rows, 34 pixels apart, on a 150×400 placeholder.
 * MainGroupBar gets six rows laid out from row pictures in the resources, each row with a solid
 * green rest icon and a solid red selected icon, so a single colour shows which icon a row draws.
 * Each test selects by HitTest, SelectItem or a synthetic mouse press, then checks the hit and
 * selected numbers, the answered caption and id, and colours sampled from a grab of barWidget().
 * Row numbers are 1-based, and 0 means no row.
 */
#include "core/widgets/BaseDataGroupBar.h"
#include "core/widgets/MainGroupBar.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Fill of a selected BaseDataGroupBar row; tests compare sampled pixels to it exactly, so the bar
// must paint this colour unblended at the sampled points.
const QColor kStripSelected(112, 154, 196);
// Fill of a row at rest and of the strip below the last row. Its smallest channel is 227, which is
// why the rest-row check requires the lightest ink to stay below 230.
const QColor kStripRest(227, 237, 248);

// Ids count from 10000, so row 1 answers id "10000" and row 2 answers "10001"; rects stay empty
// for the bar to lay out.
QList<GroupBarItem> itemsOf(const QStringList& captions)
{
    QList<GroupBarItem> items;
    for (int i = 0; i < captions.size(); ++i) {
        GroupBarItem item;
        item.id = QString::number(10000 + i);
        item.caption = captions[i];
        items.append(item);
    }
    return items;
}

// The ten base-data captions in row order; tests name a row by its position in this list.
QStringList baseDataKinds()
{
    return {QStringLiteral("操作方式"), QStringLiteral("资产类别"), QStringLiteral("资产来源"),
            QStringLiteral("使用部门"), QStringLiteral("使用情况"), QStringLiteral("存放地点"),
            QStringLiteral("物品单位"), QStringLiteral("职务设置"), QStringLiteral("籍贯设置"),
            QStringLiteral("学历设置")};
}

// A picture that cannot be opened fails the test with its name, and the test goes on with whatever
// readAll returns.
QByteArray resource(const QString& name)
{
    QFile file(QStringLiteral(":/resources/drawn/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// Encodes a single-colour PNG, 32×32 by default, for the main bar's icons.
QByteArray solidPng(QColor colour, QSize size = QSize(32, 32))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The press is delivered synchronously by sendEvent, with the button also given as the
// held-buttons state. Both positions come from at, so a handler sees placeholder coordinates.
void press(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The presented picture, as the user sees it.
QImage shown(const GroupBar& bar)
{
    // Each call renders anew, so a sample taken after a later selection sees that selection.
    return bar.barWidget()->grab().toImage();
}

// The scan includes the bottom and right edges and needs an exact match, so scaled or blended
// shades of the colour do not count.
bool hasColour(const QImage& image, const QRect& area, const QColor& colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// The brightest of the pixels' darkest channels: white ink shows high.
int lightestInk(const QImage& image, const QRect& area)
{
    // Starts at 0, so an area with no pixels reports 0.
    int lightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            lightest = qMax(lightest, qMin(c.red(), qMin(c.green(), c.blue())));
        }
    return lightest;
}

// The darkest of the pixels' brightest channels: black ink shows low.
int darkestInk(const QImage& image, const QRect& area)
{
    // Starts at 255; one pixel whose brightest channel is low, such as black text, pulls the
    // result down.
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            darkest = qMin(darkest, qMax(c.red(), qMax(c.green(), c.blue())));
        }
    return darkest;
}

// The darkest grey pixel (red = green = blue) of the area: the ink of a grey
// caption, whatever the coloured icon beside it.
int darkestGrey(const QImage& image, const QRect& area)
{
    // Returns 255 when the area has no grey pixel. Coloured pixels are skipped, so the red and
    // green icons cannot pass for caption ink.
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() == c.green() && c.green() == c.blue())
                darkest = qMin(darkest, c.green());
        }
    return darkest;
}

// bar is declared after placeholder, so it is destroyed first, while its placeholder still exists.
struct BaseDataFixture : ::testing::Test {
    QWidget placeholder;
    BaseDataGroupBar bar;

    void SetUp() override
    {
        placeholder.resize(150, 400);
        bar.AttachCanvases(&placeholder);
        bar.SetItems(itemsOf(baseDataKinds()));
    }
};

// The main bar attached with a buffer board that stays hidden; its rows come out 49 high and 55
// apart.
struct MainFixture : ::testing::Test {
    QWidget placeholder;
    QWidget bufferBoard;
    MainGroupBar bar;

    void attach()
    {
        QFont font(QStringLiteral("宋体"), 11);
        font.setBold(true);
        // The tests bear out three of these arguments: 0x808080 is the caption colour at rest and
        // 0x444444 the selected one (darkestGrey reads 0x80 and 0x44), and 0xCCCCCC (grey 204) is
        // the separator at the right edge. The same bold font goes into both font arguments.
        bar.AttachCanvases(&placeholder, &bufferBoard, 0, 6, resource("section-row-selected.png"),
                           resource("section-row-rest.png"), 10, font, font, 0x808080, 0x444444,
                           0xCCCCCC, 1, resource("section-background.png"));
    }

    void SetUp() override
    {
        // The six rows end at y 324, which leaves room below them for the background checks.
        placeholder.resize(172, 368);
        attach();
        const QStringList captions = {QStringLiteral("基础数据"), QStringLiteral("入库管理"),
                                      QStringLiteral("出库管理"), QStringLiteral("库存管理"),
                                      QStringLiteral("统计报表"), QStringLiteral("系统管理")};
        QList<GroupBarItem> items = itemsOf(captions);
        // Every row gets green at rest and red when selected, so hasColour can tell which picture
        // a row shows.
        for (GroupBarItem& item : items) {
            item.iconAtRest = solidPng(QColor(0, 200, 0));
            item.iconSelected = solidPng(QColor(220, 0, 0));
        }
        bar.SetItems(items);
    }
};

} // namespace

// Row i spans y from (i−1)·34+1 to (i−1)·34+34. For example, row 2 is {1, 35, 149, 68} and row 10
// ends at 340.
TEST_F(BaseDataFixture, RowsAre34PixelsApartAcrossTheCanvas)
{
    ASSERT_EQ(bar.items().size(), 10);
    for (int i = 1; i <= 10; ++i) {
        const GroupBarRect r = bar.items()[i - 1].rect;
        EXPECT_EQ(r, (GroupBarRect{1, (i - 1) * 34 + 1, 149, (i - 1) * 34 + 34})) << i;
    }
}

TEST_F(BaseDataFixture, HitTestFindsTheRowStrictlyAroundThePoint)
{
    struct Case {
        int x, y, hit;
    };
    const Case cases[] = {
        {75, 18, 1},   {75, 2, 1},     {75, 1, 0},    {75, 34, 0},  {75, 35, 0},
        {75, 36, 2},   {2, 18, 1},     {1, 18, 0},    {148, 18, 1}, {149, 18, 0},
        {75, 323, 10}, {75, 340, 0},   {75, 380, 0},  {-5, 18, 0},  {75, -1, 0},
    };
    for (const Case& c : cases) {
        // Resetting first makes every case start unselected, so after a miss selectedIndex stays 0
        // and matches the expected hit.
        bar.ResetSelection();
        bar.HitTest(c.x, c.y);
        EXPECT_EQ(bar.hitIndex(), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(bar.selectedIndex(), c.hit) << c.x << "," << c.y;
    }
}

TEST_F(BaseDataFixture, ClickSelectsARowAndDrawsTheOldOneAtRest)
{
    EXPECT_EQ(bar.SelectedCaption(), QString());
    EXPECT_EQ(shown(bar).pixelColor(5, 40), kStripRest);

    // y 50 falls in row 2 (35..68), which now answers its caption and id "10001".
    bar.HitTest(75, 50);
    EXPECT_EQ(bar.SelectedCaption(), QStringLiteral("资产类别"));
    EXPECT_EQ(bar.SelectedId(), QStringLiteral("10001"));
    EXPECT_EQ(shown(bar).pixelColor(5, 40), kStripSelected);

    // y 146 falls in row 5 (137..170), and row 2 must be repainted at rest.
    bar.HitTest(75, 4 * 34 + 10);
    EXPECT_EQ(bar.SelectedCaption(), QStringLiteral("使用情况"));
    const QImage image = shown(bar);
    EXPECT_EQ(image.pixelColor(5, 40), kStripRest);
    EXPECT_EQ(image.pixelColor(5, 4 * 34 + 5), kStripSelected);
    // Selected text is white, text at rest black.
    EXPECT_GT(lightestInk(image, QRect(20, 4 * 34 + 1, 110, 33)), 200);
    // Every pixel of the selected row keeps a channel of at least 196, the strip's blue, so no
    // dark ink is drawn there.
    EXPECT_GE(darkestInk(image, QRect(20, 4 * 34 + 1, 110, 33)), 196);
    // Black text pulls some pixel's brightest channel below 80 in row 1, and no pixel there
    // reaches 230, just above the rest strip's 227.
    EXPECT_LT(darkestInk(image, QRect(20, 1, 110, 33)), 80);
    EXPECT_LT(lightestInk(image, QRect(20, 1, 110, 33)), 230);
}

TEST_F(BaseDataFixture, ClickOnTheSelectedRowKeepsAnsweringForIt)
{
    bar.HitTest(75, 18);
    // A second click on the selected row must not redraw it; the presented image stays equal.
    const QImage before = bar.presentedImage();
    bar.HitTest(80, 20);
    EXPECT_EQ(bar.hitIndex(), 1);
    EXPECT_EQ(bar.SelectedCaption(), QStringLiteral("操作方式"));
    EXPECT_EQ(bar.presentedImage(), before);
}

TEST_F(BaseDataFixture, ClickOnNoRowKeepsTheSelectionButAnswersNothing)
{
    bar.HitTest(75, 18);
    // y 34 is row 1's bottom edge, so this is a miss. The hit drops to 0 and nothing is answered,
    // but row 1 stays selected and is still drawn that way.
    bar.HitTest(75, 34);
    EXPECT_EQ(bar.selectedIndex(), 1);
    EXPECT_EQ(bar.hitIndex(), 0);
    EXPECT_EQ(bar.SelectedCaption(), QString());
    EXPECT_EQ(bar.SelectedId(), QString());
    EXPECT_EQ(shown(bar).pixelColor(5, 10), kStripSelected);
}

TEST_F(BaseDataFixture, SelectItemDrawsButAnswersOnlyAfterAClick)
{
    // SelectItem returns the number now selected and draws it, but the caption answers only for a
    // hit row, so it stays empty.
    EXPECT_EQ(bar.SelectItem(3), 3);
    EXPECT_EQ(bar.selectedIndex(), 3);
    EXPECT_EQ(bar.SelectedCaption(), QString());
    EXPECT_EQ(shown(bar).pixelColor(5, 2 * 34 + 5), kStripSelected);
    // Row 3: top (3−1)·34+1 = 69, bottom 102.
    EXPECT_EQ(bar.SelectedItemRect(), (GroupBarRect{1, 69, 149, 102}));

    // The window clicks one pixel inside the rectangle.
    const GroupBarRect r = bar.SelectedItemRect();
    // (2, 70) is strictly inside row 3, so the hit test accepts it.
    bar.HitTest(r.left + 1, r.top + 1);
    EXPECT_EQ(bar.SelectedCaption(), QStringLiteral("资产来源"));
}

TEST_F(BaseDataFixture, SelectItemDoesNotRedrawThePreviousRow)
{
    bar.HitTest(75, 18);
    // Row 4 is painted selected while row 1 is left as it was, so both strips show the selected
    // colour.
    bar.SelectItem(4);
    const QImage image = shown(bar);
    EXPECT_EQ(image.pixelColor(5, 5), kStripSelected);
    EXPECT_EQ(image.pixelColor(5, 3 * 34 + 5), kStripSelected);
}

TEST_F(BaseDataFixture, SelectItemBeyondTheRowsFallsBackToTheSelection)
{
    // An out-of-range number changes nothing and returns the current selection, here 0; with no
    // argument SelectItem just returns it.
    EXPECT_EQ(bar.SelectItem(11), 0);
    EXPECT_EQ(bar.SelectItem(), 0);
    EXPECT_EQ(bar.selectedIndex(), 0);
    EXPECT_EQ(shown(bar).pixelColor(5, 5), kStripRest);

    bar.SelectItem(2);
    // With row 2 selected, 99 and −1 both return 2.
    EXPECT_EQ(bar.SelectItem(99), 2);
    EXPECT_EQ(bar.SelectItem(-1), 2);
    EXPECT_EQ(bar.SelectItem(), 2);
    // The look flag: at rest.
    EXPECT_EQ(bar.SelectItem(2, false), 2);
    // The false flag repaints row 2 in the rest colour, even though it stays selected.
    EXPECT_EQ(shown(bar).pixelColor(5, 40), kStripRest);
}

TEST_F(BaseDataFixture, ResetForgetsSelectionAndHit)
{
    bar.HitTest(75, 50);
    // Reset clears both numbers and the selected rectangle but paints nothing, so row 2 still
    // shows the selected strip.
    bar.ResetSelection();
    EXPECT_EQ(bar.selectedIndex(), 0);
    EXPECT_EQ(bar.hitIndex(), 0);
    EXPECT_EQ(bar.SelectedCaption(), QString());
    EXPECT_TRUE(bar.SelectedItemRect().isNull());
    // Nothing is drawn by the reset.
    EXPECT_EQ(shown(bar).pixelColor(5, 40), kStripSelected);
}

TEST_F(BaseDataFixture, SetItemsKeepsTheSelectedNumber)
{
    bar.HitTest(75, 50);
    // The new list keeps selection number 2, which now answers the second caption of the new list.
    bar.SetItems(itemsOf({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
    EXPECT_EQ(bar.selectedIndex(), 2);
    EXPECT_EQ(bar.SelectedCaption(), QStringLiteral("乙"));
    // Fewer rows than the selection: no rectangle, no caption.
    bar.HitTest(75, 2 * 34 + 10);
    bar.SetItems(itemsOf({QStringLiteral("甲")}));
    EXPECT_TRUE(bar.SelectedItemRect().isNull());
    EXPECT_EQ(bar.SelectedCaption(), QString());
    // A selection past the last row makes SelectItem() report 0; a click on row 1 afterwards
    // selects normally.
    EXPECT_EQ(bar.SelectItem(), 0);
    bar.HitTest(75, 18);
    EXPECT_EQ(bar.selectedIndex(), 1);
}

TEST_F(BaseDataFixture, LightStripFillsTheBarBelowTheLastRow)
{
    const QImage image = shown(bar);
    // y 350, below row 10's end at 340, shows the rest strip down to y 398. Pixel column 0, pixel
    // column 149, pixel row 399, and y 34 between rows 1 and 2 are white.
    EXPECT_EQ(image.pixelColor(75, 10 * 34 + 10), kStripRest);
    EXPECT_EQ(image.pixelColor(75, 398), kStripRest);
    // One-pixel white frame and gaps between rows.
    EXPECT_EQ(image.pixelColor(75, 399), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(0, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(149, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(75, 34), QColor(Qt::white));
}

TEST_F(BaseDataFixture, RowWithoutCaptionLeavesABlankBand)
{
    QList<GroupBarItem> items = itemsOf({QStringLiteral("甲"), QString(), QStringLiteral("丙")});
    // The row without a caption gets no rectangle but keeps its band. Row 3 still lies at 69..102,
    // and y 50 in the empty band hits nothing.
    items[1].rect = GroupBarRect{};
    bar.SetItems(items);
    EXPECT_TRUE(bar.items()[1].rect.isNull());
    EXPECT_EQ(bar.items()[2].rect, (GroupBarRect{1, 69, 149, 102}));
    bar.HitTest(75, 50);
    EXPECT_EQ(bar.hitIndex(), 0);
    bar.HitTest(75, 80);
    EXPECT_EQ(bar.SelectedCaption(), QStringLiteral("丙"));
}

TEST_F(BaseDataFixture, PressOnThePlaceholderReachesTheWindowsHandler)
{
    QList<QPoint> presses;
    // Only the left press reaches the handler; the right press at (40, 10) is dropped. y 112 falls
    // in row 4 (103..136).
    bar.setPressHandler([&](int x, int y) {
        presses.append(QPoint(x, y));
        bar.HitTest(x, y);
    });
    press(&placeholder, QPoint(40, 3 * 34 + 10));
    press(&placeholder, QPoint(40, 10), Qt::RightButton);
    ASSERT_EQ(presses.size(), 1);
    EXPECT_EQ(presses[0], QPoint(40, 3 * 34 + 10));
    EXPECT_EQ(bar.SelectedCaption(), QStringLiteral("使用部门"));
}

TEST_F(BaseDataFixture, DrawnWidgetCoversThePlaceholderAndFollowsIt)
{
    ASSERT_NE(bar.barWidget(), nullptr);
    EXPECT_EQ(bar.barWidget()->parentWidget(), &placeholder);
    // The drawn widget is a child that fills the placeholder, and once the placeholder is shown it
    // follows its resizes.
    EXPECT_EQ(bar.barWidget()->geometry(), placeholder.rect());
    placeholder.show();
    placeholder.resize(160, 420);
    EXPECT_EQ(bar.barWidget()->geometry(), QRect(0, 0, 160, 420));
}

// Destroying the placeholder drops the canvas, the drawn widget and the press handler, so the
// counting handler does not follow the bar to the next window.
TEST(BaseDataGroupBar, ReattachedToAnotherWindowStartsWithoutTheOldHandler)
{
    BaseDataGroupBar bar;
    int calls = 0;
    {
        QWidget first;
        first.resize(150, 400);
        bar.AttachCanvases(&first);
        bar.setPressHandler([&](int, int) { ++calls; });
        bar.SetItems(itemsOf(baseDataKinds()));
        press(&first, QPoint(40, 10));
        EXPECT_EQ(calls, 1);
        bar.ResetSelection();
    }
    // Both accessors read null once the first placeholder is gone.
    EXPECT_EQ(bar.canvas(), nullptr);
    EXPECT_EQ(bar.barWidget(), nullptr);

    QWidget second;
    second.resize(150, 400);
    bar.AttachCanvases(&second);
    bar.SetItems(itemsOf(baseDataKinds()));
    press(&second, QPoint(40, 10));
    // The press on the new window finds no handler, so calls stays at 1.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(second.findChildren<GroupBarCanvas*>().size(), 1);

    // Attaching again to the same placeholder keeps one drawn widget.
    bar.AttachCanvases(&second);
    EXPECT_EQ(second.findChildren<GroupBarCanvas*>().size(), 1);
}

// A handler set before there is a canvas is kept and takes effect with the later attach.
TEST(BaseDataGroupBar, HandlerSetBeforeAttachWaitsForTheCanvas)
{
    BaseDataGroupBar bar;
    int calls = 0;
    bar.setPressHandler([&](int, int) { ++calls; });
    QWidget placeholder;
    placeholder.resize(150, 400);
    bar.AttachCanvases(&placeholder);
    press(&placeholder, QPoint(10, 10));
    EXPECT_EQ(calls, 1);
}

TEST_F(MainFixture, RowsTakeTheRowPicturesHeightAndGap)
{
    // Rows are 49 high and start 55 apart, at y 0, spanning x 1..172.
    EXPECT_EQ(bar.rowHeight(), 49);
    EXPECT_FALSE(bufferBoard.isVisible());
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(bar.items()[i - 1].rect, (GroupBarRect{1, (i - 1) * 55, 172, (i - 1) * 55 + 49}))
            << i;
}

// For row 1 {1, 0, 172, 49}, hits need y 1..48 and x 2..171. y 52 lies in the gap, y 55 is row 2's
// top edge, y 300 is in row 6 (275..324), and y 330 is below all rows.
TEST_F(MainFixture, HitTestMissesBordersAndGaps)
{
    struct Case {
        int x, y, hit;
    };
    const Case cases[] = {
        {80, 25, 1}, {80, 0, 0},    {80, 1, 1},    {80, 48, 1},  {80, 49, 0},
        {80, 52, 0}, {80, 55, 0},   {80, 56, 2},   {1, 25, 0},   {2, 25, 1},
        {171, 25, 1}, {172, 25, 0}, {80, 300, 6},  {80, 330, 0}, {80, 360, 0},
    };
    for (const Case& c : cases) {
        bar.ResetSelection();
        bar.HitTest(c.x, c.y);
        EXPECT_EQ(bar.hitIndex(), c.hit) << c.x << "," << c.y;
    }
}

TEST_F(MainFixture, SelectedRowIsOpenToTheRightAndShowsItsOwnIconAndColour)
{
    // y 75 falls in row 2 (55..104).
    bar.HitTest(80, 55 + 20);
    EXPECT_EQ(bar.SelectedCaption(), QStringLiteral("入库管理"));
    EXPECT_EQ(bar.SelectedId(), QStringLiteral("10001"));
    const QImage image = shown(bar);
    // Inner areas of rows 1 and 2, clear of their edges.
    const QRect first(2, 1, 168, 44);
    const QRect second(2, 56, 168, 44);
    EXPECT_TRUE(hasColour(image, second, QColor(220, 0, 0)));
    EXPECT_FALSE(hasColour(image, second, QColor(0, 200, 0)));
    EXPECT_TRUE(hasColour(image, first, QColor(0, 200, 0)));
    EXPECT_FALSE(hasColour(image, first, QColor(220, 0, 0)));
    // Right edge: the selected row is open towards the page; the separator
    // line runs down the gaps and the rows drawn before the last one.
    EXPECT_EQ(image.pixelColor(171, 75), QColor(255, 255, 255));
    // The gap at y 52 and row 1 at y 20 show the grey 204 separator, while the selected row's edge
    // at y 75 is white.
    EXPECT_EQ(image.pixelColor(171, 52), QColor(204, 204, 204));
    EXPECT_EQ(image.pixelColor(171, 20), QColor(204, 204, 204));
    // The captions in their colours (the darkest ink is the text colour).
    EXPECT_EQ(darkestGrey(image, QRect(60, 60, 100, 40)), 0x44);
    EXPECT_EQ(darkestGrey(image, QRect(60, 5, 100, 40)), 0x80);
}

TEST_F(MainFixture, AreaBelowTheRowsShowsTheBackground)
{
    const QImage image = shown(bar);
    // The last row drawn keeps the closed right edge of the row picture.
    EXPECT_EQ(image.pixelColor(171, 5 * 55 + 20), QColor(181, 181, 181));
    const QColor below = image.pixelColor(80, 340);
    // Below the rows, the background shows grey 204 or 242, and the neighbouring pixel at x 81
    // differs.
    EXPECT_TRUE(below == QColor(204, 204, 204) || below == QColor(242, 242, 242));
    EXPECT_NE(image.pixelColor(80, 340), image.pixelColor(81, 340));
}

TEST_F(MainFixture, SelectItemWithNothingToDrawOnlyPresents)
{
    // SelectItem() reports 0, and 7 is beyond the six rows so it returns 0 too. SelectItem(2)
    // draws row 2's red icon without any hit.
    EXPECT_EQ(bar.SelectItem(), 0);
    EXPECT_EQ(bar.SelectItem(7), 0);
    EXPECT_EQ(bar.SelectItem(2), 2);
    EXPECT_EQ(bar.SelectedCaption(), QString());
    EXPECT_TRUE(hasColour(shown(bar), QRect(2, 56, 168, 44), QColor(220, 0, 0)));
}

TEST_F(MainFixture, RedrawAllAfterAResizeKeepsPlacesAndSelection)
{
    // y 185 selects row 4 (165..214).
    bar.HitTest(80, 3 * 55 + 20);
    placeholder.resize(172, 500);
    // RedrawAll repaints at the new height of 500. Rectangles stay put, row 4 keeps its red icon,
    // and the background and separator reach down to y 480.
    bar.RedrawAll();
    const QImage image = shown(bar);
    ASSERT_EQ(image.size(), QSize(172, 500));
    EXPECT_EQ(bar.items()[3].rect, (GroupBarRect{1, 165, 172, 214}));
    EXPECT_TRUE(hasColour(image, QRect(2, 166, 168, 44), QColor(220, 0, 0)));
    EXPECT_TRUE(hasColour(image, QRect(2, 1, 168, 44), QColor(0, 200, 0)));
    const QColor below = image.pixelColor(80, 480);
    EXPECT_TRUE(below == QColor(204, 204, 204) || below == QColor(242, 242, 242));
    EXPECT_EQ(image.pixelColor(171, 480), QColor(204, 204, 204));
    EXPECT_EQ(bar.SelectedCaption(), QStringLiteral("库存管理"));
}

TEST_F(MainFixture, RowWithoutCaptionTakesItsPlace)
{
    QList<GroupBarItem> items = itemsOf({QStringLiteral("基础数据"), QString(), QStringLiteral("出库管理")});
    bar.SetItems(items);
    // The third row keeps its place at (3−1)·55 = 110 to 159; y 80 lies in the captionless second
    // row's band and hits nothing.
    EXPECT_EQ(bar.items()[2].rect, (GroupBarRect{1, 110, 172, 159}));
    bar.HitTest(80, 80);
    EXPECT_EQ(bar.hitIndex(), 0);
}

TEST_F(MainFixture, PressReachesTheHandler)
{
    QString caption;
    bar.setPressHandler([&](int x, int y) {
        bar.HitTest(x, y);
        caption = bar.SelectedCaption();
    });
    // y 285 falls in row 6 (275..324).
    press(&placeholder, QPoint(80, 5 * 55 + 10));
    EXPECT_EQ(caption, QStringLiteral("系统管理"));
}
