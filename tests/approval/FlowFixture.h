#pragma once
// The flow windows on the demo database after the administrator's login,
// with no flow stored, no document waiting, and this organisation:
//
//   公司部门
//     演示公司 20001                 仓储部 30001: 仓管员 1000002 (仓管员), 王五 1000005 (经理)
//                                    销售部 30002: 张三 1000003 (经理), 李四 1000004 (departed)
//                                      门店 30003
//
// The clock stands at 2026-12-12, so numbers carry "20261212".

#include "approval/ApproverPickerWindow.h"
#include "core/Globals.h"
#include "support/ProgramFixture.h"
#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <ostream>

class FlowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        driver.setNow(QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
        connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"));
        if (HasFatalFailure())
            return;
        run(QStringLiteral("DELETE FROM 流程控制"));
        run(QStringLiteral("DELETE FROM 流程绑定"));
        run(QStringLiteral("DELETE FROM 库房明细 WHERE 单据编号 IN (SELECT 编号 FROM 库单信息 WHERE 状态 = 0)"));
        run(QStringLiteral("DELETE FROM 库单信息 WHERE 状态 = 0"));
        run(QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('30002', '销售部', '20001'), "
                            "('30003', '门店', '30002')"));
        addEmployee("1000003", "张三", "30002", "经理", 0);
        addEmployee("1000004", "李四", "30002", "经理", 1);
        addEmployee("1000005", "王五", "30001", "经理", 0);
    }

    void addEmployee(const char* code, const char* name, const char* unit, const char* position, int departed)
    {
        run(QStringLiteral("INSERT INTO 员工信息 (编号, 工号, 名称, 级别, 上级, 部门, 职位, 离职, 店面编号, 允许登录) "
                            "VALUES (?, ?, ?, 1, ?, ?, ?, ?, '20001', 1)"),
             {QString::fromUtf8(code), QString::fromUtf8(code).right(6), QString::fromUtf8(name), QString::fromUtf8(unit),
              QString::fromUtf8(unit), QString::fromUtf8(position), departed});
    }
    // The administrator without the right to change flows.
    void withoutFlowRight()
    {
        run(QStringLiteral("UPDATE 员工信息 SET 权限 = '$1$27$' WHERE 编号 = ?"), {gCurrentUser.Employee.code});
    }
    // A document waiting for approval.
    void addPendingDocument(int kind, const QString& flowType)
    {
        run(QStringLiteral("INSERT INTO 库单信息 (编号, 单据类型, 状态, 流程类型) VALUES (?, ?, 0, ?)"),
             {QStringLiteral("WAIT%1").arg(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息"))), kind, flowType});
    }
    // A stored named flow: one step per token text, bound as given.
    void addNamedFlow(const QString& type, const QString& name, const QStringList& tokens,
                      const QList<QPair<QString, int>>& bindings)
    {
        int n = 0;
        for (const QString& t : tokens)
            run(QStringLiteral("INSERT INTO 流程控制 (名称, 编号, 审批员名称, 审批员编号, 新流程类型) VALUES (?, ?, ?, ?, ?)"),
                 {name, type + QStringLiteral("-%1").arg(++n), QStringLiteral("[") + t + QStringLiteral("]"), t, type});
        for (const auto& b : bindings)
            run(QStringLiteral("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES (?, ?, ?)"),
                 {type, b.first, b.second});
    }

    // Every row of the query, each as its texts.
    QList<QStringList> rows(const QString& sql, const QVariantList& values = {})
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(sql, values)) << sql.toStdString() << ": " << db.firstErrorText().toStdString();
        QList<QStringList> out;
        for (const QVariantList& row : rs.rows()) {
            QStringList texts;
            for (const QVariant& v : row)
                texts << VariantToText(v);
            out << texts;
        }
        return out;
    }
    // The system log's lines about flows, oldest first.
    QStringList flowLogLines()
    {
        QStringList lines;
        for (const QStringList& row : rows(QStringLiteral("SELECT 操作事件 FROM 系统日志 ORDER BY ID")))
            if (row.value(0).contains(QStringLiteral("流程")))
                lines << row.value(0);
        return lines;
    }

    static QTreeWidgetItem* node(QTreeWidget* tree, const QString& text)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        ADD_FAILURE() << "no node " << text.toStdString();
        return nullptr;
    }
    static void tick(QTreeWidget* tree, const QString& text)
    {
        if (QTreeWidgetItem* item = node(tree, text))
            item->setCheckState(0, Qt::Checked);
    }
    // Ticks a grid row found by its text in column col (column 0 or the given tick column).
    static void tickRow(GridObject& grid, int col, const QString& text, int tickCol = 0)
    {
        for (int row = 1; row < grid.rows(); ++row)
            if (grid.textMatrix(row, col) == text) {
                grid.setValue(row, tickCol, -1);
                return;
            }
        ADD_FAILURE() << "no row " << text.toStdString();
    }
    static void click(WindowBase* w, const char* button)
    {
        QPushButton* b = w->control<QPushButton>(QString::fromUtf8(button));
        ASSERT_NE(b, nullptr);
        b->click();
    }

    // What the approver picker hands back when act has ticked its choice.
    using PickerAct = std::function<void(ApproverPickerWindow*)>;
    void answerPicker(PickerAct act)
    {
        driver.onModal(QStringLiteral("ApproverPickerWindow"), [act](WindowBase* w) {
            auto* picker = qobject_cast<ApproverPickerWindow*>(w);
            ASSERT_NE(picker, nullptr);
            act(picker);
            picker->control<QPushButton>(QStringLiteral("Button_保存设置"))->click();
        });
    }
};
