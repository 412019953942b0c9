// The speed table: every path the benchmarks measure, with the benchmark
// of the program's side, the benchmark of the same work done bare, what the
// path is and its target; for a list, also its statements' limit, its fixed
// work and its first open in a fresh process. A new benchmark adds its row
// here. The run prints the table and, asked to, writes it into
// bench/README.md.

#include "BenchSupport.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// Selects how tableLines walks a row. A Both row is looked up once per engine, with %1 in its
// names filled by "sqlite" and then "postgres", and its path text gets an engine prefix. A None
// row is used only in the SQLite pass, and its names are taken exactly as written.
enum class Engines { Both, None };  // None: a path that reads no database

// One row of the speed table. tableLines turns it into one printed Line per engine, but only when
// both its own timing and its bare timing were recorded. Its fields from list onward have
// defaults, so the short rows in kRows can leave them out.
struct SpeedRow {
    Engines engines;
    // For an Engines::Both row, %1 is filled with QString::arg. Several rows may share one bare
    // benchmark, as RecordsetGridShow does with RecordsetOpen's bare side.
    const char* ours;  // benchmark names; %1 is the engine (sqlite, postgres)
    const char* bare;
    // What the path is; {counter} is a counter of the program's benchmark.
    const char* path;
    // This target is used only when the row has no recorded fixed-work time. The line is over when
    // the ratio ours / bare is strictly greater than it. A value of 0 prints no target and is
    // never over.
    double sqliteTarget;  // the ratio the path should stay within; 0 for none
    double postgresTarget;
    // A list: "<list>/<engine>/limit" reads its statements' results back
    // from flat tables, "<list>/<engine>/first" is its first open in a
    // fresh process, where registered.
    const char* list = nullptr;
    // Its fixed work, the same window on a result without rows
    // ("<list>/%1/empty" unless named here); with it the target is the
    // window's: the larger of 1.3 x bare and bare + fixed work + 3 ms.
    bool window = false;
    // This is read only when window is true. If no time is recorded under the name, value_or(-1)
    // makes tableLines fall back to the ratio target.
    const char* empty = nullptr;
    // Why it stays over its target or its statements over their limit's
    // goal, where they do.
    const char* why = nullptr;
};

// A list window's target beyond its bare statements: its fixed work and
// the drawing of its first screen.
constexpr double kWindowRatio = 1.3;
// Example window target with bare 0.100 s and fixed work 0.020 s: max(1.3 × 0.100 = 0.130, 0.100 +
// 0.020 + 0.003 = 0.123) = 0.130 s. With bare 0.010 s and fixed work 0.020 s, the sum wins:
// max(0.013, 0.033) = 0.033 s.
constexpr double kFirstScreenSeconds = 0.003;
// How far a list's statements may stay from their limit.
constexpr double kSqliteLimitGoal = 2.5;
// The limit ratio is bare / limit, and the comparison is strict. Example: bare 50 ms over a limit
// of 20 ms gives 2.50x, which is met on SQLite (2.5) but over on PostgreSQL (2.0).
constexpr double kPostgresLimitGoal = 2.0;

