// The package editor: content lines from the goods picker, one transaction
// for the package and its lines, refused quantities, replaced lines.

#include "masterdata/GoodsForm.h"
#include "masterdata/GoodsTestSupport.h"
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/PackageEditWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

class PackageEditorTest : public GoodsTest {
protected:
    // Fills the three hand-over fields before openWindow, so the editor finds them as it opens. An
    // empty code opens it as 添加包裹 and a package code opens it as 修改包裹. The category name is
    // blanked so a value left by an earlier test cannot leak in. ProcessEvents lets the window
    // finish loading. The result is null if the opened window is not a PackageEditWindow, which is
    // why every caller asserts on it.
    PackageEditWindow* openEditor(const QString& code, const QString& category = QString())
    {
        rt.handOver<MasterDataHandOver>().goodsCode = code;
        rt.handOver<MasterDataHandOver>().goodsCategoryCode = category;
        rt.handOver<MasterDataHandOver>().goodsCategoryName = QString();
        auto* w = qobject_cast<PackageEditWindow*>(rt.openWindow(QStringLiteral("PackageEditWindow")));
        ProcessEvents();
        return w;
    }
    // 添加 with the picker driven by pick (which double-clicks rows).
    void addContent(PackageEditWindow* w, const std::function<void(GoodsCatalogWindow*)>& pick)
    {
        // The handler is registered before the click on 超级按钮12, because that click opens the
        // picker modally and the driver runs the handler only at that moment.
        driver.onModal(QStringLiteral("GoodsCatalogWindow"), [&](WindowBase* picker) {
            auto* catalogue = qobject_cast<GoodsCatalogWindow*>(picker);
            ASSERT_NE(catalogue, nullptr);
            EXPECT_TRUE(catalogue->isPicker());
            // pick may close the picker itself, so a plain pointer could dangle after it returns.
            // The QPointer turns null once the window is deleted.
            const QPointer<WindowBase> guard(picker);  // a closed window deletes itself
            pick(catalogue);
            // Closing what is still open ends the modal, so the click below returns and the test
            // goes on with the picked lines in the grid.
            if (guard && !guard->isClosed())
                guard->close();
        });
        w->control<QPushButton>(QStringLiteral("超级按钮12"))->click();
        ProcessEvents();
    }
    // Row 0 is the header, so reading starts at row 1. Each line joins the first six columns as
    // code|name|spec|unit|quantity|remark. For example, "13000006|无线鼠标|M185|个||" is a picked line
    // whose quantity and remark are still empty.
    static QStringList lines(PackageEditWindow* w)
    {
        QStringList out;
        GridObject& g = w->contentGrid();
        for (int r = 1; r < g.rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < 6; ++c)
                cells << g.textMatrix(r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    static void press(WindowBase* w, const char* button)
    {
        w->control<QPushButton>(QString::fromUtf8(button))->click();
        ProcessEvents();
    }
    // ORDER BY ID gives the lines in insertion order. COALESCE writes a NULL remark as the text
    // NULL, so it can be told apart from an empty remark; "BG13000005|2.5|NULL" is a line with no
    // remark.
    QStringList storedLines(const QString& package)
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT 物品编号, 数量, COALESCE(摘要, 'NULL') AS 摘要 FROM 包裹信息 "
                                           "WHERE 包裹编号 = ? ORDER BY ID"),
                            {package}));
        QStringList out;
        for (const QVariantList& row : rs.rows())
            out << VariantToText(row[0]) + QLatin1Char('|') + VariantToText(row[1]) + QLatin1Char('|') +
                       VariantToText(row[2]);
        return out;
    }
};

