// Printing a grid as a list report, and a report template fed from a grid.

#include "core/Globals.h"
#include "core/PrintGrid.h"
#include "platform/report/ReportTestTools.h"
#include "platform/text/FileWriter.h"
#include "support/TestDriver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// This template is shared by the template tests. Its detail column 1 is 名称, which no grid header
// matches, and its column 6 is 金额; 参数5 defaults to 默认单位.
const QString kFixture = QStringLiteral(WB_SOURCE_DIR "/tests/platform/report/fixtures/receipt.grf");

// Each test runs on a three-row grid. Exports go to a temporary folder, and previews are caught
// instead of shown.
class PrintGridTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TestDriver driver;
    GridObject grid;
    ReportObject::PreviewHandler oldPreview;
    int previews = 0;
    ReportObject shown;

    void SetUp() override
    {
        // Exported workbooks are expected in this folder, which the tests use as WAREBOOK_HOME.
        qputenv("WAREBOOK_HOME", dir.path().toUtf8());
        // A fixed clock makes the header read 制作日期:2024-02-01.
        driver.setNow(QDateTime(QDate(2024, 2, 1), QTime(9, 30)));
        gCurrentUser.Employee = {QStringLiteral("1000001"), QStringLiteral("张三")};
        // The handler counts previews and keeps a copy of the shown report. TearDown restores the
        // previous handler.
        oldPreview = ReportObject::SetPreviewHandler([this](ReportObject& r) {
            ++previews;
            shown = r;
        });
        // 行号 is fixed, 规格 hidden.
        grid.setFormatString(QStringLiteral("行号|货品名称|规格|数量|金额|单号"));
        grid.setFixedCols(1);
        grid.setColHidden(2, true);
        // Width 1500 on 货品名称 is expected to print as 100 pixels, that is 15 grid units per pixel.
        grid.setColWidth(1, 1500);
        // Row 0 holds the headers, so these become rows 1 to 3; select(3) therefore picks 螺丝刀.
        const char* rows[] = {"1\t扳手\tM6\t2\t25.00\tRK0001", "2\t钳子\tM8\t3\t30.00\tRK0002",
                              "3\t螺丝刀\tM3\t5\t12.50\tRK0003"};
        for (const char* r : rows)
            grid.addItem(QString::fromUtf8(r));
    }
    void TearDown() override
    {
        ReportObject::SetPreviewHandler(oldPreview);
        gCurrentUser.clear();
        qunsetenv("WAREBOOK_HOME");
    }

    // Returns the shown cell text of one record, by 0-based record index, in detail-column order.
    QStringList shownFields(int record) const
    {
        QStringList out;
        for (const ReportColumn& c : shown.definition().detail.columns)
            out << shown.cellText(record, c);
        return out;
    }
};

