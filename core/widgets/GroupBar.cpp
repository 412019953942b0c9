/*
 * Holds a bar's rows, its selection and an off-screen buffer sized to the placeholder widget.
 * Subclasses lay rows out through rowRect and draw them into the buffer through DrawItem and
 * afterRows. Present hands the buffer to a GroupBarCanvas, a child widget that covers the
 * placeholder and paints the image over the background. The canvas follows the placeholder's
 * resizes and passes its left-button presses to the press handler. attachCanvas comes first, then
 * SetItems; HitTest runs on each press.
 */
#include "core/widgets/GroupBar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

GroupBarCanvas::GroupBarCanvas(QWidget* placeholder)
    : QWidget(placeholder)
{
    setObjectName(QStringLiteral("wbGroupBarCanvas"));
    // Presses pass through this widget to the placeholder, where eventFilter catches them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // paintEvent fills the whole rectangle before drawing, so nothing behind needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(placeholder->rect());
    placeholder->installEventFilter(this);
    show();
}

void GroupBarCanvas::present(const QImage& image)
{
    // A hidden placeholder reports its resizes only when shown.
    if (parentWidget() && geometry() != parentWidget()->rect())
        setGeometry(parentWidget()->rect());
    m_presented = image;
    update();
}

void GroupBarCanvas::setBackground(const QBrush& brush)
{
    m_background = brush;
    update();
}

void GroupBarCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    if (!m_presented.isNull())
        painter.drawImage(0, 0, m_presented);
}

bool GroupBarCanvas::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != parent())
        return false;
    if (event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_handler) {
            // A copy: the handler may close the window and take this widget.
            const GroupBar::PressHandler handler = m_handler;
            const QPoint at = mouse->position().toPoint();
            handler(at.x(), at.y());
            // Returning true consumes the press, so the placeholder never sees it.
            return true;
        }
    }
    return false;
}

GroupBar::~GroupBar() = default;

QWidget* GroupBar::barWidget() const
{
    return m_view;
}

QImage GroupBar::presentedImage() const
{
    return m_view ? m_view->presented() : QImage();
}

void GroupBar::attachCanvas(QWidget* canvas, QWidget* buffer)
{
    if (buffer && buffer != canvas)
        buffer->hide();
    m_canvas = canvas;
    m_buffer = QImage();
    if (!canvas) {
        m_view = nullptr;
        return;
    }
    // Only direct children are searched, so attaching to the same placeholder again reuses its
    // canvas instead of stacking a new one.
    auto* view = canvas->findChild<GroupBarCanvas*>(QString(), Qt::FindDirectChildrenOnly);
    if (!view)
        view = new GroupBarCanvas(canvas);
    // A canvas left behind on another placeholder is deleted once control returns to the event
    // loop.
    if (m_view && m_view != view)
        m_view->deleteLater();
    m_view = view;
    // The buffer was just reset, so the image shown before is cleared too.
    m_view->present(QImage());
    m_view->setBackground(background());
    if (m_pendingHandler) {
        m_view->setPressHandler(std::move(m_pendingHandler));
        m_pendingHandler = nullptr;
    }
}

void GroupBar::setPressHandler(PressHandler handler)
{
    if (m_view)
        m_view->setPressHandler(std::move(handler));
    else
        m_pendingHandler = std::move(handler);
}

QSize GroupBar::canvasSize() const
{
    return m_canvas ? m_canvas->size() : QSize(0, 0);
}

void GroupBar::fitBuffer()
{
    const QSize size = canvasSize();
    if (!m_buffer.isNull() && m_buffer.deviceIndependentSize().toSize() == size)
        return;
    const qreal dpr = m_canvas ? m_canvas->devicePixelRatioF() : 1.0;
    // A zero-size canvas still gets a 1x1 image, so the buffer is never null after this.
    QImage resized(qMax(1, qRound(size.width() * dpr)), qMax(1, qRound(size.height() * dpr)),
                   QImage::Format_RGB32);
    resized.setDevicePixelRatio(dpr);
    QPainter painter(&resized);
    // Old content is copied in at the top-left: growing keeps drawn rows, shrinking crops them.
    painter.fillRect(QRect(QPoint(0, 0), size), background());
    if (!m_buffer.isNull())
        painter.drawImage(0, 0, m_buffer);
    painter.end();
    m_buffer = resized;
}

void GroupBar::drawTextAt(QPainter& painter, int x, int y, const QString& text)
{
    painter.drawText(x, y + painter.fontMetrics().ascent(), text);
}

int GroupBar::validIndex(int index) const
{
    // With 3 rows, 3 stays 3 while 0 and 4 become 0.
    return index >= 1 && index <= m_items.size() ? index : 0;
}

void GroupBar::SetItems(const QList<GroupBarItem>& items)
{
    m_items = items;
    int lastTop = 0;
    for (int i = 1; i <= m_items.size(); ++i) {
        GroupBarItem& item = m_items[i - 1];
        // A row without a caption still uses up its place.
        if (item.caption.isEmpty())
            continue;
        item.rect = rowRect(i);
        DrawItem(false, item);
        lastTop = item.rect.top;
    }
    afterRows(lastTop);
    Present();
}

void GroupBar::Present()
{
    if (m_view && !m_buffer.isNull())
        m_view->present(m_buffer);
}

void GroupBar::HitTest(int x, int y)
{
    m_hit = 0;
    int found = 0;
    for (int i = 1; i <= m_items.size(); ++i) {
        // The first matching row wins. Rows with zero rectangles never match.
        if (m_items[i - 1].rect.strictlyContains(x, y)) {
            found = i;
            break;
        }
    }
    if (found == 0)
        return;
    // A click on the row already selected only records the hit and redraws nothing.
    if (found == m_selected) {
        m_hit = found;
        return;
    }
    // The old row is drawn at rest and shown before the new one is drawn selected.
    if (const int previous = validIndex(m_selected)) {
        DrawItem(false, m_items[previous - 1]);
        Present();
    }
    m_hit = m_selected = found;
    DrawItem(true, m_items[found - 1]);
    Present();
}

QString GroupBar::SelectedCaption() const
{
    // Reads m_hit, so a row chosen only through SelectItem yields an empty caption.
    return validIndex(m_hit) ? m_items[m_hit - 1].caption : QString();
}

QString GroupBar::SelectedId() const
{
    return validIndex(m_hit) ? m_items[m_hit - 1].id : QString();
}

void GroupBar::ResetSelection()
{
    m_selected = 0;
    m_hit = 0;
}
