// The document summary: the totals of processed lines per goods item and
// kind under each filter and column group, the warehouse permission unless
// a warehouse is chosen, a failed query reported, and pickers that do
// nothing once the summary has closed.
#include "QueryWindowFixture.h"

#include <QHeaderView>

#include "core/Fillers.h"
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/PartnerWindow.h"
#include "queries/DocumentSummaryWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QStatusBar>

#include <functional>

namespace {

using Setup = std::function<void(DocumentSummaryWindow*)>;

// Ticks the named check box on the summary. The cases tick the box of a filter or column group
// before they set its value or hand it a pick.
void tick(DocumentSummaryWindow* w, const char* box)
{
    w->control<QCheckBox>(QString::fromUtf8(box))->setChecked(true);
}

// A fatal assertion inside a void helper returns only from this helper, so a missing combo item
// fails the test but the case's setup and query still run.
void chooseText(DocumentSummaryWindow* w, const char* combo, const char* text)
{
    ASSERT_TRUE(SelectComboItemByText(w->control<QComboBox>(QString::fromUtf8(combo)), QString::fromUtf8(text)));
}

// One filter setup, applied to a freshly opened June summary. It holds the grid headings that
// gridRows reads, the expected rows in sorted order, and the status-bar total text.
struct SummaryCase {
    const char* name;
    Setup setup;
    QStringList headers;
    QList<QStringList> rows;  // sorted
    const char* total;
};

// Collects the texts of the status bar's QLabel children in findChildren order and returns the
// second one. QList::value gives an empty string when there are fewer than two panes, so a missing
// pane shows up as a mismatch rather than a crash.
QString totalShown(DocumentSummaryWindow* w)
{
    QStringList panes;
    for (QLabel* l : w->control<QStatusBar>(QStringLiteral("状态条1"))->findChildren<QLabel*>())
        panes << l->text();
    return panes.value(1);
}

}  // namespace

class SummaryTest : public QueryWindowTest {
protected:
    // Opens the summary with the 单据日期 filter ticked and set to June 2020. It uses EXPECT rather
    // than ASSERT because a fatal assertion needs a void function, so every caller asserts the
    // returned pointer itself.
    DocumentSummaryWindow* openJune()
    {
        auto* w = open<DocumentSummaryWindow>("DocumentSummaryWindow");
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        tick(w, "Chk_单据日期");
        w->control<QDateEdit>(QStringLiteral("Time_单据日期开始"))->setDate(QDate(2020, 6, 1));
        w->control<QDateEdit>(QStringLiteral("Time_单据日期结束"))->setDate(QDate(2020, 6, 30));
        return w;
    }
};

