#pragma once
// The loan tests' fixture: the demo database without its assets, the
// administrator logged in, the program's clock on 2026-12-13 09:30, and
// three assets of the demo goods: GDZC2026000001 (无线鼠标 M185, 3 of
// them at 79, used by 仓管员 in 仓储部, 闲置, with an accessory),
// GDZC2026000002 (键盘, 1, used by the company as a whole) and the cleared
// GDZC2026000003 (订书机, 2, 状态 3).

#include "masterdata/MasterDataTest.h"
#include "masterdata/StaffWindow.h"

#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>

namespace loantest {

inline const QDate kToday(2026, 12, 13);
inline const QString kMouse = QStringLiteral("GDZC2026000001");
inline const QString kKeyboard = QStringLiteral("GDZC2026000002");
inline const QString kCleared = QStringLiteral("GDZC2026000003");

class AssetLoanTest : public MasterDataTest {
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        if (HasFatalFailure())
            return;
        driver.setNow(QDateTime(kToday, QTime(9, 30)));
        const QString asset = QStringLiteral(
            "INSERT INTO 固定资产 (资产编号, 公司编号, 状态, 物品编号, 资产规格, 供应商, 出厂日期, 资产数量, 资产单价, 资产总价, "
            "使用部门编号, 存放地点编号, 使用人编号, 使用情况编号, 入帐日期, 过保日期, 备注) "
            "VALUES (?, '20001', ?, ?, ?, ?, ?, ?, ?, ?, ?, '80001', ?, '50002', ?, ?, ?)");
        const QVariant none;
        run(asset, {kMouse, 1, "13000006", "M185", "华东五金有限公司", QDate(2025, 10, 1), 3, 79, 237, "30001",
                    "1000002", QDate(2026, 1, 5), QDate(2027, 1, 5), "收发台"});
        run(asset, {kKeyboard, 1, "13000007", "K120", none, none, 1, 99, 99, "20001", none, none, none, none});
        run(asset, {kCleared, 3, "BG13000005", "12号", none, none, 2, 18, 36, "30001", none, none, none, none});
        run(QStringLiteral("INSERT INTO 附属设备 (编号, 主资产编号, 物品编号, 入帐日期, 数量, 单价, 备注) "
                           "VALUES ('FSZC0000000001', ?, 'BG13000004', ?, 2, 2.5, '配笔')"),
            {kMouse, QDate(2026, 1, 5)});
    }


    // A loan as stored; lent and planned as dates (planned may be null).
    void insertLoan(const QString& number, const QString& asset, const QVariant& lent, double quantity,
                    int returned = 0, const QVariant& planned = QVariant(),
                    const QString& borrower = QStringLiteral("借用人"))
    {
        run(QStringLiteral("INSERT INTO 资产借还信息 (编号, 资产编号, 借出日期, 借出部门, 借出人, 拟还日期, 借用部门, 借用数量, "
                           "借用人, 借出备注, 已还数量, 是否归还) VALUES (?, ?, ?, '仓储部', '仓管员', ?, '演示公司', ?, ?, "
                           "'借出备注', ?, ?)"),
            {number, asset, lent, planned, quantity, borrower, returned ? quantity : 0.0, returned});
    }

    // Opens a movement window with the hand-over as the opener gives it and
    // activates it, as showing it does.
    template <class W>
    W* openActivated(const QString& name)
    {
        auto* w = qobject_cast<W*>(rt.openWindow(name));
        if (w)
            w->activated();
        ProcessEvents();
        return w;
    }

    // Picks, in the staff picker just opened, the employee of that name;
    // or, with unit, the company or department of that name.
    void pickInStaffWindow(const QString& name, bool unit = false)
    {
        auto* staff = qobject_cast<StaffWindow*>(rt.findWindow(QStringLiteral("StaffWindow")));
        ASSERT_NE(staff, nullptr);
        staff->activated();
        ProcessEvents();
        auto* tree = staff->control<QTreeWidget>(QStringLiteral("树型框1"));
        if (unit) {
            QTreeWidgetItem* item = findNode(tree, name);
            ASSERT_NE(item, nullptr) << name.toStdString();
            emit tree->itemDoubleClicked(item, 0);
            ProcessEvents();
            return;
        }
        tree->setCurrentItem(tree->topLevelItem(0));
        ProcessEvents();
        int row = -1;
        for (int r = 1; r < staff->grid().rows(); ++r)
            for (int c = 0; c < staff->grid().cols(); ++c)
                if (staff->grid().textMatrix(r, c) == name)
                    row = r;
        ASSERT_GT(row, 0) << name.toStdString();
        doubleClickRow(staff->grid(), row);
        ProcessEvents();
    }

    // Runs work and tells whether a message box showed while the program's
    // connection held a transaction open.
    template <class F>
    bool spokeInTransaction(F work)
    {
        struct Watch : RuntimeServices {
            TestDriver& driver;
            bool seen = false;
            explicit Watch(TestDriver& d) : driver(d) {}
            int messageBox(const QString& text, const QString& title, int style) override
            {
                seen = seen || gConnection.inTransaction();
                return driver.messageBox(text, title, style);
            }
        } watch(driver);
        rt.setServices(&watch);
        work();
        rt.setServices(&driver);
        return watch.seen;
    }


    // Types the quantity into its box and presses 保存; the one message the
    // save shows, which must not show while a transaction is open.
    QString saveWithQuantity(WindowBase* w, const char* box, const QString& quantity)
    {
        edit(w, box)->setText(quantity);
        driver.messages.clear();
        driver.answerMessages({IDOK});
        EXPECT_FALSE(spokeInTransaction([&] { click(w, "Button_保存"); }));
        return driver.messageTexts().value(0);
    }

    QString loanField(const QString& number, const QString& column)
    {
        return scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM 资产借还信息 WHERE 编号 = ?"), {number});
    }
};

}  // namespace loantest