// With Chk_不关闭 checked the picker stays open across the double-clicks. Picking 13000006 twice must
// still give one line.
TEST_F(PackageEditorTest, ContentComesFromThePickerOnceEach)
{
    PackageEditWindow* w = openEditor(QString(), QStringLiteral("13000002"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("添加包裹"));
    addContent(w, [&](GoodsCatalogWindow* picker) {
        picker->control<QCheckBox>(QStringLiteral("Chk_不关闭"))->setChecked(true);
        doubleClickCode(picker->grid(), QStringLiteral("13000006"));
        doubleClickCode(picker->grid(), QStringLiteral("13000006"));
        // The answer is queued before the double-click that asks for it. Picking the package
        // 13000009 lays out its own lines. Their expected quantities 4, 2 and 1 are twice the
        // package's stored 2, 1 and 0.5 (see ChangingAPackageReplacesItsLines).
        driver.textAnswers = {QStringLiteral("2")};
        doubleClickCode(picker->grid(), QStringLiteral("13000009"));
    });
    EXPECT_EQ(lines(w), (QStringList{"13000006|无线鼠标|M185|个||", "BG13000004|签字笔|0.5mm 黑色|支|4|日常办公",
                                     "BG13000005|订书机|12号|个|2|", "13000008|A4复印纸|70g 500张|包|1|"}));
    // Only the quantity and the remark are typed.
    bool cancel = false;
    // cancel is not reset between the two calls, so the EXPECT_FALSE also shows that beforeEdit
    // writes false back for the quantity column (4). Column 1, the name, stays true.
    w->contentGrid().events().beforeEdit(1, 1, cancel);
    EXPECT_TRUE(cancel);
    w->contentGrid().events().beforeEdit(1, 4, cancel);
    EXPECT_FALSE(cancel);
}

TEST_F(PackageEditorTest, APackageIsStoredWithItsLinesInOneGo)
{
    PackageEditWindow* w = openEditor(QString(), QStringLiteral("13000001"));
    ASSERT_NE(w, nullptr);
    const QPointer<WindowBase> guard(w);
    addContent(w, [&](GoodsCatalogWindow* picker) {
        picker->control<QCheckBox>(QStringLiteral("Chk_不关闭"))->setChecked(true);
        for (const char* code : {"BG13000005", "13000007", "13000008"})
            doubleClickCode(picker->grid(), QString::fromUtf8(code));
    });
    // Row 1 gets a fractional quantity and row 3 a remark containing a quote. Row 2's quantity is
    // left empty.
    w->contentGrid().setTextMatrix(1, 4, QStringLiteral("2.5"));
    w->contentGrid().setTextMatrix(3, 5, QStringLiteral("半's"));
    w->control<QLineEdit>(QStringLiteral("Edit_商品名称"))->setText(QStringLiteral("会议包"));
    // One OK is queued for the success message. 确认 saves and then closes, so the guard is null or
    // closed afterwards.
    driver.answerMessages({IDOK});
    press(w, "Button_确认");
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("包裹添加成功。")});
    EXPECT_TRUE(!guard || guard->isClosed());
    // The new package is found by its name, since the editor chose its code.
    const QString code = scalar(QStringLiteral("SELECT 编号 FROM 商品信息 WHERE 名称 = '会议包'"));
    // Packages carry no category prefix.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^13\\d{6}$")).match(code).hasMatch()) << code.toStdString();
    // The stored row carries 级别 2, 单价 0, the handed category as 上级, and a NULL 产地.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 级别 FROM 商品信息 WHERE 编号 = ?"), {code}), QStringLiteral("2"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 单价 FROM 商品信息 WHERE 编号 = ?"), {code}), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 上级 FROM 商品信息 WHERE 编号 = ?"), {code}), QStringLiteral("13000001"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 商品信息 WHERE 编号 = ? AND 产地 IS NULL"), {code}), 1);
    // An empty quantity is stored as 0.
    EXPECT_EQ(storedLines(code), (QStringList{"BG13000005|2.5|NULL", "13000007|0|NULL", "13000008|0|半's"}));
    // The log names the package once for the whole save, not once per line.
    EXPECT_EQ(lastLog(), QStringLiteral("添加新包裹:会议包"));
}

