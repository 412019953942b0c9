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
// table), still read without a glass. A figure that is wider even so is
// clipped, never broken: see paintOp.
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
    bool overflow = false;  // a figure wider than its cell at its smallest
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

// Whether a cell's text is a figure, set on one line and never broken (a
// figure split over two lines reads as two numbers): a text that reads
// wholly as a number ("228.0001", "1,234,567,890.12", "-1.5E-05"), or, in
// a column of numbers, any one word that holds a digit, as a number format
// with text of its own writes it ("¥1,234.00"). Other texts (names,
// notes, column titles) wrap as before.
bool isFigure(const QString& text, bool numberColumn)
{
    if (text.isEmpty())
        return false;
    if (Decimal::fromText(text))
        return true;
    if (!numberColumn)
        return false;
    bool digit = false;
    for (const QChar c : text) {
        if (c.isSpace())
            return false;
        digit = digit || c.isDigit();
    }
    return digit;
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
        bool overflow = false;
        double height = 0;  // of the text
    };

    // A figure on one line, in a smaller font where it is too wide for its
    // cell (down to kMinFigureScale), whether the cell may grow or not.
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
        const QFontMetricsF fm(layoutFont(def.detail.font, fit.scale));
        fit.overflow = fm.horizontalAdvance(text) > avail;
        fit.height = fm.height();
        return fit;
    }

    Fit fitCell(const QString& text, double cellWidth, bool canGrow, bool figure) const
    {
        const double avail = cellWidth - 2 * units(kCellPadX);
        if (figure)
            return fitFigure(text, avail);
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
        return fitCell(text, colW[k], title || c.canGrow, isFigure(text, numbers));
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
            op.text = texts[int(k)];
            op.font = def.detail.font;
            op.alignment = title ? c.titleAlignment : c.alignment;
            op.fill = title ? c.titleBackColor : QColor();
            op.frame = def.detail.borders;
            op.cell = true;
            const Fit fit = fitRowCell(texts, k, kind);
            op.fontScale = fit.scale;
            op.wrap = fit.wrap;
            op.anywhere = fit.anywhere;
            op.figure = fit.figure;
            op.overflow = fit.overflow;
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
        // A figure too wide even at its smallest starts at the cell's left
        // and is cut at its right edge: the leading digits, which give its
        // size, stay, and the broken grouping or missing decimals show that
        // it is cut. Cut at the left it would read as a smaller number.
        if (op.overflow)
            flags = (flags & ~int(Qt::AlignHorizontal_Mask)) | Qt::AlignLeft;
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
