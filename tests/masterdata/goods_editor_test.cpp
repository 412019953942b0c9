// The goods editor: numbers by category prefix, what is stored (NULL for
// empty texts and no category), refused numbers, duplicates, failed saves
// and the movements page.

#include "masterdata/GoodsEditWindow.h"
#include "masterdata/GoodsForm.h"
#include "masterdata/GoodsTestSupport.h"
#include "masterdata/MasterDataHandOver.h"
#include "platform/data/SqlDialect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

namespace {

// Fixture that opens goods editors through the handover and reads stored columns back as text.
class GoodsEditorTest : public GoodsTest {
protected:
    GoodsEditWindow* openEditor(const QString& code, const QString& category = QString(),
                                const QString& categoryName = QString())
    {
        // All three handover fields are written on every call, so nothing from an earlier call
        // stays. An empty code opens a new item.
        rt.handOver<MasterDataHandOver>().goodsCode = code;
        rt.handOver<MasterDataHandOver>().goodsCategoryCode = category;
        rt.handOver<MasterDataHandOver>().goodsCategoryName = categoryName;
        // qobject_cast yields nullptr if the window is not a GoodsEditWindow, which each test
        // asserts against.
        auto* w = qobject_cast<GoodsEditWindow*>(rt.openWindow(QStringLiteral("GoodsEditWindow")));
        // Events are processed so the editor finishes loading before its controls are read.
        ProcessEvents();
        return w;
    }
    static void type(WindowBase* w, const char* control, const QString& text)
    {
        w->control<QLineEdit>(QString::fromUtf8(control))->setText(text);
    }
    static void press(WindowBase* w, const char* button)
    {
        w->control<QPushButton>(QString::fromUtf8(button))->click();
        ProcessEvents();
    }
    // A column of a goods row as text ("NULL" for NULL).
    QString stored(const QString& code, const QString& column)
    {
        // || '' turns any value, numbers included, into text. NULL stays NULL through the
        // concatenation, so COALESCE turns it into "NULL". column is pasted into the SQL, while
        // code is bound.
        return scalar(QStringLiteral("SELECT COALESCE(%1 || '', 'NULL') AS v FROM 商品信息 WHERE 编号 = ?").arg(column),
                      {code});
    }
};

TEST_F(GoodsEditorTest, ANewItemTakesItsCategorysPrefixAndStoresEmptyTextsAsNull)
{
    GoodsEditWindow* w = openEditor(QString(), QStringLiteral("13000001"), QStringLiteral("办公用品"));
    ASSERT_NE(w, nullptr);
    // An empty code gives the title 添加商品, and the handed-over category is preselected.
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("添加商品"));
    EXPECT_EQ(w->control<QComboBox>(QStringLiteral("CB_所属分类"))->currentText(), QStringLiteral("办公用品"));
    type(w, "Edit_商品名称", QStringLiteral("长尾夹"));
    // The short name is filled from the typed name: 长尾夹 gives cwj.
    EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_拼音简称"))->text(), QStringLiteral("cwj"));
    type(w, "Edit_商品规格", QStringLiteral("it's 50%,,_"));
    // IDOK answers the success message.
    driver.answerMessages({IDOK});
    press(w, "Button_应用");
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("商品添加成功。")});
    const QString code = w->record().编号;
    // The number is BG, the prefix this test ties to 办公用品, followed by 13 and six digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^BG13\\d{6}$")).match(code).hasMatch()) << code.toStdString();
    EXPECT_EQ(stored(code, QStringLiteral("规格")), QStringLiteral("it's 50%,,_"));
    EXPECT_EQ(stored(code, QStringLiteral("上级")), QStringLiteral("13000001"));
    EXPECT_EQ(stored(code, QStringLiteral("级别")), QStringLiteral("1"));
    // Empty texts such as 产地 and 单位 are stored as NULL.
    EXPECT_EQ(stored(code, QStringLiteral("产地")), QStringLiteral("NULL"));
    EXPECT_EQ(stored(code, QStringLiteral("单位")), QStringLiteral("NULL"));
    // The empty price of a new item reads 0, unlike the NULL a cleared price gets when an item is
    // changed.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 单价 FROM 商品信息 WHERE 编号 = ?"), {code}), QStringLiteral("0"));
    EXPECT_EQ(lastLog(), QStringLiteral("添加新的商品:长尾夹"));

    // The next press changes the row just added.
    type(w, "Edit_备注", QStringLiteral("改过"));
    // record().编号 now holds the code, so Apply updates that row, and a single 长尾夹 remains.
    press(w, "Button_应用");
    EXPECT_EQ(stored(code, QStringLiteral("备注")), QStringLiteral("改过"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 商品信息 WHERE 名称 = '长尾夹'")), 1);
}

TEST_F(GoodsEditorTest, WithoutCategoryTheNumberHasNoPrefixAndTheParentIsNull)
{
    GoodsEditWindow* w = openEditor(QString());
    ASSERT_NE(w, nullptr);
    const QPointer<WindowBase> guard(w);  // a closed window deletes itself
    // With no category handed over, nothing is selected in the combo box.
    EXPECT_EQ(w->control<QComboBox>(QStringLiteral("CB_所属分类"))->currentIndex(), -1);
    type(w, "Edit_商品名称", QStringLiteral("杂物"));
    driver.answerMessages({IDOK});
    press(w, "Button_确认");
    // A closed editor may already be deleted, so either a null guard or a closed window passes.
    EXPECT_TRUE(!guard || guard->isClosed());
    const QString code = scalar(QStringLiteral("SELECT 编号 FROM 商品信息 WHERE 名称 = '杂物'"));
    // Without a category the number has no prefix: 13 followed by six digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^13\\d{6}$")).match(code).hasMatch()) << code.toStdString();
    EXPECT_EQ(stored(code, QStringLiteral("上级")), QStringLiteral("NULL"));
}

TEST_F(GoodsEditorTest, ANumberFieldThatIsNoNumberIsRefusedBeforeAnythingIsStored)
{
    const struct {
        const char* control;
        const char* message;
    } cases[] = {{"Edit_单价", "参考单价必须是数字，请重新输入！"},
                 {"Edit_警报上限", "警报上限必须是数字，请重新输入！"},
                 {"Edit_警报下限", "警报下限必须是数字，请重新输入！"}};
    // Each case opens a fresh editor and closes it at the end of its round, after clearing the
    // messages.
    for (const auto& c : cases) {
        GoodsEditWindow* w = openEditor(QString(), QStringLiteral("13000002"), QStringLiteral("电脑配件"));
        ASSERT_NE(w, nullptr);
        type(w, "Edit_商品名称", QStringLiteral("耳机"));
        type(w, c.control, QStringLiteral("12元"));
        driver.answerMessages({IDOK});
        press(w, "Button_应用");
        EXPECT_EQ(driver.messageTexts(), QStringList{QString::fromUtf8(c.message)}) << c.control;
        // No number is assigned and no row is written: the check runs before the insert.
        EXPECT_TRUE(w->record().编号.isEmpty());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 商品信息 WHERE 名称 = '耳机'")), 0);
        driver.messages.clear();
        w->close();
        ProcessEvents();
    }
}

// A figure is read as typed, one way: the box says when it is left what the
// save refuses, in the same words; what is stored, at the four places the
// column keeps, is what the editor shows when it opens the item again.
TEST_F(GoodsEditorTest, ATypedFigureIsReadOneWayWhenItsBoxIsLeftAndAtTheSave)
{
    const QString largest = largestFigure();
    const QString past = pastTheLargest();
    const QString noNumber = QStringLiteral("参考单价必须是数字，请重新输入！");
    // Full-width digits and spaces and the "−" minus sign are read as their ASCII forms, 0.12345
    // is kept to four places as 0.1235, and "inf" or trailing letters are refused.
    const struct {
        const char* box;
        QString typed;
        QString refusal;  // "" when stored
        QString shown;    // the price stored and shown again
    } cases[] = {
        {"Edit_单价", QStringLiteral("inf"), noNumber, QString()},
        {"Edit_单价", QStringLiteral("１２ａ"), noNumber, QString()},
        {"Edit_单价", QStringLiteral("１２"), QString(), QStringLiteral("12")},
        {"Edit_单价", QStringLiteral("12abc"), noNumber, QString()},
        {"Edit_单价", QStringLiteral("　12　"), QString(), QStringLiteral("12")},
        {"Edit_单价", QStringLiteral("−5"), QString(), QStringLiteral("-5")},
        {"Edit_单价", QStringLiteral("0.12345"), QString(), QStringLiteral("0.1235")},
        {"Edit_单价", largest, QString(), largest},
        {"Edit_单价", past, tooLarge(QStringLiteral("参考单价"), past), QString()},
        {"Edit_警报下限", past, tooLarge(QStringLiteral("警报下限"), past), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed.toStdString());
        // The previous round's 耳机 is removed so the duplicate check cannot refuse this round.
        run(QStringLiteral("DELETE FROM 商品信息 WHERE 名称 = '耳机'"));
        GoodsEditWindow* w = openEditor(QString(), QStringLiteral("13000002"), QStringLiteral("电脑配件"));
        ASSERT_NE(w, nullptr);
        type(w, "Edit_商品名称", QStringLiteral("耳机"));
        // Leaving the box must give the same refusal text as the save, or nothing when the figure
        // is accepted.
        expectSaidWhenLeft(w, c.box, c.typed, c.refusal);
        driver.answerMessages({IDOK});
        press(w, "Button_应用");
        EXPECT_EQ(driver.messageTexts(), QStringList{c.refusal.isEmpty() ? QStringLiteral("商品添加成功。") : c.refusal});
        const QString code = w->record().编号;
        w->close();
        ProcessEvents();
        // A refused figure leaves no 耳机 row behind.
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 商品信息 WHERE 名称 = '耳机'")), 0);
            continue;
        }
        ASSERT_FALSE(code.isEmpty());
        RecordsetObject rs;
        rs.setActiveConnection(db);
        ASSERT_TRUE(rs.open(QStringLiteral("SELECT 单价 FROM 商品信息 WHERE 编号 = ?"), {code}));
        // The price is read back as a Decimal, so the check sees the stored value; toText gives,
        // for example, 0.1235.
        EXPECT_EQ(rs.decimal(0).value_or(Decimal()).toText(), c.shown);
        // Reopening by code must show the same text the database holds.
        w = openEditor(code);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_单价"))->text(), c.shown);
        w->close();
        ProcessEvents();
    }
}

