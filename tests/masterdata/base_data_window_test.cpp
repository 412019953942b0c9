// The base-data window: the kind shown first, the department picker's
// texts, the dictionary dialogs' adds and renames, warehouse grants, and
// deletes that are checked, batched and refused while others use a row.
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/MasterDataTest.h"

#include "core/DataAccess.h"
#include "core/PluginHost.h"
#include "masterdata/BaseData.h"
#include "masterdata/BaseDataWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Opens base-data windows on a chosen kind, finds and ticks grid rows, and scripts the add and
// edit dialogs that the buttons open.
class BaseDataWindowTest : public MasterDataTest {
protected:
    BaseDataWindow* openKind(BaseDataKind kind)
    {
        // The kind travels through the runtime's hand-over and is read when the window opens; it
        // is reset to 0 right after, so a later open does not inherit it.
        Runtime::instance().handOver<MasterDataHandOver>().baseDataKind = kind;
        auto* w = qobject_cast<BaseDataWindow*>(Runtime::instance().openWindow(QStringLiteral("BaseDataWindow")));
        Runtime::instance().handOver<MasterDataHandOver>().baseDataKind = 0;
        return w;
    }
    // Data rows start at 1; names sit in column 2 by default, but the stock-method list keeps its
    // name in column 3, as the calls passing 3 show.
    static int rowOf(GridObject& grid, const QString& name, int col = 2)
    {
        for (int r = 1; r < grid.rows(); ++r)
            if (grid.textMatrix(r, col) == name)
                return r;
        return -1;
    }
    // Ticks a row's box as the user does.
    static void tick(GridObject& grid, int row)
    {
        // Grid row r is model row r - 1 because grid row 0 is the header; column 0 holds the tick
        // box, set through the model's check-state role.
        QAbstractItemModel* model = grid.widget()->model();
        model->setData(model->index(row - 1, 0), Qt::Checked, Qt::CheckStateRole);
    }
    // Opens the dialog the button opens, types the name (and the inbound
    // tick) and confirms.
    void dialog(const char* window, const QString& name, std::optional<bool> inbound = std::nullopt)
    {
        // The script runs when a modal of that name opens; the lambda captures by value, so name
        // and inbound are still valid after this call returns.
        driver.onModal(QString::fromUtf8(window), [=](WindowBase* d) {
            d->control<QLineEdit>(QStringLiteral("编辑框1"))->setText(name);
            // The inbound box is set only when a value is given, so dialogs that lack it, such as
            // the unit dialog, are never touched.
            if (inbound)
                d->control<QCheckBox>(QStringLiteral("Chk_入库操作"))->setChecked(*inbound);
            click(d, "按钮1");
        });
    }
};

TEST_F(BaseDataWindowTest, OpensOnTheKindItWasGiven)
{
    BaseDataWindow* w = openKind(BaseDataWarehouses);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->listKind(), BaseDataWarehouses);
    EXPECT_EQ(w->control<QTabWidget>(QStringLiteral("选择夹1"))->currentIndex(), 2);
    EXPECT_EQ(w->control<QLabel>(QStringLiteral("Label_基础提示"))->text(), QStringLiteral("　固定资产存放地点(仓库)设置"));
    // Two rows are the header plus one data row, 主仓库.
    EXPECT_EQ(w->grid().rows(), 2);
    EXPECT_EQ(w->grid().textMatrix(1, 2), QStringLiteral("主仓库"));

    BaseDataWindow* modes = openKind(BaseDataStockModes);
    // In the stock-method list column 2 is headed 入库 and holds -1 for inbound methods and 0 for
    // outbound ones.
    EXPECT_EQ(modes->grid().textMatrix(0, 2), QStringLiteral("入库"));
    EXPECT_EQ(modes->grid().textMatrix(rowOf(modes->grid(), QStringLiteral("采购入库"), 3), 2), QStringLiteral("-1"));
    EXPECT_EQ(modes->grid().textMatrix(rowOf(modes->grid(), QStringLiteral("领用出库"), 3), 2), QStringLiteral("0"));
}