// The server turns away only the third line (13000008). Finding no 13000007 line and no 坏包 goods
// row shows that the package row and the lines before the refused one were rolled back together.
TEST_F(PackageEditorTest, AFailingLineLeavesNothingStored)
{
    refuse(QStringLiteral("包裹信息"), QStringLiteral("INSERT"), QStringLiteral("物品编号"), QStringLiteral("13000008"));
    // No category is handed over, so this save fails at the line insert and not at a category
    // check.
    PackageEditWindow* w = openEditor(QString());
    ASSERT_NE(w, nullptr);
    addContent(w, [&](GoodsCatalogWindow* picker) {
        picker->control<QCheckBox>(QStringLiteral("Chk_不关闭"))->setChecked(true);
        for (const char* code : {"BG13000005", "13000007", "13000008"})
            doubleClickCode(picker->grid(), QString::fromUtf8(code));
    });
    w->control<QLineEdit>(QStringLiteral("Edit_商品名称"))->setText(QStringLiteral("坏包"));
    driver.answerMessages({IDOK});
    press(w, "Button_应用");
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("添加材料失败:\r\n")));
    // The rolled-back insert leaves the editor's record without a number.
    EXPECT_TRUE(w->record().编号.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 商品信息 WHERE 名称 = '坏包'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 包裹信息 WHERE 物品编号 = '13000007'")), 0);
}

// The package 13000009 is opened with its three stored lines. Row 2 gets a text quantity, and the
// message names that row.
TEST_F(PackageEditorTest, AQuantityThatIsNoNumberIsRefused)
{
    PackageEditWindow* w = openEditor(QStringLiteral("13000009"));
    ASSERT_NE(w, nullptr);
    w->contentGrid().setTextMatrix(2, 4, QStringLiteral("两个"));
    driver.answerMessages({IDOK});
    press(w, "Button_应用");
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("第2行的数量必须是数字，请重新输入！")});
    // The refused save leaves all three stored lines in place.
    EXPECT_EQ(storedLines(QStringLiteral("13000009")).size(), 3);
}