// Row order here is the printed order within each engine. tableLines walks the array twice, so all
// SQLite lines come before all PostgreSQL lines. Rows whose benchmarks were not run are dropped,
// which leaves any following "…" row without the row it continues. The Script* names must match
// those built by RegisterScriptBenchmarks, for example "ScriptSemicolons2k/sqlite/warebook".
const SpeedRow kRows[] = {
    {Engines::Both, "RecordsetOpen/%1/warebook", "RecordsetOpen/%1/bare",
     "recordset of 100k goods (10 columns, by 编号) opened and every value read", 1.3, 1.3, "RecordsetOpen"},
    {Engines::Both, "RecordsetGridShow/%1/warebook", "RecordsetOpen/%1/bare", "recordset + grid bind + show", 1.5, 0},
    {Engines::None, "GridSort/warebook", "GridSort/bare",
     "Grid sort of 100k rows by 名称 vs std::sort with the same collation", 2.0, 0},
    {Engines::None, "DesignerTextPage/warebook", "DesignerTextPage/bare",
     "report designer's 文本 page shown again, a template of {rows} text boxes, vs a plain table of the same texts",
     2.0, 0},
    {Engines::Both, "Post50Lines/%1/warebook", "Post50Lines/%1/bare",
     "50-line document, number drawn and 50 lines posted through 更新库存, one transaction", 2.0, 0},
    {Engines::Both, "Save50Lines/%1/warebook", "Save50Lines/%1/bare",
     "50-line stock-out document saved by the save engine (flow look-up, header, 50 lines, each posted through "
     "更新库存, one transaction)",
     2.0, 2.0},
    {Engines::Both, "Approve50Lines/%1/warebook", "Approve50Lines/%1/bare",
     "final approval of a 50-line purchase receipt (单据审批 at the last step of its two-step flow, then the 50 "
     "lines posted through 更新库存, one transaction)",
     2.0, 2.0},
    {Engines::Both, "Numbering10k/%1/warebook", "Numbering10k/%1/bare", "生成尾号, 10,000 numbers in one transaction",
     0, 0},
    {Engines::Both, "GoodsCatalogueOpen/%1/warebook", "GoodsCatalogueOpen/%1/bare",
     "goods catalogue window opened and shown on 100k goods (its tree, rights and list statements)", 1.3, 1.3,
     "GoodsCatalogueOpen", true},
    {Engines::Both, "GoodsCatalogueList/%1/warebook", "GoodsCatalogueOpen/%1/bare",
     "… the same statements, the list bound to a plain grid and shown", 0, 0},
    {Engines::Both, "GoodsPickerWarehouse/%1/warebook", "GoodsPickerWarehouse/%1/bare",
     "goods picker of a warehouse opened and shown", 1.3, 1.3, "GoodsPickerWarehouse", true, nullptr,
     "the statement joins the goods with the stock to keep those of one warehouse; its flat result is small"},
    {Engines::Both, "StocktakeListing/%1/warebook", "StocktakeListing/%1/bare",
     "stocktake listing of a warehouse of 100k batches (one company), bound to the count grid", 1.3, 1.3,
     "StocktakeListing", false, nullptr,
     "the server's time for the warehouse's 100,000 batches with their goods (not looked into)"},
    {Engines::Both, "TodoCount/%1/warebook", "TodoCount/%1/bare",
     "to-do count of the busy approver ({documents} documents wait for him), ten counts", 1.3, 1.3},
    {Engines::Both, "TodoList/%1/warebook", "TodoList/%1/bare",
     "to-do list of the busy approver, every value read, ten lists", 1.3, 1.3, "TodoList", false, nullptr,
     "the statement tests the waiting documents' flow steps against the approver's tokens to keep 2,310 of about "
     "85k documents"},
    {Engines::Both, "DocumentList/%1/warebook", "DocumentList/%1/bare",
     "a year's stock-in documents ({rows} of about 85k) listed in 单据查询 and shown", 1.3, 1.3, "DocumentList", true,
     nullptr,
     "a document approved in several steps finds its approvers' names by testing each of the 50 staff against its "
     "list of approver numbers; the window's own work on 8,372 rows (reading, sizing the columns, painting) is "
     "more than its fixed work"},
    {Engines::Both, "StockStatus/%1/warebook", "StockStatus/%1/bare", "stock status opened and shown (200k batches)",
     1.3, 1.3, "StockStatus", true, nullptr,
     "PostgreSQL sorts the 200,000 rows by three text columns (see below); the window formats and sizes 16 "
     "columns of them"},
    {Engines::Both, "GoodsFlow/%1/warebook", "GoodsFlow/%1/bare", "goods flow of one item over three years", 1.3,
     1.3, "GoodsFlow", false, nullptr,
     "three statements of under a millisecond: preparing and starting each costs more than handing its rows over"},
    {Engines::Both, "PartnerHistory/%1/warebook", "PartnerHistory/%1/bare",
     "history of the partner with the most purchases over three years ({rows} documents) opened and shown", 1.3, 1.3,
     "PartnerHistory", true, "PartnerHistoryEmpty/%1/warebook",
     "the statement finds the partner's 1,821 documents among about 85k and sums their lines; its flat result is "
     "1,821 short rows"},
    {Engines::Both, "AssetList/%1/warebook", "AssetList/%1/bare",
     "asset list of a user granted one company and some departments ({rows} of the 50k assets), asset query with "
     "the visibility clause, bound to a grid and shown",
     1.3, 1.3, "AssetList", true, nullptr,
     "each kept asset is looked up in its goods item and eight small tables (department, user, state, place, "
     "source ...) and the user's grants; the flat table is one scan"},
    {Engines::Both, "AssetListCategory/%1/warebook", "AssetListCategory/%1/bare",
     "asset list of a top-level category with its sub-categories ({rows} assets), the same user", 1.3, 1.3,
     "AssetListCategory", true, nullptr,
     "the statement finds the category's 21,022 goods, their 9,729 assets (7,584 kept) and each kept asset's "
     "rows of nine small tables, then sorts them; the flat table is one scan"},
    {Engines::Both, "ReceiptDetail/%1/warebook", "ReceiptDetail/%1/bare",
     "stock-in detail report (Velquin) over a month ({rows} lines): called through the plug-in host, its window "
     "opened on a day, the month queried and shown",
     1.3, 1.3, "ReceiptDetail", true, nullptr,
     "the month's lines are found among a million by their documents' dates, joined with their goods, warehouse "
     "and partner and sorted"},
    {Engines::Both, "IssueDetail/%1/warebook", "IssueDetail/%1/bare",
     "stock-out detail report (Dastrow) over a month ({rows} lines), the same", 1.3, 1.3, "IssueDetail", true, nullptr,
     "as the stock-in detail"},
    {Engines::Both, "ScriptSemicolons2k/%1/warebook", "ScriptSemicolons2k/%1/bare",
     "queued start-up script run in a transaction: one INSERT whose text holds 2,048 semicolons", 0, 0},
    {Engines::Both, "ScriptSemicolons32k/%1/warebook", "ScriptSemicolons32k/%1/bare", "… 32,768 semicolons", 0, 0},
    {Engines::Both, "ScriptSemicolons64k/%1/warebook", "ScriptSemicolons64k/%1/bare", "… 65,536 semicolons", 0, 0},
    {Engines::Both, "ScriptSemicolons256k/%1/warebook", "ScriptSemicolons256k/%1/bare", "… 262,144 semicolons", 0,
     0},
    {Engines::Both, "ScriptStatements10k/%1/warebook", "ScriptStatements10k/%1/bare",
     "queued start-up script of 10,000 one-row INSERTs, run in a transaction", 0, 0},
};