TEST_F(BaseDataWindowTest, DepartmentPickerHandsTheNodeWithOrWithoutItsSubtree)
{
    // Two groups under 仓储部 30001 give the subtree mode something to collect.
    run(QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('30002', '备件组', '30001'), ('30003', '收发组', '30001')"));
    struct Case {
        int mode;
        const char* node;
        QStringList handed;
    };
    // With its subtree, the company hands its own number and every department beneath it joined by
    // '|', then its name; a leaf hands only itself, and node-only mode hands just the node even
    // though 仓储部 has children.
    const Case cases[] = {
        {DepartmentPickWithSubtree, "演示公司", {QStringLiteral("20001|30001|30002|30003"), QStringLiteral("演示公司")}},
        {DepartmentPickWithSubtree, "备件组", {QStringLiteral("30002"), QStringLiteral("备件组")}},
        {DepartmentPickNodeOnly, "仓储部", {QStringLiteral("30001"), QStringLiteral("仓储部")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        QList<QStringList> handed;
        auto* w = qobject_cast<BaseDataWindow*>(
            OpenDepartmentPicker(c.mode, [&](const QStringList& texts) { handed << texts; }));
        ASSERT_NE(w, nullptr);
        // The picker may delete itself when it closes, so the guard becomes null instead of
        // dangling.
        QPointer<WindowBase> guard(w);
        EXPECT_EQ(w->control<QTabWidget>(QStringLiteral("选择夹1"))->currentIndex(), 1);
        auto* tree = w->control<QTreeWidget>(QStringLiteral("树型框1"));
        // The root is refused and the window stays.
        driver.answerMessages({IDOK});
        // The double-click is emitted as the tree's signal rather than given with the mouse; the
        // prepared IDOK answers the refusal about the root.
        emit tree->itemDoubleClicked(tree->topLevelItem(0), 0);
        EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("请选择公司或部门！")});
        driver.messages.clear();
        EXPECT_TRUE(handed.isEmpty());
        emit tree->itemDoubleClicked(findNode(tree, QString::fromUtf8(c.node)), 0);
        EXPECT_EQ(handed, QList<QStringList>{c.handed});
        // Either deleted or closed counts as the picker having finished.
        EXPECT_TRUE(!guard || guard->isClosed());
    }
    // A plain window's tree picks nothing.
    BaseDataWindow* plain = openKind(BaseDataDepartments);
    // Opened directly rather than through OpenDepartmentPicker, the window is not picking, so the
    // same double-click hands nothing and the window stays open.
    EXPECT_FALSE(plain->picking());
    auto* tree = plain->control<QTreeWidget>(QStringLiteral("树型框1"));
    emit tree->itemDoubleClicked(findNode(tree, QStringLiteral("仓储部")), 0);
    EXPECT_FALSE(plain->isClosed());
}

TEST_F(BaseDataWindowTest, AddedEntriesTakeTheirKindsNumberAndNameAsTyped)
{
    BaseDataWindow* w = openKind(BaseDataUnits);
    // Besides the outer spaces, which are trimmed, the name holds a quote, percent, underscore and
    // commas, all stored as typed.
    dialog("AddUnitWindow", QStringLiteral("  它's 5%_,,件  "));
    click(w, "Button_增加");
    const QString name = QStringLiteral("它's 5%_,,件");
    const int row = rowOf(w->grid(), name);
    ASSERT_GT(row, 0);
    const QString code = w->grid().textMatrix(row, 1);
    // A unit number has five characters and begins with 4.
    EXPECT_TRUE(code.startsWith(QLatin1Char('4')));
    EXPECT_EQ(code.size(), 5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 FROM 单位信息 WHERE 编号 = ?"), {code}), name);

    BaseDataWindow* modes = openKind(BaseDataStockModes);
    dialog("AddStockModeWindow", QStringLiteral("退货入库"), true);
    click(modes, "Button_增加");
    const int modeRow = rowOf(modes->grid(), QStringLiteral("退货入库"), 3);
    ASSERT_GT(modeRow, 0);
    // The ticked inbound box shows as -1 in column 2, and the new method's number begins with 16.
    EXPECT_EQ(modes->grid().textMatrix(modeRow, 2), QStringLiteral("-1"));
    EXPECT_TRUE(modes->grid().textMatrix(modeRow, 1).startsWith(QStringLiteral("16")));
    // logLines leaves out login entries, so only the two adds remain, oldest first.
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("添加新单位:") + name, QStringLiteral("添加新操作方式:退货入库")}));

    // A name of spaces closes the dialog and adds nothing.
    const int units = count(QStringLiteral("SELECT COUNT(*) FROM 单位信息"));
    dialog("AddUnitWindow", QStringLiteral("   "));
    click(w, "Button_增加");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 单位信息")), units);
}

