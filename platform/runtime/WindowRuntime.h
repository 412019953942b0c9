#pragma once
// The window runtime: windows whose forms are compiled from their Qt
// Designer files, modal and modeless opening by registered window name, the
// registry of open windows, the values an opener hands to the window it
// opens, and the services that a person would answer (message boxes, modal
// windows, dialogs, the clock, outside programs, the end of the program).
// Tests replace the services so that every window runs headless.

#include "platform/runtime/Clock.h"
#include "platform/runtime/HandOverCarrier.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>

class QEventLoop;
class QFileDialog;

// Message box styles: the icon and the buttons, as the program gives them.
enum MessageStyle {
    MB_OK = 0,
    MB_YESNOCANCEL = 3,
    MB_YESNO = 4,
    MB_ICONERROR = 16,
    MB_ICONQUESTION = 32,
    MB_ICONWARNING = 48,
    MB_ICONINFORMATION = 64,
    // The second button (No) is the one Enter presses.
    MB_DEFBUTTON2 = 256,
};
// Answers of a message box.
enum MessageAnswer { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

inline const QString kDefaultMessageTitle = QStringLiteral("信息：");

// One window: its form, its life-cycle events, the hand-over values it was
// opened with. A subclass holds the class compiled from its .ui as member
// `ui`, builds the form in its constructor with setupForm(ui), reaches its
// controls as typed members (ui.Edit_名称) and wires them in onCreate().
class WindowBase : public QObject {
    Q_OBJECT
public:
    explicit WindowBase(const QString& windowName);
    ~WindowBase() override;

    QString windowName() const { return m_name; }
    QWidget* form() const { return m_form; }

    // The runtime's hand-over values of type T as they were when the window
    // was made (platform/runtime/HandOverCarrier.h).
    template <class T>
    const T& handOver() const
    {
        return m_handOver.get<T>();
    }

    // A control by its objectName, for tests and tools that drive a window
    // by name; null (with a warning) when the form has none of that name and
    // type. Windows use their typed members instead.
    template <class T = QWidget>
    T* control(const QString& name) const
    {
        if (!m_form)
            return nullptr;
        if (m_form->objectName() == name)
            if (auto* self = qobject_cast<T*>(m_form))
                return self;
        T* c = m_form->findChild<T*>(name);
        if (!c)
            warnMissing(name);
        return c;
    }

    bool isModal() const { return m_modal; }
    bool isClosed() const { return m_closed; }
    int result() const { return m_result; }
    void setResult(int r) { m_result = r; }

    // Closes the window as a routine does: no may-close question.
    void close();
    // Closes the window as the user does (caption button, Alt+F4): asks
    // onMayClose() first. True when it closed.
    bool requestClose();

    // Called by the runtime.
    void create();
    void show(bool modal);
    // The window became active (the first time runs onFirstActivate()).
    void activated();

signals:
    void closed();

protected:
    // Builds the form from the class compiled from the window's .ui: a
    // widget of the type its top-level element names, filled by setupUi.
    template <class Ui>
    void setupForm(Ui& ui)
    {
        using Form = typename SetupUiTarget<decltype(&Ui::setupUi)>::type;
        auto* form = new Form();
        ui.setupUi(form);
        adoptForm(form);
    }
    // Takes a form built otherwise (a window without a .ui).
    void adoptForm(QWidget* form);

    // The creation event: fill lists, set defaults, wire controls.
    virtual void onCreate() {}
    // The may-close event of a user's close; false keeps the window open.
    virtual bool onMayClose() { return true; }
    // The will-be-destroyed event: release objects, clear globals served.
    virtual void onDestroy() {}
    // The first time the window becomes active.
    virtual void onFirstActivate() {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class M>
    struct SetupUiTarget;
    template <class U, class W>
    struct SetupUiTarget<void (U::*)(W*)> {
        using type = W;
    };

    void warnMissing(const QString& name) const;

    QString m_name;
    QWidget* m_form = nullptr;
    HandOverCarrier m_handOver;
    bool m_modal = false;
    bool m_closed = false;
    bool m_activated = false;
    int m_result = 0;
};

// What a person answers; tests install their own.
class RuntimeServices {
public:
    virtual ~RuntimeServices() = default;
    // Shows a message box, returns the answer (IDOK, IDYES, IDNO, ...).
    virtual int messageBox(const QString& text, const QString& title, int style);
    // A modal window is up; the default runs its event loop until it closes.
    virtual void runModal(WindowBase* window, QEventLoop& loop);
    // A modeless window was opened.
    virtual void windowOpened(WindowBase* window);
    // Ends the program: the default ends the main event loop with the code
    // (every modal loop has already been left).
    virtual void endProgram(int code);
    // Ends the process at once (after a crash); the default does not return.
    virtual void terminate(int code);
    // Starts an outside program without waiting; true when it started.
    virtual bool startProgram(const QString& program, const QStringList& arguments);
    // Opens a file or address with its program.
    virtual bool shellOpen(const QString& target);
    // File and text dialogs; an empty text means cancelled.
    virtual QString openFileName(const QString& caption, const QString& dir, const QString& filter);
    virtual QString saveFileName(const QString& caption, const QString& dir, const QString& filter);
    virtual QString inputText(const QString& caption, const QString& label, const QString& text, bool* ok);
    // A chosen colour as 0x00BBGGRR, -1 when cancelled.
    virtual int chooseColor(int initial);
};

using WindowFactory = std::function<WindowBase*()>;

class Runtime : public QObject {
    Q_OBJECT
public:
    static Runtime& instance();
    ~Runtime() override;