// Each case opens its own window, so no tick or pick carries over into the next case. The final
// log count expects one 单据总汇查询 row per case, that is, one per press of 查询.
TEST_F(SummaryTest, EachFilterAndColumnGroupTotalsTheRightLines)
{
    const QStringList base = {"商品编号", "单据类型", "数量", "平均单价", "金额"};
    const SummaryCase cases[] = {
        // The period alone: processed lines of the seen warehouses, the
        // whole last day included; waiting documents and the warehouse not
        // seen left out.
        {"period", [](DocumentSummaryWindow*) {}, base,
         {{"QG1", "采购单", "10", "2", "20"}, {"QG1", "销售单", "4", "3", "12"}, {"QG2", "采购单", "5", "4", "20"},
          {"QG2", "采购退货单", "1", "4", "4"}},
         "总金额:56"},
        // 所有仓库 adds the column and keeps the permission.
        {"all warehouses",
         [](DocumentSummaryWindow* w) { tick(w, "Chk_仓库"); },
         base + QStringList{"所属仓库"},
         {{"QG1", "采购单", "10", "2", "20", "主仓库"}, {"QG1", "销售单", "4", "3", "12", "主仓库"},
          {"QG2", "采购单", "5", "4", "20", "主仓库"}, {"QG2", "采购退货单", "1", "4", "4", "主仓库"}},
         "总金额:56"},
        // A chosen warehouse counts the transfer into it, by its source line.
        {"one warehouse",
         [](DocumentSummaryWindow* w) {
             // Choosing 主仓库 adds the transfer 副仓库-主仓库 to the period's lines. Its 6 QG1 at 2 each
             // add 12 to the 56, which gives 68.
             tick(w, "Chk_仓库");
             chooseText(w, "CB_所属仓库", "主仓库");
         },
         QStringList{"商品编号", "单据类型", "数量", "所属仓库"},
         {{"QG1", "调拨单", "6", "副仓库-主仓库"}, {"QG1", "采购单", "10", "主仓库"}, {"QG1", "销售单", "4", "主仓库"},
          {"QG2", "采购单", "5", "主仓库"}, {"QG2", "采购退货单", "1", "主仓库"}},
         "总金额:68"},
        {"handler column without a handler",
         [](DocumentSummaryWindow* w) { tick(w, "Chk_经手人"); },
         QStringList{"商品编号", "单据类型", "经手人"},
         {{"QG1", "采购单", "仓管员"}, {"QG1", "销售单", "admin"}, {"QG2", "采购单", "仓管员"}, {"QG2", "采购退货单", ""}},
         "总金额:56"},
        {"one handler",
         [](DocumentSummaryWindow* w) {
             tick(w, "Chk_经手人");
             // Hands the summary a handler pick directly. Only 仓管员's two purchases remain, 20 +
             // 20, which gives 40.
             w->TakePickedHandler({"1000002", "仓管员", "30001", "仓储部"});
         },
         QStringList{"商品编号", "单据类型", "经手人"}, {{"QG1", "采购单", "仓管员"}, {"QG2", "采购单", "仓管员"}},
         "总金额:40"},
        {"departments ticked in the tree",
         [](DocumentSummaryWindow* w) {
             tick(w, "Chk_提交部门");
             // The tree pick comes as a quoted code list and a comma-joined name list. 30009
             // matches no line, so only 仓储部's 40 remains.
             w->TakePickedDepartments({"'30001','30009'", "仓储部,别的部门"});
         },
         QStringList{"商品编号", "部门"}, {{"QG1", "仓储部"}, {"QG2", "仓储部"}}, "总金额:40"},
        {"category picked by a double-click",
         [](DocumentSummaryWindow* w) {
             tick(w, "Chk_物品类别");
             // A double-click pick hands a bare code, while a tree pick (the next case) hands a
             // quoted list. QC2 keeps QG2's purchase and return: 20 + 4 = 24.
             w->TakePickedCategories({"QC2", "测试类二"});
         },
         base, {{"QG2", "采购单", "5", "4", "20"}, {"QG2", "采购退货单", "1", "4", "4"}}, "总金额:24"},
        {"category ticked in the tree",
         [](DocumentSummaryWindow* w) {
             tick(w, "Chk_物品类别");
             w->TakePickedCategories({"'QC1'", "测试类一"});
         },
         base, {{"QG1", "采购单", "10", "2", "20"}, {"QG1", "销售单", "4", "3", "12"}}, "总金额:32"},
        {"one partner",
         [](DocumentSummaryWindow* w) {
             tick(w, "Chk_供应商");
             // Supplier 150003 keeps both purchases and the purchase return: 20 + 20 + 4 = 44.
             w->TakePickedPartner({"150003", "华东五金有限公司", "", ""});
         },
         QStringList{"商品编号", "单据类型", "供应商"},
         {{"QG1", "采购单", "华东五金有限公司"}, {"QG2", "采购单", "华东五金有限公司"}, {"QG2", "采购退货单", "华东五金有限公司"}},
         "总金额:44"},
        {"one kind",
         [](DocumentSummaryWindow* w) {
             tick(w, "Chk_单据类型");
             // The combo item 销售出库单 keeps only the lines of kind 销售单.
             chooseText(w, "CB_单据类型", "销售出库单");
         },
         base, {{"QG1", "销售单", "4", "3", "12"}}, "总金额:12"},
        {"a quote in a picked text stays a value",
         [](DocumentSummaryWindow* w) {
             tick(w, "Chk_供应商");
             // A code holding a single quote must be matched as a literal value. That gives no
             // rows and a zero total, not a failed query.
             w->TakePickedPartner({"15'0003", "x", "", ""});
         },
         base, {}, "总金额:0"},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSummaryWindow* w = openJune();
        ASSERT_NE(w, nullptr);
        // The setup has to come before 查询, since the grid and the total are read only after the
        // click.
        c.setup(w);
        click(w, "Cbutton_查询");
        EXPECT_EQ(gridRows(w->grid(), c.headers), c.rows);
        EXPECT_EQ(totalShown(w), QString::fromUtf8(c.total));
        EXPECT_EQ(w->period(), QStringLiteral("2020-06-01 ~ 2020-06-30"));
        w->close();
        ProcessEvents();
    }
    // std::size counts the cases, so adding a case raises the expected number of log rows with it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 = ?"), {QStringLiteral("单据总汇查询")}),
              int(std::size(cases)));
}