TEST_F(BaseDataWindowTest, ANewWarehouseAndItsGrantsFollowTheAnswer)
{
    BaseDataWindow* w = openKind(BaseDataWarehouses);
    // IDYES answers the question whether to grant the new warehouse to all staff, so it gets one
    // grant row per employee.
    driver.answerMessages({IDYES});
    dialog("AddWarehouseWindow", QStringLiteral("二号库"));
    click(w, "Button_增加");
    const QString everyone = w->grid().textMatrix(rowOf(w->grid(), QStringLiteral("二号库")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 仓库查看权限 WHERE 仓库编号 = ?"), {everyone}),
              count(QStringLiteral("SELECT COUNT(*) FROM 员工信息")));

    // IDNO declines the grant to all; IDOK closes the next message, which reports a plugin that
    // failed to load.
    driver.answerMessages({IDNO, IDOK});
    dialog("AddWarehouseWindow", QStringLiteral("三号库"));
    click(w, "Button_增加");
    const QString mine = w->grid().textMatrix(rowOf(w->grid(), QStringLiteral("三号库")), 1);
    EXPECT_TRUE(mine.startsWith(QLatin1Char('8')));
    // Declined, the only grant goes to 1000001, the logged-in administrator.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 员工编号 FROM 仓库查看权限 WHERE 仓库编号 = ?"), {mine}), QStringLiteral("1000001"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 仓库查看权限 WHERE 仓库编号 = ?"), {mine}), 1);
    const QStringList texts = driver.messageTexts();
    // The first text is the first add's grant question, the second this add's question, the third
    // the plugin failure.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[1], QStringLiteral("添加仓库成功,是否分配授权到所有员工？"));
    EXPECT_TRUE(texts[2].startsWith(kPluginLoadFailedMessage) && texts[2].contains(QStringLiteral("Frandol")));
}

TEST_F(BaseDataWindowTest, TheGrantQuestionComesOnlyOnceTheWarehouseIsStored)
{
    const QString question = QStringLiteral("添加仓库成功,是否分配授权到所有员工？");
    BaseDataWindow* w = openKind(BaseDataWarehouses);
    QStringList storedWhenAsked;
    // whileShown runs while each message is on screen: no transaction may be open then, and when
    // the grant question shows, the new warehouse must already be visible to a query.
    driver.whileShown = [&](const RecordedMessage& shown) {
        EXPECT_FALSE(gConnection.inTransaction()) << shown.text.toStdString();
        if (shown.text == question)
            storedWhenAsked << scalar(QStringLiteral("SELECT COUNT(*) AS n FROM 仓库信息 WHERE 名称 = '二号库'"));
    };
    driver.answerMessages({IDYES});
    dialog("AddWarehouseWindow", QStringLiteral("二号库"));
    click(w, "Button_增加");
    EXPECT_EQ(storedWhenAsked, QStringList{QStringLiteral("1")});

    // A warehouse that cannot be stored is never announced as added.
    run(QStringLiteral("CREATE UNIQUE INDEX 仓库名称唯一 ON 仓库信息 (名称)"));
    driver.messages.clear();
    driver.answerMessages({IDOK});
    driver.onModal(QStringLiteral("AddWarehouseWindow"), [](WindowBase* d) {
        d->control<QLineEdit>(QStringLiteral("编辑框1"))->setText(QStringLiteral("二号库"));
        click(d, "按钮1");
        EXPECT_FALSE(d->isClosed());
    });
    click(w, "Button_增加");
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("新存放地点增加失败！请重试")});
    // Only the warehouse stored earlier exists.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 仓库信息 WHERE 名称 = '二号库'")), 1);
}

