#include "core/widgets/ButtonPainter.h"

#include "platform/runtime/PictureCache.h"
#include "platform/text/WinColor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <array>

namespace {

// Sits on a painted button and draws its faces in place of the style's look:
// the pressed face while the button is held down, a greyed face while it is
// disabled, the resting face otherwise (hover included).
class FaceHolder : public QObject {
public:
    explicit FaceHolder(QAbstractButton* button)
        : QObject(button), m_button(button)
    {
        button->installEventFilter(this);
    }

    void setFaces(const ButtonPainter::Faces& faces)
    {
        m_faces = faces;
        m_disabled = QPixmap();
    }
    const ButtonPainter::Faces& faces() const { return m_faces; }

    static FaceHolder* of(const QAbstractButton* button)
    {
        if (!button)
            return nullptr;
        // Found by type, not by name: a window's controls have names of
        // their own, and two painted buttons must not share one.
        for (QObject* child : button->children())
            if (auto* holder = dynamic_cast<FaceHolder*>(child))
                return holder;
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_button || event->type() != QEvent::Paint || m_faces.normal.isNull())
            return false;
        QPainter painter(m_button);
        if (!m_button->isEnabled()) {
            painter.drawPixmap(0, 0, disabledFace());
        } else if (m_button->isDown()) {
            painter.drawImage(0, 0, m_faces.pressed);
        } else {
            painter.drawImage(0, 0, m_faces.normal);
        }
        return true;
    }

private:
    QPixmap disabledFace()
    {
        if (m_disabled.isNull()) {
            QStyleOption option;
            option.initFrom(m_button);
            m_disabled = m_button->style()->generatedIconPixmap(
                QIcon::Disabled, QPixmap::fromImage(m_faces.normal), &option);
        }
        return m_disabled;
    }

    QAbstractButton* m_button;
    ButtonPainter::Faces m_faces;
    QPixmap m_disabled;
};

QColor blend(const QColor& a, const QColor& b, double fraction)
{
    auto channel = [fraction](int first, int second) {
        return int(first + fraction * (second - first));
    };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

// Vertical gradient through the colours from the top row to the bottom one:
// the height is cut into (count - 1) equal parts, each a linear blend from one
// colour to the next; rows past the last part take the last colour.
void fillGradient(QPainter& painter, const QRect& area, const QList<QColor>& colours)
{
    const int parts = int(colours.size()) - 1;
    const int rows = area.height();
    const int partRows = parts > 0 ? rows / parts : 0;
    for (int row = 0; row < rows; ++row) {
        QColor colour = colours.last();
        if (partRows > 0) {
            const int part = row / partRows;
            if (part < parts) {
                const double fraction = double(row - part * partRows) / partRows;
                colour = blend(colours[part], colours[part + 1], fraction);
            }
        }
        painter.fillRect(QRect(area.left(), area.top() + row, area.width(), 1), colour);
    }
}

// The colours a face is painted in, unset ones at their defaults: border,
// text, colours 1 to 3.
std::array<quint32, 5> faceColours(const ButtonColors& colors)
{
    return {colors.border.value_or(ButtonPainter::kDefaultBorder), colors.text.value_or(ButtonPainter::kDefaultText),
            colors.color1.value_or(ButtonPainter::kDefaultColor1),
            colors.color2.value_or(ButtonPainter::kDefaultColor2),
            colors.color3.value_or(ButtonPainter::kDefaultColor3)};
}

bool paintsFaces(int style)
{
    return style == ButtonPainter::kStyleGradient || style == ButtonPainter::kStyleFlat;
}

// One face, at rest or pressed, in a style that paints faces.
QImage renderFace(QSize size, const QString& caption, const QImage& icon, const QFont& font,
                  const std::array<quint32, 5>& colours, int style, bool pressed, qreal devicePixelRatio)
{
    const QColor border = FromWinColor(colours[0]);
    const QColor text = FromWinColor(colours[1]);
    const QColor c1 = FromWinColor(colours[2]);
    const QColor c2 = FromWinColor(colours[3]);
    const QColor c3 = FromWinColor(colours[4]);
    QList<QColor> fill;
    if (style == ButtonPainter::kStyleGradient)
        // At rest the light colour 3 is on top; pressed, the face turns over.
        fill = pressed ? QList<QColor>{c1, c2, c3} : QList<QColor>{c3, c2, c1};
    else
        fill = {pressed ? c2 : c1};

    const int w = size.width();
    const int h = size.height();
    QImage image(qMax(1, qRound(w * devicePixelRatio)), qMax(1, qRound(h * devicePixelRatio)),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::white);

    QPainter painter(&image);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, w - 1, h - 1);

    const QRect inside(1, 1, w - 2, h - 2);
    if (fill.size() == 1)
        painter.fillRect(inside, fill.first());
    else
        fillGradient(painter, inside, fill);

    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    const QSize iconSize = icon.isNull() ? QSize(0, 0) : icon.deviceIndependentSize().toSize();
    const int textWidth = metrics.horizontalAdvance(caption);
    const int textHeight = metrics.height();
    const int x0 = int(w / 2.0 - (iconSize.width() + textWidth) / 2.0);
    if (!icon.isNull())
        painter.drawImage(x0 - 3, (h - iconSize.height()) / 2, icon);
    painter.setPen(text);
    painter.drawText(x0 + iconSize.width(), int(h / 2.0 - textHeight / 2.0) + metrics.ascent(),
                     caption);
    return image;
}

} // namespace

