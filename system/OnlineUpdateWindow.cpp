/*
 * Drives the update wizard and the table model of the files it shows. A check first refuses a
 * directory it cannot write. It then fetches the update list from the primary server, or from the
 * fallback when that fails, and compares the listed versions and file digests with the local ones
 * on a blocking worker, handing the differing entries to UpdateFilesModel. The downloads run on a
 * long-lived worker that posts each start, progress and end back to the window's thread, and
 * downloadsFinished picks the finish text from the counts gathered. m_stop is shared with every
 * worker as its stop flag, while m_busy and m_closePending turn a close asked for during a
 * transfer into a stop followed by a close once it has ended.
 */
#include "system/OnlineUpdateWindow.h"

#include "core/Startup.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Md5Digest.h"
#include "platform/text/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>


WB_REGISTER_WINDOW(OnlineUpdateWindow);

namespace {

const QString kTitle = QStringLiteral("在线升级程序");
// The placeholder that withProductName replaces with the product name in every text that holds it.
const QString kNameField = QStringLiteral("{$软件名称}");
const QString kFailedText = QStringLiteral("失败");
const QString kUpToDateText =
    QStringLiteral("    当前系统中的“{$软件名称}”产品已经是最新的，感谢您对我们的支持！\n\n点击“完成”退出本更新程序。");
const QString kNoListText =
    QStringLiteral("    无法获取更新信息,请确认你的电脑是否已联接网络,或联系销售人员！\n\n点击“完成”退出本更新程序。");
const QString kSomeFailedText = QStringLiteral(
    "    有 %1 个文件未能更新，“{$软件名称}”产品尚未升级到最新版本。请确认你的电脑是否已联接网络后重新运行本更新程序,"
    "或联系销售人员！\n\n点击“完成”退出本更新程序。");
// The server answered, but not usably: it is the server's fault, not the
// network's. %1 is what was wrong.
const QString kBadAnswerText = QStringLiteral(
    "    更新服务器的回答无效：%1。请稍后重新运行本更新程序,或联系销售人员！\n\n点击“完成”退出本更新程序。");
const QString kSomeFailedBadAnswerText = QStringLiteral(
    "    有 %1 个文件未能更新，“{$软件名称}”产品尚未升级到最新版本。更新服务器的回答无效：%2。请稍后重新运行本更新程序,"
    "或联系销售人员！\n\n点击“完成”退出本更新程序。");
const QString kOutsideRootReason = QStringLiteral("更新列表指向安装目录以外的文件");
const QString kUnwritableText = QStringLiteral(
    "    目录 %1 不能写入（%2），“{$软件名称}”产品无法更新。请以能写入该目录的用户重新运行本更新程序,"
    "或联系系统管理员！\n\n点击“完成”退出本更新程序。");

// The column order matches the three headers returned by headerData.
enum Column { NameColumn = 0, FolderColumn = 1, StateColumn = 2 };

} // namespace

void UpdateFilesModel::setRows(UpdateList list, std::vector<Row> rows)
{
    // The reset tells attached views to drop every index before the list and the rows change under
    // them.
    beginResetModel();
    m_list = std::move(list);
    m_rows = std::move(rows);
    endResetModel();
}

void UpdateFilesModel::setState(int row, State state)
{
    // row must be a valid row; only the state cell is announced as changed, since name and folder
    // come from the unchanged list entry.
    m_rows[size_t(row)].state = state;
    emit dataChanged(index(row, StateColumn), index(row, StateColumn), {Qt::DisplayRole});
}

int UpdateFilesModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a child index has no rows and no columns.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int UpdateFilesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant UpdateFilesModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    switch (index.column()) {
    case NameColumn:
        return entry(index.row()).name;
    case FolderColumn:
        return entry(index.row()).url;
    default:
        // The state column: a waiting row shows nothing, and a row refused at the check shows the
        // same failure text as one whose transfer failed.
        switch (state(index.row())) {
        case State::Waiting:
            return QString();
        case State::Installed:
            return QStringLiteral("成功");
        case State::Refused:
        case State::Failed:
            return kFailedText;
        }
    }
    return {};
}

QVariant UpdateFilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList headers{QStringLiteral("待下载文件"), QStringLiteral("存放目录"), QStringLiteral("状态")};
    // value gives an empty string for a section past the three headers.
    return headers.value(section);
}

