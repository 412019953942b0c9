#pragma once
// Answers what a person would answer, in order, and records it: message
// boxes, modal windows, the end of the program, outside programs, dialogs
// and the clock. Installed for the life of the object.
//
// The driver is strict: a message box without a queued answer, or a modal
// window without a queued handler, fails the test, unless the test calls
// answerAll(); and every queued answer, handler and dialog answer must have
// been used when the driver goes.

#include "platform/runtime/WindowRuntime.h"

#include <QDateTime>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

struct RecordedMessage {
    QString text;
    QString title;
    int style = 0;
};

class TestDriver : public RuntimeServices {
public:
    TestDriver();
    ~TestDriver() override;

    // Message boxes take the queued answers in order.
    void answerMessages(std::initializer_list<int> answers);
    // From now on, a message box without a queued answer is answered (a
    // question Yes, any other box OK) and a modal window without a handler
    // is closed at once, instead of failing the test.
    void answerAll() { m_answerAll = true; }
    std::vector<RecordedMessage> messages;
    QStringList messageTexts() const;
    // When set, runs as each message box comes up, before it is answered: a
    // test looks at what the user would see while reading it.
    std::function<void(const RecordedMessage&)> whileShown;

    // Modal windows: each modal open takes the next handler, which drives
    // the window (by control name) and normally closes it. The name, when
    // given, must match. Without a handler the window is closed at once.
    using ModalHandler = std::function<void(WindowBase*)>;
    void onModal(const QString& windowName, ModalHandler handler = {});
    QStringList modalsOpened;
    QStringList windowsOpened;

    std::vector<int> exitCodes;       // every endProgram
    std::vector<int> terminateCodes;  // every terminate
    struct Started {
        QString program;
        QStringList arguments;
    };
    std::vector<Started> started;
    QStringList shellOpened;
    // Set: shellOpen still records its target, but no program opens it.
    bool noProgramOpens = false;

    // Answers of file and text dialogs, in order ("" = cancelled).
    std::deque<QString> fileAnswers;
    std::deque<QString> textAnswers;
    std::deque<int> colorAnswers;

    // Sets the program's clock until the driver goes (invalid: the real one).
    void setNow(const QDateTime& now);

    int messageBox(const QString& text, const QString& title, int style) override;
    void runModal(WindowBase* window, QEventLoop& loop) override;
    void windowOpened(WindowBase* window) override;
    void endProgram(int code) override;
    void terminate(int code) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
    bool shellOpen(const QString& target) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString inputText(const QString& caption, const QString& label, const QString& text, bool* ok) override;
    int chooseColor(int initial) override;

private:
    bool m_answerAll = false;
    std::deque<int> m_answers;
    struct Pending {
        QString name;
        ModalHandler handler;
    };
    std::deque<Pending> m_modals;
};

// Lets queued events (deferred deletes, queued signals) run.
void ProcessEvents(int rounds = 3);
