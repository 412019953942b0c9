#pragma once
// A window only the tests use: its events are counted, its may-close answer
// is settable, its 确定 button closes it with the length of 名称 as result.
// It may also stand in, under another name, for a window this build lacks.

#include "platform/runtime/WindowRuntime.h"

#include "ui_RuntimeTestWindow.h"

class RuntimeTestWindow : public WindowBase {
    Q_OBJECT
public:
    explicit RuntimeTestWindow(const QString& windowName = QStringLiteral("RuntimeTestWindow"));

    static int created, destroyed, firstActivations;
    static bool mayClose;
    static void resetCounts();

protected:
    void onCreate() override;
    bool onMayClose() override { return mayClose; }
    void onDestroy() override { ++destroyed; }
    void onFirstActivate() override { ++firstActivations; }

private:
    Ui::RuntimeTestWindow ui;
};
