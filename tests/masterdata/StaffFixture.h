/*
 * Sets up the staff window tests on the demo database: after the parent fixture and the
 * administrator's login, SetUp adds a second company, three departments and four staff rows,
 * stopping early if either earlier step failed fatally. Windows are opened through shown, which
 * casts to StaffWindow, processes pending events and calls activated, so each test starts from a
 * window that has loaded its data. The other helpers reach controls by their form names, drive
 * them with synthetic mouse, focus and tool bar actions, and read the grid's column 2 as staff
 * names.
 */
#pragma once
// The staff window on the demo database after the administrator's login,
// with a second company, nested departments, a department whose parent is
// missing, and staff who are present, departed, or whose 离职 is NULL.
//
//   所有公司
//     演示公司 20001: admin, 张三          仓储部 30001: 仓管员
//     分公司 20002                         销售部 30002: 李四 (departed), 王五 (离职 NULL)
//                                            门店 30003: 赵六
//     未知分类: 外包 30009 (its parent 39999 is missing)

#include "core/Globals.h"
#include "masterdata/StaffWindow.h"
#include "platform/grid/GridTestUtil.h"
#include "support/ProgramFixture.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <ostream>

class StaffFixture : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"));
        // A fatal failure in the base setup or in the login leaves no usable session, so the
        // inserts are skipped instead of failing again.
        if (HasFatalFailure())
            return;
        run(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('20002', '分公司')"));
        // 门店 nests under 销售部, which belongs to the new 分公司, while 外包 points at 39999, a number
        // with no company or department row.
        run(QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('30002', '销售部', '20002'), "
                           "('30003', '门店', '30002'), ('30009', '外包', '39999')"));
        addEmployee(QStringLiteral("1000003"), QStringLiteral("张三"), QStringLiteral("20001"), 0);
        addEmployee(QStringLiteral("1000004"), QStringLiteral("李四"), QStringLiteral("30002"), 1);
        // The empty QVariant stands for a NULL 离职, so 王五 is neither marked present (0) nor
        // departed (1).
        addEmployee(QStringLiteral("1000005"), QStringLiteral("王五"), QStringLiteral("30002"), QVariant());
        addEmployee(QStringLiteral("1000006"), QStringLiteral("赵六"), QStringLiteral("30003"), 0);
    }

    void addEmployee(const QString& code, const QString& name, const QString& unit, const QVariant& departed)
    {
        // 工号 is "9" plus the code's last five digits, so 1000003 becomes 900003; 上级 and 部门 both
        // take unit, and each added employee gets store 20001 and may log in.
        run(QStringLiteral("INSERT INTO 员工信息 (编号, 工号, 名称, 级别, 上级, 部门, 离职, 店面编号, 允许登录) "
                           "VALUES (?, ?, ?, 1, ?, ?, ?, '20001', 1)"),
            {code, QStringLiteral("9") + code.right(5), name, unit, unit, departed});
    }

    StaffWindow* openStaff() { return shown(Runtime::instance().openWindow(QStringLiteral("StaffWindow"))); }
    // The staff window as a picker of that kind, handing to callback.
    StaffWindow* openStaffPicker(StaffPickerMode mode, PickerContext::Callback callback, WindowBase* opener)
    {
        return shown(OpenStaffPicker(mode, std::move(callback), opener));
    }
    static StaffWindow* shown(WindowBase* window)
    {
        // The cast gives null when the opened window is not a StaffWindow; activated is called
        // only on a real one, after the pending events have run.
        auto* w = qobject_cast<StaffWindow*>(window);
        ProcessEvents();
        if (w)
            w->activated();
        return w;
    }

    static QTreeWidget* tree(StaffWindow* w) { return w->control<QTreeWidget>(QStringLiteral("树型框1")); }
    static QTreeWidgetItem* node(StaffWindow* w, const QString& text)
    {
        // MatchRecursive searches every level of the tree, not only the top; if several nodes
        // share the text, the first one found is used.
        const QList<QTreeWidgetItem*> found = tree(w)->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    static void selectNode(StaffWindow* w, const QString& text)
    {
        QTreeWidgetItem* item = node(w, text);
        // ASSERT_NE returns only from this helper, so a caller goes on after a missing node unless
        // it checks for a fatal failure itself.
        ASSERT_NE(item, nullptr) << text.toStdString();
        tree(w)->setCurrentItem(item);
    }
    static QLineEdit* edit(StaffWindow* w, const char* name)
    {
        return w->control<QLineEdit>(QString::fromUtf8(name));
    }
    static void press(QWidget* w)
    {
        // A press and release at (2, 2) inside the widget: one plain click, never a double-click.
        gridtest::mouse(w, QEvent::MouseButtonPress, QPoint(2, 2));
        gridtest::mouse(w, QEvent::MouseButtonRelease, QPoint(2, 2));
    }
    static void loseFocus(QWidget* w)
    {
        // The focus-out event is sent straight to the widget without moving focus, so whatever the
        // widget does on leaving runs at once.
        QFocusEvent e(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(w, &e);
    }
    static void toolbar(StaffWindow* w, const QString& caption)
    {
        // Searches every action under the form; only the first one whose caption matches is
        // triggered, and a missing caption fails the test without stopping it.
        for (QAction* a : w->form()->findChildren<QAction*>())
            if (a->text() == caption) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no tool bar command " << caption.toStdString();
    }

    // The names of the grid's data rows, in order.
    static QStringList names(StaffWindow* w)
    {
        QStringList list;
        // Row 0 is the header, so data rows start at 1.
        for (int r = 1; r < w->grid().rows(); ++r)
            list << w->grid().textMatrix(r, 2);
        return list;
    }
    static int rowOf(StaffWindow* w, const QString& name)
    {
        for (int r = 1; r < w->grid().rows(); ++r)
            if (w->grid().textMatrix(r, 2) == name)
                return r;
        return -1;
    }
    static void clickRow(StaffWindow* w, int row)
    {
        gridtest::click(w->grid().widget()->viewport(), gridtest::cellCenter(w->grid(), row, 2));
    }
    static void doubleClickRow(StaffWindow* w, int row)
    {
        gridtest::doubleClick(w->grid().widget()->viewport(), gridtest::cellCenter(w->grid(), row, 2));
    }
    static void doubleClickNode(StaffWindow* w, const QString& text)
    {
        QTreeWidgetItem* item = node(w, text);
        ASSERT_NE(item, nullptr) << text.toStdString();
        // Every ancestor is expanded first, because a node under a collapsed parent has no visible
        // rectangle to click.
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            p->setExpanded(true);
        tree(w)->scrollToItem(item);
        gridtest::doubleClick(tree(w)->viewport(), tree(w)->visualItemRect(item).center());
    }
};