ButtonColors ButtonColors::Olive()
{
    ButtonColors c;
    c.border = 0xB4A791;
    c.color1 = 0xE7E7CD;
    c.color2 = 0xD0D09D;
    c.color3 = 0xFDFAEA;
    c.style = ButtonPainter::kStyleGradient;
    return c;
}

ButtonColors ButtonColors::Flat()
{
    ButtonColors c;
    c.border = 0xFFCF9B;
    c.text = 0x454545;
    c.color1 = 0xFFF5EC;
    c.color2 = 0xFFFFFF;
    c.style = ButtonPainter::kStyleFlat;
    return c;
}

void ButtonPainter::AttachCanvas(QWidget* canvas)
{
    m_canvas = canvas;
}

std::optional<ButtonPainter::Faces> ButtonPainter::RenderFaces(QSize size, const QString& caption,
                                                                const QImage& icon,
                                                                const QFont& font,
                                                                const ButtonColors& colors,
                                                                qreal devicePixelRatio)
{
    const int style = colors.style.value_or(kStyleGradient);
    if (!paintsFaces(style))
        return std::nullopt;
    const std::array<quint32, 5> colours = faceColours(colors);
    return Faces{renderFace(size, caption, icon, font, colours, style, false, devicePixelRatio),
                 renderFace(size, caption, icon, font, colours, style, true, devicePixelRatio)};
}

QIcon ButtonPainter::StandardPicture(QStyle::StandardPixmap picture, QSize size)
{
    QStyle* style = QApplication::style();
    PictureKey key("standard picture");
    // The style takes many of its pictures from the icon theme.
    key << style->name() << QIcon::themeName() << int(picture) << size << qApp->devicePixelRatio();
    return PictureCache::program().icon(key, [&] {
        QPixmap pixmap = style->standardIcon(picture).pixmap(size);
        if (pixmap.deviceIndependentSize().toSize() != size)
            pixmap = pixmap.scaled(size * pixmap.devicePixelRatio(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return QIcon(pixmap);
    });
}

void ButtonPainter::PaintButton(QAbstractButton* button, const QString& caption,
                                const ButtonColors& colors) const
{
    const int style = colors.style.value_or(kStyleGradient);
    if (!button || !paintsFaces(style))
        return;
    const qreal dpr = button->devicePixelRatioF();

    // The icon comes from the button's own icon, never from a face painted
    // before, so painting a button again (with another caption) gives a clean
    // face.
    QImage icon;
    const QIcon buttonIcon = button->icon();
    if (!buttonIcon.isNull()) {
        const QSize iconSize = buttonIcon.actualSize(button->iconSize());
        icon = buttonIcon.pixmap(iconSize, dpr).toImage();
    }

    const QString text = caption.isEmpty() ? button->text() : caption;
    const QSize size = button->size();
    const QFont font = button->font();
    const std::array<quint32, 5> colours = faceColours(colors);
    // A window opened again shows the faces its buttons had, without
    // drawing them again. What the two faces share is written (and the icon
    // read) once.
    PictureKey shared("button face parts");
    shared << size << text << icon << font << style << dpr;
    for (const quint32 colour : colours)
        shared << colour;
    auto face = [&](bool pressed) {
        PictureKey key("button face");
        key << shared.bytes() << pressed;
        return PictureCache::program().image(
            key, [&] { return renderFace(size, text, icon, font, colours, style, pressed, dpr); });
    };

    FaceHolder* holder = FaceHolder::of(button);
    if (!holder)
        holder = new FaceHolder(button);
    holder->setFaces({face(false), face(true)});
    button->update();
}

QImage ButtonPainter::NormalPicture(const QAbstractButton* button)
{
    const FaceHolder* holder = FaceHolder::of(button);
    return holder ? holder->faces().normal : QImage();
}

QImage ButtonPainter::PressedPicture(const QAbstractButton* button)
{
    const FaceHolder* holder = FaceHolder::of(button);
    return holder ? holder->faces().pressed : QImage();
}
