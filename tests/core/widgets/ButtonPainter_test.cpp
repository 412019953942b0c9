/*
 * Tests ButtonPainter, which renders a resting and a pressed face image for a push button from its
 * size, caption, icon, font and ButtonColors, and installs them on the button. RenderFaces is
 * checked pixel by pixel against colours and positions worked out in each test, and its result
 * tests false when the style is not one it draws. PaintButton is then checked to install exactly
 * what RenderFaces gives for the button's own text, icon and font, to share faces between buttons
 * that ask for the same ones, and to show them as the button is pressed, hovered or disabled.
 * StandardPicture is checked to give one icon for each picture and size.
 */
#include "core/widgets/ButtonPainter.h"
#include "platform/text/WinColor.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// An image of one colour, used as an icon whose pixels can be found in a face because no gradient
// or border has that colour.
QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Returns a QColor so tests compare pixels against QColor literals.
QColor at(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// The columns of a row that differ from the colour at its left inner edge.
std::pair<int, int> inkColumns(const QImage& image, int y0, int y1)
{
    // Both stay -1 when no pixel differs, so callers check first >= 0 before using them.
    int first = -1, last = -1;
    for (int y = y0; y <= y1; ++y) {
        // The ground is read again on each row at x = 1, inside border column 0, because the
        // gradient changes from row to row; the comparison is exact, so lightly blended edge
        // pixels also count as ink.
        const QRgb ground = image.pixel(1, y);
        for (int x = 1; x < image.width() - 1; ++x) {
            if (image.pixel(x, y) != ground) {
                if (first < 0 || x < first)
                    first = x;
                // first keeps the smallest and last the largest column over all rows y0 to y1
                // inclusive.
                last = qMax(last, x);
            }
        }
    }
    return {first, last};
}

QFont testFont()
{
    // A fixed pixel size makes the text widths measured in the tests match what RenderFaces draws
    // with the same font.
    QFont font = QApplication::font();
    font.setPixelSize(12);
    return font;
}

} // namespace

TEST(ButtonPainter, WindowsColourValuesHaveBlueInTheHighByte)
{
    // The low byte is red: 0xB8 = 184 red, 0xCD = 205 green, 0xE2 = 226 blue.
    EXPECT_EQ(FromWinColor(0xE2CDB8), QColor(184, 205, 226));
    EXPECT_EQ(FromWinColor(0x663300), QColor(0, 51, 102));
    // The reverse: red 158 = 0x9E goes to the low byte and blue 216 = 0xD8 to the high one.
    EXPECT_EQ(ToWinColor(QColor(158, 187, 216)), 0xD8BB9Eu);
}

// A face 31 pixels high has 29 gradient rows cut into two parts of 14: the
// first row is the first colour, row 14 the middle one, row 28 (past both
// parts) the last.
TEST(ButtonPainter, GradientFacesTurnOverWhenPressed)
{
    struct Case {
        const char* name;
        ButtonColors colors;
        bool pressed;
        int y;
        QColor expected;
    };
    const ButtonColors defaults;
    const ButtonColors olive = ButtonColors::Olive();
    // Rows 0 and 30 are border, so gradient row n is image row n + 1: image row 15 is gradient row
    // 14, the middle colour. Pressed swaps the top and bottom colours (242,245,249 and
    // 206,219,234) while the middle stays.
    const Case cases[] = {
        {"default border top", defaults, false, 0, QColor(184, 205, 226)},
        {"default border bottom", defaults, false, 30, QColor(184, 205, 226)},
        {"default rest top", defaults, false, 1, QColor(242, 245, 249)},
        {"default rest middle", defaults, false, 15, QColor(158, 187, 216)},
        {"default rest bottom", defaults, false, 29, QColor(206, 219, 234)},
        {"default pressed top", defaults, true, 1, QColor(206, 219, 234)},
        {"default pressed middle", defaults, true, 15, QColor(158, 187, 216)},
        {"default pressed bottom", defaults, true, 29, QColor(242, 245, 249)},
        {"olive border", olive, false, 0, QColor(145, 167, 180)},
        {"olive rest top", olive, false, 1, QColor(234, 250, 253)},
        {"olive rest middle", olive, false, 15, QColor(157, 208, 208)},
        {"olive pressed top", olive, true, 1, QColor(205, 231, 231)},
    };
    for (const Case& c : cases) {
        // With no caption or icon, only the gradient and border are drawn; x = 30 is the middle
        // column of the 60-wide face.
        const auto faces = ButtonPainter::RenderFaces(QSize(60, 31), QString(), QImage(),
                                                      testFont(), c.colors);
        ASSERT_TRUE(faces) << c.name;
        const QImage& face = c.pressed ? faces->pressed : faces->normal;
        ASSERT_EQ(face.size(), QSize(60, 31)) << c.name;
        EXPECT_EQ(at(face, 30, c.y), c.expected) << c.name;
    }
}

