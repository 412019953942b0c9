#pragma once

#include "approval/ApprovalHandOver.h"
#include "approval/ApproverPickerWindow.h"
#include "approval/FlowData.h"
#include "core/widgets/ButtonPainter.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_CustomFlowWindow.h"

// One named flow: its name, the kind that starts it, up to five steps, and
// the companies and departments it is bound to. Edits the flow handed over
// (ApprovalHandOver::flowType), or a new one when none is.
class CustomFlowWindow : public WindowBase {
    Q_OBJECT
public:
    CustomFlowWindow();

    // The flow worked on; empty until a new flow is saved.
    QString flowType() const { return m_flowType; }

    void SetCustomFlowStep(const QString& display, const QString& tokens, int step);
    void LoadCustomFlow();
    void SaveCustomFlow();
    // The numbers of the ticked companies and departments, in tree order.
    QStringList CollectTickedDepartments() const;

protected:
    void onCreate() override;
    void onDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillKinds();
    void fillTree();
    // The flow name: the typed one, else the starting kind's text.
    QString flowName() const;

    Ui::CustomFlowWindow ui;
    ButtonPainter m_painter;
    FlowStepBoxes m_boxes;
    QString m_flowType;
    bool m_propagating = false;
};