TEST_F(BaseDataWindowTest, RenamingStoresTheNameAsTypedAndLogsTheChange)
{
    BaseDataWindow* w = openKind(BaseDataUnits);
    GridObject& grid = w->grid();
    grid.setRow(rowOf(grid, QStringLiteral("台")));
    driver.onModal(QStringLiteral("EditUnitWindow"), [](WindowBase* d) {
        EXPECT_EQ(d->control<QLineEdit>(QStringLiteral("编辑框1"))->text(), QStringLiteral("台"));
        d->control<QLineEdit>(QStringLiteral("编辑框1"))->setText(QStringLiteral(" 套 "));
        click(d, "按钮1");
    });
    click(w, "Button_修改");
    // Unlike an add, the rename keeps the spaces typed around 套, and the number 40002 stays with
    // the row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 FROM 单位信息 WHERE 编号 = '40002'")), QStringLiteral(" 套 "));
    EXPECT_EQ(grid.textMatrix(rowOf(grid, QStringLiteral(" 套 ")), 1), QStringLiteral("40002"));

    // A stock method's direction changes with its name.
    BaseDataWindow* modes = openKind(BaseDataStockModes);
    // 其他出库 is 160004, an outbound method; ticking the box and renaming it stores 1 in its 类型.
    modes->grid().setRow(rowOf(modes->grid(), QStringLiteral("其他出库"), 3));
    driver.onModal(QStringLiteral("EditStockModeWindow"), [](WindowBase* d) {
        EXPECT_FALSE(d->control<QCheckBox>(QStringLiteral("Chk_入库操作"))->isChecked());
        d->control<QCheckBox>(QStringLiteral("Chk_入库操作"))->setChecked(true);
        d->control<QLineEdit>(QStringLiteral("编辑框1"))->setText(QStringLiteral("赠品入库"));
        click(d, "按钮1");
    });
    click(modes, "Button_修改");
    EXPECT_EQ(scalar(QStringLiteral("SELECT 类型 FROM 操作方式 WHERE 编号 = '160004'")), QStringLiteral("1"));
    // Each rename is logged as the old name, "->" and the new name.
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("修改物品单位信息:台-> 套 "), QStringLiteral("修改操作方式:其他出库->赠品入库")}));
}

TEST_F(BaseDataWindowTest, PresetStockMethodsCannotBeChangedOrTicked)
{
    BaseDataWindow* w = openKind(BaseDataStockModes);
    GridObject& grid = w->grid();
    const int row = rowOf(grid, QStringLiteral("采购入库"), 3);
    grid.setRow(row);
    // One OK answers the refused edit and the other the refused tick; the tick is undone, so
    // column 0 reads 0 again.
    driver.answerMessages({IDOK, IDOK});
    click(w, "Button_修改");
    tick(grid, row);
    EXPECT_EQ(driver.messageTexts(), (QStringList{QStringLiteral("该项为系统预置方案,不允许修改!"),
                                                  QStringLiteral("该项为系统预置方案,不允许删除!")}));
    EXPECT_EQ(grid.valueMatrix(row, 0), 0.0);
}

