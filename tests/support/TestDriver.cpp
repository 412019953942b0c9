/*
 * Stands in for a person through the runtime services: the constructor installs the driver in the
 * Runtime singleton, and each service call records what came and takes the next queued answer. The
 * destructor checks that all queues were used, closes every window, lets pending events and
 * deferred deletes run, and only then uninstalls the driver and clears the clock override.
 */
#include "support/TestDriver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

TestDriver::TestDriver()
{
    Runtime::instance().resetEnded();
    Runtime::instance().setServices(this);
}

TestDriver::~TestDriver()
{
    EXPECT_TRUE(m_answers.empty()) << m_answers.size() << " queued message answer(s) not used";
    EXPECT_TRUE(m_modals.empty()) << m_modals.size() << " queued modal window handler(s) not used";
    EXPECT_TRUE(fileAnswers.empty()) << fileAnswers.size() << " queued file dialog answer(s) not used";
    EXPECT_TRUE(textAnswers.empty()) << textAnswers.size() << " queued text answer(s) not used";
    EXPECT_TRUE(colorAnswers.empty()) << colorAnswers.size() << " queued colour answer(s) not used";
    Runtime& rt = Runtime::instance();
    // Windows close while the driver still answers, and ProcessEvents lets their deletions run
    // before the services go.
    rt.closeAll();
    ProcessEvents();
    rt.setServices(nullptr);
    rt.resetEnded();
    SetNowOverride(nullptr);
}

void TestDriver::answerMessages(std::initializer_list<int> answers)
{
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

QStringList TestDriver::messageTexts() const
{
    QStringList texts;
    for (const auto& m : messages)
        texts << m.text;
    return texts;
}

int TestDriver::messageBox(const QString& text, const QString& title, int style)
{
    messages.push_back({text, title, style});
    // The box is recorded and whileShown runs before any answer is chosen, so both happen even for
    // an unexpected box.
    if (whileShown)
        whileShown(RecordedMessage{text, title, style});
    if (!m_answers.empty()) {
        const int a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    if (!m_answerAll)
        ADD_FAILURE() << "unexpected message box: " << text.toStdString();
    // The low four bits hold the buttons: MB_YESNO|MB_ICONQUESTION gives IDYES,
    // MB_OK|MB_ICONWARNING gives IDOK.
    return (style & 0x0F) == MB_YESNO ? IDYES : IDOK;
}

void TestDriver::onModal(const QString& windowName, ModalHandler handler)
{
    m_modals.push_back({windowName, std::move(handler)});
}

void TestDriver::runModal(WindowBase* window, QEventLoop& loop)
{
    modalsOpened << window->windowName();
    if (m_modals.empty()) {
        if (!m_answerAll)
            ADD_FAILURE() << "unexpected modal window: " << window->windowName().toStdString();
        window->close();
        return;
    }
    Pending next = std::move(m_modals.front());
    m_modals.pop_front();
    // A handler queued with an empty name takes any window.
    if (!next.name.isEmpty()) {
        EXPECT_EQ(next.name, window->windowName()) << "an unexpected modal window opened";
    }
    if (!next.handler) {
        window->close();
        return;
    }
    QPointer<WindowBase> guard(window);
    // The handler runs inside the modal loop, as a person would act there.
    QTimer::singleShot(0, &loop, [guard, handler = std::move(next.handler)] {
        if (!guard)
            return;
        handler(guard);
        if (guard && !guard->isClosed())
            guard->close();
    });
    loop.exec();
}

void TestDriver::windowOpened(WindowBase* window)
{
    windowsOpened << window->windowName();
}

void TestDriver::endProgram(int code)
{
    exitCodes.push_back(code);
}

void TestDriver::terminate(int code)
{
    terminateCodes.push_back(code);
}

void TestDriver::setNow(const QDateTime& now)
{
    if (now.isValid())
        SetNowOverride([now] { return now; });
    else
        SetNowOverride(nullptr);
}

bool TestDriver::startProgram(const QString& program, const QStringList& arguments)
{
    started.push_back({program, arguments});
    return true;
}

bool TestDriver::shellOpen(const QString& target)
{
    shellOpened << target;
    return !noProgramOpens;
}

// Also empty when the queue has run out, so a dialog without an answer is cancelled.
static QString take(std::deque<QString>& q)
{
    if (q.empty())
        return QString();
    QString s = q.front();
    q.pop_front();
    return s;
}

QString TestDriver::openFileName(const QString&, const QString&, const QString&)
{
    return take(fileAnswers);
}

QString TestDriver::saveFileName(const QString&, const QString&, const QString&)
{
    return take(fileAnswers);
}

QString TestDriver::inputText(const QString&, const QString&, const QString&, bool* ok)
{
    // ok is taken before take pops the answer.
    const bool have = !textAnswers.empty();
    if (ok)
        *ok = have;
    return take(textAnswers);
}

int TestDriver::chooseColor(int)
{
    if (colorAnswers.empty())
        return -1;
    const int c = colorAnswers.front();
    colorAnswers.pop_front();
    return c;
}

void ProcessEvents(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        // processEvents does not handle deferred deletes by itself, so they are sent first in
        // every round; each round processes for at most 10 ms.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}