TEST(ButtonPainter, GradientBlendsEachChannelLinearly)
{
    const auto faces = ButtonPainter::RenderFaces(QSize(60, 31), QString(), QImage(), testFont(),
                                                  ButtonColors());
    // Image row 8 is gradient row 7 of a part of 14, so each channel is (a + b) / 2: (242 + 158) /
    // 2 = 200, (245 + 187) / 2 = 216, and (249 + 216) / 2 = 232.5, which is truncated to 232.
    ASSERT_TRUE(faces);
    // Row 7 of the first part: half way from colour 3 to colour 2, truncated.
    EXPECT_EQ(at(faces->normal, 30, 8), QColor(200, 216, 232));
    // The left and right border columns.
    EXPECT_EQ(at(faces->normal, 0, 8), QColor(184, 205, 226));
    // Column 59 is the last of 60, so the border runs down both sides and not only along the top
    // and bottom.
    EXPECT_EQ(at(faces->normal, 59, 8), QColor(184, 205, 226));
}

TEST(ButtonPainter, FlatStyleFillsWithColourOneAtRestAndColourTwoPressed)
{
    ButtonColors flat;
    // In Windows order 0xFFF5EC is red 0xEC = 236, green 0xF5 = 245 and blue 0xFF = 255, the
    // resting colour expected below; 0xFFFFFF is white when pressed.
    flat.color1 = 0xFFF5EC;
    flat.color2 = 0xFFFFFF;
    flat.style = ButtonPainter::kStyleFlat;
    const auto faces = ButtonPainter::RenderFaces(QSize(50, 24), QString(), QImage(), testFont(), flat);
    ASSERT_TRUE(faces);
    // Top, middle and bottom rows inside the 24-high face (borders at rows 0 and 23) are all the
    // same, since the flat fill does not vary by row.
    for (int y : {1, 11, 22}) {
        EXPECT_EQ(at(faces->normal, 25, y), QColor(236, 245, 255)) << y;
        EXPECT_EQ(at(faces->pressed, 25, y), QColor(255, 255, 255)) << y;
    }
    // Border not given: the default.
    EXPECT_EQ(at(faces->normal, 0, 0), QColor(184, 205, 226));

    const auto staff = ButtonPainter::RenderFaces(QSize(50, 24), QString(), QImage(), testFont(),
                                                  ButtonColors::Flat());
    ASSERT_TRUE(staff);
    // The Flat preset brings its own border colour, unlike the hand-built flat colours above, and
    // the same resting fill.
    EXPECT_EQ(at(staff->normal, 0, 0), QColor(155, 207, 255));
    EXPECT_EQ(at(staff->normal, 25, 12), QColor(236, 245, 255));
}

TEST(ButtonPainter, AnotherStyleLeavesTheButtonAsItWas)
{
    ButtonColors odd;
    // A style value RenderFaces does not draw: it gives nothing, and PaintButton keeps whatever
    // faces the button already had.
    odd.style = 3;
    EXPECT_FALSE(ButtonPainter::RenderFaces(QSize(50, 24), QStringLiteral("保存"), QImage(),
                                            testFont(), odd));

    QPushButton button(QStringLiteral("保存"));
    button.resize(80, 26);
    ButtonPainter painter;
    painter.PaintButton(&button);
    // Taken after a default painting, so the check below shows the second call changed nothing,
    // not even the caption.
    const QImage before = ButtonPainter::NormalPicture(&button);
    ASSERT_FALSE(before.isNull());
    painter.PaintButton(&button, QStringLiteral("修改"), odd);
    EXPECT_EQ(ButtonPainter::NormalPicture(&button), before);
}

