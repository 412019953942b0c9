// A named flow built in its window with the approver picker (an employee, a
// position in the document's department, a department), bound to 仓储部,
// decides where a stored purchase waits and who approves it, step by step.
#include "approval/Approval.h"
#include "approval/ApprovalHandOver.h"
#include "approval/CustomFlowWindow.h"
#include "approval/FlowFixture.h"
#include "core/Flows.h"
#include "documents/DocumentSave.h"

namespace {

class FlowApprovalTest : public FlowTest {
protected:
    // The flow: 张三, then a 经理 of the document's department, then 销售部.
    QString buildFlow()
    {
        // Registers what to do when CustomFlowWindow opens modally, then opens it; the handler
        // fills in type before openModal returns.
        QString type;
        driver.onModal(QStringLiteral("CustomFlowWindow"), [&](WindowBase* w) {
            auto* combo = w->control<QComboBox>(QStringLiteral("CB_单据类型"));
            combo->setCurrentIndex(combo->findText(QStringLiteral("采购入库")));
            w->control<QLineEdit>(QStringLiteral("Edit_流程名称"))->setText(QStringLiteral("采购三级审批"));
            tick(w->control<QTreeWidget>(QStringLiteral("树型框1")), QStringLiteral("仓储部"));
            // Each answerPicker sets what gets ticked in the picker that the following click
            // opens: first an employee, then a position, then a department.
            answerPicker([](ApproverPickerWindow* p) { tickRow(p->staffGrid(), 4, QStringLiteral("张三")); });
            click(w, "图形按钮4");
            answerPicker([](ApproverPickerWindow* p) {
                tickRow(p->positionGrid(), 2, QStringLiteral("经理"));
                tickRow(p->positionGrid(), 2, QStringLiteral("经理"), 3);
            });
            click(w, "图形按钮5");
            answerPicker([](ApproverPickerWindow* p) {
                tick(p->control<QTreeWidget>(QStringLiteral("树型框2")), QStringLiteral("销售部"));
            });
            click(w, "图形按钮8");
            // The OK answers the message shown on saving.
            driver.answerMessages({IDOK});
            click(w, "Button_保存");
            type = qobject_cast<CustomFlowWindow*>(w)->flowType();
        });
        // Clears any flow type left in the handover before the window opens.
        Runtime::instance().handOver<ApprovalHandOver>().flowType.clear();
        Runtime::instance().openModal(QStringLiteral("CustomFlowWindow"));
        return type;
    }
    static DocumentAuthor person(const char* code, const char* unit, const char* position)
    {
        // The second value, 20001, is the company under which the final check finds the posted
        // stock.
        return {FlowUser{QString::fromUtf8(code), QString::fromUtf8(unit), QString::fromUtf8(position)},
                QStringLiteral("20001")};
    }
    DocumentDraft purchase()
    {
        DocumentDraft d;
        d.kind = DocumentKind::PurchaseReceipt;
        d.number = QStringLiteral("CG20261212001");
        d.warehouse = QStringLiteral("80001");
        d.party = QStringLiteral("150003");
        d.partyKind = ReceiverKind::Partner;
        d.date = QDate(2026, 12, 12);
        d.invoice = QStringLiteral("FP-9");
        // One line of 4 of 13000007 at 99 with invoice FP-9, the values the final stock query
        // looks up.
        d.lines = {DocumentLine{QStringLiteral("13000007"), QStringLiteral("键盘"), QStringLiteral("4"),
                                QStringLiteral("99"), QString(), QString()}};
        return d;
    }
    QString field(const QString& column)
    {
        return scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM 库单信息 WHERE 编号 = 'CG20261212001'"));
    }
};

TEST_F(FlowApprovalTest, APickedFlowDecidesWhereAPurchaseWaitsAndWhoApprovesIt)
{
    const QString type = buildFlow();
    ASSERT_EQ(type, QStringLiteral("20261212001"));
    // One row per step, in the order picked, each with its display name and the token that
    // approval compares.
    EXPECT_EQ(rows(QStringLiteral("SELECT 审批员名称, 审批员编号 FROM 流程控制 WHERE 新流程类型 = ? ORDER BY ID"), {type}),
              (QList<QStringList>{{"[张三]", "{1000003$}"}, {"[部门经理]", "{经理#}"}, {"[销售部]", "{30002$}"}}));

    const DocumentAuthor keeper = person("1000002", "30001", "仓管员");
    // The flow is bound to 仓储部 for kind 7, so a 30001 document of that kind finds it, while 30002
    // finds kNoFlowBound.
    EXPECT_EQ(FindFlowType(db, QStringLiteral("30001"), 7).valueOr(QString()), type);
    EXPECT_EQ(FindFlowType(db, QStringLiteral("30002"), 7).valueOr(QString()), kNoFlowBound);
    // For the keeper, the first approver is the first step's token.
    EXPECT_EQ(FindApprover(db, keeper.user, type).valueOr(QString()), QStringLiteral("{1000003$}"));

    const DocumentSaveResult stored = StoreDocument(db, purchase(), keeper);
    ASSERT_TRUE(stored.stored) << stored.message.toStdString();
    // Stored as pending, waiting at the first step.
    EXPECT_TRUE(stored.pending);
    EXPECT_EQ(field(QStringLiteral("流程")), QStringLiteral("{1000003$}"));
    EXPECT_EQ(field(QStringLiteral("流程类型")), type);

    // Each approver in turn; one not named at the current step is refused.
    const DocumentAuthor zhang = person("1000003", "30002", "经理");
    const DocumentAuthor wang = person("1000005", "30001", "经理");
    struct Turn {
        const char* who;
        DocumentAuthor author;
        int code;
        const char* waitsAt;  // the document's 流程 afterwards
        int state;
    };
    // The position step accepts only a 经理 of the document's unit, 30001, so zhang is refused there
    // even though he holds that position. 销售部's step then accepts zhang as the last.
    const Turn turns[] = {
        {"the manager of the document's department before his step", wang, ApprovalNotWaiting, "{1000003$}", 0},
        {"张三 at step 1", zhang, ApprovalStepRecorded, "{经理#}", 0},
        {"张三, a manager of another department, at step 2", zhang, ApprovalNotWaiting, "{经理#}", 0},
        {"王五 at step 2", wang, ApprovalStepRecorded, "{30002$}", 0},
        {"张三 of 销售部 at the last step", zhang, ApprovalLastStep, "{30002$}", 1},
    };
    // Each turn calls ApproveDocument directly and checks the code, the state and, while the
    // document waits, its step.
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.who);
        const ApprovalResult result = ApproveDocument(db, DocumentKind::PurchaseReceipt, QStringLiteral("CG20261212001"),
                                                      t.author);
        EXPECT_EQ(result.code, t.code) << result.message.toStdString();
        EXPECT_EQ(field(QStringLiteral("状态")).toInt(), t.state);
        // 流程 is checked only while the document still waits.
        if (t.state == 0) {
            EXPECT_EQ(field(QStringLiteral("流程")), QString::fromUtf8(t.waitsAt));
        }
    }
    // The last approval posted the purchase into its batch.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 数量 FROM 库存信息 WHERE 商品编号 = '13000007' AND 发票号 = 'FP-9' "
                                    "AND 仓库编号 = '80001' AND 公司编号 = '20001'"))
                  .toDouble(),
              4.0);
}

}  // namespace
