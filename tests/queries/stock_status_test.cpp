// The stock status on the demo database with a few batches of its own: the
// rows a user may see, the category and search filters (typed text is
// bound), the please-wait window, printing and the goods flow.

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "masterdata/MasterDataHandOver.h"
#include "platform/report/ReportViewer.h"
#include "queries/StockStatusWindow.h"
#include "support/ProgramFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// SetUp copies the report template into home/Reports, adds the rows below to the demo database,
// and only then logs in as admin. That way every window opened by a test reads the seeded data.
class StockStatusTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        // QFile::copy does not overwrite an existing file, so this relies on a fresh home per
        // test.
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Reports")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(WB_SOURCE_DIR "/Reports/Stock_I.grf"),
                                home + QStringLiteral("/Reports/Stock_I.grf")));
        // Beside the demo stock (签字笔 in two batches, 无线鼠标, all in
        // 主仓库): an emptied batch, a batch in a warehouse the users may
        // not see, and goods whose names hold the search's special signs.
        const QString goods = QStringLiteral(
            "INSERT INTO 商品信息(编号,名称,简称,级别,上级,规格,单位,单价) VALUES(?,?,?,1,?,'','个',1)");
        // Every batch belongs to company 20001. Bound in order: warehouse, goods item, batch
        // (发票号), quantity and unit price.
        const QString stock = QStringLiteral(
            "INSERT INTO 库存信息(公司编号,仓库编号,商品编号,发票号,数量,单价) VALUES('20001',?,?,?,?,?)");
        // Runs each statement with its bound values, stopping at the first failure with the
        // database's error text. 分仓库 is inserted before the batch that refers to it.
        for (const auto& [sql, values] : std::initializer_list<std::pair<QString, QVariantList>>{
                 {goods, {"13000010", "百分之%毛巾", "bfz%mj", "13000002"}},
                 {goods, {"13000011", "O'Neil 胶带", "O'Neil jd", "13000001"}},
                 // A category whose parent is gone puts up 未知分类, which
                 // lists the goods filed under its number.
                 {QStringLiteral("INSERT INTO 商品信息(编号,名称,级别,上级) VALUES('13000020','孤儿类',0,'99999')"), {}},
                 // Without a short name: found only by an empty search.
                 {goods, {"13000012", "未归类货品", QVariant(), "10000"}},
                 {stock, {"80001", "13000012", "U-01", 1, 1}},
                 {QStringLiteral("INSERT INTO 仓库信息(编号,名称) VALUES('80002','分仓库')"), {}},
                 {stock, {"80001", "13000007", "Z-00", 0, 99}},
                 {stock, {"80002", "13000007", "B-01", 7, 99}},
                 {stock, {"80001", "13000010", "P-01", 3, 5}},
                 {stock, {"80001", "13000011", "Q-01", 4, 6}},
             })
            ASSERT_TRUE(db.execute(sql, values)) << db.firstErrorText().toStdString();
        // Logging in comes after seeding, so the session's first list already holds the extra
        // batches.
        connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"), true);
    }

    StockStatusWindow* open()
    {
        // qobject_cast returns null if the window is missing or of another type, which the tests'
        // ASSERT_NE catches.
        return qobject_cast<StockStatusWindow*>(rt.openWindow(QStringLiteral("StockStatusWindow")));
    }

    // The listed rows as "goods/batch", in list order.
    static QStringList rows(StockStatusWindow* w)
    {
        QStringList out;
        ReportObject& r = w->report();
        for (int i = 0; i < r.recordCount(); ++i)
            out << r.recordValue(i, QStringLiteral("物品编号")).toString() + QLatin1Char('/') +
                       r.recordValue(i, QStringLiteral("发票号")).toString();
        return out;
    }

    // The viewer's table is read to check that the shown rows match the report's records.
    static QTableView* view(StockStatusWindow* w) { return w->control<QTableView>(QStringLiteral("ReportViewer")); }

    // Triggers the toolbar action with that exact caption. A missing caption records a non-fatal
    // failure and the test goes on.
    static void click(StockStatusWindow* w, const QString& caption)
    {
        for (QAction* a : w->control<QToolBar>(QStringLiteral("工具条1"))->actions())
            if (a->text() == caption) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no button " << caption.toStdString();
    }

    // Walks every item of the category tree depth-first and returns the first whose text matches.
    // It returns null if none does.
    static QTreeWidgetItem* node(StockStatusWindow* w, const QString& text)
    {
        for (QTreeWidgetItemIterator it(w->control<QTreeWidget>(QStringLiteral("树型框1"))); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }

    // The batches with stock in 主仓库, ordered by goods number. The emptied Z-00 batch and the B-01
    // batch in 分仓库, which the user may not see, are absent.
    const QStringList kAll = {QStringLiteral("13000006/"), QStringLiteral("13000010/P-01"),
                              QStringLiteral("13000011/Q-01"), QStringLiteral("13000012/U-01"),
                              QStringLiteral("BG13000004/A-01"),
                              QStringLiteral("BG13000004/A-02")};
};

