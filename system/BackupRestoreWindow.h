#pragma once

#include "platform/runtime/WindowRuntime.h"

#include "ui_BackupRestoreWindow.h"

// The list of backups: restores the database from the chosen one and
// deletes the ticked records (the files stay on disk).
class BackupRestoreWindow : public WindowBase {
    Q_OBJECT
public:
    BackupRestoreWindow();

protected:
    void onCreate() override;
    void onFirstActivate() override;

private:
    void listBackups();
    void restore();
    void deleteTicked();

    Ui::BackupRestoreWindow ui;
};
