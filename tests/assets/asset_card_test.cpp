// The asset card: a new asset, an existing one changed with its backups, a
// copy; the snapshot that lets an unchanged card save nothing; the checks
// that refuse a save before anything is written; right 24 on both save
// buttons; 保存并添加; the pickers, the total and the date boxes; and a
// save that fails part-way leaving nothing behind.

#include "assets/AssetCardData.h"
#include "assets/AssetCardWindow.h"
#include "assets/AssetForm.h"
#include "assets/AssetHandOver.h"
#include "assets/AssetItems.h"
#include "assets/AssetMainWindow.h"
#include "masterdata/BaseDataWindow.h"
#include "masterdata/GoodsTestSupport.h"
#include "masterdata/MasterDataTest.h"
#include "masterdata/StaffWindow.h"
#include "platform/data/MoneyColumns.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QImage>
#include <QListWidget>
#include <QTabWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// The fixed day the driver's clock is set to in SetUp. A new card takes its booking date from it,
// its drawn numbers start with its year (GDZC2026…), and the date-box test compares the opened box
// against it.
const QDate kCardToday(2026, 12, 13);
// The heading of a save that fails on a bad figure, a bad date or the database. The detail follows
// after the line break, so the cases compare kSaveFailed plus their own text.
const QString kSaveFailed = QStringLiteral("固定资产保存失败！错误信息:\r\n");
// The question a new card or a copy asks before saving. The first queued answer replies to it, so
// IDNO stops the save at this point.
const QString kAskNew = QStringLiteral("即将保存固定资产,是否继续?");
// The question the card of an existing asset asks before saving, in place of kAskNew.
const QString kAskChange = QStringLiteral("本次操作将会被记录留档,是否继续保存?");
// The message after a stored card. Every case that saves queues IDOK to close it.
const QString kCardSaved = QStringLiteral("固定资产保存成功。");

// Fixture over GoodsTest, whose run, count, scalar, driver and rt the helpers below use. Each
// helper goes through the card as the user does, or reads the tables straight back.
class AssetCardTest : public GoodsTest {
protected:
    // The base SetUp runs first. If it fails fatally, the fixture stops there and touches no
    // tables.
    void SetUp() override
    {
        GoodsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The cases start from an empty register.
        run(QStringLiteral("DELETE FROM 固定资产"));
        // The accessory table is emptied as well, so the counts in storedTabs and accessoryBackups
        // start at zero.
        run(QStringLiteral("DELETE FROM 附属设备"));
        // Every date and number the card draws follows this clock. For example, a new card's first
        // number is GDZC2026000001 when no asset of 2026 exists.
        driver.setNow(QDateTime(kCardToday, QTime(9, 30)));
    }

    // The card reads the asset number and the copy flag from the hand-over when it opens. An empty
    // number opens a new card. activated() and ProcessEvents let the card load before the test
    // looks at it. The result is null when no AssetCardWindow could be opened.
    AssetCardWindow* openCard(const QString& number = QString(), bool copy = false)
    {
        AssetHandOver& handOver = rt.handOver<AssetHandOver>();
        handOver.assetNumber = number;
        handOver.assetCopyMode = copy;
        auto* w = qobject_cast<AssetCardWindow*>(rt.openWindow(QStringLiteral("AssetCardWindow")));
        if (w)
            w->activated();
        ProcessEvents();
        return w;
    }

    // Sets the text directly, with no focus change. A box's own check on being left is therefore
    // not run, but the total still follows price and quantity, as the total cases show.
    static void type(WindowBase* w, const char* name, const QString& text) { edit(w, name)->setText(text); }

    // The asset GDZC2012000001: 签字笔, 4 at 2.5 with the stored total 9.5,
    // used by 仓管员 in 仓储部, in 主仓库, 闲置, 购入, with three accessories.
    void insertAsset(const QString& number = QStringLiteral("GDZC2012000001"))
    {
        // The stored total 9.5 is not 4 × 2.5 = 10. The cases can therefore tell a total read from
        // the row apart from one the card works out. The three bound dates are production
        // 2012-03-04, booking 2013-01-02 and warranty 2016-05-06.
        run(QStringLiteral("INSERT INTO 固定资产 (资产编号, 公司编号, 状态, 登记人员编号, 物品编号, 资产规格, 生产厂家, 供应商, "
                           "出厂日期, 资产数量, 资产单价, 资产总价, 使用部门编号, 存放地点编号, 使用人编号, 使用情况编号, "
                           "资产来源, 入帐日期, 过保日期, 预计使用年限, 折旧方式, 净残值, 备注) "
                           "VALUES (?, '20001', 1, '1000002', 'BG13000004', '0.5mm', '厂家', '华东五金有限公司', ?, 4, 2.5, "
                           "9.5, '30001', '80001', '1000002', '50002', '70001', ?, ?, 5, 1, 0.5, '旧备注')"),
            {number, QDate(2012, 3, 4), QDate(2013, 1, 2), QDate(2016, 5, 6)});
        // The accessories are numbered <asset>-1 to -3, with quantities 1, 2 and 3 at 79 each. The
        // backup cases expect all three copied.
        for (int i = 1; i <= 3; ++i)
            run(QStringLiteral("INSERT INTO 附属设备 (编号, 主资产编号, 物品编号, 入帐日期, 数量, 单价, 备注) "
                               "VALUES (?, ?, '13000006', ?, ?, 79, '配件')"),
                {number + QStringLiteral("-%1").arg(i), number, QDate(2013, 1, 2), i});
    }

    // A new card filled as the user fills it: the goods, quantity and
    // department through their boxes' tags.
    AssetCardWindow* newFilledCard()
    {
        AssetCardWindow* w = openCard();
        if (!w)
            return nullptr;
        // The tag is what the save stores as the goods number. The text is only what the box
        // shows, so both are set, as the picker would set them.
        SetControlTag(edit(w, "Edit_资产名称"), QStringLiteral("BG13000005"));
        type(w, "Edit_资产名称", QStringLiteral("订书机"));
        type(w, "Edit_数量", QStringLiteral("2"));
        type(w, "Edit_单价", QStringLiteral("18"));
        // Without this tag the card refuses the save for want of a department, which the
        // "-department" refusal case relies on.
        SetControlTag(edit(w, "Edit_使用部门"), QStringLiteral("30001"));
        type(w, "Edit_使用部门", QStringLiteral("仓储部"));
        return w;
    }

