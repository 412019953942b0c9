// The approver picker: which ticks make which tokens and display pieces, in
// which order, what it lists, and that cancelling hands nothing back.
#include "approval/FlowFixture.h"

namespace {

// Drives the approver picker through the fixture's modal driver and records what it hands back, so
// each test states only which ticks to make.
class ApproverPickerTest : public FlowTest {
protected:
    // Opens the picker for the step, lets act tick, and returns every call-back.
    QList<QStringList> pick(int step, const PickerAct& act, bool confirm = true)
    {
        // Each call-back becomes one entry of display, tokens and step number as text; an empty
        // list means the call-back never ran.
        QList<QStringList> handed;
        // With confirm, the fixture's answerPicker drives the picker; otherwise this handler runs
        // act and then clicks Button_取消, so cancelling is tried with the same ticks.
        if (confirm)
            answerPicker(act);
        else
            driver.onModal(QStringLiteral("ApproverPickerWindow"), [act](WindowBase* w) {
                act(qobject_cast<ApproverPickerWindow*>(w));
                w->control<QPushButton>(QStringLiteral("Button_取消"))->click();
            });
        // The handler is registered before the picker opens, and the results are read as soon as
        // this returns, so the modal has been driven and closed by then.
        OpenApproverPicker(
            step,
            [&](const QString& display, const QString& tokens, int s) {
                handed << QStringList{display, tokens, QString::number(s)};
            },
            nullptr);
        return handed;
    }
    static QTreeWidget* tree(ApproverPickerWindow* w) { return w->control<QTreeWidget>(QStringLiteral("树型框2")); }
};

// Every case expects exactly one call-back for step 3, so no ticks, the root alone or a lone
// department cell still hand back an empty display and empty tokens rather than no call at all.
TEST_F(ApproverPickerTest, TicksBecomeTokensAndDisplayPiecesInOrder)
{
    struct Case {
        const char* what;
        PickerAct act;
        const char* display;
        const char* tokens;
    };
    const Case cases[] = {
        {"nothing", [](ApproverPickerWindow*) {}, "", ""},
        {"a department", [](ApproverPickerWindow* w) { tick(tree(w), QStringLiteral("仓储部")); }, "[仓储部]", "{30001$}"},
        // The picker's tree does not tick a branch: a company stands for itself.
        {"a company", [](ApproverPickerWindow* w) { tick(tree(w), QStringLiteral("演示公司")); }, "[演示公司]", "{20001$}"},
        {"the root", [](ApproverPickerWindow* w) { tree(w)->topLevelItem(0)->setCheckState(0, Qt::Checked); }, "", ""},
        {"a position anywhere", [](ApproverPickerWindow* w) { tickRow(w->positionGrid(), 2, QStringLiteral("经理")); },
         "[经理]", "{经理$}"},
        {"a position in the document's department",
         [](ApproverPickerWindow* w) {
             // Column 2 ticks the position; column 3 of the same row narrows it to the document's
             // department, turning {经理$} into {经理#} and [经理] into [部门经理].
             tickRow(w->positionGrid(), 2, QStringLiteral("经理"));
             tickRow(w->positionGrid(), 2, QStringLiteral("经理"), 3);
         },
         "[部门经理]", "{经理#}"},
        {"only the department cell of a position",
         [](ApproverPickerWindow* w) { tickRow(w->positionGrid(), 2, QStringLiteral("经理"), 3); }, "", ""},
        {"an employee", [](ApproverPickerWindow* w) { tickRow(w->staffGrid(), 4, QStringLiteral("张三")); }, "[张三]",
         "{1000003$}"},
        {"the may-modify marks",
         [](ApproverPickerWindow* w) {
             // The two marks come out as {1*}{9*} and name no approver.
             w->control<QCheckBox>(QStringLiteral("Chk_可修改"))->setChecked(true);
             w->control<QCheckBox>(QStringLiteral("Chk_可修改销售单"))->setChecked(true);
         },
         "[允许修改采购单][允许修改销售单]", "{1*}{9*}"},
        {"one of each",
         [](ApproverPickerWindow* w) {
             // Ticked as mark, employee, position, department, yet handed back as department,
             // position, employee, mark: the picker fixes the output order, not the order of the
             // ticks.
             w->control<QCheckBox>(QStringLiteral("Chk_可修改"))->setChecked(true);
             tickRow(w->staffGrid(), 4, QStringLiteral("王五"));
             tickRow(w->positionGrid(), 2, QStringLiteral("仓管员"));
             tickRow(w->positionGrid(), 2, QStringLiteral("仓管员"), 3);
             tick(tree(w), QStringLiteral("销售部"));
         },
         "[销售部][部门仓管员][王五][允许修改采购单]", "{30002$}{仓管员#}{1000005$}{1*}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pick(3, c.act),
                  (QList<QStringList>{{QString::fromUtf8(c.display), QString::fromUtf8(c.tokens), QStringLiteral("3")}}));
    }
}

// The checks run inside the open picker; what pick hands back is not looked at.
TEST_F(ApproverPickerTest, ListsPresentStaffWithTheirUnitAndEveryPosition)
{
    pick(1, [](ApproverPickerWindow* w) {
        GridObject& staff = w->staffGrid();
        QStringList listed;
        // Row 0 is the header; column 4 holds the name and column 3 the unit.
        for (int row = 1; row < staff.rows(); ++row)
            listed << staff.textMatrix(row, 4) + QLatin1Char('/') + staff.textMatrix(row, 3);
        // Neither the administrator's account nor those who have left.
        EXPECT_EQ(listed, (QStringList{QStringLiteral("仓管员/仓储部"), QStringLiteral("张三/销售部"),
                                       QStringLiteral("王五/仓储部")}));
        // The code columns are found by their headers and must stay hidden.
        EXPECT_TRUE(staff.colHidden(staff.colByHeader(QStringLiteral("编号"))));
        EXPECT_TRUE(staff.colHidden(staff.colByHeader(QStringLiteral("部门编号"))));
        QStringList positions;
        for (int row = 1; row < w->positionGrid().rows(); ++row)
            positions << w->positionGrid().textMatrix(row, 2);
        EXPECT_EQ(positions, (QStringList{QStringLiteral("系统管理员"), QStringLiteral("仓管员"), QStringLiteral("经理")}));
        // Only the ticks can be changed.
        const QList<QPair<int, bool>> edits{{0, true}, {1, false}, {2, false}, {3, true}};
        // beforeEdit is raised for row 1; a column that refuses the edit sets cancel, so only the
        // tick columns 0 and 3 stay editable.
        for (const auto& [col, allowed] : edits) {
            bool cancel = false;
            w->positionGrid().events().beforeEdit(1, col, cancel);
            EXPECT_EQ(cancel, !allowed) << col;
        }
        EXPECT_EQ(tree(w)->topLevelItem(0)->text(0), QStringLiteral("公司部门"));
    });
}

TEST_F(ApproverPickerTest, CancelHandsNothingBack)
{
    // The department is ticked and then cancelled, so the call-back never runs.
    EXPECT_TRUE(pick(2, [](ApproverPickerWindow* w) { tick(tree(w), QStringLiteral("仓储部")); }, false).isEmpty());
}

}  // namespace