void ShowTransferProgress(QProgressBar* bar, qint64 contentLength, qint64 total)
{
    // A zero or negative length means the server sent none; a 0..0 range turns the bar into a busy
    // indicator.
    if (contentLength <= 0) {
        bar->setRange(0, 0);
        return;
    }
    bar->setRange(0, 100);
    // Example: a length of 2000 with 500 bytes received gives 25; the cap keeps a server that
    // sends more than it declared from passing 100.
    bar->setValue(int(std::min<qint64>(100, total * 100 / contentLength)));
}

OnlineUpdateWindow::OnlineUpdateWindow() : WindowBase(QStringLiteral("OnlineUpdateWindow"))
{
    setupForm(ui);
}

OnlineUpdateWindow::~OnlineUpdateWindow()
{
    // No worker outlives the window it reports to.
    m_stop->store(true);
    // Setting the stop flag before releasing the worker lets the transfer it runs end instead of
    // running on.
    m_worker.reset();
}

void OnlineUpdateWindow::onCreate()
{
    m_settings = UpdaterSettings();
    // A trailing slash is dropped except on a one-character root, so "/" stays; an empty setting
    // means the program directory.
    m_directory = NormalizePath(m_settings.directory);
    if (m_directory.size() > 1 && m_directory.endsWith(QLatin1Char('/')))
        m_directory.chop(1);
    if (m_directory.isEmpty())
        m_directory = ProgramDir();

    ui.Label_欢迎->setText(withProductName(QStringLiteral(
        "此更新程序将安装或更新 {$软件名称} 组件到您的计算机。\n\n如果您想退出此更新程序，请点击“取消”\n"
        "点击“下一步”开始更新！\n\n注意：在更新之前一定要关闭所有相关 {$软件名称} 程序！否则更新将会失败。")));
    ui.标签1->setText(withProductName(ui.标签1->text()));
    // The model is parented to the list view, which frees it.
    m_files = new UpdateFilesModel(ui.超级列表框1);
    ui.超级列表框1->setModel(m_files);
    ui.超级列表框1->setColumnWidth(NameColumn, 160);
    ui.超级列表框1->setColumnWidth(FolderColumn, 130);
    ui.选择夹1->setCurrentIndex(WelcomePage);
    m_busyAnimation = new QTimer(this);
    // At 80 ms a frame, the 12 spokes of drawBusyFrame go round once in 960 ms.
    m_busyAnimation->setInterval(80);
    connect(m_busyAnimation, &QTimer::timeout, this, &OnlineUpdateWindow::drawBusyFrame);
    // Needs m_busyAnimation created above: it hides the picture and stops the timer.
    setBusy(false);

    connect(ui.按钮1, &QPushButton::clicked, this, &OnlineUpdateWindow::CheckForUpdates);
    connect(ui.按钮2, &QPushButton::clicked, this, [this] { close(); });
    // Leaving while the list is fetched is closing the window: it stops the
    // transfer first.
    connect(ui.按钮3, &QPushButton::clicked, form(), &QWidget::close);
    connect(ui.按钮5, &QPushButton::clicked, this, &OnlineUpdateWindow::startDownloads);
    connect(ui.按钮4, &QPushButton::clicked, this, &OnlineUpdateWindow::finish);
}

bool OnlineUpdateWindow::onMayClose()
{
    // Outside a transfer the window closes at once.
    if (!m_busy)
        return true;
    // Stop the transfer under way; the window closes once it has ended,
    // and the file it was fetching stays as it was.
    m_stop->store(true);
    // CheckForUpdates and downloadsFinished call close again when they see this flag, and that
    // second call finds m_busy false.
    m_closePending = true;
    return false;
}

void OnlineUpdateWindow::onDestroy()
{
    // Same order as in the destructor: the stop first, then the worker is released.
    m_stop->store(true);
    m_worker.reset();
    if (m_busyAnimation)
        m_busyAnimation->stop();
}

QString OnlineUpdateWindow::withProductName(QString text) const
{
    return text.replace(kNameField, m_settings.productName);
}

QString OnlineUpdateWindow::rootFor(const QString& flag) const
{
    // Flag "1" places a file under the program directory; any other flag places it under the
    // configured directory.
    return flag == QLatin1String("1") ? ProgramDir() : m_directory;
}