TEST(ButtonPainter, IconAndCaptionAreCentredTogether)
{
    const QFont font = testFont();
    const QString caption = QStringLiteral("打印凭证");
    const QImage icon = solid(QSize(16, 16), QColor(255, 0, 0));
    const QSize size(120, 32);
    const auto faces = ButtonPainter::RenderFaces(size, caption, icon, font, ButtonColors());
    ASSERT_TRUE(faces);
    const QImage& face = faces->normal;

    const int textWidth = QFontMetrics(font).horizontalAdvance(caption);
    // x0 is where a run of width 16 + textWidth starts when it is centred in the width, truncated
    // toward zero by int().
    const int x0 = int(size.width() / 2.0 - (16 + textWidth) / 2.0);
    // The icon sits 3 pixels left of x0, centred in height.
    const int iconTop = (size.height() - 16) / 2;
    EXPECT_EQ(at(face, x0 - 3, iconTop), QColor(255, 0, 0));
    // The icon's bottom-right pixel, so the icon is drawn at its full 16 by 16.
    EXPECT_EQ(at(face, x0 - 3 + 15, iconTop + 15), QColor(255, 0, 0));
    // The pixels just left of and above the icon are not red, which pins its position exactly.
    EXPECT_NE(at(face, x0 - 4, iconTop), QColor(255, 0, 0));
    EXPECT_NE(at(face, x0 - 3, iconTop - 1), QColor(255, 0, 0));

    // The caption's ink lies right of the icon, within the caption's width.
    const auto [first, last] = inkColumns(face, 2, size.height() - 3);
    EXPECT_EQ(first, x0 - 3);
    // The ink must end within the centred run and past the icon's span, so the caption is drawn
    // after the icon.
    EXPECT_LE(last, x0 + 16 + textWidth);
    EXPECT_GT(last, x0 + 16);
}

TEST(ButtonPainter, CaptionOnlyFaceIsCentred)
{
    const QFont font = testFont();
    const QString caption = QStringLiteral("保存");
    const auto faces = ButtonPainter::RenderFaces(QSize(100, 28), caption, QImage(), font,
                                                  ButtonColors());
    ASSERT_TRUE(faces);
    const auto [first, last] = inkColumns(faces->normal, 2, 25);
    ASSERT_GE(first, 0);
    // The ink's midpoint must lie within 2 pixels of column 50, half of 100, allowing for glyph
    // ink that does not fill its whole advance.
    EXPECT_NEAR((first + last) / 2.0, 50.0, 2.0);
    // The caption is drawn in the text colour: its darkest ink is that colour.
    int darkest = 255;
    // Only green is compared; the default gradient's greens here run from 187 to 245, all above
    // 51, so the minimum comes from the caption.
    for (int y = 2; y < 26; ++y)
        for (int x = first; x <= last; ++x)
            darkest = qMin(darkest, at(faces->normal, x, y).green());
    EXPECT_EQ(darkest, 51);
}

TEST(ButtonPainter, CaptionWiderThanTheButtonStartsLeftOfIt)
{
    const QImage icon = solid(QSize(16, 16), QColor(255, 0, 0));
    const QString caption = QStringLiteral("打印单");
    const int x0 = int(40 / 2.0 - (16 + QFontMetrics(testFont()).horizontalAdvance(caption)) / 2.0);
    // Together these make the icon start left of column 0 but end right of it, so part of it is
    // visible.
    ASSERT_LT(x0 - 3, 0);
    ASSERT_GT(x0 + 13, 0);
    const auto faces = ButtonPainter::RenderFaces(QSize(40, 24), caption, icon, testFont(),
                                                  ButtonColors());
    ASSERT_TRUE(faces);
    // x0 is negative: the icon is cut at the left edge (over the border) and
    // the caption runs off the right one.
    EXPECT_EQ(at(faces->normal, 0, 12), QColor(255, 0, 0));
    // The icon covers columns x0 - 3 to x0 + 12, so x0 + 13 is the first column past it; row 12
    // lies within icon rows 4 to 19 of the 24-high face.
    EXPECT_EQ(at(faces->normal, x0 + 12, 12), QColor(255, 0, 0));
    EXPECT_NE(at(faces->normal, x0 + 13, 12), QColor(255, 0, 0));
}