    // Shows the tab as the user does; the card reads it the first time.
    static void showTab(AssetCardWindow* w, const QString& caption)
    {
        // Every tab whose caption matches becomes current. A caption not found leaves the current
        // tab as it is. ProcessEvents lets the card read the tab on its first showing.
        auto* tabs = w->control<QTabWidget>(QStringLiteral("资产信息夹"));
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == caption)
                tabs->setCurrentIndex(i);
        ProcessEvents();
    }

    // A file in the program directory with those bytes.
    QString file(const QString& name, const QByteArray& bytes)
    {
        // The file lands in the fixture's home directory and replaces any file of that name.
        const QString path = QDir(home).filePath(name);
        QFile f(path);
        // EXPECT rather than ASSERT, because the helper returns a value. The path is handed back
        // even when the write failed.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // On every tab of the card of an existing asset, a change waiting for
    // the save: one of its three accessories deleted, a custom item, a
    // document and a picture added.
    void changeEveryTab(AssetCardWindow* w)
    {
        showTab(w, QStringLiteral("附属资产"));
        // Four rows are the heading row and the three accessories of insertAsset.
        ASSERT_EQ(w->accessoryGrid().rows(), 4);
        // The first accessory row is selected, and the delete button's question is answered with
        // IDYES. The row is only marked here; the store keeps all three until the save.
        w->accessoryGrid().setRow(1);
        driver.answerMessages({IDYES});
        click(w, "超级按钮5");

        showTab(w, QStringLiteral("自定义信息"));
        // The handler fills the custom-item window opened by button 18 and confirms it. The
        // content box is set through its plainText property, so the helper does not depend on the
        // box's class.
        driver.onModal(QStringLiteral("CustomItemWindow"), [](WindowBase* c) {
            c->control<QLineEdit>(QStringLiteral("Edit_项目名称"))->setText(QStringLiteral("重量"));
            c->control<QWidget>(QStringLiteral("Edit_项目内容"))->setProperty("plainText", QStringLiteral("3kg"));
            c->control<QPushButton>(QStringLiteral("Button_确认"))->click();
        });
        click(w, "超级按钮18");

        showTab(w, QStringLiteral("文档管理"));
        // The file dialog of button 16 takes this queued path.
        driver.fileAnswers.push_back(file(QStringLiteral("发票.txt"), "invoice"));
        click(w, "超级按钮16");

        showTab(w, QStringLiteral("图片信息"));
        // A real PNG is written, so the picture window has an image it can load.
        QImage image(QSize(30, 20), QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString picture = QDir(home).filePath(QStringLiteral("外观.png"));
        ASSERT_TRUE(image.save(picture));
        // The path is captured by value, and the driver by reference. IDYES is queued inside the
        // handler, for the question the picture window asks when its button is clicked.
        driver.onModal(QStringLiteral("AssetPictureWindow"), [&, picture](WindowBase* p) {
            p->control<QLineEdit>(QStringLiteral("Edit_图片路径"))->setText(picture);
            p->control<QLineEdit>(QStringLiteral("Edit_图片说明"))->setText(QStringLiteral("外观"));
            driver.answerMessages({IDYES});
            p->control<QPushButton>(QStringLiteral("按钮1"))->click();
        });
        click(w, "超级按钮12");
        // The document and the picture are only pending on the card. Until the save, storedTabs
        // still counts none of them.
        ASSERT_EQ(w->pendingDocuments().size(), 1);
        ASSERT_EQ(w->pendingPictures().size(), 1);
        // Cleared, so that the save's messages are the only ones the cases compare.
        driver.messages.clear();
    }

    // What the asset has on its tabs, as stored.
    QString storedTabs(const QString& asset = QStringLiteral("GDZC2012000001"))
    {
        // Counts the asset's rows in the four tab tables as one string, so that one EXPECT checks
        // every tab at once. An asset with nothing gives "0 accessories, 0 custom, 0 documents, 0
        // pictures".
        return QStringLiteral("%1 accessories, %2 custom, %3 documents, %4 pictures")
            .arg(count(QStringLiteral("SELECT COUNT(*) AS n FROM 附属设备 WHERE 主资产编号 = ?"), {asset}))
            .arg(count(QStringLiteral("SELECT COUNT(*) AS n FROM 自定数据 WHERE 资产编号 = ?"), {asset}))
            .arg(count(QStringLiteral("SELECT COUNT(*) AS n FROM 文档信息 WHERE 资产编号 = ?"), {asset}))
            .arg(count(QStringLiteral("SELECT COUNT(*) AS n FROM 图片信息 WHERE 资产编号 = ?"), {asset}));
    }

    int assets() { return count(QStringLiteral("SELECT COUNT(*) AS n FROM 固定资产")); }
    int backups() { return count(QStringLiteral("SELECT COUNT(*) AS n FROM 资产修改备份")); }
    int accessoryBackups() { return count(QStringLiteral("SELECT COUNT(*) AS n FROM 附属修改备份")); }
    // The column name is spliced into the statement text and the number is bound. Callers pass
    // only the column names written in these cases.
    QString assetField(const QString& column, const QString& number = QStringLiteral("GDZC2012000001"))
    {
        return scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM 固定资产 WHERE 资产编号 = ?"), {number});
    }
    // True only when exactly one row of that number has the column NULL. For a number with no row
    // it is false.
    bool isNull(const QString& column, const QString& number)
    {
        return count(QStringLiteral("SELECT COUNT(*) AS n FROM 固定资产 WHERE 资产编号 = ? AND ") + column +
                         QStringLiteral(" IS NULL"),
                     {number}) == 1;
    }
};

TEST_F(AssetCardTest, ANewCardStartsWithAFreshNumberAndTodayAndCountsAsChanged)
{
    // GDZC2026000001 is taken here, so a new card has to draw GDZC2026000002.
    insertAsset(QStringLiteral("GDZC2026000001"));
    AssetCardWindow* w = openCard();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("增加固定资产"));
    // The first number of the year is taken, so the next one is drawn.
    EXPECT_EQ(edit(w, "Edit_资产编号")->text(), QStringLiteral("GDZC2026000002"));
    EXPECT_EQ(edit(w, "Edit_入账日期")->text(), QStringLiteral("2026-12-13"));
    EXPECT_FALSE(edit(w, "Edit_资产编号")->isReadOnly());
    EXPECT_FALSE(w->control<QPushButton>(QStringLiteral("Button_选择部门"))->isHidden());
    EXPECT_FALSE(w->control<QPushButton>(QStringLiteral("Button_选择人员"))->isHidden());
    // The storage place is open to choose on a new card; on an existing asset it is disabled.
    EXPECT_TRUE(combo(w, "CB_存放地点")->isEnabled());
    // Lists of one come chosen, longer ones not; no method is chosen.
    EXPECT_EQ(combo(w, "CB_存放地点")->currentText(), QStringLiteral("主仓库"));
    EXPECT_EQ(combo(w, "CB_使用情况")->currentIndex(), -1);
    EXPECT_EQ(combo(w, "CB_来源")->currentIndex(), -1);
    EXPECT_EQ(combo(w, "CB_折旧方法")->currentIndex(), -1);
    // The supplier box offers four entries on a new card.
    EXPECT_EQ(combo(w, "CB_供应商")->count(), 4);

    // Nothing typed yet: the save goes on to its checks.
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存");
    EXPECT_EQ(driver.messageTexts(), (QStringList{kAskNew, QStringLiteral("请先选择固定资产！！")}));
    EXPECT_FALSE(w->isClosed());
}

TEST_F(AssetCardTest, ANewAssetIsStoredWithItsValuesAsTypedAndEmptiesAsNull)
{
    AssetCardWindow* w = newFilledCard();
    ASSERT_NE(w, nullptr);
    const QString number = edit(w, "Edit_资产编号")->text();
    // Quotes, commas and doubled quotes in the spec and supplier must come back exactly as typed.
    type(w, "Edit_规格", QStringLiteral("12号, 'A'"));
    combo(w, "CB_供应商")->setEditText(QStringLiteral("O'Brien ,, '' 公司"));
    type(w, "Edit_生产日期", QStringLiteral("2025-06-30"));
    type(w, "Edit_使用年限", QStringLiteral("8"));
    // By the stored values below, the first use state stores 50001 and the second source stores
    // 70002.
    combo(w, "CB_使用情况")->setCurrentIndex(0);
    combo(w, "CB_来源")->setCurrentIndex(1);
    // 2 × 18 = 36, worked out as the values are typed.
    EXPECT_EQ(edit(w, "Edit_资产总值")->text(), QStringLiteral("36"));

    driver.answerMessages({IDYES, IDOK});
    // QPointer, because the card may be destroyed once it closes. The check accepts either a null
    // guard or a closed window.
    QPointer<WindowBase> guard(w);
    click(w, "Button_保存");
    EXPECT_EQ(driver.messageTexts(), (QStringList{kAskNew, kCardSaved}));
    EXPECT_TRUE(!guard || guard->isClosed());

    EXPECT_EQ(assetField(QStringLiteral("物品编号"), number), QStringLiteral("BG13000005"));
    EXPECT_EQ(assetField(QStringLiteral("资产规格"), number), QStringLiteral("12号, 'A'"));
    EXPECT_EQ(assetField(QStringLiteral("供应商"), number), QStringLiteral("O'Brien ,, '' 公司"));
    EXPECT_EQ(assetField(QStringLiteral("资产数量"), number), QStringLiteral("2"));
    EXPECT_EQ(assetField(QStringLiteral("资产单价"), number), QStringLiteral("18"));
    EXPECT_EQ(assetField(QStringLiteral("资产总价"), number), QStringLiteral("36"));
    EXPECT_EQ(assetField(QStringLiteral("预计使用年限"), number), QStringLiteral("8"));
    EXPECT_EQ(assetField(QStringLiteral("公司编号"), number), QStringLiteral("20001"));
    EXPECT_EQ(assetField(QStringLiteral("使用部门编号"), number), QStringLiteral("30001"));
    EXPECT_EQ(assetField(QStringLiteral("存放地点编号"), number), QStringLiteral("80001"));
    EXPECT_EQ(assetField(QStringLiteral("使用情况编号"), number), QStringLiteral("50001"));
    EXPECT_EQ(assetField(QStringLiteral("资产来源"), number), QStringLiteral("70002"));
    // The registrar is the logged-in user, 1000001, not anyone chosen on the card.
    EXPECT_EQ(assetField(QStringLiteral("登记人员编号"), number), QStringLiteral("1000001"));
    // A depreciation method left unchosen is stored as -1.
    EXPECT_EQ(assetField(QStringLiteral("折旧方式"), number), QStringLiteral("-1"));
    EXPECT_EQ(assetField(QStringLiteral("状态"), number), QStringLiteral("1"));
    EXPECT_TRUE(assetField(QStringLiteral("出厂日期"), number).startsWith(QStringLiteral("2025-06-30")));
    EXPECT_TRUE(assetField(QStringLiteral("入帐日期"), number).startsWith(QStringLiteral("2026-12-13")));
    EXPECT_FALSE(assetField(QStringLiteral("登记日期"), number).isEmpty());
    EXPECT_FALSE(assetField(QStringLiteral("操作时间"), number).isEmpty());
    // Every box left empty is stored as NULL, not as an empty string.
    for (const char* column : {"过保日期", "净残值", "备注", "使用人编号", "最后修改时间", "生产厂家"})
        EXPECT_TRUE(isNull(QString::fromUtf8(column), number)) << column;
    EXPECT_EQ(backups(), 0);
    EXPECT_EQ(lastLog(), QStringLiteral("添加新的固定资产订书机"));
}

