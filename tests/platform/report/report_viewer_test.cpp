// The report viewer: rows of a report in a window, column choice and
// layout written back, the current row and its double-click.

#include "platform/report/ReportViewer.h"
#include "support/PaletteRecorder.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Quantities are Float fields, so sorting compares 2, 9 and 10 as numbers. The last addColumn
// argument is the width, in centimetres judging by the layout test.
ReportObject stockReport()
{
    ReportObject r;
    r.addField(QStringLiteral("物品编号"));
    r.addField(QStringLiteral("物品名称"));
    r.addField(QStringLiteral("数量"), ReportFieldType::Float);
    r.addColumn(QStringLiteral("物品编号"), QStringLiteral("物品编号"), QStringLiteral("物品编号"), 2.5);
    r.addColumn(QStringLiteral("物品名称"), QStringLiteral("物品名称"), QStringLiteral("物品名称"), 4);
    r.addColumn(QStringLiteral("数量"), QStringLiteral("数量"), QStringLiteral("数量"), 2);
    const struct {
        const char* id;
        const char* name;
        double qty;
    } rows[] = {{"13000001", "扳手", 9}, {"13000002", "钳子", 10}, {"13000003", "螺丝刀", 2}};
    for (const auto& row : rows)
        r.appendRecord({{QStringLiteral("物品编号"), QString::fromUtf8(row.id)},
                        {QStringLiteral("物品名称"), QString::fromUtf8(row.name)},
                        {QStringLiteral("数量"), row.qty}});
    return r;
}

TEST(ReportViewerTest, ShowsTheRowsAndGivesTheCurrentRecord)
{
    QWidget host;
    ReportViewerObject viewer;
    // Without a parent, create makes nothing and returns nullptr.
    EXPECT_EQ(viewer.create(nullptr, 0, 0, 10, 10), nullptr);
    // The widget returned is the table itself, placed at the given geometry.
    QWidget* w = viewer.create(&host, 187, 63, 709, 465);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), QRect(187, 63, 709, 465));
    ReportObject report = stockReport();
    int ended = 0;
    report.setProcessEndHandler([&] { ++ended; });
    viewer.setReport(report);
    viewer.setResortable(true);
    // start processes the report once, so the end handler fires exactly once.
    viewer.start();
    EXPECT_EQ(ended, 1);
    auto* view = qobject_cast<QTableView*>(w);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->rowCount(), 3);
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("物品名称"));

    // Sorted by quantity, numbers as numbers: 2, 9, 10.
    view->sortByColumn(2, Qt::AscendingOrder);
    EXPECT_EQ(view->model()->index(0, 1).data().toString(), QStringLiteral("螺丝刀"));
    EXPECT_EQ(view->model()->index(2, 1).data().toString(), QStringLiteral("钳子"));
    // View row 2 after sorting is 钳子, which is record 1 in the report. currentRecord maps back
    // through the sort.
    view->setCurrentIndex(view->model()->index(2, 0));
    EXPECT_EQ(viewer.currentRecord(), 1);
    EXPECT_EQ(viewer.currentValue(QStringLiteral("物品编号")).toString(), QStringLiteral("13000002"));

    int clicks = 0;
    viewer.setContentCellDblClickHandler([&] { ++clicks; });
    // Emitting the view's signal directly stands in for a real double-click.
    emit view->doubleClicked(view->currentIndex());
    EXPECT_EQ(clicks, 1);

    // show takes 0 to hide and 1 to show.
    viewer.show(0);
    EXPECT_FALSE(w->isVisibleTo(&host));
    viewer.show(1);
    EXPECT_TRUE(w->isVisibleTo(&host));
    // move sets left, top, width and height together.
    viewer.move(0, 40, 300, 200);
    EXPECT_EQ(w->geometry(), QRect(0, 40, 300, 200));
}

// Fitting the columns to their texts stops a very long name at half the
// viewer, so the other columns stay in sight; short texts fit whole.
TEST(ReportViewerTest, FittingColumnsStopsALongNameAtHalfTheViewer)
{
    QWidget host;
    ReportViewerObject viewer;
    auto* view = qobject_cast<QTableView*>(viewer.create(&host, 0, 0, 700, 300));
    ASSERT_NE(view, nullptr);
    ReportObject report = stockReport();
    // Record 1 gets a 300-character name that is far wider than the viewer.
    report.setRecordValue(1, QStringLiteral("物品名称"), QString(300, QChar(u'长')));
    viewer.setReport(report);
    viewer.start();
    viewer.resizeColumnToFitText();
    // The long column stops at 350, half of the 700-pixel viewer.
    EXPECT_EQ(view->columnWidth(1), 350);
    // The short column still fits its widest text, 13000001.
    EXPECT_GE(view->columnWidth(0), view->fontMetrics().horizontalAdvance(QStringLiteral("13000001")));
    EXPECT_LT(view->columnWidth(0), 350);
    // The third column ends inside the viewport, so it stays in sight.
    EXPECT_LT(view->columnViewportPosition(2) + view->columnWidth(2), view->viewport()->width());
}

TEST(ReportViewerTest, RowsKeepTheReportOrderUntilATitleIsClicked)
{
    QWidget host;
    ReportViewerObject viewer;
    auto* view = qobject_cast<QTableView*>(viewer.create(&host, 0, 0, 600, 400));
    ASSERT_NE(view, nullptr);
    ReportObject report = stockReport();
    report.clearRecords();
    // The report's rows run 3, 1, 2 and only 物品编号 is filled.
    for (const char* id : {"3", "1", "2"})
        report.appendRecord({{QStringLiteral("物品编号"), QString::fromUtf8(id)}});
    viewer.setReport(report);
    viewer.setResortable(true);
    // A second refresh checks that refreshing alone never sorts, even with resorting allowed.
    for (int round = 0; round < 2; ++round) {
        viewer.refresh();
        QStringList shown;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            shown << view->model()->index(r, 0).data().toString();
        EXPECT_EQ(shown, (QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}));
    }
    // Sorting through the header is what reorders the rows.
    view->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), QStringLiteral("1"));
}

