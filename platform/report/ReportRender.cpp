// Page layout and painting of a report.
//
// Layout runs in device-independent units (kUnitsPerInch) with fonts sized
// in pixels of those units, so that the page breaks are the same on the
// screen preview, the printer and the PDF file; painting scales to the
// device's resolution.

#include "platform/report/ReportImpl.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace {

constexpr double kUnitsPerInch = 1200.0;
constexpr double kCellPadX = 0.08;  // cm
constexpr double kCellPadY = 0.04;  // cm
constexpr double kLineWidth = 0.015;  // cm
constexpr double kMinTextScale = 0.6;  // the smallest a fitted text gets
// The smallest a figure gets: half its font (5 points of a 10-point
// table), still read without a glass. A figure wider even so is printed as
// "#" marks across its cell, as spreadsheets do: a figure with fewer digits
// would read as another amount.
constexpr double kMinFigureScale = 0.5;

double units(double centimetres)
{
    return centimetres / 2.54 * kUnitsPerInch;
}

QFont layoutFont(const ReportFont& f, double scale = 1.0)
{
    QFont font;
    // Chinese texts need a face that has the Han characters; fontconfig
    // falls back to another one for whatever the first lacks.
    font.setFamilies({QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("AR PL UMing CN"), QStringLiteral("Sans Serif")});
    font.setPixelSize(std::max(1, int(f.point * scale * kUnitsPerInch / 72.0 + 0.5)));
    font.setBold(f.bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

struct Op {
    QRectF rect;
    QString text;
    ReportFont font;
    double fontScale = 1.0;
    Qt::Alignment alignment;
    bool wrap = true;
    bool anywhere = false;  // a word longer than the cell breaks anywhere
    bool figure = false;    // one line, never broken
    QColor fill;
    bool frame = false;
    bool cell = false;  // padded and clipped
};

struct Page {
    std::vector<Op> ops;
};

// Height a text needs in a box of the given width.
struct Measured {
    double height;
    bool anywhere;
};

// What a cell's text is to its layout.
// - A figure: in a column of numbers (a number field, a number format) or a
//   summary, a text that reads wholly as a number ("228.0001",
//   "1,234,567,890.12", "-1.5E-05") or one word that holds a digit, as a
//   number format with text of its own writes it ("¥1,234.00"). It is set
//   on one line, never broken (a figure split over two lines reads as two
//   numbers), smaller where it is too wide, and as "#" marks where it is
//   too wide even at its smallest.
// - A number text: elsewhere, a text that reads wholly as a number (a code,
//   a number a note holds). It is set on one line and smaller as a figure
//   is; too wide even at the smallest, it is a text again, which shows what
//   it holds rather than marks.
// - A text (names, notes, column titles): wraps as its column says.
enum class CellKind { Text, NumberText, Figure };

CellKind cellKind(const QString& text, bool numberColumn)
{
    if (text.isEmpty())
        return CellKind::Text;
    const bool number = Decimal::fromText(text).has_value();
    if (!numberColumn)
        return number ? CellKind::NumberText : CellKind::Text;
    if (number)
        return CellKind::Figure;
    bool digit = false;
    for (const QChar c : text) {
        if (c.isSpace())
            return CellKind::Text;
        digit = digit || c.isDigit();
    }
    return digit ? CellKind::Figure : CellKind::Text;
}

Measured measure(const QString& text, const QFont& font, double width)
{
    const QFontMetricsF fm(font);
    if (text.isEmpty())
        return {fm.height(), false};
    const QRectF bounds(0, 0, std::max(1.0, width), 1e9);
    QRectF r = fm.boundingRect(bounds, Qt::TextWordWrap, text);
    if (r.width() <= width + 0.5)
        return {r.height(), false};
    r = fm.boundingRect(bounds, Qt::TextWrapAnywhere, text);
    return {r.height(), true};
}

class Layouter {
public:
    explicit Layouter(const ReportObject& report) : r(report), def(report.definition())
    {
        const QPageLayout pl = ReportPageLayout(def);
        const QRectF paper = pl.fullRectPoints();
        paperW = paper.width() / 72.0 * kUnitsPerInch;
        paperH = paper.height() / 72.0 * kUnitsPerInch;
        x0 = units(def.margins.left());
        y0 = units(def.margins.top());
        width = std::max(units(1), paperW - x0 - units(def.margins.right()));
        yMax = std::max(y0 + units(1), paperH - units(def.margins.bottom()));
        firstRecord = r.recordCount() > 0 ? 0 : -1;
    }

    std::vector<Page> run()
    {
        if (def.detail.present && def.detail.cards)
            layoutCards();
        else if (def.detail.present && hasVisibleColumns())
            layoutTable();
        else
            newPage();
        layoutFooter();
        return std::move(pages);
    }

private:
    const ReportObject& r;
    const ReportDefinition& def;
    double paperW = 0, paperH = 0, x0 = 0, y0 = 0, width = 0, yMax = 0;
    double y = 0;
    double bodyTop = 0;  // first line below the header on this page
    int firstRecord = -1;
    std::vector<Page> pages;

    // Table geometry.
    std::vector<int> cols;
    std::vector<double> colX, colW;
    std::vector<bool> colNumbers;  // a number field or a number format

    enum class RowKind { Title, Record, Summary };

    bool hasVisibleColumns() const
    {
        for (const ReportColumn& c : def.detail.columns)
            if (c.visible)
                return true;
        return false;
    }

    static double sectionHeight(const ReportSection& s)
    {
        double h = s.height;
        for (const ReportBox& b : s.boxes)
            h = std::max(h, b.top + b.height);
        return units(h);
    }

    void placeBoxes(const QList<ReportBox>& boxes, double top, int record)
    {
        for (const ReportBox& b : boxes) {
            Op op;
            const double w = units(b.width);
            const double x = b.centerHorizontally ? x0 + (width - w) / 2 : x0 + units(b.left);
            op.rect = QRectF(x, top + units(b.top), w, units(b.height));
            op.text = r.boxText(b, record);
            op.font = b.font;
            op.alignment = b.alignment;
            op.wrap = true;
            pages.back().ops.push_back(op);
        }
    }

    void newPage()
    {
        pages.emplace_back();
        y = y0;
        if (!def.header.boxes.isEmpty() || def.header.height > 0) {
            if (pages.size() == 1 || def.header.repeatOnPage) {
                placeBoxes(def.header.boxes, y, firstRecord);
                y += sectionHeight(def.header);
            }
        }
        bodyTop = y;
    }

    void layoutColumns()
    {
        double total = 0;
        for (int i = 0; i < def.detail.columns.size(); ++i)
            if (def.detail.columns[i].visible) {
                cols.push_back(i);
                total += units(def.detail.columns[i].width);
            }
        const double scale = def.detail.fitToWidth && total > 0 ? width / total : 1.0;
        double x = x0;
        for (int i : cols) {
            const ReportColumn& c = def.detail.columns[i];
            const double w = units(c.width) * scale;
            colX.push_back(x);
            colW.push_back(w);
            x += w;
            const int fi = def.fieldIndex(c.field);
            colNumbers.push_back((fi >= 0 && ReportIsNumberType(def.detail.fields[fi].type))
                                 || ReportIsNumberFormat(ReportColumnFormat(def, c)));
        }
    }

    // How a text is set in a cell: the font scale, and whether it wraps.
    struct Fit {
        double scale = 1.0;
        bool wrap = false;
        bool anywhere = false;
        bool figure = false;
        bool marks = false;  // a figure too wide even at its smallest
        double height = 0;   // of the text
    };

    // A figure on one line, in a smaller font where it is too wide for its
    // cell (down to kMinFigureScale), whether the cell may grow or not; as
    // marks, at the table's font, where it is too wide even then.
    Fit fitFigure(const QString& text, double avail) const
    {
        Fit fit;
        fit.figure = true;
        const double wide = QFontMetricsF(layoutFont(def.detail.font)).horizontalAdvance(text);
        if (wide > avail && wide > 0) {
            fit.scale = std::max(kMinFigureScale, avail / wide);
            // Font sizes are whole units, and a face is not quite the same
            // width at every size: step down until it fits.
            for (int i = 0; i < 8 && fit.scale > kMinFigureScale; ++i) {
                const double now = QFontMetricsF(layoutFont(def.detail.font, fit.scale)).horizontalAdvance(text);
                if (now <= avail)
                    break;
                fit.scale = std::max(kMinFigureScale, fit.scale * std::min(avail / now, 0.995));
            }
        }
        if (QFontMetricsF(layoutFont(def.detail.font, fit.scale)).horizontalAdvance(text) > avail) {
            fit.marks = true;
            fit.scale = 1.0;
        }
        fit.height = QFontMetricsF(layoutFont(def.detail.font, fit.scale)).height();
        return fit;
    }

    // As many "#" marks as the table's font sets across the width (one at
    // least: a cell narrower than that shows it cut, still no digit).
    QString figureMarks(double avail) const
    {
        const double mark = QFontMetricsF(layoutFont(def.detail.font)).horizontalAdvance(QLatin1Char('#'));
        const int n = mark > 0 ? int(avail / mark) : 1;
        return QString(std::max(1, n), QLatin1Char('#'));
    }

    static double textWidth(double cellWidth) { return cellWidth - 2 * units(kCellPadX); }

    Fit fitCell(const QString& text, double cellWidth, bool canGrow, CellKind kind) const
    {
        const double avail = textWidth(cellWidth);
        if (kind != CellKind::Text) {
            const Fit fit = fitFigure(text, avail);
            if (!fit.marks || kind == CellKind::Figure)
                return fit;
        }
        Fit fit;
        QFont font = layoutFont(def.detail.font);
        if (def.detail.fitText && !text.isEmpty()) {
            // Texts are first made smaller to stay on one line; only what
            // still does not fit wraps.
            double widest = 0;
            const QFontMetricsF fm(font);
            for (const QString& line : text.split(QLatin1Char('\n')))
                widest = std::max(widest, fm.horizontalAdvance(line));
            if (widest > avail && widest > 0) {
                fit.scale = std::max(kMinTextScale, avail / widest);
                font = layoutFont(def.detail.font, fit.scale);
            }
        }
        fit.wrap = canGrow;
        if (canGrow) {
            const Measured m = measure(text, font, avail);
            fit.anywhere = m.anywhere;
            fit.height = m.height;
        } else {
            fit.height = QFontMetricsF(font).height();
        }
        return fit;
    }

    Fit fitRowCell(const QStringList& texts, size_t k, RowKind kind) const
    {
        const ReportColumn& c = def.detail.columns[cols[k]];
        const bool title = kind == RowKind::Title;
        // A summary is a figure whatever its field holds.
        const bool numbers = !title && (colNumbers[k] || (kind == RowKind::Summary && c.summary != ReportSummary::None));
        const QString& text = texts[int(k)];
        return fitCell(text, colW[k], title || c.canGrow, cellKind(text, numbers));
    }

    // One row of cells: texts per visible column; returns the row's height.
    double rowHeight(const QStringList& texts, RowKind kind) const
    {
        double h = units(def.detail.rowHeight);
        for (size_t k = 0; k < cols.size(); ++k)
            h = std::max(h, fitRowCell(texts, k, kind).height + 2 * units(kCellPadY));
        return h;
    }

    void emitRow(const QStringList& texts, double h, RowKind kind)
    {
        const bool title = kind == RowKind::Title;
        for (size_t k = 0; k < cols.size(); ++k) {
            const ReportColumn& c = def.detail.columns[cols[k]];
            Op op;
            op.rect = QRectF(colX[k], y, colW[k], h);
            const Fit fit = fitRowCell(texts, k, kind);
            op.text = fit.marks ? figureMarks(textWidth(colW[k])) : texts[int(k)];
            op.font = def.detail.font;
            op.alignment = title ? c.titleAlignment : c.alignment;
            op.fill = title ? c.titleBackColor : QColor();
            op.frame = def.detail.borders;
            op.cell = true;
            op.fontScale = fit.scale;
            op.wrap = fit.wrap;
            op.anywhere = fit.anywhere;
            op.figure = fit.figure;
            pages.back().ops.push_back(op);
        }
        y += h;
    }

    QStringList titleTexts() const
    {
        QStringList t;
        for (int i : cols)
            t << def.detail.columns[i].title;
        return t;
    }

    void layoutTable()
    {
        layoutColumns();
        const QStringList titles = titleTexts();
        const double titleH = rowHeight(titles, RowKind::Title);
        newPage();
        emitRow(titles, titleH, RowKind::Title);
        const int n = r.recordCount();
        for (int rec = 0; rec < n; ++rec) {
            QStringList texts;
            for (int i : cols)
                texts << r.cellText(rec, def.detail.columns[i]);
            const double h = rowHeight(texts, RowKind::Record);
            breakIfNeeded(h, titles, titleH);
            emitRow(texts, h, RowKind::Record);
        }
        bool anySummary = false;
        for (int i : cols)
            anySummary = anySummary || def.detail.columns[i].summary != ReportSummary::None;
        if (anySummary) {
            QStringList texts;
            bool captionPlaced = def.detail.summaryCaption.isEmpty();
            for (int i : cols) {
                const ReportColumn& c = def.detail.columns[i];
                if (c.summary == ReportSummary::None && !captionPlaced) {
                    texts << def.detail.summaryCaption;
                    captionPlaced = true;
                } else {
                    texts << r.summaryText(c);
                }
            }
            const double h = rowHeight(texts, RowKind::Summary);
            breakIfNeeded(h, titles, titleH);
            emitRow(texts, h, RowKind::Summary);
        }
    }

    void breakIfNeeded(double h, const QStringList& titles, double titleH)
    {
        const double top = bodyTop + (def.detail.titleRepeat ? titleH : 0);
        if (y + h > yMax && y > top + 0.5) {
            newPage();
            if (def.detail.titleRepeat)
                emitRow(titles, titleH, RowKind::Title);
        }
    }

    void layoutCards()
    {
        newPage();
        double cardH = units(def.detail.cardHeight);
        for (const ReportBox& b : def.detail.cardBoxes)
            cardH = std::max(cardH, units(b.top + b.height));
        const int n = r.recordCount();
        for (int rec = 0; rec < n; ++rec) {
            if (y + cardH > yMax + 0.5 && y > bodyTop + 0.5)
                newPage();
            placeBoxes(def.detail.cardBoxes, y, rec);
            y += cardH;
        }
    }

    void layoutFooter()
    {
        if (def.footer.boxes.isEmpty())
            return;
        const double h = sectionHeight(def.footer);
        if (y + h > yMax + 0.5 && y > bodyTop + 0.5)
            newPage();
        placeBoxes(def.footer.boxes, y, firstRecord);
        y += h;
    }
};

void paintOp(QPainter& p, const Op& op)
{
    if (op.fill.isValid())
        p.fillRect(op.rect, op.fill);
    if (op.frame) {
        p.save();
        QPen pen(Qt::black);
        pen.setWidthF(units(kLineWidth));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(op.rect);
        p.restore();
    }
    if (op.text.isEmpty())
        return;
    p.save();
    QRectF textRect = op.rect;
    if (op.cell) {
        textRect = op.rect.adjusted(units(kCellPadX), units(kCellPadY), -units(kCellPadX), -units(kCellPadY));
        p.setClipRect(op.rect);
    }
    p.setFont(layoutFont(op.font, op.fontScale));
    p.setPen(Qt::black);
    int flags = int(op.alignment);
    if (op.figure) {
        flags |= Qt::TextSingleLine;
    } else if (op.wrap) {
        flags |= op.anywhere ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
    }
    p.drawText(textRect, flags, op.text);
    p.restore();
}

}  // namespace

int ReportPaint(const ReportObject& report, QPainter* painter, QPagedPaintDevice* device)
{
    const std::vector<Page> pages = Layouter(report).run();
    if (!painter || !device)
        return int(pages.size());
    const double scale = device->logicalDpiX() / kUnitsPerInch;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0)
            device->newPage();
        painter->save();
        painter->scale(scale, scale);
        for (const Op& op : pages[i].ops)
            paintOp(*painter, op);
        painter->restore();
    }
    return int(pages.size());
}
