#include "platform/runtime/WindowRuntime.h"

#include "platform/text/Paths.h"
#include "platform/text/WinColor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>

struct Runtime::Impl {
    RuntimeServices defaults;
    RuntimeServices* services = nullptr;
    QMap<QString, WindowFactory> factories;
    QList<WindowBase*> windows;
    QList<QEventLoop*> modalLoops;
    QMap<int, QTimer*> timers;
    QMap<int, std::function<void()>> timerRoutines;
    int nextTimerId = 1;
    QString waitText;
    QPointer<QLabel> waitStrip;
    bool waitCursor = false;
};

// ---------------------------------------------------------------- services

namespace {

// Runs the box and lets it go from the screen before the caller goes on:
// what follows may hold the event loop a while (a save that waits on
// another desk), and until the windows it covered have painted what it hid
// it would stay there. The window system's word that they are uncovered is
// handled now; what the user does meanwhile waits for the caller, as it
// would have.
void runBox(QMessageBox& box)
{
    box.exec();
    box.hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

int RuntimeServices::messageBox(const QString& text, const QString& title, int style)
{
    QMessageBox box;
    box.setWindowTitle(title);
    box.setText(text);
    switch (style & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    if ((style & 0x0F) == MB_YESNOCANCEL) {
        QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        box.setEscapeButton(box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole));
        box.setDefaultButton((style & MB_DEFBUTTON2) ? no : yes);
        runBox(box);
        const QAbstractButton* clicked = box.clickedButton();
        return clicked == yes ? IDYES : clicked == no ? IDNO : IDCANCEL;
    }
    if ((style & 0x0F) == MB_YESNO) {
        QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        box.setDefaultButton((style & MB_DEFBUTTON2) ? no : yes);
        runBox(box);
        return box.clickedButton() == static_cast<QAbstractButton*>(yes) ? IDYES : IDNO;
    }
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    runBox(box);
    return IDOK;
}

void RuntimeServices::runModal(WindowBase*, QEventLoop& loop)
{
    loop.exec();
}

void RuntimeServices::windowOpened(WindowBase*) {}

void RuntimeServices::endProgram(int code)
{
    QCoreApplication::exit(code);
}

void RuntimeServices::terminate(int code)
{
    std::_Exit(code);
}

bool RuntimeServices::startProgram(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool RuntimeServices::shellOpen(const QString& target)
{
    const QUrl url = target.contains(QLatin1String("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
    return QDesktopServices::openUrl(url);
}

namespace {

// Qt's file list formats sizes and dates by the environment's locale (often
// "C": "14 Dec", "0 bytes") and names a folder in a text its Chinese
// translations lack ("Folder"); the dialog's views read them here in the
// default locale instead.
class FileListInDefaultLocale : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        enum { SizeColumn = 1, TypeColumn = 2, DateColumn = 3 };
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        switch (index.column()) {
        case SizeColumn:
            return files->isDir(file) ? QString() : QLocale().formattedDataSize(files->size(file));
        case TypeColumn:
            return files->isDir(file) ? QStringLiteral("文件夹") : QIdentityProxyModel::data(index, role);
        case DateColumn:
            return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};

}  // namespace

void ListFilesInDefaultLocale(QFileDialog& dialog)
{
    dialog.setProxyModel(new FileListInDefaultLocale(&dialog));
}

QString RuntimeServices::openFileName(const QString& caption, const QString& dir, const QString& filter)
{
    QFileDialog dialog(nullptr, caption, dir, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    ListFilesInDefaultLocale(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QString RuntimeServices::saveFileName(const QString& caption, const QString& dir, const QString& filter)
{
    QFileDialog dialog(nullptr, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    ListFilesInDefaultLocale(dialog);
    // A name typed without an extension takes the one of the filter
    // ("Excel文件 (*.xlsx)" gives .xlsx), so that the name the dialog
    // confirms, and asks about when it exists, is the file written.
    static const QRegularExpression firstPattern(QStringLiteral("\\*\\.(\\w+)[ );]"));
    const QRegularExpressionMatch m = firstPattern.match(filter + QLatin1Char(' '));
    if (m.hasMatch())
        dialog.setDefaultSuffix(m.captured(1));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QString RuntimeServices::inputText(const QString& caption, const QString& label, const QString& text, bool* ok)
{
    return QInputDialog::getText(nullptr, caption, label, QLineEdit::Normal, text, ok);
}

int RuntimeServices::chooseColor(int initial)
{
    const QColor c = QColorDialog::getColor(FromWinColor(quint32(initial) & 0xFFFFFFu));
    return c.isValid() ? int(ToWinColor(c)) : -1;
}

// ---------------------------------------------------------------- window

WindowBase::WindowBase(const QString& windowName)
    : m_name(windowName), m_handOver(Runtime::instance().m_handOver)
{
    setObjectName(windowName);
}

void WindowBase::adoptForm(QWidget* form)
{
    delete m_form;
    m_form = form;
    if (m_form) {
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_form->installEventFilter(this);
    }
}

WindowBase::~WindowBase()
{
    delete m_form;
}

void WindowBase::warnMissing(const QString& name) const
{
    qWarning("window %s has no control %s", qPrintable(m_name), qPrintable(name));
}

void WindowBase::create()
{
    onCreate();
}

void WindowBase::show(bool modal)
{
    m_modal = modal;
    if (!m_form)
        return;
    m_form->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    m_form->show();
    m_form->raise();
    m_form->activateWindow();
}

void WindowBase::activated()
{
    if (m_activated || m_closed)
        return;
    m_activated = true;
    onFirstActivate();
}

void WindowBase::close()
{
    if (m_closed)
        return;
    m_closed = true;
    onDestroy();
    if (m_form)
        m_form->hide();
    Runtime::instance().d->windows.removeAll(this);
    emit closed();
    deleteLater();
}

bool WindowBase::requestClose()
{
    if (m_closed)
        return true;
    if (!onMayClose())
        return false;
    close();
    return true;
}

bool WindowBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form) {
        switch (event->type()) {
        case QEvent::Close:
            // The user closes: ask first; a routine's close() has already
            // marked the window closed.
            event->ignore();
            if (!m_closed)
                requestClose();
            return true;
        case QEvent::WindowActivate:
            activated();
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_modal) {
                requestClose();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- runtime

Runtime::Runtime() : d(std::make_unique<Impl>()) {}

Runtime::~Runtime() = default;

Runtime& Runtime::instance()
{
    static Runtime* runtime = new Runtime();  // lives for the whole process
    return *runtime;
}

RuntimeServices& Runtime::services()
{
    return d->services ? *d->services : d->defaults;
}

void Runtime::setServices(RuntimeServices* services)
{
    d->services = services;
}

void Runtime::registerWindow(const QString& windowName, WindowFactory factory)
{
    if (factory)
        d->factories.insert(windowName, std::move(factory));
    else
        d->factories.remove(windowName);
}

bool Runtime::hasWindowClass(const QString& windowName) const
{
    return d->factories.contains(windowName);
}

WindowFactory Runtime::windowFactory(const QString& windowName) const
{
    return d->factories.value(windowName);
}

QStringList Runtime::windowClasses() const
{
    return d->factories.keys();
}

// Makes the window registered under the name. A name nobody registered is
// a function this build does not have: the user is told so.
static WindowBase* makeWindow(Runtime& rt, Runtime::Impl& d, const QString& windowName)
{
    auto it = d.factories.find(windowName);
    if (it == d.factories.end()) {
        rt.message(QStringLiteral("该功能尚未提供：") + windowName, MB_ICONINFORMATION);
        return nullptr;
    }
    WindowBase* w = (*it)();
    if (w && !w->form()) {
        qWarning("window %s has no form", qPrintable(windowName));
        delete w;
        return nullptr;
    }
    return w;
}

WindowBase* Runtime::openWindow(const QString& windowName)
{
    WindowBase* w = makeWindow(*this, *d, windowName);
    return w ? openWindow(w) : nullptr;
}

WindowBase* Runtime::openWindow(WindowBase* w)
{
    d->windows.append(w);
    w->create();
    if (w->isClosed())  // the creation event may close the window at once
        return nullptr;
    w->show(false);
    services().windowOpened(w);
    emit windowOpened(w);
    return w;
}

int Runtime::openModal(const QString& windowName)
{
    WindowBase* w = makeWindow(*this, *d, windowName);
    if (!w)
        return 0;
    d->windows.append(w);
    w->create();
    if (w->isClosed())
        return w->result();
    return runModal(w);
}

int Runtime::runModal(WindowBase* window)
{
    if (!d->windows.contains(window))
        d->windows.append(window);
    QEventLoop loop;
    int result = 0;
    QPointer<WindowBase> guard(window);  // a closed window may be gone when the loop ends
    QObject::connect(window, &WindowBase::closed, &loop, [&] {
        result = window->result();
        loop.quit();
    });
    window->show(true);
    emit windowOpened(window);
    if (!window->isClosed() && !m_ended) {
        d->modalLoops.append(&loop);
        services().runModal(window, loop);
        d->modalLoops.removeAll(&loop);
    }
    if (guard && !guard->isClosed())  // the program ended under it
        guard->close();
    return result;
}

WindowBase* Runtime::openOnce(const QString& windowName)
{
    if (bringToFront(windowName))
        return findWindow(windowName);
    return openWindow(windowName);
}

WindowBase* Runtime::findWindow(const QString& windowName) const
{
    for (WindowBase* w : d->windows)
        if (w->windowName() == windowName && !w->isClosed())
            return w;
    return nullptr;
}

bool Runtime::bringToFront(const QString& windowName)
{
    WindowBase* w = findWindow(windowName);
    if (!w)
        return false;
    if (QWidget* f = w->form()) {
        f->showNormal();
        f->raise();
        f->activateWindow();
    }
    return true;
}

QList<WindowBase*> Runtime::openWindows() const
{
    return d->windows;
}

void Runtime::closeAll()
{
    const auto windows = d->windows;
    for (WindowBase* w : windows)
        w->close();
}

void Runtime::showWaitNotice(const QString& text)
{
    d->waitText = text;
    if (text.isEmpty()) {
        delete d->waitStrip;
        if (d->waitCursor) {
            QGuiApplication::restoreOverrideCursor();
            d->waitCursor = false;
        }
        return;
    }
    if (!d->waitCursor) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        d->waitCursor = true;
    }
    // The window the user works in; else the last one opened that shows;
    // before any shows (the start-up), a small window of its own in the
    // middle of the screen.
    QWidget* host = QApplication::activeWindow();
    if (host && host == d->waitStrip)
        host = nullptr;  // the notice's own window
    for (auto it = d->windows.crbegin(); !host && it != d->windows.crend(); ++it)
        if ((*it)->form() && (*it)->form()->isVisible())
            host = (*it)->form();
    if (d->waitStrip && d->waitStrip->parentWidget() != host)
        delete d->waitStrip;
    if (!d->waitStrip) {
        d->waitStrip = new QLabel(host);
        d->waitStrip->setObjectName(QStringLiteral("等待提示"));
        d->waitStrip->setAlignment(Qt::AlignCenter);
        d->waitStrip->setWordWrap(true);  // a small dialog shows it on two lines
        d->waitStrip->setMargin(host ? 6 : 16);
        d->waitStrip->setAutoFillBackground(true);
        d->waitStrip->setStyleSheet(
            QStringLiteral("QLabel { background: #FFF6C8; color: #000000; border: 1px solid #C8A000; }"));
        if (!host) {
            d->waitStrip->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                         | Qt::WindowDoesNotAcceptFocus);
            d->waitStrip->setAttribute(Qt::WA_ShowWithoutActivating);
        }
    }
    d->waitStrip->setText(text);
    if (host) {
        const int height = std::min(host->height(), d->waitStrip->heightForWidth(host->width()));
        d->waitStrip->setGeometry(0, host->height() - height, host->width(), height);
    } else {
        const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                              : QRect(0, 0, 800, 600);
        const int width = std::min(screen.width(), 420);
        QRect area(0, 0, width, d->waitStrip->heightForWidth(width));
        area.moveCenter(screen.center());
        d->waitStrip->setGeometry(area);
    }
    d->waitStrip->show();
    d->waitStrip->raise();
    // No event is handled until the wait is over: painted now, or never.
    d->waitStrip->repaint();
}

QString Runtime::waitNotice() const
{
    return d->waitText;
}

int Runtime::message(const QString& text, int style, const QString& title)
{
    return services().messageBox(text, title, style);
}

void Runtime::endProgram(int code)
{
    if (m_ended)
        return;
    m_ended = true;
    m_exitCode = code;
    for (QEventLoop* loop : d->modalLoops)
        loop->quit();
    services().endProgram(code);
}

void Runtime::resetEnded()
{
    m_ended = false;
    m_exitCode = 0;
}

int Runtime::setTimer(int ms, std::function<void()> fn)
{
    const int id = d->nextTimerId++;
    auto* timer = new QTimer(this);
    timer->setInterval(ms);
    d->timers.insert(id, timer);
    d->timerRoutines.insert(id, std::move(fn));
    connect(timer, &QTimer::timeout, this, [this, id] { fireTimer(id); });
    timer->start();
    return id;
}

void Runtime::killTimer(int id)
{
    if (QTimer* t = d->timers.take(id)) {
        t->stop();
        t->deleteLater();
    }
    d->timerRoutines.remove(id);
}

bool Runtime::hasTimer(int id) const
{
    return d->timers.contains(id);
}

bool Runtime::fireTimer(int id)
{
    auto it = d->timerRoutines.find(id);
    if (it == d->timerRoutines.end())
        return false;
    std::function<void()> fn = *it;  // the routine may kill its own timer
    fn();
    return true;
}

bool Runtime::openWrittenFile(const QString& path)
{
    if (services().shellOpen(path))
        return true;
    message(QStringLiteral("文件已写入") + QDir::toNativeSeparators(path) + QStringLiteral(",但没有能打开它的程序。"),
            MB_ICONINFORMATION);
    return false;
}

bool Runtime::runCommand(const QString& commandLine)
{
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty())
        return false;
    const QString program = words.takeFirst();
    return services().startProgram(program, words);
}

QString Runtime::programFile()
{
    return QCoreApplication::applicationFilePath();
}

namespace {
// Notices user input anywhere in the application.
class InputWatcher : public QObject {
public:
    std::function<void()> onInput;
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            onInput();
            break;
        default:
            break;
        }
        return false;
    }
};
}  // namespace

bool Runtime::waitWithEvents(const std::function<bool()>& done, int idleMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(idleMs);
    QObject::connect(&idle, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    InputWatcher watcher;
    watcher.onInput = [&] { idle.start(); };
    qApp->installEventFilter(&watcher);
    idle.start();
    poll.start();
    d->modalLoops.append(&loop);
    loop.exec();
    d->modalLoops.removeAll(&loop);
    qApp->removeEventFilter(&watcher);
    return done();
}

// ---------------------------------------------------------------- Qt's texts

bool LoadQtTranslations()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    static QPointer<QTranslator> installed;  // goes with its application object
    if (installed)
        return true;
    // The program speaks Chinese whatever the system's language is.
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

namespace {
// Whatever the system's language is, Qt formats for the program in Chinese
// where it formats by the default locale (the calendar pop-ups, the file
// list of the file dialogs) and speaks Chinese in its own dialogs. The
// program's own texts of numbers and dates never take the default locale
// (fixed formats, the C locale), so nothing it writes or reads changes.
void speakChineseAtStart()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    LoadQtTranslations();
}
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(speakChineseAtStart)
