#pragma once
// Gradient faces for the picture buttons of the windows (保存, 离开, 增加 ...):
// a one-pixel border, a three-colour vertical gradient and the button's icon
// and caption centred on it, once at rest and once, upside down, pressed.
// The faces are drawn off screen and then shown by the button in place of
// its own look; nothing changes on hover.

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStyle>
#include <QWidget>

#include <optional>

class QAbstractButton;

// The colours and style a window passes; every value left unset takes its
// default. Colours are 0x00BBGGRR.
struct ButtonColors {
    std::optional<quint32> border;
    std::optional<quint32> text;
    std::optional<quint32> color1;
    std::optional<quint32> color2;
    std::optional<quint32> color3;
    // 1 gradient, 2 flat; any other value leaves the button's faces alone.
    std::optional<int> style;

    // The fixed-asset windows' buttons.
    static ButtonColors Olive();
    // The staff window's buttons.
    static ButtonColors Flat();
};

class ButtonPainter {
public:
    static constexpr quint32 kDefaultBorder = 0xE2CDB8;
    static constexpr quint32 kDefaultText = 0x663300;
    static constexpr quint32 kDefaultColor1 = 0xEADBCE;
    static constexpr quint32 kDefaultColor2 = 0xD8BB9E;
    static constexpr quint32 kDefaultColor3 = 0xF9F5F2;
    static constexpr int kStyleGradient = 1;
    static constexpr int kStyleFlat = 2;

    // Keeps the window's scratch canvas. The faces are drawn on an off-screen
    // image, so the canvas is only remembered; painting works without it.
    void AttachCanvas(QWidget* canvas);
    QWidget* canvas() const { return m_canvas; }

    // Replaces the button's faces at rest and pressed. An empty caption takes
    // the button's own text. The icon is the button's icon at its icon size;
    // the caption is drawn in the button's font. The faces are kept in the
    // program's picture cache under all of these, so buttons alike share
    // them. The user interface's thread only.
    void PaintButton(QAbstractButton* button, const QString& caption = QString(),
                     const ButtonColors& colors = ButtonColors()) const;

    struct Faces {
        QImage normal;
        QImage pressed;
    };
    // The two faces of a button of that size (logical pixels); nothing for a
    // style other than 1 and 2. devicePixelRatio only sharpens the image.
    static std::optional<Faces> RenderFaces(QSize size, const QString& caption, const QImage& icon,
                                            const QFont& font, const ButtonColors& colors,
                                            qreal devicePixelRatio = 1.0);

    // A picture of the application style's set at that size (logical
    // pixels), scaled up when the style has it only smaller, so that every
    // button shows the same size. Made once for each style, picture and size
    // and kept in the program's picture cache (platform/runtime/PictureCache.h):
    // the same one comes back (its pixmap the same cacheKey). The user
    // interface's thread only.
    static QIcon StandardPicture(QStyle::StandardPixmap picture, QSize size);

    // The faces a painted button shows (null images when it was never
    // painted).
    static QImage NormalPicture(const QAbstractButton* button);
    static QImage PressedPicture(const QAbstractButton* button);

private:
    QPointer<QWidget> m_canvas;
};
