// The goods catalogue: its tree and category rights, the lists and the
// search, deleting categories and goods, the tool bar's neighbours, and the
// rows a goods editor writes back.

#include "core/DataAccess.h"
#include "masterdata/GoodsEditWindow.h"
#include "masterdata/GoodsTestSupport.h"
#include "masterdata/MasterDataHandOver.h"
#include "platform/data/SqlDialect.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Fixture with shortcuts into a catalogue window from openCatalogue: its tree 树型框1, its tool bar
// actions, and a text dump of the tree.
class GoodsCatalogTest : public GoodsTest {
protected:
    QTreeWidget* tree(GoodsCatalogWindow* w) { return w->control<QTreeWidget>(QStringLiteral("树型框1")); }
    QTreeWidgetItem* node(GoodsCatalogWindow* w, const QString& text)
    {
        // The match is exact and recursive, and the first hit wins. nullptr means the node is
        // absent, which the deletion checks rely on.
        const auto found = tree(w)->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    void choose(GoodsCatalogWindow* w, const QString& text)
    {
        QTreeWidgetItem* item = node(w, text);
        // An ASSERT in a void helper only returns from the helper; the calling test goes on and
        // reports the failure.
        ASSERT_NE(item, nullptr) << text.toStdString();
        tree(w)->setCurrentItem(item);
    }
    QAction* button(GoodsCatalogWindow* w, const QString& caption)
    {
        // Actions are found by the object name "Action_" plus the caption; the result is nullptr
        // when there is none.
        return w->form()->findChild<QAction*>(QStringLiteral("Action_") + caption);
    }
    void click(GoodsCatalogWindow* w, const QString& caption)
    {
        QAction* a = button(w, caption);
        ASSERT_NE(a, nullptr) << caption.toStdString();
        a->trigger();
        // Processing events lets work queued by the action finish before the test reads the list
        // or the messages.
        ProcessEvents();
    }
    // Writes a node and then its children in parentheses, recursively: a root holding 办公用品 (with
    // 纸张) and 电脑配件 dumps as 所有分类(办公用品(纸张),电脑配件).
    static QString dumpTree(const QTreeWidgetItem* item)
    {
        QString text = item->text(0);
        QStringList children;
        for (int i = 0; i < item->childCount(); ++i)
            children << dumpTree(item->child(i));
        if (!children.isEmpty())
            text += QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
        return text;
    }
};

TEST_F(GoodsCatalogTest, OpensWithTheGrantedCategoriesAndTheirGoods)
{
    // An ungranted category holding one goods item, and an item with no category at all (上级 NULL).
    run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 级别, 上级, 规格) VALUES ('13000020', '未授权分类', 0, '0', NULL)"));
    run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 级别, 上级) VALUES ('13000021', '未授权物品', 1, '13000020')"));
    run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 级别, 上级) VALUES ('13000022', '无分类物品', 1, NULL)"));
    GoodsCatalogWindow* w = openCatalogue();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("商品信息管理"));
    EXPECT_FALSE(w->isPicker());
    EXPECT_FALSE(w->control<QCheckBox>(QStringLiteral("Chk_不关闭"))->isVisibleTo(w->form()));
    ASSERT_EQ(tree(w)->topLevelItemCount(), 1);
    // The ungranted 未授权分类 is left out of the tree, and the tree has a single root.
    EXPECT_EQ(dumpTree(tree(w)->topLevelItem(0)), QStringLiteral("所有分类(办公用品(纸张),电脑配件)"));

    GridObject& g = w->grid();
    EXPECT_EQ(g.textMatrix(0, 0), QStringLiteral("编号"));
    EXPECT_EQ(g.colHidden(7), true);  // 级别
    // Goods without a category are listed when the window opens.
    EXPECT_EQ(shownCodes(g), (QStringList{"BG13000004", "BG13000005", "13000006", "13000007", "13000008", "13000009",
                                          "13000022"}));
    EXPECT_EQ(g.cellBackColor(rowOf(g, "13000009"), 0), 16709118);  // a package row, all of it
    EXPECT_EQ(g.cellBackColor(rowOf(g, "13000009"), g.cols() - 1), 16709118);
    // An ordinary row keeps -1 as its background, unlike the package row above.
    EXPECT_EQ(g.cellBackColor(rowOf(g, "13000006"), 0), -1);

    choose(w, QStringLiteral("电脑配件"));
    // A category lists only its own goods.
    EXPECT_EQ(shownCodes(g), (QStringList{"13000006", "13000007"}));
    choose(w, QStringLiteral("所有分类"));
    // Choosing the root lists every granted item but drops 13000022, which only the opening list
    // shows.
    EXPECT_EQ(shownCodes(g), (QStringList{"BG13000004", "BG13000005", "13000006", "13000007", "13000008", "13000009"}));

    // The right to search hidden categories lifts the restriction.
    run(QStringLiteral("UPDATE 员工信息 SET 可搜隐藏商品 = 1 WHERE 名称 = 'admin'"));
    // Choosing the same node again would not change the current item, so the test moves away and
    // back to make the list be read again with the new right.
    choose(w, QStringLiteral("电脑配件"));
    choose(w, QStringLiteral("所有分类"));
    // 13000021 lies in the ungranted category and now shows.
    EXPECT_TRUE(shownCodes(g).contains(QStringLiteral("13000021")));
}