TEST_F(StockStatusTest, ListsEachBatchWithStockInTheWarehousesTheUserMaySee)
{
    StockStatusWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("库存状况"));
    EXPECT_EQ(rows(w), kAll);
    EXPECT_EQ(view(w)->model()->rowCount(), kAll.size());
    ReportObject& r = w->report();
    // Record 4 is BG13000004/A-01, the first demo batch of 签字笔.
    EXPECT_EQ(r.recordValue(4, QStringLiteral("物品名称")).toString(), QStringLiteral("签字笔"));
    EXPECT_EQ(r.recordValue(4, QStringLiteral("简称")).toString(), QStringLiteral("qzb"));
    EXPECT_EQ(r.recordValue(4, QStringLiteral("仓库名称")).toString(), QStringLiteral("主仓库"));
    EXPECT_EQ(r.recordValue(4, QStringLiteral("公司名称")).toString(), QStringLiteral("演示公司"));
    // The amount is quantity times price: 120 × 2.3 = 276.
    EXPECT_DOUBLE_EQ(r.recordValue(4, QStringLiteral("金额")).toDouble(), 120 * 2.3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 = '查看了库存状况'")),
              QStringLiteral("1"));

    // Without a warehouse of his own the user sees nothing.
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 仓库查看权限 WHERE 员工编号 = '1000001'")));
    // Changing the search text reloads the list. Typing and then clearing leaves an empty search,
    // so the only change from before is the deleted permission.
    w->control<QLineEdit>(QStringLiteral("Edit_搜索"))->setText(QStringLiteral("q"));
    w->control<QLineEdit>(QStringLiteral("Edit_搜索"))->clear();
    EXPECT_TRUE(rows(w).isEmpty());
}

TEST_F(StockStatusTest, TheSearchAndTheCategoriesNarrowTheListWithBoundValues)
{
    StockStatusWindow* w = open();
    ASSERT_NE(w, nullptr);
    auto* search = w->control<QLineEdit>(QStringLiteral("Edit_搜索"));
    const struct {
        const char* typed;
        QStringList expected;
    } cases[] = {
        {"qz", {QStringLiteral("BG13000004/A-01"), QStringLiteral("BG13000004/A-02")}},
        {" QZB ", {QStringLiteral("BG13000004/A-01"), QStringLiteral("BG13000004/A-02")}},
        {"签字", {QStringLiteral("BG13000004/A-01"), QStringLiteral("BG13000004/A-02")}},
        {"鼠标", {QStringLiteral("13000006/")}},
        {"%", {QStringLiteral("13000010/P-01")}},
        {"毛巾%", {}},
        {"'", {QStringLiteral("13000011/Q-01")}},
        {"o'n", {QStringLiteral("13000011/Q-01")}},
        {"_", {}},
        {"zz", {}},
        {"", kAll},
        {"  ", kAll},
    };
    // Each setText reloads the list with the typed text as a bound value. So % and ' match only
    // names that contain them, "毛巾%" matches nothing, and _ is no wildcard.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        search->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(rows(w), c.expected);
    }
    // No case, not even those with a quote or a percent sign, may raise an error message.
    EXPECT_TRUE(driver.messages.empty());

    const struct {
        const char* category;
        QStringList expected;
    } categories[] = {
        {"电脑配件", {QStringLiteral("13000006/"), QStringLiteral("13000010/P-01")}},
        {"办公用品", {QStringLiteral("13000011/Q-01"), QStringLiteral("BG13000004/A-01"),
                      QStringLiteral("BG13000004/A-02")}},
        {"纸张", {}},
        {"未知分类", {QStringLiteral("13000012/U-01")}},
        {"孤儿类", {}},
        {"所有分类", kAll},
    };
    auto* tree = w->control<QTreeWidget>(QStringLiteral("树型框1"));
    for (const auto& c : categories) {
        SCOPED_TRACE(c.category);
        QTreeWidgetItem* item = node(w, QString::fromUtf8(c.category));
        ASSERT_NE(item, nullptr);
        // Choosing a tree item reloads the list for that category while the search box is empty.
        tree->setCurrentItem(item);
        EXPECT_EQ(rows(w), c.expected);
        EXPECT_FALSE(rt.isOpen(QStringLiteral("PleaseWaitWindow")));
    }
    // Six in all over this test, as many as the category choices, and each one closed before its
    // rows were read.
    EXPECT_EQ(driver.windowsOpened.count(QStringLiteral("PleaseWaitWindow")), 6);
}

