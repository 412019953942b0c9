// The kind flow window, the named flow window and the flow centre: what
// they store, what they refuse, the duplicate-binding question, and the
// list that follows every change.
#include "approval/ApprovalHandOver.h"
#include "approval/CustomFlowWindow.h"
#include "approval/FlowCenterWindow.h"
#include "approval/FlowData.h"
#include "approval/KindFlowWindow.h"
#include "approval/FlowFixture.h"
#include "core/DataAccess.h"
#include "masterdata/OrganisationData.h"

#include <future>
#include <thread>

namespace {

// The message a successful flow save ends with; several tests compare the last message shown with
// it.
const QString kSaved = QStringLiteral("保存流程设置成功.");

// Flow "A" (甲) as its window would save it edited: one step, kind 7,
// bound to the department.
NamedFlow editedFlowA(const QString& department)
{
    NamedFlow edited;
    // A non-empty flow type makes StoreNamedFlow treat this as an edit of flow A: a later test
    // expects a refusal naming 甲 once A's rows are gone.
    edited.flowType = QStringLiteral("A");
    edited.name = QStringLiteral("甲");
    edited.kind = 7;
    edited.boxes = {FlowStep{QStringLiteral("[张三]"), QStringLiteral("{1000003$}")}};
    edited.departments = {department};
    return edited;
}

// Helpers that open each flow window modally through the driver, and that read the two flow tables
// back as text rows for comparison.
class FlowWindowTest : public FlowTest {
protected:
    // Opens the kind flow window of the kind modally and lets act drive it.
    void withKindFlow(int kind, const std::function<void(KindFlowWindow*)>& act)
    {
        // The handler must be registered before openModal runs the window; act drives it and the
        // window is closed afterwards whatever act did.
        driver.onModal(QStringLiteral("KindFlowWindow"),
                       [&](WindowBase* w) { act(qobject_cast<KindFlowWindow*>(w)); w->close(); });
        // The window takes its document kind from the hand-over: kind 7 shows 采购单 and kind 9 shows
        // 销售单 in its Edit_发起 box.
        Runtime::instance().handOver<ApprovalHandOver>().documentKind = kind;
        Runtime::instance().openModal(QStringLiteral("KindFlowWindow"));
    }
    // Opens the named flow window (the flow handed over, "" for a new one).
    void withCustomFlow(const QString& flowType, const std::function<void(CustomFlowWindow*)>& act)
    {
        driver.onModal(QStringLiteral("CustomFlowWindow"), [&](WindowBase* w) {
            act(qobject_cast<CustomFlowWindow*>(w));
            // A save that succeeds closes the window itself, so it is closed here only if still
            // open.
            if (!w->isClosed())
                w->close();
        });
        // An empty flow type opens the window for a new flow.
        Runtime::instance().handOver<ApprovalHandOver>().flowType = flowType;
        Runtime::instance().openModal(QStringLiteral("CustomFlowWindow"));
    }
    static void chooseKind(WindowBase* w, const QString& text)
    {
        auto* combo = w->control<QComboBox>(QStringLiteral("CB_单据类型"));
        // findText gives -1 for an unknown text, which leaves no kind chosen.
        combo->setCurrentIndex(combo->findText(text));
    }
    static QTreeWidget* bindingTree(WindowBase* w) { return w->control<QTreeWidget>(QStringLiteral("树型框1")); }
    // A new flow of the kind for 仓储部 with one step naming 张三, saved.
    void saveNewFlow(const QString& kind, const QString& department = QStringLiteral("仓储部"))
    {
        // No message answers are queued here; each caller queues the ones its save will raise.
        withCustomFlow(QString(), [&](CustomFlowWindow* w) {
            chooseKind(w, kind);
            tick(bindingTree(w), department);
            w->SetCustomFlowStep(QStringLiteral("[张三]"), QStringLiteral("{1000003$}"), 1);
            click(w, "Button_保存");
        });
    }
    QList<QStringList> steps(const QString& where)
    {
        // COALESCE turns NULL into 'NULL' (or -1 for 流程类型) so that a NULL and an empty string
        // compare differently: the first step of a chain has 'NULL' before it, but a chain whose
        // box 1 was empty starts with ''.
        return rows(QStringLiteral("SELECT 编号, 审批员名称, 审批员编号, COALESCE(前审批员编号, 'NULL'), COALESCE(名称, 'NULL'), "
                                   "COALESCE(新流程类型, 'NULL'), COALESCE(流程类型, -1) FROM 流程控制 WHERE ") +
                    where + QStringLiteral(" ORDER BY ID"));
    }
    QList<QStringList> bindings()
    {
        // In ID order, so the expected lists follow the order in which bindings were stored.
        return rows(QStringLiteral("SELECT 流程类型, 部门编号, 单据类型 FROM 流程绑定 ORDER BY ID"));
    }
};

// ---------------------------------------------------------------- kind flows

TEST_F(FlowWindowTest, KindFlowStoresTheFilledBoxesAsAChain)
{
    struct Case {
        const char* what;
        QList<int> filled;                 // the boxes given a step
        QList<QStringList> expected;       // 编号, 审批员名称, 审批员编号, 前审批员编号
    };
    // Step numbers are LCKZ, the day 20261212 and a three-digit serial.
    const QString n1 = QStringLiteral("LCKZ20261212001"), n2 = QStringLiteral("LCKZ20261212002"),
                  n3 = QStringLiteral("LCKZ20261212003");
    auto row = [](const QString& number, int box, const QString& previous) {
        return QStringList{number, QStringLiteral("[审批%1]").arg(box), QStringLiteral("{1000003$}{审批%1$}").arg(box),
                           previous};
    };
    // The series goes on counting from save to save.
    const Case cases[] = {
        {"boxes 1, 3 and 5", {1, 3, 5}, {row(n1, 1, "NULL"), row(n2, 3, n1), row(n3, 5, n2)}},
        {"box 1 empty", {2, 4}, {row("LCKZ20261212004", 2, ""), row("LCKZ20261212005", 4, "LCKZ20261212004")}},
        {"every box empty", {}, {}},
    };
    // The cases share one table: each save replaces the kind's earlier steps, so only the current
    // case's rows are left, while the serial goes on from 004.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        withKindFlow(7, [&](KindFlowWindow* w) {
            EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_发起"))->text(), QStringLiteral("采购单"));
            // Boxes outside filled get empty text and tokens, clearing whatever an earlier case
            // left in the window's rows.
            for (int box = 1; box <= 5; ++box)
                w->SetKindFlowStep(c.filled.contains(box) ? QStringLiteral("[审批%1]").arg(box) : QString(),
                                   c.filled.contains(box) ? QStringLiteral("{1000003$}{审批%1$}").arg(box) : QString(), box);
            // One OK for the saved message.
            driver.answerMessages({IDOK});
            click(w, "Button_保存");
        });
        EXPECT_EQ(driver.messageTexts().last(), kSaved);
        QList<QStringList> stored;
        // A kind flow's rows carry no name and no flow type; only 编号, the approver name and
        // tokens, and the previous step are compared.
        for (const QStringList& r : steps(QStringLiteral("流程类型 = 7"))) {
            EXPECT_EQ(r.value(4), QStringLiteral("NULL"));
            EXPECT_EQ(r.value(5), QStringLiteral("NULL"));
            stored << r.mid(0, 4);
        }
        // With every box empty the save removes all steps of kind 7 and stores none.
        EXPECT_EQ(stored, c.expected);
    }
}

