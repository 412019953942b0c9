/*
 * Lets a flow window choose the approvers of each step and keeps the choice in read-only line
 * edits. OpenApproverPicker hands the step number and a callback to ApproverPickerWindow through a
 * PickerRequest. The window ticks tree rows, positions and staff, and on confirm
 * BuildApproverTokens turns the ticks into display text and tokens, passed back through
 * m_context.pick as three strings: display, tokens, step. FlowStepBoxes wires each step's button
 * to the picker and keeps the returned tokens in the box's "tag" property, where steps() reads
 * them again. RefuseFlowChange stops a flow edit while documents wait at it.
 */
#include "approval/ApproverPickerWindow.h"

#include "approval/FlowData.h"
#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "masterdata/MasterTrees.h"
#include "masterdata/OrganisationData.h"
#include "masterdata/PickerRequest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

#include <cmath>

WB_REGISTER_WINDOW(ApproverPickerWindow);

namespace {
const char* const kTag = "tag";
// The group of tree rows whose parent is missing: no department.
constexpr int kOrphanGroup = 30000;

// A boolean cell counts as ticked when its value is -1, compared with a small tolerance because
// valueMatrix returns a double.
bool ticked(const GridObject& grid, int row, int col)
{
    return std::abs(grid.valueMatrix(row, col) + 1.0) < 1e-7;
}

}  // namespace

int OpenApproverPicker(int step, ApproverPicked picked, WindowBase* opener)
{
    PickerRequest request;
    request.mode = step;
    request.opener = opener;
    // texts.value() yields an empty string for a missing entry, so a short list gives empty
    // display and tokens and step 0, which setStep then ignores.
    request.callback = [picked = std::move(picked)](const QStringList& texts) {
        if (picked)
            picked(texts.value(0), texts.value(1), texts.value(2).toInt());
    };
    return OpenPickerModal(QStringLiteral("ApproverPickerWindow"), std::move(request));
}

void FillOrganisationCheckTree(QTreeWidget* tree)
{
    // Tree rows whose parent is missing are gathered under the kOrphanGroup group instead of being
    // dropped.
    FillTreeFromRecordset(gConnection, QStringLiteral("公司部门"), tree, OrganisationTreeSql(), kOrphanGroup, 19, 9, 10);
    MakeTreeCheckable(tree);
    // Only the root and its direct children are expanded; an empty tree has no root and is left as
    // it is.
    if (QTreeWidgetItem* root = tree->topLevelItem(0)) {
        root->setExpanded(true);
        for (int i = 0; i < root->childCount(); ++i)
            root->child(i)->setExpanded(true);
    }
}

void FlowStepBoxes::attach(WindowBase* window, const std::array<QLineEdit*, kFlowStepCount>& boxes,
                           const std::array<QPushButton*, kFlowStepCount>& buttons)
{
    m_boxes = boxes;
    for (int i = 0; i < kFlowStepCount; ++i) {
        // A typed name would carry no tokens: the boxes take picker results only.
        m_boxes[i]->setReadOnly(true);
        // The step is captured as i + 1 so the picker works with steps 1 to 5, matching setStep's
        // range check; the lambda keeps this, so the FlowStepBoxes must live as long as the
        // window's buttons.
        QObject::connect(buttons[i], &QPushButton::clicked, window, [this, window, step = i + 1] {
            OpenApproverPicker(
                step, [this](const QString& display, const QString& tokens, int s) { setStep(s, display, tokens); },
                window);
        });
    }
}

void FlowStepBoxes::setStep(int step, const QString& display, const QString& tokens)
{
    // Before attach every box pointer is null, so setStep and load do nothing until the boxes are
    // attached.
    if (step < 1 || step > kFlowStepCount || !m_boxes[step - 1])
        return;
    m_boxes[step - 1]->setText(display);
    m_boxes[step - 1]->setProperty(kTag, tokens);
}

void FlowStepBoxes::load(const QList<FlowStep>& steps)
{
    for (int i = 0; i < kFlowStepCount; ++i) {
        // Past the end of the list, value() gives a default FlowStep, so with two steps loaded,
        // boxes 3 to 5 are emptied.
        const FlowStep step = steps.value(i);
        setStep(i + 1, step.display, step.tokens);
    }
}

QList<FlowStep> FlowStepBoxes::steps() const
{
    QList<FlowStep> steps;
    // Null boxes are skipped; once attached, the list always has kFlowStepCount entries, empty
    // steps included.
    for (QLineEdit* box : m_boxes)
        if (box)
            steps << FlowStep{box->text(), box->property(kTag).toString()};
    return steps;
}

ApproverPickerWindow::ApproverPickerWindow() : WindowBase(QStringLiteral("ApproverPickerWindow"))
{
    setupForm(ui);
    // Without a pending request, m_step stays 0.
    if (const std::optional<PickerRequest> request = TakePickerRequest(windowName(), m_context, this))
        m_step = request->mode;
}