void OnlineUpdateWindow::setBusy(bool busy)
{
    ui.图片框3->setVisible(busy);
    if (busy) {
        drawBusyFrame();
        m_busyAnimation->start();
    } else {
        m_busyAnimation->stop();
    }
}

void OnlineUpdateWindow::drawBusyFrame()
{
    constexpr int kSpokes = 12;
    QPixmap picture(100, 100);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(50, 50);
    for (int i = 0; i < kSpokes; ++i) {
        // age counts how many frames ago spoke i was the brightest. With m_busyFrame 3, spoke 3
        // has age 0 and alpha 255, and spoke 2 has age 11 and alpha 57, so the bright spoke moves
        // one step each frame.
        const int age = (i - m_busyFrame + kSpokes) % kSpokes;
        QColor colour(0x2f, 0x6d, 0xb5);
        colour.setAlpha(255 - age * 18);
        painter.setPen(QPen(colour, 7, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -22), QPointF(0, -40));
        painter.rotate(360.0 / kSpokes);
    }
    painter.end();
    ui.图片框3->setPixmap(picture);
    m_busyFrame = (m_busyFrame + 1) % kSpokes;
}

void OnlineUpdateWindow::showFinishPage(const QString& caption, const QString& text)
{
    // Starting the program anew shows an update only when one was placed.
    ui.选择框1->setVisible(m_installed > 0);
    ui.标签5->setText(text);
    ui.选择夹1->setCurrentIndex(FinishPage);
    ui.标签1->setText(caption);
    setBusy(false);
}

// ---------------------------------------------------------------- checking

void OnlineUpdateWindow::CheckForUpdates()
{
    // ver.up and the files go into the directory: a directory that cannot
    // be written is said before the server is asked anything.
    if (refuseUnwritable({m_directory}))
        return;
    // Set before the check so that a close asked for meanwhile is held back by onMayClose.
    m_busy = true;
    if (!check())
        return;  // the window went meanwhile
    m_busy = false;
    // A close asked for during the check is carried out now that m_busy is cleared.
    if (m_closePending)
        close();
}

bool OnlineUpdateWindow::check()
{
    // Checked after every blocking step: the window may be gone when a worker returns, and then no
    // member may be touched.
    QPointer<OnlineUpdateWindow> self(this);
    ui.标签1->setText(QStringLiteral("连接更新服务器"));
    ui.选择夹1->setCurrentIndex(CheckingPage);
    setBusy(true);

    UpdateList list;
    UpdateFailure failure;
    bool haveList = fetchUpdateList(m_settings.primaryBase, list, failure);
    if (!self)
        return false;
    // The fallback is tried only when the primary gave no list, no stop was asked for and a
    // fallback address exists.
    if (!haveList && !m_stop->load() && !m_settings.fallbackBase.isEmpty()) {
        UpdateFailure second;
        haveList = fetchUpdateList(m_settings.fallbackBase, list, second);
        if (!self)
            return false;
        // A server that answered at all shows the network is there: its
        // answer is what is said.
        if (!failure.isBadAnswer())
            failure = second;
        if (haveList) {
            // The files come from the server that answered.
            m_settings.primaryBase = m_settings.fallbackBase;
            UpdaterSettings().primaryBase = m_settings.fallbackBase;
        }
    }
    // A stop means a close is pending; returning true lets CheckForUpdates close the window.
    if (m_stop->load())
        return true;
    if (!haveList) {
        showFinishPage(QStringLiteral("获取更新信息失败.."),
                       failure.isBadAnswer() ? kBadAnswerText.arg(failure.reason) : kNoListText);
        return true;
    }

    const Decimal localVersion = ReadLocalVersion(m_directory);
    ui.标签1->setText(QStringLiteral("检查更新"));
    ui.标签6->setText(QStringLiteral("检索中,请稍候......"));
    // Taken before scanFiles, which may move the list into the model.
    const QString highest = list.highestVersion();
    bool somethingToUpdate = false;
    if (!scanFiles(list, localVersion, somethingToUpdate))
        return false;
    if (m_stop->load())
        return true;
    if (somethingToUpdate) {
        ui.标签1->setText(QStringLiteral("可更新文件列表"));
        ui.选择夹1->setCurrentIndex(FilesPage);
        setBusy(false);
        return true;
    }
    showFinishPage(QStringLiteral("更新完毕"), withProductName(kUpToDateText));
    // Every file of the newer versions is in place: the next check starts
    // from the newest version listed.
    QString why;
    // The version is written only on the up-to-date path; a failure to write it is only warned
    // about, and the finish page stays.
    if (!WriteLocalVersion(m_directory, highest, &why))
        Runtime::instance().message(FileNotSavedMessage(m_directory + QStringLiteral("/ver.up"), why), MB_ICONWARNING);
    return true;
}

