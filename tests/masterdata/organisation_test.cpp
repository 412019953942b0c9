// Companies and departments: the tool bar commands of the staff window with
// their dialogs, and the company list of 设置公司.
#include "StaffFixture.h"

#include "core/DataAccess.h"

#include <functional>

namespace {

// StaffFixture supplies openStaff, selectNode, toolbar, node, tree, edit, run, scalar, count and
// driver. The helpers below drive the organisation dialogs through them.
class OrganisationTest : public StaffFixture {
protected:
    // Queues the dialog's handler: types the name and presses the button.
    void answerDialog(const QString& window, const QString& name, const QString& button = QStringLiteral("按钮1"),
                      QString* shown = nullptr)
    {
        // The handler runs when a modal window of that class opens. name and button are copied
        // into it. shown must outlive the dialog, and it gets the box's starting text and label
        // 标签2 joined by '|'. For example, "|公司名:" means an empty box with the company label.
        driver.onModal(window, [=](WindowBase* w) {
            auto* box = w->control<QLineEdit>(QStringLiteral("编辑框1"));
            if (shown)
                *shown = box->text() + QLatin1Char('|') + w->control<QLabel>(QStringLiteral("标签2"))->text();
            box->setText(name);
            w->control<QPushButton>(button)->click();
            // Closing here lets the toolbar call return even when the pressed button left the
            // dialog open.
            if (!w->isClosed())
                w->close();
        });
    }
    // Like the tree dump in the other file, but with names only and no codes.
    QString dump(QTreeWidgetItem* item)
    {
        QString text = item->text(0);
        QStringList children;
        for (int i = 0; i < item->childCount(); ++i)
            children << dump(item->child(i));
        return children.isEmpty() ? text : text + QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // The root is the first top-level item of the staff tree.
    QString treeOf(StaffWindow* w) { return dump(tree(w)->topLevelItem(0)); }
    // Counts log rows whose event equals the text exactly.
    int logged(const QString& event)
    {
        return count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 = ?"), {event});
    }
};

TEST_F(OrganisationTest, AddingACompanyAndADepartment)
{
    StaffWindow* w = openStaff();
    QString shown;
    selectNode(w, QStringLiteral("所有公司"));
    // The name holds a quote, commas and a percent sign, so the stored name and the log line show
    // it kept verbatim.
    answerDialog(QStringLiteral("AddCompanyDepartmentWindow"), QStringLiteral("新'公司,,%"), QStringLiteral("按钮1"),
                 &shown);
    toolbar(w, QStringLiteral("添加部门"));
    // With the root selected, the dialog opens empty with the company label.
    EXPECT_EQ(shown, QStringLiteral("|公司名:"));
    const QString company = scalar(QStringLiteral("SELECT 编号 FROM 公司信息 WHERE 名称 = ?"), {QStringLiteral("新'公司,,%")});
    // The new company code has five characters and starts with 2, like 20001 and 20002.
    EXPECT_EQ(company.size(), 5);
    EXPECT_TRUE(company.startsWith(QLatin1Char('2')));
    EXPECT_EQ(logged(QStringLiteral("添加了新的公司:新'公司,,%")), 1);

    selectNode(w, QStringLiteral("门店"));
    // With department 门店 selected, the same command adds a department under it and shows the
    // department label.
    answerDialog(QStringLiteral("AddCompanyDepartmentWindow"), QStringLiteral("柜台"), QStringLiteral("按钮1"), &shown);
    toolbar(w, QStringLiteral("添加部门"));
    EXPECT_EQ(shown, QStringLiteral("|部门名:"));
    // 30003 is the code of 门店.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 上级 FROM 部门信息 WHERE 名称 = '柜台'")), QStringLiteral("30003"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT 编号 FROM 部门信息 WHERE 名称 = '柜台'")).startsWith(QLatin1Char('3')));
    // New nodes in place: the company before the group without parents.
    EXPECT_EQ(treeOf(w), QStringLiteral("所有公司(演示公司(仓储部),分公司(销售部(门店(柜台))),新'公司,,%,未知分类(外包))"));
    // The new tree node carries the stored code, not just the name.
    EXPECT_EQ(node(w, QStringLiteral("柜台"))->data(0, Qt::UserRole).toString(),
              scalar(QStringLiteral("SELECT 编号 FROM 部门信息 WHERE 名称 = '柜台'")));

    // An empty name, or 关闭, adds nothing.
    const int before = count(QStringLiteral("SELECT COUNT(*) AS n FROM 部门信息"));
    // This uses an empty name with 按钮1. The next call uses 按钮2.
    answerDialog(QStringLiteral("AddCompanyDepartmentWindow"), QString());
    toolbar(w, QStringLiteral("添加部门"));
    answerDialog(QStringLiteral("AddCompanyDepartmentWindow"), QStringLiteral("不要"), QStringLiteral("按钮2"));
    toolbar(w, QStringLiteral("添加部门"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 部门信息")), before);
}

// Another desk deleted the department after the tree was read: a
// department or an employee added under it is refused in the words of a
// unit gone (information icon), and nothing is stored or logged.
TEST_F(OrganisationTest, WhatIsAddedUnderADepartmentDeletedMeanwhileIsRefused)
{
    // The window reads the tree before the row is deleted, so 门店 is still shown.
    StaffWindow* w = openStaff();
    run(QStringLiteral("DELETE FROM 部门信息 WHERE 编号 = '30003'"));  // 门店
    // Each case gives a description, the action, and a query counting what the action would have
    // stored.
    const struct {
        const char* what;
        std::function<void()> add;
        const char* stored;  // counts what it would have stored
    } cases[] = {
        {"a department",
         [&] {
             answerDialog(QStringLiteral("AddCompanyDepartmentWindow"), QStringLiteral("柜台"));
             toolbar(w, QStringLiteral("添加部门"));
         },
         "SELECT COUNT(*) AS n FROM 部门信息 WHERE 名称 = '柜台'"},
        {"an employee",
         [&] {
             toolbar(w, QStringLiteral("添加员工"));
             edit(w, "Edit_工号")->setText(QStringLiteral("200001"));
             edit(w, "Edit_姓名")->setText(QStringLiteral("钱七"));
             w->control<QPushButton>(QStringLiteral("Button_保存"))->click();
         },
         "SELECT COUNT(*) AS n FROM 员工信息 WHERE 名称 = '钱七'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the stale 门店 node and a fresh message queue holding one OK answer.
        selectNode(w, QStringLiteral("门店"));
        driver.messages.clear();
        driver.answerMessages({IDOK});
        c.add();
        // Exactly one box is shown, so the refusal comes before any other message.
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_EQ(driver.messages[0].text, QStringLiteral("所选的公司或部门已不存在，请刷新后重新选择！"));
        EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);
        EXPECT_EQ(count(QString::fromUtf8(c.stored)), 0);
    }
    // Neither refused action wrote a log line.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 LIKE '添加了新%'")), 0);
}

TEST_F(OrganisationTest, TheGroupWithoutParentsTakesNoChildrenAndNoNewName)
{
    // 区域 sits under company 20001 and gets the child 小组, so it has a subordinate department but no
    // staff.
    run(QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('30005', '区域', '20001'), ('30006', '小组', '30005')"));
    StaffWindow* w = openStaff();
    const struct {
        const char* node;
        const char* command;
        const char* message;
    } cases[] = {
        {"未知分类", "添加部门", "本分类不能添加子类！"},
        {"外包", "添加部门", "本分类不能添加子类！"},
        {"未知分类", "修改部门", "本分类不能修改子类！"},
        {"外包", "修改部门", "本分类不能修改子类！"},
        {"所有公司", "修改部门", "请先选择想修改的公司或部门"},
        {"未知分类", "删除部门", "该分类不能删除！请重新选择。"},
        {"所有公司", "删除部门", "该分类不能删除！请重新选择。"},
        {"演示公司", "删除部门", "公司不能在这里删除，请在“设置公司”中删除！"},
        {"仓储部", "删除部门", "该分类下仍有员人不允许删除！请重新选择。"},
        {"销售部", "删除部门", "该分类下仍有员人不允许删除！请重新选择。"},  // departed staff count
        {"区域", "删除部门", "该分类下仍有下级部门不允许删除！请重新选择。"},
        {"所有公司", "添加员工", "请选择公司!"},
    };
    // Every pair is refused with exactly one message. The counts after the loop show nothing was
    // stored.
    for (const auto& c : cases) {
        selectNode(w, QString::fromUtf8(c.node));
        driver.messages.clear();
        driver.answerMessages({IDOK});
        toolbar(w, QString::fromUtf8(c.command));
        EXPECT_EQ(driver.messageTexts(), QStringList{QString::fromUtf8(c.message)}) << c.node << " " << c.command;
    }
    // No case opened a dialog, so every check runs before the dialog would appear.
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
    // Six is the number of departments after the two inserts above, so none were added or deleted.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 部门信息")), 6);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 公司信息")), 2);
}

TEST_F(OrganisationTest, RenamingADepartmentAndACompany)
{
    StaffWindow* w = openStaff();
    QString shown;
    selectNode(w, QStringLiteral("门店"));
    // The new name contains a quote.
    answerDialog(QStringLiteral("RenameDepartmentWindow"), QStringLiteral("旗舰店'"), QStringLiteral("按钮1"), &shown);
    toolbar(w, QStringLiteral("修改部门"));
    // The box is prefilled with the current name.
    EXPECT_EQ(shown, QStringLiteral("门店|部门名:"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 FROM 部门信息 WHERE 编号 = '30003'")), QStringLiteral("旗舰店'"));
    // The node keeps code 30003, so it was renamed in place.
    EXPECT_EQ(node(w, QStringLiteral("旗舰店'"))->data(0, Qt::UserRole).toString(), QStringLiteral("30003"));
    // The log line holds the old name, "->", and the new name.
    EXPECT_EQ(logged(QStringLiteral("修改部门信息门店->旗舰店'")), 1);

    selectNode(w, QStringLiteral("分公司"));
    // Selecting a company opens RenameCompanyWindow instead.
    answerDialog(QStringLiteral("RenameCompanyWindow"), QStringLiteral("南方公司"), QStringLiteral("按钮1"), &shown);
    toolbar(w, QStringLiteral("修改部门"));
    EXPECT_EQ(shown, QStringLiteral("分公司|公司名:"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 FROM 公司信息 WHERE 编号 = '20002'")), QStringLiteral("南方公司"));
    EXPECT_NE(node(w, QStringLiteral("南方公司")), nullptr);
    // Here the log line carries only the new name.
    EXPECT_EQ(logged(QStringLiteral("修改公司名称:南方公司")), 1);
}

TEST_F(OrganisationTest, AFailedRenameKeepsTheDialogOpen)
{
    StaffWindow* w = openStaff();
    selectNode(w, QStringLiteral("门店"));
    // The row is deleted after the node was selected.
    run(QStringLiteral("DELETE FROM 部门信息 WHERE 编号 = '30003'"));  // gone meanwhile
    bool stayedOpen = false;
    driver.answerMessages({IDOK});
    // The tree still holds the node, and the look-up finds no department:
    // the window takes it for a company, whose rename changes nothing.
    driver.onModal(QStringLiteral("RenameCompanyWindow"), [&](WindowBase* d) {
        d->control<QLineEdit>(QStringLiteral("编辑框1"))->setText(QStringLiteral("新名"));
        d->control<QPushButton>(QStringLiteral("按钮1"))->click();
        // This is read before the handler closes the dialog.
        stayedOpen = !d->isClosed();
        d->close();
    });
    toolbar(w, QStringLiteral("修改部门"));
    // Only one dialog opened.
    ASSERT_EQ(driver.modalsOpened.size(), 1);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("该公司已不存在。")});
    // The tree node keeps its old text.
    EXPECT_EQ(node(w, QStringLiteral("门店"))->text(0), QStringLiteral("门店"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 LIKE '修改%'")), 0);
}

TEST_F(OrganisationTest, DeletingAnEmptyDepartment)
{
    // 空部门 has neither staff nor child departments, so it passes the checks that refused the cases
    // above.
    run(QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('30004', '空部门', '20001')"));
    StaffWindow* w = openStaff();
    selectNode(w, QStringLiteral("空部门"));
    // Answering the confirmation with No keeps the row.
    driver.answerMessages({IDNO});
    toolbar(w, QStringLiteral("删除部门"));
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("即将删除空部门分类，请确认。")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 部门信息 WHERE 编号 = '30004'")), 1);

    driver.messages.clear();
    // Yes to the confirmation, then OK to the success box.
    driver.answerMessages({IDYES, IDOK});
    toolbar(w, QStringLiteral("删除部门"));
    EXPECT_EQ(driver.messageTexts(),
              (QStringList{QStringLiteral("即将删除空部门分类，请确认。"), QStringLiteral("分类删除成功。")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 部门信息 WHERE 编号 = '30004'")), 0);
    EXPECT_EQ(node(w, QStringLiteral("空部门")), nullptr);
    EXPECT_EQ(logged(QStringLiteral("删除部门:空部门")), 1);
}

TEST_F(OrganisationTest, CompanySetupListsAddsAndRenames)
{
    StaffWindow* w = openStaff();
    // This runs while the toolbar call below waits on the setup dialog.
    driver.onModal(QStringLiteral("CompanySetupWindow"), [&](WindowBase* setup) {
        auto* list = setup->control<QTreeWidget>(QStringLiteral("超级列表框1"));
        auto rowsOf = [&] {
            QStringList rows;
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* it = list->topLevelItem(i);
                // Each row is read as number/name/code.
                rows << it->text(0) + QLatin1Char('/') + it->text(1) + QLatin1Char('/') + it->text(2);
            }
            return rows;
        };
        // Numbering starts at 1 in company order.
        EXPECT_EQ(rowsOf(), (QStringList{QStringLiteral("1/演示公司/20001"), QStringLiteral("2/分公司/20002")}));

        // 修改 without a chosen row.
        driver.answerMessages({IDOK});
        setup->control<QPushButton>(QStringLiteral("Button_修改"))->click();
        EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("请先选中要修改的店面项")});

        // The padded name is stored trimmed, since the query below finds '北方公司'.
        answerDialog(QStringLiteral("AddCompanyWindow"), QStringLiteral("  北方公司  "));
        setup->control<QPushButton>(QStringLiteral("Button_增加"))->click();
        const QString code = scalar(QStringLiteral("SELECT 编号 FROM 公司信息 WHERE 名称 = '北方公司'"));
        // The new company is appended as row 3 with its stored code.
        EXPECT_EQ(rowsOf().value(2), QStringLiteral("3/北方公司/") + code);

        // Spaces only add nothing here.
        answerDialog(QStringLiteral("AddCompanyWindow"), QStringLiteral("   "));
        setup->control<QPushButton>(QStringLiteral("Button_增加"))->click();
        EXPECT_EQ(list->topLevelItemCount(), 3);

        // Row 1 is 分公司.
        list->setCurrentItem(list->topLevelItem(1));
        QString shown;
        answerDialog(QStringLiteral("RenameCompanyWindow"), QStringLiteral("南方公司"), QStringLiteral("按钮1"), &shown);
        setup->control<QPushButton>(QStringLiteral("Button_修改"))->click();
        // The rename dialog shows the current name.
        EXPECT_EQ(shown, QStringLiteral("分公司|公司名:"));
        // The row is updated in place and keeps its number and code.
        EXPECT_EQ(rowsOf().value(1), QStringLiteral("2/南方公司/20002"));
        setup->close();
    });
    // Drops the messages left over from opening the staff window.
    driver.messages.clear();
    toolbar(w, QStringLiteral("设置公司"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 FROM 公司信息 WHERE 编号 = '20002'")), QStringLiteral("南方公司"));
    // This log text differs from the one the staff window writes when it adds a company.
    EXPECT_EQ(logged(QStringLiteral("添加新公司:北方公司")), 1);
}

TEST_F(OrganisationTest, CompaniesInUseAreNotDeleted)
{
    // With these four, there are six companies in total.
    run(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('20003', '空公司'), ('20004', '有库存'), "
                       "('20005', '有员工'), ('20007', '有单据')"));
    run(QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                       "VALUES ('20004', '80001', '13000001', '', 1, 1)"));
    // A document waiting for approval, booked under 有单据: no stock yet.
    run(QStringLiteral("INSERT INTO 库房明细 (店面编号, 仓库编号, 单据编号, 商品编号, 数量, 单价, 状态, 单据类型) "
                       "VALUES ('20007', '80001', 'CG20990001', '13000001', 1, 1, 0, 7)"));
    // Employee 1000006 is moved to 有员工.
    run(QStringLiteral("UPDATE 员工信息 SET 店面编号 = '20005' WHERE 编号 = '1000006'"));
    StaffWindow* w = openStaff();
    driver.onModal(QStringLiteral("CompanySetupWindow"), [&](WindowBase* setup) {
        auto* list = setup->control<QTreeWidget>(QStringLiteral("超级列表框1"));
        // Ticks exactly the rows whose code column is in the list and unticks all the others.
        auto tick = [&](const QStringList& codes) {
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                list->topLevelItem(i)->setCheckState(
                    0, codes.contains(list->topLevelItem(i)->text(2)) ? Qt::Checked : Qt::Unchecked);
        };
        auto* remove = setup->control<QPushButton>(QStringLiteral("Button_删除"));
        // Each ticked set holds at least one company in use. Even when the empty 20003 is ticked
        // with it, nothing is deleted, and the message names every company in use.
        const struct {
            QStringList ticked;
            const char* message;
        } refused[] = {
            {{"20002", "20003"}, "公司“分公司”仍有部门、员工、库存或单据，不能删除！没有删除任何公司。"},  // departments
            {{"20001"}, "公司“演示公司”仍有部门、员工、库存或单据，不能删除！没有删除任何公司。"},
            {{"20004", "20005", "20003"},
             "公司“有库存”、“有员工”仍有部门、员工、库存或单据，不能删除！没有删除任何公司。"},
            {{"20007", "20003"}, "公司“有单据”仍有部门、员工、库存或单据，不能删除！没有删除任何公司。"},
        };
        for (const auto& r : refused) {
            tick(r.ticked);
            driver.messages.clear();
            // The first box is the confirmation, answered with Yes. The second is the refusal.
            driver.answerMessages({IDYES, IDOK});
            remove->click();
            // value(1) yields an empty string when fewer than two boxes appeared, so the check
            // fails rather than reading out of range.
            EXPECT_EQ(driver.messageTexts().value(1), QString::fromUtf8(r.message));
            // The list keeps all six rows.
            EXPECT_EQ(list->topLevelItemCount(), 6);
        }
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 公司信息")), 6);

        // 也空 is inserted while this dialog is open. The list only shows it when the dialog is
        // opened again below.
        run(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('20006', '也空')"));
        setup->close();
    });
    toolbar(w, QStringLiteral("设置公司"));

    driver.onModal(QStringLiteral("CompanySetupWindow"), [&](WindowBase* setup) {
        auto* list = setup->control<QTreeWidget>(QStringLiteral("超级列表框1"));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QString code = list->topLevelItem(i)->text(2);
            // Ticks only the two companies that are not in use.
            list->topLevelItem(i)->setCheckState(0, code == "20003" || code == "20006" ? Qt::Checked : Qt::Unchecked);
        }
        driver.messages.clear();
        // Only the confirmation is answered, and no further box follows a successful delete.
        driver.answerMessages({IDYES});
        setup->control<QPushButton>(QStringLiteral("Button_删除"))->click();
        EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("确定要删除被勾选的公司吗？")});
        // Seven rows, including 也空, minus the two deleted.
        EXPECT_EQ(list->topLevelItemCount(), 5);
        setup->close();
    });
    toolbar(w, QStringLiteral("设置公司"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 公司信息 WHERE 编号 IN ('20003', '20006')")), 0);
    // Each deleted company is logged under its own name.
    EXPECT_EQ(logged(QStringLiteral("删除公司:空公司")) + logged(QStringLiteral("删除公司:也空")), 2);
}

TEST_F(OrganisationTest, OrganisationCommandsNeedTheirRights)
{
    // With admin's 权限 replaced, each of the four commands shows only kNoPermissionMessage and
    // opens no dialog.
    run(QStringLiteral("UPDATE 员工信息 SET 权限 = '$41$' WHERE 名称 = 'admin'"));
    StaffWindow* w = openStaff();
    selectNode(w, QStringLiteral("门店"));
    for (const char* command : {"添加部门", "修改部门", "删除部门", "设置公司"}) {
        driver.messages.clear();
        driver.answerMessages({IDOK});
        toolbar(w, QString::fromUtf8(command));
        EXPECT_EQ(driver.messageTexts(), QStringList{kNoPermissionMessage}) << command;
    }
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
}

}  // namespace
