// The report engine: reports built in code and from templates, their rows,
// parameters and formats, and the PDF, Excel and preview outputs.

#include "platform/report/Report.h"
#include "platform/report/ReportTestTools.h"
#include "platform/text/Decimal.h"
#include "support/SmallDisk.h"
#include "support/TestDriver.h"
#include "support/TextTestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace {

// The receipt template that several tests load and change; ReceiptTemplateText reads the same
// file.
const QString kFixture = QStringLiteral(WB_SOURCE_DIR "/tests/platform/report/fixtures/receipt.grf");

// Fills a ReportBox from its position, size, font point size, boldness and alignment; every other
// member keeps its default.
ReportBox box(const QString& text, double left, double top, double width, double height, double point,
              bool bold = false, bool center = false, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    ReportBox b;
    b.text = text;
    b.left = left;
    b.top = top;
    b.width = width;
    b.height = height;
    b.font.point = point;
    b.font.bold = bold;
    b.centerHorizontally = center;
    b.alignment = align;
    return b;
}

// A list report as the program builds one from a grid.
ReportObject listReport(int rows)
{
    // Builds a list report: a title, a detail grid fitted to the page width, a report header with
    // four boxes, four text columns of 100 pixels each converted by pixelsToUnit, and the given
    // number of rows.
    ReportObject r;
    r.setTitle(QStringLiteral("物品入库明细表"));
    r.insertDetailGrid();
    r.definition().detail.fitToWidth = true;
    r.insertReportHeader(1.59, true);
    r.addHeaderBox(box(QStringLiteral("物品入库明细表"), 0, 0, 5, 1.2, 18, true, true, Qt::AlignCenter));
    r.addHeaderBox(box(QStringLiteral("制表人:张三"), 0, 1.01, 5, 0.61, 10));
    r.addHeaderBox(box(QStringLiteral("2024-01-01/2024-01-31"), 0, 1.01, 5, 0.61, 10, false, true, Qt::AlignCenter));
    r.addHeaderBox(box(QStringLiteral("制作日期:2024-02-01"), 12.41, 1.01, 3.6, 0.61, 10));
    const QStringList heads = {QStringLiteral("货品名称"), QStringLiteral("数量"), QStringLiteral("金额"), QStringLiteral("单号")};
    for (const QString& h : heads) {
        r.addField(h);
        r.addColumn(h, h, h, ReportObject::pixelsToUnit(100));
    }
    // Row values for i = 1: 螺丝刀2, quantity 2, amount 10.50 and number RK24010002, where the index
    // is padded to four digits with zeros.
    for (int i = 0; i < rows; ++i)
        r.appendRecord({{QStringLiteral("货品名称"), QStringLiteral("螺丝刀%1").arg(i + 1)},
                        {QStringLiteral("数量"), QStringLiteral("%1").arg(i + 1)},
                        {QStringLiteral("金额"), QStringLiteral("%1.50").arg(i * 10)},
                        {QStringLiteral("单号"), QStringLiteral("RK2401%1").arg(i + 1, 4, 10, QLatin1Char('0'))}});
    return r;
}

class ReportEngineTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder, and path() names files inside it. The driver
    // records the message boxes shown and the files handed to the shell to open.
    QTemporaryDir dir;
    TestDriver driver;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(ReportEngineTest, ListReportToPdfShowsChineseHeaderAndCells)
{
    ReportObject r = listReport(3);
    // On failure, the engine's last error is printed with the assertion.
    ASSERT_TRUE(r.exportPdf(path(QStringLiteral("list.pdf")))) << r.lastError().toStdString();
    const QString text = PdfText(path(QStringLiteral("list.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("物品入库明细表"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("制表人:张三")));
    EXPECT_TRUE(text.contains(QStringLiteral("制作日期:2024-02-01")));
    EXPECT_TRUE(text.contains(QStringLiteral("2024-01-01/2024-01-31")));
    // 20.50 is the third row's amount (i = 2) and RK24010002 the second row's number; three rows
    // fit on one page.
    for (const char* cell : {"货品名称", "螺丝刀1", "螺丝刀3", "RK24010002", "20.50"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(cell))) << cell;
    EXPECT_EQ(PdfPages(path(QStringLiteral("list.pdf"))), 1);
}

TEST_F(ReportEngineTest, LongListBreaksPagesAndRepeatsHeaderAndTitles)
{
    ReportObject r = listReport(120);
    // process() lays out the pages before pageCount reads them; 120 rows need at least three
    // pages.
    r.process();
    const int pages = r.pageCount();
    EXPECT_GE(pages, 3);
    ASSERT_TRUE(r.exportPdf(path(QStringLiteral("long.pdf"))));
    EXPECT_EQ(PdfPages(path(QStringLiteral("long.pdf"))), pages);
    // With first and last both set to the last page, only that page's text is read, so the header
    // boxes and the column titles must be repeated there.
    const QString last = PdfText(path(QStringLiteral("long.pdf")), pages, pages);
    EXPECT_TRUE(last.contains(QStringLiteral("制表人:张三")));
    EXPECT_TRUE(last.contains(QStringLiteral("货品名称")));
    EXPECT_TRUE(last.contains(QStringLiteral("螺丝刀120")));
    // Every row once over all pages.
    const QString all = PdfText(path(QStringLiteral("long.pdf")));
    // The trailing space or newline ends the match at the name's end. A count of 1 over the whole
    // file shows the row is printed once at the page breaks, neither dropped nor repeated.
    EXPECT_EQ(all.count(QStringLiteral("螺丝刀77 ")) + all.count(QStringLiteral("螺丝刀77\n")), 1);
}

TEST_F(ReportEngineTest, ExcelExportWritesXlsxOfTheSameStem)
{
    ReportObject r = listReport(2);
    const QString xls = path(QStringLiteral("物品入库明细表.xls"));
    // An .xls name is written as an .xlsx of the same stem and no .xls is left. The last argument
    // asks for the file to be opened, which the driver records.
    ASSERT_TRUE(r.exportDirect(ReportExportType::Excel, xls, true, true));
    const QString xlsx = path(QStringLiteral("物品入库明细表.xlsx"));
    EXPECT_EQ(r.lastExportFile(), xlsx);
    EXPECT_TRUE(QFile::exists(xlsx));
    EXPECT_FALSE(QFile::exists(xls));
    ASSERT_EQ(driver.shellOpened, QStringList{xlsx});
    const QString text = XlsxText(xlsx);
    for (const char* s : {"物品入库明细表", "制表人:张三", "制作日期:2024-02-01", "货品名称", "螺丝刀2", "RK24010001"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
    // A successful export shows no message.
    EXPECT_TRUE(driver.messages.empty());
}

// A workbook holds numbers as numbers and dates as dates, shown as the
// report shows them, so that a spreadsheet can add and compare them; what
// is text to the report (a code, a word in a number field, a date Excel
// cannot show alike) stays text.
TEST_F(ReportEngineTest, ExcelCellsAreNumbersAndDatesWhereTheReportShowsThem)
{
    // Spreadsheet serial dates count days from 1899-12-30. A time of day is the fraction of a day:
    // 8:05 adds (8·3600 + 5·60) / 86400 = 29100 / 86400 ≈ 0.3368.
    const QDate excelEpoch(1899, 12, 30);
    const double day = excelEpoch.daysTo(QDate(2024, 3, 9));
    const double morning = day + (8 * 3600 + 5 * 60) / 86400.0;
    // The cases: 0012 and 1105 stay text in a Text field; a Float or Currency field turns them
    // into numbers, and Currency passes on its format. 12.345 under 0#.## becomes 12.35 in the
    // general format; an int in a Text field is a number, and abc in a Float field stays text.
    // Date and time values become serials, with the Qt format translated and Chinese literals
    // quoted. A dddd format, a date-time text in a Text field and 1899-12-31 stay text.
    const struct Case {
        QVariant value;
        ReportFieldType type;
        const char* format;
        bool number;
        double serial;           // a number's value
        const char* textOrFormat;  // a text's text, a number's format
    } cases[] = {
        {QStringLiteral("0012"), ReportFieldType::Text, "", false, 0, "0012"},
        {QStringLiteral("1105"), ReportFieldType::Text, "", false, 0, "1105"},
        {QStringLiteral("1105"), ReportFieldType::Float, "", true, 1105, ""},
        {QStringLiteral("1025"), ReportFieldType::Currency, "#,##0.00", true, 1025, "#,##0.00"},
        // The figure as shown, so that the sheet adds what the report prints.
        {12.345, ReportFieldType::Float, "0#.##", true, 12.35, ""},
        {7, ReportFieldType::Text, "", true, 7, ""},
        {QStringLiteral("abc"), ReportFieldType::Float, "", false, 0, "abc"},
        {QDate(2024, 3, 9), ReportFieldType::DateTime, "", true, day, "yyyy-mm-dd"},
        {QDateTime(QDate(2024, 3, 9), QTime(8, 5)), ReportFieldType::Text, "", true, morning, "yyyy-mm-dd hh:mm:ss"},
        {QStringLiteral("2024-03-09 08:05:00"), ReportFieldType::DateTime, "", true, morning, "yyyy-mm-dd hh:mm:ss"},
        {QStringLiteral("2024-03-09 08:05:00"), ReportFieldType::DateTime, "yyyy-MM-dd", true, morning, "yyyy-mm-dd"},
        {QStringLiteral("2024-03-09"), ReportFieldType::DateTime, "yyyy年M月d日", true, day, "yyyy\"年\"m\"月\"d\"日\""},
        {QStringLiteral("2024-03-09"), ReportFieldType::DateTime, "dddd", false, 0, nullptr},
        {QStringLiteral("2024-03-09 08:05:00"), ReportFieldType::Text, "", false, 0, "2024-03-09 08:05:00"},
        {QStringLiteral("1899-12-31"), ReportFieldType::DateTime, "", false, 0, "1899-12-31"},
    };
    ReportObject r;
    r.setTitle(QStringLiteral("格式"));
    QVariantMap values;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString name = QStringLiteral("列%1").arg(i);
        // Each case is one field and one column named 列 with its index, two wide, and all values
        // go into a single record.
        r.addField(name, cases[i].type, QString::fromUtf8(cases[i].format));
        r.addColumn(name, name, name, 2);
        values.insert(name, cases[i].value);
    }
    r.appendRecord(values);
    ASSERT_TRUE(r.exportXlsx(path(QStringLiteral("格式.xlsx")))) << r.lastError().toStdString();
    const QMap<QString, XlsxCell> cells = XlsxCells(path(QStringLiteral("格式.xlsx")));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // Column letters are A plus the index, which works while there are fewer than 27 cases;
        // the record is on row 2, below the titles.
        const XlsxCell cell = cells.value(QString(QChar(u'A' + i)) + QStringLiteral("2"));
        ASSERT_EQ(cell.number, c.number) << cell.value.toStdString();
        if (c.number) {
            // The tolerance covers serials with time fractions.
            EXPECT_NEAR(cell.value.toDouble(), c.serial, 1e-6);
            EXPECT_EQ(cell.numFormat, QString::fromUtf8(c.textOrFormat));
        } else {
            // A text as the report shows it.
            EXPECT_EQ(cell.value, r.cellText(0, r.definition().detail.columns[i]));
        }
    }
}

// The summary row's sums are numbers too.
TEST_F(ReportEngineTest, ExcelSummaryRowHoldsNumbers)
{
    ReportObject r = listReport(3);
    // Column 2 (金额) becomes a summed currency column and column 1 (数量) a counted one. The amounts
    // are 0.50, 10.50 and 20.50, so the sum is 31.5 and the count is 3.
    r.definition().detail.fields[2].type = ReportFieldType::Currency;
    r.definition().detail.columns[2].format = QStringLiteral("0.00");
    r.definition().detail.columns[2].summary = ReportSummary::Sum;
    r.definition().detail.columns[1].summary = ReportSummary::Count;
    r.definition().detail.summaryCaption = QStringLiteral("合计");
    ASSERT_TRUE(r.exportXlsx(path(QStringLiteral("合计.xlsx"))));
    const QMap<QString, XlsxCell> cells = XlsxCells(path(QStringLiteral("合计.xlsx")));
    // Header rows, the column titles, three rows, then the summary.
    int summaryRow = 0;
    // Finds the 合计 caption's cell; mid(1) drops the single column letter, which leaves the row
    // number.
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        if (it.value().value == QStringLiteral("合计"))
            summaryRow = it.key().mid(1).toInt();
    // Above the summary come the header boxes' rows, the column titles and three records, so the
    // summary lies below row 4.
    ASSERT_GT(summaryRow, 4);
    // The row above the summary holds the last record, whose amount is 20.5.
    const XlsxCell amount = cells.value(QStringLiteral("C%1").arg(summaryRow - 1));
    EXPECT_TRUE(amount.number);
    EXPECT_EQ(amount.value.toDouble(), 20.5);
    EXPECT_EQ(amount.numFormat, QStringLiteral("0.00"));
    const XlsxCell sum = cells.value(QStringLiteral("C%1").arg(summaryRow));
    EXPECT_TRUE(sum.number);
    EXPECT_EQ(sum.value.toDouble(), 0.5 + 10.5 + 20.5);
    const XlsxCell count = cells.value(QStringLiteral("B%1").arg(summaryRow));
    EXPECT_TRUE(count.number);
    EXPECT_EQ(count.value, QStringLiteral("3"));
}

// A depreciation list: money columns shown to the fen and summed.
ReportObject moneyReport(const QStringList& moneyFields, double width = 4)
{
    // Builds an ID text column three wide, then one summed currency column per money field in
    // #,##0.00. addColumn returns the new column, so its summary can be set in place.
    ReportObject r;
    r.setTitle(QStringLiteral("固定资产折旧表"));
    r.addField(QStringLiteral("资产编号"));
    r.addColumn(QStringLiteral("资产编号"), QStringLiteral("资产编号"), QStringLiteral("资产编号"), 3);
    for (const QString& f : moneyFields) {
        r.addField(f, ReportFieldType::Currency, QStringLiteral("#,##0.00"));
        r.addColumn(f, f, f, width).summary = ReportSummary::Sum;
    }
    r.definition().detail.summaryCaption = QStringLiteral("合计");
    return r;
}

// The 合计 row, by column title, as the workbook holds it.
QMap<QString, XlsxCell> xlsxSummaryRow(const QString& file, const ReportObject& r)
{
    // Finds the row holding 合计, then maps each column title to that row's cell by the letter A
    // plus the column index. If no caption is found the row stays empty, so every lookup gives a
    // default cell that is not a number.
    const QMap<QString, XlsxCell> cells = XlsxCells(file);
    QString row;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        if (it.value().value == QStringLiteral("合计"))
            row = it.key().mid(1);
    QMap<QString, XlsxCell> out;
    const QList<ReportColumn>& columns = r.definition().detail.columns;
    for (int i = 0; i < columns.size(); ++i)
        out.insert(columns[i].title, cells.value(QString(QChar(u'A' + i)) + row));
    return out;
}

// A total is the sum of the figures as printed: 100 assets of 10.005 each
// print 10.01 and total 1,001.00 (not 1,000.50), in the preview, the PDF
// and the workbook, whose cells hold the printed figures so that the
// sheet's own sum agrees.
TEST_F(ReportEngineTest, SumsAddTheFiguresAsShown)
{
    // 10.005 prints as 10.01, 0.005 as 0.01 and 8.335 as 8.34. A hundred of each gives 1,001.00,
    // 1.00 and 834.00.
    const QStringList money = {QStringLiteral("资产总价"), QStringLiteral("净残值"), QStringLiteral("净值")};
    ReportObject r = moneyReport(money);
    for (int i = 0; i < 100; ++i)
        r.appendRecord({{QStringLiteral("资产编号"), QStringLiteral("ZC%1").arg(i, 4, 10, QLatin1Char('0'))},
                        {QStringLiteral("资产总价"), 10.005},
                        {QStringLiteral("净残值"), 0.005},
                        {QStringLiteral("净值"), 8.335}});
    const QStringList rowTexts = {QStringLiteral("10.01"), QStringLiteral("0.01"), QStringLiteral("8.34")};
    const QStringList totals = {QStringLiteral("1,001.00"), QStringLiteral("1.00"), QStringLiteral("834.00")};
    const QList<ReportColumn> columns = r.definition().detail.columns;

    int previews = 0;
    // The handler stands in for the preview window and returns the one it replaces, which is
    // restored afterwards. It checks the last record (index 99) and the totals, then exports the
    // previewed report.
    auto old = ReportObject::SetPreviewHandler([&](ReportObject& shown) {
        ++previews;
        for (int k = 0; k < money.size(); ++k) {
            EXPECT_EQ(shown.cellText(99, columns[k + 1]), rowTexts[k]);
            EXPECT_EQ(shown.summaryText(columns[k + 1]), totals[k]) << money[k].toStdString();
        }
        ASSERT_TRUE(shown.exportPdf(path(QStringLiteral("preview.pdf"))));
    });
    r.printPreview();
    ReportObject::SetPreviewHandler(old);
    ASSERT_EQ(previews, 1);
    const QString text = PdfText(path(QStringLiteral("preview.pdf")));
    for (const QString& t : totals)
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    // 1,000.50 would be the sum of the unrounded 10.005s.
    EXPECT_FALSE(text.contains(QStringLiteral("1,000.50")));

    const QString xlsx = path(QStringLiteral("折旧.xlsx"));
    ASSERT_TRUE(r.exportXlsx(xlsx));
    const QMap<QString, XlsxCell> sums = xlsxSummaryRow(xlsx, r);
    for (int k = 0; k < money.size(); ++k) {
        SCOPED_TRACE(money[k].toStdString());
        const XlsxCell sum = sums.value(money[k]);
        EXPECT_TRUE(sum.number);
        // The workbook's sum must equal the printed total parsed back as a decimal.
        EXPECT_EQ(sum.value.toDouble(), Decimal::fromText(totals[k])->toDouble());
        EXPECT_EQ(sum.numFormat, QStringLiteral("#,##0.00"));
    }
    // Every 资产总价 cell holds 10.01, the summary 1001.
    const QMap<QString, XlsxCell> cells = XlsxCells(xlsx);
    int rowsSeen = 0;
    // Column B holds 资产总价. Its title cell is text and is skipped, so each number there is either a
    // row's 10.01 or the summary's 1001.
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        if (!it.key().startsWith(u'B') || !it.value().number)
            continue;
        const double v = it.value().value.toDouble();
        EXPECT_TRUE(v == 10.01 || v == 1001) << it.key().toStdString() << " " << it.value().value.toStdString();
        rowsSeen += v == 10.01 ? 1 : 0;
    }
    EXPECT_EQ(rowsSeen, 100);
}

// Money handed over as decimal text keeps its cents where a double has
// none left (above some 2e13): printed as it is, summed exactly, and in the
// workbook kept as the printed text.
TEST_F(ReportEngineTest, LargeAmountsAsTextKeepTheirCents)
{
    const QStringList money = {QStringLiteral("资产总价"), QStringLiteral("累计折旧")};
    // The wider money columns, 6.5 each, leave room for eighteen-digit figures.
    ReportObject r = moneyReport(money, 6.5);
    // The first column sums to 999999999999999.99 + 0.004 − 0.004, and the −0.004 prints as 0.00.
    // The second column prints each row as 333,333,333,333,333.34, and three of those total
    // 1,000,000,000,000,000.02.
    const char* const rows[][2] = {
        {"999999999999999.99", "333333333333333.335"},
        {"0.004", "333333333333333.335"},
        {"-0.004", "333333333333333.335"},
    };
    for (const auto& row : rows)
        r.appendRecord({{QStringLiteral("资产编号"), QStringLiteral("ZC")},
                        {money[0], QString::fromLatin1(row[0])},
                        {money[1], QString::fromLatin1(row[1])}});
    const QList<ReportColumn> columns = r.definition().detail.columns;
    ASSERT_TRUE(r.process());
    EXPECT_EQ(r.cellText(0, columns[1]), QStringLiteral("999,999,999,999,999.99"));
    EXPECT_EQ(r.cellText(2, columns[1]), QStringLiteral("0.00"));
    EXPECT_EQ(r.cellText(0, columns[2]), QStringLiteral("333,333,333,333,333.34"));
    EXPECT_EQ(r.summaryText(columns[1]), QStringLiteral("999,999,999,999,999.99"));
    EXPECT_EQ(r.summaryText(columns[2]), QStringLiteral("1,000,000,000,000,000.02"));

    ASSERT_TRUE(r.exportPdf(path(QStringLiteral("大额.pdf"))));
    const QString text = PdfText(path(QStringLiteral("大额.pdf")));
    for (const char* t : {"999,999,999,999,999.99", "333,333,333,333,333.34", "1,000,000,000,000,000.02"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(t))) << t << "\n" << text.toStdString();

    const QString xlsx = path(QStringLiteral("大额.xlsx"));
    ASSERT_TRUE(r.exportXlsx(xlsx));
    const QMap<QString, XlsxCell> sums = xlsxSummaryRow(xlsx, r);
    // A sum a double cannot hold exactly is kept in the workbook as its printed text, not as a
    // number.
    EXPECT_FALSE(sums.value(money[0]).number);
    EXPECT_EQ(sums.value(money[0]).value, QStringLiteral("999,999,999,999,999.99"));
    EXPECT_EQ(sums.value(money[1]).value, QStringLiteral("1,000,000,000,000,000.02"));
    // The row cells are text too, so they appear among the shared strings.
    const QString all = XlsxText(xlsx);
    EXPECT_TRUE(all.contains(QStringLiteral("333,333,333,333,333.34")));
}

// The lines of a text wrapped in its cell, read back top to bottom as one.
QString JoinedDownwards(QList<PdfWord> lines)
{
    // Sorting by the top edge puts the wrapped lines back in reading order before joining them.
    std::sort(lines.begin(), lines.end(), [](const PdfWord& a, const PdfWord& b) { return a.box.top() < b.box.top(); });
    QString joined;
    for (const PdfWord& w : lines)
        joined += w.text;
    return joined;
}

// A figure is never broken over two lines: too wide for its cell, it is set
// smaller, on one line; too wide even at its smallest, it is "#" marks
// across its cell, and a text that reads as a number wraps as other texts
// do, every digit shown. A long name still wraps.
TEST_F(ReportEngineTest, FiguresStayWholeOnOneLineAndNamesStillWrap)
{
    // The figures under test: the quantity, the amount as grouped text, and a name long enough to
    // wrap in a 2.5 column.
    const QString quantity = QStringLiteral("228.0001");
    const QString amount = QStringLiteral("1,234,567,890.12");
    const QString name = QStringLiteral("特制加长型不锈钢内六角扳手套装");
    struct Case {
        const char* what;
        double width;  // of the figures' columns, cm
        bool fitText;
        bool canGrow;
        bool fits;  // the figures fit their cells, made smaller
    } cases[] = {
        {"cells that grow", 1.7, false, true, true},
        {"texts fitted to their cells", 1.7, true, true, true},
        {"cells that do not grow", 1.7, true, false, true},
        {"too narrow even at the smallest", 0.8, false, true, false},
    };
    constexpr double kLeft = 2;  // cm
    // Converts centimetres to points, 72 to the inch of 2.54 cm; the 2 cm margin is about 56.7
    // points.
    const auto points = [](double cm) { return cm / 2.54 * 72; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportObject r;
        r.setMargins(QMarginsF(kLeft, 2, 2, 2));
        r.insertDetailGrid();
        r.definition().detail.fitText = c.fitText;
        r.definition().detail.summaryCaption = QStringLiteral("合计");
        r.addField(QStringLiteral("名称"));
        r.addField(QStringLiteral("数量"), ReportFieldType::Float);
        r.addField(QStringLiteral("单价"), ReportFieldType::Currency, QStringLiteral("#,##0.00"));
        r.addField(QStringLiteral("金额"), ReportFieldType::Currency, QStringLiteral("#,##0.00"));
        r.addField(QStringLiteral("摘要"));  // a text that reads as a number
        r.addField(QStringLiteral("空"));
        // An empty column after each figure, where one too wide runs on.
        QList<std::pair<double, double>> figureCells;  // left and right, points
        // Columns run on from the left margin in centimetres with no fitting, so their edges can
        // be computed here.
        double x = kLeft;
        for (const char* field : {"名称", "数量", "空", "单价", "空", "金额", "空", "摘要"}) {
            const QString f = QString::fromUtf8(field);
            // 名称 and the 空 columns are left-aligned text 2.5 wide. Every other column is a
            // right-aligned figure column whose width and growth come from the case, and its edges
            // are kept in points.
            const bool text = f == QStringLiteral("名称") || f == QStringLiteral("空");
            const double width = text ? 2.5 : c.width;
            ReportColumn& column = r.addColumn(f, f == QStringLiteral("空") ? QString() : f, f, width);
            column.alignment = text ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter;
            if (!text) {
                column.canGrow = c.canGrow;
                figureCells.append({points(x), points(x + width)});
            }
            if (f == QStringLiteral("数量") || f == QStringLiteral("金额"))
                column.summary = ReportSummary::Sum;
            x += width;
        }
        // 单价 as unformatted text and 金额 as a double both print as 1,234,567,890.12 under #,##0.00.
        // 摘要 is a text field that already holds that same string.
        r.appendRecord({{QStringLiteral("名称"), name},
                        {QStringLiteral("数量"), quantity},
                        {QStringLiteral("单价"), QStringLiteral("1234567890.12")},
                        {QStringLiteral("金额"), 1234567890.12},
                        {QStringLiteral("摘要"), amount}});
        const QString file = path(QStringLiteral("figures.pdf"));
        ASSERT_TRUE(r.exportPdf(file)) << r.lastError().toStdString();
        const QList<PdfWord> words = PdfWords(file);

        // Each figure whole, once in its row and once in the summary row;
        // or, too narrow, marks in the figures' cells, the summary's too.
        const QList<PdfWord> quantities = PdfWordsOf(words, quantity);
        const QList<PdfWord> amounts = PdfWordsOf(words, amount);
        QList<PdfWord> marks;
        for (const PdfWord& w : words)
            if (!w.text.isEmpty() && w.text.count(u'#') == w.text.size())
                marks.append(w);
        EXPECT_EQ(quantities.size(), c.fits ? 2 : 0) << PdfText(file).toStdString();
        // When the figures fit, the quantity appears in its row and its sum, and the amount
        // appears in 单价, 金额, the 金额 sum and 摘要. When they do not, three row figures and two sums
        // become the five marks.
        EXPECT_EQ(amounts.size(), c.fits ? 4 : 0) << PdfText(file).toStdString();
        EXPECT_EQ(marks.size(), c.fits ? 0 : 5) << PdfText(file).toStdString();
        for (const PdfWord& w : quantities + amounts + marks) {
            const auto cell = std::find_if(figureCells.begin(), figureCells.end(), [&](const auto& cell) {
                // A word belongs to a figure cell if its left edge lies within the cell, allowing
                // half a point before it.
                return w.box.left() > cell.first - 0.5 && w.box.left() < cell.second;
            });
            ASSERT_NE(cell, figureCells.end()) << w.text.toStdString() << " at " << w.box.left();
            EXPECT_LE(w.box.right(), cell->second + 0.5) << w.text.toStdString();
        }
        if (!c.fits) {
            // The text that reads as a number, wrapped in its cell (below
            // its title, wrapped too).
            const double left = figureCells.back().first;
            // In the 摘要 column, the words made only of digits, commas and dots are the pieces of
            // the wrapped amount; the title does not match.
            static const QRegularExpression digits(QStringLiteral("^[0-9,.]+$"));
            QList<PdfWord> noteLines;
            for (const PdfWord& w : words)
                if (w.box.left() > left - 0.5 && digits.match(w.text).hasMatch())
                    noteLines.append(w);
            EXPECT_EQ(JoinedDownwards(noteLines), amount);
        }

        // The name wraps within its column: two lines or more, together the name.
        QList<PdfWord> nameLines;
        // Words starting left of the name column's right edge are the name's lines, once the
        // column title and the summary caption are left out.
        for (const PdfWord& w : words)
            if (w.box.left() < points(kLeft + 2.5) && w.text != QStringLiteral("名称") && w.text != QStringLiteral("合计"))
                nameLines.append(w);
        EXPECT_GE(nameLines.size(), 2);
        EXPECT_EQ(JoinedDownwards(nameLines), name);
    }
}

// The left and right edges, in points, of the visible columns of a table
// report by field, as the engine lays them out: from the left margin on,
// fitted to the width between the margins when the template says so.
QMap<QString, std::pair<double, double>> ColumnEdges(const ReportDefinition& def)
{
    // Reads the paper width in points with no margins and converts it to centimetres; A4's 595.28
    // points give 21 cm.
    const QPageLayout page(QPageSize(def.pageSize), def.orientation, QMarginsF());
    const double paper = page.fullRect(QPageLayout::Point).width() / 72 * 2.54;  // cm
    double total = 0;
    for (const ReportColumn& c : def.detail.columns)
        total += c.visible ? c.width : 0;
    // With fitting, the visible widths are stretched or shrunk to the width between the margins;
    // without it, they keep their own widths.
    const double scale = def.detail.fitToWidth ? (paper - def.margins.left() - def.margins.right()) / total : 1.0;
    const auto points = [](double cm) { return cm / 2.54 * 72; };
    QMap<QString, std::pair<double, double>> edges;
    double x = def.margins.left();
    for (const ReportColumn& c : def.detail.columns) {
        if (!c.visible)
            continue;
        edges.insert(c.field, {points(x), points(x + c.width * scale)});
        x += c.width * scale;
    }
    return edges;
}

// A figure is printed whole or as "#" marks across its cell, never with
// fewer digits: the purchase receipt and the stock status list with about
// the largest figure the server keeps, a price one past it and the largest
// the embedded database keeps. Every word the PDF holds in a figure's
// column is that column's title, a figure of it whole or marks, and lies
// within the column's edges.
TEST_F(ReportEngineTest, AFigureTooWideForItsCellIsPrintedWholeOrAsMarks)
{
    // Two templates from the program's Reports folder, each with its own names for the goods and
    // price fields.
    struct Template {
        const char* file;
        const char* name;   // the goods' name field
        const char* price;  // the price field
    } templates[] = {{"cg.grf", "名称", "单价"}, {"Stock_I.grf", "物品名称", "平均单价"}};
    const char* const lines[][3] = {
        // 数量, the price, 金额
        {"123456789012345.6789", "1", "123456789012345.6789"},
        {"1", "1000000000000000", "1000000000000000"},
        {"99999999999.9999", "1", "99999999999.9999"},
    };
    // Marks are counted over both templates; at least one cell must have turned into marks.
    int marked = 0;
    for (const Template& t : templates) {
        SCOPED_TRACE(t.file);
        ReportObject r;
        ASSERT_TRUE(r.loadFromFile(QStringLiteral(WB_SOURCE_DIR "/Reports/") + QString::fromUtf8(t.file)))
            << r.lastError().toStdString();
        for (const auto& line : lines)
            r.appendRecord({{QString::fromUtf8(t.name), QStringLiteral("订书机")},
                            {QStringLiteral("数量"), QString::fromUtf8(line[0])},
                            {QString::fromUtf8(t.price), QString::fromUtf8(line[1])},
                            {QStringLiteral("金额"), QString::fromUtf8(line[2])}});
        const QString file = path(QStringLiteral("figures.pdf"));
        ASSERT_TRUE(r.exportPdf(file)) << r.lastError().toStdString();
        const QList<PdfWord> words = PdfWords(file);
        const QMap<QString, std::pair<double, double>> edges = ColumnEdges(r.definition());
        // The table: from the column titles down to the summary row.
        const QList<PdfWord> titles = PdfWordsOf(words, QStringLiteral("数量"));
        const QList<PdfWord> captions = PdfWordsOf(words, r.definition().detail.summaryCaption);
        ASSERT_EQ(titles.size(), 1);
        ASSERT_EQ(captions.size(), 1);
        const double top = titles[0].box.top(), bottom = captions[0].box.bottom();
        // Only the three figure columns are checked.
        for (const ReportColumn& column : r.definition().detail.columns) {
            if (column.field != u"数量" && column.field != QString::fromUtf8(t.price) && column.field != u"金额")
                continue;
            SCOPED_TRACE(column.field.toStdString());
            QStringList figures;
            // The texts this column may print: each record's cell and, if the column is summed,
            // its summary.
            for (int i = 0; i < r.recordCount(); ++i)
                figures << r.cellText(i, column);
            if (column.summary != ReportSummary::None)
                figures << r.summaryText(column);
            const auto [left, right] = edges.value(column.field);
            int cells = 0;
            for (const PdfWord& w : words) {
                // A word counts for the column if its left edge lies inside the column's edges and
                // its middle lies within the table, unless it is the column's title.
                if (w.box.left() < left - 0.5 || w.box.left() >= right || w.box.center().y() < top
                    || w.box.center().y() > bottom || w.text == column.title)
                    continue;
                const bool marks = w.text.count(u'#') == w.text.size();
                marked += marks;
                EXPECT_TRUE(marks || figures.contains(w.text)) << w.text.toStdString() << " of " << figures.join(u' ').toStdString();
                EXPECT_LE(w.box.right(), right + 0.5) << w.text.toStdString();
                ++cells;
            }
            // One word per figure shows that no figure was split into pieces or dropped.
            EXPECT_EQ(cells, figures.size());
        }
    }
    // The widest figures are too wide for their cells even at half the font.
    EXPECT_GT(marked, 0);
}

// A written file that no program opens: the user is told where it is.
TEST_F(ReportEngineTest, ExportNoProgramOpensNamesTheFile)
{
    ReportObject r = listReport(1);
    // The driver pretends no program can open the file, and its queued answer of OK closes the
    // message that follows.
    driver.noProgramOpens = true;
    driver.answerMessages({IDOK});
    ASSERT_TRUE(r.exportDirect(ReportExportType::Excel, path(QStringLiteral("清单.xls")), true, true));
    const QString xlsx = path(QStringLiteral("清单.xlsx"));
    EXPECT_TRUE(QFile::exists(xlsx));
    EXPECT_EQ(driver.shellOpened, QStringList{xlsx});
    EXPECT_EQ(driver.messageTexts(),
              QStringList{QStringLiteral("文件已写入") + QDir::toNativeSeparators(xlsx) + QStringLiteral(",但没有能打开它的程序。")});

    // Not asked to open it: nothing to say.
    driver.messages.clear();
    // With the last argument false, the file is not opened, so there is nothing to report.
    ASSERT_TRUE(r.exportDirect(ReportExportType::Excel, path(QStringLiteral("清单2.xls")), true, false));
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(ReportEngineTest, ExportIntoAMissingFolderFailsWithAMessage)
{
    ReportObject r = listReport(1);
    // A title holding "/" names a folder that does not exist.
    driver.answerMessages({IDOK});
    // The folder 入库 does not exist inside the temporary folder, so the write fails. The warning
    // names the .xlsx path the engine would have used.
    EXPECT_FALSE(r.exportDirect(ReportExportType::Excel, path(QStringLiteral("入库/出库.xls")), true, true));
    EXPECT_EQ(driver.messageTexts(),
              QStringList{FileNotSavedMessage(path(QStringLiteral("入库/出库.xlsx")), QStringLiteral("文件夹不存在"))});
    EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);
    EXPECT_TRUE(driver.shellOpened.isEmpty());
}

// An export or a template that cannot be written, once through a write that
// fails on purpose and once on a really full disk (where the spreadsheet
// library and the PDF meet the failure themselves): the earlier file of that
// name stays byte for byte, no temporary file is left, and an export says so.
TEST_F(ReportEngineTest, AFileThatCannotBeWrittenLeavesTheEarlierOneAndSaysSo)
{
    ReportObject r = listReport(40);
    const QString folder = path(QStringLiteral("导出"));
    ASSERT_TRUE(QDir().mkpath(folder));
    enum class Kind { Excel, Pdf, Template };
    const struct {
        Kind kind;
        const char* name;
    } cases[] = {{Kind::Excel, "清单.xlsx"}, {Kind::Pdf, "清单.pdf"}, {Kind::Template, "清单.grf"}};
    // A template is saved with saveToFile; an export goes through exportDirect without opening the
    // file.
    const auto write = [&](Kind kind, const QString& file) {
        if (kind == Kind::Template)
            return r.saveToFile(file);
        return r.exportDirect(kind == Kind::Excel ? ReportExportType::Excel : ReportExportType::Pdf, file, true, false);
    };
    const auto file = [&](const char* name) { return QDir(folder).filePath(QString::fromUtf8(name)); };
    // Returns an empty array when the file cannot be read, so the non-empty check below also
    // proves the earlier file exists.
    const auto read = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // For each kind: keep the earlier bytes, fail the write, and check the error text, the message
    // shown for exports only, and that the file is unchanged. Afterwards the folder must hold
    // exactly the expected names, so no temporary file is left, and nothing is opened.
    const auto failEach = [&](QStringList filesLeft) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const QByteArray earlier = read(file(c.name));
            ASSERT_FALSE(earlier.isEmpty());
            driver.messages.clear();
            // Only exports show a message, so only they need an answer queued.
            if (c.kind != Kind::Template)
                driver.answerMessages({IDOK});
            EXPECT_FALSE(write(c.kind, file(c.name)));
            EXPECT_EQ(r.lastError(), QStringLiteral("磁盘空间不足"));
            if (c.kind != Kind::Template) {
                EXPECT_EQ(driver.messageTexts(), QStringList{FileNotSavedMessage(file(c.name), QStringLiteral("磁盘空间不足"))});
            }
            EXPECT_EQ(read(file(c.name)), earlier);
        }
        QStringList files = FilesIn(folder);
        files.sort();
        filesLeft.sort();
        EXPECT_EQ(files, filesLeft);
        EXPECT_TRUE(driver.shellOpened.isEmpty());
    };

    for (const auto& c : cases)
        ASSERT_TRUE(write(c.kind, file(c.name))) << c.name;
    const QStringList written = FilesIn(folder);
    ASSERT_EQ(written.size(), 3);
    {
        // While this object lives, writes to files in the folder fail with ENOSPC and all other
        // writes proceed.
        const ScopedFileWriteFault fault([&](const QString& p) { return QFileInfo(p).path() == folder ? ENOSPC : 0; });
        failEach(written);
    }

    // A 1 MiB filesystem mounted over the folder; the test is skipped where one cannot be made.
    // The files are written again before the disk is filled, and the filler file appears among the
    // names.
    SmallDisk disk(folder, 1024 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    for (const auto& c : cases)
        ASSERT_TRUE(write(c.kind, file(c.name))) << c.name;
    ASSERT_TRUE(disk.fill());
    failEach(written + QStringList{QStringLiteral("filler")});
}

// .xls becomes .xlsx, an .xlsx ending is kept in any case, and a bare .xls gets .xlsx. The dot in
// 1.5号仓 is not taken for an ending, so .xlsx is added. Backslashes become slashes and .xls becomes
// .pdf.
TEST_F(ReportEngineTest, ExportFileNames)
{
    struct Case {
        const char* in;
        ReportExportType type;
        const char* out;
    } cases[] = {
        {"/p/固定资产表.xls", ReportExportType::Excel, "/p/固定资产表.xlsx"},
        {"/p/a.XLSX", ReportExportType::Excel, "/p/a.XLSX"},
        {"/p/.xls", ReportExportType::Excel, "/p/.xlsx"},
        {"/p/1.5号仓", ReportExportType::Excel, "/p/1.5号仓.xlsx"},
        {"\\p\\b.xls", ReportExportType::Pdf, "/p/b.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportObject::exportFileName(QString::fromUtf8(c.in), c.type), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(ReportEngineTest, TemplateTakesParametersAndFedRows)
{
    ReportObject r;
    ASSERT_TRUE(r.loadFromFile(kFixture)) << r.lastError().toStdString();
    // Known parameters are set; 参数9 is neither set nor created.
    EXPECT_TRUE(r.setParameter(QStringLiteral("参数1"), QStringLiteral("收　货　单")));
    EXPECT_TRUE(r.setParameter(QStringLiteral("参数2"), QStringLiteral("CG240101001")));
    EXPECT_TRUE(r.setParameter(QStringLiteral("参数4"), QStringLiteral("华东五金")));
    EXPECT_FALSE(r.setParameter(QStringLiteral("参数9"), QStringLiteral("x")));
    EXPECT_FALSE(r.hasParameter(QStringLiteral("参数9")));
    // 未知列 is not a field of the template.
    r.appendRecord({{QStringLiteral("编号"), QStringLiteral("13000001")},
                    {QStringLiteral("名称"), QStringLiteral("扳手")},
                    {QStringLiteral("数量"), QStringLiteral("2")},
                    {QStringLiteral("单价"), QStringLiteral("12.5")},
                    {QStringLiteral("金额"), QStringLiteral("1025")},
                    {QStringLiteral("未知列"), QStringLiteral("x")}});
    // appendRecord() with no values returns the new record's index, which setRecordValue then
    // fills field by field.
    const int rec = r.appendRecord();
    r.setRecordValue(rec, QStringLiteral("名称"), QStringLiteral("钳子"));
    r.setRecordValue(rec, QStringLiteral("数量"), QStringLiteral("3"));
    r.setRecordValue(rec, QStringLiteral("金额"), QStringLiteral("30"));
    ASSERT_TRUE(r.process());
    EXPECT_EQ(r.recordCount(), 2);
    // A field no row sets stays empty.
    EXPECT_EQ(r.cellText(0, r.definition().detail.columns[2]), QString());

    ASSERT_TRUE(r.exportPdf(path(QStringLiteral("cg.pdf"))));
    const QString text = PdfText(path(QStringLiteral("cg.pdf")));
    // pdftotext gives the ideographic spaces of the title as plain ones.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("收\\s+货\\s+单")))) << text.toStdString();
    // 1,025.00 plus 30 gives the 1,055.00 total, and 12.5 prints as 12.50. 默认单位 is text the
    // template supplies itself, since no call here sets it.
    for (const char* s : {"单号:CG240101001", "供应商:华东五金", "日期:", "默认单位", "收货人:", "扳手",
                          "12.50", "1,025.00", "钳子", "合计", "1,055.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    // The summed quantity.
    EXPECT_EQ(r.summaryText(r.definition().detail.columns[4]), QStringLiteral("5"));
}

TEST_F(ReportEngineTest, MissingTemplateLeavesAnEmptyReportThatStillPreviews)
{
    ReportObject r;
    r.setTitle(QStringLiteral("旧标题"));
    r.addParameter(QStringLiteral("参数1"));
    // A failed load empties the report: the earlier title goes, and so does the parameter, which
    // can then no longer be set.
    EXPECT_FALSE(r.loadFromFile(path(QStringLiteral("Reports/none.grf"))));
    EXPECT_TRUE(r.title().isEmpty());
    EXPECT_FALSE(r.setParameter(QStringLiteral("参数1"), QStringLiteral("x")));
    int previews = 0;
    // The preview still opens, on this same report, with no records and one page.
    auto old = ReportObject::SetPreviewHandler([&](ReportObject& shown) {
        ++previews;
        EXPECT_TRUE(shown.sameInstance(r));
        EXPECT_EQ(shown.recordCount(), 0);
        EXPECT_EQ(shown.pageCount(), 1);
    });
    r.printPreview();
    ReportObject::SetPreviewHandler(old);
    EXPECT_EQ(previews, 1);
}

TEST_F(ReportEngineTest, NotATemplateIsRefused)
{
    QFile f(path(QStringLiteral("bad.grf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Valid JSON without the template's format marker.
    f.write("{\"title\": \"x\"}");
    f.close();
    ReportObject r;
    EXPECT_FALSE(r.loadFromFile(f.fileName()));
    EXPECT_FALSE(r.lastError().isEmpty());
}

// A template that cannot be used is refused with its reason in the user's
// words: where its text breaks off or goes wrong, that it is empty or no
// template, or which size no page has.
TEST_F(ReportEngineTest, TemplateThatCannotBeReadIsRefusedWithItsReason)
{
    // Each damaged text is written to its own file. A refused load must give the expected reason
    // and clear the earlier title.
    for (const DamagedTemplate& t : DamagedTemplates()) {
        SCOPED_TRACE(t.what);
        QFile f(path(QString::fromUtf8(t.what) + QStringLiteral(".grf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(t.text);
        f.close();
        ReportObject r;
        r.setTitle(QStringLiteral("旧标题"));
        EXPECT_FALSE(r.loadFromFile(f.fileName()));
        EXPECT_EQ(r.lastError(), t.reason);
        EXPECT_FALSE(r.lastError().isEmpty());
        EXPECT_TRUE(r.title().isEmpty());
    }
    // The parser's own words, in Chinese as the program speaks.
    const QList<DamagedTemplate> all = DamagedTemplates();
    // The first case is the truncated one: its text breaks off inside a string.
    EXPECT_TRUE(all[0].reason.startsWith(QStringLiteral("未终止的字符串"))) << all[0].reason.toStdString();
}

// What a template held in memory costs is bounded: the templates read are
// kept up to a bound in bytes, one larger than the bound is read but not
// kept, and a file larger than a template can be is refused unread.
TEST_F(ReportEngineTest, TemplatesKeptAreBoundedInBytes)
{
    // A template of about the given size: its title fills it up.
    auto withTitle = [](qint64 length) {
        // Builds the fixture with a title of x's. The size with an empty title is the overhead, so
        // a title of bytes − overhead gives a file of the wanted size; at least one x is used.
        return ReceiptTemplateWith([&](QJsonObject& root) {
            root[QStringLiteral("title")] = QString(qsizetype(length), QLatin1Char('x'));
        });
    };
    const qint64 overhead = withTitle(0).size();
    auto write = [&](const QString& name, qint64 bytes) {
        const QByteArray text = withTitle(std::max<qint64>(1, bytes - overhead));
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    ReportObject r;
    // Twelve templates of 1 MiB each: the cache never passes its bound, and at the end it still
    // holds more than half of it, the most recent ones.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(r.loadFromFile(write(QStringLiteral("m%1.grf").arg(i), 1024 * 1024))) << r.lastError().toStdString();
        EXPECT_LE(ReportTemplateCacheBytes(), kReportCacheBytes);
    }
    EXPECT_GT(ReportTemplateCacheBytes(), kReportCacheBytes / 2);  // the most recent ones are kept

    // Read, shown, not kept.
    const qint64 kept = ReportTemplateCacheBytes();
    // A template just under the largest allowed costs more than the whole cache, so it is loaded
    // and used but the cache is left as it was.
    const QString big = write(QStringLiteral("big.grf"), kReportMaxTemplateBytes - 1024);
    ASSERT_GT(ReportCacheCost(QFileInfo(big).size()), kReportCacheBytes);
    ASSERT_TRUE(r.loadFromFile(big)) << r.lastError().toStdString();
    EXPECT_TRUE(r.title().startsWith(QStringLiteral("xxxx")));
    EXPECT_EQ(ReportTemplateCacheBytes(), kept);

    // Too large to be a template.
    const QString huge = write(QStringLiteral("huge.grf"), kReportMaxTemplateBytes + 4096);
    EXPECT_FALSE(r.loadFromFile(huge));
    EXPECT_EQ(r.lastError(), ReportTooLargeMessage(QFileInfo(huge).size()));
    EXPECT_EQ(r.lastError(), QStringLiteral("报表模板文件太大(4198400 字节，最多 4194304 字节)"));
    EXPECT_EQ(ReportTemplateCacheBytes(), kept);
}

// A template holds no more columns, fields, parameters and text boxes than
// its bounds: one past a bound is refused on reading, naming the count and
// the bound; one at every bound is read.
TEST_F(ReportEngineTest, TemplateWithTooManyColumnsOrBoxesIsRefusedNamingTheCount)
{
    auto many = [](int n, const std::function<QJsonObject(int)>& one) {
        QJsonArray list;
        for (int i = 0; i < n; ++i)
            list.append(one(i));
        return list;
    };
    auto column = [](int i) {
        return QJsonObject{{"field", QStringLiteral("f%1").arg(i)}, {"width", 0.5}};
    };
    auto field = [](int i) { return QJsonObject{{"name", QStringLiteral("f%1").arg(i)}}; };
    auto parameter = [](int i) { return QJsonObject{{"name", QStringLiteral("p%1").arg(i)}}; };
    auto box = [](int) { return QJsonObject{{"kind", "static"}, {"text", "x"}, {"width", 1}, {"height", 0.5}}; };
    // The boxes are shared out between header, footer and card.
    auto withCounts = [&](int columns, int fields, int parameters, int boxes) {
        // The boxes are split three ways: the card and the footer get a third each, and the header
        // gets the rest. For 10001 that is 3333, 3333 and 3335. Replacing the footer's own boxes
        // keeps the total exact.
        return ReceiptTemplateWith([&](QJsonObject& root) {
            QJsonObject detail = root[QStringLiteral("detail")].toObject();
            detail[QStringLiteral("columns")] = many(columns, column);
            detail[QStringLiteral("fields")] = many(fields, field);
            detail[QStringLiteral("card")] = QJsonObject{{"height", 1}, {"boxes", many(boxes / 3, box)}};
            root[QStringLiteral("detail")] = detail;
            root[QStringLiteral("parameters")] = many(parameters, parameter);
            QJsonObject header = root[QStringLiteral("header")].toObject();
            header[QStringLiteral("boxes")] = many(boxes - boxes / 3 - boxes / 3, box);
            root[QStringLiteral("header")] = header;
            QJsonObject footer = root[QStringLiteral("footer")].toObject();
            footer[QStringLiteral("boxes")] = many(boxes / 3, box);
            root[QStringLiteral("footer")] = footer;
        });
    };
    // The bounds, as the messages show: 1000 columns, fields and parameters, and 10000 boxes.
    const int c = kReportMaxColumns, f = kReportMaxFields, p = kReportMaxParameters, b = kReportMaxBoxes;
    const struct {
        const char* what;
        QByteArray text;
        QString reason;  // empty: read
    } cases[] = {
        {"every count at its bound", withCounts(c, f, p, b), {}},
        {"one column too many", withCounts(c + 1, f, p, b), QStringLiteral("报表模板的列太多(1001 列，最多 1000 列)")},
        {"one field too many", withCounts(10, f + 1, 5, 10), QStringLiteral("报表模板的字段太多(1001 个，最多 1000 个)")},
        {"one parameter too many", withCounts(10, 10, p + 1, 10),
         QStringLiteral("报表模板的参数太多(1001 个，最多 1000 个)")},
        {"one box too many", withCounts(10, 10, 5, b + 1), QStringLiteral("报表模板的文字框太多(10001 个，最多 10000 个)")},
        {"columns far past the bound", withCounts(30000, 10, 5, 10),
         QStringLiteral("报表模板的列太多(30000 列，最多 1000 列)")},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        // Each text stays under the size limit, so any refusal comes from the counts, not the
        // size.
        ASSERT_LE(t.text.size(), kReportMaxTemplateBytes);
        QFile file(path(QStringLiteral("counts.grf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(t.text);
        file.close();
        ReportObject r;
        // The load succeeds exactly when no reason is expected, and a refusal leaves no columns
        // behind.
        EXPECT_EQ(r.loadFromFile(file.fileName()), t.reason.isEmpty());
        EXPECT_EQ(r.lastError(), t.reason);
        if (t.reason.isEmpty()) {
            EXPECT_EQ(r.definition().detail.columns.size(), c);
            EXPECT_EQ(r.definition().header.boxes.size() + r.definition().footer.boxes.size()
                          + r.definition().detail.cardBoxes.size(),
                      b);
        } else {
            EXPECT_TRUE(r.definition().detail.columns.isEmpty());
        }
    }
}

// A template is a regular file: a FIFO (which nobody writes to), a device
// and a folder are refused at once, with the reason, without waiting.
TEST_F(ReportEngineTest, TemplateThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    const QString fifo = path(QStringLiteral("fifo.grf"));
    // A FIFO, a link to the zero device and a folder, all with the .grf ending, plus a name that
    // does not exist.
    ASSERT_TRUE(MakeOddFile(fifo, OddFile::Fifo));
    ASSERT_TRUE(MakeOddFile(path(QStringLiteral("zero.grf")), OddFile::LinkToDevZero));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.grf"))));
    const struct {
        const char* file;
        QString reason;
    } cases[] = {
        {"fifo.grf", QStringLiteral("不是普通文件")},
        {"zero.grf", QStringLiteral("不是普通文件")},
        {"folder.grf", QStringLiteral("同名的是文件夹，不是文件")},
        {"missing.grf", QStringLiteral("文件不存在")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        bool loaded = true;
        QString why;
        // Each load runs inside EndsWithoutWaitingOnFifo, given the FIFO's path, which must report
        // true in every case.
        EXPECT_TRUE(EndsWithoutWaitingOnFifo(fifo, [&] {
            ReportObject r;
            loaded = r.loadFromFile(path(QString::fromUtf8(c.file)));
            why = r.lastError();
        }));
        EXPECT_FALSE(loaded);
        EXPECT_EQ(why, c.reason);
    }
}

// A template kept by the cache holds its text in a buffer of its size, as
// the cache counts it, not in one made for the largest template.
TEST_F(ReportEngineTest, AKeptTemplateTakesItsSizeInMemory)
{
    const QString file = path(QStringLiteral("kept.grf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ReceiptTemplateText());
    }
    const qint64 size = QFileInfo(file).size();
    // The cache belongs to its thread: a new thread starts with none.
    qint64 capacity = -1, cost = -1;
    std::thread([&] {
        ReportObject r;
        if (r.loadFromFile(file)) {
            capacity = ReportTemplateCacheTextCapacity();
            cost = ReportTemplateCacheBytes();
        }
    }).join();
    // The kept text's buffer is exactly the file's size, and the cache counts the cost of that
    // size.
    EXPECT_EQ(capacity, size);
    EXPECT_EQ(cost, ReportCacheCost(size));
}

TEST_F(ReportEngineTest, SaveAndLoadKeepTheLayout)
{
    ReportObject r;
    ASSERT_TRUE(r.loadFromFile(kFixture));
    // Changes the orientation, a title, a column's visibility and the query, which has a :类别
    // parameter, before saving.
    r.setOrientation(QPageLayout::Landscape);
    r.definition().detail.columns[1].title = QStringLiteral("物品名称");
    r.definition().detail.columns[3].visible = false;
    r.definition().detail.query = QStringLiteral("SELECT 编号, 名称 FROM 商品信息 WHERE 上级 = :类别");
    ASSERT_TRUE(r.saveToFile(path(QStringLiteral("copy.grf"))));

    ReportObject back;
    ASSERT_TRUE(back.loadFromFile(path(QStringLiteral("copy.grf"))));
    const ReportDefinition& a = r.definition();
    const ReportDefinition& b = back.definition();
    EXPECT_EQ(b.title, a.title);
    EXPECT_EQ(b.orientation, QPageLayout::Landscape);
    EXPECT_EQ(b.margins, a.margins);
    EXPECT_EQ(b.parameters.size(), a.parameters.size());
    // The fifth parameter's default value, 默认单位, survives the round trip.
    EXPECT_EQ(b.parameters[4].value, QStringLiteral("默认单位"));
    ASSERT_EQ(b.header.boxes.size(), a.header.boxes.size());
    EXPECT_EQ(b.header.boxes[0].text, a.header.boxes[0].text);
    EXPECT_TRUE(b.header.boxes[0].memo);
    EXPECT_TRUE(b.header.boxes[0].centerHorizontally);
    EXPECT_EQ(b.header.boxes[2].alignment, Qt::AlignRight | Qt::AlignVCenter);
    ASSERT_EQ(b.detail.columns.size(), a.detail.columns.size());
    EXPECT_EQ(b.detail.columns[1].title, QStringLiteral("物品名称"));
    EXPECT_FALSE(b.detail.columns[3].visible);
    EXPECT_EQ(b.detail.columns[4].summary, ReportSummary::Sum);
    EXPECT_EQ(b.detail.fields[5].type, ReportFieldType::Currency);
    EXPECT_EQ(b.detail.fields[5].format, QStringLiteral("0.00"));
    EXPECT_EQ(b.detail.summaryCaption, QStringLiteral("合计"));
    EXPECT_EQ(b.detail.query, a.detail.query);
    EXPECT_EQ(b.footer.boxes.size(), 2);
}

// A template read again is what the file holds now, and a loaded report
// changed in memory leaves the next load of its file untouched.
TEST_F(ReportEngineTest, LoadingAgainReadsTheFileAsItIsNow)
{
    const QString file = path(QStringLiteral("again.grf"));
    ReportObject first;
    ASSERT_TRUE(first.loadFromFile(kFixture));
    ASSERT_TRUE(first.saveToFile(file));

    ReportObject a;
    ASSERT_TRUE(a.loadFromFile(file));
    const QString title = a.definition().title;
    // Changing a loaded report in memory must not reach the next load of its file.
    a.definition().title = QStringLiteral("只在内存");

    ReportObject b;
    ASSERT_TRUE(b.loadFromFile(file));
    EXPECT_EQ(b.definition().title, title);

    b.definition().title = QStringLiteral("改过的标题");
    ASSERT_TRUE(b.saveToFile(file));
    ReportObject c;
    ASSERT_TRUE(c.loadFromFile(file));
    EXPECT_EQ(c.definition().title, QStringLiteral("改过的标题"));

    // Overwriting the file with a non-template makes the next load fail, so no earlier read of it
    // is reused.
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"title\": \"x\"}");
    broken.close();
    ReportObject d;
    EXPECT_FALSE(d.loadFromFile(file));
}

TEST_F(ReportEngineTest, TemplateFileNeverHoldsRowsOrAConnection)
{
    ReportObject r = listReport(2);
    ASSERT_TRUE(r.saveToFile(path(QStringLiteral("list.grf"))));
    QFile f(path(QStringLiteral("list.grf")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The saved template holds no row values and nothing that looks like a password or connection,
    // in any letter case.
    EXPECT_FALSE(text.contains(QStringLiteral("螺丝刀")));
    EXPECT_FALSE(text.contains(QStringLiteral("Password"), Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains(QStringLiteral("connection"), Qt::CaseInsensitive));
}

TEST_F(ReportEngineTest, MemoBoxesTakeParametersThenFieldsAndStaticBoxesStayAsTheyAre)
{
    ReportObject r;
    r.addParameter(QStringLiteral("参数"), QStringLiteral("2024-01-01 ～ 2024-01-31"));
    r.addField(QStringLiteral("仓库名称"));
    r.appendRecord({{QStringLiteral("仓库名称"), QStringLiteral("一号库")}});
    r.appendRecord({{QStringLiteral("仓库名称"), QStringLiteral("二号库")}});
    ReportBox memo;
    memo.memo = true;
    // [#name#] takes a parameter's value or the given record's field; an unknown name becomes
    // empty, which leaves the space before "!".
    memo.text = QStringLiteral("盘点仓库:[#仓库名称#] 期间:[#参数#] [#无此名#]!");
    EXPECT_EQ(r.boxText(memo, 0), QStringLiteral("盘点仓库:一号库 期间:2024-01-01 ～ 2024-01-31 !"));
    EXPECT_EQ(r.boxText(memo, 1), QStringLiteral("盘点仓库:二号库 期间:2024-01-01 ～ 2024-01-31 !"));
    ReportBox plain = memo;
    plain.memo = false;
    // Outside memo boxes the placeholders stay as written.
    EXPECT_EQ(r.boxText(plain, 0), plain.text);
}

TEST_F(ReportEngineTest, CardsLayOneRecordPerCard)
{
    ReportObject r;
    r.setTitle(QStringLiteral("资产卡片"));
    r.insertDetailGrid();
    ReportDetail& det = r.definition().detail;
    det.cards = true;
    // Each card fills a page, so three records give three pages, with the second record on page 2.
    det.cardHeight = 24.6;  // a whole A4 page inside the margins
    ReportBox b = box(QStringLiteral("资产编号:[#资产编号#]"), 0, 0, 10, 0.8, 12);
    b.memo = true;
    det.cardBoxes.append(b);
    for (const char* id : {"ZC001", "ZC002", "ZC003"})
        r.appendRecord({{QStringLiteral("资产编号"), QString::fromUtf8(id)}});
    ASSERT_TRUE(r.exportPdf(path(QStringLiteral("cards.pdf"))));
    EXPECT_EQ(PdfPages(path(QStringLiteral("cards.pdf"))), 3);
    EXPECT_TRUE(PdfText(path(QStringLiteral("cards.pdf")), 2, 2).contains(QStringLiteral("资产编号:ZC002")));
}

TEST_F(ReportEngineTest, ValueFormats)
{
    struct Case {
        QVariant value;
        ReportFieldType type;
        const char* format;
        const char* text;
    } cases[] = {
        {QVariant(), ReportFieldType::Text, "", ""},
        {QVariant(QStringLiteral("0012")), ReportFieldType::Text, "", "0012"},
        {QVariant(12.5), ReportFieldType::Float, "", "12.5"},
        {QVariant(0.1 + 0.2), ReportFieldType::Float, "", "0.3"},
        {QVariant(12.5), ReportFieldType::Currency, "0.00", "12.50"},
        {QVariant(QStringLiteral("12.5")), ReportFieldType::Currency, "0.00", "12.50"},
        {QVariant(1234567.891), ReportFieldType::Float, "#,##0.00", "1,234,567.89"},
        {QVariant(12.0), ReportFieldType::Float, "0#.##", "12"},
        {QVariant(12.345), ReportFieldType::Float, "0#.##", "12.35"},
        {QVariant(-0.001), ReportFieldType::Float, "0.00", "0.00"},
        {QVariant(-3.5), ReportFieldType::Float, "0.0", "-3.5"},
        {QVariant(7), ReportFieldType::Integer, "", "7"},
        {QVariant(QStringLiteral("abc")), ReportFieldType::Float, "0.00", "abc"},
        {QVariant(QDate(2024, 3, 9)), ReportFieldType::DateTime, "", "2024-03-09"},
        {QVariant(QDateTime(QDate(2024, 3, 9), QTime(8, 5, 0))), ReportFieldType::DateTime, "", "2024-03-09 08:05:00"},
        {QVariant(QStringLiteral("2024-03-09 08:05:00")), ReportFieldType::DateTime, "yyyy-MM-dd", "2024-03-09"},
        {QVariant(QStringLiteral("2024-03-09 08:05:00")), ReportFieldType::Text, "", "2024-03-09 08:05:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportFormatValue(c.value, c.type, QString::fromUtf8(c.format)), QString::fromUtf8(c.text))
            << c.value.toString().toStdString() << " / " << c.format;
}

TEST_F(ReportEngineTest, NamedParametersBecomePlaceholders)
{
    struct Case {
        const char* in;
        const char* out;
        QStringList names;
    } cases[] = {
        {"SELECT * FROM 库房明细 WHERE 单据编号 = :单号", "SELECT * FROM 库房明细 WHERE 单据编号 = ?", {QStringLiteral("单号")}},
        {"WHERE a = :p1 AND b = :p2 OR c = :p1", "WHERE a = ? AND b = ? OR c = ?",
         {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p1")}},
        {"WHERE a = ':not' AND b = \":no\" -- :none\nAND c = :yes", "WHERE a = ':not' AND b = \":no\" -- :none\nAND c = ?",
         {QStringLiteral("yes")}},
        {"SELECT x::text, '10:30' /* :c */ FROM t WHERE y = :y", "SELECT x::text, '10:30' /* :c */ FROM t WHERE y = ?",
         {QStringLiteral("y")}},
        {"WHERE a = 'it''s :x' AND t > :1", "WHERE a = 'it''s :x' AND t > :1", {}},
    };
    for (const Case& c : cases) {
        QStringList names;
        EXPECT_EQ(ReportBindNamedParameters(QString::fromUtf8(c.in), &names), QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(names, c.names) << c.in;
    }
}

TEST_F(ReportEngineTest, QueryWithoutConnectionFailsAndPreviewSaysSo)
{
    ReportObject r;
    r.addField(QStringLiteral("编号"));
    r.setQuery(QStringLiteral("SELECT 编号 FROM 商品信息"));
    // A query with no connection fails, and no records are read.
    EXPECT_FALSE(r.process());
    EXPECT_EQ(r.recordCount(), 0);
    // A no-op preview handler; printPreview still shows one message naming the read failure, which
    // the queued OK answers.
    auto old = ReportObject::SetPreviewHandler([](ReportObject&) {});
    driver.answerMessages({IDOK});
    r.printPreview();
    ReportObject::SetPreviewHandler(old);
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("报表数据读取失败：")));
}

TEST_F(ReportEngineTest, CopiesShareOneReportAndClearEmptiesIt)
{
    ReportObject a = listReport(2);
    // The copy refers to the same report, so a change made through either is seen through both,
    // and clear() empties records, columns and the detail section for both.
    ReportObject b = a;
    EXPECT_TRUE(b.sameInstance(a));
    b.setTitle(QStringLiteral("新"));
    EXPECT_EQ(a.title(), QStringLiteral("新"));
    a.clear();
    EXPECT_EQ(b.recordCount(), 0);
    EXPECT_TRUE(b.definition().detail.columns.isEmpty());
    EXPECT_FALSE(b.definition().detail.present);
}

}  // namespace
