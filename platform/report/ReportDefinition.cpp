/*
 * Turns a report layout into its JSON template form and back, and checks that its sizes and counts
 * stay within bounds. toFileText wraps toJson in an indented JSON document. fromFileText parses
 * the bytes and passes the object to fromJson, which works in four steps: it checks the format
 * name and version, counts columns, fields, parameters and boxes before building anything, reads
 * each part with a default for each missing key, and finally passes the result through
 * ReportSizeFault before writing to out. The helpers in the anonymous namespace pair each enum,
 * alignment, font, box and section with a writer and a reader. Some of these pairs share a name
 * table. Each fault comes back as a message for the user, and an empty string means no fault.
 */
#include "platform/report/ReportDefinition.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

// toJson writes this name and fromJson requires it exactly. fromJson accepts any version up to
// kFormatVersion, and a missing version reads as 0, so it passes.
const char* const kFormatName = "warebook-report";
constexpr int kFormatVersion = 1;

struct NamedPageSize {
    const char* name;
    QPageSize::PageSizeId id;
};
// These are the only page sizes a template can name. ReportPageSizes returns them in this order,
// and ReportPageSizeName falls back to A4 for any other size.
const NamedPageSize kPageSizes[] = {
    {"A3", QPageSize::A3}, {"A4", QPageSize::A4}, {"A5", QPageSize::A5},
    {"B5", QPageSize::B5}, {"Letter", QPageSize::Letter}, {"Legal", QPageSize::Legal},
};


// The match ignores case, so "a4" and "LETTER" are both found. *id is written only on a match, so
// on false the caller's value stays as it was.
bool pageSizeFromName(const QString& name, QPageSize::PageSizeId* id)
{
    for (const auto& p : kPageSizes)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) {
            *id = p.id;
            return true;
        }
    return false;
}

// "center", "right", "top-left", "bottom-right": vertical part optional
// (middle when left out).
QString alignmentName(Qt::Alignment a)
{
    // When several horizontal flags are set, right beats center and left is the default. A middle
    // vertical part is left out of the name, so AlignCenter gives "center" and AlignLeft|AlignTop
    // gives "top-left".
    QString h = (a & Qt::AlignRight) ? QStringLiteral("right")
              : (a & Qt::AlignHCenter) ? QStringLiteral("center")
                                       : QStringLiteral("left");
    if (a & Qt::AlignTop)
        return QStringLiteral("top-") + h;
    if (a & Qt::AlignBottom)
        return QStringLiteral("bottom-") + h;
    return h;
}

// The parts may come in any order, and a later part overrides an earlier one on the same axis. An
// axis that is not named becomes left or middle, not the fallback's value. For example,
// "right-top" gives AlignTop|AlignRight. One unknown word returns the whole fallback. Because
// empty parts are skipped, "-" gives middle-left, not the fallback.
Qt::Alignment alignmentFromName(const QString& text, Qt::Alignment fallback)
{
    if (text.isEmpty())
        return fallback;
    Qt::Alignment v = Qt::AlignVCenter;
    Qt::Alignment h = Qt::AlignLeft;
    const QStringList parts = text.toLower().split(QLatin1Char('-'), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        if (p == QLatin1String("top")) v = Qt::AlignTop;
        else if (p == QLatin1String("bottom")) v = Qt::AlignBottom;
        else if (p == QLatin1String("middle")) v = Qt::AlignVCenter;
        else if (p == QLatin1String("left")) h = Qt::AlignLeft;
        else if (p == QLatin1String("center")) h = Qt::AlignHCenter;
        else if (p == QLatin1String("right")) h = Qt::AlignRight;
        else return fallback;
    }
    return v | h;
}

struct NamedType {
    const char* name;
    ReportFieldType type;
};
// typeName and typeFromName share this table. A name that is not in it reads back as Text.
const NamedType kTypes[] = {
    {"text", ReportFieldType::Text}, {"integer", ReportFieldType::Integer},
    {"float", ReportFieldType::Float}, {"currency", ReportFieldType::Currency},
    {"boolean", ReportFieldType::Boolean}, {"datetime", ReportFieldType::DateTime},
};