// The total is the sum of the amounts as the grid shows them, to the fen:
// four amounts of 10.005, 10.005, 0.005 and 10.005 show 10.01, 10.01, 0.01
// and 10.01, and total 30.04 (not 30.02).
TEST_F(SummaryTest, TheTotalIsTheSumOfTheAmountsShown)
{
    const struct {
        const char* doc;
        const char* goods;
        double quantity;
        double price;
    } lines[] = {{"QD1", "QG1", 10, 1.0005}, {"QD1", "QG2", 5, 0.001}, {"QD2", "QG1", -3, 3.335}, {"QD5", "QG2", -1, 10.005}};
    // Rewrites four lines in place so that each amount ends on half a fen: 10 × 1.0005, 5 × 0.001,
    // −3 × 3.335 and −1 × 10.005.
    for (const auto& l : lines)
        run(QStringLiteral("UPDATE 库房明细 SET 数量 = ?, 单价 = ? WHERE 单据编号 = ? AND 商品编号 = ?"),
            {l.quantity, l.price, QString::fromUtf8(l.doc), QString::fromUtf8(l.goods)});
    DocumentSummaryWindow* w = openJune();
    ASSERT_NE(w, nullptr);
    click(w, "Cbutton_查询");
    const int amount = w->grid().colIndex(QStringLiteral("金额"));
    ASSERT_GE(amount, 0);
    // Five grid rows are the heading row plus the four goods-and-kind rows.
    ASSERT_EQ(w->grid().rows(), 5);
    EXPECT_EQ(w->grid().shownSum(amount).toText(), QStringLiteral("30.04"));
    EXPECT_EQ(totalShown(w), QStringLiteral("总金额:30.04"));
}

// Before any query the grid holds only its heading row. The warehouse combo offers 所有仓库 and then
// only the warehouses the user may see, so 副仓库 is absent.
TEST_F(SummaryTest, HeadingsShowBeforeTheFirstQueryAndTheWarehousesAreTheSeenOnes)
{
    auto* w = open<DocumentSummaryWindow>("DocumentSummaryWindow");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->grid().rows(), 1);
    EXPECT_EQ(w->grid().colIndex(QStringLiteral("商品编号")), 0);
    EXPECT_GE(w->grid().colIndex(QStringLiteral("金额")), 0);
    auto* warehouses = w->control<QComboBox>(QStringLiteral("CB_所属仓库"));
    QStringList names;
    for (int i = 0; i < warehouses->count(); ++i)
        names << warehouses->itemText(i);
    EXPECT_EQ(names, (QStringList{"所有仓库", "主仓库"}));
    EXPECT_EQ(warehouses->currentIndex(), 0);
}

