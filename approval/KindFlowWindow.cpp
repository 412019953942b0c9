/*
 * The approval-chain window of one document kind. The kind is taken from the hand-over in the
 * constructor, so it is set before onCreate shows its name and loads its stored steps into the
 * five step boxes. Saving runs three refusals in turn: the right to set up flows, documents of the
 * kind still waiting, and a filled box with no approver. Only then does StoreKindFlow replace the
 * steps, and ShowWriteResult reports what the write came to.
 */
#include "approval/KindFlowWindow.h"

#include "approval/ApprovalHandOver.h"
#include "approval/FlowData.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "documents/DocumentKinds.h"

#include <QPushButton>

WB_REGISTER_WINDOW(KindFlowWindow);

QString StepWithoutApproverMessage(int step)
{
    return QStringLiteral("第%1步审批没有选择审批人员,请重新选择！").arg(step);
}

// FindDocumentKind may find nothing, and an unknown kind also gives the empty name. onCreate then
// leaves the start box untouched.
QString KindFlowWindow::KindName(int kind)
{
    // Stocktakes and loss reports never wait for approval: they have no flow.
    const DocumentKindInfo* info = FindDocumentKind(kind);
    if (!info || info->kind == DocumentKind::Stocktake || info->kind == DocumentKind::LossReport)
        return QString();
    return QString::fromUtf8(info->name);
}

KindFlowWindow::KindFlowWindow() : WindowBase(QStringLiteral("KindFlowWindow"))
{
    setupForm(ui);
    m_kind = handOver<ApprovalHandOver>().documentKind;
}

void KindFlowWindow::onCreate()
{
    m_painter.AttachCanvas(ui.画板);
    for (QPushButton* button : {ui.Button_保存, ui.Button_取消, ui.Button_帮助})
        m_painter.PaintButton(button);
    const QString name = KindName(m_kind);
    if (!name.isEmpty())
        ui.Edit_发起->setText(name);
    // Boxes and buttons pair by position, so the third box, Edit_审批3, goes with 图形按钮8, not with a
    // button of its own number.
    m_boxes.attach(this, {ui.Edit_审批1, ui.Edit_审批2, ui.Edit_审批3, ui.Edit_审批4, ui.Edit_审批5},
                   {ui.图形按钮4, ui.图形按钮5, ui.图形按钮8, ui.图形按钮7, ui.图形按钮6});
    connect(ui.Button_保存, &QPushButton::clicked, this, &KindFlowWindow::SaveKindFlow);
    connect(ui.Button_取消, &QPushButton::clicked, this, [this] { close(); });
    // Loaded after the boxes are attached, so the stored steps have boxes to fill.
    LoadKindFlow();
}

void KindFlowWindow::SetKindFlowStep(const QString& display, const QString& tokens, int step)
{
    m_boxes.setStep(step, display, tokens);
}

void KindFlowWindow::LoadKindFlow()
{
    const Lookup<QList<FlowStep>> steps = ::LoadKindFlow(gConnection, m_kind);
    if (!steps.isFound()) {
        ShowQueryError(steps.words());
        return;
    }
    m_boxes.load(steps.value());
}

void KindFlowWindow::SaveKindFlow()
{
    if (!CheckPermission(Right::SetUpFlows))
        return;
    // The waiting count is queried before the boxes are read, so a flow with documents pending is
    // refused whatever was typed.
    if (RefuseFlowChange(CountPendingOfKind(gConnection, m_kind)))
        return;
    const QList<FlowStep> boxes = m_boxes.steps();
    // Documents would wait for ever at a step nobody may approve.
    if (const int step = FirstStepWithoutApprover(boxes)) {
        Runtime::instance().message(StepWithoutApproverMessage(step), MB_ICONINFORMATION);
        return;
    }
    ShowWriteResult(StoreKindFlow(gConnection, m_kind, boxes, Runtime::instance().today()));
}