TEST_F(FlowWindowTest, KindFlowShowsItsStepsInStepOrderAndOnlyItsOwn)
{
    // Three steps of kind 9 and one of kind 7, which must not appear in the kind 9 window.
    run(QStringLiteral("INSERT INTO 流程控制 (编号, 审批员名称, 审批员编号, 流程类型) VALUES "
                        "('K1', '甲', '{1$}', 9), ('K2', '乙', '{2$}', 9), ('K3', '丙', '{3$}', 9), ('K4', '丁', '{4$}', 7)"));
    // An updated row moves to the end of the table's pages on PostgreSQL.
    run(QStringLiteral("UPDATE 流程控制 SET 审批员名称 = '甲' WHERE 编号 = 'K1'"));
    // The boxes show K1, K2 and K3 in ID order even though K1's row was rewritten last.
    withKindFlow(9, [](KindFlowWindow* w) {
        QStringList shown;
        for (int box = 1; box <= 5; ++box) {
            auto* edit = w->control<QLineEdit>(QStringLiteral("Edit_审批%1").arg(box));
            // The tag property carries the tokens, the text only the display.
            shown << edit->text() + edit->property("tag").toString();
            // The boxes are read-only; the picker buttons are the way to fill them.
            EXPECT_TRUE(edit->isReadOnly());
        }
        EXPECT_EQ(shown, (QStringList{QStringLiteral("甲{1$}"), QStringLiteral("乙{2$}"), QStringLiteral("丙{3$}"),
                                      QString(), QString()}));
        EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_发起"))->text(), QStringLiteral("销售单"));
    });
}

TEST_F(FlowWindowTest, KindFlowRefusalsChangeNothing)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString tokens;
        QString message;
    };
    // Each arrange is undone at the end of the loop, so every case starts with right 45 granted
    // and no waiting document; a kind flow's waiting document has an empty flow type.
    const Case cases[] = {
        {"no right 45", [this] { withoutFlowRight(); }, QStringLiteral("{1000003$}"), kNoPermissionMessage},
        {"a document waiting", [this] { addPendingDocument(7, QString()); }, QStringLiteral("{1000003$}"),
         kFlowPendingMessage},
        {"a step naming nobody", [] {}, QStringLiteral("{1*}{9*}"), StepWithoutApproverMessage(2)},
        {"a step without tokens", [] {}, QString(), StepWithoutApproverMessage(2)},
    };
    // One step exists beforehand, and every refusal must leave exactly that one row.
    run(QStringLiteral("INSERT INTO 流程控制 (编号, 审批员名称, 审批员编号, 流程类型) VALUES ('K1', '甲', '{1$}', 7)"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        withKindFlow(7, [&](KindFlowWindow* w) {
            w->SetKindFlowStep(QStringLiteral("[张三]"), QStringLiteral("{1000003$}"), 1);
            // Box 2 gets the case's tokens; with only * marks or none at all, the message names
            // step 2.
            w->SetKindFlowStep(QStringLiteral("[允许修改]"), c.tokens, 2);
            driver.answerMessages({IDOK});
            click(w, "Button_保存");
        });
        EXPECT_EQ(driver.messageTexts().last(), c.message);
        EXPECT_EQ(steps(QStringLiteral("1 = 1")).size(), 1);
        // Restores right 45 and removes the pending document of status 0 before the next case.
        run(QStringLiteral("UPDATE 员工信息 SET 权限 = '$45$' WHERE 编号 = ?"), {gCurrentUser.Employee.code});
        run(QStringLiteral("DELETE FROM 库单信息 WHERE 状态 = 0"));
    }
}