TEST_F(AssetCardTest, AnExistingAssetIsShownLockedAndAnUnchangedCardSavesNothing)
{
    insertAsset();
    AssetCardWindow* w = openCard(QStringLiteral("GDZC2012000001"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("查看/修改资产信息"));
    EXPECT_EQ(w->assetNumber(), QStringLiteral("GDZC2012000001"));
    EXPECT_TRUE(edit(w, "Edit_资产编号")->isReadOnly());
    EXPECT_TRUE(edit(w, "Edit_使用人员")->isReadOnly());
    EXPECT_TRUE(w->control<QPushButton>(QStringLiteral("Button_选择部门"))->isHidden());
    EXPECT_TRUE(w->control<QPushButton>(QStringLiteral("Button_选择人员"))->isHidden());
    EXPECT_FALSE(combo(w, "CB_存放地点")->isEnabled());

    // Each control with the text and tag it must show after loading. An empty tag means the box
    // carries none.
    const struct {
        const char* control;
        const char* text;
        const char* tag;
    } shown[] = {
        {"Edit_资产编号", "GDZC2012000001", ""}, {"Edit_资产名称", "签字笔", "BG13000004"},
        {"Edit_规格", "0.5mm", ""},              {"Edit_单位", "支", ""},
        {"Edit_数量", "4", ""},                  {"Edit_单价", "2.5", ""},
        {"Edit_资产总值", "9.5", ""},            {"Edit_净残值率", "0.5", ""},
        {"Edit_使用年限", "5", ""},              {"Edit_使用人员", "仓管员", "1000002"},
        {"Edit_使用部门", "仓储部", "30001"},    {"Edit_生产日期", "2012-03-04", ""},
        {"Edit_入账日期", "2013-01-02", ""},     {"Edit_过保日期", "2016-05-06", ""},
        {"Edit_备注", "旧备注", ""},
    };
    for (const auto& s : shown) {
        SCOPED_TRACE(s.control);
        EXPECT_EQ(edit(w, s.control)->text(), QString::fromUtf8(s.text));
        EXPECT_EQ(ControlTag(edit(w, s.control)), QString::fromUtf8(s.tag));
    }
    EXPECT_EQ(combo(w, "CB_使用情况")->currentText(), QStringLiteral("闲置"));
    EXPECT_EQ(combo(w, "CB_来源")->currentText(), QStringLiteral("购入"));
    EXPECT_EQ(combo(w, "CB_存放地点")->currentText(), QStringLiteral("主仓库"));
    EXPECT_EQ(combo(w, "CB_折旧方法")->currentText(), QStringLiteral("平均年限法"));
    EXPECT_EQ(combo(w, "CB_供应商")->currentText(), QStringLiteral("华东五金有限公司"));

    // Typing a value and typing it back leaves the card as loaded.
    type(w, "Edit_备注", QStringLiteral("别的"));
    type(w, "Edit_备注", QStringLiteral("旧备注"));
    driver.answerMessages({IDYES});
    QPointer<WindowBase> guard(w);
    click(w, "Button_保存");
    // Only the question is shown and no success message; the card then closes.
    EXPECT_EQ(driver.messageTexts(), QStringList{kAskChange});
    EXPECT_TRUE(!guard || guard->isClosed());
    EXPECT_EQ(backups(), 0);
    EXPECT_EQ(accessoryBackups(), 0);
    // 最后修改时间 staying NULL shows that no update ran.
    EXPECT_TRUE(isNull(QStringLiteral("最后修改时间"), QStringLiteral("GDZC2012000001")));
    // The card clears the hand-over's number once it has saved.
    EXPECT_EQ(rt.handOver<AssetHandOver>().assetNumber, QString());
}

TEST_F(AssetCardTest, AChangeCopiesTheAssetAndItsAccessoriesBeforeTheUpdate)
{
    insertAsset();
    insertAsset(QStringLiteral("GDZC2012000002"));
    AssetCardWindow* w = openCard(QStringLiteral("GDZC2012000001"));
    ASSERT_NE(w, nullptr);
    // The total of the figures as the row keeps them: the price at four
    // places, 0.3086, times 4 (not 1.2345678901235 rounded, which the
    // stored price and quantity would not give back).
    type(w, "Edit_单价", QStringLiteral("0.308641972530875"));
    EXPECT_EQ(edit(w, "Edit_资产总值")->text(), QStringLiteral("1.2344"));
    // 3 × 4 = 12, with the stored quantity 4.
    type(w, "Edit_单价", QStringLiteral("3"));
    EXPECT_EQ(edit(w, "Edit_资产总值")->text(), QStringLiteral("12"));
    // Emptied boxes must become NULL in the updated row, not keep their old values.
    type(w, "Edit_备注", QString());
    type(w, "Edit_使用年限", QString());
    // The fourth depreciation method stores 3.
    combo(w, "CB_折旧方法")->setCurrentIndex(3);
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存");
    EXPECT_EQ(driver.messageTexts(), (QStringList{kAskChange, kCardSaved}));

    // One backup row, with a reference of BAH and eight digits.
    const QString reference = scalar(QStringLiteral("SELECT 备案号 FROM 资产修改备份"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^BAH\\d{8}$")).match(reference).hasMatch()) << reference.toStdString();
    EXPECT_EQ(backups(), 1);
    // The backup row holds the values from before the change, the old registrar 1000002 among
    // them. It also carries a 最后修改时间, although the stored row had none.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 资产修改备份 WHERE 资产编号 = 'GDZC2012000001' AND "
                                   "资产单价 = 2.5 AND 资产总价 = 9.5 AND 备注 = '旧备注' AND 生产厂家 = '厂家' AND "
                                   "预计使用年限 = 5 AND 折旧方式 = 1 AND 登记人员编号 = '1000002' AND "
                                   "最后修改时间 IS NOT NULL")),
              1);
    // All three accessories are copied under the reference of the asset backup, so both backups
    // can be found together.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 附属修改备份 WHERE 备案号 = ? AND 主资产编号 = "
                                   "'GDZC2012000001'"),
                    {reference}),
              3);
    EXPECT_EQ(accessoryBackups(), 3);

    EXPECT_EQ(assetField(QStringLiteral("资产单价")), QStringLiteral("3"));
    EXPECT_EQ(assetField(QStringLiteral("资产总价")), QStringLiteral("12"));
    EXPECT_EQ(assetField(QStringLiteral("折旧方式")), QStringLiteral("3"));
    // The update sets the registrar to the current user. 生产厂家, which no box shows, keeps its
    // stored value.
    EXPECT_EQ(assetField(QStringLiteral("登记人员编号")), QStringLiteral("1000001"));
    EXPECT_EQ(assetField(QStringLiteral("生产厂家")), QStringLiteral("厂家"));
    EXPECT_TRUE(isNull(QStringLiteral("备注"), QStringLiteral("GDZC2012000001")));
    EXPECT_TRUE(isNull(QStringLiteral("预计使用年限"), QStringLiteral("GDZC2012000001")));
    EXPECT_FALSE(isNull(QStringLiteral("最后修改时间"), QStringLiteral("GDZC2012000001")));
    // The other asset is untouched.
    EXPECT_EQ(assetField(QStringLiteral("资产单价"), QStringLiteral("GDZC2012000002")), QStringLiteral("2.5"));
    EXPECT_EQ(lastLog(), QStringLiteral("修改固定资产BG13000004->签字笔"));
}

TEST_F(AssetCardTest, ACopyShowsTheSourceUnderANewNumberAndSavesOnlyWhenChanged)
{
    insertAsset();
    AssetCardWindow* w = openCard(QStringLiteral("GDZC2012000001"), true);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("增加固定资产"));
    // A copy counts as a new asset: it holds no asset number of its own, and the hand-over's
    // number is already cleared.
    EXPECT_EQ(w->assetNumber(), QString());
    EXPECT_EQ(rt.handOver<AssetHandOver>().assetNumber, QString());
    const QString number = edit(w, "Edit_资产编号")->text();
    // Only numbers of 2012 exist, so the copy draws the first number of 2026.
    EXPECT_EQ(number, QStringLiteral("GDZC2026000001"));
    // The booking date is the source's, like every other field.
    EXPECT_EQ(edit(w, "Edit_入账日期")->text(), QStringLiteral("2013-01-02"));
    EXPECT_EQ(edit(w, "Edit_资产名称")->text(), QStringLiteral("签字笔"));
    EXPECT_EQ(edit(w, "Edit_资产总值")->text(), QStringLiteral("9.5"));
    EXPECT_FALSE(w->control<QPushButton>(QStringLiteral("Button_选择部门"))->isHidden());

    // Unchanged: nothing is saved and the card closes.
    driver.answerMessages({IDYES});
    QPointer<WindowBase> guard(w);
    click(w, "Button_保存");
    EXPECT_EQ(driver.messageTexts(), QStringList{kAskNew});
    EXPECT_TRUE(!guard || guard->isClosed());
    EXPECT_EQ(assets(), 1);
    driver.messages.clear();

    // Changed: a second asset with the copied values, without the source's accessories.
    w = openCard(QStringLiteral("GDZC2012000001"), true);
    ASSERT_NE(w, nullptr);
    const QString second = edit(w, "Edit_资产编号")->text();
    type(w, "Edit_备注", QStringLiteral("复制的"));
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存");
    EXPECT_EQ(driver.messageTexts(), (QStringList{kAskNew, kCardSaved}));
    EXPECT_EQ(assets(), 2);
    EXPECT_EQ(assetField(QStringLiteral("资产总价"), second), QStringLiteral("9.5"));
    EXPECT_EQ(assetField(QStringLiteral("使用人编号"), second), QStringLiteral("1000002"));
    EXPECT_EQ(assetField(QStringLiteral("备注"), second), QStringLiteral("复制的"));
    // The copy stores none of the source's three accessories.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 附属设备 WHERE 主资产编号 = ?"), {second}), 0);
    EXPECT_EQ(backups(), 0);
}

// One refusal case. The name becomes the test's suffix, and control holds either a box to type
// into or a "-" marker.
struct RefusalCase {
    const char* name;
    const char* control;  // the box changed, "" for none
    const char* text;
    const char* message;  // after the question
};

