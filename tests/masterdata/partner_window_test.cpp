// The partner window and editor: the list and group tree, the picker's four
// texts, the editor holding a new partner's number, deletes that documents
// forbid, and the group buttons.
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/MasterDataTest.h"

#include "core/Pinyin.h"
#include "masterdata/PartnerData.h"
#include "masterdata/PartnerEditWindow.h"
#include "masterdata/PartnerWindow.h"
#include "masterdata/ReferenceChecks.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

namespace {

// Opens the partner window and presses its toolbar by caption. It reads rows by the name in grid
// column 1 and counts level-1 rows as partners.
class PartnerWindowTest : public MasterDataTest {
protected:
    PartnerWindow* openPartners()
    {
        return qobject_cast<PartnerWindow*>(Runtime::instance().openWindow(QStringLiteral("PartnerWindow")));
    }
    static void press(PartnerWindow* w, const QString& caption)
    {
        for (QAction* a : w->control<QToolBar>(QStringLiteral("工具条1"))->actions())
            if (a->text() == caption)
                return a->trigger();
        ADD_FAILURE() << "no button " << caption.toStdString();
    }
    // Rows start at 1 past the header. It returns -1 when no row has the name.
    static int rowOf(GridObject& grid, const QString& name)
    {
        for (int r = 1; r < grid.rows(); ++r)
            if (grid.textMatrix(r, 1) == name)
                return r;
        return -1;
    }
    int partners() { return count(QStringLiteral("SELECT COUNT(*) FROM 供应商信息 WHERE 级别 = 1")); }
};

TEST_F(PartnerWindowTest, ListsEveryPartnerAndAGroupListsItsOwn)
{
    PartnerWindow* w = openPartners();
    ASSERT_NE(w, nullptr);
    GridObject& grid = w->grid();
    // Three rows are the header plus the two partners. The 编号 column is loaded but hidden.
    EXPECT_EQ(grid.rows(), 3);
    EXPECT_TRUE(grid.colHidden(grid.colByHeader(QStringLiteral("编号"))));
    EXPECT_EQ(grid.textMatrix(0, 1), QStringLiteral("名称"));
    auto* tree = w->control<QTreeWidget>(QStringLiteral("树型框1"));
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("所有伙伴"));
    QTreeWidgetItem* customers = findNode(tree, QStringLiteral("客户"));
    ASSERT_NE(customers, nullptr);
    tree->setCurrentItem(customers);
    // Double-clicking the 客户 node narrows the grid to its own single partner.
    emit tree->itemDoubleClicked(customers, 0);
    ASSERT_EQ(grid.rows(), 2);
    EXPECT_EQ(grid.textMatrix(1, 1), QStringLiteral("北方商贸"));
}

TEST_F(PartnerWindowTest, PickerHandsFourTextsOnceAndClosesAndItsRoutineGoesWithIt)
{
    QList<QStringList> handed;
    WindowBase* opener = Runtime::instance().openWindow(QStringLiteral("PartnerWindow"));
    ASSERT_NE(opener, nullptr);
    auto* picker = qobject_cast<PartnerWindow*>(
        OpenPartnerPicker([&](const QStringList& texts) { handed << texts; }, opener));
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->picking());
    // A plain partner window opened and closed meanwhile changes nothing.
    EXPECT_FALSE(qobject_cast<PartnerWindow*>(opener)->picking());
    // A plain partner window opened and closed here must not take or clear the picker's state.
    Runtime::instance().openWindow(QStringLiteral("PartnerWindow"))->close();
    EXPECT_TRUE(picker->picking());

    QPointer<WindowBase> guard(picker);
    doubleClickRow(picker->grid(), rowOf(picker->grid(), QStringLiteral("北方商贸")));
    // The four texts are code, name and two empty strings.
    EXPECT_EQ(handed, (QList<QStringList>{{QStringLiteral("150004"), QStringLiteral("北方商贸"), QString(), QString()}}));
    EXPECT_TRUE(!guard || guard->isClosed());

    // The next plain opening is no picker: a double-click opens the editor.
    PartnerWindow* plain = openPartners();
    EXPECT_FALSE(plain->picking());
    doubleClickRow(plain->grid(), rowOf(plain->grid(), QStringLiteral("北方商贸")));
    // The plain window opens the editor instead of handing anything, so handed stays at one list.
    EXPECT_EQ(handed.size(), 1);
    auto* editor = qobject_cast<PartnerEditWindow*>(Runtime::instance().findWindow(QStringLiteral("PartnerEditWindow")));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->editedCode(), QStringLiteral("150004"));
    EXPECT_EQ(editor->form()->windowTitle(), QStringLiteral("供应商信息"));
    EXPECT_EQ(editor->control<QLineEdit>(QStringLiteral("Edit_联系人"))->text(), QStringLiteral("李女士"));
    EXPECT_EQ(editor->control<QComboBox>(QStringLiteral("CB_分类"))->currentText(), QStringLiteral("客户"));
}