// Figures of one benchmark: {counter} in the texts is its value.
struct FigureRow {
    // This is the exact counter key, with no engine placeholder. figureLines skips the row when no
    // counters were recorded under it.
    const char* benchmark;
    // Each {name} in this text and in value is replaced by that benchmark's counter. A counter
    // that is missing shows as "?".
    const char* figure;
    const char* value;
    // The target is printed as written. Nothing compares it with the value.
    const char* target;
};

// These figures are printed after the speed table and written as a second Markdown table, in this
// order.
const FigureRow kFigures[] = {
    {"ListMemory/sqlite", "100k-row list (recordset + grid): heap held / bytes of its values ({value_MB} MB)",
     "{held_x}x", "≤ 2.5x"},
    {"ListMemory/sqlite", "the same, growth of the resident size while it is made", "{peak_x}x", ""},
    {"ConcurrentPosting/postgres/8", "PostgreSQL, 8 connections saving 50-line documents at once: documents a "
     "second, errors", "{docs_per_s} /s, {errors}", ""},
    {"ConcurrentPosting/postgres/1", "the same with 1 connection", "{docs_per_s} /s", ""},
    {"DeskClash/sqlite/random", "SQLite, 8 desks each saving 200 two-line stock-outs of the same two batches, "
     "lines in random order (median of 3 runs): failed saves (true shortages aside), documents a second, median / "
     "99th-percentile save",
     "{failed}, {docs_per_s} /s, {median_ms} / {p99_ms} ms", "0 failed"},
    {"DeskClash/sqlite/ordered", "… the same documents with their lines in batch order",
     "{failed}, {docs_per_s} /s, {median_ms} / {p99_ms} ms", "0 failed"},
    {"DeskClash/postgres/random", "PostgreSQL, the same 8 desks, lines in random order",
     "{failed}, {docs_per_s} /s, {median_ms} / {p99_ms} ms", "0 failed"},
    {"DeskClash/postgres/ordered", "… the same documents with their lines in batch order",
     "{failed}, {docs_per_s} /s, {median_ms} / {p99_ms} ms", "0 failed"},
    {"HotRow/postgres/16", "PostgreSQL, 16 desks each saving 50-line purchase receipts of one goods item and "
     "batch from one supplier (one run of 30 s): failed saves, saves a second, median / 95th-percentile / longest "
     "save, stock off what the saves put in",
     "{failed}, {saves_per_s} /s, {median_s} / {p95_s} / {longest_s} s, {stock_off}", "0 failed, 0 off"},
    {"HotRow/postgres/32", "… 32 desks", "{failed}, {saves_per_s} /s, {median_s} / {p95_s} / {longest_s} s, {stock_off}",
     "0 failed, 0 off"},
    {"HotRow/postgres/16/own-goods", "… 16 desks, the same supplier, a goods item each",
     "{failed}, {saves_per_s} /s, {median_s} / {p95_s} / {longest_s} s, {stock_off}", "0 failed, 0 off"},
    {"HotRow/postgres/16/partner-delete", "… 16 desks on the hot row while another desk deletes their supplier a "
     "third into the run: seconds until the delete is told, refused as in use (1) or not (0)",
     "{delete_s} s, {delete_refused}", "refused"},
    {"HotRow/sqlite/16", "SQLite, 16 desks on one hot row as above",
     "{failed}, {saves_per_s} /s, {median_s} / {p95_s} / {longest_s} s, {stock_off}", "0 failed, 0 off"},
    {"HotRow/sqlite/32", "… 32 desks", "{failed}, {saves_per_s} /s, {median_s} / {p95_s} / {longest_s} s, {stock_off}",
     "0 failed, 0 off"},
    {"HotRow/sqlite/16/own-goods", "… 16 desks, a goods item each",
     "{failed}, {saves_per_s} /s, {median_s} / {p95_s} / {longest_s} s, {stock_off}", "0 failed, 0 off"},
    {"HotRow/sqlite/16/partner-delete", "… 16 desks on the hot row and the supplier's delete",
     "{delete_s} s, {delete_refused}", "refused"},
};