TEST_F(GoodsCatalogTest, AUserWithoutGrantsSeesOnlyGoodsWithoutCategory)
{
    run(QStringLiteral("UPDATE 员工信息 SET 商品权限 = NULL"));
    run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 简称, 级别, 上级) VALUES ('13000022', '无分类物品', 'wflwp', 1, NULL)"));
    GoodsCatalogWindow* w = openCatalogue();
    ASSERT_NE(w, nullptr);
    // With no grants the root has no children at all.
    EXPECT_EQ(dumpTree(tree(w)->topLevelItem(0)), QStringLiteral("所有分类"));
    EXPECT_EQ(shownCodes(w->grid()), QStringList{"13000022"});
    w->control<QLineEdit>(QStringLiteral("Edit_搜索"))->setText(QStringLiteral("w"));
    // "w" matches the short name wflwp of the uncategorised item.
    EXPECT_EQ(shownCodes(w->grid()), QStringList{"13000022"});
    choose(w, QStringLiteral("所有分类"));
    // Choosing the root lists nothing for this user: uncategorised goods appear only in the
    // opening list and in the search.
    EXPECT_TRUE(shownCodes(w->grid()).isEmpty());
}

TEST_F(GoodsCatalogTest, SearchFindsShortNamesAsTyped)
{
    // Short names holding LIKE wildcards, a quote and doubled commas; each row gets the same text
    // as 名称 and as 简称.
    const struct {
        const char* code;
        const char* shortName;
    } rows[] = {{"13000030", "a%b'c"}, {"13000031", "axbc"}, {"13000032", "a_b,,c"}, {"13000033", "aybc"}};
    for (const auto& r : rows)
        run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 简称, 级别, 上级) VALUES (?, ?, ?, 1, '13000001')"),
            {QString::fromUtf8(r.code), QString::fromUtf8(r.shortName), QString::fromUtf8(r.shortName)});
    GoodsCatalogWindow* w = openCatalogue();
    ASSERT_NE(w, nullptr);
    auto* search = w->control<QLineEdit>(QStringLiteral("Edit_搜索"));
    // Typed text is matched literally and without regard to case. "%" finds only the name holding
    // a percent sign, not every row; "_b,," finds a_b,,c but not axbc; "BC" finds axbc and aybc
    // but not a%b'c.
    const struct {
        const char* typed;
        QStringList found;
    } cases[] = {{"a%b'c", {"13000030"}},
                 {"%", {"13000030"}},
                 {"_b,,", {"13000032"}},
                 {"BC", {"13000031", "13000033"}},
                 {"签字", {"BG13000004"}},  // searched by its pinyin initials
                 {"dsj", {"BG13000005"}}};
    for (const auto& c : cases) {
        // Setting the text is enough to refresh the list; no button is pressed.
        search->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(shownCodes(w->grid()), c.found) << c.typed;
    }
}