TEST(ReportViewerTest, ColumnChoiceAndLayoutGoBackIntoTheReport)
{
    QWidget host;
    ReportViewerObject viewer;
    auto* view = qobject_cast<QTableView*>(viewer.create(&host, 0, 0, 600, 400));
    ReportObject report = stockReport();
    viewer.setReport(report);
    viewer.setColumnMove(true);
    viewer.start();

    // Cancelled: nothing changes.
    auto old = ReportViewerObject::SetColumnDialogHandler([](QList<QPair<QString, bool>>& cols) {
        cols[0].second = false;
        return false;
    });
    // A refused dialog changes nothing, even though the handler cleared the first column's flag.
    EXPECT_FALSE(viewer.showColumnVisibleDialog());
    EXPECT_FALSE(view->isColumnHidden(0));

    ReportViewerObject::SetColumnDialogHandler([](QList<QPair<QString, bool>>& cols) {
        EXPECT_EQ(cols.size(), 3);
        EXPECT_EQ(cols[1].first, QStringLiteral("物品名称"));
        cols[0].second = false;
        return true;
    });
    EXPECT_TRUE(viewer.showColumnVisibleDialog());
    ReportViewerObject::SetColumnDialogHandler(old);
    EXPECT_TRUE(view->isColumnHidden(0));
    EXPECT_TRUE(report.definition().detail.columns[0].visible);  // not yet posted

    // Moving section 2 to 1 puts 数量 before 物品名称, so the display order becomes 物品编号, 数量, 物品名称.
    view->horizontalHeader()->moveSection(2, 1);  // 数量 before 物品名称
    view->setColumnWidth(1, 192);                 // 物品名称: 5.08 cm
    // Posting writes the display order, visibility and widths back into the report's columns. 192
    // pixels is 2 inches at 96 pixels per inch, which is 5.08 cm.
    viewer.postColumnLayout();
    const auto& cols = report.definition().detail.columns;
    ASSERT_EQ(cols.size(), 3);
    EXPECT_EQ(cols[0].field, QStringLiteral("物品编号"));
    EXPECT_FALSE(cols[0].visible);
    EXPECT_EQ(cols[1].field, QStringLiteral("数量"));
    EXPECT_EQ(cols[2].field, QStringLiteral("物品名称"));
    EXPECT_NEAR(cols[2].width, 5.08, 0.01);
    // The view is laid out again from the posted columns, and column 0 stays hidden.
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("数量"));
    EXPECT_TRUE(view->isColumnHidden(0));
}

// A viewer whose report cannot read its rows still ends its reading, so a
// window waiting for the end closes; it shows no rows.
TEST(ReportViewerTest, FailedQueryStillEndsTheReading)
{
    QWidget host;
    ReportViewerObject viewer;
    auto* view = qobject_cast<QTableView*>(viewer.create(&host, 0, 0, 600, 400));
    ReportObject report = stockReport();
    // The query has no connection to run on, so reading fails.
    report.definition().detail.query = QStringLiteral("SELECT 物品编号 FROM 库存");  // no connection given
    int ended = 0;
    report.setProcessEndHandler([&] { ++ended; });
    viewer.setReport(report);
    viewer.start();
    // The end still fires once, the error is set and no rows show.
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(report.lastError().isEmpty());
    EXPECT_EQ(view->model()->rowCount(), 0);
}

}  // namespace

// A report opened again, in the colours the windows give it, draws its
// header and scroll bars with the palette it drew them with before: the
// style keeps their pictures under the palette's identity, and a viewer's
// own palette is a new one at every open. The colours still show.
TEST(ReportViewerTest, OpenedAgainTheHeaderAndScrollBarsDrawWithTheSamePalette)
{
    const QColor grey(0x80, 0x80, 0x80);
    // Each call builds its host, viewer and report locally, so every open is new and is destroyed
    // before the next one.
    auto open = [&](PaletteRecorder& recorder) {
        QWidget host;
        host.resize(300, 200);
        ReportViewerObject viewer;
        auto* view = qobject_cast<QTableView*>(viewer.create(&host, 0, 0, 300, 200));
        EXPECT_NE(view, nullptr);
        if (!view)
            return;
        viewer.setBackgroundColor(grey);
        viewer.setSelectionColors(QColor(0xDD, 0xEE, 0xFF), QColor(0xFF, 0, 0));
        ReportObject report = stockReport();
        // The added 40 rows make 43 in all, which overflows the 200-pixel view so the vertical
        // scroll bar appears.
        for (int i = 0; i < 40; ++i)
            report.appendRecord({{QStringLiteral("物品编号"), QString::number(i)}});
        viewer.setReport(report);
        viewer.start();
        host.show();
        // A failed ASSERT leaves only this lambda, and no palette is recorded for that open.
        ASSERT_TRUE(view->verticalScrollBar()->isVisible());
        PaintChrome(view, recorder);
    };
    PaletteRecorder first, again;
    open(first);
    open(again);
    // Each open records one palette for the header and one for the scroll bars, and the second
    // open records the same ones as the first.
    EXPECT_EQ(first.headers.size(), 1);
    EXPECT_EQ(again.headers, first.headers);
    EXPECT_EQ(first.scrollBars.size(), 1);
    EXPECT_EQ(again.scrollBars, first.scrollBars);
    // The header is painted over the grey set as the viewer's background.
    EXPECT_EQ(first.headerWindows, QSet<QRgb>{grey.rgb()});
}
