// The goods picker: the nine texts of a goods item, of a package's content
// lines and of a stock batch, in order; the window keeps its routine to
// itself and forgets it when it closes.

#include "masterdata/GoodsTestSupport.h"
#include "masterdata/PickerRequest.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Fixture: every picker a test opens hands its rows to the one PickRecorder, so a test reads each
// handed-over row from picks.calls in the order it arrived.
class GoodsPickerTest : public GoodsTest {
protected:
    // Opens the catalogue through OpenPickerWindow with the recorder's callback, an optional
    // warehouse id and an optional opener. Events are processed so the window is up before the
    // test acts. A window that is not a picker fails the test but is still returned, and it may be
    // null, so each caller checks it with ASSERT_NE.
    GoodsCatalogWindow* openPicker(const QString& warehouse = QString(), WindowBase* opener = nullptr)
    {
        PickerRequest request{picks.callback(), opener};
        request.warehouseId = warehouse;
        auto* w = qobject_cast<GoodsCatalogWindow*>(OpenPickerWindow(QStringLiteral("GoodsCatalogWindow"), request));
        ProcessEvents();
        EXPECT_TRUE(w && w->isPicker());
        return w;
    }
    PickRecorder picks;
};

TEST_F(GoodsPickerTest, AGoodsItemIsHandedOverAndThePickerCloses)
{
    GoodsCatalogWindow* w = openPicker();
    ASSERT_NE(w, nullptr);
    const QPointer<WindowBase> guard(w);  // a closed window deletes itself
    // The Chk_不关闭 box is shown in a picker; the warehouse test checks it so that a pick leaves the
    // window open.
    EXPECT_TRUE(w->control<QCheckBox>(QStringLiteral("Chk_不关闭"))->isVisibleTo(w->form()));
    // The picker took the routine: a plain opening beside it does not pick.
    GoodsCatalogWindow* beside = openCatalogue();
    ASSERT_NE(beside, nullptr);
    EXPECT_FALSE(beside->isPicker());
    beside->close();
    ProcessEvents();
    // The ninth-text row shape is fixed: in a plain goods pick the seventh and eighth texts are
    // empty. Only a batch pick (A-02) or a package line (7.5) fills them, as the later tests show.
    doubleClickCode(w->grid(), QStringLiteral("BG13000004"));
    ASSERT_EQ(picks.calls.size(), 1);
    EXPECT_EQ(picks.calls[0], (QStringList{"BG13000004", "签字笔", "0.5mm 黑色", "支", "2.5", "上海", "", "", "日常办公"}));
    // The closed window may already have deleted itself, so the guard is tested for null before
    // isClosed is called on it.
    EXPECT_TRUE(!guard || guard->isClosed());

    // With the picker closed, a new catalogue opens plain: the routine went with the window.
    GoodsCatalogWindow* plain = openCatalogue();
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->isPicker());
}

TEST_F(GoodsPickerTest, TheHeaderRowPicksNothing)
{
    GoodsCatalogWindow* w = openPicker();
    ASSERT_NE(w, nullptr);
    QHeaderView* header = w->grid().widget()->horizontalHeader();
    // Clicks at x = 10, half-way down the header viewport, which lands on a column title and not
    // on any data row.
    gridtest::doubleClick(header->viewport(), QPoint(10, header->height() / 2));
    EXPECT_TRUE(picks.calls.isEmpty());
    EXPECT_FALSE(w->isClosed());
}

TEST_F(GoodsPickerTest, APackageHandsItsContentTimesTheCount)
{
    // Each content line of package 13000009 is handed with its count times the number typed.
    // BG13000004's count is set to 2.5, and with the answer 3 this gives 2.5 × 3 = 7.5. The other
    // lines' 3 and 1.5 follow from their own counts.
    run(QStringLiteral("UPDATE 包裹信息 SET 数量 = 2.5 WHERE 物品编号 = 'BG13000004'"));
    GoodsCatalogWindow* w = openPicker();
    ASSERT_NE(w, nullptr);
    const QPointer<WindowBase> guard(w);
    // The queued "3" is what the count prompt returns for the next double-click.
    driver.textAnswers = {QStringLiteral("3")};
    doubleClickCode(w->grid(), QStringLiteral("13000009"));
    ASSERT_EQ(picks.calls.size(), 3);
    EXPECT_EQ(picks.calls[0], (QStringList{"BG13000004", "签字笔", "0.5mm 黑色", "支", "2.5", "上海", "", "7.5", "日常办公"}));
    EXPECT_EQ(picks.calls[1], (QStringList{"BG13000005", "订书机", "12号", "个", "18", "宁波", "", "3", ""}));
    EXPECT_EQ(picks.calls[2], (QStringList{"13000008", "A4复印纸", "70g 500张", "包", "22.8", "", "", "1.5", ""}));
    EXPECT_TRUE(!guard || guard->isClosed());
}

TEST_F(GoodsPickerTest, ACancelledOrTooSmallCountHandsNothing)
{
    GoodsCatalogWindow* w = openPicker();
    ASSERT_NE(w, nullptr);
    // Each answer is refused: empty (a cancelled prompt), zero, negative, not a number, and also
    // 1.5, while 3 was taken in the previous test. The window stays open for the next round.
    for (const char* answer : {"", "0", "-2", "abc", "1.5"}) {
        driver.textAnswers = {QString::fromUtf8(answer)};
        doubleClickCode(w->grid(), QStringLiteral("13000009"));
        EXPECT_TRUE(picks.calls.isEmpty()) << answer;
        EXPECT_FALSE(w->isClosed()) << answer;
    }
}

