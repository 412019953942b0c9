// Stocktaking: listing the stock of a warehouse, counting, parking and
// loading counts, the gains and losses and their document posted per batch,
// the history, and the document templates printed to PDF.
#include "masterdata/MasterDataTest.h"

#include "core/PrintGrid.h"
#include "documents/StocktakeData.h"
#include "documents/StocktakePrint.h"
#include "documents/StocktakeResultWindow.h"
#include "documents/StocktakeWindow.h"
#include "platform/data/MoneyColumns.h"
#include "platform/grid/AutoSize.h"
#include "platform/grid/GridTestUtil.h"
#include "platform/report/ReportTestTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Tests the stocktake window and the functions behind it against a database seeded with three
// categories, three goods and six stock batches spread over two companies and two warehouses.
// Helpers drive the window only through its named check boxes, combos, tree, buttons and grid.
// Message boxes are answered from a queue on the driver, and the modal result window through a
// callback, so both must be set up before the click that raises them. The tests then read 库存信息,
// 库房明细, 库单信息 and the 临时盘点 tables back by their digits. They cover listings, edit rules, parking,
// results, posting, refusals, history and printing.
const QString kNoScope = QStringLiteral("未指定公司或仓库，不能保存！");
// Said when counting is tried on a listing that is not limited to one warehouse and one company,
// with IDOK as its answer.
const QString kNoWarehouse = QStringLiteral("未指定仓库，不能盘点。如需盘点，请选定仓库查询后才能盘点！！");

class StocktakeTest : public MasterDataTest {
protected:
    // Builds on the master data of the base fixture. It then replaces every goods item and stock
    // row, so the tests below see only the rows seeded here.
    void SetUp() override
    {
        MasterDataTest::SetUp();
        // A fatal failure in the base setup leaves no database to seed.
        if (HasFatalFailure())
            return;
        // Fixes the clock the window reads, so the document numbers it draws are the same on every
        // run.
        driver.setNow(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
        run(QStringLiteral("DELETE FROM 库存信息"));
        run(QStringLiteral("DELETE FROM 商品信息"));
        run(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('20002', '分公司')"));
        run(QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES ('80002', '副仓库')"));
        // Employee 1000001, the user the documents below carry, may view the second warehouse; the
        // listings of 80002 rely on it.
        run(QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80002', '1000001')"));
        // 五金 > 螺丝类, and 电器.
        const char* categories[][3] = {{"13001", "五金", "0"}, {"13002", "螺丝类", "13001"}, {"13003", "电器", "0"}};
        // Categories carry 级别 0 and goods 级别 1 in the same table, and 上级 links a child to its
        // parent ("0" for a root).
        for (const auto& c : categories)
            run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 上级, 级别) VALUES (?, ?, ?, 0)"),
                 {QString::fromUtf8(c[0]), QString::fromUtf8(c[1]), QString::fromUtf8(c[2])});
        const char* goods[][4] = {{"G1", "扳手", "13001", "把"}, {"G2", "螺丝", "13002", "个"}, {"G3", "灯泡", "13003", "只"}};
        for (const auto& g : goods)
            run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 上级, 级别, 规格, 单位) VALUES (?, ?, ?, 1, 'M6', ?)"),
                 {QString::fromUtf8(g[0]), QString::fromUtf8(g[1]), QString::fromUtf8(g[2]), QString::fromUtf8(g[3])});
        // Company, warehouse, goods, batch, quantity, price. The other
        // company's and the other warehouse's batches must never mix in.
        const char* stock[][6] = {{"20001", "80001", "G1", "B1", "5", "10"}, {"20001", "80001", "G1", "B2", "3", "20"},
                                  {"20001", "80001", "G2", "B1", "10", "1"}, {"20002", "80001", "G1", "B9", "7", "5"},
                                  {"20001", "80002", "G2", "B3", "4", "2"},  {"20001", "80002", "G3", "Z", "0", "9"}};
        // Figures are bound as doubles here, unlike onlyBatch, which binds texts so every digit is
        // kept.
        for (const auto& s : stock)
            run(QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES (?, ?, ?, ?, ?, ?)"),
                 {QString::fromUtf8(s[0]), QString::fromUtf8(s[1]), QString::fromUtf8(s[2]), QString::fromUtf8(s[3]),
                  QString::fromUtf8(s[4]).toDouble(), QString::fromUtf8(s[5]).toDouble()});
    }

    // Opens the window by its registered name and activates it as the runtime would. A failed cast
    // is reported but returned as null, so callers must ASSERT on it before use.
    StocktakeWindow* open()
    {
        auto* w = qobject_cast<StocktakeWindow*>(Runtime::instance().openWindow(QStringLiteral("StocktakeWindow")));
        EXPECT_NE(w, nullptr);
        if (w)
            w->activated();
        return w;
    }

    // The search settings of one query. The defaults list the first company's stock in warehouse
    // 80001, by batch, without 全盘 and without category filter.
    struct Listing {
        bool byWarehouse = true;
        const char* warehouse = "80001";
        const char* company = "20001";
        bool merged = false;
        bool full = false;
        // Category names as shown in the tree; a non-empty list also ticks Chk_分类.
        QStringList categories = {};
        bool subtrees = false;
    };
    static void tick(StocktakeWindow* w, const char* box, bool on)
    {
        // Looks the control up by its object name; a missing name is not guarded here.
        w->control<QCheckBox>(QString::fromUtf8(box))->setChecked(on);
    }
    static void choose(StocktakeWindow* w, const char* combo, const char* code)
    {
        auto* cb = w->control<QComboBox>(QString::fromUtf8(combo));
        // The combo items hold numeric codes as data, so the code text is matched as a long long.
        // A null code sets index -1, which leaves nothing chosen.
        cb->setCurrentIndex(code ? cb->findData(QString::fromUtf8(code).toLongLong()) : -1);
    }

    // Sets every search control from the listing, then presses 查询, so every query starts from the
    // same known state whatever the previous case left.
    void list(StocktakeWindow* w, const Listing& l)
    {
        tick(w, "Chk_按仓库", l.byWarehouse);
        choose(w, "Cb_仓库", l.warehouse);
        choose(w, "Cb_公司", l.company);
        tick(w, "Chk_合并", l.merged);
        tick(w, "Chk_全盘", l.full);
        tick(w, "Chk_分类", !l.categories.isEmpty());
        tick(w, "Chk_子类", l.subtrees);
        auto* tree = w->control<QTreeWidget>(QStringLiteral("树型框1"));
        // Every tree item is cleared first, so categories checked by an earlier case never leak
        // into this one.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            (*it)->setCheckState(0, Qt::Unchecked);
        // Items are matched on their displayed name in column 0, so a name found at several depths
        // would check each of them.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (l.categories.contains((*it)->text(0)))
                (*it)->setCheckState(0, Qt::Checked);
        click(w, "Button_查询");
    }