TEST_F(PartnerWindowTest, APickerWhoseOpenerClosedCallsNothing)
{
    int calls = 0;
    WindowBase* opener = Runtime::instance().openWindow(QStringLiteral("PartnerWindow"));
    auto* picker = qobject_cast<PartnerWindow*>(OpenPartnerPicker([&](const QStringList&) { ++calls; }, opener));
    opener->close();
    doubleClickRow(picker->grid(), 1);
    EXPECT_EQ(calls, 0);
}

TEST_F(PartnerWindowTest, EditorHoldsTheNewNumberSoApplyThenConfirmAddsOnce)
{
    PartnerWindow* list = openPartners();
    const int before = partners();
    // An empty code opens the editor for a new partner.
    WindowBase* w = OpenPartnerEditor(QString());
    ASSERT_NE(w, nullptr);
    // The name mixes a quote, %, _ and commas, and the phone is two quotes, so the stored text
    // must come back unchanged.
    const QString name = QStringLiteral("O'Neil 50%_,,商行");
    w->control<QLineEdit>(QStringLiteral("Edit_名称"))->setText(name);
    // 简称 is filled from the name as it is typed.
    EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_简称"))->text(), PinyinInitials(name));
    w->control<QLineEdit>(QStringLiteral("Edit_电话"))->setText(QStringLiteral("''"));
    driver.answerMessages({IDOK});
    w->control<QPushButton>(QStringLiteral("Button_应用"))->click();
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("添加供应商信息成功。")});
    // 应用 keeps the editor open and keeps the new number, so the later 确认 updates that partner
    // rather than adding a second one.
    const QString code = qobject_cast<PartnerEditWindow*>(w)->editedCode();
    EXPECT_TRUE(code.startsWith(QStringLiteral("15")));
    EXPECT_EQ(code.size(), 6);
    EXPECT_EQ(list->grid().rows(), 4);  // the open list is loaded again

    w->control<QLineEdit>(QStringLiteral("Edit_手机"))->setText(QStringLiteral("139"));
    w->control<QPushButton>(QStringLiteral("Button_确认"))->click();
    EXPECT_TRUE(w->isClosed());
    // Only one partner was added. The log shows one add followed by one change.
    EXPECT_EQ(partners(), before + 1);
    // One row is read with every field joined by '|', and COALESCE writes the absent fax as NULL.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 || '|' || 电话 || '|' || 手机 || '|' || 上级 || '|' || COALESCE(传真, 'NULL') "
                                    "FROM 供应商信息 WHERE 编号 = ?"),
                     {code}),
              name + QStringLiteral("|''|139|-1|NULL"));
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("添加新的合作伙伴:") + name, QStringLiteral("修改的合作伙伴信息:") + name}));
}

TEST_F(PartnerWindowTest, SaveAndAddEmptiesTheContactsAndAddsANewOneNext)
{
    WindowBase* w = OpenPartnerEditor(QString());
    auto* combo = w->control<QComboBox>(QStringLiteral("CB_分类"));
    // Choosing the 供应商 category places both new partners under 150001.
    combo->setCurrentIndex(combo->findText(QStringLiteral("供应商")));
    w->control<QLineEdit>(QStringLiteral("Edit_名称"))->setText(QStringLiteral("甲"));
    w->control<QLineEdit>(QStringLiteral("Edit_开户银行"))->setText(QStringLiteral("工行"));
    driver.answerMessages({IDOK, IDOK});
    // 保存并添加 clears the name and the held number but keeps the bank. The next 应用 then adds 乙 as a
    // new partner.
    w->control<QPushButton>(QStringLiteral("Button_保存并添加"))->click();
    EXPECT_TRUE(w->control<QLineEdit>(QStringLiteral("Edit_名称"))->text().isEmpty());
    EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_开户银行"))->text(), QStringLiteral("工行"));
    EXPECT_TRUE(qobject_cast<PartnerEditWindow*>(w)->editedCode().isEmpty());
    w->control<QLineEdit>(QStringLiteral("Edit_名称"))->setText(QStringLiteral("乙"));
    w->control<QPushButton>(QStringLiteral("Button_应用"))->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 供应商信息 WHERE 上级 = '150001' AND 开户银行 = '工行'")), 2);
}