// A value missing from kTypes is written as "text", which typeFromName reads back as Text.
QString typeName(ReportFieldType t)
{
    for (const auto& n : kTypes)
        if (n.type == t)
            return QString::fromLatin1(n.name);
    return QStringLiteral("text");
}

ReportFieldType typeFromName(const QString& name)
{
    for (const auto& n : kTypes)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.type;
    return ReportFieldType::Text;
}

// None gives an empty string. toJson only calls this for a column whose summary is not None, so an
// empty summary is never written.
QString summaryName(ReportSummary s)
{
    switch (s) {
    case ReportSummary::Sum: return QStringLiteral("sum");
    case ReportSummary::Count: return QStringLiteral("count");
    case ReportSummary::Average: return QStringLiteral("average");
    case ReportSummary::None: break;
    }
    return QString();
}

// The name is lower-cased first, so "SUM" gives Sum. A missing or unknown name gives None.
ReportSummary summaryFromName(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("sum")) return ReportSummary::Sum;
    if (n == QLatin1String("count")) return ReportSummary::Count;
    if (n == QLatin1String("average")) return ReportSummary::Average;
    return ReportSummary::None;
}

// bold is written only when it is true. fontFromJson reads a missing bold as false, so both values
// survive a round trip.
QJsonObject fontToJson(const ReportFont& f)
{
    QJsonObject o;
    o[QStringLiteral("point")] = f.point;
    if (f.bold)
        o[QStringLiteral("bold")] = true;
    return o;
}

// If the value is not an object, the whole fallback is returned. If it is an object, a missing
// point takes the fallback's point, but a missing bold is false, whatever the fallback holds.
ReportFont fontFromJson(const QJsonValue& v, const ReportFont& fallback)
{
    if (!v.isObject())
        return fallback;
    const QJsonObject o = v.toObject();
    ReportFont f;
    // A size that is given is kept as it is, to be checked with the others.
    f.point = o.value(QStringLiteral("point")).toDouble(fallback.point);
    f.bold = o.value(QStringLiteral("bold")).toBool(false);
    return f;
}

// A centred box writes "center" and leaves its left offset out. Reading such a box back gives left
// 0.
QJsonObject boxToJson(const ReportBox& b)
{
    QJsonObject o;
    if (!b.name.isEmpty())
        o[QStringLiteral("name")] = b.name;
    // boxFromJson compares "memo" with case, so any other kind, including "Memo", reads back as a
    // static box.
    o[QStringLiteral("kind")] = b.memo ? QStringLiteral("memo") : QStringLiteral("static");
    o[QStringLiteral("text")] = b.text;
    if (b.centerHorizontally)
        o[QStringLiteral("center")] = true;
    else
        o[QStringLiteral("left")] = b.left;
    o[QStringLiteral("top")] = b.top;
    o[QStringLiteral("width")] = b.width;
    o[QStringLiteral("height")] = b.height;
    o[QStringLiteral("font")] = fontToJson(b.font);
    o[QStringLiteral("align")] = alignmentName(b.alignment);
    return o;
}

// The defaults for missing keys (width 5, height 0.61, left-middle alignment) are the same as
// ReportBox's own, so a sparse box reads like a new one.
ReportBox boxFromJson(const QJsonObject& o)
{
    ReportBox b;
    b.name = o.value(QStringLiteral("name")).toString();
    b.memo = o.value(QStringLiteral("kind")).toString() == QLatin1String("memo");
    b.text = o.value(QStringLiteral("text")).toString();
    b.centerHorizontally = o.value(QStringLiteral("center")).toBool(false);
    b.left = o.value(QStringLiteral("left")).toDouble(0);
    b.top = o.value(QStringLiteral("top")).toDouble(0);
    b.width = o.value(QStringLiteral("width")).toDouble(5);
    b.height = o.value(QStringLiteral("height")).toDouble(0.61);
    b.font = fontFromJson(o.value(QStringLiteral("font")), ReportFont());
    b.alignment = alignmentFromName(o.value(QStringLiteral("align")).toString(), Qt::AlignLeft | Qt::AlignVCenter);
    return b;
}

