// The approval flow of a new document: the binding of the user's
// department and the key, the step the document goes to, and failed
// queries reported as failures rather than as "no approval".
#include "support/ProgramFixture.h"

#include "core/Flows.h"
#include "core/Globals.h"

#include <algorithm>

namespace {

FlowUser user(const char* employee, const char* department, const char* position)
{
    return FlowUser{QString::fromUtf8(employee), QString::fromUtf8(department), QString::fromUtf8(position)};
}

// The flow used by the table below, first step first.
const QStringList kSteps = {
    QStringLiteral("{1000001$}"),          // step 1: an employee
    QStringLiteral("{30001$}"),            // step 2: a department
    QStringLiteral("{经理#}"),             // step 3: holders of a position
    QStringLiteral("{总经理$}{1000009$}"),  // step 4 (last): a position and an employee
};

QStringList lastFirst(QStringList steps)
{
    std::reverse(steps.begin(), steps.end());
    return steps;
}

class Flows : public TestDatabase {
protected:
    void addStep(const QString& flow, const QString& tokens)
    {
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 流程控制 (编号, 名称, 审批员编号, 新流程类型) VALUES (?, ?, ?, ?)"),
                               {QStringLiteral("LCKZ%1").arg(++m_step), QStringLiteral("流程"), tokens, flow}))
            << db.firstErrorText().toStdString();
    }
    void bind(const QString& flow, const QString& department, int kind)
    {
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES (?, ?, ?)"),
                               {flow, department, kind}))
            << db.firstErrorText().toStdString();
    }
    int m_step = 0;
};

}  // namespace

TEST(ApproverChoice, FollowsWhoTheUserIsInTheFlow)
{
    struct Case {
        const char* what;
        FlowUser who;
        QString expected;
    } cases[] = {
        {"not in the flow: the first step", user("1000050", "30009", "职员"), kSteps[0]},
        {"named in the last step by position: no approval", user("1000050", "30009", "总经理"), kNoApprovalNeeded},
        {"named in the last step by number: no approval", user("1000009", "30009", "职员"), kNoApprovalNeeded},
        {"named in one earlier step only: the first step", user("1000050", "30001", "职员"), kSteps[0]},
        // The initiator never waits at a step naming him: his steps are skipped.
        {"named in steps 2 and 3: step 1, which does not name him", user("1000050", "30001", "经理"), kSteps[0]},
        {"named in steps 1, 2 and 3: the last step", user("1000001", "30001", "经理"), kSteps[3]},
        {"named in steps 1 and 2: step 3", user("1000001", "30001", "职员"), kSteps[2]},
        {"named in step 1 only: step 2", user("1000001", "30009", "职员"), kSteps[1]},
        {"named in every step: no approval", user("1000009", "30001", "经理"), kNoApprovalNeeded},
        {"a position is matched with its letter case", user("1000050", "30009", "总经理 "), kSteps[0]},
        {"a number inside a longer number does not match", user("100000", "3000", "经"), kSteps[0]},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseApprover(lastFirst(kSteps), c.who), c.expected) << c.what;

    EXPECT_EQ(ChooseApprover({}, user("1000001", "30001", "经理")), kNoApprovalNeeded) << "no step";
}