// Parameterised form of the fixture, fed by the RefusalCase values below.
class AssetCardRefusalTest : public AssetCardTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each refusal comes before anything is written, for a new asset and for a
// change of an existing one alike (where it applies).
TEST_P(AssetCardRefusalTest, IsRefusedBeforeAnythingIsWritten)
{
    const RefusalCase& c = GetParam();
    insertAsset();
    const QString message = QString::fromUtf8(c.message);
    // Number cases run only on a new card, because an existing asset's number box is read-only.
    const bool newOnly = QString::fromUtf8(c.control) == QStringLiteral("Edit_资产编号");
    for (const bool existing : {false, true}) {
        if (existing && newOnly)
            continue;
        SCOPED_TRACE(existing ? "existing" : "new");
        // An existing card starts from the stored asset, and a new card from newFilledCard's
        // filled boxes. The single change below is then the only fault.
        AssetCardWindow* w = existing ? openCard(QStringLiteral("GDZC2012000001")) : newFilledCard();
        ASSERT_NE(w, nullptr);
        const QString control = QString::fromUtf8(c.control);
        // The "-goods" and "-department" markers clear a box's tag instead of typing, so the shown
        // text stays as it is.
        if (control == QLatin1String("-goods"))
            SetControlTag(edit(w, "Edit_资产名称"), QString());
        else if (control == QLatin1String("-department"))
            SetControlTag(edit(w, "Edit_使用部门"), QString());
        else
            edit(w, c.control)->setText(QString::fromUtf8(c.text));
        // Cleared, so that any message from opening is not compared with the save's messages.
        driver.messages.clear();
        driver.answerMessages({IDYES, IDOK});
        click(w, "Button_保存");
        // The question always comes first and the refusal after it. The checks below then show
        // that nothing reached the database: still one asset, no backups, no update.
        EXPECT_EQ(driver.messageTexts(), (QStringList{existing ? kAskChange : kAskNew, message}));
        EXPECT_FALSE(w->isClosed());
        EXPECT_EQ(assets(), 1);
        EXPECT_EQ(backups(), 0);
        EXPECT_EQ(accessoryBackups(), 0);
        EXPECT_TRUE(isNull(QStringLiteral("最后修改时间"), QStringLiteral("GDZC2012000001")));
        // Closed before the next pass, so that the next openCard opens a fresh card.
        w->close();
        ProcessEvents();
    }
}

