#pragma once
// The report designer window: the designer fills the window; saving asks
// whether to overwrite an opened template that was changed, and closing
// asks before unsaved changes are lost.

#include "platform/report/ReportDesigner.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_ReportDesignerWindow.h"

class ReportDesignerWindow : public WindowBase {
    Q_OBJECT
public:
    ReportDesignerWindow();

    ReportDesignerObject designer() const { return m_designer; }
    bool reportOpened() const { return m_reportOpened; }

protected:
    void onCreate() override;
    bool onMayClose() override;
    void onDestroy() override;

private:
    // The designer's SaveReport event.
    void saveReportTemplate();

    Ui::ReportDesignerWindow ui;
    ReportDesignerObject m_designer;
    bool m_reportOpened = false;
};