TEST(ButtonPainter, PaintButtonUsesTheButtonsTextIconAndFont)
{
    QPushButton button(QStringLiteral("删除"));
    button.setFont(testFont());
    button.setIcon(QIcon(QPixmap::fromImage(solid(QSize(16, 16), QColor(0, 128, 0)))));
    button.setIconSize(QSize(16, 16));
    button.resize(90, 28);

    ButtonPainter painter;
    QWidget canvas;
    painter.AttachCanvas(&canvas);
    EXPECT_EQ(painter.canvas(), &canvas);
    painter.PaintButton(&button);

    // The expected faces are rendered from the button's own icon at 16 by 16 and ratio 1.0, so
    // equality shows PaintButton draws from the same inputs.
    const QImage icon = button.icon().pixmap(QSize(16, 16), 1.0).toImage();
    const auto expected = ButtonPainter::RenderFaces(QSize(90, 28), QStringLiteral("删除"), icon,
                                                     button.font(), ButtonColors());
    ASSERT_TRUE(expected);
    EXPECT_EQ(ButtonPainter::NormalPicture(&button), expected->normal);
    EXPECT_EQ(ButtonPainter::PressedPicture(&button), expected->pressed);
    EXPECT_EQ(button.text(), QStringLiteral("删除"));
}

// Painting again with another caption gives the face of that caption, not
// the old face used as an icon.
TEST(ButtonPainter, PaintingAgainWithAnotherCaptionGivesACleanFace)
{
    QPushButton button(QStringLiteral("保存"));
    button.setFont(testFont());
    button.resize(90, 28);
    ButtonPainter painter;
    painter.PaintButton(&button, QStringLiteral("保存"), ButtonColors::Flat());
    const QImage first = ButtonPainter::NormalPicture(&button);
    painter.PaintButton(&button, QStringLiteral("修改"), ButtonColors::Flat());

    const auto expected = ButtonPainter::RenderFaces(QSize(90, 28), QStringLiteral("修改"), QImage(),
                                                     button.font(), ButtonColors::Flat());
    ASSERT_TRUE(expected);
    EXPECT_EQ(ButtonPainter::NormalPicture(&button), expected->normal);
    // Unequal to the first face, so the second painting did not reuse the old one.
    EXPECT_NE(ButtonPainter::NormalPicture(&button), first);

    // Painting the same way twice gives the same face again.
    painter.PaintButton(&button, QStringLiteral("修改"), ButtonColors::Flat());
    EXPECT_EQ(ButtonPainter::NormalPicture(&button), expected->normal);
}