    // "物品编号/发票号/数量" of every grid row.
    static QStringList rowsOf(GridObject& g)
    {
        QStringList out;
        // Row 0 is the header, so data rows start at 1.
        for (int r = 1; r < g.rows(); ++r) {
            // A merged listing has no 发票号 column; colByHeader then gives -1 and the row shows "-"
            // in place of a batch. For example, G1 merged over B1 and B2 reads "G1/-/8".
            const int batch = g.colByHeader(QStringLiteral("发票号"));
            out << g.textMatrix(r, g.colByHeader(QStringLiteral("物品编号"))) + QLatin1Char('/') +
                       (batch < 0 ? QStringLiteral("-") : g.textMatrix(r, batch)) + QLatin1Char('/') +
                       g.textMatrix(r, g.colByHeader(QStringLiteral("数量")));
        }
        return out;
    }
    // Finds the data row of a goods code (column 0) and batch, or -1 when none matches. A
    // QString() batch matches a cell with no text.
    static int rowOf(GridObject& g, const QString& goods, const QString& batch)
    {
        for (int r = 1; r < g.rows(); ++r)
            if (g.textMatrix(r, 0) == goods && g.textMatrix(r, g.colByHeader(QStringLiteral("发票号"))) == batch)
                return r;
        return -1;
    }
    // Writes the cell text directly. The window's edit rules and entry checks are bypassed, so
    // only the save and park checks see the value.
    static void enterCount(GridObject& g, const QString& goods, const QString& batch, const QString& counted,
                      const QString& note = {})
    {
        const int r = rowOf(g, goods, batch);
        // The assertion returns from this helper only; the calling test goes on, with the failure
        // recorded.
        ASSERT_GT(r, 0) << goods.toStdString() << batch.toStdString();
        g.setTextMatrix(r, g.colByHeader(QStringLiteral("盘点数量")), counted);
        if (!note.isEmpty())
            g.setTextMatrix(r, g.colByHeader(QStringLiteral("摘要")), note);
    }
    // Types a cell as the user does (the edit rule, the text in the cell's
    // editor, Return). False when the edit does not start.
    static bool type(GridObject& g, int row, const QString& header, const QString& text)
    {
        // Goes through the grid's edit path, so the entry checks run and may put up a message.
        // Events are processed so that message and the cell update have taken place before the
        // caller looks.
        const bool started = gridtest::typeCell(g, row, g.colByHeader(header), text);
        ProcessEvents();
        return started;
    }
    // A stocktake document of the count, of the company and warehouse
    // counted.
    static StocktakeDocument documentOf(std::vector<StocktakeRow> count)
    {
        // The number, user, company, warehouse and clock match what the window itself would draw
        // for the seeded listing. Saves called with this document therefore see the same numbers
        // as saves from the window.
        StocktakeDocument d;
        d.number = QStringLiteral("PDD260309001");
        d.user = QStringLiteral("1000001");
        d.company = QStringLiteral("20001");
        d.warehouse = QStringLiteral("80001");
        d.date = QDate(2026, 3, 9);
        d.time = QDateTime(d.date, QTime(10, 0));
        d.count = std::move(count);
        return d;
    }
    // A figure of the database by its digits ("" for NULL or no row).
    QString figure(const QString& sql, const QVariantList& values = {})
    {
        // Opened on the fixture's own connection, so it sees the rows written by the window in the
        // same test.
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(sql, values)) << sql.toStdString();
        if (!rs.hasRow())
            return QString();
        // The value is read as a Decimal rather than text or double, so a NUMERIC column comes
        // back with all its places; an empty optional also gives "".
        const std::optional<Decimal> d = rs.decimal(0);
        return d ? d->toText() : QString();
    }
    // The batch G1/B1 of the company and warehouse counted, alone, with
    // the figures bound as their texts (NUMERIC keeps every digit).
    void onlyBatch(const QString& quantity, const QString& price)
    {
        // Posted lines and documents are cleared with the stock, so the counts of 库房明细 rows that
        // follow start at zero in every case.
        run(QStringLiteral("DELETE FROM 库存信息"));
        run(QStringLiteral("DELETE FROM 库房明细"));
        run(QStringLiteral("DELETE FROM 库单信息"));
        run(QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                           "VALUES ('20001', '80001', 'G1', 'B1', ?, ?)"),
            {quantity, price});
    }
    QString stockOf(const char* company, const char* warehouse, const char* goods, const char* batch)
    {
        // Returns the stored quantity as text from the fixture's scalar helper; a missing batch is
        // not distinguished here.
        return scalar(QStringLiteral("SELECT 数量 FROM 库存信息 WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?"),
                      {QString::fromUtf8(company), QString::fromUtf8(warehouse), QString::fromUtf8(goods),
                       QString::fromUtf8(batch)});
    }
    // Saves the result window that 保存 opens, answering its question.
    void saveResult(StocktakeWindow* w, std::initializer_list<int> answers, int* resultRows = nullptr)
    {
        // The answers are queued before the click: the first goes to the confirmation that 保存
        // asks, the next to whatever the save then says.
        driver.answerMessages(answers);
        // The callback runs when the result window opens modally, before the click below returns.
        // resultRows counts data rows only, the header row taken off.
        driver.onModal(QStringLiteral("StocktakeResultWindow"), [resultRows](WindowBase* rw) {
            if (resultRows)
                *resultRows = qobject_cast<StocktakeResultWindow*>(rw)->grid().rows() - 1;
            click(rw, "Button_保存");
            // A save that is refused, or that leaves the window open, must not keep the modal
            // running and block the test.
            if (!rw->isClosed())
                rw->close();
        });
        click(w, "Button_保存");
    }
};

TEST_F(StocktakeTest, ListsTheStockOfAWarehouseAsAsked)
{
    struct Case {
        const char* what;
        Listing listing;
        QStringList rows;
        bool limited;
    };
    // Expected rows read "goods/batch/quantity" from rowsOf, and limited is the scope's flag that
    // counting one warehouse and one company is allowed. The other company's B9 and the second
    // warehouse appear only when their filter is dropped, and then limited is false.
    const Case cases[] = {
        {"by batch", {}, {"G1/B1/5", "G1/B2/3", "G2/B1/10"}, true},
        {"merged", {.merged = true}, {"G1/-/8", "G2/-/10"}, true},
        {"全盘 lists goods without stock", {.full = true}, {"G1/B1/5", "G1/B2/3", "G2/B1/10", "G3//"}, true},
        {"category", {.categories = {"螺丝类"}}, {"G2/B1/10"}, true},
        {"category without its sub-categories", {.categories = {"五金"}}, {"G1/B1/5", "G1/B2/3"}, true},
        {"category with its sub-categories", {.categories = {"五金"}, .subtrees = true},
         {"G1/B1/5", "G1/B2/3", "G2/B1/10"}, true},
        {"全盘 by category", {.full = true, .categories = {"电器"}}, {"G3//"}, true},
        {"no company chosen", {.company = nullptr}, {"G1/B1/5", "G1/B2/3", "G1/B9/7", "G2/B1/10"}, false},
        {"every warehouse", {.byWarehouse = false},
         {"G1/B1/5", "G1/B2/3", "G1/B9/7", "G2/B1/10", "G2/B3/4", "G3/Z/0"}, false},
        {"merged over zero stock", {.warehouse = "80002", .merged = true}, {"G2/-/4", "G3/-/0"}, true},
    };
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        // The same window runs every case in turn, which also checks that each query replaces the
        // rows of the one before.
        list(w, c.listing);
        EXPECT_EQ(rowsOf(w->grid()), c.rows) << c.what;
        EXPECT_EQ(w->scope().limited, c.limited) << c.what;
    }
    // The merged price is the quantity-weighted mean; over zero stock it is 0.
    list(w, {.merged = true});
    EXPECT_EQ(w->grid().textMatrix(1, w->grid().colByHeader(QStringLiteral("平均单价"))), QStringLiteral("13.75"));
    // In warehouse 80002, G3's only batch holds 0, so its row is the second, with a weighted mean
    // taken over zero quantity.
    list(w, {.warehouse = "80002", .merged = true});
    EXPECT_EQ(w->grid().textMatrix(2, w->grid().colByHeader(QStringLiteral("平均单价"))), QStringLiteral("0"));
    // A 全盘 listing has no 摘要 and a merged one no 发票号.
    list(w, {.full = true});
    EXPECT_EQ(w->grid().colByHeader(QStringLiteral("摘要")), -1);
    // None of the listings above raised a message box.
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(StocktakeTest, CountingNeedsAListingOfOneWarehouseAndCompany)
{
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    GridObject& g = w->grid();
    struct Case {
        const char* what;
        Listing listing;
        const char* column;
        // The last row is used for goods without stock because 全盘 appends them after the stocked
        // rows, as with G3 here.
        int row;  // 1 has stock; the last row of a 全盘 listing has none
        QString message;  // "" when the edit starts, "-" when it is refused silently
    };
    const QString priceOnlyFull = QStringLiteral("只在全盘的时候才能修改！！");
    const QString priceOfStock = QStringLiteral("请不要修改已经记录的物品的平均单价，以免数据出现混乱！！");
    const Case cases[] = {
        {"count", {}, "盘点数量", 1, {}},
        {"note", {}, "摘要", 1, {}},
        {"stock column", {}, "数量", 1, QStringLiteral("-")},
        {"every warehouse", {.byWarehouse = false}, "盘点数量", 1, kNoWarehouse},
        {"no company", {.company = nullptr}, "盘点数量", 1, kNoWarehouse},
        {"price outside 全盘", {}, "平均单价", 1, priceOnlyFull},
        {"price of stock", {.full = true}, "平均单价", 1, priceOfStock},
        {"price without stock", {.full = true}, "平均单价", -1, {}},
        {"price, every warehouse", {.byWarehouse = false}, "平均单价", 1, QStringLiteral("-")},
    };
    // The message box, if any, is answered IDOK before editing; a silent refusal queues nothing,
    // so an unexpected message would find no answer.
    for (const Case& c : cases) {
        list(w, c.listing);
        driver.messages.clear();
        // Answers are queued only for the cases that expect a message; the "-" cases expect none
        // at all.
        if (!c.message.isEmpty() && c.message != QStringLiteral("-"))
            driver.answerMessages({IDOK});
        // A negative row in the case picks the last row at run time, since the row count depends
        // on the listing.
        const int row = c.row < 0 ? g.rows() - 1 : c.row;
        // editCell runs the window's rule for starting an edit and says whether the edit began.
        const bool started = g.editCell(row, g.colByHeader(QString::fromUtf8(c.column)));
        EXPECT_EQ(started, c.message.isEmpty()) << c.what;
        EXPECT_EQ(driver.messageTexts(),
                  c.message.isEmpty() || c.message == QStringLiteral("-") ? QStringList() : QStringList{c.message})
            << c.what;
    }
}

