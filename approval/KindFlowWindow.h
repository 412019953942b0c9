#pragma once

#include "approval/ApproverPickerWindow.h"
#include "core/widgets/ButtonPainter.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_KindFlowWindow.h"

// The approval chain of one document kind (the kind handed over by the
// menu item that opens it): up to five steps after the kind.
class KindFlowWindow : public WindowBase {
    Q_OBJECT
public:
    KindFlowWindow();

    // The kind's name in the start box; empty for a kind without one.
    static QString KindName(int kind);

    void SetKindFlowStep(const QString& display, const QString& tokens, int step);
    void LoadKindFlow();
    void SaveKindFlow();

protected:
    void onCreate() override;

private:
    Ui::KindFlowWindow ui;
    ButtonPainter m_painter;
    FlowStepBoxes m_boxes;
    int m_kind = 0;
};

// The refusal of a step box with a text but no approver (step 1 to 5).
QString StepWithoutApproverMessage(int step);