// The tiny quantities 0.0000001 and 0.00004 both round to 0 at the four places the row keeps, so
// they meet the same refusal as an empty quantity. The last lambda names each instance after its
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssetCardRefusalTest,
    ::testing::Values(
        RefusalCase{"EmptyNumber", "Edit_资产编号", "  ", "请设定固定资产的编号！！"},
        RefusalCase{"UsedNumber", "Edit_资产编号", " GDZC2012000001 ", "已经存使用该编号的固定资产,请重新设定!"},
        RefusalCase{"NoGoods", "-goods", "", "请先选择固定资产！！"},
        RefusalCase{"NoDepartment", "-department", "", "请设定管理部门！！"},
        RefusalCase{"EmptyQuantity", "Edit_数量", "", "请设定固定资产的数量！！"},
        RefusalCase{"TinyQuantity", "Edit_数量", "0.0000001", "请设定固定资产的数量！！"},
        // Nothing at the four places the row keeps.
        RefusalCase{"QuantityBelowTheLastPlace", "Edit_数量", "0.00004", "请设定固定资产的数量！！"},
        RefusalCase{"QuantityNoNumber", "Edit_数量", "abc", "请设定固定资产的数量！！"},
        RefusalCase{"NegativeQuantity", "Edit_数量", "-3", "请设定固定资产的数量！！"},
        RefusalCase{"PriceNoNumber", "Edit_单价", "12元", "固定资产保存失败！错误信息:\r\n单价不是有效的数字：12元"},
        RefusalCase{"TotalNoNumber", "Edit_资产总值", "1,000", "固定资产保存失败！错误信息:\r\n总值不是有效的数字：1,000"},
        RefusalCase{"LifeNoNumber", "Edit_使用年限", "五年", "固定资产保存失败！错误信息:\r\n使用年限不是有效的数字：五年"},
        RefusalCase{"ResidueNoNumber", "Edit_净残值率", "5%", "固定资产保存失败！错误信息:\r\n净残值不是有效的数字：5%"},
        RefusalCase{"ProductionNoDate", "Edit_生产日期", "2013-13-45",
                    "固定资产保存失败！错误信息:\r\n生产日期不是有效的日期：2013-13-45"},
        RefusalCase{"BookingNoDate", "Edit_入账日期", "昨天", "固定资产保存失败！错误信息:\r\n入账日期不是有效的日期：昨天"},
        RefusalCase{"WarrantyNoDate", "Edit_过保日期", "2016-02-30",
                    "固定资产保存失败！错误信息:\r\n过保日期不是有效的日期：2016-02-30"},
        // A booking year and a life no asset has.
        RefusalCase{"BookingBefore1900", "Edit_入账日期", "0500-01-01",
                    "固定资产保存失败！错误信息:\r\n入账日期须在1900-01-01至2100-12-31之间：0500-01-01"},
        RefusalCase{"BookingAfter2100", "Edit_入账日期", "2101-01-01",
                    "固定资产保存失败！错误信息:\r\n入账日期须在1900-01-01至2100-12-31之间：2101-01-01"},
        RefusalCase{"LifeOfCenturies", "Edit_使用年限", "2000",
                    "固定资产保存失败！错误信息:\r\n使用年限须在0至100年之间：2000"},
        RefusalCase{"LifeJustPastACentury", "Edit_使用年限", "100.01",
                    "固定资产保存失败！错误信息:\r\n使用年限须在0至100年之间：100.01"},
        RefusalCase{"NegativeLife", "Edit_使用年限", "-1",
                    "固定资产保存失败！错误信息:\r\n使用年限须在0至100年之间：-1"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The first and last booking days and lives of none and a hundred years
// are taken; the booking date's box offers no day outside them.
TEST_F(AssetCardTest, TheBoundsOfTheBookingDateAndLifeAreTaken)
{
    // The first two cases store the bounds themselves. The third leaves both boxes empty and
    // expects the stored values to read back empty.
    const struct {
        const char* booked;
        const char* life;
        const char* storedLife;
    } cases[] = {{"1900-01-01", "0", "0"}, {"2100-12-31", "100", "100"}, {"", "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.booked);
        AssetCardWindow* w = newFilledCard();
        ASSERT_NE(w, nullptr);
        const QString number = edit(w, "Edit_资产编号")->text();
        // The box's own range matches the check made at the save.
        auto* box = w->control<QDateEdit>(QStringLiteral("Tmr_入账日期"));
        EXPECT_EQ(box->minimumDate(), QDate(1900, 1, 1));
        EXPECT_EQ(box->maximumDate(), QDate(2100, 12, 31));
        type(w, "Edit_入账日期", QString::fromUtf8(c.booked));
        type(w, "Edit_使用年限", QString::fromUtf8(c.life));
        driver.messages.clear();
        driver.answerMessages({IDYES, IDOK});
        click(w, "Button_保存");
        EXPECT_EQ(driver.messageTexts(), (QStringList{kAskNew, kCardSaved}));
        EXPECT_EQ(assetField(QStringLiteral("预计使用年限"), number), QString::fromUtf8(c.storedLife));
        EXPECT_EQ(assetField(QStringLiteral("入帐日期"), number).left(10), QString::fromUtf8(c.booked));
    }
    // One asset per case, so every case was stored.
    EXPECT_EQ(assets(), int(std::size(cases)));
}

// The smallest quantity the row keeps above 0: 0.00005 is 0.0001 at its
// four places.
TEST_F(AssetCardTest, TheSmallestQuantityAboveTheLimitIsTaken)
{
    AssetCardWindow* w = newFilledCard();
    ASSERT_NE(w, nullptr);
    const QString number = edit(w, "Edit_资产编号")->text();
    // 0.00005 rounds up to 0.0001 at four places, so it is not the zero the quantity check
    // refuses.
    type(w, "Edit_数量", QStringLiteral("0.00005"));
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存");
    EXPECT_EQ(driver.messageTexts(), (QStringList{kAskNew, kCardSaved}));
    EXPECT_EQ(assets(), 1);
    EXPECT_EQ(assetField(QStringLiteral("资产数量"), number), QStringLiteral("0.0001"));
}

// A figure typed into the card is read one way: what its box says when it
// is left is what the save says, and what the card shows and totals is
// what is stored.
TEST_F(AssetCardTest, ATypedFigureIsReadOneWayWhenItsBoxIsLeftAndAtTheSave)
{
    // twice is the largest money value added to itself. With the default quantity 2, a price at
    // the largest gives that total, which is the too-large total the case expects.
    const QString largest = largestFigure();
    const QString past = pastTheLargest();
    const QString twice = (LargestMoney(db.dialect()) + LargestMoney(db.dialect())).toText();
    const QString noQuantity = QStringLiteral("请设定固定资产的数量！！");
    // A case with an empty refusal is stored. A null total means the shown total is not checked.
    // Full-width digits and ideographic spaces are read as plain ones, and "−5" (a minus sign)
    // gives a price of -5 and a total of -10.
    const struct {
        const char* box;
        QString typed;
        QString refusal;    // "" when the card is stored
        const char* price;  // 资产单价 and 资产总价 stored and the total shown
        const char* total;
    } cases[] = {
        {"Edit_单价", QStringLiteral("inf"), QStringLiteral("单价不是有效的数字：inf"), "", "0"},
        {"Edit_单价", QStringLiteral("１２ａ"), QStringLiteral("单价不是有效的数字：１２ａ"), "", "0"},
        {"Edit_单价", QStringLiteral("１２"), QString(), "12", "24"},
        {"Edit_单价", QStringLiteral("12abc"), QStringLiteral("单价不是有效的数字：12abc"), "", "0"},
        {"Edit_单价", QStringLiteral("　12　"), QString(), "12", "24"},
        {"Edit_单价", QStringLiteral("−5"), QString(), "-5", "-10"},
        {"Edit_单价", past, tooLarge(QStringLiteral("单价"), past), "", nullptr},
        {"Edit_单价", largest, tooLarge(QStringLiteral("总值"), twice), "", nullptr},
        {"Edit_数量", QStringLiteral("inf"), noQuantity, "", "0"},
        {"Edit_数量", QStringLiteral("　3　"), QString(), "18", "54"},
        {"Edit_数量", past, tooLarge(QStringLiteral("数量"), past), "", nullptr},
        {"Edit_资产总值", QStringLiteral("12abc"), QStringLiteral("总值不是有效的数字：12abc"), "", nullptr},
        {"Edit_净残值率", past, tooLarge(QStringLiteral("净残值"), past), "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed.toStdString());
        AssetCardWindow* w = newFilledCard();  // 2 at 18
        ASSERT_NE(w, nullptr);
        const QString number = edit(w, "Edit_资产编号")->text();
        // Types the value, leaves the box, and checks what the box says then, so the same text can
        // be compared with what the save says.
        expectSaidWhenLeft(w, c.box, c.typed, c.refusal);
        if (c.total) {
            EXPECT_EQ(edit(w, "Edit_资产总值")->text(), QString::fromUtf8(c.total));
        }
        driver.answerMessages({IDYES, IDOK});
        click(w, "Button_保存");
        // The quantity's own check comes before the save's heading.
        const QString saved = c.refusal.isEmpty()       ? kCardSaved
                              : c.refusal == noQuantity ? noQuantity
                                                        : kSaveFailed + c.refusal;
        EXPECT_EQ(driver.messageTexts(), (QStringList{kAskNew, saved}))
            << driver.messageTexts().join(QLatin1Char('|')).toStdString();
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(assetField(QStringLiteral("资产单价"), number), QString::fromUtf8(c.price));
            EXPECT_EQ(assetField(QStringLiteral("资产总价"), number), QString::fromUtf8(c.total));
        } else {
            // A refused case leaves no row under the drawn number. The card is closed so that the
            // next pass starts fresh.
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 固定资产 WHERE 资产编号 = ?"), {number}), 0);
            w->close();
            ProcessEvents();
        }
    }
}

// The message of a refusal takes the focus from the box the user tabbed to:
// that box says nothing then, so one slip gives one message.
TEST_F(AssetCardTest, WhileARefusalIsShownNoOtherBoxIsJudged)
{
    AssetCardWindow* w = newFilledCard();
    ASSERT_NE(w, nullptr);
    // A total past the largest that its box has not been left with yet.
    type(w, "Edit_单价", largestFigure());
    bool taken = false;  // the first box shown takes the focus once
    // While the quantity's refusal is shown, the hook sends the total box a focus-out once.
    // std::exchange returns the old flag, so only the first call sends it.
    driver.whileShown = [w, &taken](const RecordedMessage&) {
        if (std::exchange(taken, true))
            return;
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(edit(w, "Edit_资产总值"), &out);
    };
    // Only the quantity's message may appear. The total box, left while a refusal was shown, must
    // say nothing.
    expectSaidWhenLeft(w, "Edit_数量", pastTheLargest(), tooLarge(QStringLiteral("数量"), pastTheLargest()));
    // Cleared, so that no later message sets off the focus-out.
    driver.whileShown = nullptr;
}

TEST_F(AssetCardTest, BothSaveButtonsNeedRight24ForAnExistingAsset)
{
    insertAsset();
    // User 1000001 gets a rights list that does not hold 24.
    run(QStringLiteral("UPDATE 员工信息 SET 权限 = '$1$11$12$' WHERE 编号 = '1000001'"));
    AssetCardWindow* w = openCard(QStringLiteral("GDZC2012000001"));
    ASSERT_NE(w, nullptr);
    type(w, "Edit_备注", QStringLiteral("新备注"));
    for (const char* button : {"Button_保存", "Button_保存并添加"}) {
        SCOPED_TRACE(button);
        driver.messages.clear();
        // Only IDOK is queued, because the refusal comes before the save question.
        driver.answerMessages({IDOK});
        click(w, button);
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_EQ(driver.messages[0].text, QStringLiteral("权限不足,如工作需要,请联系管理员进行分配！"));
        EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);
        EXPECT_FALSE(w->isClosed());
        // After the refusal the card is still the card of the existing asset, so each of the two
        // buttons is tried on the same card.
        EXPECT_EQ(w->assetNumber(), QStringLiteral("GDZC2012000001"));
    }
    // Neither button changed the stored asset or made a backup.
    EXPECT_EQ(assetField(QStringLiteral("备注")), QStringLiteral("旧备注"));
    EXPECT_EQ(backups(), 0);
    w->close();
    ProcessEvents();

    // A new asset needs no right of the card.
    driver.messages.clear();
    w = newFilledCard();
    ASSERT_NE(w, nullptr);
    driver.answerMessages({IDYES, IDOK});
    // The new card saves through the second button with only the question and the success message,
    // so user 1000001 needs no right for it.
    click(w, "Button_保存并添加");
    EXPECT_EQ(driver.messageTexts(), (QStringList{kAskNew, kCardSaved}));
    // The asset inserted at the start and the new one.
    EXPECT_EQ(assets(), 2);
}

TEST_F(AssetCardTest, AnsweringNoSavesNothing)
{
    AssetCardWindow* w = newFilledCard();
    ASSERT_NE(w, nullptr);
    // IDNO answers the question: there is no success message, the card stays open and nothing is
    // stored.
    driver.answerMessages({IDNO});
    click(w, "Button_保存");
    EXPECT_EQ(driver.messageTexts(), QStringList{kAskNew});
    EXPECT_FALSE(w->isClosed());
    EXPECT_EQ(assets(), 0);
}

TEST_F(AssetCardTest, SaveAndAddLeavesAFreshNewCard)
{
    insertAsset();
    AssetCardWindow* w = openCard(QStringLiteral("GDZC2012000001"));
    ASSERT_NE(w, nullptr);
    type(w, "Edit_备注", QStringLiteral("新备注"));
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存并添加");
    EXPECT_EQ(driver.messageTexts(), (QStringList{kAskChange, kCardSaved}));
    EXPECT_EQ(assetField(QStringLiteral("备注")), QStringLiteral("新备注"));
    // The change of an existing asset made one backup before the card turned into a new one.
    EXPECT_EQ(backups(), 1);

    ASSERT_FALSE(w->isClosed());
    // The card now holds no asset number and has drawn the first free number of 2026.
    EXPECT_EQ(w->assetNumber(), QString());
    EXPECT_EQ(edit(w, "Edit_资产编号")->text(), QStringLiteral("GDZC2026000001"));
    EXPECT_EQ(edit(w, "Edit_入账日期")->text(), QStringLiteral("2026-12-13"));
    // Every box is empty and carries no tag, so nothing of the saved asset reaches the next one.
    for (const char* name : {"Edit_单位", "Edit_备注", "Edit_单价", "Edit_数量", "Edit_规格", "Edit_净残值率",
                             "Edit_资产总值", "Edit_使用年限", "Edit_过保日期", "Edit_生产日期", "Edit_使用人员",
                             "Edit_资产名称", "Edit_使用部门"}) {
        EXPECT_EQ(edit(w, name)->text(), QString()) << name;
        EXPECT_EQ(ControlTag(edit(w, name)), QString()) << name;
    }
    for (const char* name : {"CB_来源", "CB_供应商", "CB_折旧方法", "CB_存放地点", "CB_使用情况"}) {
        EXPECT_EQ(combo(w, name)->currentIndex(), -1) << name;
        EXPECT_EQ(combo(w, name)->currentText(), QString()) << name;
    }
    // The next asset is a new one, with the fields of a new one open.
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("增加固定资产"));
    EXPECT_FALSE(edit(w, "Edit_资产编号")->isReadOnly());
    EXPECT_FALSE(edit(w, "Edit_使用人员")->isReadOnly());
    EXPECT_FALSE(w->control<QPushButton>(QStringLiteral("Button_选择部门"))->isHidden());
    EXPECT_TRUE(combo(w, "CB_存放地点")->isEnabled());

    driver.messages.clear();
    // The goods and department are set through their tags alone. The department box gets no text,
    // and the save still goes through.
    SetControlTag(edit(w, "Edit_资产名称"), QStringLiteral("13000007"));
    type(w, "Edit_资产名称", QStringLiteral("键盘"));
    type(w, "Edit_数量", QStringLiteral("1"));
    SetControlTag(edit(w, "Edit_使用部门"), QStringLiteral("20001"));
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存并添加");
    EXPECT_EQ(driver.messageTexts(), (QStringList{kAskNew, kCardSaved}));
    EXPECT_EQ(assetField(QStringLiteral("物品编号"), QStringLiteral("GDZC2026000001")), QStringLiteral("13000007"));
    // A company chosen as the department is its own company.
    EXPECT_EQ(assetField(QStringLiteral("公司编号"), QStringLiteral("GDZC2026000001")), QStringLiteral("20001"));
    // GDZC2026000001 is now taken, so the next card draws 000002.
    EXPECT_EQ(edit(w, "Edit_资产编号")->text(), QStringLiteral("GDZC2026000002"));
    // Still one backup: storing a new asset makes none.
    EXPECT_EQ(backups(), 1);
}

TEST_F(AssetCardTest, ANumberTakenWhileTheCardWasOpenFailsAndLeavesNothing)
{
    // Another user stores the same number just before this insert.
    if (isPostgres()) {
        // pg_trigger_depth() = 1 stops the trigger's own insert from firing it again. The inserted
        // row then collides with the card's insert of the same number.
        run(QStringLiteral("CREATE FUNCTION 抢先() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                           "IF pg_trigger_depth() = 1 THEN INSERT INTO 固定资产 (资产编号) VALUES (NEW.资产编号); END IF; "
                           "RETURN NEW; END $$"));
        run(QStringLiteral("CREATE TRIGGER 抢先 BEFORE INSERT ON 固定资产 FOR EACH ROW EXECUTE FUNCTION 抢先()"));
    } else {
        // SQLite does not fire a trigger from within itself unless recursive triggers are turned
        // on, so this trigger inserts its row once.
        run(QStringLiteral("CREATE TRIGGER 抢先 BEFORE INSERT ON 固定资产 BEGIN "
                           "INSERT INTO 固定资产 (资产编号) VALUES (NEW.资产编号); END"));
    }
    AssetCardWindow* w = newFilledCard();
    ASSERT_NE(w, nullptr);
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存");
    // Two messages: the question, and the failure with the database's text after the heading.
    ASSERT_EQ(driver.messages.size(), 2u);
    EXPECT_TRUE(driver.messages[1].text.startsWith(kSaveFailed)) << driver.messages[1].text.toStdString();
    EXPECT_GT(driver.messages[1].text.size(), kSaveFailed.size());
    EXPECT_EQ(driver.messages[1].style, MB_ICONWARNING);
    EXPECT_FALSE(w->isClosed());
    // No asset is left, not even the trigger's row, so the failed insert took everything it set
    // off back with it.
    EXPECT_EQ(assets(), 0);
}

TEST_F(AssetCardTest, AFailedUpdateTakesTheBackupsBackWithIt)
{
    insertAsset();
    // From this point any UPDATE of that asset is refused, and the message holds 拒绝写入, as checked
    // below.
    refuse(QStringLiteral("固定资产"), QStringLiteral("UPDATE"), QStringLiteral("资产编号"), QStringLiteral("GDZC2012000001"));
    AssetCardWindow* w = openCard(QStringLiteral("GDZC2012000001"));
    ASSERT_NE(w, nullptr);
    type(w, "Edit_备注", QStringLiteral("新备注"));
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存");
    ASSERT_EQ(driver.messages.size(), 2u);
    EXPECT_TRUE(driver.messages[1].text.startsWith(kSaveFailed));
    EXPECT_TRUE(driver.messages[1].text.contains(QStringLiteral("拒绝写入")));
    EXPECT_FALSE(w->isClosed());
    // The backups made before the refused update are gone too, so the backup and the update stand
    // or fall together.
    EXPECT_EQ(backups(), 0);
    EXPECT_EQ(accessoryBackups(), 0);
    EXPECT_EQ(assetField(QStringLiteral("备注")), QStringLiteral("旧备注"));
    // The card keeps what was typed, for another try.
    EXPECT_EQ(edit(w, "Edit_备注")->text(), QStringLiteral("新备注"));
}

// The asset is deleted after the card has loaded it, so the save finds no row to copy or update.
TEST_F(AssetCardTest, AnAssetGoneSinceTheCardOpenedIsNotBackedUp)
{
    insertAsset();
    AssetCardWindow* w = openCard(QStringLiteral("GDZC2012000001"));
    ASSERT_NE(w, nullptr);
    run(QStringLiteral("DELETE FROM 固定资产"));
    type(w, "Edit_备注", QStringLiteral("新备注"));
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存");
    // A refusal, with the information icon.
    EXPECT_EQ(driver.messageTexts(), (QStringList{kAskChange, kAssetCardGoneMessage}));
    // The mask 0xF0 keeps only the icon bits of the message style.
    EXPECT_EQ(driver.messages.back().style & 0xF0, MB_ICONINFORMATION);
    EXPECT_FALSE(w->isClosed());
    EXPECT_EQ(backups(), 0);
    EXPECT_EQ(accessoryBackups(), 0);
    EXPECT_EQ(assets(), 0);
}

// For each state the asset is reset to 1 before the card opens, and the new state is set only
// after the card has loaded.
TEST_F(AssetCardTest, ACardOfAnAssetClearedOrDeletedSinceItOpenedSavesNothing)
{
    const struct {
        int state;
        const char* message;
    } cases[] = {
        {3, "固定资产 GDZC2012000001 已清理,不能修改！"},
        {2, "固定资产 GDZC2012000001 已删除,不能修改！"},
    };
    insertAsset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        run(QStringLiteral("UPDATE 固定资产 SET 状态 = 1"));
        AssetCardWindow* w = openCard(QStringLiteral("GDZC2012000001"));
        ASSERT_NE(w, nullptr);
        run(QStringLiteral("UPDATE 固定资产 SET 状态 = ?"), {c.state});
        type(w, "Edit_备注", QStringLiteral("新备注"));
        driver.messages.clear();
        driver.answerMessages({IDYES, IDOK});
        click(w, "Button_保存");
        EXPECT_EQ(driver.messageTexts(), (QStringList{kAskChange, QString::fromUtf8(c.message)}));
        // Both states are refused with the information icon, and nothing is backed up or updated.
        EXPECT_EQ(driver.messages.back().style, MB_ICONINFORMATION);
        EXPECT_FALSE(w->isClosed());
        EXPECT_EQ(backups(), 0);
        EXPECT_EQ(accessoryBackups(), 0);
        EXPECT_EQ(assetField(QStringLiteral("备注")), QStringLiteral("旧备注"));
        w->close();
        ProcessEvents();
    }
}