TEST_F(FlowWindowTest, StepButtonsFillTheirBoxFromThePicker)
{
    // Buttons 4, 5, 8, 7, 6 belong to steps 1 to 5; an empty choice clears the box.
    const char* buttons[] = {"图形按钮4", "图形按钮5", "图形按钮8", "图形按钮7", "图形按钮6"};
    // Each button opens the picker for its step and writes the chosen display and tokens into that
    // step's box.
    withKindFlow(3, [&](KindFlowWindow* w) {
        for (int step = 1; step <= 5; ++step) {
            // The picker answer is queued before each click.
            answerPicker([](ApproverPickerWindow* p) { tickRow(p->staffGrid(), 4, QStringLiteral("王五")); });
            click(w, buttons[step - 1]);
            auto* edit = w->control<QLineEdit>(QStringLiteral("Edit_审批%1").arg(step));
            EXPECT_EQ(edit->text(), QStringLiteral("[王五]")) << step;
            EXPECT_EQ(edit->property("tag").toString(), QStringLiteral("{1000005$}")) << step;
        }
        // No ticks at all: the picker hands back empty text, and box 3 is emptied.
        answerPicker([](ApproverPickerWindow*) {});
        click(w, "图形按钮8");
        EXPECT_TRUE(w->control<QLineEdit>(QStringLiteral("Edit_审批3"))->text().isEmpty());
    });
}

// ---------------------------------------------------------------- named flows

TEST_F(FlowWindowTest, NewFlowStoresStepsBindingsAndLogLine)
{
    // 采购入库 is kind 7, as the stored bindings show.
    withCustomFlow(QString(), [&](CustomFlowWindow* w) {
        chooseKind(w, QStringLiteral("采购入库"));
        // Ticking a company binds it with every department below it.
        tick(bindingTree(w), QStringLiteral("演示公司"));
        // Ticking the company ticks 门店 below it as well.
        EXPECT_EQ(node(bindingTree(w), QStringLiteral("门店"))->checkState(0), Qt::Checked);
        w->SetCustomFlowStep(QStringLiteral("[张三]"), QStringLiteral("{1000003$}"), 1);
        w->SetCustomFlowStep(QStringLiteral("[部门经理]"), QStringLiteral("{经理#}"), 2);
        // Box 3 is left empty; the stored chain skips it, so the third row's previous step is the
        // second row.
        w->SetCustomFlowStep(QStringLiteral("[销售部]"), QStringLiteral("{30002$}"), 4);
        driver.answerMessages({IDOK});
        click(w, "Button_保存");
        EXPECT_TRUE(w->isClosed());
        // The new flow type is the day and a serial, set on the window by the save.
        EXPECT_EQ(w->flowType(), QStringLiteral("20261212001"));
    });
    // Only the saved message: no duplicate question, since nothing else is bound.
    EXPECT_EQ(driver.messageTexts(), QStringList{kSaved});
    const QString type = QStringLiteral("20261212001");
    // The name left as the placeholder is the kind's text.
    EXPECT_EQ(steps(QStringLiteral("1 = 1")),
              (QList<QStringList>{
                  {"LCKZ20261212001", "[张三]", "{1000003$}", "NULL", "采购入库", type, "-1"},
                  {"LCKZ20261212002", "[部门经理]", "{经理#}", "LCKZ20261212001", "采购入库", type, "-1"},
                  {"LCKZ20261212003", "[销售部]", "{30002$}", "LCKZ20261212002", "采购入库", type, "-1"}}));
    // The company and each department under it get one binding of kind 7.
    EXPECT_EQ(bindings(), (QList<QStringList>{{type, "20001", "7"}, {type, "30001", "7"}, {type, "30002", "7"},
                                              {type, "30003", "7"}}));
    EXPECT_EQ(flowLogLines(), QStringList{QStringLiteral("添加新流程:采购入库")});
}