TEST_F(GoodsCatalogTest, DeletingGoodsHidesWhatIsInUseAndDeletesTheRest)
{
    GoodsCatalogWindow* w = openCatalogue();
    ASSERT_NE(w, nullptr);
    GridObject& g = w->grid();
    // 签字笔 has stock, A4复印纸 is in the package, 键盘 is used by nothing.
    for (const char* code : {"BG13000004", "13000007", "13000008", "13000009"})
        g.select(rowOf(g, QString::fromUtf8(code)));
    // IDYES answers the single confirmation, and that confirmation counts all four selected rows.
    driver.answerMessages({IDYES});
    click(w, QStringLiteral("删除物品"));
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("是否删除选中的4条商品信息！")});
    // Hidden goods leave the list just as deleted ones do.
    EXPECT_EQ(shownCodes(g), (QStringList{"BG13000005", "13000006"}));
    // BG13000004 and 13000008 are kept with 隐藏 = 1, while 13000007 and the package 13000009 are
    // removed, the package together with its 包裹信息 rows.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 隐藏 FROM 商品信息 WHERE 编号 = 'BG13000004'")), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 隐藏 FROM 商品信息 WHERE 编号 = '13000008'")), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 商品信息 WHERE 编号 IN ('13000007', '13000009')")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 包裹信息 WHERE 包裹编号 = '13000009'")), 0);
    EXPECT_EQ(logCount(QStringLiteral("删除了物品信息:签字笔")), 1);
    EXPECT_EQ(logCount(QStringLiteral("删除了物品信息:A4复印纸")), 1);
    EXPECT_EQ(logCount(QStringLiteral("删除了包裹信息:新员工办公包")), 1);
    EXPECT_EQ(logCount(QStringLiteral("删除了物品信息:键盘")), 0);

    // The hidden goods are listed under 隐藏商品.
    click(w, QStringLiteral("隐藏商品"));
    EXPECT_EQ(shownCodes(g), (QStringList{"BG13000004", "13000008"}));
}

TEST_F(GoodsCatalogTest, AFailedDeleteKeepsEveryRowAndLogsNothing)
{
    // Deleting 13000007 is made to fail, while hiding BG13000004 would succeed on its own.
    refuse(QStringLiteral("商品信息"), QStringLiteral("DELETE"), QStringLiteral("编号"), QStringLiteral("13000007"));
    GoodsCatalogWindow* w = openCatalogue();
    ASSERT_NE(w, nullptr);
    GridObject& g = w->grid();
    g.select(rowOf(g, QStringLiteral("BG13000004")));
    g.select(rowOf(g, QStringLiteral("13000007")));
    // IDYES confirms the delete, and IDOK dismisses the failure report.
    driver.answerMessages({IDYES, IDOK});
    click(w, QStringLiteral("删除物品"));
    ASSERT_EQ(driver.messages.size(), 2u);
    EXPECT_TRUE(driver.messages[1].text.startsWith(QStringLiteral("删除商品失败:\r\n"))) << driver.messages[1].text.toStdString();
    EXPECT_TRUE(driver.messages[1].text.contains(QStringLiteral("拒绝写入")));
    // The list still shows six rows.
    EXPECT_EQ(shownCodes(g).size(), 6);
    // BG13000004 is not left hidden even though only 13000007's delete failed: the batch is kept
    // or dropped as a whole. COALESCE reads a NULL 隐藏 as 0.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COALESCE(隐藏, 0) AS h FROM 商品信息 WHERE 编号 = 'BG13000004'")),
              QStringLiteral("0"));
    // No 删除了 line of any kind is logged.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 LIKE '删除了%'")), 0);
}

TEST_F(GoodsCatalogTest, DeleteGoodsAsksForARowAndARight)
{
    GoodsCatalogWindow* w = openCatalogue();
    ASSERT_NE(w, nullptr);
    // First click: no row chosen and full rights.
    driver.answerMessages({IDOK});
    click(w, QStringLiteral("删除物品"));
    // With this 权限 value, the second click, still with no row chosen, gets the permission message.
    // The right is therefore checked before the selection.
    run(QStringLiteral("UPDATE 员工信息 SET 权限 = '$1$' WHERE 名称 = 'admin'"));
    driver.answerMessages({IDOK});
    click(w, QStringLiteral("删除物品"));
    EXPECT_EQ(driver.messageTexts(), (QStringList{QStringLiteral("请先选择商品！"), kNoPermissionMessage}));
}

