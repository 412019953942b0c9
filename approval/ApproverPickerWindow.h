#pragma once

#include "approval/FlowData.h"
#include "core/widgets/ButtonPainter.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/Picker.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_ApproverPickerWindow.h"

#include <array>
#include <functional>

class QLineEdit;
class QPushButton;
class QTreeWidget;

// The companies and departments to tick, under the root "公司部门", the
// first two levels open. Items carry their 编号 as a whole number.
void FillOrganisationCheckTree(QTreeWidget* tree);

// Where the picker's choice goes: the step's display text, its tokens, and
// the step number it was opened for.
using ApproverPicked = std::function<void(const QString& display, const QString& tokens, int step)>;

// Opens the approver picker modally for the step. The routine is called
// once when the choice is confirmed (never when the picker is cancelled),
// and only while the opener is open. The window's result.
int OpenApproverPicker(int step, ApproverPicked picked, WindowBase* opener);

// The five step boxes of a flow window with their picker buttons: a box
// shows the step's text and keeps its tokens in its "tag" property; it is
// filled only from the picker.
class FlowStepBoxes {
public:
    void attach(WindowBase* window, const std::array<QLineEdit*, kFlowStepCount>& boxes,
                const std::array<QPushButton*, kFlowStepCount>& buttons);
    // Step 1 to 5; any other number does nothing.
    void setStep(int step, const QString& display, const QString& tokens);
    // Fills the boxes from the first five steps; the others are emptied.
    void load(const QList<FlowStep>& steps);
    QList<FlowStep> steps() const;

private:
    std::array<QLineEdit*, kFlowStepCount> m_boxes{};
};

// A flow may not change while documents wait at it: pending is the count of
// those documents. Shows the refusal, or the count's failure, and returns
// true when the change must stop.
bool RefuseFlowChange(const Lookup<qint64>& pending);

// Chooses the approvers of a step: companies and departments, positions
// (any holder, or a holder in the document's own department), employees,
// and the may-modify marks, handed on as display text and tokens.
class ApproverPickerWindow : public WindowBase {
    Q_OBJECT
public:
    ApproverPickerWindow();

    GridObject& staffGrid() { return m_staff; }
    GridObject& positionGrid() { return m_positions; }

    // The display text and tokens of what is ticked, in the order: tree,
    // positions, employees, may-modify marks.
    FlowStep BuildApproverTokens() const;

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void confirm();

    Ui::ApproverPickerWindow ui;
    PickerContext m_context;
    ButtonPainter m_painter;
    RecordsetObject m_staffList;
    RecordsetObject m_positionList;
    GridObject m_staff;
    GridObject m_positions;
    int m_step = 0;
};