TEST_F(GoodsEditorTest, ADuplicateIsRefusedWhileTheFirstIsVisible)
{
    GoodsEditWindow* w = openEditor(QString(), QStringLiteral("13000001"), QStringLiteral("办公用品"));
    ASSERT_NE(w, nullptr);
    type(w, "Edit_商品名称", QStringLiteral("订书机"));
    type(w, "Edit_商品规格", QStringLiteral("12号"));
    driver.answerMessages({IDOK});
    press(w, "Button_应用");
    // 订书机 with 12号 matches a visible item, so the add is refused.
    EXPECT_EQ(driver.messageTexts(),
              QStringList{QStringLiteral("商品已经存在，请不要重复添加，如商品名称一样，请设置商品规格。")});
    // Hiding BG13000005 lets the same entry through, so only visible goods count as duplicates.
    run(QStringLiteral("UPDATE 商品信息 SET 隐藏 = 1 WHERE 编号 = 'BG13000005'"));
    driver.answerMessages({IDOK});
    press(w, "Button_应用");
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("商品添加成功。"));
}

TEST_F(GoodsEditorTest, AFailedInsertStaysANewItem)
{
    // Inserting a row named 坏的 is made to fail.
    refuse(QStringLiteral("商品信息"), QStringLiteral("INSERT"), QStringLiteral("名称"), QStringLiteral("坏的"));
    GoodsEditWindow* w = openEditor(QString(), QStringLiteral("13000002"), QStringLiteral("电脑配件"));
    ASSERT_NE(w, nullptr);
    type(w, "Edit_商品名称", QStringLiteral("坏的"));
    driver.answerMessages({IDOK});
    press(w, "Button_应用");
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("添加商品失败:\r\n")));
    // The editor stays a new item with no number, and nothing is logged, so the next press inserts
    // again.
    EXPECT_TRUE(w->record().编号.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 LIKE '添加新的商品%'")), 0);

    // The next press adds again.
    type(w, "Edit_商品名称", QStringLiteral("好的"));
    driver.answerMessages({IDOK});
    press(w, "Button_应用");
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("商品添加成功。"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 商品信息 WHERE 名称 = '好的'")), 1);
}

TEST_F(GoodsEditorTest, ChangingAnItemStoresAClearedPriceAsNull)
{
    GoodsEditWindow* w = openEditor(QStringLiteral("BG13000004"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("修改商品"));
    // The stored values are loaded: price 2.5, short name qzb, upper limit 500, and the category
    // by name.
    EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_单价"))->text(), QStringLiteral("2.5"));
    EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_拼音简称"))->text(), QStringLiteral("qzb"));
    EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_警报上限"))->text(), QStringLiteral("500"));
    EXPECT_EQ(w->control<QComboBox>(QStringLiteral("CB_所属分类"))->currentText(), QStringLiteral("办公用品"));
    type(w, "Edit_单价", QString());
    type(w, "Edit_商品产地", QStringLiteral("北京'朝阳"));
    press(w, "Button_应用");
    // A successful change shows no message.
    EXPECT_TRUE(driver.messages.empty());
    // The cleared price is stored as NULL, and the quote in 产地 is kept as typed.
    EXPECT_EQ(stored(QStringLiteral("BG13000004"), QStringLiteral("单价")), QStringLiteral("NULL"));
    EXPECT_EQ(stored(QStringLiteral("BG13000004"), QStringLiteral("产地")), QStringLiteral("北京'朝阳"));
    EXPECT_EQ(lastLog(), QStringLiteral("修改商品信息:签字笔"));

    // A row that went meanwhile is not reported as changed.
    run(QStringLiteral("DELETE FROM 商品信息 WHERE 编号 = 'BG13000004'"));
    driver.answerMessages({IDOK});
    // Saving after the row was deleted shows exactly one message.
    press(w, "Button_应用");
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text, QStringLiteral("该物品已不存在。"));
}

TEST_F(GoodsEditorTest, SaveAndAddStartsANewItemInTheSameCategory)
{
    GoodsEditWindow* w = openEditor(QString(), QStringLiteral("13000002"), QStringLiteral("电脑配件"));
    ASSERT_NE(w, nullptr);
    type(w, "Edit_商品名称", QStringLiteral("耳机"));
    type(w, "Edit_警报上限", QStringLiteral("9"));
    driver.answerMessages({IDOK, IDOK});
    press(w, "Button_保存并添加");
    // After 保存并添加 the editor starts a new item: new title, no number and an empty name. 警报上限 keeps
    // 9, and the category is kept, as the stored 上级 of 音箱 shows.
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("添加新商品"));
    EXPECT_TRUE(w->record().编号.isEmpty());
    EXPECT_TRUE(w->control<QLineEdit>(QStringLiteral("Edit_商品名称"))->text().isEmpty());
    EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_警报上限"))->text(), QStringLiteral("9"));
    type(w, "Edit_商品名称", QStringLiteral("音箱"));
    press(w, "Button_应用");
    EXPECT_EQ(scalar(QStringLiteral("SELECT 上级 FROM 商品信息 WHERE 名称 = '音箱'")), QStringLiteral("13000002"));
}