TEST(ButtonPainter, ButtonShowsRestingPressedAndDisabledFacesButNothingOnHover)
{
    QPushButton button(QStringLiteral("查询"));
    button.setFont(testFont());
    button.resize(80, 26);
    ButtonPainter painter;
    painter.PaintButton(&button);
    const QImage normal = ButtonPainter::NormalPicture(&button);
    const QImage pressed = ButtonPainter::PressedPicture(&button);
    // A precondition: were the faces equal, the setDown check below would prove nothing.
    ASSERT_NE(normal, pressed);

    auto shown = [&button] {
        // grab gives the widget as it is shown; converting it to RGB32 lets it compare with the
        // stored faces.
        return button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(shown(), normal);

    button.setDown(true);
    EXPECT_EQ(shown(), pressed);
    button.setDown(false);

    // Hover is given both as an Enter event and as WA_UnderMouse, since no real mouse moves here;
    // the face must stay the resting one.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&button, &enter);
    button.setAttribute(Qt::WA_UnderMouse, true);
    EXPECT_EQ(shown(), normal);
    button.setAttribute(Qt::WA_UnderMouse, false);

    button.setEnabled(false);
    const QImage disabled = shown();
    EXPECT_NE(disabled, normal);
    // Greyed: the blue face loses its colour.
    const QColor middle = disabled.pixelColor(40, 13);
    // In the middle pixel of the 80 by 26 button, red and blue lie within 20 of each other, where
    // the blue face had them far apart.
    EXPECT_LT(qAbs(middle.red() - middle.blue()), 20);
    button.setEnabled(true);
    EXPECT_EQ(shown(), normal);
}

TEST(ButtonPainter, CaptionLeftEmptyTakesTheButtonsText)
{
    QPushButton button(QStringLiteral("帮助"));
    button.setFont(testFont());
    button.resize(70, 24);
    ButtonPainter painter;
    painter.PaintButton(&button, QString());
    const auto expected = ButtonPainter::RenderFaces(QSize(70, 24), QStringLiteral("帮助"), QImage(),
                                                     button.font(), ButtonColors());
    ASSERT_TRUE(expected);
    EXPECT_EQ(ButtonPainter::NormalPicture(&button), expected->normal);
    // Nothing is expected of this call; the test passes only if it returns.
    painter.PaintButton(nullptr);
}

// Faces drawn before are shown again for a button that asks for the same
// ones, and only then: size, caption, icon, font and colours all tell.
TEST(ButtonPainter, FacesAreDrawnOnceForButtonsAlike)
{
    ButtonPainter painter;
    // The same font and size are set each time, so only the caption, icon or colours under test
    // change.
    auto paint = [&](QPushButton& b, const ButtonColors& colors = ButtonColors()) {
        b.setFont(testFont());
        b.resize(80, 26);
        painter.PaintButton(&b, QString(), colors);
        return ButtonPainter::NormalPicture(&b);
    };
    QPushButton first(QStringLiteral("保存"));
    QPushButton again(QStringLiteral("保存"));
    const QImage shown = paint(first);
    const QImage shownAgain = paint(again);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shownAgain, shown);
    // Equal cache keys mean the second button got the very same image, not an equal copy.
    EXPECT_EQ(shownAgain.cacheKey(), shown.cacheKey());
    const auto drawn = ButtonPainter::RenderFaces(QSize(80, 26), QStringLiteral("保存"), QImage(), testFont(),
                                                  ButtonColors(), first.devicePixelRatioF());
    ASSERT_TRUE(drawn);
    EXPECT_EQ(shown, drawn->normal);
    EXPECT_EQ(ButtonPainter::PressedPicture(&again), drawn->pressed);

    QPushButton other(QStringLiteral("离开"));
    EXPECT_NE(paint(other), shown);
    QPushButton olive(QStringLiteral("保存"));
    EXPECT_NE(paint(olive, ButtonColors::Olive()), shown);
    QPushButton withIcon(QStringLiteral("保存"));
    withIcon.setIcon(QIcon(QPixmap::fromImage(solid(QSize(16, 16), QColor(255, 0, 0)))));
    EXPECT_NE(paint(withIcon), shown);
    QPushButton bold(QStringLiteral("保存"));
    QFont font = testFont();
    font.setBold(true);
    // Painted by hand because paint() would reset the font to the test font.
    bold.resize(80, 26);
    bold.setFont(font);
    painter.PaintButton(&bold);
    EXPECT_NE(ButtonPainter::NormalPicture(&bold), shown);
}

// A picture of the style's set is made once for each picture and size: asked
// again it is the same picture, not a new one (every new pixmap is a key
// Qt's pixmap cache keeps for good), and at the size asked even where the
// style has it only smaller.
TEST(ButtonPainter, AStandardPictureIsMadeOnceForEachSize)
{
    const QIcon first = ButtonPainter::StandardPicture(QStyle::SP_DirHomeIcon, QSize(40, 40));
    const QIcon again = ButtonPainter::StandardPicture(QStyle::SP_DirHomeIcon, QSize(40, 40));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(again.cacheKey(), first.cacheKey());
    // The pixmap at that size is also the same one, so asking again adds no new pixmap.
    EXPECT_EQ(again.pixmap(QSize(40, 40)).cacheKey(), first.pixmap(QSize(40, 40)).cacheKey());
    // Reports 40 by 40 even where the style's picture is smaller.
    EXPECT_EQ(first.actualSize(QSize(40, 40)), QSize(40, 40));

    const QIcon smaller = ButtonPainter::StandardPicture(QStyle::SP_DirHomeIcon, QSize(16, 16));
    const QIcon other = ButtonPainter::StandardPicture(QStyle::SP_TrashIcon, QSize(40, 40));
    EXPECT_NE(smaller.cacheKey(), first.cacheKey());
    // The 16-pixel icon asked for at 40 reports 16, so it is a separate icon kept at its own size.
    EXPECT_EQ(smaller.actualSize(QSize(40, 40)), QSize(16, 16));
    EXPECT_NE(other.cacheKey(), first.cacheKey());
}