TEST_F(StocktakeTest, KeysEditInTheTypedColumnsAndJumpByPinyinElsewhere)
{
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    list(w, {});
    GridObject& g = w->grid();
    // 扳手, 扳手, 螺丝: "l" jumps from the first row to 螺丝.
    g.setRow(1);
    g.setCol(g.colByHeader(QStringLiteral("盘点数量")));
    int key = 'l';
    // In the typed count and note columns the key goes to editing, so the current row must stay at
    // 1.
    g.events().keyPress(key);
    EXPECT_EQ(g.row(), 1);
    g.setCol(g.colByHeader(QStringLiteral("摘要")));
    g.events().keyPress(key);
    EXPECT_EQ(g.row(), 1);
    // Only outside those columns does the key move to the first row whose name matches.
    g.setCol(g.colByHeader(QStringLiteral("物品名称")));
    g.events().keyPress(key);
    EXPECT_EQ(g.row(), 3);
}

TEST_F(StocktakeTest, AParkedCountReloadsWithItsNotesWarehouseAndCompany)
{
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    list(w, {});
    // The note holds a quote and a space, so the reload below shows the parked note kept as typed.
    enterCount(w->grid(), QStringLiteral("G1"), QStringLiteral("B1"), QStringLiteral("4"), QStringLiteral("破损 '一把'"));
    // Parking may close and delete the window, so it is watched by a guarded pointer rather than
    // used again.
    QPointer<WindowBase> guard(w);
    // IDYES confirms parking; IDOK acknowledges the success message.
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_打印历史");
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("临时盘点单保存成功！"));
    EXPECT_TRUE(!guard || guard->isClosed());
    const QString number = scalar(QStringLiteral("SELECT 编号 FROM 临时盘点单据"));
    EXPECT_EQ(number, QStringLiteral("PDD260309001"));
    // All three listed rows are parked, counted or not; only G1/B1 carries a count.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 临时盘点明细 WHERE 编号 = ?"), {number}), 3);
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("保存临时盘点单:") + number});

    StocktakeWindow* again = open();
    ASSERT_NE(again, nullptr);
    // Company and warehouse are cleared first, so the loaded values below can only have come from
    // the parked count.
    choose(again, "Cb_仓库", nullptr);
    choose(again, "Cb_公司", nullptr);
    tick(again, "Chk_暂存", true);
    auto* parked = again->control<QComboBox>(QStringLiteral("Cb_临时盘点"));
    ASSERT_EQ(parked->count(), 1);
    // Signals activation directly, as the user picking the entry would, so the window loads the
    // parked rows.
    emit parked->activated(0);
    GridObject& g = again->grid();
    EXPECT_EQ(rowsOf(g), (QStringList{"G1/B1/5", "G1/B2/3", "G2/B1/10"}));
    EXPECT_EQ(g.textMatrix(1, g.colByHeader(QStringLiteral("盘点数量"))), QStringLiteral("4"));
    EXPECT_EQ(g.textMatrix(1, g.colByHeader(QStringLiteral("摘要"))), QStringLiteral("破损 '一把'"));
    EXPECT_EQ(again->control<QComboBox>(QStringLiteral("Cb_仓库"))->currentText(), QStringLiteral("主仓库"));
    EXPECT_EQ(again->control<QComboBox>(QStringLiteral("Cb_公司"))->currentText(), QStringLiteral("演示公司"));
    // A loaded count is scoped to its stored warehouse and company, so counting may go on at once.
    EXPECT_TRUE(again->scope().limited);
    EXPECT_TRUE(g.editCell(1, g.colByHeader(QStringLiteral("盘点数量"))));
}

// A parked count is a count once: its result, saved, is posted, and the
// same count loaded and saved again is refused and posts nothing.
TEST_F(StocktakeTest, AParkedCountPostsItsResultOnce)
{
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    list(w, {});
    enterCount(w->grid(), QStringLiteral("G1"), QStringLiteral("B1"), QStringLiteral("4"));
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_打印历史");
    // The number the parked count was stored under; the posted document must carry it as 原单号.
    const QString parked = scalar(QStringLiteral("SELECT 编号 FROM 临时盘点单据"));

    StocktakeWindow* again = open();
    ASSERT_NE(again, nullptr);
    tick(again, "Chk_暂存", true);
    // Each call loads the same parked entry and saves its result with IDYES to confirm and IDOK to
    // acknowledge.
    const auto loadAndSave = [&] {
        emit again->control<QComboBox>(QStringLiteral("Cb_临时盘点"))->activated(0);
        saveResult(again, {IDYES, IDOK});
    };
    loadAndSave();
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("盘点单据保存成功！"));
    // The count of 4 against a stock of 5 posted a loss of one.
    EXPECT_EQ(stockOf("20001", "80001", "G1", "B1"), QStringLiteral("4"));
    const QString document = scalar(QStringLiteral("SELECT 编号 FROM 库单信息 WHERE 单据类型 = 6"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 原单号 FROM 库单信息 WHERE 编号 = ?"), {document}), parked);

    // The second load finds the parked count already posted under the document, so the save is
    // refused and names both numbers.
    loadAndSave();
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("暂存盘点") + parked +
                                                QStringLiteral("的盘点结果已经保存为盘点单") + document +
                                                QStringLiteral("，不能再次保存！"));
    EXPECT_EQ(stockOf("20001", "80001", "G1", "B1"), QStringLiteral("4"));
    // One document and one line only: the unchanged rows were never posted, and the refused save
    // added none.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库房明细")), 1);
}

TEST_F(StocktakeTest, ParkingAndTheResultAreRefusedOutsideOneWarehouseAndCompany)
{
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* what;
        Listing listing;
        const char* button;
        std::initializer_list<int> answers;
        QString message;
    };
    const QString merged = QStringLiteral("合并显示的盘点不能保存，请取消合并后重新查询！");
    // Each case queues the answers its button will need. Parking asks first, hence IDYES, while
    // the result check refuses before any question.
    const Case cases[] = {
        {"park, every warehouse", {.byWarehouse = false}, "Button_打印历史", {IDYES, IDOK}, kNoScope},
        {"park, no company", {.company = nullptr}, "Button_打印历史", {IDYES, IDOK}, kNoScope},
        {"result, no warehouse", {.warehouse = nullptr}, "Button_保存", {IDOK}, kNoScope},
        {"result, merged", {.merged = true}, "Button_保存", {IDOK}, merged},
    };
    for (const Case& c : cases) {
        list(w, c.listing);
        driver.messages.clear();
        driver.answerMessages(c.answers);
        click(w, c.button);
        // Only the last message is checked, since parking first asks its confirmation.
        EXPECT_EQ(driver.messageTexts().last(), c.message) << c.what;
    }
    // No refused case opened the result window, and none parked anything.
    EXPECT_TRUE(driver.modalsOpened.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 临时盘点单据")), 0);
}

TEST_F(StocktakeTest, ResultListsGainsLossesAndZeroCountsButNoUnchangedRow)
{
    // Builds a count row of goods, name, stock quantity, price, batch "B" and counted text. The
    // fields left empty are those the result does not read.
    auto row = [](const char* goods, const char* quantity, const char* counted, const char* price = "2.5") {
        return StocktakeRow{QString::fromUtf8(goods), QStringLiteral("名") + QString::fromUtf8(goods), {}, {},
                            QString::fromUtf8(quantity), QString::fromUtf8(price), {}, QStringLiteral("B"),
                            QString::fromUtf8(counted), {}};
    };
    // The gains and losses are figured on the digits: G's 0.3 - 0.1 is 0.2,
    // and H's price is the 2.00005 typed as it is stored and posted, at four
    // places half away from zero: 2.0001 (a double holds 2.00004999...).
    const std::vector<StocktakeRow> rows = {row("A", "5", "7"),   row("B", "5", "0"),  row("C", "10", "10.0"),
                                            row("D", "4", ""),    row("E", "", "3"),   row("G", "0.3", "0.1", "3"),
                                            row("H", "0", "1", "2.00005"),             row("", "1", "2"),
                                            row("F", "1", "9")};
    // Differences are counted minus stock, and amounts that times the price. A: 7 − 5 = 2, × 2.5 =
    // 5. B: 0 − 5 = −5, giving −12.5. E: empty stock counts as 0, so +3 and 7.5. H: 1 × 2.0001.
    const std::vector<StocktakeResultRow> result = ComputeStocktakeResult(rows);
    QStringList seen;
    for (const StocktakeResultRow& r : result)
        seen << r.goods + QLatin1Char(':') + r.difference + QLatin1Char(':') + r.amount;
    // Uncounted D and unchanged C are left out; the row without goods ends it.
    EXPECT_EQ(seen, (QStringList{"A:2:5", "B:-5:-12.5", "E:3:7.5", "G:-0.2:-0.6", "H:1:2.0001"}));
}