TEST_F(GoodsCatalogTest, DeletingACategory)
{
    // An empty category under 13000002; it is the only one the deletion may remove.
    run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 级别, 上级) VALUES ('13000040', '空分类', 0, '13000002')"));
    GoodsCatalogWindow* w = openCatalogue();
    ASSERT_NE(w, nullptr);
    // The root, a category holding goods and 纸张 are each refused with the message shown, and the
    // category stays.
    const struct {
        const char* node;
        const char* message;
    } refused[] = {{"所有分类", "该分类不能删除！请重新选择。"},
                   {"电脑配件", "该分类下仍有物品信息不允许删除！请重新选择。"},
                   {"纸张", "该分类下仍有物品信息不允许删除！请重新选择。"}};
    for (const auto& r : refused) {
        choose(w, QString::fromUtf8(r.node));
        driver.answerMessages({IDOK});
        click(w, QStringLiteral("删除分类"));
        EXPECT_EQ(driver.messageTexts().value(0), QString::fromUtf8(r.message)) << r.node;
        driver.messages.clear();
    }
    choose(w, QStringLiteral("空分类"));
    // IDNO keeps the category in the tree.
    driver.answerMessages({IDNO});
    click(w, QStringLiteral("删除分类"));
    EXPECT_NE(node(w, QStringLiteral("空分类")), nullptr);
    driver.answerMessages({IDYES, IDOK});
    click(w, QStringLiteral("删除分类"));
    // driver.messages was not cleared after the IDNO round, so the question appears twice,
    // followed by the success message.
    EXPECT_EQ(driver.messageTexts(), (QStringList{QStringLiteral("即将删除空分类分类，请确认。"),
                                                  QStringLiteral("即将删除空分类分类，请确认。"),
                                                  QStringLiteral("分类删除成功。")}));
    // The node leaves the tree at once, without reopening the window.
    EXPECT_EQ(node(w, QStringLiteral("空分类")), nullptr);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 商品信息 WHERE 编号 = '13000040'")), 0);
    EXPECT_EQ(lastLog(), QStringLiteral("删除了物品分类:空分类"));
}

