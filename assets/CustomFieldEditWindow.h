#pragma once

#include "platform/runtime/WindowRuntime.h"

#include "ui_CustomFieldEditWindow.h"

#include <QPointer>

class GlobalCustomFieldsWindow;

// The name of a global custom field: a new one, or the one of the list
// window's current row when the list window asks for a rename.
class CustomFieldEditWindow : public WindowBase {
    Q_OBJECT
public:
    CustomFieldEditWindow();

    // 按钮1: rename when a field is being renamed, else add.
    void confirm();

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void add();
    void rename();

    QPointer<GlobalCustomFieldsWindow> m_list;
    QString m_fieldCode;
    Ui::CustomFieldEditWindow ui;
};