void ApproverPickerWindow::onCreate()
{
    m_painter.AttachCanvas(ui.画板);
    for (QPushButton* button : {ui.Button_保存设置, ui.Button_取消, ui.Button_帮助})
        m_painter.PaintButton(button);

    // Only the ticks change: the tick and, for positions, the own-department tick.
    SetupEditGrid(m_staff, ui.外形框1);
    m_staff.events().beforeEdit = [](int, int col, bool& cancel) { cancel = col != 0; };
    // Runs after each refresh: column 0 becomes a checkbox column with a blank header; the number
    // columns are hidden, not removed, so textMatrix can still read them.
    m_staff.events().afterDataRefresh = [this] {
        if (m_staff.cols() == 0)
            return;
        m_staff.setColDataType(0, flexDTBoolean);
        m_staff.setTextMatrix(0, 0, QString());
        // The numbers stay readable from the grid.
        for (int col = 0; col < m_staff.cols(); ++col) {
            const QString header = m_staff.textMatrix(0, col);
            if (header == QStringLiteral("编号") || header == QStringLiteral("部门编号"))
                m_staff.setColHidden(col, true);
        }
    };
    if (!OpenApproverStaffList(gConnection, m_staffList))
        ShowQueryError(gConnection);
    m_staff.setDataSource(m_staffList);

    SetupEditGrid(m_positions, ui.外形框2);
    // Columns 0 and 3 are both ticks, and the refresh handler below needs all four columns before
    // it can type them.
    m_positions.events().beforeEdit = [](int, int col, bool& cancel) { cancel = col != 0 && col != 3; };
    m_positions.events().afterDataRefresh = [this] {
        if (m_positions.cols() < 4)
            return;
        m_positions.setColDataType(0, flexDTBoolean);
        m_positions.setColDataType(3, flexDTBoolean);
        m_positions.setTextMatrix(0, 0, QString());
    };
    if (!OpenApproverPositionList(gConnection, m_positionList))
        ShowQueryError(gConnection);
    m_positions.setDataSource(m_positionList);

    FillOrganisationCheckTree(ui.树型框2);

    connect(ui.Button_保存设置, &QPushButton::clicked, this, &ApproverPickerWindow::confirm);
    // Cancelling hands nothing back: the step keeps what it had.
    connect(ui.Button_取消, &QPushButton::clicked, this, [this] { close(); });
}

void ApproverPickerWindow::onDestroy()
{
    m_staffList.close();
    m_positionList.close();
}

FlowStep ApproverPickerWindow::BuildApproverTokens() const
{
    FlowStep step;
    auto add = [&step](const QString& display, const QString& token) {
        step.display += display;
        step.tokens += token;
    };
    // A ticked company stands for itself, not for its departments; the
    // root and the group of rows without a parent are no unit.
    for (QTreeWidgetItemIterator it(ui.树型框2); *it; ++it) {
        const QTreeWidgetItem* item = *it;
        // The root has no parent and is skipped, as is any row that is not checked.
        if (!item->parent() || item->checkState(0) != Qt::Checked)
            continue;
        // A row whose UserRole value is below 1, or is not a number (toLongLong gives 0), is not
        // taken as a unit.
        if (item->data(0, Qt::UserRole).toLongLong() < 1)
            continue;
        // A ticked unit with number 12 and name X adds display "[X]" and token "{12$}".
        add(QLatin1Char('[') + item->text(0) + QLatin1Char(']'),
            QLatin1Char('{') + item->data(0, Qt::UserRole).toString() + QStringLiteral("$}"));
    }
    for (int row = 1; row < m_positions.rows(); ++row) {
        if (!ticked(m_positions, row, 0))
            continue;
        const QString name = m_positions.textMatrix(row, 2);
        // Position P ticked with the own-department tick adds "[部门P]" and "{P#}"; without it,
        // "[P]" and "{P$}".
        if (ticked(m_positions, row, 3))
            add(QStringLiteral("[部门") + name + QLatin1Char(']'), QLatin1Char('{') + name + QStringLiteral("#}"));
        else
            add(QLatin1Char('[') + name + QLatin1Char(']'), QLatin1Char('{') + name + QStringLiteral("$}"));
    }
    // Staff rows take their display from column 4 and their token from column 1.
    for (int row = 1; row < m_staff.rows(); ++row)
        if (ticked(m_staff, row, 0))
            add(QLatin1Char('[') + m_staff.textMatrix(row, 4) + QLatin1Char(']'),
                QLatin1Char('{') + m_staff.textMatrix(row, 1) + QStringLiteral("$}"));
    if (ui.Chk_可修改->isChecked())
        add(QStringLiteral("[允许修改采购单]"), QStringLiteral("{1*}"));
    if (ui.Chk_可修改销售单->isChecked())
        add(QStringLiteral("[允许修改销售单]"), QStringLiteral("{9*}"));
    return step;
}

void ApproverPickerWindow::confirm()
{
    const FlowStep step = BuildApproverTokens();
    // The order of the three strings matches the order in which OpenApproverPicker's callback
    // reads them.
    m_context.pick(QStringList{step.display, step.tokens, QString::number(m_step)});
    close();
}

bool RefuseFlowChange(const Lookup<qint64>& pending)
{
    // A count that could not be read also refuses the change, after its error is shown; only a
    // count of zero returns false.
    if (!pending.isFound()) {
        ShowQueryError(pending.words());
        return true;
    }
    if (pending.value() > 0) {
        Runtime::instance().message(kFlowPendingMessage, MB_ICONINFORMATION);
        return true;
    }
    return false;
}