TEST_F(FlowWindowTest, NamedFlowRefusalsChangeNothing)
{
    // F1 is bound to 30002 for kind 9; its steps and bindings are what every refusal must leave
    // untouched.
    addNamedFlow(QStringLiteral("F1"), QStringLiteral("旧流程"), {QStringLiteral("{1000003$}")},
                 {{QStringLiteral("30002"), 9}});
    struct Case {
        const char* what;
        QString flowType;
        std::function<void(CustomFlowWindow*)> fill;
        QString message;
    };
    // complete fills a valid new flow; each case then undoes one part of it.
    auto complete = [](CustomFlowWindow* w) {
        chooseKind(w, QStringLiteral("销售出库"));
        tick(bindingTree(w), QStringLiteral("仓储部"));
        w->SetCustomFlowStep(QStringLiteral("[张三]"), QStringLiteral("{1000003$}"), 1);
    };
    const Case cases[] = {
        {"no kind",
         QString(),
         [&](CustomFlowWindow* w) {
             complete(w);
             w->control<QComboBox>(QStringLiteral("CB_单据类型"))->setCurrentIndex(-1);
         },
         kChooseKindMessage},
        {"a name but no kind",
         QString(),
         [&](CustomFlowWindow* w) {
             complete(w);
             w->control<QLineEdit>(QStringLiteral("Edit_流程名称"))->setText(QStringLiteral("我的流程"));
             // A typed name does not stand in for the kind.
             w->control<QComboBox>(QStringLiteral("CB_单据类型"))->setCurrentIndex(-1);
         },
         kChooseKindMessage},
        {"no department",
         QString(),
         [&](CustomFlowWindow* w) {
             complete(w);
             // Unticking the only department leaves no binding.
             node(bindingTree(w), QStringLiteral("仓储部"))->setCheckState(0, Qt::Unchecked);
         },
         QStringLiteral("请选择绑定到哪些部门！")},
        {"no step",
         QString(),
         [&](CustomFlowWindow* w) {
             complete(w);
             // Clearing box 1 leaves no step at all.
             w->SetCustomFlowStep(QString(), QString(), 1);
         },
         QStringLiteral("请至少设置一个审批环节！")},
        {"a step naming nobody",
         QString(),
         [&](CustomFlowWindow* w) {
             complete(w);
             // Box 3 holds only a mark, so the refusal names step 3.
             w->SetCustomFlowStep(QStringLiteral("[允许修改销售单]"), QStringLiteral("{9*}"), 3);
         },
         StepWithoutApproverMessage(3)},
        {"a document waiting at the flow",
         QStringLiteral("F1"),
         [&](CustomFlowWindow*) { addPendingDocument(9, QStringLiteral("F1")); },
         kFlowPendingMessage},
        {"no right 45",
         QString(),
         [&](CustomFlowWindow* w) {
             complete(w);
             // The right is taken away after the window has opened, so the save checks it again.
             withoutFlowRight();
         },
         kNoPermissionMessage},
    };
    const QList<QStringList> before = steps(QStringLiteral("1 = 1"));
    const QList<QStringList> boundBefore = bindings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        withCustomFlow(c.flowType, [&](CustomFlowWindow* w) {
            c.fill(w);
            driver.answerMessages({IDOK});
            click(w, "Button_保存");
            // A refused save keeps the window open.
            EXPECT_FALSE(w->isClosed());
        });
        EXPECT_EQ(driver.messageTexts().last(), c.message);
        EXPECT_EQ(steps(QStringLiteral("1 = 1")), before);
        EXPECT_EQ(bindings(), boundBefore);
        // Undoes the right and pending-document arrangements before the next case.
        run(QStringLiteral("UPDATE 员工信息 SET 权限 = '$45$' WHERE 编号 = ?"), {gCurrentUser.Employee.code});
        run(QStringLiteral("DELETE FROM 库单信息 WHERE 状态 = 0"));
    }
    // No refusal writes a log line.
    EXPECT_TRUE(flowLogLines().isEmpty());
}

TEST_F(FlowWindowTest, EditingReplacesTheFlowWithoutAskingAboutItsOwnBindings)
{
    // Three steps and two bindings of kind 9 for the window to load.
    addNamedFlow(QStringLiteral("F1"), QStringLiteral("旧流程"),
                 {QStringLiteral("{1000003$}"), QStringLiteral("{经理#}"), QStringLiteral("{30002$}")},
                 {{QStringLiteral("30001"), 9}, {QStringLiteral("30003"), 9}});
    // Steps load by ID: the first step's row is updated so that PostgreSQL returns it last without an order.
    run(QStringLiteral("UPDATE 流程控制 SET 名称 = '旧流程' WHERE 编号 = 'F1-1'"));
    withCustomFlow(QStringLiteral("F1"), [&](CustomFlowWindow* w) {
        // The loaded name and kind come from the flow's rows: kind 9 shows as 销售出库.
        EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_流程名称"))->text(), QStringLiteral("旧流程"));
        EXPECT_EQ(w->control<QComboBox>(QStringLiteral("CB_单据类型"))->currentText(), QStringLiteral("销售出库"));
        QStringList boxes;
        for (int box = 1; box <= 5; ++box)
            boxes << w->control<QLineEdit>(QStringLiteral("Edit_审批%1").arg(box))->property("tag").toString();
        // Three steps fill boxes 1 to 3; the rest stay empty.
        EXPECT_EQ(boxes, (QStringList{"{1000003$}", "{经理#}", "{30002$}", "", ""}));
        // Stored bindings are ticked alone, not with the branch below them.
        EXPECT_EQ(w->CollectTickedDepartments(), (QStringList{"30001", "30003"}));
        // Leading blanks are dropped: the stored name is 新名称.
        w->control<QLineEdit>(QStringLiteral("Edit_流程名称"))->setText(QStringLiteral("  新名称"));
        // Emptying box 2 closes the gap: box 3's step is stored second and links to the first.
        w->SetCustomFlowStep(QString(), QString(), 2);
        node(bindingTree(w), QStringLiteral("门店"))->setCheckState(0, Qt::Unchecked);
        tick(bindingTree(w), QStringLiteral("销售部"));
        driver.answerMessages({IDOK});
        click(w, "Button_保存");
    });
    EXPECT_EQ(driver.messageTexts(), QStringList{kSaved});
    // The flow's rows are replaced and numbered afresh from 001, still under flow type F1.
    EXPECT_EQ(steps(QStringLiteral("1 = 1")),
              (QList<QStringList>{{"LCKZ20261212001", "[{1000003$}]", "{1000003$}", "NULL", "新名称", "F1", "-1"},
                                  {"LCKZ20261212002", "[{30002$}]", "{30002$}", "LCKZ20261212001", "新名称", "F1", "-1"}}));
    // The kept bindings of 30001 and 30003 are not counted as duplicates of themselves; 30002 is
    // added, still of kind 9.
    EXPECT_EQ(bindings(), (QList<QStringList>{{"F1", "30001", "9"}, {"F1", "30002", "9"}, {"F1", "30003", "9"}}));
    // An edit logs 修改流程 with the new name.
    EXPECT_EQ(flowLogLines(), QStringList{QStringLiteral("修改流程:新名称")});
}

