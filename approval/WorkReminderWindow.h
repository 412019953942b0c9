#pragma once

#include "approval/WorkData.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/runtime/WorkerThread.h"

#include "ui_WorkReminderWindow.h"

#include <memory>

// The home page: what waits for the logged-in user. The to-do list with its
// count, and the counters of the assets on record, today's and this month's
// birthdays and the stock alarms; the to-do count and the last three are
// buttons that show their rows in the grid. A double-click on a document of
// the to-do list opens its review window. The window stays on top of the
// others until a double-click below the header row switches that off.
//
// The counters come from the start-up count when the start-up sequence
// opened the window (gHomeResults, taken once); otherwise a worker counts
// them on a connection of its own and hands the texts back by queued
// signal.
class WorkReminderWindow : public WindowBase {
    Q_OBJECT
public:
    WorkReminderWindow();
    ~WorkReminderWindow() override;

    GridObject& grid() { return m_grid; }
    // The title of the list shown: the print title and export file name.
    QString listTitle() const { return m_listTitle; }
    // Blocks until the counter worker, if one runs, has ended (its result
    // is then queued for the window).
    void waitForCounters();

    // 刷新显示: the to-do list and its count again, then the counters, all
    // on the shared connection.
    void ListPendingDocuments();
    // The double-click handler of the grid.
    void OpenPendingDocument();
    // After a document was approved or rejected elsewhere: the to-do list
    // again when it is the list shown, and the to-do count in any case.
    void refreshPending();

signals:
    // From the counter worker; delivered on the window's thread.
    void countersCounted(const HomeCounterTexts& texts);

protected:
    void onCreate() override;
    void onDestroy() override;
    void onFirstActivate() override;

private:
    enum class List { Pending, BirthdaysToday, BirthdaysThisMonth, StockAlarms };
    void showList(List list);
    void FormatReminderList();
    // Counters from gHomeResults when the start-up count left them, else
    // counted here (onWorker false) or on a worker.
    void RefreshWorkCounters(bool onWorker);
    void showCounters(const HomeCounterTexts& texts);
    void showPendingCount();
    // A list or count that could not be read is noted, and said once, when
    // what was asked together is done (the list with the counters).
    void noteFailure(const QString& why);
    void reportFailure();

    Ui::WorkReminderWindow ui;
    GridObject m_grid;
    RecordsetObject m_recordset;
    QString m_listTitle;
    QString m_failure;  // noted, not yet said
    std::unique_ptr<WorkerThread> m_counter;
};

// refreshPending() of the home page when it is open.
void RefreshPendingWork();
