/*
 * Exercises the window runtime through a TestDriver that records the windows, modal windows,
 * message boxes, exit codes and started programs that the Runtime singleton produces. The driver
 * answers boxes and modal loops from queued answers or handlers. Most tests open RuntimeTestWindow
 * by name and read its static counters to see when forms are built and torn down. Hand-over values
 * are set on the runtime before an open and copied into the window at that moment, and picker
 * contexts tie a routine to an opener and a serving picker. Other tests drive real Qt dialogs
 * through zero-delay timers that find the active modal widget, and check Qt's Chinese translations
 * and locale.
 */
#include "platform/runtime/Picker.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/runtime/WorkerThread.h"
#include "support/TestDriver.h"
#include "support/windows/RuntimeTestWindow.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLocale>
#include <QTest>
#include <QTemporaryDir>
#include <QAbstractProxyModel>
#include <QFileSystemModel>
#include <QFile>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counters are static on RuntimeTestWindow, so without this reset a test's counts
        // would include windows left from earlier tests.
        RuntimeTestWindow::resetCounts();
    }
    // A fixture is made per test, so each test gets fresh recordings and answer queues, while the
    // Runtime below is one instance shared by all tests.
    TestDriver driver;
    Runtime& rt = Runtime::instance();
};

TEST_F(RuntimeTest, ModelessWindowIsRegisteredUntilClosed)
{
    WindowBase* w = rt.openWindow(QStringLiteral("RuntimeTestWindow"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("测试窗口"));
    EXPECT_EQ(RuntimeTestWindow::created, 1);
    EXPECT_TRUE(rt.isOpen(QStringLiteral("RuntimeTestWindow")));
    EXPECT_EQ(driver.windowsOpened, QStringList{QStringLiteral("RuntimeTestWindow")});
    // Closing takes the window out of the registry and destroys it, so isOpen turns false and
    // destroyed reaches 1.
    w->close();
    EXPECT_FALSE(rt.isOpen(QStringLiteral("RuntimeTestWindow")));
    EXPECT_EQ(RuntimeTestWindow::destroyed, 1);
}

TEST_F(RuntimeTest, UnknownWindowTellsTheUserAndOpensNothing)
{
    // Two answers are queued, one for each failed open below, since the strict driver fails a test
    // on a box nobody answered.
    driver.answerMessages({IDOK, IDOK});
    EXPECT_EQ(rt.openWindow(QStringLiteral("NoSuchWindow")), nullptr);
    // openModal reports the same failure as 0, where openWindow gives nullptr.
    EXPECT_EQ(rt.openModal(QStringLiteral("NoSuchWindow")), 0);
    EXPECT_EQ(driver.messageTexts(), (QStringList{QStringLiteral("该功能尚未提供：NoSuchWindow"),
                                                  QStringLiteral("该功能尚未提供：NoSuchWindow")}));
    EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);
    EXPECT_TRUE(rt.openWindows().isEmpty());
    EXPECT_TRUE(driver.windowsOpened.isEmpty());
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
}

TEST_F(RuntimeTest, WindowsAreBuiltFromTheirCompiledForm)
{
    WindowBase* w = rt.openWindow(QStringLiteral("RuntimeTestWindow"));
    ASSERT_NE(w, nullptr);
    // The controls keep the names of the form, so tests find them by name.
    EXPECT_NE(w->control<QLineEdit>(QStringLiteral("Edit_名称")), nullptr);
    EXPECT_NE(w->control<QPushButton>(QStringLiteral("Button_确定")), nullptr);
    // The form widget itself is found under the window's own name.
    EXPECT_EQ(w->control<QWidget>(QStringLiteral("RuntimeTestWindow")), w->form());
}

// The runtime carries hand-over values of any type the program gives it.
struct ProbeHandOver {
    // These defaults are what a window reads when nothing was handed over, as the next test but
    // one checks.
    int documentKind = 0;
    QString documentNumber;
    QString preloadSql;
};

