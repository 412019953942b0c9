/*
 * Edits one named approval flow: its name, the document kind that starts it, up to five approver
 * steps held by m_boxes, and the companies and departments ticked in the tree. The flow's number
 * arrives through ApprovalHandOver when the window is built and is cleared when it closes; an
 * empty number means a new flow. LoadCustomFlow fills the kind list and the tree before it applies
 * the stored flow. SaveCustomFlow checks the inputs in turn and hands the flow to StoreNamedFlow,
 * asking about duplicate bindings between two attempts.
 */
#include "approval/CustomFlowWindow.h"

#include "approval/ApprovalHandOver.h"
#include "approval/KindFlowWindow.h"
#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "masterdata/MasterTrees.h"

#include <QEvent>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

#include <algorithm>

WB_REGISTER_WINDOW(CustomFlowWindow);

namespace {
const QString kNamePlaceholder = QStringLiteral("自定义流程名称");

// The fixed starting kinds; the stock movement modes follow them.
struct StartKind {
    const char* text;
    int kind;
};
// The numbers are what gets saved as the flow's kind; the text is only what the list shows.
const StartKind kStartKinds[] = {{"采购入库", 7},  {"采购退货", 10}, {"销售出库", 9},  {"销售退货", 8},
                                 {"生产入库", 11}, {"生产领资", 12}, {"物品装拆", 3},  {"物品申领", 13},
                                 {"物品调拨", 5},  {"物品报损", 14}};
}  // namespace

CustomFlowWindow::CustomFlowWindow() : WindowBase(QStringLiteral("CustomFlowWindow"))
{
    setupForm(ui);
    // Read here, before onCreate loads the flow; an empty value makes the window start a new flow.
    m_flowType = handOver<ApprovalHandOver>().flowType;
}

void CustomFlowWindow::onCreate()
{
    m_painter.AttachCanvas(ui.画板);
    for (QPushButton* button : {ui.Button_保存, ui.Button_取消, ui.Button_帮助})
        m_painter.PaintButton(button);
    m_boxes.attach(this, {ui.Edit_审批1, ui.Edit_审批2, ui.Edit_审批3, ui.Edit_审批4, ui.Edit_审批5},
                   {ui.图形按钮4, ui.图形按钮5, ui.图形按钮8, ui.图形按钮7, ui.图形按钮6});
    // Lets eventFilter swap the placeholder name in and out as the field gains and loses focus.
    ui.Edit_流程名称->installEventFilter(this);
    connect(ui.树型框1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        // Any check state that CheckSubtree changes emits itemChanged again, and while the flag is
        // set those nested calls return at once. LoadCustomFlow sets the same flag so that stored
        // ticks stay on single items.
        if (m_propagating || !item)
            return;
        // A tick binds the whole branch below the node.
        m_propagating = true;
        CheckSubtree(item);
        m_propagating = false;
    });
    connect(ui.Button_保存, &QPushButton::clicked, this, &CustomFlowWindow::SaveCustomFlow);
    connect(ui.Button_取消, &QPushButton::clicked, this, [this] { close(); });
    LoadCustomFlow();
}

void CustomFlowWindow::onDestroy()
{
    // The flow handed over served this opening only.
    Runtime::instance().handOver<ApprovalHandOver>().flowType.clear();
}

bool CustomFlowWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui.Edit_流程名称) {
        // The placeholder is cleared on entry only while it is untouched, and it is put back on
        // leaving only when the field is empty. The event still goes on to the base filter.
        if (event->type() == QEvent::FocusIn && ui.Edit_流程名称->text() == kNamePlaceholder)
            ui.Edit_流程名称->clear();
        else if (event->type() == QEvent::FocusOut && ui.Edit_流程名称->text().isEmpty())
            ui.Edit_流程名称->setText(kNamePlaceholder);
    }
    return WindowBase::eventFilter(watched, event);
}

void CustomFlowWindow::SetCustomFlowStep(const QString& display, const QString& tokens, int step)
{
    m_boxes.setStep(step, display, tokens);
}

void CustomFlowWindow::fillKinds()
{
    for (const StartKind& kind : kStartKinds)
        ui.CB_单据类型->addItem(QString::fromUtf8(kind.text), kind.kind);
    FillComboFromTable(gConnection, ui.CB_单据类型, QStringLiteral("操作方式"), false);
    // No kind starts chosen, so a save is refused until the user picks one or a stored flow
    // selects its own.
    ui.CB_单据类型->setCurrentIndex(-1);
}

void CustomFlowWindow::fillTree()
{
    FillOrganisationCheckTree(ui.树型框1);
}

