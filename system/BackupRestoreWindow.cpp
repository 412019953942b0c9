/*
 * Lists the backup records read from the database, restores from the selected one, and deletes the
 * ticked ones. Restore checks the right, writes a log line and asks for confirmation. It accepts
 * only a record that passes IsBackupRecord as a file name in the backup folder, then reconnects
 * the program. Deletion removes a row from the list only when its database delete was stored.
 */
#include "system/BackupRestoreWindow.h"

#include "core/BackupData.h"
#include "core/BackupRestore.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Rights.h"

WB_REGISTER_WINDOW(BackupRestoreWindow);

namespace {
// Column 0 holds the running position and the tick box; column 1 holds the record text that names
// the backup.
constexpr int kColumnId = 0;
constexpr int kColumnName = 1;
}  // namespace

BackupRestoreWindow::BackupRestoreWindow() : WindowBase(QStringLiteral("BackupRestoreWindow"))
{
    setupForm(ui);
}

void BackupRestoreWindow::onCreate()
{
    connect(ui.Button_增加, &QPushButton::clicked, this, &BackupRestoreWindow::restore);
    connect(ui.Button_删除, &QPushButton::clicked, this, &BackupRestoreWindow::deleteTicked);
}

void BackupRestoreWindow::onFirstActivate() { listBackups(); }

void BackupRestoreWindow::listBackups()
{
    ui.超级列表框1->clear();
    // When FoundOrShown refuses the lookup, the list stays empty, since it was cleared above.
    const Lookup<QStringList> records = ListBackupRecords(gConnection);
    if (!FoundOrShown(records))
        return;
    int position = 0;
    for (const QString& record : records.value()) {
        auto* item = new QTreeWidgetItem(ui.超级列表框1);
        item->setText(kColumnId, QString::number(++position));
        item->setText(kColumnName, record);
        item->setCheckState(kColumnId, Qt::Unchecked);
    }
}

void BackupRestoreWindow::restore()
{
    Runtime& rt = Runtime::instance();
    if (!CheckPermission(Right::RestoreData))
        return;
    WriteSystemLog(QStringLiteral("尝试还原数据库"));
    QTreeWidgetItem* chosen = ui.超级列表框1->currentItem();
    // currentItem can stay set after the selection is cleared, so both are required; a row that is
    // only ticked does not count as chosen.
    if (!chosen || !chosen->isSelected()) {
        rt.message(QStringLiteral("请选择需要还原的记录项"), MB_OK);
        return;
    }
    if (rt.message(QStringLiteral("将要进行数据还原操作，还原后数据不可恢复，请确定要这么做吗？"),
                   MB_YESNO | MB_ICONQUESTION, QStringLiteral("警告"))
        != IDYES)
        return;
    const QString folder = BackupFolder();
    // The record comes from the database: only a day may become a file name.
    const QString record = chosen->text(kColumnName);
    QString error;
    bool ok = false;
    if (!IsBackupRecord(record))
        error = QStringLiteral("备份名称不是有效的日期：") + record;
    else
        ok = RestoreDatabaseFromFile(BackupFilePath(folder, record), &error);
    if (!ok) {
        rt.message(QStringLiteral("失败描述:\r\n") + error, MB_ICONINFORMATION, QStringLiteral("还原失败！"));
        // A failed restore can leave the connection closed, so the program reconnects before
        // returning and later windows still have a database.
        if (!gConnection.isOpen())
            ReconnectProgram();
        return;
    }
    // If reconnecting after a good restore fails, the success is not logged and the window stays
    // open.
    if (!ReconnectProgram())
        return;
    WriteSystemLog(QStringLiteral("还原数据库：成功"));
    rt.message(kRestoredMessage, MB_ICONINFORMATION);
    close();
}

void BackupRestoreWindow::deleteTicked()
{
    if (!CheckPermission(Right::RestoreData))
        return;
    if (Runtime::instance().message(QStringLiteral("确定要删除被勾选的记录吗？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // From the last row up, so that removing a row leaves the rest in place;
    // a row whose delete fails stays.
    for (int row = ui.超级列表框1->topLevelItemCount() - 1; row >= 0; --row) {
        QTreeWidgetItem* item = ui.超级列表框1->topLevelItem(row);
        // The && skips the database call for unticked rows; a ticked row whose delete is not
        // stored stays in the list.
        if (item->checkState(kColumnId) == Qt::Checked && DeleteBackupRecord(gConnection, item->text(kColumnName)).stored)
            delete ui.超级列表框1->takeTopLevelItem(row);
    }
}
