#pragma once
// What the two drawn group bars share: a vertical list of selectable rows
// drawn by the program over a placeholder widget of a window. Rows are
// drawn into an off-screen buffer first and only then shown (Present), so the
// user never sees a half-drawn bar. A click selects the row under the point;
// the window then asks for the selected row's caption or identifier.
//
// A bar object outlives its windows: each time its window opens, the window
// attaches the bar to its placeholder again. The drawn widget is a child of
// the placeholder and goes with it.

#include <QBrush>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// A row's place on the canvas; a point hits it only strictly inside.
struct GroupBarRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool strictlyContains(int x, int y) const
    {
        return left < x && x < right && top < y && y < bottom;
    }
    bool isNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool operator==(const GroupBarRect&) const = default;
};

// One row. The rectangle of a row with a caption is computed by SetItems;
// a row without a caption keeps the rectangle it was given (zero: never hit).
struct GroupBarItem {
    GroupBarRect rect;
    QString id;
    QString caption;
    // Picture bytes of the row's icons; only the main window's bar draws them.
    QByteArray iconAtRest;
    QByteArray iconSelected;
};

class GroupBarCanvas;

class GroupBar {
public:
    // Left-button press on the bar, in canvas pixels.
    using PressHandler = std::function<void(int x, int y)>;

    virtual ~GroupBar();
    GroupBar(const GroupBar&) = delete;
    GroupBar& operator=(const GroupBar&) = delete;

    // Replaces the rows, lays them out, draws them all at rest and shows
    // them. The selected row number is kept.
    void SetItems(const QList<GroupBarItem>& items);
    // Draws one row into the buffer, selected or at rest; shows nothing.
    virtual void DrawItem(bool selected, const GroupBarItem& item) = 0;
    // Shows the buffer.
    void Present();
    // Finds the first row strictly around the point and selects it; a point
    // on no row changes nothing.
    void HitTest(int x, int y);
    // The caption and identifier of the row found by the last hit test;
    // empty when the last hit test found none (or none was made since the
    // last reset), even if SelectItem has selected a row.
    QString SelectedCaption() const;
    QString SelectedId() const;
    // Draws row `index` (1-based) with the given look, shows it and makes it
    // the selected row; its number. Without an index, or with one beyond the
    // rows, the selected row is drawn again. The row selected before is not
    // redrawn.
    virtual int SelectItem(std::optional<int> index = std::nullopt, bool selectedLook = true) = 0;
    // Forgets the selection and the last hit; draws nothing.
    void ResetSelection();

    // Called on every left-button press on the canvas the bar is attached
    // to; the window hit-tests there. It belongs to that canvas and goes with
    // it; set before any canvas is attached, it waits for the next one.
    void setPressHandler(PressHandler handler);

    // The placeholder the bar is attached to, and the drawn widget over it.
    QWidget* canvas() const { return m_canvas; }
    QWidget* barWidget() const;

    int selectedIndex() const { return m_selected; }
    int hitIndex() const { return m_hit; }
    const QList<GroupBarItem>& items() const { return m_items; }
    // What Present last showed.
    QImage presentedImage() const;

protected:
    GroupBar() = default;

    // Puts the drawn widget over the placeholder (reusing the one already
    // there) and starts a fresh buffer. A buffer widget of the template is
    // only hidden: the buffer is an off-screen image.
    void attachCanvas(QWidget* canvas, QWidget* buffer);

    // The rectangle of row `index` (1-based) when it has a caption.
    virtual GroupBarRect rowRect(int index) const = 0;
    // Drawn after the rows by SetItems; lastTop is the top of the last row
    // drawn, 0 when none was.
    virtual void afterRows(int lastTop) { Q_UNUSED(lastTop); }
    // What the buffer and the canvas show where nothing is drawn.
    virtual QBrush background() const = 0;
    // Number of a drawable row, 0 when it is out of range.
    int validIndex(int index) const;

    QSize canvasSize() const;
    // Sizes the buffer to the canvas, keeping what is drawn.
    void fitBuffer();
    QImage& buffer() { return m_buffer; }
    // Draws `text` with its top-left corner at (x, y).
    static void drawTextAt(QPainter& painter, int x, int y, const QString& text);

    QList<GroupBarItem> m_items;
    int m_selected = 0;
    int m_hit = 0;

private:
    QPointer<QWidget> m_canvas;
    QPointer<GroupBarCanvas> m_view;
    QImage m_buffer;
    PressHandler m_pendingHandler;
};

// The widget that shows a bar: a child of the placeholder covering it, drawn
// from the image the bar last presented. Presses go to the placeholder (so a
// click on the placeholder is a click on the bar) and reach the handler.
class GroupBarCanvas : public QWidget {
    Q_OBJECT
public:
    explicit GroupBarCanvas(QWidget* placeholder);

    void present(const QImage& image);
    QImage presented() const { return m_presented; }
    void setBackground(const QBrush& brush);
    void setPressHandler(GroupBar::PressHandler handler) { m_handler = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QImage m_presented;
    QBrush m_background;
    GroupBar::PressHandler m_handler;
};
