#pragma once
// The print preview of a report: its pages as they will print, with a tool
// bar to fit them to the window or zoom, turn pages, show one, two or all
// pages, and print. It is a window of the window runtime, so that a modal
// preview runs (and in tests is answered) like any modal window, and its
// controls are found by name.
//
// The tool bar's pictures are made once for the program: a preview made
// with pictures of its own left them in Qt's pixmap cache every time it was
// shown.

#include "platform/report/Report.h"
#include "platform/runtime/WindowRuntime.h"

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QComboBox;
class QIntValidator;
class QLabel;
class QLineEdit;
class QPrinter;
class QPrintPreviewWidget;
class QToolButton;

class ReportPreviewWindow : public WindowBase {
    Q_OBJECT
public:
    // The preview of the report as it stands (processed or not).
    explicit ReportPreviewWindow(const ReportObject& report);
    ~ReportPreviewWindow() override;

    // The print dialog of 打印: chooses the printer and the pages, true to
    // print. Shown through the handler set here when there is one (tests);
    // null restores the dialog. Returns the previous handler.
    using PrintDialogHandler = std::function<bool(QPrinter&)>;
    static PrintDialogHandler SetPrintDialogHandler(PrintDialogHandler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    QAction* action(const QString& name, const QString& text, const char* picture);
    QToolButton* zoomButton(const QString& name, const QString& text, const char* picture, bool in);
    void fit(bool toWidth);
    void zoomBy(bool in);
    void zoomTyped();
    void turnTo(int page);
    void showPages(QAction* mode);
    void print();
    // The page number, the page count and the zoom as the preview stands.
    void showState();

    ReportObject m_report;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    QActionGroup* m_fitGroup = nullptr;
    QAction* m_fitWidth = nullptr;
    QAction* m_fitPage = nullptr;
    QComboBox* m_zoom = nullptr;
    QAction* m_first = nullptr;
    QAction* m_previous = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
    QLineEdit* m_page = nullptr;
    QIntValidator* m_pageRange = nullptr;
    QLabel* m_pageCount = nullptr;
    QAction* m_single = nullptr;
    QAction* m_facing = nullptr;
    QAction* m_all = nullptr;
};