bool OnlineUpdateWindow::fetchUpdateList(const QString& base, UpdateList& list, UpdateFailure& failure)
{
    // Reset so that a reason from an earlier attempt is never reported; an empty base returns with
    // this empty failure.
    failure = UpdateFailure();
    if (base.isEmpty())
        return false;
    // Each server's answer goes into a file of its own, empty at the start.
    QTemporaryFile file;
    if (!file.open()) {
        failure.kind = UpdateFailure::Kind::Local;
        return false;
    }
    QPointer<OnlineUpdateWindow> self(this);
    QObject relay;  // lives until the transfer below has ended
    // A copy of the shared flag, so the worker reads it through its own reference.
    const auto stop = m_stop;
    bool fetched = false;
    bool parsed = false;
    // Reset for each server, since the fallback reuses the bar after the primary.
    ui.进度条2->setRange(0, 100);
    ui.进度条2->setValue(0);
    WorkerThread::runAndWait([&] {
        fetched = HttpDownload(
                      base + QStringLiteral("UpdateList.xml"), file,
                      [&relay, self](qint64 length, qint64 total, qint64) {
                          // Progress is posted to relay on the window's thread; a call still
                          // queued when relay goes is dropped with it, and self guards against a
                          // window that is already gone.
                          QMetaObject::invokeMethod(&relay, [self, length, total] {
                              if (self)
                                  ShowTransferProgress(self->ui.进度条2, length, total);
                          }, Qt::QueuedConnection);
                      },
                      stop.get(), kUpdateListMaxBytes, UpdateTimes().listMs, &failure)
            == 0;
        if (!fetched)
            return;
        // Flushed so the parser, which opens the file by its name, reads every byte written.
        if (!file.flush()) {
            failure.kind = UpdateFailure::Kind::Local;
            return;
        }
        // A long list is read here too, away from the windows.
        QString damage;
        parsed = ParseUpdateList(file.fileName(), list, &damage);
        if (!parsed)
            failure = {UpdateFailure::Kind::BadAnswer, damage};
    });
    if (!self)
        return false;
    // Restores a determinate range in case ShowTransferProgress left the bar busy for want of a
    // length.
    ui.进度条2->setRange(0, 100);
    ui.进度条2->setValue(fetched ? 100 : 0);
    // True only when the list both arrived and parsed.
    return parsed;
}

bool OnlineUpdateWindow::scanFiles(UpdateList& list, const Decimal& localVersion, bool& somethingToUpdate)
{
    // With no newer version in the list, nothing is scanned and somethingToUpdate stays false,
    // which check takes as up to date.
    const bool anyNewer = ListHasNewerVersion(list, localVersion);
    const int count = int(list.files.size());
    ui.进度条1->setRange(0, count);
    ui.进度条1->setValue(0);
    if (!anyNewer)
        return true;

    // One pass on a worker: a list may name many files, and a digest may
    // take a while. The bar moves a step a hundredth.
    using State = UpdateFilesModel::State;
    std::vector<UpdateFilesModel::Row> found;
    QPointer<OnlineUpdateWindow> self(this);
    QObject relay;  // lives until the pass below has ended
    const auto stop = m_stop;
    // The roots are worked out here on the window's thread and copied, so the worker reads no
    // member of the window.
    const QString programDir = rootFor(QStringLiteral("1"));
    const QString directory = m_directory;
    WorkerThread::runAndWait([&] {
        int shown = 0;
        for (int i = 0; i < count && !stop->load(); ++i) {
            const UpdateFileEntry& entry = list.files[i];
            // Only entries newer than the local version are looked at; among them, a file whose
            // digest matches the list is left out.
            if (entry.version > localVersion) {
                const QString folder =
                    UpdateFolder(entry.flag == QLatin1String("1") ? programDir : directory, entry.url);
                if (folder.isEmpty() || !IsPlainFileName(entry.name)) {
                    // Never fetched: it would land outside the install root.
                    found.push_back({i, State::Refused});
                } else if (Md5Digest().digestOfFile(folder + QLatin1Char('/') + entry.name)
                               .compare(entry.md5, Qt::CaseInsensitive) != 0) {
                    // Its folder is made only when the file is placed.
                    found.push_back({i, State::Waiting});
                }
            }
            // Posts only when the whole percentage changes, or at the last file. With 250 files,
            // files 1 and 2 give 0 percent and post nothing, while file 3 gives 1 percent and
            // posts 3. With 100 files or fewer, every file posts.
            if (qint64(i + 1) * 100 / count != qint64(shown) * 100 / count || i + 1 == count) {
                shown = i + 1;
                QMetaObject::invokeMethod(&relay, [self, shown] {
                    if (self)
                        self->ui.进度条1->setValue(shown);
                }, Qt::QueuedConnection);
            }
        }
    });
    if (!self)
        return false;
    // When stopped, the rows found so far are dropped and the pending close follows.
    if (m_stop->load())
        return true;
    ui.进度条1->setValue(count);
    somethingToUpdate = !found.empty();
    if (somethingToUpdate)
        m_files->setRows(std::move(list), std::move(found));
    return true;
}