// Only the text between a start marker and its end marker is replaced. The markers themselves
// stay, so the next run finds them again.
const char* const kTableStart = "<!-- speed-table -->";
const char* const kTableEnd = "<!-- /speed-table -->";
// These markers are required only when at least one figure line exists.
const char* const kFiguresStart = "<!-- speed-figures -->";
const char* const kFiguresEnd = "<!-- /speed-figures -->";

// A counter as the text shows it: counts with thousands marks (8.4k from
// 10,000 on), other values with the digits that matter.
QString counterText(double v)
{
    // A value within 1e-9 of a whole number counts as a count. Examples: 262144 gives "262.1k",
    // and 8400 gives "8,400" because the English locale adds group separators.
    if (std::fabs(v - std::round(v)) < 1e-9) {
        // Whole values of 10,000 and above are shown in thousands with one decimal.
        if (v >= 10000)
            return QString::number(v / 1000.0, 'f', 1) + QLatin1Char('k');
        return QLocale(QLocale::English).toString(qint64(std::llround(v)));
    }
    // Values that are not whole get 0, 1 or 2 decimals by size. Examples: 12345.6 gives "12346",
    // 42.37 gives "42.4", and 3.14159 gives "3.14".
    return QString::number(v, 'f', v >= 100 ? 0 : v >= 10 ? 1 : 2);
}

// Each pass matches the first {word} left in the text and replaces it. The loop ends because a
// replacement (a number or "?") holds no braces. With null counters, every field becomes "?".
QString withCounters(const char* text, const std::map<std::string, double>* counters)
{
    QString out = QString::fromUtf8(text);
    static const QRegularExpression field(QStringLiteral("\\{(\\w+)\\}"));
    for (QRegularExpressionMatch m = field.match(out); m.hasMatch(); m = field.match(out)) {
        // The iterator is default-constructed when counters is null. It is never dereferenced,
        // because the replace below tests counters first.
        const auto c = counters ? counters->find(m.captured(1).toStdString()) : std::map<std::string, double>::const_iterator();
        out.replace(m.capturedStart(), m.capturedLength(),
                    counters && c != counters->end() ? counterText(c->second) : QStringLiteral("?"));
    }
    return out;
}

