/*
 * Shows a report in a print preview whose pages are painted by the report onto a high-resolution
 * printer owned by the window. A tool bar of actions and buttons drives the preview: fit, zoom,
 * page turning, view mode and print each change the QPrintPreviewWidget, and then showState()
 * writes the page number, page count, enabled states and zoom text back from it. The preview's
 * previewChanged signal also calls showState(), so the bar follows changes the preview makes
 * itself. Printing asks a program-wide dialog handler, or a QPrintDialog when none is set, before
 * it prints and closes the window.
 */
#include "platform/report/ReportPreview.h"

#include "platform/runtime/PictureCache.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QIcon>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpressionValidator>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One handler shared by every preview in the program; while it is empty, print() shows a
// QPrintDialog instead.
ReportPreviewWindow::PrintDialogHandler& printDialogHandler()
{
    static ReportPreviewWindow::PrintDialogHandler handler;
    return handler;
}

// A picture of the tool bar: Qt's print preview pictures (Qt Print Support
// carries them), at the two sizes it has, kept in the program's picture
// cache. An icon made again would be a new picture to the pixmap cache,
// which keeps every picture's key for good.
QIcon toolPicture(const char* name)
{
    // The key is the "preview tool" tag plus the picture's name, so each name maps to one cached
    // icon, built from its 24- and 32-pixel PNG files.
    PictureKey key("preview tool");
    key << QByteArray(name);
    return PictureCache::program().icon(key, [name] {
        const QString stem = QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/") + QLatin1String(name);
        QIcon icon;
        for (const int size : {24, 32})
            icon.addFile(stem + QStringLiteral("-%1.png").arg(size), QSize(size, size));
        return icon;
    });
}

// The zooms offered, in percent.
const double kZooms[] = {12.5, 25, 50, 100, 125, 150, 200, 400, 800};

// Always one decimal: a zoom factor of 1.25 gives "125.0%", while the list items read "125%".
QString percentText(double percent)
{
    return QString::number(percent, 'f', 1) + QLatin1Char('%');
}

}  // namespace

// Returns the handler it replaces, so a test can put it back when it ends.
ReportPreviewWindow::PrintDialogHandler ReportPreviewWindow::SetPrintDialogHandler(PrintDialogHandler handler)
{
    PrintDialogHandler old = printDialogHandler();
    printDialogHandler() = std::move(handler);
    return old;
}

// m_report and m_printer are set before buildForm(), because the preview widget made there paints
// on the printer.
ReportPreviewWindow::ReportPreviewWindow(const ReportObject& report)
    : WindowBase(QStringLiteral("ReportPreviewWindow")), m_report(report),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    m_printer->setDocName(m_report.title());
    buildForm();
}

ReportPreviewWindow::~ReportPreviewWindow()
{
    // The form, and the preview in it, go before the printer it paints on.
    adoptForm(nullptr);
}

QAction* ReportPreviewWindow::action(const QString& name, const QString& text, const char* picture)
{
    auto* a = new QAction(toolPicture(picture), text, form());
    a->setObjectName(name);
    return a;
}