    // The services in use. setServices does not take ownership; null
    // restores the default ones.
    RuntimeServices& services();
    void setServices(RuntimeServices* services);

    // Window classes register under their window name; an empty factory
    // takes the name off the register.
    void registerWindow(const QString& windowName, WindowFactory factory);
    bool hasWindowClass(const QString& windowName) const;
    // The factory registered under the name (empty when none is), so that a
    // test that puts a stand-in in its place can put it back.
    WindowFactory windowFactory(const QString& windowName) const;

    // Opens a window without waiting. A name that is not registered tells
    // the user the function is not available and opens nothing (null).
    WindowBase* openWindow(const QString& windowName);
    // Opens a window the caller made (of no registered name) without
    // waiting, as openWindow does: the runtime keeps it until it closes.
    // The window, or null when its creation event closed it.
    WindowBase* openWindow(WindowBase* window);
    // Opens a window modally and returns when it has closed; its result
    // (0 when the name is not registered, as openWindow says).
    int openModal(const QString& windowName);
    int runModal(WindowBase* window);
    // For a window that may be open only once: brings the open one to the
    // front, or opens it without waiting. The window, or null.
    WindowBase* openOnce(const QString& windowName);
    // A window of that name that is open (the first), or null.
    WindowBase* findWindow(const QString& windowName) const;
    bool isOpen(const QString& windowName) const { return findWindow(windowName) != nullptr; }
    // Brings an open window to the front; false when none is open.
    bool bringToFront(const QString& windowName);
    QList<WindowBase*> openWindows() const;
    void closeAll();

    // The values of type T the next window opened takes with it (the
    // opener sets them before opening; each window copies them when it is
    // made). They stay until set again or reset with the program's globals.
    template <class T>
    T& handOver()
    {
        return m_handOver.get<T>();
    }
    void resetHandOver() { m_handOver.reset(); }

    int message(const QString& text, int style = MB_ICONINFORMATION,
                const QString& title = kDefaultMessageTitle);

    // Tells every listener (noticed()) that something the program names has
    // changed, so that the window which changed it need not know the windows
    // that depend on it. The listeners run before it returns.
    void announce(const QString& notice) { emit noticed(notice); }

    // Ends the program with the code. After it returns the caller must
    // return at once: under tests the program goes on running.
    void endProgram(int code);
    bool ended() const { return m_ended; }
    int exitCode() const { return m_exitCode; }
    void resetEnded();

    // The program's clock (tests set it through SetNowOverride).
    QDateTime now() { return Now(); }
    QDate today() { return now().date(); }

    // A timer that calls fn every ms milliseconds until killed; its id.
    int setTimer(int ms, std::function<void()> fn);
    void killTimer(int id);
    // Runs the timer's routine now (tests).
    bool fireTimer(int id);
    bool hasTimer(int id) const;

    // Opens a file the program has just written with its program; when no
    // program opens it, tells the user where the file is. True when opened.
    bool openWrittenFile(const QString& path);

    // Starts an outside program from a command line without waiting: the
    // first word names the program, the others are its arguments, split on
    // blanks with double quotes holding a word together. No shell sees the
    // line. True when the program started; an empty line starts nothing.
    bool runCommand(const QString& commandLine);

    // The program's own executable file (re-login starts it anew).
    static QString programFile();

    // Wait used by the start-up sequence: runs window events until done()
    // is true, or until idleMs pass without user input (every input starts
    // the wait anew). True when done() became true.
    bool waitWithEvents(const std::function<bool()>& done, int idleMs);

    // Says that the program waits while it cannot handle events (a
    // statement waiting on its database): a busy cursor, and text on a
    // strip at the foot of the active window (while no window shows, in a
    // small window of its own in the middle of the screen), painted at
    // once. A new text replaces the one shown; an empty text ends it.
    // waitNotice() is the text shown, empty when none.
    void showWaitNotice(const QString& text);
    QString waitNotice() const;

    // Ids of windows that were registered (tests and look-ups).
    QStringList windowClasses() const;

    struct Impl;

signals:
    void windowOpened(WindowBase* window);
    void noticed(const QString& notice);

private:
    Runtime();
    std::unique_ptr<Impl> d;
    HandOverCarrier m_handOver;
    bool m_ended = false;
    int m_exitCode = 0;
    friend class WindowBase;
};

// Qt's own texts (file, colour and input dialogs, standard buttons, the
// menu of a text box) in Chinese, from the Qt translations the system keeps
// (Debian: qt6-translations-l10n). Every Warebook program loads them when
// it makes its application object; loading again does nothing. False when
// they cannot be found: Qt then speaks English.
bool LoadQtTranslations();

// The file list of Qt's own file dialog (not a desktop's native one) shows
// sizes, dates and folders in the default locale, not the environment's.
void ListFilesInDefaultLocale(QFileDialog& dialog);

// Registers a window class under its class name at library load.
#define WB_REGISTER_WINDOW(Class)                                                   \
    static const bool wbRegistered_##Class = [] {                                   \
        Runtime::instance().registerWindow(QStringLiteral(#Class), [] { return new Class(); }); \
        return true;                                                                \
    }()

