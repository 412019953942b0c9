// The print preview window: a window of the runtime (modal ones answered by
// the test driver), its pages turned, zoomed and laid out from its tool bar,
// printed through the print dialog, and its tool bar's pictures made once.

#include "platform/report/ReportPreview.h"
#include "platform/report/ReportTestTools.h"
#include "support/TestDriver.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A report of rows rows of one column, about 40 rows a page.
ReportObject longReport(int rows)
{
    ReportObject r;
    r.setTitle(QStringLiteral("物品清单"));
    r.addField(QStringLiteral("名称"));
    r.addColumn(QStringLiteral("名称"), QStringLiteral("名称"), QStringLiteral("名称"), 5);
    for (int i = 0; i < rows; ++i)
        r.appendRecord({{QStringLiteral("名称"), QStringLiteral("物品%1").arg(i + 1)}});
    return r;
}

// A failed ASSERT here returns only from this helper, so the calling test keeps running. The
// action is triggered even when the enabled check fails.
void trigger(WindowBase* w, const char* action)
{
    QAction* a = w->control<QAction>(QString::fromLatin1(action));
    ASSERT_NE(a, nullptr) << action;
    EXPECT_TRUE(a->isEnabled()) << action;
    a->trigger();
}

// A missing action reads as disabled instead of failing the test.
bool enabled(WindowBase* w, const char* action)
{
    QAction* a = w->control<QAction>(QString::fromLatin1(action));
    return a && a->isEnabled();
}

// Members are built in declaration order. The initializers clear both handlers and keep the
// previous ones, so each test starts with neither handler set. TearDown puts the old ones back, so
// a handler set by one test never reaches the next.
class ReportPreviewTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TestDriver driver;
    // The setter hands back the handler it replaces, and that return value is what TearDown
    // restores.
    ReportObject::PreviewHandler oldPreview = ReportObject::SetPreviewHandler(nullptr);
    ReportPreviewWindow::PrintDialogHandler oldPrint = ReportPreviewWindow::SetPrintDialogHandler(nullptr);

    void TearDown() override
    {
        ReportObject::SetPreviewHandler(oldPreview);
        ReportPreviewWindow::SetPrintDialogHandler(oldPrint);
    }
};