TEST_F(GoodsEditorTest, ARefusedSaveKeepsTheEditorOpenWithWhatWasTyped)
{
    // Each case pairs a button with one reason to refuse: the price 12元, the group code 10000, an
    // empty name, or a name of spaces only, which counts as none.
    const struct {
        const char* button;
        const char* category;  // handed over by the catalogue
        const char* name;
        const char* price;
        QString message;
    } cases[] = {
        {"Button_确认", "13000002", "耳机", "12元", QStringLiteral("参考单价必须是数字，请重新输入！")},
        {"Button_保存并添加", "13000002", "耳机", "12元", QStringLiteral("参考单价必须是数字，请重新输入！")},
        // The catalogue's group of categories without a parent is no category.
        {"Button_确认", "10000", "耳机", "12", kPlaceholderCategoryMessage},
        {"Button_保存并添加", "10000", "耳机", "12", kPlaceholderCategoryMessage},
        // A closing editor would read as saved.
        {"Button_确认", "13000002", "", "12", kNoGoodsNameMessage},
        {"Button_应用", "13000002", "  ", "12", kNoGoodsNameMessage},
        {"Button_保存并添加", "13000002", "", "12", kNoGoodsNameMessage},
    };
    // The goods count is compared after every case; no refused save may add a row.
    const int goodsBefore = count(QStringLiteral("SELECT COUNT(*) AS n FROM 商品信息"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.category + " " + c.name);
        GoodsEditWindow* w = openEditor(QString(), QString::fromUtf8(c.category), QStringLiteral("某分类"));
        ASSERT_NE(w, nullptr);
        const QPointer<WindowBase> guard(w);
        type(w, "Edit_商品名称", QString::fromUtf8(c.name));
        type(w, "Edit_商品规格", QStringLiteral("入耳式"));
        type(w, "Edit_单价", QString::fromUtf8(c.price));
        driver.answerMessages({IDOK});
        press(w, c.button);
        EXPECT_EQ(driver.messageTexts(), QStringList{c.message});
        // Whatever the button, 确认 included, the editor must still be open with what was typed and
        // no number.
        ASSERT_TRUE(guard && !guard->isClosed());
        EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("添加商品"));
        EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_商品名称"))->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_商品规格"))->text(), QStringLiteral("入耳式"));
        EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_单价"))->text(), QString::fromUtf8(c.price));
        EXPECT_TRUE(w->record().编号.isEmpty());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 商品信息")), goodsBefore);
        driver.messages.clear();
        w->close();
        ProcessEvents();
    }
}