// ---------------------------------------------------------------- downloads

void OnlineUpdateWindow::startDownloads()
{
    // A second click while a check or the downloads run is ignored.
    if (m_busy || m_worker)
        return;
    ui.按钮5->setEnabled(false);
    setBusy(true);
    ui.标签1->setText(QStringLiteral("正在更新文件,请不要退出......"));

    std::vector<Download> downloads;
    m_failed = 0;
    m_installed = 0;
    m_networkFailed = false;
    m_badAnswer.clear();
    for (int row = 0; row < m_files->rowCount(); ++row) {
        // A refused row counts as failed, with the outside-root reason as a server's bad answer
        // and not as a network failure.
        if (m_files->state(row) == UpdateFilesModel::State::Refused) {
            ++m_failed;
            if (m_badAnswer.isEmpty())
                m_badAnswer = kOutsideRootReason;
            continue;
        }
        const UpdateFileEntry& entry = m_files->entry(row);
        const QString folder = UpdateFolder(rootFor(entry.flag), entry.url);
        if (folder.isEmpty()) {  // the folder changed since the check
            ++m_failed;
            m_networkFailed = true;  // not the server's doing
            m_files->setState(row, UpdateFilesModel::State::Failed);
            continue;
        }
        // A list entry with a negative size gets kUpdateFileMaxBytes as its limit.
        downloads.push_back({row, UpdateFileAddress(m_settings.primaryBase, entry.url, entry.name),
                             folder + QLatin1Char('/') + entry.name, entry.md5,
                             entry.size >= 0 ? entry.size : kUpdateFileMaxBytes});
    }

    // Nothing is fetched when a file could not be placed for want of a right.
    QStringList folders;
    for (const Download& d : downloads)
        folders << QFileInfo(d.target).absolutePath();
    // Each folder is checked once, however many files go into it.
    folders.removeDuplicates();
    // On an unwritable folder the finish page is shown and no worker starts; m_busy was never set.
    if (refuseUnwritable(folders))
        return;

    m_busy = true;
    // The downloads move into the worker, and DownloadUpdateFiles runs there.
    m_worker = WorkerThread::start([this, downloads = std::move(downloads)]() mutable {
        DownloadUpdateFiles(std::move(downloads));
    });
}

