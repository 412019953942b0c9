#pragma once
// The fixture of the asset movement tests: the demo database with two
// companies and their departments, two warehouses, the goods 笔记本 and
// three assets, the administrator logged in; openers that hand an asset to
// a movement window as the asset main window does; and what the tests read
// back.
//
//   company 20001 演示公司: 仓储部 30001 (仓管员 1000002), 财务部 30002
//   company 20002 二公司:   二部 30003 (二部员工 1000003)
//   warehouses 80001 主仓库, 80002 分仓库; usage 50001 在用, 50002 闲置
//   M1: 笔记本, 2 × 10 = 20, 仓储部 / 仓管员 / 主仓库 / 在用, on the books,
//       two accessories
//   M2: 笔记本 kept by the company 演示公司 itself, no user, no place, 闲置
//   M3: 笔记本, already cleared (状态 3)

#include "assets/AssetForm.h"
#include "assets/AssetHandOver.h"
#include "assets/AssetMainWindow.h"
#include "core/Globals.h"
#include "masterdata/StaffWindow.h"
#include "masterdata/MasterDataTest.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

class AssetMovementTest : public MasterDataTest {
protected:
    static inline const QDate kToday{2026, 12, 13};

    void SetUp() override
    {
        MasterDataTest::SetUp();
        if (HasFatalFailure())
            return;
        const QString asset = QStringLiteral(
            "INSERT INTO 固定资产(资产编号,公司编号,状态,登记人员编号,物品编号,资产规格,供应商,出厂日期,资产数量,资产单价,"
            "资产总价,使用部门编号,存放地点编号,使用人编号,使用情况编号,资产来源,入帐日期,过保日期,备注) "
            "VALUES(?,?,?,'1000001','9601','X1','华东五金',?,2,10,20,?,?,?,?,'70001',?,?,?)");
        const QVariant none;
        const std::initializer_list<std::pair<QString, QVariantList>> rows = {
            {QStringLiteral("INSERT INTO 公司信息(编号,名称) VALUES('20002','二公司')"), {}},
            {QStringLiteral("INSERT INTO 部门信息(编号,名称,上级) VALUES('30002','财务部','20001')"), {}},
            {QStringLiteral("INSERT INTO 部门信息(编号,名称,上级) VALUES('30003','二部','20002')"), {}},
            {QStringLiteral("INSERT INTO 仓库信息(编号,名称) VALUES('80002','分仓库')"), {}},
            {QStringLiteral("INSERT INTO 员工信息(编号,名称,级别,上级,店面编号,离职) "
                            "VALUES('1000003','二部员工',1,'30003','20002',0)"),
             {}},
            {QStringLiteral("INSERT INTO 商品信息(编号,名称,级别,上级,单位,规格) VALUES('9601','笔记本',1,'13000002','台','T14')"),
             {}},
            {QStringLiteral("INSERT INTO 商品信息(编号,名称,级别,上级,单位,规格) VALUES('9602','扩展坞',1,'13000002','个','D1')"),
             {}},
            {asset,
             {"M1", "20001", 1, QDate(2025, 1, 2), "30001", "80001", "1000002", "50001", QDate(2025, 2, 3),
              QDate(2027, 1, 2), "旧备注"}},
            {asset, {"M2", "20001", 0, none, "20001", none, none, "50002", none, none, none}},
            {asset, {"M3", "20001", 3, none, "30001", "80001", none, "50001", none, none, none}},
            {QStringLiteral("INSERT INTO 附属设备(编号,主资产编号,物品编号,入帐日期,数量,单价,备注,过保日期) "
                            "VALUES('F1','M1','9602',?,1,120,'随机',?)"),
             {QDate(2025, 2, 3), QDate(2026, 2, 3)}},
            {QStringLiteral("INSERT INTO 附属设备(编号,主资产编号,物品编号,入帐日期,数量,单价,备注,过保日期) "
                            "VALUES('F2','M1','9602',?,2,80.5,NULL,NULL)"),
             {QDate(2025, 3, 4)}},
            {QStringLiteral("INSERT INTO 资产查看权限(部门编号,员工编号) VALUES('20001','1000001')"), {}},
            {QStringLiteral("INSERT INTO 资产查看权限(部门编号,员工编号) VALUES('30001','1000001')"), {}},
        };
        for (const auto& [sql, values] : rows)
            run(sql, values);
        driver.setNow(QDateTime(kToday, QTime(9, 30)));
    }