// withRepeat is true for the header only. fromJson also forces the footer's repeatOnPage to false,
// whatever the file holds.
QJsonObject sectionToJson(const ReportSection& s, bool withRepeat)
{
    QJsonObject o;
    o[QStringLiteral("height")] = s.height;
    if (withRepeat)
        o[QStringLiteral("repeatOnPage")] = s.repeatOnPage;
    QJsonArray boxes;
    for (const ReportBox& b : s.boxes)
        boxes.append(boxToJson(b));
    o[QStringLiteral("boxes")] = boxes;
    return o;
}

// A value that is not an object gives an empty section of height 0. Entries in the boxes array
// that are not objects are skipped, not refused.
ReportSection sectionFromJson(const QJsonValue& v)
{
    ReportSection s;
    if (!v.isObject())
        return s;
    const QJsonObject o = v.toObject();
    s.height = o.value(QStringLiteral("height")).toDouble(0);
    s.repeatOnPage = o.value(QStringLiteral("repeatOnPage")).toBool(false);
    for (const QJsonValue& b : o.value(QStringLiteral("boxes")).toArray())
        if (b.isObject())
            s.boxes.append(boxFromJson(b.toObject()));
    return s;
}

// An invalid colour is written as an empty string. fromJson reads that back as an invalid QColor,
// while a missing key keeps the grey default.
QString colorName(const QColor& c)
{
    return c.isValid() ? c.name() : QString();
}

// The number is shown with up to six significant digits, so 2.5 shows as "2.5" and 1e9 as "1e+09".
QString sizeText(double value)
{
    return QString::number(value, 'g', 6);
}

// Returns empty for a sane length. Otherwise it returns a message naming the place, the value and
// kReportMaxLength.
QString lengthFault(const QString& what, double value)
{
    if (ReportLengthIsSane(value))
        return QString();
    return QStringLiteral("%1 %2 不合理，应在 0 到 %3 厘米之间").arg(what, sizeText(value), sizeText(kReportMaxLength));
}

QString fontFault(const QString& what, const ReportFont& font)
{
    if (ReportFontPointIsSane(font.point))
        return QString();
    return QStringLiteral("%1 %2 不合理，应大于 0 且不超过 %3 磅")
        .arg(what, sizeText(font.point), sizeText(kReportMaxFontPoint));
}

// Boxes are numbered from 1 in the message. All five faults of a box are built before the first
// non-empty one is returned, in the order left, top, width, height, font size.
QString boxesFault(const QString& section, const QList<ReportBox>& boxes)
{
    for (int i = 0; i < boxes.size(); ++i) {
        const ReportBox& b = boxes[i];
        const QString box = QStringLiteral("%1第 %2 个文字框的").arg(section).arg(i + 1);
        for (const QString& fault : {lengthFault(box + QStringLiteral("左边距"), b.left),
                                     lengthFault(box + QStringLiteral("上边距"), b.top),
                                     lengthFault(box + QStringLiteral("宽度"), b.width),
                                     lengthFault(box + QStringLiteral("高度"), b.height),
                                     fontFault(box + QStringLiteral("字号"), b.font)})
            if (!fault.isEmpty())
                return fault;
    }
    return QString();
}

}  // namespace

// isfinite rejects NaN and infinity. Both bounds are inclusive, so 0 and 100 are sane.
bool ReportLengthIsSane(double centimetres)
{
    return std::isfinite(centimetres) && centimetres >= 0 && centimetres <= kReportMaxLength;
}

// Unlike a length, 0 points is refused. 200 is still sane.
bool ReportFontPointIsSane(double point)
{
    return std::isfinite(point) && point > 0 && point <= kReportMaxFontPoint;
}

