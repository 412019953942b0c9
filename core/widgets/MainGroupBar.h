#pragma once
// The warehouse main window's group bar: rows drawn from two row pictures
// (selected and at rest) with an icon and a caption centred on each, a gap
// between rows, a separator line at the right edge and a tiled background.

#include "core/widgets/GroupBar.h"

#include <QColor>
#include <QFont>

class MainGroupBar : public GroupBar {
public:
    MainGroupBar();

    // Attaches the bar to its placeholder and takes its look. Colours are
    // 0x00BBGGRR; the row height is the height of the selected row picture.
    // `buffer`, when the template has one, is only hidden.
    void AttachCanvases(QWidget* canvas, QWidget* buffer, int topOffset, int rowGap,
                        const QByteArray& rowPictureSelected, const QByteArray& rowPictureAtRest,
                        int centringInset, const QFont& fontAtRest, const QFont& fontSelected,
                        quint32 textColourAtRest, quint32 textColourSelected, quint32 lineColour,
                        int separatorLine, const QByteArray& backgroundBitmap);

    void DrawItem(bool selected, const GroupBarItem& item) override;
    // With no row to draw it only shows the buffer again.
    int SelectItem(std::optional<int> index = std::nullopt, bool selectedLook = true) override;
    // Draws every row at rest and the selected one selected, at the places
    // they already have (after the window was resized).
    void RedrawAll();

    int rowHeight() const { return m_rowHeight; }

protected:
    GroupBarRect rowRect(int index) const override;
    QBrush background() const override;

private:
    int m_rowHeight = 0;
    int m_topOffset = 0;
    int m_rowGap = 0;
    int m_inset = 0;
    QFont m_fontAtRest;
    QFont m_fontSelected;
    QColor m_textAtRest;
    QColor m_textSelected;
    QColor m_lineColour;
    int m_separatorLine = 0;
    QImage m_background;
    QImage m_rowSelected;
    QImage m_rowAtRest;
};
