// The report designer's 文本 page with a template at its bound (10,000 text
// boxes, each with a kind and an alignment to choose from a list): the page
// shown again after another page was, beside a plain table of the same
// texts shown the same way. No database takes part.

#include "BenchSupport.h"

#include "platform/report/ReportDesigner.h"

#include <QApplication>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

// Lets the page that was made current lay itself out and paint.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A template of kReportMaxBoxes header boxes written to a file of dir.
QString boundTemplate(const QTemporaryDir& dir)
{
    ReportObject r;
    r.setTitle(QStringLiteral("文字框"));
    r.insertReportHeader(1, false);
    for (int i = 0; i < kReportMaxBoxes; ++i) {
        ReportBox box;
        box.text = QStringLiteral("文字%1").arg(i + 1);
        box.memo = i % 2 == 1;
        box.top = 0.6 * (i % 100);
        r.addHeaderBox(box);
    }
    const QString path = dir.filePath(QStringLiteral("满.grf"));
    return r.saveToFile(path) ? path : QString();
}

// Each timed run makes `page` the current page of `tabs` and lets it show;
// the first page comes back untimed.
void timePageShown(benchmark::State& state, QTabWidget* tabs, QWidget* page)
{
    QWidget* other = tabs->widget(0);
    TimeAfterWarmUp(
        state,
        [&] {
            tabs->setCurrentWidget(page);
            settle();
            return true;
        },
        [&] {
            tabs->setCurrentWidget(other);
            settle();
        });
}

void designerTextPage(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = boundTemplate(dir);
    if (path.isEmpty()) {
        state.SkipWithError("the template cannot be written");
        return;
    }
    QWidget host;
    host.resize(960, 620);
    ReportDesignerObject designer;
    designer.create(&host, 0, 0, 960, 620);
    host.show();
    if (!designer.openReport(path)) {
        state.SkipWithError(designer.openError().toUtf8().constData());
        return;
    }
    auto* tabs = designer.window()->findChild<QTabWidget*>(QStringLiteral("designerTabs"));
    auto* boxes = designer.window()->findChild<QTableWidget*>(QStringLiteral("designerBoxes"));
    QWidget* page = boxes ? boxes->parentWidget() : nullptr;
    if (!tabs || !page || boxes->rowCount() != kReportMaxBoxes) {
        state.SkipWithError("the designer shows no 文本 page of every box");
        return;
    }
    tabs->setCurrentIndex(0);
    settle();
    timePageShown(state, tabs, page);
    state.counters["rows"] = boxes->rowCount();
}

// The same page bare: a table of the same rows and texts, no control in it.
void plainTextPage(benchmark::State& state)
{
    QTabWidget tabs;
    tabs.resize(960, 620);
    tabs.addTab(new QWidget, QStringLiteral("参数"));
    auto* table = new QTableWidget(kReportMaxBoxes, 11);
    for (int r = 0; r < kReportMaxBoxes; ++r) {
        const QString texts[] = {QStringLiteral("报表头"), r % 2 ? QStringLiteral("综合文字框") : QStringLiteral("静态框"),
                                 QStringLiteral("文字%1").arg(r + 1), QStringLiteral("0"),
                                 QString::number(0.6 * (r % 100), 'g', 4), QStringLiteral("5"), QStringLiteral("0.61"),
                                 QString(), QStringLiteral("9"), QString(), QStringLiteral("居左")};
        for (int c = 0; c < 11; ++c)
            table->setItem(r, c, new QTableWidgetItem(texts[c]));
    }
    tabs.addTab(table, QStringLiteral("文本"));
    tabs.show();
    settle();
    timePageShown(state, &tabs, table);
    state.counters["rows"] = table->rowCount();
}

}  // namespace

void RegisterReportDesignerBenchmarks()
{
    for (const auto& [name, body] : {std::pair{"DesignerTextPage/warebook", &designerTextPage},
                                     std::pair{"DesignerTextPage/bare", &plainTextPage}})
        benchmark::RegisterBenchmark(name, body)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(kBenchRepetitions)
            ->ReportAggregatesOnly(true)
            ->UseRealTime();
}