TEST_F(GoodsCatalogTest, CategoryButtonsAndTheUnknownGroup)
{
    // A category whose parent 13999999 does not exist. The grants cover 13000001, 13000002 and
    // 10000, the code the editor tests hand over for the 未知分类 group.
    run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 级别, 上级) VALUES ('13000050', '孤儿分类', 0, '13999999')"));
    run(QStringLiteral("UPDATE 员工信息 SET 商品权限 = ',13000001,13000002,10000'"));
    GoodsCatalogWindow* w = openCatalogue();
    ASSERT_NE(w, nullptr);
    // 分类授权 is offered on top-level categories only.
    choose(w, QStringLiteral("纸张"));
    // 纸张 sits below 办公用品, so 分类授权 is hidden.
    EXPECT_FALSE(button(w, QStringLiteral("分类授权"))->isVisible());
    choose(w, QStringLiteral("办公用品"));
    EXPECT_TRUE(button(w, QStringLiteral("分类授权"))->isVisible());
    // The authorisation plug-in is not delivered: the host says so.
    driver.answerMessages({IDOK});
    click(w, QStringLiteral("分类授权"));
    // Exactly one message, the host's report that the module failed to load.
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("加载程序模块失败："))) << driver.messages[0].text.toStdString();
    driver.messages.clear();

    const struct {
        const char* node;
        const char* caption;
        const char* message;
    } cases[] = {{"未知分类", "添加分类", "本分类不能添加子类！"},
                 {"孤儿分类", "添加分类", "本分类不能添加子类！"},
                 {"未知分类", "修改分类", "本分类不能修改子类！"},
                 {"未知分类", "删除分类", "该分类不能删除！请重新选择。"},
                 {"所有分类", "修改分类", "请先选择想修改的分类"}};
    // 未知分类 and the orphan refuse children; 未知分类 also refuses change and delete; the root cannot be
    // changed.
    for (const auto& c : cases) {
        choose(w, QString::fromUtf8(c.node));
        driver.answerMessages({IDOK});
        click(w, QString::fromUtf8(c.caption));
        EXPECT_EQ(driver.messageTexts(), QStringList{QString::fromUtf8(c.message)}) << c.node << " " << c.caption;
        driver.messages.clear();
    }

    // The category dialogs are opened by name with the chosen node.
    choose(w, QStringLiteral("纸张"));
    driver.onModal(QStringLiteral("AddGoodsCategoryWindow"), [](WindowBase* d) { d->close(); });
    click(w, QStringLiteral("添加分类"));
    // Adding hands 纸张's code over as a number in newCategoryParent. Editing hands the same code
    // over as text in editCategoryId.
    EXPECT_EQ(rt.handOver<MasterDataHandOver>().newCategoryParent, 13000003);
    EXPECT_EQ(node(w, QStringLiteral("纸张")), tree(w)->currentItem());  // still chosen after the tree is built again
    driver.onModal(QStringLiteral("EditGoodsCategoryWindow"), [](WindowBase* d) { d->close(); });
    click(w, QStringLiteral("修改分类"));
    EXPECT_EQ(rt.handOver<MasterDataHandOver>().editCategoryId, QStringLiteral("13000003"));
    // Both dialogs were opened by these names and in this order.
    EXPECT_EQ(driver.modalsOpened,
              QStringList({QStringLiteral("AddGoodsCategoryWindow"), QStringLiteral("EditGoodsCategoryWindow")}));
}

TEST_F(GoodsCatalogTest, GoodsFlowHandsTheGoodsOver)
{
    GoodsCatalogWindow* w = openCatalogue();
    ASSERT_NE(w, nullptr);
    // Row 0 is the header row.
    w->grid().setRow(0);
    click(w, QStringLiteral("流动明细"));  // no row: nothing
    w->grid().setRow(rowOf(w->grid(), QStringLiteral("13000006")));
    // The dialog takes the goods item with it and clears it as it closes.
    QString handed;
    driver.onModal(QStringLiteral("GoodsFlowQueryWindow"), [&handed](WindowBase* d) {
        handed = d->handOver<MasterDataHandOver>().goodsId;
        d->close();
    });
    click(w, QStringLiteral("流动明细"));
    // Only one entry: the click with the header row current opened no dialog.
    EXPECT_EQ(driver.modalsOpened, QStringList{QStringLiteral("GoodsFlowQueryWindow")});
    EXPECT_EQ(handed, QStringLiteral("13000006"));
}