// The form is adopted first: action() and zoomButton() parent their items to form(), so it must
// exist before they run.
void ReportPreviewWindow::buildForm()
{
    auto* form = new QWidget;
    adoptForm(form);
    form->setObjectName(QStringLiteral("ReportPreviewWindow"));
    form->setWindowTitle(m_report.title().isEmpty() ? QStringLiteral("打印预览") : m_report.title());
    form->resize(900, 700);

    m_preview = new QPrintPreviewWidget(m_printer.get(), form);
    m_preview->setObjectName(QStringLiteral("previewPages"));
    // Each time the preview needs its pages, the report renders them onto the printer the preview
    // passes in.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { m_report.render(printer); });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportPreviewWindow::showState);

    m_fitWidth = action(QStringLiteral("previewFitWidth"), QStringLiteral("适应宽度"), "zoom-fit-width");
    m_fitPage = action(QStringLiteral("previewFitPage"), QStringLiteral("适应页面"), "zoom-fit-page");
    // Fit page is checked at the start; it and fit width are unchecked by zoomBy() and zoomTyped()
    // when a zoom is chosen by hand.
    m_fitGroup = new QActionGroup(form);
    // A zoom of one's own leaves neither fit chosen.
    m_fitGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : {m_fitWidth, m_fitPage}) {
        a->setCheckable(true);
        m_fitGroup->addAction(a);
    }
    m_fitPage->setChecked(true);
    connect(m_fitWidth, &QAction::triggered, this, [this] { fit(true); });
    connect(m_fitPage, &QAction::triggered, this, [this] { fit(false); });

    m_zoom = new QComboBox(form);
    m_zoom->setObjectName(QStringLiteral("previewZoom"));
    m_zoom->setEditable(true);
    // Typed zooms are not added as items, so the list always holds just kZooms.
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    m_zoom->setMinimumContentsLength(7);
    for (const double z : kZooms)
        m_zoom->addItem(QString::number(z) + QLatin1Char('%'));
    // Up to four digits, at most one decimal digit and an optional "%": "87.5%" and "1000" pass.
    // zoomTyped() clamps the value to 1–1000 percent.
    m_zoom->lineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{1,4}([.]\\d?)?%?")), m_zoom));
    connect(m_zoom, &QComboBox::activated, this, &ReportPreviewWindow::zoomTyped);
    connect(m_zoom->lineEdit(), &QLineEdit::returnPressed, this, &ReportPreviewWindow::zoomTyped);
    // Buttons, not actions: held down, they go on zooming.
    QToolButton* zoomOut = zoomButton(QStringLiteral("previewZoomOut"), QStringLiteral("缩小"), "zoom-out", false);
    QToolButton* zoomIn = zoomButton(QStringLiteral("previewZoomIn"), QStringLiteral("放大"), "zoom-in", true);

    m_first = action(QStringLiteral("previewFirst"), QStringLiteral("第一页"), "go-first");
    m_previous = action(QStringLiteral("previewPrevious"), QStringLiteral("上一页"), "go-previous");
    m_next = action(QStringLiteral("previewNext"), QStringLiteral("下一页"), "go-next");
    m_last = action(QStringLiteral("previewLast"), QStringLiteral("最后一页"), "go-last");
    // turnTo() checks the range, so Previous on page 1 or Next on the last page only refreshes the
    // bar.
    connect(m_first, &QAction::triggered, this, [this] { turnTo(1); });
    connect(m_previous, &QAction::triggered, this, [this] { turnTo(m_preview->currentPage() - 1); });
    connect(m_next, &QAction::triggered, this, [this] { turnTo(m_preview->currentPage() + 1); });
    connect(m_last, &QAction::triggered, this, [this] { turnTo(m_preview->pageCount()); });
    m_page = new QLineEdit(form);
    m_page->setObjectName(QStringLiteral("previewPage"));
    m_page->setAlignment(Qt::AlignRight);
    // Starts at 1..1; showState() raises the top to the page count.
    m_pageRange = new QIntValidator(1, 1, m_page);
    m_page->setValidator(m_pageRange);
    // Empty text reads as 0, which turnTo() rejects; showState() then writes the current page
    // back.
    connect(m_page, &QLineEdit::returnPressed, this, [this] { turnTo(m_page->text().toInt()); });
    m_pageCount = new QLabel(form);
    m_pageCount->setObjectName(QStringLiteral("previewPageCount"));

    m_single = action(QStringLiteral("previewSingle"), QStringLiteral("单页显示"), "view-pages-single");
    m_facing = action(QStringLiteral("previewFacing"), QStringLiteral("对页显示"), "view-pages-facing");
    m_all = action(QStringLiteral("previewAll"), QStringLiteral("显示全部页面概览"), "view-pages-overview");
    auto* modes = new QActionGroup(form);
    for (QAction* a : {m_single, m_facing, m_all}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    m_single->setChecked(true);
    // The group is exclusive, so exactly one view mode stays checked.
    connect(modes, &QActionGroup::triggered, this, &ReportPreviewWindow::showPages);

    QAction* printAction = action(QStringLiteral("previewPrint"), QStringLiteral("打印"), "printer");
    connect(printAction, &QAction::triggered, this, &ReportPreviewWindow::print);

    auto* bar = new QToolBar(form);
    bar->setObjectName(QStringLiteral("previewTools"));
    bar->addAction(m_fitWidth);
    bar->addAction(m_fitPage);
    bar->addSeparator();
    bar->addWidget(m_zoom);
    bar->addWidget(zoomOut);
    bar->addWidget(zoomIn);
    bar->addSeparator();
    bar->addAction(m_first);
    bar->addAction(m_previous);
    bar->addWidget(m_page);
    bar->addWidget(m_pageCount);
    bar->addAction(m_next);
    bar->addAction(m_last);
    bar->addSeparator();
    bar->addAction(m_single);
    bar->addAction(m_facing);
    bar->addAction(m_all);
    bar->addSeparator();
    bar->addAction(printAction);
    // Tool buttons added as widgets do not follow the bar's icon size by themselves, so they copy
    // it now and on every change.
    for (QToolButton* b : {zoomOut, zoomIn}) {
        b->setIconSize(bar->iconSize());
        connect(bar, &QToolBar::iconSizeChanged, b, &QToolButton::setIconSize);
    }

    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_preview, 1);
    m_preview->setFocus();
}