// All faults are built first and the earliest in this order is returned: margins, header, footer,
// then the detail's font, row height, column widths and card. A column is named by its title, or
// by its field when the title is empty.
QString ReportSizeFault(const ReportDefinition& def)
{
    const QMarginsF& m = def.margins;
    const ReportDetail& d = def.detail;
    QStringList faults = {lengthFault(QStringLiteral("左页边距"), m.left()),
                          lengthFault(QStringLiteral("上页边距"), m.top()),
                          lengthFault(QStringLiteral("右页边距"), m.right()),
                          lengthFault(QStringLiteral("下页边距"), m.bottom()),
                          lengthFault(QStringLiteral("报表头高度"), def.header.height),
                          boxesFault(QStringLiteral("报表头"), def.header.boxes),
                          lengthFault(QStringLiteral("报表尾高度"), def.footer.height),
                          boxesFault(QStringLiteral("报表尾"), def.footer.boxes)};
    // The card height and card boxes are checked whenever a detail exists, even when cards is
    // false.
    if (d.present) {
        faults << fontFault(QStringLiteral("明细字号"), d.font) << lengthFault(QStringLiteral("最小行高"), d.rowHeight);
        for (const ReportColumn& c : d.columns)
            faults << lengthFault(QStringLiteral("列“%1”的宽度").arg(c.title.isEmpty() ? c.field : c.title), c.width);
        faults << lengthFault(QStringLiteral("卡片高度"), d.cardHeight)
               << boxesFault(QStringLiteral("卡片"), d.cardBoxes);
    }
    for (const QString& f : faults)
        if (!f.isEmpty())
            return f;
    return QString();
}

// Checks run in the order columns, fields, parameters, boxes, and only the first count past its
// bound is reported. The bounds are inclusive: 1000 columns pass and 1001 fail.
QString ReportCountFault(qsizetype columns, qsizetype fields, qsizetype parameters, qsizetype boxes)
{
    if (columns > kReportMaxColumns)
        return QStringLiteral("报表模板的列太多(%1 列，最多 %2 列)").arg(columns).arg(kReportMaxColumns);
    if (fields > kReportMaxFields)
        return QStringLiteral("报表模板的字段太多(%1 个，最多 %2 个)").arg(fields).arg(kReportMaxFields);
    if (parameters > kReportMaxParameters)
        return QStringLiteral("报表模板的参数太多(%1 个，最多 %2 个)").arg(parameters).arg(kReportMaxParameters);
    if (boxes > kReportMaxBoxes)
        return QStringLiteral("报表模板的文字框太多(%1 个，最多 %2 个)").arg(boxes).arg(kReportMaxBoxes);
    return QString();
}

// Card boxes are counted even when the detail's cards flag is false.
qsizetype ReportBoxCount(const ReportDefinition& def)
{
    return def.header.boxes.size() + def.footer.boxes.size() + def.detail.cardBoxes.size();
}

QList<QPageSize::PageSizeId> ReportPageSizes()
{
    QList<QPageSize::PageSizeId> out;
    for (const auto& p : kPageSizes)
        out.append(p.id);
    return out;
}

// An id that is not in kPageSizes gives "A4", so such a definition is saved as A4.
QString ReportPageSizeName(QPageSize::PageSizeId id)
{
    for (const auto& p : kPageSizes)
        if (p.id == id)
            return QString::fromLatin1(p.name);
    return QStringLiteral("A4");
}

// This is a linear scan with exact, case-sensitive matching. With duplicate names the first wins,
// and -1 means no match. fieldIndex and columnIndex work the same way.
int ReportDefinition::parameterIndex(const QString& name) const
{
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name)
            return i;
    return -1;
}

int ReportDefinition::fieldIndex(const QString& name) const
{
    for (int i = 0; i < detail.fields.size(); ++i)
        if (detail.fields[i].name == name)
            return i;
    return -1;
}

int ReportDefinition::columnIndex(const QString& name) const
{
    for (int i = 0; i < detail.columns.size(); ++i)
        if (detail.columns[i].name == name)
            return i;
    return -1;
}