TEST_F(AssetCardTest, TheSaveIsAWriteOfItsOwnThatTellsWhatItStoredOrWhy)
{
    // The store is called directly, with no window. It gets the same input the card would hand it.
    AssetCardSave save;
    AssetCardInput& a = save.asset;
    a.assetNumber = QStringLiteral("GDZC2026000009");
    a.company = QStringLiteral("20001");
    a.registrar = QStringLiteral("1000001");
    a.goodsNumber = QStringLiteral("BG13000005");
    a.quantity = QStringLiteral("2");
    a.department = QStringLiteral("30001");
    a.remark = QStringLiteral("新");
    // Row 0 is the heading row. Row 1 carries the added mark, so the store inserts it as a new
    // accessory.
    GridObject accessories;
    accessories.setCols(AccessoryColumnCount);
    accessories.setRows(2);
    accessories.setTextMatrix(1, AccessoryNumberCol, QStringLiteral("FSZC00000009"));
    accessories.setTextMatrix(1, AccessoryGoodsCol, QStringLiteral("13000006"));
    accessories.setTextMatrix(1, AccessoryQuantityCol, QStringLiteral("1"));
    accessories.setRowData(1, RowAdded);
    save.accessories = &accessories;
    // A small JPEG is encoded in memory and handed to the store as the picture's bytes.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    QImage picture(QSize(4, 4), QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(&buffer, "JPEG"));
    save.pictures = {{jpeg, QStringLiteral("正面"), QStringLiteral("1200000009"), PictureAdded}};

    // A new asset with what its tabs hold; no copies.
    AssetCardSaveResult result = StoreAssetCard(db, save);
    ASSERT_TRUE(result.stored) << result.message.toStdString();
    EXPECT_TRUE(result.backupReference.isEmpty());
    EXPECT_EQ(storedTabs(a.assetNumber), QStringLiteral("1 accessories, 0 custom, 0 documents, 1 pictures"));
    EXPECT_EQ(backups(), 0);

    // Rewritten, it is copied first under the reference handed back.
    save.existing = true;
    save.accessories = nullptr;
    save.pictures.clear();
    a.remark = QStringLiteral("改");
    result = StoreAssetCard(db, save);
    ASSERT_TRUE(result.stored) << result.message.toStdString();
    EXPECT_TRUE(result.backupReference.startsWith(QStringLiteral("BAH")));
    // The backup holds the remark from before the rewrite.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 资产修改备份 WHERE 备案号 = ? AND 备注 = '新'"),
                    {result.backupReference}),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 附属修改备份 WHERE 备案号 = ?"), {result.backupReference}), 1);
    EXPECT_EQ(assetField(QStringLiteral("备注"), a.assetNumber), QStringLiteral("改"));

    // Cleared since, it is refused and nothing is written.
    run(QStringLiteral("UPDATE 固定资产 SET 状态 = 3"));
    a.remark = QStringLiteral("再改");
    result = StoreAssetCard(db, save);
    EXPECT_FALSE(result.stored);
    EXPECT_EQ(result.message, QStringLiteral("固定资产 GDZC2026000009 已清理,不能修改！"));
    EXPECT_EQ(result.tone, WriteResult::Tone::Information);
    EXPECT_EQ(backups(), 1);
    EXPECT_EQ(assetField(QStringLiteral("备注"), a.assetNumber), QStringLiteral("改"));
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(AssetCardTest, EveryTabIsSavedWithTheAssetInOneTransaction)
{
    insertAsset();
    run(QStringLiteral("DELETE FROM 全局定义"));
    AssetCardWindow* w = openCard(QStringLiteral("GDZC2012000001"));
    ASSERT_NE(w, nullptr);
    changeEveryTab(w);
    if (HasFatalFailure())
        return;
    // Before the save the store still holds the three accessories and nothing else.
    EXPECT_EQ(storedTabs(), QStringLiteral("3 accessories, 0 custom, 0 documents, 0 pictures"));
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存");
    EXPECT_EQ(driver.messageTexts(), (QStringList{kAskChange, kCardSaved}));
    // After the save, one of the three accessories is deleted and the new custom item, document
    // and picture are stored.
    EXPECT_EQ(storedTabs(), QStringLiteral("2 accessories, 1 custom, 1 documents, 1 pictures"));
    // The backups hold the accessories as they were.
    EXPECT_EQ(backups(), 1);
    // All three accessories are copied, the deleted one included, because the backup comes before
    // the change.
    EXPECT_EQ(accessoryBackups(), 3);
}