TEST_F(StocktakeTest, SavingPostsEachDifferenceToItsBatchUnderItsCompany)
{
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    list(w, {});
    GridObject& g = w->grid();
    // G1/B1 gains 2 (5 to 7), G1/B2 loses 3 (3 to 0), and G2/B1 is counted as it stands, so the
    // result holds two rows.
    enterCount(g, QStringLiteral("G1"), QStringLiteral("B1"), QStringLiteral("7"), QStringLiteral("多出"));
    enterCount(g, QStringLiteral("G1"), QStringLiteral("B2"), QStringLiteral("0"));
    enterCount(g, QStringLiteral("G2"), QStringLiteral("B1"), QStringLiteral("10"));
    int resultRows = 0;
    saveResult(w, {IDYES, IDOK}, &resultRows);
    EXPECT_EQ(resultRows, 2);
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("盘点单据保存成功！"));

    const QString number = scalar(QStringLiteral("SELECT 编号 FROM 库单信息 WHERE 单据类型 = 6"));
    EXPECT_EQ(number, QStringLiteral("PDD260309001"));
    // The document's header fields are joined into one string and compared in a single check.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 仓库编号 || '|' || 申请人 || '|' || 经手人 || '|' || 审核人 || '|' || 方式 || "
                                    "'|' || 备注 || '|' || 状态 FROM 库单信息 WHERE 编号 = ?"),
                     {number}),
              QStringLiteral("80001|20001|1000001|1000001|盘点|仓库盘点|1"));
    RecordsetObject lines;
    lines.setActiveConnection(db);
    // Ordered by batch so the two lines come back in a fixed order, B1 before B2.
    ASSERT_TRUE(lines.open(QStringLiteral("SELECT 店面编号, 仓库编号, 商品编号, 发票号, 数量, 单价, 摘要, 单据类型 FROM 库房明细 "
                                          "WHERE 单据编号 = ? ORDER BY 发票号"),
                           {number}));
    QStringList stored;
    for (lines.moveFirst(); !lines.eof(); lines.moveNext()) {
        QStringList cells;
        for (int i = 0; i < lines.fieldCount(); ++i)
            cells << lines.text(i);
        stored << cells.join(QLatin1Char('|'));
    }
    // Each line holds the difference at its batch's own price, under the listing's company, with
    // 单据类型 6 like its document. Only the B1 line carries a note.
    EXPECT_EQ(stored, (QStringList{"20001|80001|G1|B1|2|10|多出|6", "20001|80001|G1|B2|-3|20||6"}));
    EXPECT_EQ(stockOf("20001", "80001", "G1", "B1"), QStringLiteral("7"));
    EXPECT_EQ(stockOf("20001", "80001", "G1", "B2"), QStringLiteral("0"));
    // The other company's batch of the same goods in the same warehouse is left untouched.
    EXPECT_EQ(stockOf("20002", "80001", "G1", "B9"), QStringLiteral("7"));
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("保存盘点") + number});
    // Once a save succeeds, no drawn number waits to be used again.
    EXPECT_TRUE(w->pendingNumber().isEmpty());

    // The same listing gives no second result; loading a parked count or
    // listing again does.
    const QString saved = QStringLiteral("本次盘点的结果已经保存，如需再次盘点，请重新查询或载入暂存盘点！");
    // On the same listing the result was already saved, so the window refuses at once and opens
    // nothing.
    driver.answerMessages({IDOK});
    click(w, "Button_保存");
    EXPECT_EQ(driver.messageTexts().last(), saved);
    // A parked count is stored straight into the database so it can be loaded without parking from
    // the window.
    run(QStringLiteral("INSERT INTO 临时盘点单据 (编号, 公司编号, 仓库编号, 合并) VALUES ('PDD260308001', '20001', '80001', 0)"));
    run(QStringLiteral("INSERT INTO 临时盘点明细 (编号, 物品编号, 物品名称, 数量, 发票号, 盘点数量) "
                        "VALUES ('PDD260308001', 'G1', '扳手', 7, 'B1', 6)"));
    tick(w, "Chk_暂存", true);
    emit w->control<QComboBox>(QStringLiteral("Cb_临时盘点"))->activated(0);
    // These result windows are only closed, not saved; the test checks that they open.
    driver.onModal(QStringLiteral("StocktakeResultWindow"), [](WindowBase* rw) { rw->close(); });
    click(w, "Button_保存");
    list(w, {});
    driver.onModal(QStringLiteral("StocktakeResultWindow"), [](WindowBase* rw) { rw->close(); });
    click(w, "Button_保存");
    // Three windows opened: the first save, the load of the parked count, and the new listing. The
    // refused click opened none.
    EXPECT_EQ(driver.modalsOpened.size(), 3);
}

// A goods item without stock, counted in a 全盘 listing at a typed price,
// enters the warehouse under the company counted.
TEST_F(StocktakeTest, AFullCountGainOfGoodsWithoutStockPostsAtTheTypedPrice)
{
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    list(w, {.full = true});
    GridObject& g = w->grid();
    // Goods without stock come after every stocked row of a 全盘 listing, so G3 is the last row.
    const int row = g.rows() - 1;
    ASSERT_EQ(g.textMatrix(row, 0), QStringLiteral("G3"));
    // The price cell is written directly; the window allows typing a price only on a row without
    // stock in 全盘.
    g.setTextMatrix(row, g.colByHeader(QStringLiteral("平均单价")), QStringLiteral("4"));
    g.setTextMatrix(row, g.colByHeader(QStringLiteral("盘点数量")), QStringLiteral("3"));
    saveResult(w, {IDYES, IDOK});
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("盘点单据保存成功！"));
    // The new batch has an empty 发票号, since the listing had no batch for G3.
    EXPECT_EQ(stockOf("20001", "80001", "G3", ""), QStringLiteral("3"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 单价 FROM 库存信息 WHERE 商品编号 = 'G3' AND 仓库编号 = '80001'")),
              QStringLiteral("4"));
}