// Example: 1.234 gives "1.23 s", and 0.0456 gives "45.6 ms".
QString timeText(double seconds)
{
    return seconds >= 1.0 ? QString::number(seconds, 'f', 2) + QStringLiteral(" s")
                          : QString::number(seconds * 1000.0, 'f', 1) + QStringLiteral(" ms");
}

// Example: 1.3 gives "≤ 1.3x". Zero or negative gives an empty text, and an empty target later
// gets neither "met" nor "over".
QString targetText(double t)
{
    return t > 0 ? QStringLiteral("≤ %1x").arg(t) : QString();
}

// One printed row, with every column already formatted. Columns that do not apply stay empty.
// Figure lines fill only path, ours and target.
struct Line {
    QString path, ours, bare, ratio, target, limit, limitRatio, first, peak, note;
    bool over = false;
};

std::vector<Line> tableLines(const BenchResults& r)
{
    std::vector<Line> lines;
    // A two-level look-up: benchmark name, then counter key. It returns nullopt when either is
    // missing.
    const auto counter = [&r](const QString& name, const char* key) -> std::optional<double> {
        const auto c = r.counters.find(name);
        if (c == r.counters.end())
            return std::nullopt;
        const auto v = c->second.find(key);
        return v == c->second.end() ? std::nullopt : std::optional<double>(v->second);
    };
    const auto time = [&r](const QString& name) -> std::optional<double> {
        const auto t = r.times.find(name);
        return t == r.times.end() ? std::nullopt : std::optional<double>(t->second);
    };
    // SQLite comes first, so every SQLite line precedes every PostgreSQL line.
    for (const bool pg : {false, true}) {
        for (const SpeedRow& row : kRows) {
            // Engines::None rows appear once, in the SQLite pass.
            if (row.engines == Engines::None && pg)
                continue;
            const QString engine = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
            const bool both = row.engines == Engines::Both;
            const QString ours = both ? QString::fromUtf8(row.ours).arg(engine) : QString::fromUtf8(row.ours);
            const QString bare = both ? QString::fromUtf8(row.bare).arg(engine) : QString::fromUtf8(row.bare);
            const std::optional<double> a = time(ours), b = time(bare);
            // A missing timing drops the row. A bare time of zero or less also drops it, since the
            // ratio below would divide by it.
            if (!a || !b || *b <= 0)
                continue;
            // Our benchmark's counters fill {counter} fields in the path text. Without counters,
            // those fields read "?".
            const auto c = r.counters.find(ours);
            Line line;
            line.path = withCounters(row.path, c == r.counters.end() ? nullptr : &c->second);
            if (row.engines == Engines::Both)
                line.path = (pg ? QStringLiteral("PostgreSQL: ") : QStringLiteral("SQLite: ")) + line.path;
            line.ours = timeText(*a);
            line.bare = timeText(*b);
            // Example: ours 0.13 s and bare 0.10 s give "1.30x".
            const double ratio = *a / *b;
            line.ratio = QString::number(ratio, 'f', 2) + QLatin1Char('x');
            // Without a list this is empty, and the look-ups below then use names beginning with
            // "/".
            const QString list = QString::fromUtf8(row.list ? row.list : "");
            // The fixed work's time; negative when the path has none.
            const double empty = row.window ? time(row.empty ? QString::fromUtf8(row.empty).arg(engine)
                                                             : QStringLiteral("%1/%2/empty").arg(list, engine))
                                                  .value_or(-1.0)
                                            : -1.0;
            // A window row gets an absolute time target instead of a ratio target.
            if (empty >= 0) {
                const double target = std::max(kWindowRatio * *b, *b + empty + kFirstScreenSeconds);
                line.target = QStringLiteral("≤ %1").arg(timeText(target));
                line.over = *a > target;
            } else {
                const double target = pg ? row.postgresTarget : row.sqliteTarget;
                line.target = targetText(target);
                line.over = target > 0 && ratio > target;
            }
            // " met" or " **over**" is appended only when a target exists.
            if (!line.target.isEmpty())
                line.target += line.over ? QStringLiteral(", **over**") : QStringLiteral(", met");
            // limitOver, like line.over, decides below whether the row's note is shown.
            bool limitOver = false;
            // This only runs when a limit time is recorded and is above zero, which keeps the
            // division below defined.
            if (const std::optional<double> limit = time(QStringLiteral("%1/%2/limit").arg(list, engine));
                limit && *limit > 0) {
                const double goal = pg ? kPostgresLimitGoal : kSqliteLimitGoal;
                limitOver = *b / *limit > goal;
                line.limit = timeText(*limit);
                line.limitRatio = QStringLiteral("%1x (≤ %2x%3)")
                                      .arg(*b / *limit, 0, 'f', 2)
                                      .arg(goal)
                                      .arg(limitOver ? QStringLiteral(", **over**") : QString());
            }
            // The first-open column stays empty when no first-open time is recorded.
            if (const std::optional<double> first = time(QStringLiteral("%1/%2/first").arg(list, engine)))
                line.first = timeText(*first);
            // A note appears only when the row is over its target or its limit goal, and a reason
            // is given.
            if ((line.over || limitOver) && row.why)
                line.note = QString::fromUtf8(row.why);
            // Peak memory needs the peak_MB counter from both sides. If either is missing, the
            // column stays empty.
            const std::optional<double> peakOurs = counter(ours, "peak_MB"), peakBare = counter(bare, "peak_MB");
            if (peakOurs && peakBare)
                line.peak = QStringLiteral("%1 / %2 MB").arg(*peakOurs, 0, 'f', 1).arg(*peakBare, 0, 'f', 1);
            lines.push_back(line);
            // The fixed-work line goes right after its row and fills only the path and ours
            // columns.
            if (empty >= 0) {
                Line fixed;
                fixed.path = QStringLiteral("… the same window opened on a result without rows (its fixed work)");
                fixed.ours = timeText(empty);
                lines.push_back(fixed);
            }
        }
    }
    return lines;
}

