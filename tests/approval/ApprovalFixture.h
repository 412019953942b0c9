/*
 * Sets up a database per test for approval flows. SetUp writes five employees, one supplier, four
 * goods and the draft master rows, seeds 100 each of G1 and G2 in batch B1 of the source
 * warehouse, and logs the clerk in. bindFlow writes a flow's steps and binds it to the clerk's
 * department. pending binds a fresh flow and stores a draft under it, so the returned number waits
 * at the first step. The read helpers let tests compare stock, header fields and log counts before
 * and after approval.
 */
#pragma once
// Stored documents waiting for approval, and the people of their flows: a
// clerk who saves them and approvers named by number, department and
// position, with the goods and the stock the documents move.

#include "support/DocumentDrafts.h"
#include "support/ProgramFixture.h"

#include "core/Globals.h"
#include "core/Stock.h"
#include "documents/DocumentSave.h"

#include <vector>

namespace approvaltest {

// The company of every seeded stock row, of the clerk's authorship and of the logged-in user.
inline const QString kCompany = QStringLiteral("20001");
inline const QString kSource = drafttest::kDraftSource;
inline const QString kTarget = drafttest::kDraftTarget;
inline const QString kSales = QStringLiteral("30001");  // the clerk's department
// Same code as the department of kOtherManager and kDirector.
inline const QString kBoard = QStringLiteral("30002");
// Stock of G1 and G2 in batch B1 of the source warehouse before each test.
constexpr double kSeed = 100;

// Raw UTF-8 literals; every use converts them with QString::fromUtf8.
struct Person {
    const char* code;
    const char* name;
    const char* department;
    const char* position;
};
// The clerk saves; the others approve.
inline const Person kClerk{"1000001", "张三", "30001", "职员"};
inline const Person kManager{"1000002", "李四", "30001", "经理"};      // "{经理#}" of the clerk's department
inline const Person kOtherManager{"1000003", "王五", "30002", "经理"};  // a manager of another department
inline const Person kDirector{"1000004", "赵六", "30002", "总经理"};
// In a third department, 30003, with no manager position.
inline const Person kNobody{"1000005", "钱七", "30003", "职员"};

// Carries code, department and position; the person's name is not part of a FlowUser.
inline FlowUser flowUser(const Person& p)
{
    return {QString::fromUtf8(p.code), QString::fromUtf8(p.department), QString::fromUtf8(p.position)};
}
inline DocumentAuthor authorOf(const Person& p) { return {flowUser(p), kCompany}; }

using drafttest::draftOf;
using drafttest::line;

class ApprovalTest : public ProgramConnectionTest {
protected:
    // The base SetUp must run first. A fatal failure there returns at once so no inserts run
    // without a working connection.
    void SetUp() override
    {
        ProgramConnectionTest::SetUp();
        if (HasFatalFailure())
            return;
        // Every person starts with rights "1$2"; grant replaces that text for one person.
        for (const Person* p : {&kClerk, &kManager, &kOtherManager, &kDirector, &kNobody})
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 上级, 职位, 权限) VALUES (?, ?, ?, ?, ?)"),
                                   {QString::fromUtf8(p->code), QString::fromUtf8(p->name),
                                    QString::fromUtf8(p->department), QString::fromUtf8(p->position),
                                    QStringLiteral("1$2")}))
                << db.firstErrorText().toStdString();
        // The drafts' party.
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 供应商信息 (编号, 名称, 上级, 级别) VALUES "
                                              "('150001', '华东五金', '0', 1)")))
            << db.firstErrorText().toStdString();
        // G9 gets the name 成品 through goodsName's fallback.
        for (const char* goods : {"G1", "G2", "G3", "G9"})
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 级别) VALUES (?, ?, 1)"),
                                   {QString::fromUtf8(goods), goodsName(goods)}))
                << db.firstErrorText().toStdString();
        QString error;
        ASSERT_TRUE(drafttest::addDraftMasterRows(db, &error)) << error.toStdString();
        seed(kSource, "G1", "B1", kSeed);
        seed(kSource, "G2", "B1", kSeed);
        // Sets the globals, so code that reads gCurrentUser during a test sees the clerk until
        // logIn is called again.
        logIn(kClerk);
    }

    // Any code other than G1, G2 or G3 maps to 成品, e.g. G9.
    static QString goodsName(const char* goods)
    {
        const QString g = QString::fromUtf8(goods);
        return g == "G1" ? QStringLiteral("甲") : g == "G2" ? QStringLiteral("乙") : g == "G3" ? QStringLiteral("丙")
                                                                                              : QStringLiteral("成品");
    }

    void logIn(const Person& p)
    {
        // Only the codes and the position come from the Person; the department and company names
        // are fixed texts.
        gCurrentUser.Employee = {QString::fromUtf8(p.code), QString::fromUtf8(p.name)};
        gCurrentUser.Department = {QString::fromUtf8(p.department), QStringLiteral("部门")};
        gCurrentUser.Position = QString::fromUtf8(p.position);
        gCurrentUser.Company = {kCompany, QStringLiteral("演示公司")};
    }
    // Replaces the whole 权限 text. A failed assertion returns from this helper only, and the
    // calling test keeps running.
    void grant(const Person& p, const QString& rights)
    {
        ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 员工信息 SET 权限 = ? WHERE 编号 = ?"),
                               {rights, QString::fromUtf8(p.code)}));
    }

    void seed(const QString& warehouse, const char* goods, const char* batch, double quantity)
    {
        // Posts the quantity into the batch through UpdateStock and requires StockPosted; a
        // failure here also ends only this helper.
        ASSERT_EQ(UpdateStock(db, QStringLiteral("IN"), kCompany, warehouse, QString::fromUtf8(goods),
                              QString::fromUtf8(batch), quantity, 1),
                  StockPosted)
            << db.firstErrorText().toStdString();
    }
    double stock(const QString& warehouse, const char* goods, const char* batch)
    {
        return value(QStringLiteral("SELECT 数量 FROM 库存信息 WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? "
                                    "AND 发票号 = ?"),
                     {kCompany, warehouse, QString::fromUtf8(goods), QString::fromUtf8(batch)})
            .toDouble();
    }
    // Every batch a test's documents may touch, to compare before and after.
    std::vector<double> allStock()
    {
        // Two warehouses times four goods times four batches give 32 values in a fixed order, so
        // two snapshots compare element by element; the empty batch text is one of them.
        std::vector<double> held;
        for (const QString& w : {kSource, kTarget})
            for (const char* g : {"G1", "G2", "G3", "G9"})
                for (const char* b : {"B1", "", "INV1", "XSD001"})
                    held.push_back(stock(w, g, b));
        return held;
    }

    QVariant header(const QString& number, const char* column)
    {
        // The column name is spliced into the SQL text, not bound, so callers pass a literal
        // column name.
        return value(QStringLiteral("SELECT %1 FROM 库单信息 WHERE 编号 = ?").arg(QString::fromUtf8(column)), {number});
    }
    int count(const QString& sql, const QVariantList& values = {}) { return value(sql, values).toInt(); }
    // Counts only the log lines whose event text equals event exactly.
    int logLines(const QString& event)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 = ?"), {event});
    }

    // A named flow with these steps (first step first), bound to the
    // clerk's department for the kind's key.
    void bindFlow(DocumentKind kind, const QString& flow, const QStringList& steps)
    {
        // Step rows are numbered from m_steps, pre-incremented, so the first is LCKZ1. Each row
        // stores its token text as the approver code, and all rows share the flow type.
        for (const QString& tokens : steps)
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 流程控制 (编号, 名称, 审批员编号, 新流程类型) VALUES (?, ?, ?, ?)"),
                                   {QStringLiteral("LCKZ%1").arg(++m_steps), QStringLiteral("流程"), tokens, flow}))
                << db.firstErrorText().toStdString();
        const DocumentKindInfo& info = DocumentKindInfoOf(kind);
        // Every kind keyed by operation shares key 101; other kinds use their own kind code.
        const int key = info.flowKey == FlowKey::Operation ? 101 : KindCode(kind);
        // Deleting first leaves one binding per department and key, so a later bindFlow for the
        // same key replaces the earlier flow.
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 流程绑定 WHERE 部门编号 = ? AND 单据类型 = ?"), {kSales, key}));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES (?, ?, ?)"),
                               {flow, kSales, key}))
            << db.firstErrorText().toStdString();
    }

    // The clerk stores the draft; it waits for approval when a flow is bound.
    void store(const DocumentDraft& draft, bool pending = true)
    {
        const DocumentSaveResult result = StoreDocument(db, draft, authorOf(kClerk));
        ASSERT_TRUE(result.stored) << result.message.toStdString();
        ASSERT_EQ(result.pending, pending);
    }
    // A document of the kind waiting at the first of these steps.
    QString pending(DocumentKind kind, const QStringList& steps, std::vector<DocumentLine> lines = {})
    {
        // For example, a test's second call yields DOC2 bound to flow F2, and its step numbers
        // continue after those of the first call.
        const QString number = QStringLiteral("DOC%1").arg(++m_documents);
        bindFlow(kind, QStringLiteral("F%1").arg(m_documents), steps);
        store(draftOf(kind, number, std::move(lines)));
        return number;
    }

    // Both start at zero in each test, because the test framework builds a new fixture object for
    // every test.
    int m_steps = 0;
    int m_documents = 0;
};

}  // namespace approvaltest
