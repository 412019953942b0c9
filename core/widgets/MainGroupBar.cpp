/*
 * Draws the group bar's rows into its buffer. AttachCanvases takes the look: fonts, colours
 * converted from 0x00BBGGRR, and the row and background pictures decoded from bytes. rowRect
 * places each 1-based row at a fixed pitch. DrawItem paints one row with its icon and caption
 * centred together. SelectItem draws the chosen row, shows the buffer and remembers the row, and
 * RedrawAll uses that remembered row to repaint after a resize.
 */
#include "core/widgets/MainGroupBar.h"

#include "platform/text/WinColor.h"

#include <QPainter>

MainGroupBar::MainGroupBar()
    : m_fontAtRest(QStringLiteral("宋体"), 9)
    , m_fontSelected(QStringLiteral("宋体"), 9)
{
}

void MainGroupBar::AttachCanvases(QWidget* canvas, QWidget* buffer, int topOffset, int rowGap,
                                  const QByteArray& rowPictureSelected,
                                  const QByteArray& rowPictureAtRest, int centringInset,
                                  const QFont& fontAtRest, const QFont& fontSelected,
                                  quint32 textColourAtRest, quint32 textColourSelected,
                                  quint32 lineColour, int separatorLine,
                                  const QByteArray& backgroundBitmap)
{
    m_topOffset = topOffset;
    m_rowGap = rowGap;
    m_inset = centringInset;
    m_fontAtRest = fontAtRest;
    m_fontSelected = fontSelected;
    m_textAtRest = FromWinColor(textColourAtRest);
    m_textSelected = FromWinColor(textColourSelected);
    m_lineColour = FromWinColor(lineColour);
    m_separatorLine = separatorLine;
    m_background = QImage::fromData(backgroundBitmap);
    m_rowSelected = QImage::fromData(rowPictureSelected);
    m_rowAtRest = QImage::fromData(rowPictureAtRest);
    // When the selected row picture does not decode, the height is 0, so every row collapses onto
    // topOffset.
    m_rowHeight = m_rowSelected.height();
    attachCanvas(canvas, buffer);
}

QBrush MainGroupBar::background() const
{
    // With no background bitmap, or one that fails to decode, the bar is plain white.
    if (m_background.isNull())
        return QBrush(Qt::white);
    return QBrush(m_background);
}

GroupBarRect MainGroupBar::rowRect(int index) const
{
    GroupBarRect r;
    r.left = 1;
    // Rows count from 1: with height 30, gap 2 and offset 5, row 1 spans 5–35 and row 3 starts at
    // 2*32+5 = 69.
    r.top = (index - 1) * (m_rowHeight + m_rowGap) + m_topOffset;
    r.right = canvasSize().width();
    r.bottom = r.top + m_rowHeight;
    return r;
}

void MainGroupBar::DrawItem(bool selected, const GroupBarItem& item)
{
    // The separator goes at the right edge of the buffer as it is now; the
    // row drawn next covers it where the row is.
    if (m_separatorLine != 0 && !buffer().isNull()) {
        const QSize size = buffer().deviceIndependentSize().toSize();
        QPainter painter(&buffer());
        painter.setPen(m_lineColour);
        painter.drawLine(size.width() - 1, 0, size.width() - 1, size.height());
    }
    fitBuffer();

    const QImage& row = selected ? m_rowSelected : m_rowAtRest;
    const QImage icon = QImage::fromData(selected ? item.iconSelected : item.iconAtRest);
    const QSize iconSize = icon.isNull() ? QSize(0, 0) : icon.size();

    QPainter painter(&buffer());
    if (!row.isNull())
        painter.drawImage(QRect(item.rect.left, item.rect.top, item.rect.right - item.rect.left,
                                row.height()),
                          row);
    painter.setFont(selected ? m_fontSelected : m_fontAtRest);
    painter.setPen(selected ? m_textSelected : m_textAtRest);
    const QFontMetrics metrics = painter.fontMetrics();
    const int captionWidth = metrics.horizontalAdvance(item.caption);
    // Icon and caption are centred as one block within right − inset: right 200, inset 20, icon
    // 16, caption 60 gives 90 − 38 = 52.
    const int x0 = int((item.rect.right - m_inset) / 2.0
                       - (iconSize.width() + captionWidth) / 2.0);
    if (!icon.isNull())
        painter.drawImage(x0 - 3, item.rect.top + (m_rowHeight - iconSize.height()) / 2, icon);
    drawTextAt(painter, x0 + iconSize.width(),
               int(item.rect.top + (item.rect.bottom - item.rect.top) / 2.0
                   - metrics.height() / 2.0),
               item.caption);
}

int MainGroupBar::SelectItem(std::optional<int> index, bool selectedLook)
{
    // An index missing or outside 0..item count falls back to the row last selected.
    const int wanted = index && *index >= 0 && *index <= m_items.size() ? *index : m_selected;
    const int row = validIndex(wanted);
    if (row == 0) {
        Present();
        return 0;
    }
    DrawItem(selectedLook, m_items[row - 1]);
    Present();
    // Only set after a row was drawn, so a failed choice keeps the earlier selection.
    m_selected = row;
    return row;
}

void MainGroupBar::RedrawAll()
{
    for (const GroupBarItem& item : std::as_const(m_items))
        DrawItem(false, item);
    // nullopt makes SelectItem redraw the remembered row in its selected look over the at-rest
    // pass.
    SelectItem(std::nullopt, true);
}