TEST_F(AssetCardTest, AFailureInTheLastStepLeavesNothingOfTheSave)
{
    insertAsset();
    run(QStringLiteral("DELETE FROM 全局定义"));
    // An INSERT of a custom item for this asset is refused. The custom-info step then fails after
    // the earlier steps have run.
    refuse(QStringLiteral("自定数据"), QStringLiteral("INSERT"), QStringLiteral("资产编号"), QStringLiteral("GDZC2012000001"));
    AssetCardWindow* w = openCard(QStringLiteral("GDZC2012000001"));
    ASSERT_NE(w, nullptr);
    type(w, "Edit_备注", QStringLiteral("新备注"));
    changeEveryTab(w);
    if (HasFatalFailure())
        return;
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存");
    ASSERT_EQ(driver.messages.size(), 2u);
    EXPECT_TRUE(driver.messages[1].text.startsWith(QStringLiteral("自定义信息保存失败！错误信息:\r\n")));
    EXPECT_TRUE(driver.messages[1].text.contains(QStringLiteral("拒绝写入")));
    // The deleted accessory is back, and neither the document nor the picture is stored, so the
    // whole save was rolled back.
    EXPECT_EQ(storedTabs(), QStringLiteral("3 accessories, 0 custom, 0 documents, 0 pictures"));
    EXPECT_EQ(assetField(QStringLiteral("备注")), QStringLiteral("旧备注"));
    EXPECT_EQ(backups(), 0);
    EXPECT_EQ(accessoryBackups(), 0);

    // The card keeps every change, so the same save goes through once the
    // refusal is gone.
    ASSERT_FALSE(w->isClosed());
    EXPECT_EQ(w->pendingDocuments().size(), 1);
    EXPECT_EQ(w->pendingPictures().size(), 1);
    // The trigger name is the one the refusal above created. PostgreSQL needs the table named in
    // DROP TRIGGER; SQLite does not.
    if (isPostgres())
        run(QStringLiteral("DROP TRIGGER 拒绝_INSERT_1 ON 自定数据"));
    else
        run(QStringLiteral("DROP TRIGGER 拒绝_INSERT_1"));
    driver.messages.clear();
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存");
    // The same card, with its pending document, picture and deletion, now saves in full.
    EXPECT_EQ(driver.messageTexts(), (QStringList{kAskChange, kCardSaved}));
    EXPECT_EQ(storedTabs(), QStringLiteral("2 accessories, 1 custom, 1 documents, 1 pictures"));
    EXPECT_EQ(assetField(QStringLiteral("备注")), QStringLiteral("新备注"));
}

TEST_F(AssetCardTest, ADocumentFileGoneBeforeTheSaveRefusesItByName)
{
    insertAsset();
    AssetCardWindow* w = openCard(QStringLiteral("GDZC2012000001"));
    ASSERT_NE(w, nullptr);
    showTab(w, QStringLiteral("文档管理"));
    const QString path = file(QStringLiteral("合同.pdf"), "contract");
    driver.fileAnswers.push_back(path);
    click(w, "超级按钮16");
    // The file is removed after it was picked, so the save finds it gone.
    ASSERT_TRUE(QFile::remove(path));
    driver.messages.clear();
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_保存");
    ASSERT_EQ(driver.messages.size(), 2u);
    // The refusal names the file by its native path.
    EXPECT_TRUE(driver.messages[1].text.contains(QDir::toNativeSeparators(path))) << driver.messages[1].text.toStdString();
    EXPECT_FALSE(w->isClosed());
    // The document stays pending, and the save stopped before the backup.
    EXPECT_EQ(w->pendingDocuments().size(), 1);
    EXPECT_EQ(backups(), 0);
    EXPECT_EQ(storedTabs(), QStringLiteral("3 accessories, 0 custom, 0 documents, 0 pictures"));
}

TEST_F(AssetCardTest, EachTabIsReadTheFirstTimeItIsShown)
{
    insertAsset();
    AssetCardWindow* w = openCard(QStringLiteral("GDZC2012000001"));
    ASSERT_NE(w, nullptr);
    // An unshown tab holds at most its heading row.
    EXPECT_LE(w->accessoryGrid().rows(), 1);
    showTab(w, QStringLiteral("附属资产"));
    ASSERT_EQ(w->accessoryGrid().rows(), 4);
    // Shown again, the tab keeps its rows and their marks.
    w->accessoryGrid().setRowData(2, RowModified);
    showTab(w, QStringLiteral("主资产"));
    run(QStringLiteral("DELETE FROM 附属设备"));
    showTab(w, QStringLiteral("附属资产"));
    ASSERT_EQ(w->accessoryGrid().rows(), 4);
    EXPECT_EQ(w->accessoryGrid().rowData(2).toInt(), RowModified);
    w->close();
    ProcessEvents();

    // A copy starts with empty tabs.
    insertAsset(QStringLiteral("GDZC2012000002"));
    // A document and a picture are stored for the source, so that a copy showing none of them
    // shows its tabs start empty.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    QImage(QSize(8, 8), QImage::Format_RGB32).save(&png, "PNG");
    run(QStringLiteral("INSERT INTO 文档信息 (编号, 名称, 资产编号, 文档) VALUES ('1400000001', 'a.txt', ?, ?)"),
        {QStringLiteral("GDZC2012000002"), QByteArray("alpha")});
    run(QStringLiteral("INSERT INTO 图片信息 (图片编号, 资产编号, 图片说明, 图片数据) VALUES ('TP00000001', ?, '外观', ?)"),
        {QStringLiteral("GDZC2012000002"), png.data()});
    w = openCard(QStringLiteral("GDZC2012000002"), true);
    ASSERT_NE(w, nullptr);
    showTab(w, QStringLiteral("附属资产"));
    // One row, the heading only, on the copy's accessory tab.
    EXPECT_EQ(w->accessoryGrid().rows(), 1);
    showTab(w, QStringLiteral("文档管理"));
    EXPECT_EQ(w->control<QListWidget>(QStringLiteral("超级列表框_文档信息"))->count(), 0);
    showTab(w, QStringLiteral("图片信息"));
    EXPECT_EQ(w->control<QListWidget>(QStringLiteral("超级列表框_图片信息"))->count(), 0);
}

TEST_F(AssetCardTest, TheAssetListIsReadAgainAfterASave)
{
    // The list shows only what the administrator may see: the demo company
    // and its department.
    for (const char* unit : {"20001", "30001"})
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 资产查看权限(部门编号,员工编号) VALUES(?,'1000001')"),
                               {QString::fromLatin1(unit)}));
    auto* main = qobject_cast<AssetMainWindow*>(rt.openWindow(QStringLiteral("AssetMainWindow")));
    ASSERT_NE(main, nullptr);
    main->activated();
    ProcessEvents();
    driver.messages.clear();
    // Scans the grid from row 1, past the heading row, for the number in the 资产编号 column.
    const auto listed = [main](const QString& number) {
        GridObject& grid = main->assetGrid();
        for (int r = 1; r < grid.rows(); ++r)
            if (grid.textMatrix(r, grid.colByHeader(QStringLiteral("资产编号"))) == number)
                return true;
        return false;
    };
    for (const char* button : {"Button_保存并添加", "Button_保存"}) {
        SCOPED_TRACE(button);
        AssetCardWindow* w = newFilledCard();
        ASSERT_NE(w, nullptr);
        const QString number = edit(w, "Edit_资产编号")->text();
        EXPECT_FALSE(listed(number));
        driver.answerMessages({IDYES, IDOK});
        click(w, button);
        // Both buttons must make the open list read its assets again.
        EXPECT_TRUE(listed(number)) << number.toStdString();
        // The global keep-place value is expected back at 0 after the list is read again.
        EXPECT_EQ(gAssetListKeepPlace, 0);
        w->close();
        ProcessEvents();
    }
}