TEST_F(GoodsEditorTest, AChangedItemWhoseNameWasClearedIsRefusedAndKeptAsStored)
{
    GoodsEditWindow* w = openEditor(QStringLiteral("BG13000004"));
    ASSERT_NE(w, nullptr);
    const QPointer<WindowBase> guard(w);
    type(w, "Edit_商品名称", QString());
    type(w, "Edit_备注", QStringLiteral("改过"));
    // All three buttons refuse a cleared name the same way.
    for (const char* button : {"Button_确认", "Button_应用", "Button_保存并添加"}) {
        SCOPED_TRACE(button);
        driver.answerMessages({IDOK});
        press(w, button);
        EXPECT_EQ(driver.messageTexts(), QStringList{kNoGoodsNameMessage});
        driver.messages.clear();
        ASSERT_TRUE(guard && !guard->isClosed());
        EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("修改商品"));
        // The editor remains the changed item, with title 修改商品, its number, and the remark still
        // in its box.
        EXPECT_EQ(w->record().编号, QStringLiteral("BG13000004"));
        EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_备注"))->text(), QStringLiteral("改过"));
    }
    // Neither the cleared name nor the new remark reached the row.
    EXPECT_EQ(stored(QStringLiteral("BG13000004"), QStringLiteral("名称")), QStringLiteral("签字笔"));
    EXPECT_EQ(stored(QStringLiteral("BG13000004"), QStringLiteral("备注")), QStringLiteral("日常办公"));

    // Named again, it is stored.
    type(w, "Edit_商品名称", QStringLiteral("中性笔"));
    press(w, "Button_应用");
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_EQ(stored(QStringLiteral("BG13000004"), QStringLiteral("名称")), QStringLiteral("中性笔"));
    EXPECT_EQ(stored(QStringLiteral("BG13000004"), QStringLiteral("备注")), QStringLiteral("改过"));
}