TEST_F(RuntimeTest, AWindowKeepsTheHandOverValuesItWasOpenedWith)
{
    rt.resetHandOver();
    rt.handOver<ProbeHandOver>().documentKind = 7;
    rt.handOver<ProbeHandOver>().documentNumber = QStringLiteral("CG2024010001");
    rt.handOver<ProbeHandOver>().preloadSql = QStringLiteral("SELECT 1");
    // Opening copies the runtime's current hand-over values into the window, so the changes made
    // after this line must not reach first.
    WindowBase* first = rt.openWindow(QStringLiteral("RuntimeTestWindow"));
    ASSERT_NE(first, nullptr);
    rt.handOver<ProbeHandOver>().documentKind = 8;
    rt.handOver<ProbeHandOver>().documentNumber = QStringLiteral("XS2024010002");
    WindowBase* second = rt.openWindow(QStringLiteral("RuntimeTestWindow"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->handOver<ProbeHandOver>().documentKind, 7);
    EXPECT_EQ(first->handOver<ProbeHandOver>().documentNumber, QStringLiteral("CG2024010001"));
    EXPECT_EQ(first->handOver<ProbeHandOver>().preloadSql, QStringLiteral("SELECT 1"));
    EXPECT_EQ(second->handOver<ProbeHandOver>().documentKind, 8);
    EXPECT_EQ(second->handOver<ProbeHandOver>().documentNumber, QStringLiteral("XS2024010002"));
    // Reset clears only the runtime's values; the copies windows already took keep 7 and the rest.
    rt.resetHandOver();
    EXPECT_EQ(rt.handOver<ProbeHandOver>().documentKind, 0);
    EXPECT_TRUE(rt.handOver<ProbeHandOver>().documentNumber.isEmpty());
    EXPECT_TRUE(rt.handOver<ProbeHandOver>().preloadSql.isEmpty());
    EXPECT_EQ(first->handOver<ProbeHandOver>().documentKind, 7);
    // Reset again so these values do not reach later tests through the shared singleton.
    rt.resetHandOver();
}

// A window opened before anything was handed over reads the values as made
// by default.
TEST_F(RuntimeTest, AWindowOpenedWithNothingHandedOverReadsDefaults)
{
    rt.resetHandOver();
    WindowBase* w = rt.openWindow(QStringLiteral("RuntimeTestWindow"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->handOver<ProbeHandOver>().documentKind, 0);
    EXPECT_TRUE(w->handOver<ProbeHandOver>().documentNumber.isEmpty());
}

// Each subsystem hands its windows values of a type of its own: the runtime
// carries a value of each type side by side, a window copies them all, and
// one reset empties them all.
struct OtherProbeHandOver {
    QString assetNumber;
};

TEST_F(RuntimeTest, HandOverValuesOfSeveralTypesTravelSideBySide)
{
    rt.resetHandOver();
    rt.handOver<ProbeHandOver>().documentNumber = QStringLiteral("CG2024010001");
    rt.handOver<OtherProbeHandOver>().assetNumber = QStringLiteral("GDZC2026000001");
    EXPECT_EQ(rt.handOver<ProbeHandOver>().documentNumber, QStringLiteral("CG2024010001"));
    WindowBase* w = rt.openWindow(QStringLiteral("RuntimeTestWindow"));
    ASSERT_NE(w, nullptr);
    // Changed after the open, so the window still holds the number it copied.
    rt.handOver<OtherProbeHandOver>().assetNumber = QStringLiteral("GDZC2026000002");
    EXPECT_EQ(w->handOver<ProbeHandOver>().documentNumber, QStringLiteral("CG2024010001"));
    EXPECT_EQ(w->handOver<OtherProbeHandOver>().assetNumber, QStringLiteral("GDZC2026000001"));
    rt.resetHandOver();
    EXPECT_TRUE(rt.handOver<ProbeHandOver>().documentNumber.isEmpty());
    EXPECT_TRUE(rt.handOver<OtherProbeHandOver>().assetNumber.isEmpty());
    EXPECT_EQ(w->handOver<OtherProbeHandOver>().assetNumber, QStringLiteral("GDZC2026000001"));
}

TEST_F(RuntimeTest, OpenOnceBringsTheOpenWindowToTheFront)
{
    // openOnce gives back the registered window when one is open rather than building a second, so
    // created stays 1 and one open is recorded.
    WindowBase* w = rt.openOnce(QStringLiteral("RuntimeTestWindow"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rt.openOnce(QStringLiteral("RuntimeTestWindow")), w);
    EXPECT_EQ(RuntimeTestWindow::created, 1);
    EXPECT_EQ(driver.windowsOpened, QStringList{QStringLiteral("RuntimeTestWindow")});
    w->close();
    // After the close the registry has no such window, so a fresh one is built and created becomes
    // 2.
    WindowBase* again = rt.openOnce(QStringLiteral("RuntimeTestWindow"));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, w);
    EXPECT_EQ(RuntimeTestWindow::created, 2);
}

// A picker's context with a value of its own, as the goods picker's
// warehouse.
struct TestPickerContext : PickerContext {
    QString warehouse;
    // The test below expects warehouse empty once the picker closes, which goes through this
    // override; it calls the base so the routine and opener are dropped as well.
    void clear() override
    {
        PickerContext::clear();
        warehouse.clear();
    }
};

TEST_F(RuntimeTest, PickerHandsRowsToTheOpenerWhileItIsOpen)
{
    TestPickerContext context;
    WindowBase* opener = rt.openWindow(QStringLiteral("RuntimeTestWindow"));
    ASSERT_NE(opener, nullptr);
    QList<QStringList> picked;
    // The routine is only called while opener is open; a pick after opener closes returns false
    // and leaves picked unchanged.
    context.set([&](const QStringList& texts) { picked << texts; }, opener);
    context.warehouse = QStringLiteral("01");
    EXPECT_TRUE(context.isSet());

    WindowBase* picker = rt.openWindow(QStringLiteral("RuntimeTestWindow"));
    ASSERT_NE(picker, nullptr);
    // servedBy ties the context to picker: when picker closes, the context is cleared.
    context.servedBy(picker);
    EXPECT_TRUE(context.pick({QStringLiteral("1001"), QStringLiteral("螺丝")}));
    EXPECT_EQ(picked, (QList<QStringList>{{QStringLiteral("1001"), QStringLiteral("螺丝")}}));

    // The opener has closed: nothing is called on it.
    opener->close();
    EXPECT_FALSE(context.pick({QStringLiteral("1002"), QStringLiteral("螺母")}));
    EXPECT_EQ(picked.size(), 1);

    // The picker goes: its context is cleared, values and all.
    picker->close();
    EXPECT_FALSE(context.isSet());
    EXPECT_TRUE(context.warehouse.isEmpty());
    EXPECT_FALSE(context.pick({QStringLiteral("1003")}));
}

TEST_F(RuntimeTest, PickerRoutineMayCloseThePicker)
{
    PickerContext context;
    WindowBase* picker = rt.openWindow(QStringLiteral("RuntimeTestWindow"));
    ASSERT_NE(picker, nullptr);
    int calls = 0;
    // No opener is given here, and pick still calls the routine; the routine closes the picker in
    // the middle of the pick, which clears the context while pick still returns true for the call
    // made.
    context.set([&](const QStringList&) {
        ++calls;
        picker->close();
    });
    context.servedBy(picker);
    EXPECT_TRUE(context.pick({QStringLiteral("x")}));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(context.isSet());
}

TEST_F(RuntimeTest, ModalHandlerDrivesControlsByName)
{
    // The handler runs inside the modal loop; clicking the button ends the loop, and the 5
    // returned matches the five characters typed into the edit.
    driver.onModal(QStringLiteral("RuntimeTestWindow"), [](WindowBase* w) {
        w->control<QLineEdit>(QStringLiteral("Edit_名称"))->setText(QStringLiteral("五个字符的"));
        w->control<QPushButton>(QStringLiteral("Button_确定"))->click();
    });
    EXPECT_EQ(rt.openModal(QStringLiteral("RuntimeTestWindow")), 5);
    EXPECT_EQ(driver.modalsOpened, QStringList{QStringLiteral("RuntimeTestWindow")});
    // The modal window is destroyed once its loop has ended.
    EXPECT_EQ(RuntimeTestWindow::destroyed, 1);
}

TEST_F(RuntimeTest, UserCloseAsksMayClose)
{
    WindowBase* w = rt.openWindow(QStringLiteral("RuntimeTestWindow"));
    // mayClose is a static switch the test window consults when its form is closed; false keeps
    // the window open.
    RuntimeTestWindow::mayClose = false;
    w->form()->close();
    EXPECT_FALSE(w->isClosed());
    RuntimeTestWindow::mayClose = true;
    w->form()->close();
    EXPECT_TRUE(w->isClosed());
}

TEST_F(RuntimeTest, MessagesTakeQueuedAnswersAndAreRecorded)
{
    // The single queued IDNO answers the first box; answerAll then covers the two after it.
    driver.answerMessages({IDNO});
    EXPECT_EQ(rt.message(QStringLiteral("继续?"), MB_YESNO | MB_ICONQUESTION), IDNO);
    // Without queued answers: a question gets Yes, another box OK.
    driver.answerAll();
    EXPECT_EQ(rt.message(QStringLiteral("再来?"), MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(rt.message(QStringLiteral("好"), MB_ICONINFORMATION, QStringLiteral("出错提示")), IDOK);
    ASSERT_EQ(driver.messages.size(), 3u);
    // No title was given to the first box, so it carries the default title.
    EXPECT_EQ(driver.messages[0].title, QStringLiteral("信息："));
    EXPECT_EQ(driver.messages[2].title, QStringLiteral("出错提示"));
    EXPECT_EQ(driver.messages[2].style, MB_ICONINFORMATION);
}

TEST_F(RuntimeTest, EndProgramLeavesModalLoops)
{
    // endProgram called inside the modal loop must make openModal return; the code 3 is kept by
    // the runtime and recorded by the driver.
    driver.onModal(QStringLiteral("RuntimeTestWindow"), [this](WindowBase*) { rt.endProgram(3); });
    rt.openModal(QStringLiteral("RuntimeTestWindow"));
    EXPECT_TRUE(rt.ended());
    EXPECT_EQ(rt.exitCode(), 3);
    EXPECT_EQ(driver.exitCodes, std::vector<int>{3});
}

TEST_F(RuntimeTest, ACommandLineStartsItsProgramWithoutAShell)
{
    // Each line is split on whitespace into program and arguments, with double quotes grouping
    // words that hold spaces and the quotes themselves dropped.
    const struct {
        const char* line;
        const char* program;
        QStringList arguments;
    } cases[] = {
        {"gnome-calculator", "gnome-calculator", {}},
        {"  /usr/bin/editor  --new-window  ", "/usr/bin/editor", {QStringLiteral("--new-window")}},
        {"\"/opt/my tools/calc\" --mode \"a b\"", "/opt/my tools/calc", {QStringLiteral("--mode"), QStringLiteral("a b")}},
        // Shell syntax is only text to the program.
        {"calc; rm -rf x", "calc;", {QStringLiteral("rm"), QStringLiteral("-rf"), QStringLiteral("x")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        driver.started.clear();
        // The driver records the program and arguments it was asked to start.
        EXPECT_TRUE(rt.runCommand(QString::fromUtf8(c.line)));
        ASSERT_EQ(driver.started.size(), 1u);
        EXPECT_EQ(driver.started[0].program, QString::fromUtf8(c.program));
        EXPECT_EQ(driver.started[0].arguments, c.arguments);
    }
    driver.started.clear();
    // A line of only spaces has no program, so false comes back and nothing is recorded.
    EXPECT_FALSE(rt.runCommand(QStringLiteral("   ")));
    EXPECT_TRUE(driver.started.empty());
}

// Qt's own dialogs speak Chinese from the start of the program: the
// standard buttons, the file dialog, the colour dialog.
TEST(QtTranslations, QtsOwnDialogsSpeakChinese)
{
    // No runtime call is made first, so the Chinese translator must already be installed before
    // this test runs.
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes
                             | QDialogButtonBox::No);
    const std::pair<QDialogButtonBox::StandardButton, const char*> texts[] = {
        {QDialogButtonBox::Ok, "确定"}, {QDialogButtonBox::Cancel, "取消"},
        {QDialogButtonBox::Yes, "是(&Y)"}, {QDialogButtonBox::No, "否(&N)"}};
    for (const auto& [button, text] : texts)
        EXPECT_EQ(buttons.button(button)->text(), QString::fromUtf8(text));

    QFileDialog files(nullptr, QStringLiteral("导出"));
    // A non-native dialog is built from Qt widgets, so its label texts can be read as QLabel
    // children.
    files.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel* label : files.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("查找范围："))) << labels.join(QLatin1Char('|')).toStdString();
    QColorDialog colours;
    colours.setOption(QColorDialog::DontUseNativeDialog);
    labels.clear();
    for (const QLabel* label : colours.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("基本颜色(&B)"))) << labels.join(QLatin1Char('|')).toStdString();

    // Loaded once: asking again adds nothing.
    EXPECT_TRUE(LoadQtTranslations());
    // One QTranslator child of the application shows the second load added none.
    EXPECT_EQ(QApplication::instance()->findChildren<QTranslator*>().size(), 1);
}

// The file dialogs the program opens list sizes, dates and folders in the
// default locale, Chinese like the rest of Qt's texts, whatever the
// environment's locale is ("Folder", "14 Dec", "0 bytes" otherwise).
TEST(QtTranslations, TheFileDialogsListFilesInChinese)
{
    // The default locale must already be zh_CN for sizes, types and dates to come out in Chinese.
    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_CN"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("报表")));
    QFile file(dir.filePath(QStringLiteral("旧报表.xlsx")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A fixed modification time lets the date column's text be compared exactly.
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 12, 14), QTime(9, 5)), QFileDevice::FileModificationTime));
    file.close();

    RuntimeServices services;
    // Both the save and the open dialog are checked the same way.
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "open");
        QStringList shown;
        // What the dialog's list shows of the folder and the file.
        const auto listed = [&](QFileDialog* dialog) {
            QStringList out;
            // QFileSystemModel fills its rows in the background, so the lambda waits up to 60 s
            // for both entries to appear.
            auto* files = dialog->findChild<QFileSystemModel*>();
            if (!files)
                return out;
            // The views read the files through the dialog's proxy, when it has one.
            const QAbstractProxyModel* proxy = dialog->proxyModel();
            const QAbstractItemModel* list = proxy ? static_cast<const QAbstractItemModel*>(proxy) : files;
            const QModelIndex folder = files->index(dir.path());
            EXPECT_TRUE(QTest::qWaitFor([&] { return files->rowCount(folder) == 2; }, 60000));
            for (const char* name : {"报表", "旧报表.xlsx"}) {
                const QModelIndex file = files->index(dir.filePath(QString::fromUtf8(name)));
                // A source index must be mapped through the proxy to find the row the views show.
                const QModelIndex row = proxy ? proxy->mapFromSource(file) : file;
                QStringList cells;
                // In QFileSystemModel columns 1 to 3 are size, type and date modified, so a folder
                // shows an empty size and then its type.
                for (const int column : {1, 2, 3})
                    cells << list->index(row.row(), column, row.parent()).data().toString();
                out << cells.join(QLatin1Char('|'));
            }
            return out;
        };
        // The zero-delay timer fires inside the dialog's own event loop once it is modal; it reads
        // the list and rejects, so the call returns an empty name.
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                shown = listed(dialog);
                dialog->reject();
            }
        });
        const QString chosen = save ? services.saveFileName(QStringLiteral("导出"), dir.path(), QString())
                                    : services.openFileName(QStringLiteral("打开"), dir.path(), QString());
        EXPECT_TRUE(chosen.isEmpty());
        ASSERT_EQ(shown.size(), 2);
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("|文件夹|"))) << shown[0].toStdString();
        // The empty file written above has size 0, which must be shown in Chinese units.
        EXPECT_TRUE(shown[1].startsWith(QStringLiteral("0 字节|"))) << shown[1].toStdString();
        EXPECT_TRUE(shown[1].endsWith(QStringLiteral("|2026/12/14 09:05"))) << shown[1].toStdString();
    }
}