// The stock moved after the listing: the save works the differences out
// again from the stock on hand, stores nothing, says so and shows them; the
// next 保存 posts what is shown. The number drawn first stays through a
// declined and a refused save.
TEST_F(StocktakeTest, TheResultIsTakenFromTheStockOnHandAtTheSave)
{
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    list(w, {});
    // Listed stock is 5, 3 and 10, so the counts give +4, −3 and no change.
    enterCount(w->grid(), QStringLiteral("G1"), QStringLiteral("B1"), QStringLiteral("9"));
    enterCount(w->grid(), QStringLiteral("G1"), QStringLiteral("B2"), QStringLiteral("0"));
    enterCount(w->grid(), QStringLiteral("G2"), QStringLiteral("B1"), QStringLiteral("10"));
    // Meanwhile two of G1/B2 and two of G2/B1 leave.
    run(QStringLiteral("UPDATE 库存信息 SET 数量 = 1 WHERE 商品编号 = 'G1' AND 发票号 = 'B2'"));
    run(QStringLiteral("UPDATE 库存信息 SET 数量 = 8 WHERE 公司编号 = '20001' AND 仓库编号 = '80001' "
                        "AND 商品编号 = 'G2' AND 发票号 = 'B1'"));
    // Reads goods/batch/difference from each data row of the result grid, header skipped.
    const auto differences = [](GridObject& g) {
        QStringList out;
        for (int r = 1; r < g.rows(); ++r)
            out << g.textMatrix(r, 0) + QLatin1Char('/') + g.textMatrix(r, g.colByHeader(QStringLiteral("发票号"))) +
                       QLatin1Char('/') + g.textMatrix(r, g.colByHeader(QStringLiteral("盈亏数量")));
        return out;
    };
    // The answers go in order: IDNO declines the first confirm. IDYES confirms the second, and
    // IDOK acknowledges the changed-stock message. IDYES and IDOK then confirm and acknowledge the
    // third save.
    driver.answerMessages({IDNO, IDYES, IDOK, IDYES, IDOK});
    driver.onModal(QStringLiteral("StocktakeResultWindow"), [&](WindowBase* rw) {
        GridObject& g = qobject_cast<StocktakeResultWindow*>(rw)->grid();
        // The result shown first still uses the stock as listed, so G2/B1 counted at its old 10
        // shows no change.
        EXPECT_EQ(differences(g), (QStringList{"G1/B1/4", "G1/B2/-3"}));
        click(rw, "Button_保存");  // declined
        click(rw, "Button_保存");  // refused
        // The refusal left no transaction open and stored nothing, and the stock is as before.
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息")), 0);
        EXPECT_EQ(stockOf("20001", "80001", "G1", "B1"), QStringLiteral("5"));
        EXPECT_EQ(w->pendingNumber(), QStringLiteral("PDD260309001"));
        // Worked again from the stock on hand: B2 is now 0 − 1 = −1, and G2/B1 is 10 − 8 = 2.
        EXPECT_EQ(differences(g), (QStringList{"G1/B1/4", "G1/B2/-1", "G2/B1/2"}));
        click(rw, "Button_保存");
        if (!rw->isClosed())
            rw->close();
    });
    click(w, "Button_保存");
    EXPECT_EQ(driver.messageTexts(),
              (QStringList{"请确认本次盘点是否正确,继续请点击是。", "请确认本次盘点是否正确,继续请点击是。",
                           "盘点后库存已有变动，盘盈盘亏已按现有库存重新计算，请核对后再保存！\n扳手:B2、螺丝:B1",
                           "请确认本次盘点是否正确,继续请点击是。", "盘点单据保存成功！"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 编号 FROM 库单信息")), QStringLiteral("PDD260309001"));
    // The third save posted what was shown, so each batch now holds exactly its count.
    EXPECT_EQ(stockOf("20001", "80001", "G1", "B1"), QStringLiteral("9"));
    EXPECT_EQ(stockOf("20001", "80001", "G1", "B2"), QStringLiteral("0"));
    EXPECT_EQ(stockOf("20001", "80001", "G2", "B1"), QStringLiteral("10"));
}

// A batch without 发票号 is named by its goods alone, not "螺丝:".
TEST_F(StocktakeTest, AChangedBatchWithoutInvoiceIsNamedByItsGoods)
{
    // G2 in this company and warehouse loses its batch name, leaving a row whose batch text is
    // empty.
    run(QStringLiteral("UPDATE 库存信息 SET 发票号 = '' WHERE 公司编号 = '20001' AND 仓库编号 = '80001' "
                        "AND 商品编号 = 'G2'"));
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    list(w, {});
    // An empty batch is passed so rowOf matches the row whose batch cell shows no text.
    enterCount(w->grid(), QStringLiteral("G2"), QString(), QStringLiteral("10"));
    enterCount(w->grid(), QStringLiteral("G1"), QStringLiteral("B2"), QStringLiteral("0"));
    run(QStringLiteral("UPDATE 库存信息 SET 数量 = 8 WHERE 公司编号 = '20001' AND 仓库编号 = '80001' "
                        "AND 商品编号 = 'G2'"));
    run(QStringLiteral("UPDATE 库存信息 SET 数量 = 1 WHERE 商品编号 = 'G1' AND 发票号 = 'B2'"));
    driver.answerMessages({IDYES, IDOK});
    driver.onModal(QStringLiteral("StocktakeResultWindow"), [&](WindowBase* rw) {
        click(rw, "Button_保存");
        if (!rw->isClosed())
            rw->close();
    });
    click(w, "Button_保存");
    // Two messages only: the confirm, then the refusal naming the changed batches. The result
    // window stays open, and a save there would need an answer the queue does not hold.
    EXPECT_EQ(driver.messageTexts(),
              (QStringList{"请确认本次盘点是否正确,继续请点击是。",
                           "盘点后库存已有变动，盘盈盘亏已按现有库存重新计算，请核对后再保存！\n扳手:B2、螺丝"}))
        << driver.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息")), 0);
}

// A save that what it finds stops (the parked count gone, goods gone, the
// stock on hand changed) is refused, not failed, and stores nothing.
TEST_F(StocktakeTest, ASaveStoppedByWhatItFindsIsRefused)
{
    // Builds a one-row document for batch B1 at price 10 with a count of 4. onHand is the stock
    // the listing is taken to have shown, and the result is computed from it before saving.
    const auto document = [](const char* goods, const char* name, const char* onHand, const char* parked) {
        StocktakeDocument d =
            documentOf({{QString::fromUtf8(goods), QString::fromUtf8(name), QStringLiteral("M6"), QStringLiteral("把"),
                         QString::fromUtf8(onHand), QStringLiteral("10"), {}, QStringLiteral("B1"), QStringLiteral("4"), {}}});
        d.rows = ComputeStocktakeResult(d.count);
        d.parked = QString::fromUtf8(parked);
        return d;
    };
    struct Case {
        const char* what;
        StocktakeDocument document;
        const char* message;  // what the message holds
        bool current;         // the differences of now come with it
    };
    const Case cases[] = {
        {"a parked count gone", document("G1", "扳手", "5", "ZC404"), "暂存盘点“ZC404”已不存在。", false},
        {"goods gone", document("G9", "钳子", "5", ""), "钳子", false},
        {"the stock on hand changed", document("G1", "扳手", "4", ""),
         "盘点后库存已有变动，盘盈盘亏已按现有库存重新计算，请核对后再保存！\n扳手:B1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Calls the save function directly, without the window, so only its own checks decide.
        const StocktakeSaveResult result = SaveStocktakeDocument(db, c.document);
        EXPECT_EQ(result.outcome(), WriteResult::Outcome::Refused);
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.message))) << result.message.toStdString();
        EXPECT_EQ(result.tone, WriteResult::Tone::Information);
        EXPECT_EQ(result.current.has_value(), c.current);
        EXPECT_FALSE(db.inTransaction());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息")), 0);
    // None of the three saves posted, and the real stock of G1/B1 is still 5.
    EXPECT_EQ(stockOf("20001", "80001", "G1", "B1"), QStringLiteral("5"));
}

// One long name does not push the columns that are typed into out of view.
TEST_F(StocktakeTest, ALongNameLeavesTheCountAndNoteColumnsInView)
{
    // A name 300 characters long, wide enough to push later columns past the viewport if the name
    // column were sized to its text.
    run(QStringLiteral("UPDATE 商品信息 SET 名称 = ? WHERE 编号 = 'G2'"), {QString(300, QChar(u'长'))});
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    list(w, {});
    GridObject& g = w->grid();
    QHeaderView* header = g.widget()->horizontalHeader();
    const int room = g.widget()->viewport()->width();
    for (const char* column : {"盘点数量", "摘要"}) {
        const int c = g.colByHeader(QString::fromUtf8(column));
        ASSERT_GE(c, 0) << column;
        // The right edge of each typed column must lie inside the viewport's width.
        EXPECT_LE(header->sectionPosition(c) + header->sectionSize(c), room) << column;
    }
    // The name keeps the room of 20 characters at least.
    const int name = g.colByHeader(QStringLiteral("物品名称"));
    EXPECT_GE(header->sectionSize(name) + 1, AutoSizeWidthCap(g.widget()->fontMetrics(), 0));
}

TEST_F(StocktakeTest, AFailingListingOrLoadIsSaidAndLeavesNothingToCount)
{
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    list(w, {});
    // A parked entry that exists when the combo is filled…
    run(QStringLiteral("INSERT INTO 临时盘点单据 (编号, 公司编号, 仓库编号, 合并) VALUES ('PDD000000001', '20001', '80001', 0)"));
    tick(w, "Chk_暂存", true);
    // …but is gone before it is activated, so the load must fail.
    run(QStringLiteral("DELETE FROM 临时盘点单据"));
    driver.answerMessages({IDOK});
    emit w->control<QComboBox>(QStringLiteral("Cb_临时盘点"))->activated(0);
    EXPECT_TRUE(driver.messageTexts().last().startsWith(QStringLiteral("载入暂存盘点出错！")));
    // Only the header row is left, and the scope is cleared, so nothing remains to count.
    EXPECT_EQ(w->grid().rows(), 1);
    EXPECT_FALSE(w->scope().limited);

    list(w, {});
    // The listing reads this view, so dropping it makes the query fail.
    run(QStringLiteral("DROP VIEW 库存状况"));
    driver.answerMessages({IDOK});
    list(w, {});
    EXPECT_TRUE(driver.messageTexts().last().startsWith(QStringLiteral("查询库存出错！")));
    EXPECT_EQ(w->grid().rows(), 1);
    driver.answerMessages({IDOK});
    // A failed listing leaves no warehouse and company to save under, so 保存 is refused with
    // kNoScope.
    click(w, "Button_保存");
    EXPECT_EQ(driver.messageTexts().last(), kNoScope);
}

TEST_F(StocktakeTest, HistoryListsThe13NewestAndPrintsOne)
{
    // Document i gets an earlier 操作时间 the larger i is, so the first inserted is the newest and the
    // fourteenth, oldest, falls outside the thirteen listed.
    for (int i = 1; i <= 14; ++i)
        run(QStringLiteral("INSERT INTO 库单信息 (编号, 单据类型, 状态, 仓库编号, 操作时间) VALUES (?, 6, 1, '80001', ?)"),
             {QStringLiteral("PDD2601%1").arg(i, 2, 10, QLatin1Char('0')) + QStringLiteral("001"),
              QDateTime(QDate(2026, 1, 15 - i), QTime(8, 0))});
    // One posted line for the newest document, so its printout has exactly one record.
    run(QStringLiteral("INSERT INTO 库房明细 (单据编号, 仓库编号, 商品编号, 数量, 单价, 发票号, 摘要, 单据类型) "
                        "VALUES ('PDD260101001', '80001', 'G1', -2, 10, 'B1', '丢失', 6)"));
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    tick(w, "Chk_历史", true);
    auto* history = w->control<QComboBox>(QStringLiteral("Cb_历史盘点"));
    // Items read "date(number)", newest first: index 0 is document 01 and index 12 is document 13.
    ASSERT_EQ(history->count(), 13);
    EXPECT_EQ(history->itemText(0), QStringLiteral("2026-01-14(PDD260101001)"));
    EXPECT_EQ(history->itemText(12), QStringLiteral("2026-01-02(PDD260113001)"));

    driver.answerMessages({IDOK});
    // No history entry is chosen yet, so printing is refused in words.
    click(w, "图形按钮1");
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("请先选择要打印的历史盘点单据！"));

    ReportObject shown;
    // The preview handler is replaced so the report is captured, not shown, and the old one is put
    // back after the click.
    const auto old = ReportObject::SetPreviewHandler([&](ReportObject& r) { shown = r; });
    history->setCurrentIndex(0);
    click(w, "图形按钮1");
    ReportObject::SetPreviewHandler(old);
    ASSERT_EQ(shown.recordCount(), 1);
    // The printed difference is the stored quantity of −2, and the name is looked up from the
    // goods item.
    EXPECT_EQ(shown.recordValue(0, QStringLiteral("盈亏数量")).toString(), QStringLiteral("-2"));
    EXPECT_EQ(shown.recordValue(0, QStringLiteral("名称")).toString(), QStringLiteral("扳手"));
    QStringList header;
    for (const ReportBox& b : shown.definition().header.boxes)
        header << b.text;
    EXPECT_TRUE(header.contains(QStringLiteral("库存盘点一览表（历史）")));
    EXPECT_TRUE(header.contains(QStringLiteral("盘点仓库:主仓库")));
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("打印已存盘点单:PDD260101001")});
}