TEST_F(GoodsEditorTest, UnderTheUnknownGroupARealCategoryIsChosenFirst)
{
    GoodsEditWindow* w = openEditor(QString(), QStringLiteral("10000"), QStringLiteral("未知分类"));
    ASSERT_NE(w, nullptr);
    type(w, "Edit_商品名称", QStringLiteral("耳机"));
    driver.answerMessages({IDOK});
    press(w, "Button_应用");
    EXPECT_EQ(driver.messageTexts(), QStringList{kPlaceholderCategoryMessage});
    auto* category = w->control<QComboBox>(QStringLiteral("CB_所属分类"));
    const int index = category->findText(QStringLiteral("电脑配件"));
    ASSERT_GE(index, 0);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the test emits it to make the editor take the new category.
    category->setCurrentIndex(index);
    emit category->activated(index);
    driver.answerMessages({IDOK});
    press(w, "Button_应用");
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("商品添加成功。"));
    // The item is stored under 电脑配件, 13000002.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 上级 FROM 商品信息 WHERE 名称 = '耳机'")), QStringLiteral("13000002"));
}

TEST_F(GoodsEditorTest, TheMovementsPageOfANewItemShowsTheHeaderOnly)
{
    GoodsEditWindow* w = openEditor(QString());
    ASSERT_NE(w, nullptr);
    w->control<QTabWidget>(QStringLiteral("选择夹1"))->setCurrentIndex(1);
    // A new item has no movements, so only the header row is shown.
    EXPECT_EQ(w->movementsGrid().rows(), 1);
    EXPECT_EQ(w->movementsGrid().textMatrix(0, 0), QStringLiteral("单据编号"));
    EXPECT_EQ(w->movementsGrid().textMatrix(0, 4), QStringLiteral("摘要"));
}