TEST_F(BaseDataWindowTest, DeletingTickedRowsRunsInBatchesAndTakesTheGrantsAlong)
{
    const int demoUnits = count(QStringLiteral("SELECT COUNT(*) FROM 单位信息"));
    // 105 units named 单位0 to 单位104 and numbered 45000 to 45104, all deleted by one click.
    for (int i = 0; i < 105; ++i)
        run(QStringLiteral("INSERT INTO 单位信息 (编号, 名称) VALUES (?, ?)"),
             {QStringLiteral("4%1").arg(5000 + i), QStringLiteral("单位%1").arg(i)});
    BaseDataWindow* w = openKind(BaseDataUnits);
    GridObject& grid = w->grid();
    for (int r = 1; r < grid.rows(); ++r)
        if (grid.textMatrix(r, 2).startsWith(QStringLiteral("单位")))
            tick(grid, r);
    driver.answerMessages({IDYES});
    click(w, "Button_删除");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 单位信息")), demoUnits);
    // rows() counts the header, hence demoUnits + 1.
    EXPECT_EQ(grid.rows(), demoUnits + 1);
    // One log line for each deleted row.
    EXPECT_EQ(logLines().size(), 105);

    // A warehouse with a single grant shows that deleting the warehouse also removes its grant
    // rows.
    run(QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES ('80009', '旧库')"));
    run(QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80009', '1000001')"));
    BaseDataWindow* stores = openKind(BaseDataWarehouses);
    tick(stores->grid(), rowOf(stores->grid(), QStringLiteral("旧库")));
    driver.answerMessages({IDYES});
    click(stores, "Button_删除");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 仓库查看权限 WHERE 仓库编号 = '80009'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 仓库信息 WHERE 编号 = '80009'")), 0);
    EXPECT_EQ(logLines().last(), QStringLiteral("删除基础资料信息中的仓库信息旧库"));
}

TEST_F(BaseDataWindowTest, RowsThatOthersUseAreRefusedAndKept)
{
    // A stock row in warehouse 80001 and a process binding to method 160004 put both rows in use
    // by other tables.
    run(QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                        "VALUES ('20001', '80001', '1300000001', '', 1, 1)"));
    run(QStringLiteral("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型, 隐性绑定) VALUES ('1', '30001', 160004, 0)"));
    struct Case {
        BaseDataKind kind;
        const char* name;
        int nameCol;
        const char* table;
        const char* code;
    };
    const Case cases[] = {{BaseDataWarehouses, "主仓库", 2, "仓库信息", "80001"}, {BaseDataStockModes, "其他出库", 3, "操作方式", "160004"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseDataWindow* w = openKind(c.kind);
        const int rows = w->grid().rows();
        tick(w->grid(), rowOf(w->grid(), QString::fromUtf8(c.name), c.nameCol));
        // IDYES confirms the delete and IDOK closes the refusal, which is the second message.
        driver.answerMessages({IDYES, IDOK});
        click(w, "Button_删除");
        EXPECT_EQ(driver.messageTexts().value(1),
                  QStringLiteral("以下资料仍被其他记录使用，不能删除：\r\n") + QString::fromUtf8(c.name));
        driver.messages.clear();
        // The grid keeps its rows and the table keeps the entry.
        EXPECT_EQ(w->grid().rows(), rows);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromUtf8(c.table) + QStringLiteral(" WHERE 编号 = ?"),
                        {QString::fromUtf8(c.code)}),
                  1);
    }
    // A refused delete writes nothing to the log.
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(BaseDataWindowTest, ListButtonsActOnlyOnTheKindTheListShows)
{
    BaseDataWindow* w = openKind(BaseDataUnits);
    w->showKind(BaseDataDepartments);  // the tree is shown; the list still holds units
    // The list still holds units while the tree is shown, so every button does nothing: no dialog
    // opens and no message is shown.
    click(w, "Button_增加");
    click(w, "Button_修改");
    click(w, "Button_删除");
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(BaseDataWindowTest, ARefusedRightOpensNothing)
{
    Runtime::instance().closeAll();
    gConnection.close();
    // Windows and connection are closed before logging in again as 仓管员, who lacks the right to add
    // units.
    connectAndLogIn(QStringLiteral("仓管员"), QStringLiteral("123456"));
    BaseDataWindow* w = openKind(BaseDataUnits);
    driver.answerMessages({IDOK});
    click(w, "Button_增加");
    EXPECT_EQ(driver.messageTexts(), QStringList{kNoPermissionMessage});
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
}

TEST_F(BaseDataWindowTest, AFailedDeleteKeepsTheRowsLogsNothingAndSaysWhy)
{
    BaseDataWindow* w = openKind(BaseDataUnits);
    GridObject& grid = w->grid();
    tick(grid, rowOf(grid, QStringLiteral("个")));
    tick(grid, rowOf(grid, QStringLiteral("台")));
    const int shown = grid.rows();
    // Another user deleted one of them meanwhile: the whole delete is
    // undone, and the one gone named.
    run(QStringLiteral("DELETE FROM 单位信息 WHERE 编号 = '40002'"));
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_删除");
    EXPECT_EQ(driver.messageTexts().value(1), QStringLiteral("单位“台”已不存在。"));
    EXPECT_EQ(grid.rows(), shown);
    // 40001 is still there, so the delete that failed on 台 did not remove the other ticked row
    // either.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 单位信息 WHERE 编号 = '40001'")), 1);
    EXPECT_TRUE(logLines().isEmpty());
}

// Another user deleted the entry meanwhile: the rename is refused, saying
// so, and the dialog stays open.
TEST_F(BaseDataWindowTest, ARenameOfAnEntryGoneIsRefusedAndKeepsTheDialogOpen)
{
    BaseDataWindow* w = openKind(BaseDataJobTitles);
    GridObject& grid = w->grid();
    grid.setRow(rowOf(grid, QStringLiteral("经理")));
    // The row is deleted after the window has loaded, so the grid still shows 经理 while the table
    // no longer has it.
    run(QStringLiteral("DELETE FROM 职务信息 WHERE 编号 = '90003'"));
    driver.answerMessages({IDOK});
    driver.onModal(QStringLiteral("EditJobTitleWindow"), [](WindowBase* d) {
        d->control<QLineEdit>(QStringLiteral("编辑框1"))->setText(QStringLiteral("总经理"));
        click(d, "按钮1");
        EXPECT_FALSE(d->isClosed());
        // The refused dialog is still open, so the script closes it with its other button.
        click(d, "按钮2");
    });
    click(w, "Button_修改");
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("该职务已不存在。")});
    // The refusal uses the information icon.
    EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);
    // The grid keeps the old name with its number 90003.
    EXPECT_EQ(grid.textMatrix(rowOf(grid, QStringLiteral("经理")), 1), QStringLiteral("90003"));
    EXPECT_TRUE(logLines().isEmpty());
}

}  // namespace