TEST_F(RuntimeTest, FirstActivationRunsOnce)
{
    WindowBase* w = rt.openWindow(QStringLiteral("RuntimeTestWindow"));
    // Activated twice; the first-activation work must run only on the first.
    w->activated();
    w->activated();
    EXPECT_EQ(RuntimeTestWindow::firstActivations, 1);
}

TEST_F(RuntimeTest, TimerRoutineCanKillItsTimer)
{
    int runs = 0;
    int id = 0;
    // id is captured by reference so the routine sees the value assigned after setTimer returns.
    id = rt.setTimer(1000, [&] {
        ++runs;
        rt.killTimer(id);
    });
    // fireTimer runs the routine by hand; once the routine kills the timer, a second fire finds
    // nothing and returns false.
    EXPECT_TRUE(rt.fireTimer(id));
    EXPECT_FALSE(rt.fireTimer(id));
    EXPECT_FALSE(rt.hasTimer(id));
    EXPECT_EQ(runs, 1);
}

TEST_F(RuntimeTest, WaitEndsWhenWorkIsDone)
{
    std::atomic<bool> go{false};
    auto worker = WorkerThread::start([&] {
        while (!go)
            std::this_thread::yield();
    });
    // go is set by a timer, so it only flips if waitWithEvents runs the event loop while it waits;
    // otherwise the worker spins until the 60 s limit.
    QTimer::singleShot(20, [&] { go = true; });
    EXPECT_TRUE(rt.waitWithEvents([&] { return worker->finished(); }, 60000));
}