TEST_F(ReportPreviewTest, AModalPreviewTurnsZoomsAndLaysOutItsPages)
{
    // At about 40 rows a page, 200 rows give about five pages. More than three pages keeps first,
    // previous, next and last on distinct pages.
    ReportObject r = longReport(200);
    const int pages = r.pageCount();
    ASSERT_GT(pages, 3);
    bool ran = false;
    // The callback runs while the modal preview is open, because printPreview(true) returns only
    // after the window has closed (the checks after it show this).
    driver.onModal(QStringLiteral("ReportPreviewWindow"), [&](WindowBase* w) {
        ran = true;
        EXPECT_TRUE(w->isModal());
        EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("物品清单"));
        auto* preview = w->control<QPrintPreviewWidget>(QStringLiteral("previewPages"));
        auto* page = w->control<QLineEdit>(QStringLiteral("previewPage"));
        auto* zoom = w->control<QComboBox>(QStringLiteral("previewZoom"));
        // An ASSERT inside the lambda leaves only the lambda, and ran stays true.
        ASSERT_TRUE(preview && page && zoom);
        EXPECT_EQ(preview->pageCount(), pages);
        // The count label reads "/ N", for example "/ 5" for five pages.
        EXPECT_EQ(w->control<QLabel>(QStringLiteral("previewPageCount"))->text(), QStringLiteral("/ %1").arg(pages));
        EXPECT_EQ(page->text(), QStringLiteral("1"));
        // On page 1 the backward actions are off.
        EXPECT_FALSE(enabled(w, "previewPrevious"));
        EXPECT_FALSE(enabled(w, "previewFirst"));

        // Turning pages.
        trigger(w, "previewNext");
        // The widget counts pages from 1, the same as the page box.
        EXPECT_EQ(preview->currentPage(), 2);
        EXPECT_EQ(page->text(), QStringLiteral("2"));
        trigger(w, "previewLast");
        EXPECT_EQ(preview->currentPage(), pages);
        // On the last page the forward actions are off.
        EXPECT_FALSE(enabled(w, "previewNext"));
        EXPECT_FALSE(enabled(w, "previewLast"));
        trigger(w, "previewPrevious");
        EXPECT_EQ(preview->currentPage(), pages - 1);
        trigger(w, "previewFirst");
        EXPECT_EQ(preview->currentPage(), 1);
        // Typing a number and pressing Return jumps straight to that page.
        page->setText(QStringLiteral("3"));
        QTest::keyClick(page, Qt::Key_Return);
        EXPECT_EQ(preview->currentPage(), 3);

        // Zooming: a zoom of one's own leaves the fits unchosen; a fit
        // comes back.
        EXPECT_TRUE(w->control<QAction>(QStringLiteral("previewFitPage"))->isChecked());
        // The fitted zoom is kept as the baseline for the manual zoom steps that follow.
        const double fitted = preview->zoomFactor();
        w->control<QToolButton>(QStringLiteral("previewZoomOut"))->click();
        EXPECT_LT(preview->zoomFactor(), fitted);
        EXPECT_FALSE(w->control<QAction>(QStringLiteral("previewFitPage"))->isChecked());
        // One step out and then three steps in leave two steps in net, which the check expects to
        // end above the fit.
        w->control<QToolButton>(QStringLiteral("previewZoomIn"))->click();
        w->control<QToolButton>(QStringLiteral("previewZoomIn"))->click();
        w->control<QToolButton>(QStringLiteral("previewZoomIn"))->click();
        EXPECT_GT(preview->zoomFactor(), fitted);
        EXPECT_FALSE(w->control<QAction>(QStringLiteral("previewFitPage"))->isChecked());
        // A typed "50%" gives a factor of 0.5, and the box writes it back with one decimal as
        // "50.0%".
        zoom->lineEdit()->setText(QStringLiteral("50%"));
        QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
        EXPECT_DOUBLE_EQ(preview->zoomFactor(), 0.5);
        EXPECT_EQ(zoom->currentText(), QStringLiteral("50.0%"));
        trigger(w, "previewFitWidth");
        EXPECT_TRUE(w->control<QAction>(QStringLiteral("previewFitWidth"))->isChecked());
        EXPECT_EQ(preview->zoomMode(), QPrintPreviewWidget::FitToWidth);

        // Laying out: two pages side by side, then all at once (nothing to
        // turn or fit), then one again, fitted to the window.
        trigger(w, "previewFacing");
        EXPECT_EQ(preview->viewMode(), QPrintPreviewWidget::FacingPagesView);
        trigger(w, "previewAll");
        EXPECT_EQ(preview->viewMode(), QPrintPreviewWidget::AllPagesView);
        // In the all-pages view, paging and both fits are off, and so is the page box.
        for (const char* off : {"previewNext", "previewFitWidth", "previewFitPage"})
            EXPECT_FALSE(enabled(w, off)) << off;
        EXPECT_FALSE(page->isEnabled());
        trigger(w, "previewSingle");
        EXPECT_EQ(preview->viewMode(), QPrintPreviewWidget::SinglePageView);
        EXPECT_TRUE(enabled(w, "previewFitPage"));
        EXPECT_TRUE(page->isEnabled());
        // Going back to a single page selects fit-page, not the fit-width chosen before.
        EXPECT_TRUE(w->control<QAction>(QStringLiteral("previewFitPage"))->isChecked());
        EXPECT_EQ(preview->zoomMode(), QPrintPreviewWidget::FitInView);
    });
    r.printPreview(true);
    EXPECT_TRUE(ran);
    // The driver saw exactly one modal window, the preview.
    EXPECT_EQ(driver.modalsOpened, QStringList{QStringLiteral("ReportPreviewWindow")});
    EXPECT_FALSE(Runtime::instance().isOpen(QStringLiteral("ReportPreviewWindow")));
}