void CustomFlowWindow::LoadCustomFlow()
{
    fillTree();
    fillKinds();
    if (m_flowType.isEmpty())
        return;
    const Lookup<NamedFlow> loaded = LoadNamedFlow(gConnection, m_flowType);
    if (!loaded.isFound()) {
        ShowQueryError(loaded.words());
        return;
    }
    const NamedFlow& flow = loaded.value();
    // The name comes from the first step row and the kind from the first binding row, so each is
    // applied only when those rows exist.
    if (!flow.boxes.isEmpty())
        ui.Edit_流程名称->setText(flow.name);
    m_boxes.load(flow.boxes);
    if (!flow.departments.isEmpty())
        SelectComboItemByData(ui.CB_单据类型, flow.kind);
    // The stored bindings, each item alone (not the branch below it).
    m_propagating = true;
    // Only items with a parent are matched, and the search stops at the first match for each
    // stored number.
    for (const QString& department : flow.departments)
        for (QTreeWidgetItemIterator it(ui.树型框1); *it; ++it)
            if ((*it)->parent() && (*it)->data(0, Qt::UserRole).toString() == department) {
                (*it)->setCheckState(0, Qt::Checked);
                break;
            }
    m_propagating = false;
}

QStringList CustomFlowWindow::CollectTickedDepartments() const
{
    QStringList numbers;
    for (QTreeWidgetItemIterator it(ui.树型框1); *it; ++it)
        if ((*it)->parent() && (*it)->checkState(0) == Qt::Checked)
            numbers << (*it)->data(0, Qt::UserRole).toString();
    return numbers;
}

QString CustomFlowWindow::flowName() const
{
    QString typed = ui.Edit_流程名称->text();
    // Only leading blanks are cut: "  Stores " becomes "Stores ". A blank or placeholder name
    // falls back to the kind's text, which is empty while no kind is chosen.
    int lead = 0;
    while (lead < typed.size() && typed.at(lead).isSpace())
        ++lead;
    typed = typed.mid(lead);
    if (!typed.isEmpty() && typed != kNamePlaceholder)
        return typed;
    return ui.CB_单据类型->currentText().trimmed();
}

void CustomFlowWindow::SaveCustomFlow()
{
    Runtime& rt = Runtime::instance();
    if (!CheckPermission(Right::SetUpFlows))
        return;
    NamedFlow flow;
    flow.flowType = m_flowType;
    flow.name = flowName();
    // A name without a kind would bind the flow to no document kind.
    if (flow.name.isEmpty() || ui.CB_单据类型->currentIndex() < 0) {
        rt.message(kChooseKindMessage, MB_ICONINFORMATION);
        return;
    }
    flow.kind = ui.CB_单据类型->currentData().toInt();
    flow.departments = CollectTickedDepartments();
    if (flow.departments.isEmpty()) {
        rt.message(QStringLiteral("请选择绑定到哪些部门！"), MB_ICONINFORMATION);
        return;
    }
    flow.boxes = m_boxes.steps();
    // Bindings to a flow without steps would let the documents skip approval.
    const bool anyStep = std::any_of(flow.boxes.cbegin(), flow.boxes.cend(),
                                     [](const FlowStep& step) { return !step.display.trimmed().isEmpty(); });
    if (!anyStep) {
        rt.message(QStringLiteral("请至少设置一个审批环节！"), MB_ICONINFORMATION);
        return;
    }
    // Returns the one-based number of the first filled box without an approver, or 0 when every
    // filled box has one; for example, box 2 without one gives 2.
    if (const int step = FirstStepWithoutApprover(flow.boxes)) {
        rt.message(StepWithoutApproverMessage(step), MB_ICONINFORMATION);
        return;
    }
    // Only an existing flow can have documents waiting on it, so a new flow skips the count.
    if (!flow.flowType.isEmpty() && RefuseFlowChange(CountPendingOfFlows(gConnection, {flow.flowType})))
        return;
    // The save finds the bindings to settle inside its transaction; the
    // question is asked once it has been rolled back, and the flow is saved
    // again with the answer.
    QString logError;
    auto store = [&](DuplicateChoice choice) {
        return StoreNamedFlow(gConnection, flow, choice, rt.today(),
                              [&logError](const QString& event) { return WriteSystemLog(event, &logError); });
    };
    // This first attempt is refused when a department and kind end up bound to more than one flow,
    // and result.duplicate reports it.
    FlowWriteResult result = store(DuplicateChoice::NotAsked);
    if (result.duplicate) {
        const int answer = rt.message(QStringLiteral("发现同一部门同种单据绑定多个流程，为防止冲突，请选择！\r\n"
                                                     "选择[是]：使用新绑定的流程。\r\n"
                                                     "选择[否]：使用旧绑定的流程。\r\n"
                                                     "选择[取消]：取消本次流程的保存。"),
                                      MB_YESNOCANCEL | MB_ICONQUESTION);
        // Cancel, or any answer other than yes or no, stops here with nothing stored.
        if (answer != IDYES && answer != IDNO)
            return;
        // Only the log error of the attempt that counts is shown.
        logError.clear();
        result = store(answer == IDYES ? DuplicateChoice::KeepNewest : DuplicateChoice::KeepOldest);
    }
    if (!logError.isEmpty())
        ShowSystemLogError(logError);
    ShowWriteResult(result);
    if (!result.stored)
        return;
    // A new flow takes the number drawn during the save, so flowType() then names the stored flow.
    m_flowType = result.flowType;
    close();
}