TEST_F(RuntimeTest, WaitGivesUpAfterIdleTime)
{
    // A condition that never holds ends at the 50 ms limit with false.
    EXPECT_FALSE(rt.waitWithEvents([] { return false; }, 50));
}

}  // namespace

// While the program cannot handle events (a statement waiting on its
// database), a busy cursor and a strip across the foot of the window in use
// say that it waits; both go when it is over.
TEST_F(RuntimeTest, AWaitNoticeShowsAcrossTheFootOfTheWindowUntilItEnds)
{
    WindowBase* w = rt.openWindow(QStringLiteral("RuntimeTestWindow"));
    ASSERT_NE(w, nullptr);
    w->form()->resize(300, 200);
    const QString text = QStringLiteral("正在等待数据库服务器的回答，请稍候……");
    // Showing the notice adds the strip to the window in use and pushes a wait cursor override.
    rt.showWaitNotice(text);
    EXPECT_EQ(rt.waitNotice(), text);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    auto* strip = w->form()->findChild<QLabel*>(QStringLiteral("等待提示"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->text(), text);
    EXPECT_TRUE(strip->isVisible());
    // The strip sits flush on the form's bottom edge and spans its full width.
    EXPECT_EQ(strip->geometry().bottom(), w->form()->height() - 1);
    EXPECT_EQ(strip->width(), w->form()->width());
    // Said again (a second wait of the same statement's write): one strip,
    // one busy cursor.
    rt.showWaitNotice(text);
    EXPECT_EQ(w->form()->findChildren<QLabel*>(QStringLiteral("等待提示")).size(), 1);

    // An empty text ends the notice: the cursor override is popped and the strip removed.
    rt.showWaitNotice(QString());
    EXPECT_TRUE(rt.waitNotice().isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w->form()->findChild<QLabel*>(QStringLiteral("等待提示")), nullptr);
    w->close();
}

namespace {

// A window that counts the times it was painted.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    // Counts every paint the window receives without drawing anything.
    void paintEvent(QPaintEvent*) override { ++paints; }
};

}  // namespace

// A message box that was answered is gone from the screen when its answer
// comes back: the windows it covered have painted what it hid before the
// caller goes on, since what follows (a save that waits on another desk)
// may hold the event loop for a while. (A window system says what the box
// uncovered as the box goes; here the window asks for its picture itself.)
TEST(RuntimeServicesTest, AnAnsweredBoxIsGoneFromTheScreenBeforeTheCallerGoesOn)
{
    PaintCounter under;
    // Covering the screen's available area puts the widget under the box wherever the box appears.
    under.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    under.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&under));
    RuntimeServices services;
    int paintsAtAnswer = -1;
    // Runs inside the box's loop: it clicks Yes, notes the paint count, and asks for a repaint
    // that is only handled if messageBox processes events before it returns.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("是(&Y)"))
                button->click();
        paintsAtAnswer = under.paints;
        under.update();
    });
    EXPECT_EQ(services.messageBox(QStringLiteral("是否保存？"), kDefaultMessageTitle, MB_YESNO | MB_ICONQUESTION),
              IDYES);
    ASSERT_GE(paintsAtAnswer, 0) << "the box never showed";
    // A paint after the answer shows messageBox let pending paints run before giving its answer
    // back.
    EXPECT_GT(under.paints, paintsAtAnswer);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