// A line's quantity is read as typed, one way: the grid says when the cell
// is left what the save refuses, in the same words; what is stored, at the
// four places the column keeps, is what the editor shows again.
TEST_F(PackageEditorTest, ATypedQuantityIsReadOneWayWhenItsCellIsLeftAndAtTheSave)
{
    // pastTheLargest and tooLarge come from the support code. This case only expects the same
    // refusal at the cell and at the save, and that nothing is stored.
    const QString past = pastTheLargest();
    const QString noNumber = QStringLiteral("第2行的数量必须是数字，请重新输入！");
    const struct {
        QString typed;
        QString refusal;  // "" when stored
        QString stored;   // the second line's quantity, stored and shown again
    } cases[] = {
        {QStringLiteral("inf"), noNumber, QStringLiteral("1")},
        {QStringLiteral("１２ａ"), noNumber, QStringLiteral("1")},
        {QStringLiteral("１２"), QString(), QStringLiteral("12")},
        {QStringLiteral("12abc"), noNumber, QStringLiteral("1")},
        {QStringLiteral("　3　"), QString(), QStringLiteral("3")},
        {QStringLiteral("−5"), QString(), QStringLiteral("-5")},
        {QStringLiteral("0.00005"), QString(), QStringLiteral("0.0001")},
        {past, tooLarge(QStringLiteral("第2行的数量"), past), QStringLiteral("1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The reset keeps an accepted case from carrying its value into the next one.
        run(QStringLiteral("UPDATE 包裹信息 SET 数量 = 1 WHERE 包裹编号 = '13000009' AND 物品编号 = 'BG13000005'"));
        PackageEditWindow* w = openEditor(QStringLiteral("13000009"));
        ASSERT_NE(w, nullptr);
        // Messages from the previous case are dropped so each case compares only its own.
        driver.messages.clear();
        // An answer is queued only when a refusal dialog is expected at the cell.
        if (!c.refusal.isEmpty())
            driver.answerMessages({IDOK});
        w->contentGrid().setTextMatrix(2, 4, c.typed);
        w->contentGrid().events().afterEdit(2, 4);
        EXPECT_EQ(driver.messageTexts(), c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
        driver.messages.clear();
        // One answer is queued for the save's message, which is either the same refusal or the
        // success text.
        driver.answerMessages({IDOK});
        press(w, "Button_应用");
        EXPECT_EQ(driver.messageTexts(), QStringList{c.refusal.isEmpty() ? QStringLiteral("包裹修改成功。") : c.refusal});
        // The window is closed and events are processed before the store is read, so the next
        // openEditor starts fresh.
        w->close();
        ProcessEvents();
        // The other lines as they were, the loaded 0.5 among them.
        EXPECT_EQ(storedLines(QStringLiteral("13000009")),
                  (QStringList{QStringLiteral("BG13000004|2|NULL"), QStringLiteral("BG13000005|") + c.stored +
                                                                         QStringLiteral("|NULL"),
                               QStringLiteral("13000008|0.5|半包")}));
        // Reopening checks that the grid shows the stored value. For example, "−5" must come back
        // as "-5".
        w = openEditor(QStringLiteral("13000009"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->contentGrid().textMatrix(2, 4), c.stored);
        w->close();
        ProcessEvents();
    }
}

// Each case picks one line (13000007), types a quantity and a name, then presses a save button
// that must be refused. It checks that the refusal is said once, the editor stays open in add mode
// with what was typed, and no goods or lines were stored.
TEST_F(PackageEditorTest, ARefusedSaveKeepsTheEditorOpenWithWhatWasTyped)
{
    const struct {
        const char* button;
        const char* category;  // handed over by the catalogue
        const char* name;
        const char* quantity;
        QString message;
    } cases[] = {
        {"Button_确认", "13000001", "键盘包", "两个", QStringLiteral("第1行的数量必须是数字，请重新输入！")},
        {"Button_保存并添加", "13000001", "键盘包", "两个", QStringLiteral("第1行的数量必须是数字，请重新输入！")},
        // The catalogue's group of categories without a parent is no category.
        {"Button_确认", "10000", "键盘包", "2", kPlaceholderCategoryMessage},
        {"Button_保存并添加", "10000", "键盘包", "2", kPlaceholderCategoryMessage},
        // A closing editor would read as saved.
        {"Button_确认", "13000001", "", "2", kNoPackageNameMessage},
        {"Button_应用", "13000001", " ", "2", kNoPackageNameMessage},
        {"Button_保存并添加", "13000001", "", "2", kNoPackageNameMessage},
    };
    // Table counts are taken once, so every case must leave both tables exactly as they were.
    const int goodsBefore = count(QStringLiteral("SELECT COUNT(*) AS n FROM 商品信息"));
    const int linesBefore = count(QStringLiteral("SELECT COUNT(*) AS n FROM 包裹信息"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.category + " " + c.name);
        PackageEditWindow* w = openEditor(QString(), QString::fromUtf8(c.category));
        ASSERT_NE(w, nullptr);
        const QPointer<WindowBase> guard(w);
        // Without Chk_不关闭 the one double-click is all that is picked.
        addContent(w, [&](GoodsCatalogWindow* picker) { doubleClickCode(picker->grid(), QStringLiteral("13000007")); });
        w->contentGrid().setTextMatrix(1, 4, QString::fromUtf8(c.quantity));
        w->control<QLineEdit>(QStringLiteral("Edit_商品名称"))->setText(QString::fromUtf8(c.name));
        driver.answerMessages({IDOK});
        press(w, c.button);
        EXPECT_EQ(driver.messageTexts(), QStringList{c.message});
        // ASSERT rather than EXPECT, because the checks below would touch a deleted window.
        ASSERT_TRUE(guard && !guard->isClosed());
        EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("添加包裹"));
        EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_商品名称"))->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(lines(w), QStringList{QStringLiteral("13000007|键盘|K120|个|") + QString::fromUtf8(c.quantity) +
                                        QStringLiteral("|")});
        // A refused add gives the record no number.
        EXPECT_TRUE(w->record().编号.isEmpty());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 商品信息")), goodsBefore);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 包裹信息")), linesBefore);
        // Messages are cleared so the next case's messageTexts holds only its own refusal.
        driver.messages.clear();
        w->close();
        ProcessEvents();
    }
}