QToolButton* ReportPreviewWindow::zoomButton(const QString& name, const QString& text, const char* picture, bool in)
{
    auto* b = new QToolButton(form());
    b->setObjectName(name);
    b->setIcon(toolPicture(picture));
    b->setToolTip(text);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);  // as the tool bar's own buttons
    b->setAutoRepeat(true);
    // Held down, a button zooms again every 200 ms after a 200 ms delay.
    b->setAutoRepeatDelay(200);
    b->setAutoRepeatInterval(200);
    connect(b, &QToolButton::clicked, this, [this, in] { zoomBy(in); });
    return b;
}

bool ReportPreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Esc closes the preview, modal or not.
    if (watched == form() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        requestClose();
        return true;
    }
    return WindowBase::eventFilter(watched, event);
}

// Checks the matching action itself, because showPages() calls this as well as the two actions'
// triggers.
void ReportPreviewWindow::fit(bool toWidth)
{
    (toWidth ? m_fitWidth : m_fitPage)->setChecked(true);
    if (toWidth)
        m_preview->fitToWidth();
    else
        m_preview->fitInView();
}

void ReportPreviewWindow::zoomBy(bool in)
{
    // A hand-made zoom unchecks whichever fit is checked, so the bar does not claim a fit that no
    // longer holds.
    if (QAction* fitting = m_fitGroup->checkedAction())
        fitting->setChecked(false);
    if (in)
        m_preview->zoomIn();
    else
        m_preview->zoomOut();
}

void ReportPreviewWindow::zoomTyped()
{
    QString text = m_zoom->currentText();
    text.remove(QLatin1Char('%'));
    bool ok = false;
    const double percent = text.toDouble(&ok);
    // Text that is no number, such as "%" alone, is replaced by the current zoom.
    if (!ok) {
        showState();
        return;
    }
    if (QAction* fitting = m_fitGroup->checkedAction())
        fitting->setChecked(false);
    // Clamped to 1–1000 percent, then turned into a factor: "5000" becomes 1000%, a factor of 10.
    m_preview->setZoomFactor(std::clamp(percent, 1.0, 1000.0) / 100.0);
}

void ReportPreviewWindow::turnTo(int page)
{
    // Pages outside 1..pageCount are ignored, but the fields are refreshed either way.
    if (page >= 1 && page <= m_preview->pageCount())
        m_preview->setCurrentPage(page);
    showState();
}

void ReportPreviewWindow::showPages(QAction* mode)
{
    const bool all = mode == m_all;
    m_preview->setViewMode(all  ? QPrintPreviewWidget::AllPagesView
                           : mode == m_facing ? QPrintPreviewWidget::FacingPagesView
                                              : QPrintPreviewWidget::SinglePageView);
    // The overview shows every page at once: nothing to fit or turn.
    m_fitGroup->setEnabled(!all);
    for (QWidget* w : std::initializer_list<QWidget*>{m_page, m_pageCount})
        w->setEnabled(!all);
    // The overview unchecks both fits, so coming back from it always lands on fit page
    // (fit(false)). A single or facing view otherwise reapplies the fit that is checked.
    if (all) {
        if (QAction* fitting = m_fitGroup->checkedAction())
            fitting->setChecked(false);
    } else {
        fit(m_fitWidth->isChecked());
    }
    showState();
}

void ReportPreviewWindow::print()
{
    bool chosen = false;
    // A set handler answers in place of the modal dialog; false from either means no printing.
    if (printDialogHandler()) {
        chosen = printDialogHandler()(*m_printer);
    } else {
        QPrintDialog dialog(m_printer.get(), form());
        chosen = dialog.exec() == QDialog::Accepted;
    }
    if (!chosen)
        return;
    // Prints to m_printer with the settings the dialog left on it, then closes the preview.
    m_preview->print();
    close();
}

void ReportPreviewWindow::showState()
{
    const int page = m_preview->currentPage();
    const int pages = m_preview->pageCount();
    const bool turning = m_preview->viewMode() != QPrintPreviewWidget::AllPagesView;
    m_first->setEnabled(turning && page > 1);
    m_previous->setEnabled(turning && page > 1);
    m_next->setEnabled(turning && page < pages);
    m_last->setEnabled(turning && page < pages);
    // Never below 1, so the validator's range stays valid when there are no pages.
    m_pageRange->setTop(std::max(pages, 1));
    m_page->setText(QString::number(page));
    m_pageCount->setText(QStringLiteral("/ %1").arg(pages));
    // The field is sized for one more digit than the count: 120 pages gives three digits, so the
    // width of "8888" plus 12 pixels.
    const int digits = int(QString::number(std::max(pages, 1)).size());
    m_page->setFixedWidth(m_page->fontMetrics().horizontalAdvance(QString(digits + 1, QLatin1Char('8'))) + 12);
    m_zoom->lineEdit()->setText(percentText(m_preview->zoomFactor() * 100));
}