TEST_F(GoodsPickerTest, WithAWarehouseTheFirstPickListsBatchesAndTheSecondHandsOne)
{
    GoodsCatalogWindow* w = openPicker(QStringLiteral("80001"));
    ASSERT_NE(w, nullptr);
    GridObject& g = w->grid();
    // Only goods with stock rows in the warehouse are offered.
    EXPECT_EQ(shownCodes(g), (QStringList{"BG13000004", "13000006"}));
    // Checked so that the batch pick below keeps the window open and its batch list can still be
    // inspected.
    w->control<QCheckBox>(QStringLiteral("Chk_不关闭"))->setChecked(true);

    // With a warehouse, the first double-click on goods lists their batches instead of handing
    // anything over.
    doubleClickCode(g, QStringLiteral("BG13000004"));
    EXPECT_TRUE(picks.calls.isEmpty());
    ASSERT_TRUE(w->batchMode());
    // Row 0 holds the column titles (column 8 is titled 发票号), so the three rows are the titles and
    // two batches; row 2 is the last batch.
    ASSERT_EQ(g.rows(), 3);
    EXPECT_EQ(g.textMatrix(0, 8), QStringLiteral("发票号"));

    // A batch pick differs from the plain goods pick. It carries the batch price (2.4, not the
    // item's 2.5) and the location A-02. Its ninth text joins two values with the literal {$分隔符}
    // marker.
    doubleClickRow(g, 2);
    ASSERT_EQ(picks.calls.size(), 1);
    EXPECT_EQ(picks.calls[0],
              (QStringList{"BG13000004", "签字笔", "0.5mm 黑色", "支", "2.4", "上海", "A-02", "", "80{$分隔符}日常办公"}));
    // Kept open: the batches stay listed and the status bar names the goods.
    EXPECT_FALSE(w->isClosed());
    EXPECT_TRUE(w->batchMode());
    EXPECT_EQ(w->form()->findChild<QLabel*>(QStringLiteral("状态条1_提示"))->text(), QStringLiteral("『签字笔』挑选完毕"));

    // Typing a search brings the goods back.
    w->control<QLineEdit>(QStringLiteral("Edit_搜索"))->setText(QStringLiteral("wx"));
    // Typing alone leaves batch mode; no event processing is needed before the check.
    EXPECT_FALSE(w->batchMode());
    EXPECT_EQ(shownCodes(g), QStringList{"13000006"});

    // Stock that went meanwhile: the user is told, nothing is handed over.
    run(QStringLiteral("DELETE FROM 库存信息 WHERE 商品编号 = '13000006'"));
    // Queues IDOK as the answer to the warning box that the double-click raises.
    driver.answerMessages({IDOK});
    doubleClickCode(g, QStringLiteral("13000006"));
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("该物品暂无库存!")});
    EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);
    EXPECT_FALSE(w->batchMode());
    EXPECT_EQ(picks.calls.size(), 1);
}

TEST_F(GoodsPickerTest, ClosingOneWindowLeavesTheOthersAsTheyAre)
{
    GoodsCatalogWindow* plain = openCatalogue();
    ASSERT_NE(plain, nullptr);
    // Kept to prove the picker's pick and close do not change the plain window's list.
    const QStringList plainRows = shownCodes(plain->grid());
    GoodsCatalogWindow* picker = openPicker(QStringLiteral("80001"));
    ASSERT_NE(picker, nullptr);
    const QPointer<WindowBase> pickerGuard(picker);
    GoodsCatalogWindow* second = openCatalogue();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->isPicker());

    // Closing a plain window must not take the picker role from the window that holds it.
    second->close();
    ProcessEvents();
    EXPECT_TRUE(picker->isPicker());
    // First double-click lists the batches of 13000006, and the second picks batch row 1. Chk_不关闭
    // is unchecked here, so the pick closes the picker.
    doubleClickCode(picker->grid(), QStringLiteral("13000006"));
    doubleClickRow(picker->grid(), 1);
    EXPECT_EQ(picks.calls.size(), 1);
    EXPECT_TRUE(!pickerGuard || pickerGuard->isClosed());
    // Lets the closed picker's deferred deletion run before the plain window is checked.
    ProcessEvents();

    EXPECT_FALSE(plain->isPicker());
    EXPECT_EQ(shownCodes(plain->grid()), plainRows);
}

TEST_F(GoodsPickerTest, NothingIsHandedToAnOpenerThatHasClosed)
{
    WindowBase* opener = rt.openWindow(QStringLiteral("GoodsCatalogWindow"));
    ASSERT_NE(opener, nullptr);
    // The picker is opened on behalf of a plain catalogue window that is closed right after.
    GoodsCatalogWindow* picker = openPicker(QString(), opener);
    ASSERT_NE(picker, nullptr);
    opener->close();
    ProcessEvents();
    doubleClickCode(picker->grid(), QStringLiteral("13000007"));
    // A pick made after the opener closed reaches no callback.
    EXPECT_TRUE(picks.calls.isEmpty());
}

}  // namespace