// Fields, columns and boxes keep their order. The detail object is written only when present is
// set, and the card only when cards is set. Keys at their default (format, visible, canGrow,
// summary) are left out.
QJsonObject ReportDefinition::toJson() const
{
    QJsonObject root;
    root[QStringLiteral("format")] = QString::fromLatin1(kFormatName);
    root[QStringLiteral("version")] = kFormatVersion;
    root[QStringLiteral("title")] = title;

    QJsonObject page;
    page[QStringLiteral("size")] = ReportPageSizeName(pageSize);
    page[QStringLiteral("orientation")] =
        orientation == QPageLayout::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait");
    QJsonObject m;
    m[QStringLiteral("left")] = margins.left();
    m[QStringLiteral("top")] = margins.top();
    m[QStringLiteral("right")] = margins.right();
    m[QStringLiteral("bottom")] = margins.bottom();
    page[QStringLiteral("margins")] = m;
    root[QStringLiteral("page")] = page;

    QJsonArray params;
    for (const ReportParameter& p : parameters) {
        QJsonObject o;
        o[QStringLiteral("name")] = p.name;
        o[QStringLiteral("value")] = p.value;
        params.append(o);
    }
    root[QStringLiteral("parameters")] = params;
    root[QStringLiteral("header")] = sectionToJson(header, true);
    root[QStringLiteral("footer")] = sectionToJson(footer, false);

    if (detail.present) {
        QJsonObject d;
        d[QStringLiteral("font")] = fontToJson(detail.font);
        d[QStringLiteral("borders")] = detail.borders;
        d[QStringLiteral("titleRepeat")] = detail.titleRepeat;
        d[QStringLiteral("fitToWidth")] = detail.fitToWidth;
        d[QStringLiteral("fitText")] = detail.fitText;
        d[QStringLiteral("rowHeight")] = detail.rowHeight;
        QJsonArray fields;
        for (const ReportField& f : detail.fields) {
            QJsonObject o;
            o[QStringLiteral("name")] = f.name;
            o[QStringLiteral("type")] = typeName(f.type);
            if (!f.format.isEmpty())
                o[QStringLiteral("format")] = f.format;
            fields.append(o);
        }
        d[QStringLiteral("fields")] = fields;
        QJsonArray columns;
        for (const ReportColumn& c : detail.columns) {
            QJsonObject o;
            o[QStringLiteral("name")] = c.name;
            o[QStringLiteral("title")] = c.title;
            o[QStringLiteral("field")] = c.field;
            o[QStringLiteral("width")] = c.width;
            o[QStringLiteral("align")] = alignmentName(c.alignment);
            o[QStringLiteral("titleAlign")] = alignmentName(c.titleAlignment);
            // This key is always written, and it is empty for an invalid colour, so reading it
            // back keeps "no colour" and not the grey default.
            o[QStringLiteral("titleBackColor")] = colorName(c.titleBackColor);
            if (!c.format.isEmpty())
                o[QStringLiteral("format")] = c.format;
            if (!c.visible)
                o[QStringLiteral("visible")] = false;
            if (!c.canGrow)
                o[QStringLiteral("canGrow")] = false;
            if (c.summary != ReportSummary::None)
                o[QStringLiteral("summary")] = summaryName(c.summary);
            columns.append(o);
        }
        d[QStringLiteral("columns")] = columns;
        if (!detail.summaryCaption.isEmpty())
            d[QStringLiteral("summaryCaption")] = detail.summaryCaption;
        if (detail.cards) {
            QJsonObject card;
            card[QStringLiteral("height")] = detail.cardHeight;
            QJsonArray boxes;
            for (const ReportBox& b : detail.cardBoxes)
                boxes.append(boxToJson(b));
            card[QStringLiteral("boxes")] = boxes;
            d[QStringLiteral("card")] = card;
        }
        d[QStringLiteral("query")] = detail.query;
        root[QStringLiteral("detail")] = d;
    }
    return root;
}