TEST_F(GoodsEditorTest, TheMovementsPageShowsTheFiftyOldestProcessedLines)
{
    // The document tables as the stock documents keep them.
    const SqlDialect& d = db.dialect();
    // The tables are built from the dialect's column types, so the same statements fit whichever
    // database the connection uses.
    run(QStringLiteral("CREATE TABLE IF NOT EXISTS 库单信息 (ID %1, 编号 %2, 状态 %3, 用户时间 %4)")
            .arg(d.columnType(ColType::Identity), d.columnType(ColType::Text), d.columnType(ColType::Int),
                 d.columnType(ColType::DateTime)));
    run(QStringLiteral("CREATE TABLE IF NOT EXISTS 库房明细 (ID %1, 单据编号 %2, 商品编号 %2, 仓库编号 %2, 数量 %3, "
                       "单价 %3, 摘要 %2)")
            .arg(d.columnType(ColType::Identity), d.columnType(ColType::Text), d.columnType(ColType::Money)));
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0));
    // 60 processed lines in the granted warehouse, newest first; one pending
    // document and one line in a warehouse the user may not see.
    for (int i = 60; i >= -1; --i) {
        // i runs from 60 down to -1, giving RK160 down to RK99, each dated start plus i days. i =
        // 0 is pending (状态 0), i = -1 is in warehouse 80002, odd i moves -5 and even i moves 10.
        const QString number = QStringLiteral("RK%1").arg(i + 100);
        run(QStringLiteral("INSERT INTO 库单信息 (编号, 状态, 用户时间) VALUES (?, ?, ?)"),
            {number, i == 0 ? 0 : 1, start.addDays(i)});
        run(QStringLiteral("INSERT INTO 库房明细 (单据编号, 商品编号, 仓库编号, 数量, 单价, 摘要) VALUES (?, ?, ?, ?, ?, ?)"),
            {number, QStringLiteral("BG13000004"), i == -1 ? QStringLiteral("80002") : QStringLiteral("80001"),
             i % 2 ? -5 : 10, 2.5, QStringLiteral("行%1").arg(i)});
    }
    GoodsEditWindow* w = openEditor(QStringLiteral("BG13000004"));
    ASSERT_NE(w, nullptr);
    w->control<QTabWidget>(QStringLiteral("选择夹1"))->setCurrentIndex(1);
    GridObject& g = w->movementsGrid();
    // Header plus fifty rows. RK100 is pending, RK99 is in the other warehouse, and RK151 to RK160
    // fall beyond the fifty oldest, which leaves RK101 (i = 1) to RK150 (i = 50).
    ASSERT_EQ(g.rows(), 51);
    EXPECT_EQ(g.textMatrix(1, 0), QStringLiteral("RK101"));
    EXPECT_EQ(g.textMatrix(50, 0), QStringLiteral("RK150"));
    const int quantity = g.colIndex(QStringLiteral("数量"));
    ASSERT_GE(quantity, 0);
    EXPECT_EQ(g.textMatrix(1, quantity), QStringLiteral(" 5"));  // outgoing, shown without its sign
    // RK101 has i = 1, an odd i, so it moved -5. Its first cell has fore colour 255, which RK102,
    // with 10, does not have.
    EXPECT_EQ(g.cellForeColor(1, 0), 255);
    EXPECT_EQ(g.textMatrix(2, quantity), QStringLiteral("10"));
    EXPECT_NE(g.cellForeColor(2, 0), 255);
}

}  // namespace