TEST_F(SummaryTest, AFailedQueryIsReportedWithTheDatabasesText)
{
    DocumentSummaryWindow* w = openJune();
    ASSERT_NE(w, nullptr);
    click(w, "Cbutton_查询");
    // The first query must fill rows, so that a one-row grid after the failure proves the failed
    // query emptied it.
    ASSERT_GT(w->grid().rows(), 1);
    breakDocuments();
    driver.answerMessages({IDOK});
    click(w, "Cbutton_查询");
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("程序出错了，出错信息：")));
    EXPECT_TRUE(driver.messages[0].text.contains(QStringLiteral("库单信息"))) << driver.messages[0].text.toStdString();
    EXPECT_EQ(w->grid().rows(), 1);
    // A failed query also resets the total to zero, not to the previous query's figure.
    EXPECT_EQ(totalShown(w), QStringLiteral("总金额:0"));
}

TEST_F(SummaryTest, DoubleClickOnAGoodsRowOpensItsFlowButNotOnTheHeadings)
{
    DocumentSummaryWindow* w = openJune();
    ASSERT_NE(w, nullptr);
    click(w, "Cbutton_查询");
    const int row = rowWith(w->grid(), 0, QStringLiteral("QG2"));
    QString handed;
    // The handler stands in for the goods flow dialog and records which goods item was handed over
    // to it.
    driver.onModal(QStringLiteral("GoodsFlowQueryWindow"), [&handed](WindowBase* d) {
        handed = d->handOver<MasterDataHandOver>().goodsId;
        d->close();
    });
    doubleClickRow(w->grid(), row);
    EXPECT_EQ(handed, QStringLiteral("QG2"));
    // The heading row opens nothing (a second dialog would fail the test).
    gridtest::doubleClick(w->grid().widget()->horizontalHeader()->viewport(), QPoint(10, 5));
    ProcessEvents();
    // Exactly one modal was opened, the one from the data row's double-click.
    EXPECT_EQ(driver.modalsOpened, QStringList{QStringLiteral("GoodsFlowQueryWindow")});
}

// The picker is opened without a modal wait, so it can outlive the summary. Only the supplier
// picker is listed.
TEST_F(SummaryTest, PickersOpenedWithoutWaitingDoNothingOnceTheSummaryHasClosed)
{
    struct PickerCase {
        const char* button;
        const char* picker;
        const char* code;
    };
    const PickerCase cases[] = {{"Button_选择供应商", "PartnerWindow", "150003"}};
    for (const PickerCase& c : cases) {
        SCOPED_TRACE(c.button);
        // Picked while the summary is open: the box takes the name.
        DocumentSummaryWindow* w = open<DocumentSummaryWindow>("DocumentSummaryWindow");
        ASSERT_NE(w, nullptr);
        click(w, c.button);
        auto* picker = qobject_cast<PartnerWindow*>(Runtime::instance().findWindow(QString::fromUtf8(c.picker)));
        ASSERT_NE(picker, nullptr);
        doubleClickRow(picker->grid(), rowWith(picker->grid(), 0, QString::fromUtf8(c.code)));
        EXPECT_EQ(w->partnerTag(), QString::fromUtf8(c.code));
        EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_供应商"))->text(), QStringLiteral("华东五金有限公司"));

        // Picked after the summary closed: nothing is called.
        click(w, c.button);
        // The QPointer becomes null if the picker is deleted when the summary closes. The later
        // close is then skipped instead of touching a deleted window.
        QPointer<PartnerWindow> late =
            qobject_cast<PartnerWindow*>(Runtime::instance().findWindow(QString::fromUtf8(c.picker)));
        ASSERT_NE(late, nullptr);
        w->close();
        ProcessEvents();
        doubleClickRow(late->grid(), rowWith(late->grid(), 0, QString::fromUtf8(c.code)));
        // A pick that reached the closed summary would raise a message or crash; no message is the
        // expected outcome.
        EXPECT_TRUE(driver.messages.empty());
        if (late)
            late->close();
        ProcessEvents();
    }
}