TEST_F(StockStatusTest, TheWaitWindowClosesWhetherTheListComesOrFails)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        if (fails) {
            // Dropping the view that the list reads makes every later load fail.
            ASSERT_TRUE(db.execute(QStringLiteral("DROP VIEW 库存状况")));
            driver.answerMessages({IDOK});
        }
        // The please-wait window is opened up front, so the test sees the stock window close a
        // wait window it did not open.
        ASSERT_NE(rt.openOnce(QStringLiteral("PleaseWaitWindow")), nullptr);
        StockStatusWindow* w = open();
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(rt.isOpen(QStringLiteral("PleaseWaitWindow")));
        EXPECT_EQ(rows(w), fails ? QStringList() : kAll);
        if (fails) {
            ASSERT_EQ(driver.messages.size(), 1u);
            const QString text = driver.messages[0].text;
            EXPECT_TRUE(text.startsWith(QStringLiteral("程序出错了，出错信息：\r\n"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("库存状况"))) << text.toStdString();

            // A category chosen later fails the same way, and its notice goes too.
            driver.answerMessages({IDOK});
            // Choosing 纸张 after the failure loads again, fails again and adds a second message.
            w->control<QTreeWidget>(QStringLiteral("树型框1"))->setCurrentItem(node(w, QStringLiteral("纸张")));
            EXPECT_FALSE(rt.isOpen(QStringLiteral("PleaseWaitWindow")));
            EXPECT_EQ(driver.messages.size(), 2u);
        }
        // Closing here lets the second pass open a new window against the dropped view.
        w->close();
    }
}

TEST_F(StockStatusTest, PrintingNeedsItsRightAndPreviewsTheListedRows)
{
    int previews = 0;
    int previewedRows = -1;
    // Swaps the preview for a counter of previews and previewed records. The previous handler is
    // kept and restored at the end.
    auto old = ReportObject::SetPreviewHandler([&](ReportObject& shown) {
        ++previews;
        previewedRows = shown.recordCount();
    });
    StockStatusWindow* w = open();
    ASSERT_NE(w, nullptr);
    // "qzb" leaves the two 签字笔 batches, which the preview must receive.
    w->control<QLineEdit>(QStringLiteral("Edit_搜索"))->setText(QStringLiteral("qzb"));
    click(w, QStringLiteral("打印列表"));
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(previewedRows, 2);
    EXPECT_EQ(w->report().parameter(QStringLiteral("制表人")), QStringLiteral("admin"));

    // Without right 35 (and with 34) the button is refused.
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE 员工信息 SET 权限 = '$34$' WHERE 编号 = '1000001'")));
    driver.answerMessages({IDOK});
    click(w, QStringLiteral("打印列表"));
    EXPECT_EQ(previews, 1);
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text, kNoPermissionMessage);
    ReportObject::SetPreviewHandler(old);
}

TEST_F(StockStatusTest, TheColumnChooserAndTheGoodsFlowWorkOnTheList)
{
    StockStatusWindow* w = open();
    ASSERT_NE(w, nullptr);
    // Stands in for the column dialog: it unticks 规格 and returns true as if the dialog were
    // accepted. The old handler is restored right after the click.
    auto oldChooser = ReportViewerObject::SetColumnDialogHandler([](QList<QPair<QString, bool>>& columns) {
        for (auto& c : columns)
            if (c.first == QStringLiteral("规格"))
                c.second = false;
        return true;
    });
    click(w, QStringLiteral("设置列数"));
    ReportViewerObject::SetColumnDialogHandler(oldChooser);
    bool specShown = true;
    // Reads the column's visibility from the report definition, since the chooser changes that
    // definition.
    for (const ReportColumn& c : w->report().definition().detail.columns)
        if (c.field == QStringLiteral("规格"))
            specShown = c.visible;
    EXPECT_FALSE(specShown);

    // With no current record, 查看明细 opens nothing.
    click(w, QStringLiteral("查看明细"));  // no row chosen: nothing opens
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
    // Record 0 is 13000006, the goods item that must be handed to the flow dialog.
    w->viewer().setCurrentRecord(0);
    // The goods flow dialog takes the goods item as it is made and empties
    // the hand-over when it closes.
    QString handedOver;
    driver.onModal(QStringLiteral("GoodsFlowQueryWindow"), [&handedOver](WindowBase* d) {
        handedOver = d->handOver<MasterDataHandOver>().goodsId;
        d->close();
    });
    click(w, QStringLiteral("查看明细"));
    EXPECT_EQ(handedOver, QStringLiteral("13000006"));

    // 退出 must close the window itself.
    click(w, QStringLiteral("退出"));
    EXPECT_TRUE(w->isClosed());
}

}  // namespace