// The open package shows its three stored lines. The test removes one, is refused over a cleared
// name, then saves under a new name and checks the stored lines are replaced.
TEST_F(PackageEditorTest, ChangingAPackageReplacesItsLines)
{
    PackageEditWindow* w = openEditor(QStringLiteral("13000009"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("修改包裹"));
    EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_商品名称"))->text(), QStringLiteral("新员工办公包"));
    EXPECT_EQ(lines(w), (QStringList{"BG13000004|签字笔|0.5mm 黑色|支|2|", "BG13000005|订书机|12号|个|1|",
                                     "13000008|A4复印纸|70g 500张|包|0.5|半包"}));
    const QPointer<WindowBase> guard(w);
    // Row 2 is BG13000005, the line 超级按钮10 removes.
    w->contentGrid().setRow(2);
    // The answers queued are: yes to the removal question, OK to the empty-name refusal, and OK to
    // the success message. They are used in that order by the presses below.
    driver.answerMessages({IDYES, IDOK, IDOK});
    press(w, "超级按钮10");
    // A cleared name is refused: nothing stored, the editor keeps what was typed.
    w->control<QLineEdit>(QStringLiteral("Edit_商品名称"))->clear();
    press(w, "Button_确认");
    ASSERT_TRUE(guard && !guard->isClosed());
    // After the refusal the grid still has the two remaining lines, and the store still has the
    // old three.
    EXPECT_EQ(lines(w).size(), 2);
    EXPECT_EQ(storedLines(QStringLiteral("13000009")).size(), 3);
    w->control<QLineEdit>(QStringLiteral("Edit_商品名称"))->setText(QStringLiteral("新员工包"));
    press(w, "Button_应用");
    EXPECT_EQ(driver.messageTexts(), (QStringList{"移除选中的商品吗?", kNoPackageNameMessage, "包裹修改成功。"}));
    // The store now matches the grid: BG13000005 is gone and the other two lines keep their
    // quantities and remarks.
    EXPECT_EQ(storedLines(QStringLiteral("13000009")), (QStringList{"BG13000004|2|NULL", "13000008|0.5|半包"}));
    EXPECT_EQ(lastLog(), QStringLiteral("修改包裹新员工包"));

    // The first 超级按钮9 press gets no and leaves header plus two lines (3 rows). The second gets yes
    // and leaves only the header row.
    driver.answerMessages({IDNO, IDYES});
    press(w, "超级按钮9");
    EXPECT_EQ(w->contentGrid().rows(), 3);
    press(w, "超级按钮9");
    EXPECT_EQ(w->contentGrid().rows(), 1);
}

// Opening the picker while a plain catalogue is open must give a separate window and leave the
// plain one untouched.
TEST_F(PackageEditorTest, ThePickerOpensBesideAPlainCatalogue)
{
    GoodsCatalogWindow* plain = openCatalogue();
    ASSERT_NE(plain, nullptr);
    // The plain catalogue's codes are captured first to compare after the pick.
    const QStringList rows = shownCodes(plain->grid());
    PackageEditWindow* w = openEditor(QString());
    ASSERT_NE(w, nullptr);
    addContent(w, [&](GoodsCatalogWindow* picker) {
        EXPECT_NE(picker, plain);
        doubleClickCode(picker->grid(), QStringLiteral("13000007"));
    });
    ProcessEvents();
    EXPECT_EQ(lines(w), QStringList{"13000007|键盘|K120|个||"});
    EXPECT_FALSE(plain->isClosed());
    EXPECT_FALSE(plain->isPicker());
    EXPECT_EQ(shownCodes(plain->grid()), rows);
    // A double-click in the plain catalogue opens an editor, it hands nothing to the package.
    doubleClickCode(plain->grid(), QStringLiteral("13000006"));
    // The double-click in the plain catalogue opens a GoodsEditWindow, and the package keeps its
    // single line.
    EXPECT_TRUE(rt.isOpen(QStringLiteral("GoodsEditWindow")));
    EXPECT_EQ(lines(w).size(), 1);
}

}  // namespace
