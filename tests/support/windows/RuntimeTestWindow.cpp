/*
 * Keeps the test window's counters and may-close answer as statics shared by every instance, so a
 * test can read them after a window is gone and reset them between tests with resetCounts.
 */
#include "support/windows/RuntimeTestWindow.h"

WB_REGISTER_WINDOW(RuntimeTestWindow);

int RuntimeTestWindow::created = 0;
int RuntimeTestWindow::destroyed = 0;
int RuntimeTestWindow::firstActivations = 0;
bool RuntimeTestWindow::mayClose = true;

RuntimeTestWindow::RuntimeTestWindow(const QString& windowName) : WindowBase(windowName)
{
    setupForm(ui);
}

void RuntimeTestWindow::resetCounts()
{
    created = destroyed = firstActivations = 0;
    mayClose = true;
}

void RuntimeTestWindow::onCreate()
{
    ++created;
    connect(ui.Button_确定, &QPushButton::clicked, this, [this] {
        setResult(ui.Edit_名称->text().size());
        close();
    });
}