TEST_F(PrintGridTest, PreviewShowsTheVisibleColumnsAndEveryRow)
{
    // The arguments are title, date range, selected rows only (false) and preview (true).
    PrintGrid(grid, QStringLiteral("物品入库明细表"), QStringLiteral("2024-01-01/2024-01-31"), false, true);
    ASSERT_EQ(previews, 1);
    EXPECT_TRUE(shown.sameInstance(gPrintReport));
    EXPECT_EQ(shown.title(), QStringLiteral("物品入库明细表"));
    const ReportDefinition& def = shown.definition();
    QStringList titles;
    for (const ReportColumn& c : def.detail.columns)
        titles << c.title;
    EXPECT_EQ(titles, (QStringList{QStringLiteral("货品名称"), QStringLiteral("数量"), QStringLiteral("金额"),
                                   QStringLiteral("单号")}));
    EXPECT_NEAR(def.detail.columns[0].width, ReportObject::pixelsToUnit(100), 1e-9);
    EXPECT_EQ(def.detail.columns[0].titleBackColor, QColor(192, 192, 192));
    ASSERT_EQ(shown.recordCount(), 3);
    EXPECT_EQ(shownFields(2), (QStringList{QStringLiteral("螺丝刀"), QStringLiteral("5"), QStringLiteral("12.50"),
                                           QStringLiteral("RK0003")}));
    QStringList boxes;
    for (const ReportBox& b : def.header.boxes)
        boxes << shown.boxText(b, 0);
    // The header boxes, in order: title, 制表人 from gCurrentUser, the date range given, and 制作日期
    // from the driver's clock.
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("物品入库明细表"), QStringLiteral("制表人:张三"),
                                  QStringLiteral("2024-01-01/2024-01-31"), QStringLiteral("制作日期:2024-02-01")}));
    EXPECT_TRUE(def.header.repeatOnPage);
    EXPECT_EQ(def.orientation, QPageLayout::Portrait);

    // What the user sees on paper.
    ASSERT_TRUE(shown.exportPdf(dir.filePath(QStringLiteral("list.pdf"))));
    const QString text = PdfText(dir.filePath(QStringLiteral("list.pdf")));
    for (const char* s : {"物品入库明细表", "制表人:张三", "制作日期:2024-02-01", "货品名称", "钳子", "RK0002"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
    // The fixed 行号 title and the hidden 规格 value M8 must not reach the paper.
    EXPECT_FALSE(text.contains(QStringLiteral("行号")));
    EXPECT_FALSE(text.contains(QStringLiteral("M8")));
}

TEST_F(PrintGridTest, SelectedRowsPrintInSelectionOrder)
{
    // Rows are selected as 3 then 1, and the report keeps that order: 螺丝刀 comes before 扳手.
    grid.setSelectionMode(flexSelectionListBox);
    grid.select(3);
    grid.select(1);
    PrintGrid(grid, QStringLiteral("表"), QString(), true, true);
    ASSERT_EQ(shown.recordCount(), 2);
    EXPECT_EQ(shownFields(0).first(), QStringLiteral("螺丝刀"));
    EXPECT_EQ(shownFields(1).first(), QStringLiteral("扳手"));

    // With selected-only and nothing selected, nothing prints; it does not fall back to all rows.
    grid.clearSelection();
    PrintGrid(grid, QStringLiteral("表"), QString(), true, true);
    EXPECT_EQ(shown.recordCount(), 0);
}

TEST_F(PrintGridTest, HiddenRowsAreNotPrinted)
{
    // Row 2 (钳子) is hidden, so it is left out both when all rows print and when it is selected.
    grid.setRowHidden(2, true);
    PrintGrid(grid, QStringLiteral("表"), QString(), false, true);
    ASSERT_EQ(shown.recordCount(), 2);
    EXPECT_EQ(shownFields(0).first(), QStringLiteral("扳手"));
    EXPECT_EQ(shownFields(1).first(), QStringLiteral("螺丝刀"));

    grid.setSelectionMode(flexSelectionListBox);
    grid.select(2);
    grid.select(3);
    PrintGrid(grid, QStringLiteral("表"), QString(), true, true);
    ASSERT_EQ(shown.recordCount(), 1);
    EXPECT_EQ(shownFields(0).first(), QStringLiteral("螺丝刀"));
}

TEST_F(PrintGridTest, ExportWritesTheTitleWorkbookAndOpensIt)
{
    // With the default arguments, the grid is exported instead of previewed, to <title>.xlsx in
    // WAREBOOK_HOME.
    PrintGrid(grid, QStringLiteral("固定资产表"));
    EXPECT_EQ(previews, 0);
    const QString xlsx = QDir(dir.path()).filePath(QStringLiteral("固定资产表.xlsx"));
    ASSERT_TRUE(QFile::exists(xlsx));
    // The workbook is then opened with the shell.
    EXPECT_EQ(driver.shellOpened, QStringList{xlsx});
    const QString text = XlsxText(xlsx);
    for (const char* s : {"固定资产表", "制表人:张三", "制作日期:2024-02-01", "货品名称", "扳手", "RK0003"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
}

// The export hands a list's numbers and dates to the spreadsheet as such:
// read from the database, or typed into a column the window gave a number
// format. Codes, names and columns of mixed cells stay text; the report
// shows every cell as the grid does.
TEST_F(PrintGridTest, ExportKeepsTheListsNumbersAndDates)
{
    GridObject list;
    const QDateTime morning(QDate(2024, 1, 5), QTime(9, 30));
    // There are 9 columns, indexes 0 to 8. 备注 mixes "12" with "abc", and 结存 mixes 5 with "无". The
    // last row holds only nulls and empty strings.
    list.setData(GridData{{"单号", "名称", "数量", "金额", "日期", "时间", "备注", "录入", "结存"},
                          {{"0012", "扳手", 2, 1105.0, "2024-01-05 00:00:00", morning, "12", "2.5", 5},
                           {"0013", "钳子", 3, 30.5, "2024-01-06 00:00:00", morning, "abc", "7", "无"},
                           {"0014", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), "", "", ""}}});
    // Column 7 (录入) gets a number format, so its typed text "2.5" is exported as a number.
    list.setColFormat(7, QStringLiteral("0.00"));

    ReportObject report;
    BuildGridReport(report, list, QStringLiteral("来往明细表"), QString(), false, QStringLiteral("张三"));
    const ReportDefinition& def = report.definition();
    // The report shows every data cell as the grid displays it. Grid row r is report record r-1,
    // because grid row 0 holds the headers.
    for (int r = 1; r < list.rows(); ++r)
        for (int c = 0; c < list.cols(); ++c)
            EXPECT_EQ(report.cellText(r - 1, def.detail.columns[c]), list.textDisplay(r, c)) << r << "," << c;

    PrintGrid(list, QStringLiteral("来往明细表"));
    const QString xlsx = QDir(dir.path()).filePath(QStringLiteral("来往明细表.xlsx"));
    const QMap<QString, XlsxCell> cells = XlsxCells(xlsx);
    // Two header rows and the column titles come first.
    const double day = QDate(1899, 12, 30).daysTo(QDate(2024, 1, 5));
    // Spreadsheet rows 1 to 3 are the two header rows and the titles, so data row 1 lands in row
    // 4. A date is a serial counted from 1899-12-30: 9:30 adds 9.5/24 of a day, and a date-only
    // string adds nothing.
    const struct {
        const char* cell;
        bool number;
        const char* value;
        double serial;
    } expected[] = {
        {"A4", false, "0012", 0},  {"B4", false, "扳手", 0},    {"C4", true, nullptr, 2},
        {"D4", true, nullptr, 1105}, {"D5", true, nullptr, 30.5}, {"E4", true, nullptr, day},
        {"F4", true, nullptr, day + 9.5 / 24}, {"G4", false, "12", 0}, {"H4", true, nullptr, 2.5},
        {"I4", false, "5", 0},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.cell);
        const XlsxCell cell = cells.value(QString::fromLatin1(e.cell));
        ASSERT_EQ(cell.number, e.number) << cell.value.toStdString();
        if (e.number)
            EXPECT_NEAR(cell.value.toDouble(), e.serial, 1e-6);
        else
            EXPECT_EQ(cell.value, QString::fromUtf8(e.value));
    }
    // The date column carries a date-time format, and the count column carries none.
    EXPECT_EQ(cells.value(QStringLiteral("E4")).numFormat, QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    EXPECT_EQ(cells.value(QStringLiteral("C4")).numFormat, QString());
}

// A money column prints its figures as the grid shows them, not the amounts
// behind them: the paper, the sheet and a template agree with the screen.
TEST_F(PrintGridTest, FormattedMoneyPrintsAsShown)
{
    GridObject list;
    // 单价 holds text and 金额 holds doubles.
    list.setData(GridData{{"单号", "金额", "单价"},
                          {{"0012", 10.005, "2.345"}, {"0013", 1234.565, "0.125"}, {"0014", -0.004, "7"}}});
    // Under #,##0.00, 10.005 shows 10.01, 1234.565 shows 1,234.57 and -0.004 shows 0.00 with no
    // sign. Under 0#.##, "2.345" shows 2.35, "0.125" shows 0.13 and "7" shows 7.
    list.setColFormat(1, QStringLiteral("#,##0.00"));
    list.setColFormat(2, QStringLiteral("0#.##"));
    const struct {
        const char* amount;
        const char* price;
    } printed[] = {{"10.01", "2.35"}, {"1,234.57", "0.13"}, {"0.00", "7"}};

    ReportObject report;
    BuildGridReport(report, list, QStringLiteral("金额表"), QString(), false, QStringLiteral("张三"));
    ReportObject fed;
    FeedReportFromGrid(fed, list, false);
    ASSERT_EQ(report.recordCount(), 3);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(report.cellText(r, report.definition().detail.columns[1]), QString::fromUtf8(printed[r].amount));
        EXPECT_EQ(report.cellText(r, report.definition().detail.columns[2]), QString::fromUtf8(printed[r].price));
        // FeedReportFromGrid hands the report the shown text, not the double behind it.
        EXPECT_EQ(fed.recordValue(r, QStringLiteral("金额")).toString(), QString::fromUtf8(printed[r].amount));
    }

    PrintGrid(list, QStringLiteral("金额表"));
    const QMap<QString, XlsxCell> cells = XlsxCells(QDir(dir.path()).filePath(QStringLiteral("金额表.xlsx")));
    // The workbook stores the shown figures as numbers: 10.01, not 10.005.
    const struct {
        const char* cell;
        double value;
    } numbers[] = {{"B4", 10.01}, {"B5", 1234.57}, {"C4", 2.35}, {"C5", 0.13}};
    for (const auto& e : numbers) {
        SCOPED_TRACE(e.cell);
        const XlsxCell cell = cells.value(QString::fromLatin1(e.cell));
        ASSERT_TRUE(cell.number) << cell.value.toStdString();
        EXPECT_DOUBLE_EQ(cell.value.toDouble(), e.value);
    }
}

// The receipt as the purchase receipt window prints it: its money, its
// quantities and their totals each whole on one line within their cells,
// the goods' long name wrapped.
TEST_F(PrintGridTest, ReceiptFiguresStayWholeInTheirCells)
{
    const QString name = QStringLiteral("特制加长型不锈钢内六角扳手套装附带收纳盒一只");
    GridObject lines;
    // 数量 is given as text. The totals line is expected to sum it, so 1 + 227.0001 gives 228.0001.
    lines.setData(GridData{{"编号", "名称", "规格", "单位", "数量", "单价", "金额", "摘要"},
                           {{"13000001", name, "M6", "套", "1", 1234567890.12, 1234567890.12, ""},
                            {"13000002", "钳子", "M8", "把", "227.0001", 0, 0, ""}}});
    lines.setColFormat(5, QStringLiteral("#,##0.00"));
    lines.setColFormat(6, QStringLiteral("#,##0.00"));
    // Prints the shipped receipt template with 参数1 set and preview on.
    PrintReportFile(lines, QStringLiteral(WB_SOURCE_DIR "/Reports/cg.grf"), {QStringLiteral("收　货　单")}, true);
    ASSERT_EQ(previews, 1);
    const QString pdf = dir.filePath(QStringLiteral("cg.pdf"));
    ASSERT_TRUE(shown.exportPdf(pdf)) << shown.lastError().toStdString();

    // The columns' edges in points, as the template lays them across the page.
    const ReportDefinition& def = shown.definition();
    double total = 0;
    for (const ReportColumn& c : def.detail.columns)
        total += c.width;
    // The template's widths are scaled to the printable width. The page width in millimetres
    // divided by 10 gives centimetres, the unit the margins use here.
    const double scale = (QPageSize(def.pageSize).size(QPageSize::Millimeter).width() / 10
                          - def.margins.left() - def.margins.right()) / total;
    QMap<QString, std::pair<double, double>> edges;
    double x = def.margins.left();
    for (const ReportColumn& c : def.detail.columns) {
        // Each column's edges are turned from centimetres into points at 72 per 2.54, so 2.54 cm
        // becomes 72 pt, the unit of the PDF word boxes.
        edges.insert(c.field, {x / 2.54 * 72, (x + c.width * scale) / 2.54 * 72});
        x += c.width * scale;
    }

    const QList<PdfWord> words = PdfWords(pdf);
    // 1,234,567,890.12 appears three times: as price, as line amount, and as the amount total,
    // because the second line's amount is 0.
    const struct {
        const char* figure;
        QStringList columns;  // where it is printed, top to bottom
    } figures[] = {
        {"1,234,567,890.12", {QStringLiteral("单价"), QStringLiteral("金额"), QStringLiteral("金额")}},
        {"227.0001", {QStringLiteral("数量")}},
        {"228.0001", {QStringLiteral("数量")}},
    };
    for (const auto& f : figures) {
        SCOPED_TRACE(f.figure);
        const QList<PdfWord> found = PdfWordsOf(words, QString::fromUtf8(f.figure));
        ASSERT_EQ(found.size(), f.columns.size()) << PdfText(pdf).toStdString();
        for (const PdfWord& w : found) {
            // A figure counts as inside a column if its box lies within that column's edges, give
            // or take 0.5 pt. A figure cut short or spilled over would fail this.
            const auto in = std::find_if(f.columns.begin(), f.columns.end(), [&](const QString& c) {
                return w.box.left() >= edges[c].first - 0.5 && w.box.right() <= edges[c].second + 0.5;
            });
            EXPECT_NE(in, f.columns.end()) << w.box.left() << ".." << w.box.right();
        }
    }
    // The name on two lines or more within its column.
    QStringList nameLines;
    // Words inside the 名称 column, except its title and the short name 钳子, are taken to be pieces
    // of the wrapped long name.
    for (const PdfWord& w : words)
        if (w.box.left() >= edges[QStringLiteral("名称")].first && w.box.right() <= edges[QStringLiteral("名称")].second
            && w.text != QStringLiteral("名称") && w.text != QStringLiteral("钳子"))
            nameLines << w.text;
    EXPECT_GE(nameLines.size(), 2);
    // The pieces, read in order, must rebuild the whole name, so wrapping lost no characters.
    EXPECT_EQ(nameLines.join(QString()), name);
}

// A list written to a file no program opens: the user is told the path.
TEST_F(PrintGridTest, ExportNoProgramOpensNamesTheFile)
{
    // The driver reports that no program opens the file. The one message that follows is answered
    // with IDOK.
    driver.noProgramOpens = true;
    driver.answerMessages({IDOK});
    PrintGrid(grid, QStringLiteral("固定资产表"));
    const QString xlsx = QDir(dir.path()).filePath(QStringLiteral("固定资产表.xlsx"));
    EXPECT_TRUE(QFile::exists(xlsx));
    ASSERT_EQ(driver.messages.size(), 1u);
    // The path is expected with the platform's own separators.
    EXPECT_TRUE(driver.messages[0].text.contains(QDir::toNativeSeparators(xlsx))) << driver.messages[0].text.toStdString();
}

TEST_F(PrintGridTest, TitleThatIsNoFileNameFailsWithTheExportMessage)
{
    driver.answerMessages({IDOK});
    // The slash turns the title into a subfolder 入库 that does not exist. The expected result is
    // the file-not-saved message with 文件夹不存在, and nothing is opened.
    PrintGrid(grid, QStringLiteral("入库/出库"));
    EXPECT_EQ(driver.messageTexts(), QStringList{FileNotSavedMessage(QDir(dir.path()).filePath(QStringLiteral("入库/出库.xlsx")),
                                                                     QStringLiteral("文件夹不存在"))});
    EXPECT_TRUE(driver.shellOpened.isEmpty());
}

TEST_F(PrintGridTest, SameHeaderTwiceGivesTwoColumnsOfOneField)
{
    // Column 4 (金额) is renamed 数量. The visible columns become 货品名称, 数量, 数量, 单号, and both 数量
    // columns keep their own place.
    grid.setTextMatrix(0, 4, QStringLiteral("数量"));
    PrintGrid(grid, QStringLiteral("表"), QString(), false, true);
    const auto& cols = shown.definition().detail.columns;
    ASSERT_EQ(cols.size(), 4);
    EXPECT_EQ(cols[1].field, QStringLiteral("数量"));
    EXPECT_EQ(cols[2].field, QStringLiteral("数量"));
}

TEST_F(PrintGridTest, TemplateGetsParametersAndTheGridRows)
{
    // The values are taken as 参数1 to 参数5 in order.
    PrintReportFile(grid, kFixture,
                    {QStringLiteral("收　货　单"), QStringLiteral("CG0001"), QStringLiteral("2024-01-05"),
                     QStringLiteral("华东五金"), QStringLiteral("总公司")},
                    true);
    ASSERT_EQ(previews, 1);
    EXPECT_EQ(shown.parameter(QStringLiteral("参数1")), QStringLiteral("收　货　单"));
    EXPECT_EQ(shown.parameter(QStringLiteral("参数5")), QStringLiteral("总公司"));
    ASSERT_EQ(shown.recordCount(), 3);
    const ReportDefinition& def = shown.definition();
    // 名称 matches no grid header: empty; 金额 comes from the grid.
    EXPECT_EQ(shown.cellText(0, def.detail.columns[1]), QString());
    EXPECT_EQ(shown.cellText(1, def.detail.columns[6]), QStringLiteral("30.00"));
    // The hidden 规格 column is not fed.
    EXPECT_FALSE(shown.recordValue(0, QStringLiteral("规格")).isValid());
}

TEST_F(PrintGridTest, TemplateParametersLeftOutKeepTheirDefaults)
{
    // A std::nullopt value leaves that parameter at the template's default.
    PrintReportFile(grid, kFixture, {QStringLiteral("销售退货单"), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                    true);
    EXPECT_EQ(shown.parameter(QStringLiteral("参数5")), QStringLiteral("默认单位"));
}

TEST_F(PrintGridTest, TemplateWithoutPreviewArgumentExportsUnderParameterOne)
{
    // With no parameters and no preview argument, the file is named after an empty 参数1, which
    // gives just ".xlsx".
    PrintReportFile(grid, kFixture, {});
    EXPECT_EQ(previews, 0);
    const QString xlsx = QDir(dir.path()).filePath(QStringLiteral(".xlsx"));
    EXPECT_TRUE(QFile::exists(xlsx));
    EXPECT_EQ(driver.shellOpened, QStringList{xlsx});
}

// A template that carries a query still prints the grid's rows: the query is
// not run (there is no connection here, so running it would fail).
TEST_F(PrintGridTest, TemplateQueryGivesWayToTheGridRows)
{
    ReportObject withQuery;
    ASSERT_TRUE(withQuery.loadFromFile(kFixture));
    // A query is added that would need a database. No connection exists in this fixture.
    withQuery.definition().detail.query = QStringLiteral("SELECT 编号, 金额 FROM 库房明细 WHERE 单据编号 = :参数2");
    const QString path = QDir(dir.path()).filePath(QStringLiteral("查询.grf"));
    ASSERT_TRUE(withQuery.saveToFile(path));

    PrintReportFile(grid, path, {QStringLiteral("收货单"), QStringLiteral("CG0001")}, true);
    ASSERT_EQ(previews, 1);
    EXPECT_TRUE(driver.messages.empty());
    ASSERT_EQ(shown.recordCount(), 3);
    EXPECT_EQ(shown.recordValue(2, QStringLiteral("货品名称")).toString(), QStringLiteral("螺丝刀"));
    EXPECT_EQ(shown.cellText(1, shown.definition().detail.columns[6]), QStringLiteral("30.00"));
    // The grid's rows replace the query, and the shown report carries no query.
    EXPECT_TRUE(shown.query().isEmpty());
}

// A template that cannot be loaded is named; nothing is previewed.
TEST_F(PrintGridTest, MissingOrUnreadableTemplateIsNamed)
{
    // A file that exists but is not a template, to be tried after a path that does not exist.
    QFile junk(dir.filePath(QStringLiteral("XT.grf")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a template");
    junk.close();
    for (const QString& path : {dir.filePath(QStringLiteral("Reports/cg.grf")), junk.fileName()}) {
        driver.answerMessages({IDOK});
        PrintReportFile(grid, path, {QStringLiteral("收　货　单")}, true);
        EXPECT_EQ(previews, 0);
        ASSERT_FALSE(driver.messages.empty());
        // Each failure must name the template path after the fixed prefix 无法载入报表模板：.
        EXPECT_TRUE(driver.messages.back().text.startsWith(QStringLiteral("无法载入报表模板：") + path))
            << driver.messages.back().text.toStdString();
    }
}

}  // namespace