TEST_F(StocktakeTest, DocumentTemplatesPrintTheGridToPdf)
{
    GridObject grid;
    // Nine columns, the first fixed as a row number. Amounts 25 and 10 give the total of 35.00
    // looked for in the PDF.
    grid.setFormatString(QStringLiteral("行号|编号|名称|规格|单位|数量|单价|金额|摘要"));
    grid.setFixedCols(1);
    grid.addItem(QStringLiteral("1\tG1\t扳手\tM6\t把\t2\t12.5\t25\t急用"));
    grid.addItem(QStringLiteral("2\tG2\t螺丝\tM3\t个\t100\t0.1\t10\t"));
    const QString pdf = QDir(home).filePath(QStringLiteral("单据.pdf"));
    struct Case {
        const char* file;
        const char* title;
    };
    for (const Case c : {Case{"cg.grf", "收　货　单"}, Case{"XT.grf", "销售退货单"}}) {
        // The report is exported to the PDF from inside the preview, so the text below is read
        // from what was printed.
        const auto old = ReportObject::SetPreviewHandler([&](ReportObject& r) { EXPECT_TRUE(r.exportPdf(pdf)); });
        PrintReportFile(grid, QStringLiteral(WB_SOURCE_DIR "/Reports/") + QString::fromUtf8(c.file),
                        {QString::fromUtf8(c.title), QStringLiteral("CGD260309001"), QStringLiteral("2026-03-09"),
                         QStringLiteral("华东五金"), QStringLiteral("演示公司")},
                        true);
        ReportObject::SetPreviewHandler(old);
        const QString text = PdfText(pdf);
        for (const char* expected : {"CGD260309001", "2026-03-09", "华东五金", "演示公司", "扳手", "螺丝", "急用", "合计", "35.00"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << c.file << ": " << expected << "\n"
                                                                    << text.toStdString();
        // The titles are spaced with U+3000, and the PDF's text may break them up. Whitespace and
        // U+3000 are removed on both sides before comparing.
        QString squeezed = text;
        squeezed.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}]")));
        EXPECT_TRUE(squeezed.contains(QString::fromUtf8(c.title).remove(QChar(0x3000)))) << c.file;
    }
    // Neither template raised a message box.
    EXPECT_TRUE(driver.messages.empty());
}

// A count or price typed is read one way, at entry and again by each save,
// and refused in words that say what is wrong, naming the goods item and
// its batch: a text that is no number (a count of "inf" wrote the batch
// off), a negative figure, a count that is 0 only at the four places kept
// (it would write the batch off), a figure past the largest the database
// keeps, whatever its exponent. Nothing is stored.
TEST_F(StocktakeTest, ACountOrPriceThatIsNoFigureIsRefusedNamingItsRow)
{
    enum Fault { NoNumber, Negative, WriteOff, TooLarge };
    // Builds the exact refusal for a fault. It names the goods item, its batch when it has one,
    // the column and the text as typed. TooLarge leaves the switch to append the dialect's own
    // too-large words.
    const auto wordsOf = [this](Fault fault, const QString& named, const QString& column, const QString& text) {
        const QString what = QStringLiteral("物品'") + named + QStringLiteral("'的") + column + QStringLiteral("“") +
                             text + QStringLiteral("”");
        switch (fault) {
        case NoNumber:
            return what + QStringLiteral("不是数字！");
        case Negative:
            return what + QStringLiteral("不能为负数！");
        case WriteOff:
            return what + QStringLiteral("按四位小数保存为0，将盘亏该批全部库存！");
        case TooLarge:
            break;
        }
        return what + MoneyTooLargeText(db.dialect()) + QStringLiteral("！");
    };
    struct Case {
        const char* text;
        const char* column;
        Fault fault;
    };
    // Write-off cases are positive but round to 0 at four places: 0.00004 and 4e-5 give 0.0000.
    // Large exponents such as 1e401 and 1e999999999 must still be recognised as too large rather
    // than overflowing.
    const Case cases[] = {{"inf", "盘点数量", NoNumber},          {"INF", "盘点数量", NoNumber},
                          {"nan", "盘点数量", NoNumber},          {"１２ａ", "盘点数量", NoNumber},
                          {"12abc", "盘点数量", NoNumber},        {"-3", "盘点数量", Negative},
                          {"－３", "盘点数量", Negative},         {"-0.00001", "盘点数量", Negative},
                          {"0.00004", "盘点数量", WriteOff},      {"4e-5", "盘点数量", WriteOff},
                          {"1e-999", "盘点数量", WriteOff},       {"1e20", "盘点数量", TooLarge},
                          {"1e401", "盘点数量", TooLarge},        {"1e999999999", "盘点数量", TooLarge},
                          {"inf", "平均单价", NoNumber},          {"-5", "平均单价", Negative},
                          {"1e20", "平均单价", TooLarge}};
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    GridObject& g = w->grid();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.column);
        const QString text = QString::fromUtf8(c.text);
        const QString column = QString::fromUtf8(c.column);
        // A price is typed only for goods without stock (灯泡 of a 全盘
        // listing), and counted with it.
        const bool price = column == QStringLiteral("平均单价");
        // A price case lists in 全盘 so the stockless G3 row exists; a count case uses the plain
        // listing.
        list(w, {.full = price});
        const int row = price ? g.rows() - 1 : rowOf(g, QStringLiteral("G1"), QStringLiteral("B1"));
        // 扳手 of batch B1; 灯泡 without stock has no batch.
        const QString named = price ? QStringLiteral("灯泡") : QStringLiteral("扳手:B1");
        const QString words = wordsOf(c.fault, named, column, text);

        // At entry: said, and the cell keeps what it held.
        driver.messages.clear();
        driver.answerMessages({IDOK});
        ASSERT_TRUE(type(g, row, column, text));
        EXPECT_EQ(driver.messageTexts(), QStringList{words});
        // The cell held nothing before, so a refused entry leaves it empty.
        EXPECT_EQ(g.textMatrix(row, g.colByHeader(column)), QString());

        // Going to the result and parking: said, nothing opened or parked.
        g.setTextMatrix(row, g.colByHeader(column), text);
        if (price)
            g.setTextMatrix(row, g.colByHeader(QStringLiteral("盘点数量")), QStringLiteral("3"));
        // IDOK for the save's refusal; IDYES to confirm parking, then IDOK for its refusal.
        driver.answerMessages({IDOK, IDYES, IDOK});
        click(w, "Button_保存");
        click(w, "Button_打印历史");
        // The first message is the one from entry, so only the ones after it are compared.
        EXPECT_EQ(driver.messageTexts().mid(1),
                  (QStringList{words, QStringLiteral("请确认本次盘点是否暂存,继续请点击是。"), words}));
        EXPECT_TRUE(driver.modalsOpened.isEmpty());

        // The saves themselves, given the count the window let through.
        const StocktakeDocument d = documentOf(w->countRows());
        const StocktakeSaveResult saved = SaveStocktakeDocument(db, d);
        EXPECT_EQ(saved.outcome(), WriteResult::Outcome::Refused);
        EXPECT_EQ(saved.message, words);
        const AddResult parked = ParkStocktake(db, d.company, d.warehouse, false, QDate(2026, 3, 9), d.count);
        EXPECT_EQ(parked.outcome(), WriteResult::Outcome::Refused);
        EXPECT_EQ(parked.message, words);
        EXPECT_FALSE(db.inTransaction());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 临时盘点单据")), 0);
    EXPECT_EQ(stockOf("20001", "80001", "G1", "B1"), QStringLiteral("5"));
    // No batch of G3 was created in 80001 by any of the price cases.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库存信息 WHERE 商品编号 = 'G3' AND 仓库编号 = '80001'")), 0);
}