    // Opens a movement window for the asset as the asset main window does
    // (number, name and list row handed over), and activates it.
    WindowBase* openFor(const QString& window, const QString& number, const QString& name = QStringLiteral("笔记本"),
                        int row = 1)
    {
        AssetHandOver& h = rt.handOver<AssetHandOver>();
        h.assetNumber = number;
        h.assetName = name;
        h.assetListRow = row;
        WindowBase* w = rt.openWindow(window);
        if (w)
            w->activated();
        ProcessEvents();
        return w;
    }

    // A box that shows a record: its tag and its text.
    static void setBox(WindowBase* w, const char* name, const QString& tag, const QString& text)
    {
        SetControlTag(edit(w, name), tag);
        edit(w, name)->setText(text);
    }
    static QString box(WindowBase* w, const char* name)
    {
        return ControlTag(edit(w, name)) + QLatin1Char('|') + edit(w, name)->text();
    }
    static void chooseByText(QComboBox* c, const QString& text) { c->setCurrentIndex(c->findText(text)); }

    // Shows the tab as the user does.
    static void showTab(WindowBase* w, const QString& caption)
    {
        auto* tabs = w->control<QTabWidget>(QStringLiteral("资产信息夹"));
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == caption)
                tabs->setCurrentIndex(i);
        ProcessEvents();
    }

    // The open staff window, activated as it is when it comes up.
    StaffWindow* staffPicker()
    {
        auto* staff = qobject_cast<StaffWindow*>(rt.findWindow(QStringLiteral("StaffWindow")));
        if (staff) {
            staff->activated();
            ProcessEvents();
        }
        return staff;
    }
    // Picks the employee of that name in the open staff picker.
    void pickEmployee(const QString& name)
    {
        StaffWindow* staff = staffPicker();
        ASSERT_NE(staff, nullptr);
        // The whole organisation lists every employee.
        auto* tree = staff->control<QTreeWidget>(QStringLiteral("树型框1"));
        tree->setCurrentItem(tree->topLevelItem(0));
        ProcessEvents();
        GridObject& grid = staff->grid();
        int row = -1;
        for (int r = 1; r < grid.rows(); ++r)
            for (int c = 0; c < grid.cols(); ++c)
                if (grid.textMatrix(r, c) == name)
                    row = r;
        ASSERT_GT(row, 0) << name.toStdString();
        grid.showCell(row, 1);
        doubleClickRow(grid, row);
        ProcessEvents();
    }
    // Picks the company or department of that name in the open organisation picker.
    void pickUnit(const QString& name)
    {
        StaffWindow* staff = staffPicker();
        ASSERT_NE(staff, nullptr);
        auto* tree = staff->control<QTreeWidget>(QStringLiteral("树型框1"));
        QTreeWidgetItem* found = findNode(tree, name);
        ASSERT_NE(found, nullptr) << name.toStdString();
        emit tree->itemDoubleClicked(found, 0);
        ProcessEvents();
    }

    // An asset's column as text.
    QString assetField(const QString& column, const QString& number = QStringLiteral("M1"))
    {
        return scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM 固定资产 WHERE 资产编号 = ?"), {number});
    }
    int rowsOf(const QString& table) { return count(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table); }

    // Makes statements on a table fail (the table is renamed away).
    void breakTable(const QString& table)
    {
        run(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" RENAME TO ") + table + QStringLiteral("_gone"));
    }
};