TEST_F(PartnerWindowTest, EditorRefusesAnEmptyNameAndASecondEditor)
{
    PartnerWindow* list = openPartners();
    WindowBase* w = OpenPartnerEditor(QString());
    // A name of spaces counts as empty.
    w->control<QLineEdit>(QStringLiteral("Edit_名称"))->setText(QStringLiteral("   "));
    driver.answerMessages({IDOK, IDOK});
    w->control<QPushButton>(QStringLiteral("Button_确认"))->click();
    EXPECT_FALSE(w->isClosed());
    // While this editor is open, the list's 添加 is refused instead of opening a second editor.
    press(list, QStringLiteral("添加"));
    EXPECT_EQ(driver.messageTexts(),
              (QStringList{QStringLiteral("请填写供应商名称！"), QStringLiteral("正在修改或添加供应商,请处理完后再操作!")}));
    // Neither refusal added a partner.
    EXPECT_EQ(partners(), 2);
}

TEST_F(PartnerWindowTest, DeletingAPartnerThatADocumentNamesIsRefused)
{
    // ensureTable provides the document table this check reads. One document then names 150003.
    ensureTable(QStringLiteral("库单信息"), QStringLiteral("编号 VARCHAR(40), 供应商编号 VARCHAR(40), 单据类型 INTEGER, "
                                                         "方式 VARCHAR(40), 仓库编号 VARCHAR(40), 收货仓编号 VARCHAR(40)"));
    run(QStringLiteral("INSERT INTO 库单信息 (编号, 供应商编号) VALUES ('RKD1', '150003')"));
    PartnerWindow* w = openPartners();
    GridObject& grid = w->grid();
    grid.setRow(rowOf(grid, QStringLiteral("华东五金有限公司")));
    driver.answerMessages({IDYES, IDOK});
    press(w, QStringLiteral("删除"));
    // Message 0 is the delete confirmation, and message 1 is the refusal.
    EXPECT_EQ(driver.messageTexts().value(1), QStringLiteral("该合作伙伴已被单据使用，不能删除！"));
    EXPECT_EQ(grid.rows(), 3);
    EXPECT_EQ(partners(), 2);

    // One that nothing names goes, and is logged.
    grid.setRow(rowOf(grid, QStringLiteral("北方商贸")));
    driver.answerMessages({IDYES});
    press(w, QStringLiteral("删除"));
    EXPECT_EQ(grid.rows(), 2);
    EXPECT_EQ(partners(), 1);
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("删除合作伙伴:北方商贸")});
}

TEST_F(PartnerWindowTest, ButtonsWithoutARowSayWhatIsMissing)
{
    PartnerWindow* w = openPartners();
    // Row 0 is the header, so no partner is selected.
    w->grid().setRow(0);
    driver.answerMessages({IDOK, IDOK, IDOK});
    press(w, QStringLiteral("删除"));
    press(w, QStringLiteral("进货记录"));
    press(w, QStringLiteral("销售记录"));
    EXPECT_EQ(driver.messageTexts(), (QStringList{QStringLiteral("请先选择合作伙伴！"), QStringLiteral("请先选中想查看的供应商."),
                                                  QStringLiteral("请先选中想查看的供应商.")}));
}

TEST_F(PartnerWindowTest, HistoryIsLoggedAndOpensTheGoodsFlowQuery)
{
    PartnerWindow* w = openPartners();
    w->grid().setRow(rowOf(w->grid(), QStringLiteral("北方商贸")));
    // The dialog takes the partner with it and clears it as it closes.
    MasterDataHandOver handed = Runtime::instance().handOver<MasterDataHandOver>();
    driver.onModal(QStringLiteral("GoodsFlowQueryWindow"), [&handed](WindowBase* d) {
        handed = d->handOver<MasterDataHandOver>();
        d->close();
    });
    // 销售记录 opens GoodsFlowQueryWindow modally, handing the partner's code and Sales mode, and logs
    // the viewing.
    press(w, QStringLiteral("销售记录"));
    EXPECT_EQ(driver.modalsOpened, QStringList{QStringLiteral("GoodsFlowQueryWindow")});
    EXPECT_EQ(handed.partnerCode, QStringLiteral("150004"));
    EXPECT_EQ(handed.partnerHistoryMode, PartnerHistoryMode::Sales);
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("查看销售给北方商贸的记录")});
}