// A stored figure is a fact of the listing, never judged: a batch held at
// a negative price (what a purchase receipt at 单价 "−5" leaves) or with a
// negative stock is shown, counted, saved and parked as it is, and counting
// other goods of the warehouse is not stopped by it.
TEST_F(StocktakeTest, StoredFiguresAreFactsOfTheListingNegativeOnesToo)
{
    run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 上级, 级别, 规格, 单位) VALUES ('G4', '订书机', '13001', 1, '12号', '个')"));
    const QString stock =
        QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES ('20001', '80001', ?, ?, ?, ?)");
    // G4 gets a null batch, stock 3 and price −5. G3 gets batch N with stock −2 at price 9.
    run(stock, {QStringLiteral("G4"), QString(), 3, -5});
    run(stock, {QStringLiteral("G3"), QStringLiteral("N"), -2, 9});
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    GridObject& g = w->grid();
    list(w, {});
    const int stapler = rowOf(g, QStringLiteral("G4"), QString());
    ASSERT_GT(stapler, 0);
    EXPECT_EQ(g.textDisplay(stapler, g.colByHeader(QStringLiteral("平均单价"))), QStringLiteral("-5"));
    EXPECT_EQ(g.textDisplay(rowOf(g, QStringLiteral("G3"), QStringLiteral("N")), g.colByHeader(QStringLiteral("数量"))),
              QStringLiteral("-2"));

    // Other goods counted: saved.
    ASSERT_TRUE(type(g, rowOf(g, QStringLiteral("G1"), QStringLiteral("B1")), QStringLiteral("盘点数量"), QStringLiteral("6")));
    // Typing a count on other goods raised no message, although the listing holds negative
    // figures.
    EXPECT_TRUE(driver.messages.empty()) << driver.messageTexts().join(QLatin1Char('/')).toStdString();
    saveResult(w, {IDYES, IDOK});
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("盘点单据保存成功！"));
    EXPECT_EQ(stockOf("20001", "80001", "G1", "B1"), QStringLiteral("6"));

    // The goods at the negative price counted: its loss at that price.
    list(w, {});
    // G4 is counted at 2 against 3: a loss of 1 at −5, an amount of +5. The batch keeps its price
    // of −5.
    ASSERT_TRUE(type(g, rowOf(g, QStringLiteral("G4"), QString()), QStringLiteral("盘点数量"), QStringLiteral("2")));
    QStringList shown;
    driver.answerMessages({IDYES, IDOK});
    driver.onModal(QStringLiteral("StocktakeResultWindow"), [&](WindowBase* rw) {
        GridObject& r = qobject_cast<StocktakeResultWindow*>(rw)->grid();
        for (int i = 1; i < r.rows(); ++i)
            for (const char* header : {"盈亏数量", "平均单价", "盈亏金额"})
                shown << r.textMatrix(i, r.colByHeader(QString::fromUtf8(header)));
        click(rw, "Button_保存");
    });
    click(w, "Button_保存");
    EXPECT_EQ(shown, (QStringList{"-1", "-5", "5"}));
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("盘点单据保存成功！"));
    EXPECT_EQ(stockOf("20001", "80001", "G4", ""), QStringLiteral("2"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 单价 FROM 库存信息 WHERE 商品编号 = 'G4'")), QStringLiteral("-5"));

    // Parked as listed, the negative figures with the rest.
    list(w, {});
    // Some count must be typed for the park to have something to store; G1/B2 is used, leaving the
    // negative rows as listed.
    ASSERT_TRUE(type(g, rowOf(g, QStringLiteral("G1"), QStringLiteral("B2")), QStringLiteral("盘点数量"), QStringLiteral("1")));
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_打印历史");
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("临时盘点单保存成功！"));
    EXPECT_EQ(figure(QStringLiteral("SELECT 平均单价 FROM 临时盘点明细 WHERE 物品编号 = 'G4'")), QStringLiteral("-5"));
    // The parked G3 row keeps its negative stock, and its cost is −2 × 9 = −18.
    EXPECT_EQ(figure(QStringLiteral("SELECT 数量 FROM 临时盘点明细 WHERE 物品编号 = 'G3'")) + QLatin1Char('|') +
                  figure(QStringLiteral("SELECT 成本 FROM 临时盘点明细 WHERE 物品编号 = 'G3'")),
              QStringLiteral("-2|-18"));
}

// A count typed full-width, with a sign, spaces or an exponent is read as
// its digits, and the cell then holds it as it is stored.
TEST_F(StocktakeTest, ATypedCountIsHeldAsItIsStored)
{
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    GridObject& g = w->grid();
    list(w, {});
    const int row = rowOf(g, QStringLiteral("G1"), QStringLiteral("B1"));
    const int col = g.colByHeader(QStringLiteral("盘点数量"));
    // Each typed text must come back as the stored digits. Full-width digits and signs,
    // ideographic spaces and exponents are read, 0.00005 rounds half away from zero to 0.0001, and
    // −0 becomes 0.
    for (const auto& [typed, held] : std::initializer_list<std::pair<const char*, const char*>>{
             {"１２", "12"}, {"１２．５", "12.5"}, {"＋３", "3"}, {"1e1", "10"}, {"\u3000" "7\u3000", "7"},
             {"0.00005", "0.0001"}, {"-0", "0"}, {"5", "5"}}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(type(g, row, QStringLiteral("盘点数量"), QString::fromUtf8(typed)));
        EXPECT_TRUE(driver.messages.empty()) << driver.messageTexts().join(QLatin1Char('/')).toStdString();
        EXPECT_EQ(g.textMatrix(row, col), QString::fromUtf8(held));
        // The count rows are indexed from 0 while grid data rows start at 1.
        EXPECT_EQ(w->countRows()[size_t(row - 1)].counted, QString::fromUtf8(held));
    }
    // Counted as the stock it is: no difference.
    EXPECT_TRUE(ComputeStocktakeResult(w->countRows()).empty());
}