TEST_F(GoodsCatalogTest, TheEditorRewritesOnlyTheRowItSaved)
{
    GoodsCatalogWindow* w = openCatalogue();
    ASSERT_NE(w, nullptr);
    GridObject& g = w->grid();
    const int row = rowOf(g, QStringLiteral("BG13000005"));
    g.setRow(row);
    click(w, QStringLiteral("修改物品"));
    // The editor is not modal: the click returns with it open, and the test finds it by name.
    auto* editor = qobject_cast<GoodsEditWindow*>(rt.findWindow(QStringLiteral("GoodsEditWindow")));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->form()->windowTitle(), QStringLiteral("修改商品"));

    // A second editor is refused while one is open.
    driver.answerMessages({IDOK});
    click(w, QStringLiteral("修改物品"));
    EXPECT_EQ(driver.messageTexts(),
              QStringList{QStringLiteral("添加商品窗口已打开，为了防止数据出错，请关闭后再执行修改操作！")});

    // Move the current row away: the saved 编号 decides the row, not the cursor.
    g.setRow(rowOf(g, QStringLiteral("13000007")));
    editor->control<QLineEdit>(QStringLiteral("Edit_商品名称"))->setText(QStringLiteral("订书机'大"));
    editor->control<QLineEdit>(QStringLiteral("Edit_单价"))->setText(QStringLiteral("19.5"));
    // Button_确认 saves and processes the row BG13000005 held when the editor opened.
    editor->control<QPushButton>(QStringLiteral("Button_确认"))->click();
    ProcessEvents();
    // In row, column 1 holds the name and column 4 the price. The row under the cursor, 13000007,
    // keeps 键盘, and header row 0 keeps 名称.
    EXPECT_EQ(g.textMatrix(row, 1), QStringLiteral("订书机'大"));
    EXPECT_EQ(g.textMatrix(row, 4), QStringLiteral("19.5"));
    EXPECT_EQ(g.textMatrix(rowOf(g, QStringLiteral("13000007")), 1), QStringLiteral("键盘"));
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("名称"));

    // A new item is appended to the list of the catalogue that opened its editor.
    choose(w, QStringLiteral("电脑配件"));
    // With 电脑配件 current, 添加物品 opens an editor for a new item.
    click(w, QStringLiteral("添加物品"));
    editor = qobject_cast<GoodsEditWindow*>(rt.findWindow(QStringLiteral("GoodsEditWindow")));
    ASSERT_NE(editor, nullptr);
    editor->control<QLineEdit>(QStringLiteral("Edit_商品名称"))->setText(QStringLiteral("显示器"));
    // IDOK dismisses the success message.
    driver.answerMessages({IDOK});
    editor->control<QPushButton>(QStringLiteral("Button_确认"))->click();
    ProcessEvents();
    const QStringList codes = shownCodes(g);
    // 电脑配件 listed two items, so the new one is the third, in grid row 3 after the header.
    ASSERT_EQ(codes.size(), 3);
    EXPECT_TRUE(codes[2].startsWith(QStringLiteral("13"))) << codes[2].toStdString();
    EXPECT_EQ(g.textMatrix(3, 1), QStringLiteral("显示器"));
    // Column 7, the hidden 级别, reads 1 for a goods item.
    EXPECT_EQ(g.textMatrix(3, 7), QStringLiteral("1"));
}

TEST_F(GoodsCatalogTest, AnEditorSavesAfterItsCatalogueHasClosed)
{
    GoodsCatalogWindow* w = openCatalogue();
    ASSERT_NE(w, nullptr);
    w->grid().setRow(rowOf(w->grid(), QStringLiteral("13000007")));
    click(w, QStringLiteral("修改物品"));
    WindowBase* editor = rt.findWindow(QStringLiteral("GoodsEditWindow"));
    ASSERT_NE(editor, nullptr);
    // The catalogue closes while the editor stays open.
    w->close();
    ProcessEvents();
    editor->control<QLineEdit>(QStringLiteral("Edit_商品名称"))->setText(QStringLiteral("机械键盘"));
    editor->control<QPushButton>(QStringLiteral("Button_应用"))->click();
    // Apply still writes the change to 商品信息.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 FROM 商品信息 WHERE 编号 = '13000007'")), QStringLiteral("机械键盘"));
}

TEST_F(GoodsCatalogTest, GoodsThatAssetsNameAreHidden)
{
    // 13000007 is named by a fixed asset, and BG13000005 by an 附属设备 row.
    run(QStringLiteral("INSERT INTO 固定资产 (资产编号, 物品编号) VALUES ('GDZC2024000001', '13000007')"));
    run(QStringLiteral("INSERT INTO 附属设备 (物品编号) VALUES ('BG13000005')"));
    GoodsCatalogWindow* w = openCatalogue();
    ASSERT_NE(w, nullptr);
    GridObject& g = w->grid();
    g.select(rowOf(g, QStringLiteral("13000007")));
    g.select(rowOf(g, QStringLiteral("BG13000005")));
    driver.answerMessages({IDYES});
    click(w, QStringLiteral("删除物品"));
    // Both are hidden rather than deleted, and 键盘 is logged once.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 商品信息 WHERE 编号 IN ('13000007', 'BG13000005') "
                                   "AND 隐藏 = 1")),
              2);
    EXPECT_EQ(logCount(QStringLiteral("删除了物品信息:键盘")), 1);
}

}  // namespace