// 打印 asks the print dialog; printing prints every page and closes the
// preview, a dialog cancelled prints nothing and keeps it open.
TEST_F(ReportPreviewTest, PrintPrintsEveryPageOnThePrinterChosen)
{
    // With 120 rows, the last row "物品120" falls on the last page.
    ReportObject r = longReport(120);
    const int pages = r.pageCount();
    // The PDF goes into the fixture's temporary directory, so nothing outlives the test.
    const QString pdf = dir.filePath(QStringLiteral("打印.pdf"));
    int asked = 0;
    bool print = false;
    // The handler stands in for the dialog. It points the printer at a PDF file and returns print,
    // where false acts as a cancel.
    ReportPreviewWindow::SetPrintDialogHandler([&](QPrinter& printer) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return print;
    });
    driver.onModal(QStringLiteral("ReportPreviewWindow"), [&](WindowBase* w) {
        // The first print is cancelled: the window stays open and no file is written.
        trigger(w, "previewPrint");
        EXPECT_FALSE(w->isClosed());
        EXPECT_FALSE(QFile::exists(pdf));
        // The second print is accepted: the file is written and the preview closes itself.
        print = true;
        trigger(w, "previewPrint");
        EXPECT_TRUE(w->isClosed());
    });
    r.printPreview(true);
    EXPECT_EQ(asked, 2);
    // The PDF holds every page the report counted.
    EXPECT_EQ(PdfPages(pdf), pages);
    // Both page arguments are pages, so the last page must carry the last row.
    EXPECT_TRUE(PdfText(pdf, pages, pages).contains(QStringLiteral("物品120")));
}

TEST_F(ReportPreviewTest, AModelessPreviewStaysOpenBesideItsOpener)
{
    // Three rows fit on one page, as checked below.
    ReportObject r = longReport(3);
    // printPreview(false) returns at once and leaves the window open, so it is looked up by name.
    r.printPreview(false);
    WindowBase* w = Runtime::instance().findWindow(QStringLiteral("ReportPreviewWindow"));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isModal());
    EXPECT_TRUE(w->form()->isVisible());
    // The window is listed under windowsOpened, not modalsOpened.
    EXPECT_EQ(driver.windowsOpened, QStringList{QStringLiteral("ReportPreviewWindow")});
    EXPECT_EQ(w->control<QPrintPreviewWidget>(QStringLiteral("previewPages"))->pageCount(), 1);
    // Escape closes the window at once. The runtime drops it only after events are processed,
    // which is why isOpen is checked after ProcessEvents.
    QTest::keyClick(w->form(), Qt::Key_Escape);
    EXPECT_TRUE(w->isClosed());
    ProcessEvents();
    EXPECT_FALSE(Runtime::instance().isOpen(QStringLiteral("ReportPreviewWindow")));
}

// Every preview shows the same pictures: a picture made anew for each one
// is a new entry in Qt's pixmap cache, whose keys stay for good.
TEST_F(ReportPreviewTest, EveryPreviewShowsTheSamePictures)
{
    ReportObject r = longReport(3);
    QList<qint64> first;
    // Two rounds open two separate previews from the same report.
    for (int round = 0; round < 2; ++round) {
        r.printPreview(false);
        WindowBase* w = Runtime::instance().findWindow(QStringLiteral("ReportPreviewWindow"));
        ASSERT_NE(w, nullptr);
        QList<qint64> keys;
        // Only controls named with the "preview" prefix count. Each must give a non-null 24 by 24
        // pixmap.
        auto take = [&](const QString& name, const QIcon& icon) {
            if (!name.startsWith(QLatin1String("preview")))
                return;
            EXPECT_FALSE(icon.pixmap(QSize(24, 24)).isNull()) << name.toStdString();
            // An icon's cacheKey is the same only when the same icon data is reused, so equal
            // lists across rounds mean the pictures were not made again.
            keys << icon.cacheKey();
        };
        for (QAction* a : w->form()->findChildren<QAction*>())
            take(a->objectName(), a->icon());
        for (QToolButton* b : w->form()->findChildren<QToolButton*>())
            take(b->objectName(), b->icon());
        // The keys are compared in findChildren order, so both rounds must list the same 12
        // controls in the same order.
        EXPECT_EQ(keys.size(), 12);
        if (round == 0)
            first = keys;
        else
            EXPECT_EQ(keys, first);
        // Closing and processing events drops this window before the next round looks one up by
        // name.
        w->close();
        ProcessEvents();
    }
}

}  // namespace