// out is assigned only after every check has passed, so on failure it is left untouched. error may
// be null.
bool ReportDefinition::fromJson(const QJsonObject& root, ReportDefinition* out, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // A missing format reads as an empty string and is refused like a wrong one.
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kFormatName))
        return fail(QStringLiteral("不是报表模板"));
    if (root.value(QStringLiteral("version")).toInt(0) > kFormatVersion)
        return fail(QStringLiteral("报表模板的版本比本程序新"));

    // Counted before anything is built of them.
    {
        // The counts are taken from the raw arrays. They include entries that are skipped later,
        // such as unnamed parameters or boxes that are not objects. count gives 0 when the section
        // is missing or is not an object.
        const QJsonObject d = root.value(QStringLiteral("detail")).toObject();
        const auto count = [](const QJsonValue& v, const char* key) {
            return v.toObject().value(QLatin1String(key)).toArray().size();
        };
        const QString fault =
            ReportCountFault(d.value(QStringLiteral("columns")).toArray().size(),
                             d.value(QStringLiteral("fields")).toArray().size(),
                             root.value(QStringLiteral("parameters")).toArray().size(),
                             count(root.value(QStringLiteral("header")), "boxes")
                                 + count(root.value(QStringLiteral("footer")), "boxes")
                                 + count(d.value(QStringLiteral("card")), "boxes"));
        if (!fault.isEmpty())
            return fail(fault);
    }

    ReportDefinition def;
    def.title = root.value(QStringLiteral("title")).toString();

    const QJsonObject page = root.value(QStringLiteral("page")).toObject();
    // When the size key is missing, the A4 default stays. A size given as anything but a known
    // name, including a value that is not a string, is refused.
    if (page.contains(QStringLiteral("size"))
        && !pageSizeFromName(page.value(QStringLiteral("size")).toString(), &def.pageSize))
        return fail(QStringLiteral("未知的纸张大小：") + page.value(QStringLiteral("size")).toString());
    // Only an exact "landscape" gives Landscape. Anything else, including a missing value, gives
    // Portrait.
    def.orientation = page.value(QStringLiteral("orientation")).toString() == QLatin1String("landscape")
                          ? QPageLayout::Landscape
                          : QPageLayout::Portrait;
    // A missing margins key keeps the default of 2.5 cm on every side. A margins object that lacks
    // a side gives 2.5 for that side.
    if (page.contains(QStringLiteral("margins"))) {
        const QJsonObject m = page.value(QStringLiteral("margins")).toObject();
        def.margins = QMarginsF(m.value(QStringLiteral("left")).toDouble(2.5), m.value(QStringLiteral("top")).toDouble(2.5),
                                m.value(QStringLiteral("right")).toDouble(2.5),
                                m.value(QStringLiteral("bottom")).toDouble(2.5));
    }

    // Parameters with a missing or empty name are dropped. Duplicates are kept, and parameterIndex
    // then finds the first.
    for (const QJsonValue& v : root.value(QStringLiteral("parameters")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString name = o.value(QStringLiteral("name")).toString();
        if (name.isEmpty())
            continue;
        def.parameters.append({name, o.value(QStringLiteral("value")).toString()});
    }
    def.header = sectionFromJson(root.value(QStringLiteral("header")));
    def.footer = sectionFromJson(root.value(QStringLiteral("footer")));
    def.footer.repeatOnPage = false;

    // When the detail is missing or is not an object, def.detail keeps present false, and toJson
    // then writes no detail.
    if (root.value(QStringLiteral("detail")).isObject()) {
        const QJsonObject d = root.value(QStringLiteral("detail")).toObject();
        ReportDetail& det = def.detail;
        det.present = true;
        det.font = fontFromJson(d.value(QStringLiteral("font")), ReportFont());
        // Borders and repeated titles default to on, while fitting the width and fitting the text
        // default to off.
        det.borders = d.value(QStringLiteral("borders")).toBool(true);
        det.titleRepeat = d.value(QStringLiteral("titleRepeat")).toBool(true);
        det.fitToWidth = d.value(QStringLiteral("fitToWidth")).toBool(false);
        det.fitText = d.value(QStringLiteral("fitText")).toBool(false);
        det.rowHeight = d.value(QStringLiteral("rowHeight")).toDouble(0.58);
        // Fields without a name are skipped. An unknown type reads as Text.
        for (const QJsonValue& v : d.value(QStringLiteral("fields")).toArray()) {
            const QJsonObject o = v.toObject();
            ReportField f;
            f.name = o.value(QStringLiteral("name")).toString();
            if (f.name.isEmpty())
                continue;
            f.type = typeFromName(o.value(QStringLiteral("type")).toString());
            f.format = o.value(QStringLiteral("format")).toString();
            det.fields.append(f);
        }
        for (const QJsonValue& v : d.value(QStringLiteral("columns")).toArray()) {
            const QJsonObject o = v.toObject();
            ReportColumn c;
            c.field = o.value(QStringLiteral("field")).toString();
            // toString(default) uses the default only when the value is missing or is not a
            // string. So {"field":"qty"} gives the name and title "qty", while an explicit empty
            // title stays empty.
            c.name = o.value(QStringLiteral("name")).toString(c.field);
            c.title = o.value(QStringLiteral("title")).toString(c.name);
            c.width = o.value(QStringLiteral("width")).toDouble(2);
            // A column falls back to AlignCenter on both axes, where a box falls back to left and
            // middle.
            c.alignment = alignmentFromName(o.value(QStringLiteral("align")).toString(), Qt::AlignCenter);
            c.titleAlignment = alignmentFromName(o.value(QStringLiteral("titleAlign")).toString(), Qt::AlignCenter);
            if (o.contains(QStringLiteral("titleBackColor"))) {
                const QString cn = o.value(QStringLiteral("titleBackColor")).toString();
                c.titleBackColor = cn.isEmpty() ? QColor() : QColor(cn);
            }
            c.format = o.value(QStringLiteral("format")).toString();
            c.visible = o.value(QStringLiteral("visible")).toBool(true);
            c.canGrow = o.value(QStringLiteral("canGrow")).toBool(true);
            c.summary = summaryFromName(o.value(QStringLiteral("summary")).toString());
            det.columns.append(c);
        }
        det.summaryCaption = d.value(QStringLiteral("summaryCaption")).toString();
        // cards is set only when the card value is an object. A missing height gives 0.
        if (d.value(QStringLiteral("card")).isObject()) {
            const QJsonObject card = d.value(QStringLiteral("card")).toObject();
            det.cards = true;
            det.cardHeight = card.value(QStringLiteral("height")).toDouble(0);
            for (const QJsonValue& b : card.value(QStringLiteral("boxes")).toArray())
                if (b.isObject())
                    det.cardBoxes.append(boxFromJson(b.toObject()));
        }
        // A template carries its statement only; where the rows come from is
        // the program's own connection, so any connection text is ignored.
        det.query = d.value(QStringLiteral("query")).toString();
    }
    // A size no page has (a column of 1e9 cm fills the page and hides the
    // others) is a damaged template, not one to print.
    const QString fault = ReportSizeFault(def);
    if (!fault.isEmpty())
        return fail(fault);
    *out = def;
    return true;
}

// The output is indented JSON of the same object that toJson builds.
QByteArray ReportDefinition::toFileText() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

bool ReportDefinition::fromFileText(const QByteArray& text, ReportDefinition* out, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // A file holding only whitespace is refused before parsing, with its own message.
    if (text.trimmed().isEmpty())
        return fail(QStringLiteral("文件是空的"));
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &pe);
    if (pe.error != QJsonParseError::NoError)
        return fail(QStringLiteral("%1(位置 %2)").arg(pe.errorString()).arg(pe.offset));
    // Valid JSON whose top level is not an object, such as an array, is refused as not being a
    // template.
    if (!doc.isObject())
        return fail(QStringLiteral("不是报表模板"));
    return fromJson(doc.object(), out, error);
}

// Uses 96 pixels to the inch and 2.54 cm to the inch, so 96 pixels are 2.54 cm, and 1 cm is about
// 37.8 pixels in ReportUnitToPixels.
double ReportPixelsToUnit(double pixels)
{
    return pixels * 2.54 / 96.0;
}

double ReportUnitToPixels(double centimetres)
{
    return centimetres * 96.0 / 2.54;
}