TEST_F(AssetCardTest, TheCompanyIsTheTopOfTheDepartmentsChain)
{
    // 30003 leads through 30002 to 30001. 30010 and 30011 point at each other.
    run(QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('30002', '备件组', '30001'), "
                       "('30003', '收发组', '30002'), ('30010', '甲', '30011'), ('30011', '乙', '30010')"));
    const struct {
        const char* number;
        const char* company;
    } cases[] = {{"30003", "20001"}, {"30001", "20001"}, {"20001", "20001"}, {"99999", "99999"}};
    for (const auto& c : cases) {
        const Lookup<QString> top = FindTopCompany(db, QString::fromUtf8(c.number));
        ASSERT_TRUE(top.isFound()) << c.number << top.words().toStdString();
        EXPECT_EQ(top.value(), QString::fromUtf8(c.company)) << c.number;
    }
    // A chain that leads back into itself ends.
    const Lookup<QString> top = FindTopCompany(db, QStringLiteral("30010"));
    ASSERT_TRUE(top.isFound()) << top.words().toStdString();
    EXPECT_FALSE(top.value().isEmpty());
}

TEST_F(AssetCardTest, TheTotalFollowsPriceAndQuantity)
{
    AssetCardWindow* w = openCard();
    ASSERT_NE(w, nullptr);
    const struct {
        const char* price;
        const char* quantity;
        const char* total;
    } cases[] = {{"2.5", "4", "10"},
                 {"abc", "4", "0"},
                 {"0.1", "3", "0.3"},
                 {"1234567.891", "3", "3703703.673"},
                 // The figures as the row keeps them, at four places, and
                 // every digit of them.
                 {"0.33333", "3", "0.9999"},
                 {"99999999999.9999", "1", "99999999999.9999"}};
    for (const auto& c : cases) {
        type(w, "Edit_单价", QString::fromUtf8(c.price));
        type(w, "Edit_数量", QString::fromUtf8(c.quantity));
        EXPECT_EQ(edit(w, "Edit_资产总值")->text(), QString::fromUtf8(c.total)) << c.price << " x " << c.quantity;
    }
}

TEST_F(AssetCardTest, TheGoodsPickerFillsTheGoodsFields)
{
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing" : "new");
        if (existing)
            insertAsset();
        AssetCardWindow* w = existing ? openCard(QStringLiteral("GDZC2012000001")) : openCard();
        ASSERT_NE(w, nullptr);
        type(w, "Edit_规格", QString());
        // The quantity 3 is typed before the pick, so the total becomes 3 × 2.5 = 7.5 once the
        // picker sets the price.
        type(w, "Edit_数量", QStringLiteral("3"));
        click(w, "Button_选择物品");
        // The picker is found among the open windows and must be in pick mode.
        auto* picker = qobject_cast<GoodsCatalogWindow*>(rt.findWindow(QStringLiteral("GoodsCatalogWindow")));
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(picker->isPicker());
        // Double-clicking the goods' code row picks it and fills the card.
        doubleClickCode(picker->grid(), QStringLiteral("BG13000004"));
        EXPECT_EQ(edit(w, "Edit_资产名称")->text(), QStringLiteral("签字笔"));
        EXPECT_EQ(ControlTag(edit(w, "Edit_资产名称")), QStringLiteral("BG13000004"));
        EXPECT_EQ(edit(w, "Edit_单位")->text(), QStringLiteral("支"));
        EXPECT_EQ(edit(w, "Edit_单价")->text(), QStringLiteral("2.5"));
        EXPECT_EQ(edit(w, "Edit_资产总值")->text(), QStringLiteral("7.5"));
        EXPECT_EQ(combo(w, "CB_供应商")->currentText(), QStringLiteral("上海"));
        // Only an existing asset takes the goods' 规格 into an empty box.
        EXPECT_EQ(edit(w, "Edit_规格")->text(), existing ? QStringLiteral("0.5mm 黑色") : QString());
        w->close();
        ProcessEvents();
    }
}

TEST_F(AssetCardTest, TheDepartmentAndStaffPickersSetDepartmentAndUser)
{
    AssetCardWindow* w = openCard();
    ASSERT_NE(w, nullptr);
    click(w, "Button_选择人员");
    // The staff window opened by the button, activated so its grid is filled.
    auto* staff = qobject_cast<StaffWindow*>(rt.findWindow(QStringLiteral("StaffWindow")));
    ASSERT_NE(staff, nullptr);
    staff->activated();
    ProcessEvents();
    int keeper = -1;
    // Column 2 of the grid holds the name. The last matching row is used.
    for (int r = 1; r < staff->grid().rows(); ++r)
        if (staff->grid().textMatrix(r, 2) == QStringLiteral("仓管员"))
            keeper = r;
    ASSERT_GT(keeper, 0);
    // Picking a person sets the user and also that person's department.
    doubleClickRow(staff->grid(), keeper);
    EXPECT_EQ(edit(w, "Edit_使用人员")->text(), QStringLiteral("仓管员"));
    EXPECT_EQ(ControlTag(edit(w, "Edit_使用人员")), QStringLiteral("1000002"));
    EXPECT_EQ(edit(w, "Edit_使用部门")->text(), QStringLiteral("仓储部"));
    EXPECT_EQ(ControlTag(edit(w, "Edit_使用部门")), QStringLiteral("30001"));

    // An ASSERT inside the lambda ends only the lambda, so later checks still run after a failed
    // pick.
    const auto pickDepartment = [&](const QString& node) {
        click(w, "Button_选择部门");
        auto* picker = qobject_cast<BaseDataWindow*>(rt.findWindow(QStringLiteral("BaseDataWindow")));
        ASSERT_NE(picker, nullptr);
        auto* tree = picker->control<QTreeWidget>(QStringLiteral("树型框1"));
        QTreeWidgetItem* item = findNode(tree, node);
        ASSERT_NE(item, nullptr);
        emit tree->itemDoubleClicked(item, 0);
        ProcessEvents();
    };
    // The same department keeps the user; another one lets the user go.
    pickDepartment(QStringLiteral("仓储部"));
    EXPECT_EQ(ControlTag(edit(w, "Edit_使用人员")), QStringLiteral("1000002"));
    // Picking the company as the department changes the department, so the user is cleared.
    pickDepartment(QStringLiteral("演示公司"));
    EXPECT_EQ(ControlTag(edit(w, "Edit_使用部门")), QStringLiteral("20001"));
    EXPECT_EQ(edit(w, "Edit_使用部门")->text(), QStringLiteral("演示公司"));
    EXPECT_EQ(ControlTag(edit(w, "Edit_使用人员")), QString());
    EXPECT_EQ(edit(w, "Edit_使用人员")->text(), QString());
}

TEST_F(AssetCardTest, APickAfterTheCardClosedIsIgnored)
{
    AssetCardWindow* w = openCard();
    ASSERT_NE(w, nullptr);
    click(w, "Button_选择人员");
    auto* staff = qobject_cast<StaffWindow*>(rt.findWindow(QStringLiteral("StaffWindow")));
    ASSERT_NE(staff, nullptr);
    // The card is closed while the staff window is still open.
    w->close();
    ProcessEvents();
    staff->activated();
    ProcessEvents();
    doubleClickRow(staff->grid(), 1);
    // A pick after the card has closed must show no message at all.
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(AssetCardTest, ADateIsPickedInTheBoxOverItsField)
{
    AssetCardWindow* w = openCard();
    ASSERT_NE(w, nullptr);
    // Shown, so that mouse clicks and focus reach the controls.
    w->form()->show();
    QLineEdit* field = edit(w, "Edit_生产日期");
    auto* box = w->control<QDateEdit>(QStringLiteral("Tmr_生产日期"));
    ASSERT_TRUE(box->isHidden());

    // An empty field opens the box on today.
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_FALSE(box->isHidden());
    EXPECT_TRUE(field->isHidden());
    EXPECT_EQ(box->date(), kCardToday);
    // Leaving the box on today keeps the field as it was.
    edit(w, "Edit_备注")->setFocus();
    box->clearFocus();
    // A synthetic focus-out. The box closes and shows the field again, and leaving it on today
    // writes nothing into an empty field.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &out);
    EXPECT_TRUE(box->isHidden());
    EXPECT_FALSE(field->isHidden());
    EXPECT_EQ(field->text(), QString());

    // Another date is taken when the box is left.
    QTest::mouseClick(field, Qt::LeftButton);
    // A leap day, taken into the field when the box is left.
    box->setDate(QDate(2020, 2, 29));
    QCoreApplication::sendEvent(box, &out);
    EXPECT_EQ(field->text(), QStringLiteral("2020-02-29"));

    // The box opens on the field's date; Enter takes today too.
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(box->date(), QDate(2020, 2, 29));
    box->setDate(kCardToday);
    // Return closes the box and takes today's date, which leaving the box on today would not.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(box->isHidden());
    EXPECT_TRUE(field->isEnabled());
    EXPECT_EQ(field->text(), QStringLiteral("2026-12-13"));
}

TEST_F(AssetCardTest, LeavingClosesWithoutSaving)
{
    AssetCardWindow* w = newFilledCard();
    ASSERT_NE(w, nullptr);
    QPointer<WindowBase> guard(w);
    // Leaving closes the card with no question and nothing stored.
    click(w, "Button_离开");
    EXPECT_TRUE(!guard || guard->isClosed());
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_EQ(assets(), 0);
}

}  // namespace