// The stock on hand, its price and cost are shown, counted against and
// posted whole (every place kept), not as a number's text of 13 digits: a
// count equal to the stock posts nothing, a gain comes in at the batch's
// own price, which stays as it was, and a difference in the last place is
// that difference.
TEST_F(StocktakeTest, FiguresAreShownCountedAndPostedWhole)
{
    struct Case {
        const char* what;
        const char* quantity;
        const char* price;
        const char* counted;
        bool withinEmbedded;     // the embedded database keeps the stock
        QStringList result;      // 盈亏数量|盈亏金额|平均单价 of the result
        const char* stockAfter;  // 数量|单价 of the batch after the save
    };
    // Figures past thirteen significant digits test that nothing goes through a double. The loss
    // case is 2234567890.1234 − 2234567890.1235 = −0.0001, and × 3 gives −0.0003.
    const Case cases[] = {
        {"a count equal to the stock", "2234567890.1235", "1", "2234567890.1235", true, {}, "2234567890.1235|1"},
        {"equal, past thirteen digits further", "123456789012.35", "1", "123456789012.35", false, {},
         "123456789012.35|1"},
        {"a gain at the batch's price", "1", "1234567890.1235", "2", true,
         {"1|1234567890.1235|1234567890.1235"}, "2|1234567890.1235"},
        {"a loss in the last place", "2234567890.1235", "3", "2234567890.1234", true, {"-0.0001|-0.0003|3"},
         "2234567890.1234|3"},
    };
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    GridObject& g = w->grid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString quantity = QString::fromUtf8(c.quantity);
        const QString price = QString::fromUtf8(c.price);
        const QString counted = QString::fromUtf8(c.counted);
        // The second case's figure is kept only on Postgres; elsewhere the count must be refused
        // at entry instead.
        if (!c.withinEmbedded && !isPostgres()) {
            // The embedded database cannot keep such a stock: a count of it
            // is refused, in words.
            list(w, {});
            driver.messages.clear();
            driver.answerMessages({IDOK});
            ASSERT_TRUE(type(g, rowOf(g, QStringLiteral("G1"), QStringLiteral("B1")), QStringLiteral("盘点数量"), counted));
            EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("物品'扳手:B1'的盘点数量“") + counted + QStringLiteral("”") +
                                                         MoneyTooLargeText(db.dialect()) + QStringLiteral("！")});
            continue;
        }
        // Each case starts from G1/B1 alone, with nothing posted.
        onlyBatch(quantity, price);
        list(w, {});
        ASSERT_EQ(g.rows(), 2);
        // Shown whole, in columns wide enough, and taken whole.
        const std::optional<Decimal> cost = *Decimal::fromText(quantity) * *Decimal::fromText(price);
        const QString shownFigures[][2] = {
            {QStringLiteral("数量"), quantity}, {QStringLiteral("平均单价"), price}, {QStringLiteral("成本"), cost->roundedTo(4).toText()}};
        for (const auto& [header, text] : shownFigures) {
            const int col = g.colByHeader(header);
            EXPECT_EQ(g.textDisplay(1, col), text) << header.toStdString();
            // Each column must be wider than its figure's text, so the shown digits are not
            // elided.
            EXPECT_GT(g.widget()->horizontalHeader()->sectionSize(col), g.widget()->fontMetrics().horizontalAdvance(text))
                << header.toStdString();
        }
        ASSERT_TRUE(type(g, 1, QStringLiteral("盘点数量"), counted));
        const StocktakeRow row = w->countRows().front();
        EXPECT_EQ(row.quantity + QLatin1Char('|') + row.price + QLatin1Char('|') + row.cost,
                  quantity + QLatin1Char('|') + price + QLatin1Char('|') + cost->toText());

        QStringList shown;
        driver.messages.clear();
        // With no difference no question is asked, so only one answer is queued for the message
        // that follows.
        driver.answerMessages(c.result.isEmpty() ? std::initializer_list<int>{IDOK}
                                                 : std::initializer_list<int>{IDYES, IDOK});
        driver.onModal(QStringLiteral("StocktakeResultWindow"), [&](WindowBase* rw) {
            GridObject& r = qobject_cast<StocktakeResultWindow*>(rw)->grid();
            for (int i = 1; i < r.rows(); ++i)
                shown << r.textMatrix(i, r.colByHeader(QStringLiteral("盈亏数量"))) + QLatin1Char('|') +
                             r.textMatrix(i, r.colByHeader(QStringLiteral("盈亏金额"))) + QLatin1Char('|') +
                             r.textMatrix(i, r.colByHeader(QStringLiteral("平均单价")));
            click(rw, "Button_保存");
            if (!rw->isClosed())
                rw->close();
        });
        click(w, "Button_保存");
        EXPECT_EQ(shown, c.result);
        // A count with no difference is answered by the window's message for a document without
        // lines, and nothing is posted.
        EXPECT_EQ(driver.messageTexts().last(), c.result.isEmpty()
                                                    ? QStringLiteral("出错啦，单据信息不全，请重试或者管理员联系！")
                                                    : QStringLiteral("盘点单据保存成功！"));
        // Read back from the database by the digits.
        const QString key = QStringLiteral(" FROM 库存信息 WHERE 公司编号 = '20001' AND 仓库编号 = '80001' "
                                           "AND 商品编号 = 'G1' AND 发票号 = 'B1'");
        EXPECT_EQ(figure(QStringLiteral("SELECT 数量") + key) + QLatin1Char('|') + figure(QStringLiteral("SELECT 单价") + key),
                  QString::fromUtf8(c.stockAfter));
        QStringList lines;
        // Each expected posted line is quantity|price, taken from the difference and price fields
        // of the result rows.
        for (const QString& r : c.result)
            lines << r.section(QLatin1Char('|'), 0, 0) + QLatin1Char('|') + r.section(QLatin1Char('|'), 2, 2);
        const QString line = QStringLiteral(" FROM 库房明细 WHERE 单据类型 = 6");
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*)") + line), int(lines.size()));
        if (!lines.isEmpty()) {
            EXPECT_EQ(figure(QStringLiteral("SELECT 数量") + line) + QLatin1Char('|') +
                          figure(QStringLiteral("SELECT 单价") + line),
                      lines.front());
        }
    }
}

// A gain that would carry a batch's amount past the largest figure the
// database keeps is refused in words, and nothing is stored.
TEST_F(StocktakeTest, AGainPastTheLargestFigureKeptIsRefusedInWords)
{
    // One at a price of 10000000000. A gain to 1000000 would give an amount of 10000000000000000,
    // which this test expects the database not to keep.
    onlyBatch(QStringLiteral("1"), QStringLiteral("10000000000"));
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    list(w, {});
    // The count itself is accepted at entry; only the gain it would post is refused, at save.
    ASSERT_TRUE(type(w->grid(), 1, QStringLiteral("盘点数量"), QStringLiteral("1000000")));
    saveResult(w, {IDYES, IDOK});
    EXPECT_EQ(driver.messageTexts().last(),
              QStringLiteral("扳手:B1入库后库存数量或金额") + MoneyTooLargeText(db.dialect()) + QStringLiteral("，不能入库！"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库房明细")), 0);
    // The refusal came before any write: no document, no line, stock still 1.
    EXPECT_EQ(stockOf("20001", "80001", "G1", "B1"), QStringLiteral("1"));
}

// A parked count keeps its figures whole: stored, loaded, shown and
// counted against as they were listed and typed.
TEST_F(StocktakeTest, AParkedCountKeepsItsFiguresWhole)
{
    // A quantity past thirteen significant digits, at price 1.5.
    onlyBatch(QStringLiteral("2234567890.1235"), QStringLiteral("1.5"));
    StocktakeWindow* w = open();
    ASSERT_NE(w, nullptr);
    list(w, {});
    ASSERT_TRUE(type(w->grid(), 1, QStringLiteral("盘点数量"), QStringLiteral("2234567890.1235")));
    driver.answerMessages({IDYES, IDOK});
    click(w, "Button_打印历史");
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("临时盘点单保存成功！"));
    // The cost is 2234567890.1235 × 1.5 = 3351851835.18525, stored at four places as
    // 3351851835.1853.
    EXPECT_EQ(figure(QStringLiteral("SELECT 数量 FROM 临时盘点明细")) + QLatin1Char('|') +
                  figure(QStringLiteral("SELECT 成本 FROM 临时盘点明细")) + QLatin1Char('|') +
                  figure(QStringLiteral("SELECT 盘点数量 FROM 临时盘点明细")),
              QStringLiteral("2234567890.1235|3351851835.1853|2234567890.1235"));

    StocktakeWindow* again = open();
    ASSERT_NE(again, nullptr);
    tick(again, "Chk_暂存", true);
    emit again->control<QComboBox>(QStringLiteral("Cb_临时盘点"))->activated(0);
    GridObject& g = again->grid();
    ASSERT_EQ(g.rows(), 2);
    for (const char* column : {"数量", "盘点数量"})
        EXPECT_EQ(g.textDisplay(1, g.colByHeader(QString::fromUtf8(column))), QStringLiteral("2234567890.1235"))
            << column;
    // The loaded row holds the same texts as the grid shows, not a rounded copy.
    const StocktakeRow row = again->countRows().front();
    EXPECT_EQ(row.quantity + QLatin1Char('|') + row.counted, QStringLiteral("2234567890.1235|2234567890.1235"));
    // Counted as the stock: nothing to save.
    EXPECT_TRUE(ComputeStocktakeResult(again->countRows()).empty());
}

}  // namespace