TEST_F(PartnerWindowTest, GroupsAreAddedRenamedAndDeletedKeepingTheirPartners)
{
    PartnerWindow* w = openPartners();
    auto* tree = w->control<QTreeWidget>(QStringLiteral("树型框1"));
    tree->setCurrentItem(findNode(tree, QStringLiteral("供应商")));
    // The spaces around the answer are trimmed from the stored group name.
    driver.textAnswers = {QStringLiteral(" 五金类 ")};
    press(w, QStringLiteral("添加分类"));
    QTreeWidgetItem* added = findNode(tree, QStringLiteral("五金类"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parent()->text(0), QStringLiteral("供应商"));
    // The new group's 上级 is the selected group's code, 150001.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 上级 FROM 供应商信息 WHERE 名称 = '五金类' AND 级别 = 0")), QStringLiteral("150001"));

    tree->setCurrentItem(findNode(tree, QStringLiteral("供应商")));
    driver.textAnswers = {QStringLiteral("供方")};
    press(w, QStringLiteral("修改分类"));
    EXPECT_NE(findNode(tree, QStringLiteral("供方")), nullptr);

    driver.answerMessages({IDYES});
    // Deleting the group keeps its two partners. They still name 150001 as 上级.
    press(w, QStringLiteral("删除分类"));
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("即将删除供方分类，请确认。")});
    EXPECT_EQ(findNode(tree, QStringLiteral("供方")), nullptr);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 供应商信息 WHERE 上级 = '150001'")), 2);
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("添加合作伙伴分类:五金类"), QStringLiteral("修改合作伙伴分类:供应商->供方"),
                                       QStringLiteral("删除合作伙伴分类:供方")}));

    // The root is no group.
    tree->setCurrentItem(tree->topLevelItem(0));
    driver.answerMessages({IDOK, IDOK});
    press(w, QStringLiteral("修改分类"));
    press(w, QStringLiteral("删除分类"));
    EXPECT_EQ(driver.messageTexts().mid(1),
              (QStringList{QStringLiteral("请先选择要修改的分类"), QStringLiteral("请先选择要删除的分类")}));
}

// Another desk deleted the partner meanwhile: its delete and its change
// are refused, saying so, as for a group; the row stays and nothing is
// logged.
TEST_F(PartnerWindowTest, ARefusedDeleteOrUpdateKeepsTheRowAndLogsNothing)
{
    PartnerWindow* w = openPartners();
    GridObject& grid = w->grid();
    grid.setRow(rowOf(grid, QStringLiteral("北方商贸")));
    // The partner is deleted behind the open window, so its grid row is now stale.
    run(QStringLiteral("DELETE FROM 供应商信息 WHERE 编号 = '150004'"));
    driver.answerMessages({IDYES, IDOK});
    press(w, QStringLiteral("删除"));
    EXPECT_EQ(driver.messageTexts().value(1), QStringLiteral("该合作伙伴已不存在。"));
    // The refusal comes with the information icon, and the stale row stays in the grid.
    EXPECT_EQ(driver.messages.at(1).style, MB_ICONINFORMATION);
    EXPECT_EQ(grid.rows(), 3);

    WindowBase* editor = OpenPartnerEditor(QStringLiteral("150004"));
    editor->control<QLineEdit>(QStringLiteral("Edit_名称"))->setText(QStringLiteral("北方"));
    driver.answerMessages({IDOK});
    editor->control<QPushButton>(QStringLiteral("Button_确认"))->click();
    // 确认 on the editor of the gone partner is refused and the editor stays open. Only 150003
    // remains, and nothing was logged.
    EXPECT_FALSE(editor->isClosed());
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("该合作伙伴已不存在。"));
    EXPECT_EQ(driver.messages.back().style, MB_ICONINFORMATION);
    EXPECT_EQ(partners(), 1);
    EXPECT_TRUE(logLines().isEmpty());
}

}  // namespace
