/*
 * Draws the base-data bar's rows into the buffer that GroupBar keeps off screen. Rows are stacked
 * 34 pixels apart, starting one pixel down. Each row is a strip image stretched across the row,
 * dark when selected and light at rest, with its caption centred on it. After SetItems has drawn
 * the rows, afterRows carries the light strip down to the foot of the canvas. SelectItem redraws
 * one row and presents it.
 */
#include "core/widgets/BaseDataGroupBar.h"

#include <QPainter>

const QImage& BaseDataGroupBar::strip(bool selected)
{
    static const QImage selectedStrip(QStringLiteral(":/resources/drawn/basedata-strip-selected.png"));
    static const QImage restStrip(QStringLiteral(":/resources/drawn/basedata-strip-rest.png"));
    return selected ? selectedStrip : restStrip;
}

void BaseDataGroupBar::AttachCanvases(QWidget* canvas, QWidget* buffer)
{
    attachCanvas(canvas, buffer);
}

QBrush BaseDataGroupBar::background() const
{
    return QBrush(Qt::white);
}

GroupBarRect BaseDataGroupBar::rowRect(int index) const
{
    GroupBarRect r;
    r.left = 1;
    // Row 1 spans top 1 to bottom 34 and row 2 spans 35 to 68; edge pixels fail strictlyContains.
    r.top = (index - 1) * kRowPitch + 1;
    r.right = canvasSize().width() - 1;
    r.bottom = r.top + kRowPitch - 1;
    return r;
}

void BaseDataGroupBar::DrawItem(bool selected, const GroupBarItem& item)
{
    fitBuffer();
    const QImage& picture = strip(selected);
    QPainter painter(&buffer());
    // The strip is drawn at the picture's own height, not at the row's height.
    painter.drawImage(QRect(item.rect.left, item.rect.top, item.rect.right - item.rect.left,
                            picture.height()),
                      picture);
    painter.setFont(canvas() ? canvas()->font() : QFont());
    painter.setPen(selected ? QColor(255, 255, 255) : QColor(0, 0, 0));
    const int textWidth = painter.fontMetrics().horizontalAdvance(item.caption);
    // The caption is centred on half of rect.right rather than on the midpoint of left and right,
    // and sits 11 pixels below the row's top.
    drawTextAt(painter, int(item.rect.right / 2.0 - textWidth / 2.0), item.rect.top + 11,
               item.caption);
}

void BaseDataGroupBar::afterRows(int lastTop)
{
    // The light strip carries on below the last row to the foot of the bar.
    fitBuffer();
    const QSize size = canvasSize();
    // With lastTop 35 and a canvas 200 high, the strip starts at 69 and is 200 - 70 = 130 pixels
    // high.
    const int height = size.height() - (lastTop + kRowPitch + 1);
    if (height <= 0 || size.width() <= 2)
        return;
    QPainter painter(&buffer());
    painter.drawImage(QRect(1, lastTop + kRowPitch, size.width() - 2, height), strip(false));
}

int BaseDataGroupBar::SelectItem(std::optional<int> index, bool selectedLook)
{
    // An index from 0 to the row count is taken; anything else falls back to m_selected. Index 0
    // then fails validIndex, so nothing is drawn and 0 is returned.
    const int wanted = index && *index >= 0 && *index <= m_items.size() ? *index : m_selected;
    const int row = validIndex(wanted);
    if (row == 0)
        return 0;
    DrawItem(selectedLook, m_items[row - 1]);
    Present();
    m_selected = row;
    return row;
}

GroupBarRect BaseDataGroupBar::SelectedItemRect() const
{
    return validIndex(m_selected) ? m_items[m_selected - 1].rect : GroupBarRect();
}