// Figure lines are built from counters alone. A FigureRow whose benchmark left no counters is
// skipped.
std::vector<Line> figureLines(const BenchResults& r)
{
    std::vector<Line> lines;
    for (const FigureRow& f : kFigures) {
        const auto c = r.counters.find(QString::fromUtf8(f.benchmark));
        if (c == r.counters.end())
            continue;
        Line line;
        line.path = withCounters(f.figure, &c->second);
        line.ours = withCounters(f.value, &c->second);
        line.target = QString::fromUtf8(f.target);
        lines.push_back(line);
    }
    return lines;
}

// Reads the Linux /proc/cpuinfo and takes the text after the colon of the first "model name" line.
// When the file cannot be opened or has no such line, the fallback text is returned.
QString cpuModel()
{
    QFile f(QStringLiteral("/proc/cpuinfo"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("model name"))
                return QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
    return QStringLiteral("an unknown processor");
}

// A paragraph broken into lines of at most 72 characters, as the README's
// text is.
QString wrapped(const QString& paragraph)
{
    // Greedy wrapping. SkipEmptyParts collapses runs of spaces, and a word longer than 72
    // characters stands alone on its own line. Example: a 70-character line plus a 3-word gives 70
    // + 1 + 3 = 74 > 72, so the word starts a new line.
    QString out, line;
    for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > 72) {
            out += line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return out + line;
}

// Replaces what stands between the markers; false when they are missing.
bool replaceBetween(QString& text, const char* start, const char* end, const QString& body)
{
    // Only the first occurrence of each marker counts. The call fails when either marker is
    // missing or the end marker comes before the start.
    const qsizetype a = text.indexOf(QLatin1String(start));
    const qsizetype b = text.indexOf(QLatin1String(end));
    if (a < 0 || b < a)
        return false;
    const qsizetype from = a + qsizetype(qstrlen(start));
    // A blank line ends the table before the marker.
    text.replace(from, b - from, QLatin1Char('\n') + body + QStringLiteral("\n\n"));
    return true;
}

// Reads the whole README, replaces the marked sections in memory, then rewrites the file. The file
// is reopened for writing only after every needed replacement succeeds, so a failure leaves it
// untouched.
bool writeReadme(const QString& readme, const std::vector<Line>& table, const std::vector<Line>& figures,
                 const QString& loadBefore, const QString& loadAfter)
{
    QFile file(readme);
    if (!file.open(QIODevice::ReadOnly)) {
        fprintf(stderr, "bench: cannot read %s\n", qPrintable(readme));
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    file.close();

    // Chained arg calls fill the lowest-numbered markers still left. The first call fills %1 and
    // %2, then %3, then %4 to %6, and finally %7 and %8.
    QString body = QStringLiteral(
                       "Written by `./warebook.sh bench` (a run without arguments) on %1, on %2 (%3 cores; %4; "
                       "medians of %7 runs of each path, in random order; the database of the defaults above). "
                       "The load average was %5 at the start and %6 at the end (the bench itself keeps one or two "
                       "cores busy); the times "
                       "vary from run to run. Each run times a path's second pass (the first is untimed), but for "
                       "the first open: a fresh process's first pass, median of %8 processes; "
                       "peak memory is the growth of the resident size over the first pass of each side, its set-up "
                       "included.")
                       .arg(QDate::currentDate().toString(Qt::ISODate), cpuModel())
                       .arg(QThread::idealThreadCount())
                       .arg(QStringLiteral(WB_BENCH_BUILD_TYPE), loadBefore, loadAfter)
                       .arg(kBenchRepetitions)
                       .arg(kFirstOpenRepetitions);
    // A blank line separates the wrapped paragraph from the table.
    body = wrapped(body) + QStringLiteral("\n\n");
    body += QStringLiteral("| Path | Warebook | Bare | Ratio | Target | Limit | Bare / limit | First open | "
                           "Peak memory (Warebook / bare) | Note |\n"
                           "|---|---|---|---|---|---|---|---|---|---|");
    // The note column is appended with its own arg after the nine other columns.
    for (const Line& l : table)
        body += QStringLiteral("\n| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 |")
                    .arg(l.path, l.ours, l.bare, l.ratio, l.target, l.limit, l.limitRatio, l.first, l.peak) +
                QStringLiteral(" %1 |").arg(l.note);
    // The figure table is always built but written only when figures is not empty.
    QString figureBody = QStringLiteral("| Figure | Value | Target |\n|---|---|---|");
    for (const Line& l : figures)
        figureBody += QStringLiteral("\n| %1 | %2 | %3 |").arg(l.path, l.ours, l.target);

    // With no figures, the figure markers are not required, and whatever stands between them is
    // kept.
    if (!replaceBetween(text, kTableStart, kTableEnd, body)
        || (!figures.empty() && !replaceBetween(text, kFiguresStart, kFiguresEnd, figureBody))) {
        fprintf(stderr, "bench: %s lacks the speed table's markers\n", qPrintable(readme));
        return false;
    }
    // Truncate rewrites the whole file with the replaced text. Only a write that returns an error
    // (negative) is reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        fprintf(stderr, "bench: cannot write %s\n", qPrintable(readme));
        return false;
    }
    fprintf(stderr, "bench: the speed table of %s is written\n", qPrintable(readme));
    return true;
}

}  // namespace

