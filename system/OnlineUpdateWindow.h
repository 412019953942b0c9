#pragma once

#include "core/OnlineUpdate.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/runtime/WorkerThread.h"

#include "ui_OnlineUpdateWindow.h"

#include <QAbstractTableModel>

#include <atomic>
#include <memory>
#include <vector>

class QProgressBar;
class QTimer;

// The files a check found to fetch, with their state, over the entries of
// the update list itself: a list may name tens of thousands, and a row
// costs no more than its place in the list.
class UpdateFilesModel : public QAbstractTableModel {
public:
    enum class State { Waiting, Refused, Installed, Failed };
    struct Row {
        qsizetype entry = 0;  // in the list's files
        State state = State::Waiting;
    };

    using QAbstractTableModel::QAbstractTableModel;
    void setRows(UpdateList list, std::vector<Row> rows);
    const UpdateFileEntry& entry(int row) const { return m_list.files[m_rows[size_t(row)].entry]; }
    State state(int row) const { return m_rows[size_t(row)].state; }
    void setState(int row, State state);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    UpdateList m_list;
    std::vector<Row> m_rows;
};

// The update wizard: welcome, checking the server's list against the local
// files, the list of files to fetch, and the result.
class OnlineUpdateWindow : public WindowBase {
    Q_OBJECT
public:
    OnlineUpdateWindow();
    ~OnlineUpdateWindow() override;

    enum Page { WelcomePage = 0, CheckingPage = 1, FilesPage = 2, FinishPage = 3 };

protected:
    void onCreate() override;
    bool onMayClose() override;
    void onDestroy() override;

private:
    // A file the update fetches, as the worker needs it.
    struct Download {
        int row = 0;
        QString address;
        QString target;
        QString md5;
        qint64 maxBytes = 0;
    };

    void CheckForUpdates();
    // The check's pages; false when the window went meanwhile.
    bool check();
    // Fetches the update list from base into list; false, with why in
    // failure, when there is no usable list there.
    bool fetchUpdateList(const QString& base, UpdateList& list, UpdateFailure& failure);
    // Compares the listed files with the local ones and lists those that
    // differ (the list moves into the rows then); false when the window
    // went meanwhile.
    bool scanFiles(UpdateList& list, const Decimal& localVersion, bool& somethingToUpdate);
    QString rootFor(const QString& flag) const;

    void startDownloads();
    // The worker's body: fetches every file in order until stopped.
    void DownloadUpdateFiles(std::vector<Download> downloads);
    void downloadStarted(int row);
    void downloadProgress(qint64 contentLength, qint64 total, qint64 elapsedMs);
    void downloadEnded(int row, bool ok, const UpdateFailure& failure);
    void downloadsFinished();

    // Shows on the finish page that a folder of these cannot be written;
    // false when every one can.
    bool refuseUnwritable(const QStringList& folders);
    void finish();
    void showFinishPage(const QString& caption, const QString& text);
    QString withProductName(QString text) const;
    void setBusy(bool busy);
    void drawBusyFrame();

    Ui::OnlineUpdateWindow ui;
    UpdateFilesModel* m_files = nullptr;
    UpdaterSettingsRecord m_settings;
    QString m_directory;
    // Set when the window goes; read by whatever transfer runs.
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<WorkerThread> m_worker;
    // A check or the downloads are under way; a close asked for meanwhile
    // stops them and happens once they have ended.
    bool m_busy = false;
    bool m_closePending = false;
    int m_failed = 0;
    int m_installed = 0;
    // Of the failed files: one failed for want of the network or here, and
    // the first server's bad answer among them.
    bool m_networkFailed = false;
    QString m_badAnswer;
    QTimer* m_busyAnimation = nullptr;
    int m_busyFrame = 0;
};

// Shows a transfer's progress on a bar: a share of 100 when the length is
// known, a busy bar when the server sent none.
void ShowTransferProgress(QProgressBar* bar, qint64 contentLength, qint64 total);