void OnlineUpdateWindow::DownloadUpdateFiles(std::vector<Download> downloads)
{
    // Worker thread: no widget is touched here; every change is posted to
    // the window's thread.
    for (const Download& d : downloads) {
        // Checked between files only; a file under way is ended by the same flag handed to
        // InstallUpdateFile.
        if (m_stop->load())
            break;
        // Every call is queued with this as its context, so each runs on the window's thread in
        // the order it was posted: start, progress, then end for each file.
        QMetaObject::invokeMethod(this, [this, row = d.row] { downloadStarted(row); }, Qt::QueuedConnection);
        UpdateFailure failure;
        const bool ok = InstallUpdateFile(
            d.address, d.target, d.md5,
            [this](qint64 length, qint64 total, qint64 ms) {
                QMetaObject::invokeMethod(this, [this, length, total, ms] { downloadProgress(length, total, ms); },
                                          Qt::QueuedConnection);
            },
            m_stop.get(), d.maxBytes, &failure);
        QMetaObject::invokeMethod(
            this, [this, row = d.row, ok, failure] { downloadEnded(row, ok, failure); }, Qt::QueuedConnection);
    }
    // Posted even after a stop, so downloadsFinished always runs and can carry out a pending
    // close.
    QMetaObject::invokeMethod(this, [this] { downloadsFinished(); }, Qt::QueuedConnection);
}

void OnlineUpdateWindow::downloadStarted(int row)
{
    ui.超级列表框1->scrollTo(m_files->index(row, NameColumn));
    ui.下载进度->setRange(0, 100);
    ui.下载进度->setValue(0);
}

void OnlineUpdateWindow::downloadProgress(qint64 contentLength, qint64 total, qint64 elapsedMs)
{
    // Example: 51200 bytes after 2000 ms give 51200 * 1000 / 1024 / 2000 = 25.00 KB/s; the floor
    // of 1 ms keeps a first report at 0 ms from dividing by zero.
    const double speed = double(total) * 1000.0 / 1024.0 / double(std::max<qint64>(1, elapsedMs));
    form()->setWindowTitle(kTitle + QStringLiteral(" 下载速度:") + QString::number(speed, 'f', 2) + QStringLiteral("KB/s"));
    ShowTransferProgress(ui.下载进度, contentLength, total);
}

void OnlineUpdateWindow::downloadEnded(int row, bool ok, const UpdateFailure& failure)
{
    m_files->setState(row, ok ? UpdateFilesModel::State::Installed : UpdateFilesModel::State::Failed);
    if (ok) {
        ++m_installed;
    } else {
        ++m_failed;
        // A failure that is not a bad answer from the server marks the network; only the first bad
        // answer's reason is kept.
        if (!failure.isBadAnswer())
            m_networkFailed = true;
        else if (m_badAnswer.isEmpty())
            m_badAnswer = failure.reason;
    }
    ui.下载进度->setRange(0, 100);
    ui.下载进度->setValue(ok ? 100 : 0);
}

void OnlineUpdateWindow::downloadsFinished()
{
    // The body posts this call as its last step; waiting lets the thread end before it is
    // released.
    if (m_worker)
        m_worker->wait();
    m_worker.reset();
    form()->setWindowTitle(kTitle);
    m_busy = false;
    if (m_closePending) {
        close();
        return;
    }
    // Example: three failures, two of them refused rows and one a bad answer, leave
    // m_networkFailed false, so the text names 3 files and the outside-root reason, which was set
    // first.
    if (m_failed == 0)
        showFinishPage(QStringLiteral("更新完毕"), withProductName(kUpToDateText));
    else if (m_networkFailed)
        showFinishPage(QStringLiteral("更新失败"), withProductName(kSomeFailedText.arg(m_failed)));
    else  // every failure was the server's
        showFinishPage(QStringLiteral("更新失败"),
                       withProductName(kSomeFailedBadAnswerText.arg(QString::number(m_failed), m_badAnswer)));
}

bool OnlineUpdateWindow::refuseUnwritable(const QStringList& folders)
{
    for (const QString& folder : folders) {
        int error = 0;
        // An empty result means the folder can be written.
        const QString blocking = UnwritableUpdateFolder(folder, &error);
        if (blocking.isEmpty())
            continue;
        // Nothing was placed, so the restart box stays hidden; only the first unwritable folder is
        // reported.
        m_installed = 0;
        showFinishPage(QStringLiteral("更新失败"),
                       withProductName(kUnwritableText.arg(QDir::toNativeSeparators(blocking), FileErrorReason(error))));
        return true;
    }
    return false;
}

void OnlineUpdateWindow::finish()
{
    // Every file was swapped in place, so nothing waits for the program's
    // end: the program goes on, or starts anew on the new files when asked.
    const bool restart = !ui.选择框1->isHidden() && ui.选择框1->isChecked();
    // The window closes before the restart is asked for.
    close();
    if (restart)
        RestartProgram();
}