// Prints both tables to stdout every time. Writes them into the README only when a path is given,
// and returns false only when that write fails.
bool ReportSpeedTable(const BenchResults& results, const QString& readme, const QString& loadBefore,
                      const QString& loadAfter)
{
    const std::vector<Line> table = tableLines(results);
    const std::vector<Line> figures = figureLines(results);
    // The stdout table leaves out the note column, which only the README gets.
    printf("\nPath (medians of %d)  |  Warebook  |  bare  |  ratio  |  target  |  limit  |  bare / limit  |  first "
           "open  |  peak memory (Warebook / bare)\n",
           kBenchRepetitions);
    for (const Line& l : table)
        printf("%s  |  %s  |  %s  |  %s  |  %s  |  %s  |  %s  |  %s  |  %s\n", qPrintable(l.path), qPrintable(l.ours),
               qPrintable(l.bare), qPrintable(l.ratio), qPrintable(l.target), qPrintable(l.limit),
               qPrintable(l.limitRatio), qPrintable(l.first), qPrintable(l.peak));
    for (const Line& l : figures)
        printf("%s  |  %s  |  %s\n", qPrintable(l.path), qPrintable(l.ours), qPrintable(l.target));
    // Flushing here puts the printed table out before writeReadme's messages, which go to stderr.
    fflush(stdout);
    // An empty readme path means nothing is written, and the result is true.
    return readme.isEmpty() || writeReadme(readme, table, figures, loadBefore, loadAfter);
}