TEST_F(FlowWindowTest, DuplicateBindingIsSettledAsAnswered)
{
    // 仓储部 is bound to kind 7 by flow A and to kind 9 by flow B; the new
    // flow binds 仓储部 to kind 7 again.
    struct Case {
        // The answer to the duplicate question: IDYES keeps the new binding, IDNO keeps the old
        // one, IDCANCEL stores nothing.
        int answer;
        QList<QStringList> left;  // the bindings afterwards (the first new flow is 20261212001)
        bool saved;
    };
    const QString mine = QStringLiteral("20261212001");
    // With IDNO the new flow is stored yet left without a binding on 30001; B's kind 9 binding is
    // never touched.
    const Case cases[] = {
        {IDYES, {{"B", "30001", "9"}, {mine, "30001", "7"}}, true},
        {IDNO, {{"A", "30001", "7"}, {"B", "30001", "9"}}, true},
        {IDCANCEL, {{"A", "30001", "7"}, {"B", "30001", "9"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case starts from flows A and B alone.
        run(QStringLiteral("DELETE FROM 流程控制"));
        run(QStringLiteral("DELETE FROM 流程绑定"));
        addNamedFlow(QStringLiteral("A"), QStringLiteral("甲"), {QStringLiteral("{1000003$}")}, {{QStringLiteral("30001"), 7}});
        addNamedFlow(QStringLiteral("B"), QStringLiteral("乙"), {QStringLiteral("{1000003$}")}, {{QStringLiteral("30001"), 9}});
        // messages is emptied so the checks see only this save's questions and answers.
        driver.messages.clear();
        // A save that goes ahead also shows the saved message and needs a second answer.
        if (c.saved)
            driver.answerMessages({c.answer, IDOK});
        else
            driver.answerMessages({c.answer});
        saveNewFlow(QStringLiteral("采购入库"));
        ASSERT_FALSE(driver.messages.empty());
        EXPECT_TRUE(driver.messages.front().text.startsWith(QStringLiteral("发现同一部门同种单据绑定多个流程")));
        EXPECT_EQ(driver.messages.front().style, MB_YESNOCANCEL | MB_ICONQUESTION);
        EXPECT_EQ(driver.messages.size(), c.saved ? 2u : 1u);
        EXPECT_EQ(bindings(), c.left);
        // Steps of any flow other than A and B: one for a stored save, none for a cancel.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 流程控制 WHERE 新流程类型 NOT IN ('A', 'B')")), c.saved ? 1 : 0);
    }
}

TEST_F(FlowWindowTest, PairsAlreadyBoundTwiceAreSettledToo)
{
    // Another flow's pair bound twice is asked about even when this save adds none.
    addNamedFlow(QStringLiteral("A"), QStringLiteral("甲"), {QStringLiteral("{1000003$}")}, {{QStringLiteral("30002"), 9}});
    // Both A and B bind 30002 to kind 9 before this save, which only binds 30001 to kind 7.
    addNamedFlow(QStringLiteral("B"), QStringLiteral("乙"), {QStringLiteral("{1000003$}")}, {{QStringLiteral("30002"), 9}});
    // IDNO keeps the older binding: A's stays and B's is removed.
    driver.answerMessages({IDNO, IDOK});
    saveNewFlow(QStringLiteral("采购入库"));
    EXPECT_EQ(bindings(), (QList<QStringList>{{"A", "30002", "9"}, {"20261212001", "30001", "7"}}));
    // Without any duplicate there is no question.
    driver.messages.clear();
    driver.answerMessages({IDOK});
    // 销售出库 is kind 9 on 30001, which no flow binds, so only the saved message is shown.
    saveNewFlow(QStringLiteral("销售出库"));
    EXPECT_EQ(driver.messageTexts(), QStringList{kSaved});
}

TEST_F(FlowWindowTest, ABindingAnotherDeskStoresAfterTheWindowReadIsFoundByTheSave)
{
    // whileShown runs while each message is shown and records whether the connection was inside a
    // transaction then.
    bool askedInTransaction = false;
    driver.whileShown = [&](const RecordedMessage&) { askedInTransaction |= gConnection.inTransaction(); };
    withCustomFlow(QString(), [&](CustomFlowWindow* w) {
        chooseKind(w, QStringLiteral("采购入库"));
        tick(bindingTree(w), QStringLiteral("仓储部"));
        w->SetCustomFlowStep(QStringLiteral("[张三]"), QStringLiteral("{1000003$}"), 1);
        // Another desk binds 仓储部 to the same kind while this window is open.
        addNamedFlow(QStringLiteral("A"), QStringLiteral("甲"), {QStringLiteral("{1000005$}")},
                     {{QStringLiteral("30001"), 7}});
        // IDYES keeps the new flow's binding and drops A's.
        driver.answerMessages({IDYES, IDOK});
        click(w, "Button_保存");
    });
    ASSERT_EQ(driver.messages.size(), 2u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("发现同一部门同种单据绑定多个流程")));
    EXPECT_EQ(driver.messages[1].text, kSaved);
    // The question is asked with no transaction open.
    EXPECT_FALSE(askedInTransaction);
    EXPECT_EQ(bindings(), (QList<QStringList>{{"20261212001", "30001", "7"}}));
    // The save rolled back before the question and the one after it log once.
    EXPECT_EQ(flowLogLines(), QStringList{QStringLiteral("添加新流程:采购入库")});
}

TEST_F(FlowWindowTest, ASaveWithoutAnAnswerStoresNothingWhenAPairWouldBeBoundTwice)
{
    // A binds 30001 to kind 7; the new flow wants 30001 and 30002.
    addNamedFlow(QStringLiteral("A"), QStringLiteral("甲"), {QStringLiteral("{1000005$}")}, {{QStringLiteral("30001"), 7}});
    NamedFlow flow;
    flow.name = QStringLiteral("乙");
    flow.kind = 7;
    flow.boxes = {FlowStep{QStringLiteral("[张三]"), QStringLiteral("{1000003$}")}};
    flow.departments = {QStringLiteral("30001"), QStringLiteral("30002")};
    int logged = 0;
    // Counts every call of the log step, whether or not its transaction is later committed.
    const auto log = [&logged](const QString&) { return ++logged > 0; };
    const QDate today(2026, 12, 12);

    // NotAsked with a duplicate stops the save: no message, the duplicate flag set, no transaction
    // left open and no rows written.
    FlowWriteResult result = StoreNamedFlow(gConnection, flow, DuplicateChoice::NotAsked, today, log);
    EXPECT_FALSE(result.stored);
    EXPECT_TRUE(result.duplicate);
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_FALSE(gConnection.inTransaction());
    EXPECT_EQ(bindings(), (QList<QStringList>{{"A", "30001", "7"}}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 流程控制")), 1);

    // KeepOldest leaves A's 30001 binding alone and binds the new flow only to 30002.
    result = StoreNamedFlow(gConnection, flow, DuplicateChoice::KeepOldest, today, log);
    EXPECT_TRUE(result.stored) << result.message.toStdString();
    EXPECT_FALSE(result.duplicate);
    EXPECT_EQ(bindings(), (QList<QStringList>{{"A", "30001", "7"}, {"20261212001", "30002", "7"}}));
    // Two calls across the two saves, though only the second stored anything.
    EXPECT_EQ(logged, 2);
}

TEST_F(FlowWindowTest, TwoDesksBindingOneDepartmentAtOnceTakeTurns)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite serialises writers at BEGIN IMMEDIATE; the server's row lock is tested here";
    auto flowOf = [](const char* name) {
        NamedFlow flow;
        flow.name = QString::fromUtf8(name);
        flow.kind = 7;
        flow.boxes = {FlowStep{QStringLiteral("[张三]"), QStringLiteral("{1000003$}")}};
        flow.departments = {QStringLiteral("30001")};
        return flow;
    };
    const QDate today(2026, 12, 12);
    // The first desk holds its transaction open once it has begun its work.
    std::promise<void> begun;
    std::promise<void> release;
    // Shared so that the first desk's thread can wait on it while this thread later fulfils
    // release.
    std::shared_future<void> released = release.get_future().share();
    FlowWriteResult first;
    // The first desk stores flow 甲 on its own connection; its log step signals begun and then
    // blocks, holding its transaction open until release.
    std::thread firstDesk([&] {
        ConnectionObject mine = openSecondConnection();
        first = StoreNamedFlow(mine, flowOf("甲"), DuplicateChoice::NotAsked, today, [&](const QString&) {
            begun.set_value();
            released.wait();
            return true;
        });
    });
    // The second desk starts only once the first is inside its transaction.
    begun.get_future().wait();
    FlowWriteResult second;
    // The second desk waits for the department's row instead of checking
    // bindings that the first has not stored yet.
    whileAnotherDeskWaits(
        [&] {
            ConnectionObject mine = openSecondConnection();
            // Same department and kind with NotAsked, and no log step.
            second = StoreNamedFlow(mine, flowOf("乙"), DuplicateChoice::NotAsked, today, {});
        },
        [&] {
            // Runs while the second desk waits: releasing lets the first desk commit, and joining
            // makes sure it has finished.
            release.set_value();
            firstDesk.join();
            return true;
        });

    EXPECT_TRUE(first.stored) << first.message.toStdString();
    // After the first commits, the second finds the pair bound and reports a duplicate instead of
    // storing.
    EXPECT_FALSE(second.stored);
    EXPECT_TRUE(second.duplicate);
    // first.flowType holds the type assigned to the stored flow.
    EXPECT_EQ(bindings(), (QList<QStringList>{{first.flowType, "30001", "7"}}));
}

TEST_F(FlowWindowTest, AFlowWriteIsToldByItsOutcomeAndAFailureWithoutAStepIsAWarning)
{
    addNamedFlow(QStringLiteral("A"), QStringLiteral("甲"), {QStringLiteral("{1000005$}")}, {{QStringLiteral("30001"), 7}});
    const NamedFlow edited = editedFlowA(QStringLiteral("30001"));
    const QDate today(2026, 12, 12);
    using Outcome = WriteResult::Outcome;
    using Tone = WriteResult::Tone;
    // Each write's heading and tone on failure; all three run twice against the same flow A.
    const struct {
        const char* what;
        std::function<FlowWriteResult()> write;
        const char* failed;  // the heading of its failure
        Tone failedTone;
    } writes[] = {
        {"kind flow", [&] { return StoreKindFlow(gConnection, 7, edited.boxes, today); }, "更新流程信息失败！",
         Tone::Information},
        {"named flow",
         [&] { return StoreNamedFlow(gConnection, edited, DuplicateChoice::NotAsked, today, {}); }, "保存事务失败.",
         Tone::Warning},
        {"flows deleted", [&] { return DeleteNamedFlows(gConnection, {{QStringLiteral("A"), QStringLiteral("甲")}}, {}); },
         "删除数据出错！", Tone::Information},
    };
    // A document waiting on the flow refuses the change.
    addPendingDocument(7, QStringLiteral("A"));
    // While a document waits on flow A of kind 7, each write is refused with the pending message
    // in an information tone.
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        const FlowWriteResult result = w.write();
        EXPECT_EQ(result.outcome(), Outcome::Refused);
        EXPECT_EQ(result.message, kFlowPendingMessage);
        EXPECT_EQ(result.tone, Tone::Information);
    }
    // The waiting documents cannot be counted: the kind flow fails at its
    // step; the others have none of their own to name.
    run(QStringLiteral("ALTER TABLE 库单信息 RENAME TO 库单信息_暂缺"));
    // With 库单信息 renamed the pending count fails, and each write fails with its own heading
    // followed by CRLF and the error text.
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        const FlowWriteResult result = w.write();
        EXPECT_EQ(result.outcome(), Outcome::Failed);
        EXPECT_TRUE(result.message.startsWith(QString::fromUtf8(w.failed) + QStringLiteral("\r\n")))
            << result.message.toStdString();
        // The named flow's failure is a warning; the kind flow and the delete report theirs as
        // information.
        EXPECT_EQ(result.tone, w.failedTone);
        // A failure leaves no transaction open.
        EXPECT_FALSE(gConnection.inTransaction());
    }
    // Neither round touched flow A's one step.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 流程控制 WHERE 新流程类型 = 'A'")), 1);
}

TEST_F(FlowWindowTest, AFlowOrUnitAnotherDeskDeletedIsRefusedAndNothingComesBack)
{
    const struct {
        const char* what;
        const char* meanwhile;  // another desk, after the window read the flow
        QString message;
    } cases[] = {
        {"the flow", "DELETE FROM 流程控制 WHERE 新流程类型 = 'A'", QStringLiteral("流程“甲”已不存在。")},
        {"a bound department", "DELETE FROM 部门信息 WHERE 编号 = '30002'", kUnitGoneMessage},
    };
    // The edit binds A to 30002, the department the second case deletes.
    const NamedFlow edited = editedFlowA(QStringLiteral("30002"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from flow A alone, bound to 30002 for kind 7.
        run(QStringLiteral("DELETE FROM 流程控制"));
        run(QStringLiteral("DELETE FROM 流程绑定"));
        addNamedFlow(QStringLiteral("A"), QStringLiteral("甲"), {QStringLiteral("{1000005$}")},
                     {{QStringLiteral("30002"), 7}});
        // The other desk's change lands after the edit was read and before it is stored.
        run(QString::fromUtf8(c.meanwhile));
        // The rows as they stand after the other desk's change; the refused save must leave them
        // exactly so, so a deleted flow's steps are not written back.
        const QList<QStringList> left = rows(QStringLiteral("SELECT 编号, 审批员编号 FROM 流程控制 ORDER BY ID"));
        const FlowWriteResult result =
            StoreNamedFlow(gConnection, edited, DuplicateChoice::KeepNewest, QDate(2026, 12, 12), {});
        EXPECT_EQ(result.outcome(), WriteResult::Outcome::Refused);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(rows(QStringLiteral("SELECT 编号, 审批员编号 FROM 流程控制 ORDER BY ID")), left);
        EXPECT_FALSE(gConnection.inTransaction());
    }
}

// ---------------------------------------------------------------- flow centre

class FlowCenterTest : public FlowWindowTest {
protected:
    // Opens the flow centre modally and closes it once act has run.
    void withCenter(const std::function<void(FlowCenterWindow*)>& act)
    {
        driver.onModal(QStringLiteral("FlowCenterWindow"), [&](WindowBase* w) {
            act(qobject_cast<FlowCenterWindow*>(w));
            w->close();
        });
        Runtime::instance().openModal(QStringLiteral("FlowCenterWindow"));
    }
    static QStringList listed(FlowCenterWindow* w)
    {
        QStringList out;
        // Row 0 is the header; column 1 is the flow type and column 2 the name.
        for (int row = 1; row < w->grid().rows(); ++row)
            out << w->grid().textMatrix(row, 1) + QLatin1Char(':') + w->grid().textMatrix(row, 2);
        return out;
    }
    // Ticks the flow's row, found by its type in column 1.
    static void tickFlow(FlowCenterWindow* w, const QString& type) { tickRow(w->grid(), 1, type); }
};

TEST_F(FlowCenterTest, ListsNamedFlowsAndFollowsAddAndModify)
{
    addNamedFlow(QStringLiteral("F1"), QStringLiteral("甲"), {QStringLiteral("{1$}"), QStringLiteral("{2$}")}, {});
    // Kind flows are no named flows.
    run(QStringLiteral("INSERT INTO 流程控制 (编号, 审批员名称, 审批员编号, 流程类型) VALUES ('K1', '甲', '{1$}', 7)"));
    withCenter([&](FlowCenterWindow* w) {
        EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("流程控制中心"));
        // Only F1 is listed: the kind flow row K1 is not a named flow.
        EXPECT_EQ(listed(w), QStringList{QStringLiteral("F1:甲")});
        // Registered before 增加, which opens the named flow window for a new flow.
        driver.onModal(QStringLiteral("CustomFlowWindow"), [](WindowBase* cw) {
            EXPECT_TRUE(qobject_cast<CustomFlowWindow*>(cw)->flowType().isEmpty());
            chooseKind(cw, QStringLiteral("物品调拨"));
            tick(bindingTree(cw), QStringLiteral("销售部"));
            qobject_cast<CustomFlowWindow*>(cw)->SetCustomFlowStep(QStringLiteral("[张三]"), QStringLiteral("{1000003$}"), 1);
            click(cw, "Button_保存");
        });
        driver.answerMessages({IDOK});
        click(w, "Button_增加");
        // The list is read again after the add, with the new flow first.
        EXPECT_EQ(listed(w), (QStringList{QStringLiteral("20261212001:物品调拨"), QStringLiteral("F1:甲")}));

        // 修改 on the header row does nothing; on a flow it opens that flow.
        w->grid().setRow(0);
        // No flow row is current, so nothing opens.
        click(w, "Button_修改");
        // Row 2 is F1 now that the new flow holds row 1.
        w->grid().setRow(2);
        driver.onModal(QStringLiteral("CustomFlowWindow"), [](WindowBase* cw) {
            EXPECT_EQ(qobject_cast<CustomFlowWindow*>(cw)->flowType(), QStringLiteral("F1"));
            cw->control<QLineEdit>(QStringLiteral("Edit_流程名称"))->setText(QStringLiteral("乙"));
            chooseKind(cw, QStringLiteral("物品报损"));
            tick(bindingTree(cw), QStringLiteral("门店"));
            click(cw, "Button_保存");
        });
        driver.answerMessages({IDOK});
        click(w, "Button_修改");
        EXPECT_EQ(listed(w), (QStringList{QStringLiteral("20261212001:物品调拨"), QStringLiteral("F1:乙")}));
    });
    // The centre and one named flow window for each of add and modify, none for 修改 on the header
    // row.
    EXPECT_EQ(driver.modalsOpened,
              (QStringList{"FlowCenterWindow", "CustomFlowWindow", "CustomFlowWindow"}));
    // The flow type handed over is left empty once the centre is done.
    EXPECT_TRUE(Runtime::instance().handOver<ApprovalHandOver>().flowType.isEmpty());
}

TEST_F(FlowCenterTest, DeleteRemovesTheTickedFlowsWithTheirBindings)
{
    // F1, F2 and F3 are each bound to a different department for kind 7; every case ticks F1 and
    // F3.
    addNamedFlow(QStringLiteral("F1"), QStringLiteral("甲"), {QStringLiteral("{1$}"), QStringLiteral("{2$}")},
                 {{QStringLiteral("30001"), 7}});
    addNamedFlow(QStringLiteral("F2"), QStringLiteral("乙"), {QStringLiteral("{1$}")}, {{QStringLiteral("30002"), 7}});
    addNamedFlow(QStringLiteral("F3"), QStringLiteral("丙"), {QStringLiteral("{1$}")}, {{QStringLiteral("30003"), 7}});
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QList<int> answers;
        QStringList messages;
        QStringList left;
    };
    // The cases run in order on the same flows: the first three leave all three listed, the last
    // deletes F1 and F3; a document waiting at F3 refuses F1's delete as well.
    const Case cases[] = {
        {"no right 45", [this] { withoutFlowRight(); }, {IDOK}, {kNoPermissionMessage}, {"F1:甲", "F2:乙", "F3:丙"}},
        {"not confirmed", [] {}, {IDNO}, {"确定要删除已经选中的流程吗？"}, {"F1:甲", "F2:乙", "F3:丙"}},
        {"a document waiting at one of them", [this] { addPendingDocument(7, QStringLiteral("F3")); }, {IDYES, IDOK},
         {"确定要删除已经选中的流程吗？", kFlowPendingMessage}, {"F1:甲", "F2:乙", "F3:丙"}},
        {"confirmed", [] {}, {IDYES}, {"确定要删除已经选中的流程吗？"}, {"F2:乙"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        driver.messages.clear();
        withCenter([&](FlowCenterWindow* w) {
            tickFlow(w, QStringLiteral("F1"));
            tickFlow(w, QStringLiteral("F3"));
            // One answer is queued for each message the case expects.
            for (int answer : c.answers)
                driver.answerMessages({answer});
            click(w, "Button_删除");
            EXPECT_EQ(listed(w), c.left);
        });
        EXPECT_EQ(driver.messageTexts(), c.messages);
        // Restores right 45 and removes the pending document before the next case.
        run(QStringLiteral("UPDATE 员工信息 SET 权限 = '$45$' WHERE 编号 = ?"), {gCurrentUser.Employee.code});
        run(QStringLiteral("DELETE FROM 库单信息 WHERE 状态 = 0"));
    }
    // F1's and F3's bindings are gone with their steps.
    EXPECT_EQ(bindings(), (QList<QStringList>{{"F2", "30002", "7"}}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 流程控制 WHERE 新流程类型 <> 'F2'")), 0);
    // One log line per deleted flow, 丙 before 甲.
    EXPECT_EQ(flowLogLines(), (QStringList{QStringLiteral("删除流程:丙"), QStringLiteral("删除流程:甲")}));
}

TEST_F(FlowCenterTest, DeletesMoreThanAHundredFlows)
{
    QList<FlowToDelete> flows;
    // 101 flows, one more than a batch of 100, each bound to 30001 for its own kind, so no pair is
    // bound twice.
    for (int i = 0; i < 101; ++i) {
        const QString type = QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0'));
        addNamedFlow(type, type, {QStringLiteral("{1$}")}, {{QStringLiteral("30001"), i}});
        flows << FlowToDelete{type, type};
    }
    // KEEP, kind 200, must survive the delete.
    addNamedFlow(QStringLiteral("KEEP"), QStringLiteral("留"), {QStringLiteral("{1$}")}, {{QStringLiteral("30001"), 200}});
    int lines = 0;
    // The log step is called once for each deleted flow.
    const FlowWriteResult result = DeleteNamedFlows(db, flows, [&lines](const QString&) { return ++lines > 0; });
    EXPECT_TRUE(result.stored) << result.message.toStdString();
    EXPECT_EQ(lines, 101);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 流程控制")), 1);
    EXPECT_EQ(bindings(), (QList<QStringList>{{"KEEP", "30001", "200"}}));
    // valueOr(-1) gives -1 if the count could not be taken; KEEP has no waiting documents.
    EXPECT_EQ(CountPendingOfFlows(db, {QStringLiteral("KEEP")}).valueOr(-1), 0);
}

}  // namespace