TEST(ApproverChoice, TokenMatching)
{
    struct Case {
        const char* tokens;
        FlowUser who;
        bool named;
    } cases[] = {
        {"{1000001$}", user("1000001", "30001", "经理"), true},
        {"{30001$}", user("1000001", "30001", "经理"), true},
        {"{经理#}", user("1000001", "30001", "经理"), true},
        {"{经理$}", user("1000001", "30001", "经理"), true},
        {"{副经理#}", user("1000001", "30001", "经理"), false},
        {"{经理#}", user("1000001", "30001", "副经理"), false},
        {"{20001$}{30001$}", user("1000001", "30001", "经理"), true},
        {"{1000001#}", user("1000001", "30001", "经理"), false},  // an employee is named with "$"
        {"", user("1000001", "30001", "经理"), false},
        // An empty position or department stands as a token of its own and
        // matches only where that very text is named.
        {"{$}", user("1000001", "", ""), false},
        {"{#}", user("1000001", "", ""), false},
        {"{{$无职位}#}", user("1000001", "30001", ""), true},
        {"{{$无职位}$}", user("1000001", "30001", ""), true},
        {"{{$未分配}$}", user("1000001", "", "经理"), true},
        {"{{$未分配}#}", user("1000001", "", "经理"), false},
        {"{$无职位}", user("1000001", "30001", ""), false},
        // "#" asks for a department: a user without one is no holder there.
        {"{经理#}", user("1000001", "", "经理"), false},
        {"{经理#}", user("1000001", "{$未分配}", "经理"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlowStepNamesUser(QString::fromUtf8(c.tokens), c.who), c.named) << c.tokens;
}

TEST_F(Flows, FindApproverReadsTheStepsOfTheFlow)
{
    for (const QString& step : kSteps)
        addStep(QStringLiteral("20240305001"), step);
    addStep(QStringLiteral("20240305002"), QStringLiteral("{1000050$}"));
    // A kind flow's row (流程类型 set, no 新流程类型) is no step of a named flow.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 流程控制 (编号, 审批员编号, 流程类型) VALUES ('LCKZ9', '{30009$}', 2)")));

    const auto approver = [&](const FlowUser& u, const QString& flow) {
        const Lookup<QString> a = FindApprover(db, u, flow);
        EXPECT_TRUE(a.isFound()) << a.words().toStdString();
        return a.valueOr(QStringLiteral("<failed>"));
    };
    EXPECT_EQ(approver(user("1000050", "30009", "职员"), QStringLiteral("20240305001")), kSteps[0]);
    EXPECT_EQ(approver(user("1000050", "30001", "经理"), QStringLiteral("20240305001")), kSteps[0]);
    EXPECT_EQ(approver(user("1000001", "30001", "职员"), QStringLiteral("20240305001")), kSteps[2]);
    EXPECT_EQ(approver(user("1000050", "30009", "总经理"), QStringLiteral("20240305001")), kNoApprovalNeeded);
    EXPECT_EQ(approver(user("1000050", "30009", "职员"), QStringLiteral("20240305002")), kNoApprovalNeeded);
    EXPECT_EQ(approver(user("1000051", "30009", "职员"), QStringLiteral("20240305002")), "{1000050$}");
    // No flow bound ("0"), or a flow without steps: no approval.
    EXPECT_EQ(approver(user("1000050", "30009", "职员"), kNoFlowBound), kNoApprovalNeeded);
    EXPECT_EQ(approver(user("1000050", "30009", "职员"), QString()), kNoApprovalNeeded);
    // A flow text with quotes is a value.
    EXPECT_EQ(approver(user("1000050", "30009", "职员"), QStringLiteral("x' OR '1'='1")), kNoApprovalNeeded);
}

TEST_F(Flows, FindFlowTypeTakesTheBindingOfTheDepartmentAndKey)
{
    bind(QStringLiteral("20240305001"), QStringLiteral("30001"), 2);
    bind(QStringLiteral("20240305002"), QStringLiteral("30001"), 7);
    bind(QStringLiteral("20240305003"), QStringLiteral("30002"), 2);
    bind(QStringLiteral(""), QStringLiteral("30003"), 2);  // a flow saved without steps
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 流程绑定 (部门编号, 单据类型) VALUES ('30004', 2)")));

    struct Case {
        const char* department;
        int kind;
        const char* expected;
    } cases[] = {
        {"30001", 2, "20240305001"}, {"30001", 7, "20240305002"}, {"30002", 2, "20240305003"},
        {"30001", 9, "0"},           {"30009", 2, "0"},           {"", 2, "0"},
        {"30003", 2, "0"},           {"30004", 2, "0"},
    };
    for (const Case& c : cases) {
        const Lookup<QString> flow = FindFlowType(db, QString::fromUtf8(c.department), c.kind);
        ASSERT_TRUE(flow.isFound()) << flow.words().toStdString();
        EXPECT_EQ(flow.value(), QString::fromUtf8(c.expected)) << c.department << "/" << c.kind;
    }
}

TEST_F(Flows, AFailedQueryIsAFailureNeverNoApproval)
{
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE 流程控制")));
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE 流程绑定")));
    const Lookup<QString> flow = FindFlowType(db, QStringLiteral("30001"), 2);
    EXPECT_TRUE(flow.isFailed());
    EXPECT_FALSE(flow.words().isEmpty());
    const Lookup<QString> approver = FindApprover(db, user("1000050", "30001", "经理"), QStringLiteral("20240305001"));
    EXPECT_TRUE(approver.isFailed());
    EXPECT_FALSE(approver.words().isEmpty());
}

// A document's flow and approver are those of the logged-in user, as the
// save asks for them (CurrentFlowUser).
TEST_F(Flows, TheLoggedInUserDecidesFlowAndApprover)
{
    bind(QStringLiteral("20240305001"), QStringLiteral("30001"), 9);
    for (const QString& step : kSteps)
        addStep(QStringLiteral("20240305001"), step);
    const OnProgramConnection onProgramConnection(db);  // the user is reset after
    gCurrentUser.Employee = {QStringLiteral("1000001"), QStringLiteral("张三")};
    gCurrentUser.Department = {QStringLiteral("30001"), QStringLiteral("财务部")};
    gCurrentUser.Position = QStringLiteral("经理");
    const Lookup<QString> flow = FindFlowType(db, CurrentFlowUser().department, 9);
    ASSERT_TRUE(flow.isFound());
    EXPECT_EQ(flow.value(), "20240305001");
    EXPECT_EQ(FindApprover(db, CurrentFlowUser(), flow.value()).valueOr(QString()), kSteps[3]);  // steps 1 to 3 name him
    gCurrentUser.Position = QStringLiteral("总经理");
    EXPECT_EQ(FindApprover(db, CurrentFlowUser(), flow.value()).valueOr(QString()), kNoApprovalNeeded);
    gCurrentUser.Department = {QStringLiteral("30002"), QStringLiteral("仓储部")};
    EXPECT_EQ(FindFlowType(db, CurrentFlowUser().department, 9).valueOr(QString()), kNoFlowBound);
}

// The matcher in C++ (单据审批, FindApprover) and its SQL form over the view
// 待办工作 (the to-do list and counts) give the same answer for every case:
// "#" only in the document's department (its handler's), letters with their
// case, wildcard characters as plain text.
TEST_F(Flows, BothFormsOfTheMatcherAgreeOverTheToDoView)
{
    struct Case {
        const char* tokens;
        FlowUser who;
        const char* documentDepartment;  // the handler's 上级; "" for none
        bool named;
    } cases[] = {
        {"{经理#}", user("1000001", "30001", "经理"), "30001", true},
        {"{经理#}", user("1000001", "30001", "经理"), "30002", false},
        {"{经理#}", user("1000001", "30001", "经理"), "", false},
        // Neither the approver nor the handler has a department: an empty
        // department is none, and matches nothing.
        {"{经理#}", user("1000001", "", "经理"), "", false},
        {"{经理#}", user("1000001", "{$未分配}", "经理"), "", false},
        {"{经理#}", user("1000001", "", "经理"), "30001", false},
        {"{经理$}", user("1000001", "30001", "经理"), "30002", true},
        {"{30001$}", user("1000001", "30001", "职员"), "30002", true},
        {"{1000001$}", user("1000001", "30001", "职员"), "30002", true},
        {"{20001$}{经理#}", user("1000009", "30001", "经理"), "30001", true},
        {"{Manager$}", user("1000001", "30001", "manager"), "30001", false},
        {"{MANAGER#}", user("1000001", "30001", "Manager"), "30001", false},
        {"{Manager#}", user("1000001", "30001", "Manager"), "30001", true},
        {"{e100$}", user("E100", "30001", "职员"), "30001", false},
        {"{abc$}", user("1000001", "30001", "a_c"), "30001", false},
        {"{abc$}", user("1000001", "30001", "a%"), "30001", false},
        {"{a%$}", user("1000001", "30001", "a%"), "30001", true},
        {"{{$未分配}$}", user("1000001", "", "经理"), "", true},
        {"{{$无职位}#}", user("1000001", "30001", ""), "30001", true},
        {"{{$无职位}#}", user("1000001", "30001", ""), "30002", false},
        {"{$}", user("1000001", "", ""), "", false},
    };
    int i = 0;
    for (const Case& c : cases) {
        const QString tokens = QString::fromUtf8(c.tokens);
        const QString department = QString::fromUtf8(c.documentDepartment);
        const QString number = QStringLiteral("D%1").arg(++i);
        const QString handler = QStringLiteral("H%1").arg(i);
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 上级) VALUES (?, ?, ?)"),
                               {handler, handler, department.isEmpty() ? QVariant() : QVariant(department)}));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 库单信息 (编号, 经手人, 流程, 状态, 单据类型) VALUES (?, ?, ?, 0, 1)"),
                               {number, handler, tokens}));

        EXPECT_EQ(FlowStepNamesUser(tokens, c.who, department), c.named) << c.tokens << " / " << c.documentDepartment;
        const BoundQuery condition = PendingFlowCondition(c.who);
        RecordsetObject rs;
        rs.setActiveConnection(db);
        ASSERT_TRUE(rs.open(QStringLiteral("SELECT COUNT(*) FROM 待办工作 WHERE 单据编号 = ? AND ") + condition.sql,
                            QVariantList{number} + condition.values))
            << db.firstErrorText().toStdString();
        EXPECT_EQ(rs.value(0).toInt(), c.named ? 1 : 0) << "SQL: " << c.tokens << " / " << c.documentDepartment;
    }
}
