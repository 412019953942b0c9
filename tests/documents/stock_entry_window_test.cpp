// The stock-document entry windows of kinds 1, 2, 5 and 7 to 14, driven by
// control name: the number each draws, the controls each shows, edits,
// totals and cash, picked goods, the party, preloads and source documents.

#include "documents/DocumentHandOver.h"
#include "documents/StockEntryWindow.h"
#include "masterdata/GoodsTestSupport.h"
#include "masterdata/PartnerWindow.h"
#include "masterdata/StaffWindow.h"
#include "queries/StockStatusWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "platform/report/Report.h"
#include "support/OwnPostgresCluster.h"

namespace {

using K = DocumentKind;

// The eleven kinds this window serves, in the order the table-driven tests walk them.
const K kEntryKinds[] = {K::OtherReceipt, K::OtherIssue,        K::Transfer,      K::PurchaseReceipt,
                         K::SalesReturn,  K::SalesIssue,        K::PurchaseReturn, K::ProductionReceipt,
                         K::MaterialIssue, K::GoodsCollection, K::LossReport};

// Builds on GoodsTest with helpers that drive the window by control name. SetUp fixes the driver's
// clock so each drawn number and each printed date is predictable.
class StockEntryTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        driver.setNow(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
    }

    // Opens the kind's window by the window name in its DocumentKindInfo, lets pending events run,
    // then calls activated(). It returns null when the cast fails, so callers can ASSERT_NE.
    StockEntryWindow* open(K kind)
    {
        auto* w = qobject_cast<StockEntryWindow*>(rt.openWindow(QString::fromUtf8(DocumentKindInfoOf(kind).windowName)));
        ProcessEvents();
        if (w)
            w->activated();
        return w;
    }
    // Finds a child control by its UTF-8 name, cast to T. The QWidget default is enough for
    // visibility checks.
    template <class T = QWidget>
    static T* ctl(WindowBase* w, const char* name)
    {
        return w->control<T>(QString::fromUtf8(name));
    }
    // Events are processed after the click so that work queued by it has run before the test reads
    // the window.
    static void press(WindowBase* w, const char* button)
    {
        ctl<QPushButton>(w, button)->click();
        ProcessEvents();
    }
    // 添加 with the goods picker driven by pick.
    void addGoods(StockEntryWindow* w, const std::function<void(GoodsCatalogWindow*)>& pick)
    {
        driver.onModal(QStringLiteral("GoodsCatalogWindow"), [&](WindowBase* picker) {
            auto* catalogue = qobject_cast<GoodsCatalogWindow*>(picker);
            ASSERT_NE(catalogue, nullptr);
            const QPointer<WindowBase> guard(picker);
            catalogue->control<QCheckBox>(QStringLiteral("Chk_不关闭"))->setChecked(true);
            pick(catalogue);
            // The guard covers a picker already deleted or closed by its own picks. Otherwise
            // closing it lets the 添加 click return.
            if (guard && !guard->isClosed())
                guard->close();
        });
        press(w, "Button_添加");
    }
    // Types a cell as the user does: the edit rule, the text, the after-edit rule.
    static bool type(StockEntryWindow* w, int row, int col, const QString& text)
    {
        bool cancel = false;
        w->grid().events().beforeEdit(row, col, cancel);
        if (cancel)
            return false;
        w->grid().setTextMatrix(row, col, text);
        w->grid().events().afterEdit(row, col);
        return true;
    }
    // Skips header row 0 and joins the first cols cells of each line with '|', so whole lines
    // compare as one string each.
    static QStringList lines(StockEntryWindow* w, int cols = 10)
    {
        QStringList out;
        GridObject& g = w->grid();
        for (int r = 1; r < g.rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < cols && c < g.cols(); ++c)
                cells << g.textMatrix(r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Selects warehouse 80001 by its item data and fails if it is not offered.
    static void chooseWarehouse(StockEntryWindow* w, const char* combo = "CB_仓库")
    {
        QComboBox* box = ctl<QComboBox>(w, combo);
        const int index = box->findData(80001);
        ASSERT_GE(index, 0);
        box->setCurrentIndex(index);
    }
    // A stored issue document to look up: one line of 签字笔 batch A-01.
    void storeIssueDocument(const QString& number, const QVariant& employee, const QVariant& partner)
    {
        run(QStringLiteral("INSERT INTO 库单信息(编号,经手人,仓库编号,申请人,供应商编号,单据类型,状态) "
                           "VALUES(?, '1000001', '80001', ?, ?, 9, 1)"),
            {number, employee, partner});
        run(QStringLiteral("INSERT INTO 库房明细(店面编号,仓库编号,单据编号,商品编号,数量,单价,摘要,状态,单据类型,发票号) "
                           "VALUES('20001','80001',?,'BG13000004',-5,2.3,'样品',0,9,'A-01')"),
            {number});
    }

    // Double-clicks the partner 北方商贸 in the open partner picker.
    void pickPartner()
    {
        auto* picker = qobject_cast<PartnerWindow*>(rt.findWindow(QStringLiteral("PartnerWindow")));
        ASSERT_NE(picker, nullptr);
        int row = -1;
        for (int r = 1; r < picker->grid().rows(); ++r)
            for (int c = 0; c < picker->grid().cols(); ++c)
                if (picker->grid().textMatrix(r, c) == u"北方商贸")
                    row = r;
        ASSERT_GT(row, 0);
        gridtest::doubleClick(picker->grid().widget()->viewport(), gridtest::cellCenter(picker->grid(), row, 1));
        ProcessEvents();
    }
    // The stock of the goods in the warehouse: of one batch, or of all.
    double stock(const char* warehouse, const char* goods, const char* batch = nullptr)
    {
        QString sql = QStringLiteral("SELECT COALESCE(SUM(数量), 0) AS n FROM 库存信息 WHERE 仓库编号 = ? AND 商品编号 = ?");
        QVariantList values{QString::fromUtf8(warehouse), QString::fromUtf8(goods)};
        if (batch) {
            sql += QStringLiteral(" AND 发票号 = ?");
            values << QString::fromUtf8(batch);
        }
        return scalar(sql, values).toDouble();
    }
};

TEST_F(StockEntryTest, EveryKindOpensWithItsNumberTitleAndControls)
{
    struct Shown {
        const char* party;  // the party control, "" for none
        bool cash;
    };
    // For each kind: the single party control that must be visible (empty for none), and whether
    // the cash field shows.
    const std::map<K, Shown> shown = {
        {K::OtherReceipt, {"CB_供应商", true}},       {K::OtherIssue, {"Edit_收货方", true}},
        {K::Transfer, {"CB_收货仓", false}},          {K::PurchaseReceipt, {"Edit_供应商", true}},
        {K::SalesReturn, {"Edit_退货方", true}},      {K::SalesIssue, {"Edit_收货方", true}},
        {K::PurchaseReturn, {"Edit_供货方", true}},   {K::ProductionReceipt, {"", true}},
        {K::MaterialIssue, {"Edit_收货方", true}},    {K::GoodsCollection, {"CB_收货仓", false}},
        {K::LossReport, {"", true}},
    };
    for (K kind : kEntryKinds) {
        const DocumentKindInfo& info = DocumentKindInfoOf(kind);
        SCOPED_TRACE(info.windowName);
        StockEntryWindow* w = open(kind);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->form()->windowTitle(), QString::fromUtf8(info.windowTitle));
        EXPECT_EQ(ctl<QLabel>(w, "标签7")->text(), QString::fromUtf8(info.titleLabel));
        const QString number = ctl<QLineEdit>(w, "Edit_单号")->text();
        // The kind's prefix, the date part from the fixed clock, then a three-digit sequence.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + QString::fromUtf8(info.prefix) + QStringLiteral("260309\\d{3}$"))
                        .match(number)
                        .hasMatch())
            << number.toStdString();
        // Drawing the number leaves exactly one sequence row under the kind's key.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 编号尾号 WHERE 编号类型 = ?"),
                        {QString::fromUtf8(info.sequenceKey)}),
                  1);
        EXPECT_EQ(ctl<QLineEdit>(w, "Edit_经手人")->text(), gCurrentUser.Employee.name);
        // The test user is granted one warehouse, so the combo holds one entry, already selected.
        EXPECT_EQ(ctl<QComboBox>(w, "CB_仓库")->count(), 1);  // the one granted warehouse, chosen
        EXPECT_EQ(ctl<QComboBox>(w, "CB_仓库")->currentData().toInt(), 80001);
        const Shown& s = shown.at(kind);
        // All six party controls are checked. Each is visible only when it is the one listed for
        // the kind, so an empty entry requires all six hidden.
        for (const char* party : {"CB_供应商", "Edit_收货方", "CB_收货仓", "Edit_供应商", "Edit_退货方", "Edit_供货方"})
            EXPECT_EQ(ctl(w, party)->isVisibleTo(w->form()), QByteArray(party) == s.party) << party;
        EXPECT_EQ(ctl(w, "Edit_现金付款")->isVisibleTo(w->form()), s.cash);
        // Header cells 1 and 8 joined: issue-style grids head column 8 with 发票号, the others with
        // 摘要.
        EXPECT_EQ(w->grid().textMatrix(0, 1) + w->grid().textMatrix(0, 8),
                  info.style == LineStyle::Issue ? QStringLiteral("编号发票号") : QStringLiteral("编号摘要"));
        EXPECT_EQ(w->statusPane(0), QStringLiteral("统计"));
        w->close();
    }
    // Production receipts number under "生产单"; no series of the kind's own name.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 编号尾号 WHERE 编号类型 = '生产入库单'")), 0);
    // A window closed unsaved leaves its number behind; the next draws the next.
    StockEntryWindow* again = open(K::OtherIssue);
    // The loop's OtherIssue window drew 001 and closed unsaved. That number is not reused, so this
    // opening shows 002.
    EXPECT_TRUE(ctl<QLineEdit>(again, "Edit_单号")->text().endsWith(QStringLiteral("002")));
}

TEST_F(StockEntryTest, EachKindCaptionsItsHeaderFields)
{
    struct Case {
        K kind;
        const char* side;    // Label_对方; "" hidden
        const char* extra;   // Label_附加; "" hidden
        const char* number;  // Label_单号
        bool invoice;        // Edit_发票号 shown
        const char* picker;  // the choose button shown; "" none
    };
    const Case cases[] = {
        {K::OtherReceipt, "供应商：", "方  式：", "单据号：", true, ""},
        {K::OtherIssue, "收货方：", "方  式：", "单据号：", false, "Button_选择收货方"},
        {K::Transfer, "收货仓：", "", "单据号：", false, ""},
        {K::PurchaseReceipt, "供应商：", "", "单据号：", true, "Button_选择供应商"},
        {K::SalesReturn, "客  户：", "原单号：", "单据号：", false, "Button_选择收货方"},
        {K::SalesIssue, "客  户：", "", "单据号：", false, "Button_选择收货方"},
        {K::PurchaseReturn, "供应商：", "原单号：", "单据号：", false, "Button_选择收货方"},
        {K::ProductionReceipt, "", "生产日期：", "单 据 号：", false, ""},
        {K::MaterialIssue, "领料方：", "", "单据号：", false, "Button_选择收货方"},
        {K::GoodsCollection, "收货仓：", "", "单据号：", false, ""},
        {K::LossReport, "", "", "单据号：", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KindCode(c.kind));
        StockEntryWindow* w = open(c.kind);
        ASSERT_NE(w, nullptr);
        expectLabel(w, "Label_对方", c.side);
        expectLabel(w, "Label_附加", c.extra);
        expectLabel(w, "Label_单号", c.number);
        EXPECT_EQ(ctl(w, "Edit_发票号")->isVisibleTo(w->form()), c.invoice);
        for (const char* button : {"Button_选择收货方", "Button_选择供应商"})
            EXPECT_EQ(ctl(w, button)->isVisibleTo(w->form()), QByteArray(button) == c.picker) << button;
        w->close();
    }
}

TEST_F(StockEntryTest, TheSupplierListOffersPartnersNotTheirGroups)
{
    StockEntryWindow* w = open(K::OtherReceipt);
    ASSERT_NE(w, nullptr);
    QComboBox* supplier = ctl<QComboBox>(w, "CB_供应商");
    QStringList items;
    // Text and data joined as text=code, so names and codes are compared together.
    for (int i = 0; i < supplier->count(); ++i)
        items << supplier->itemText(i) + QLatin1Char('=') + supplier->itemData(i).toString();
    // The demo's groups 供应商 150001 and 客户 150002 are not offered.
    EXPECT_EQ(items, (QStringList{"华东五金有限公司=150003", "北方商贸=150004"}));

    // A partner made a group after it was chosen is refused by the save.
    ctl<QComboBox>(w, "CB_方式")->setCurrentIndex(0);
    // The partner is valid when chosen. The UPDATE to 级别 0 afterwards means the check has to
    // happen at save time.
    supplier->setCurrentIndex(supplier->findData(150003));
    addGoods(w, [&](GoodsCatalogWindow* picker) { doubleClickCode(picker->grid(), QStringLiteral("13000006")); });
    ASSERT_TRUE(type(w, 1, 5, QStringLiteral("2")));
    run(QStringLiteral("UPDATE 供应商信息 SET 级别 = 0 WHERE 编号 = '150003'"));
    driver.answerMessages({IDOK});
    press(w, "Button_保存");
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("所选合作伙伴无效，请重新选择！")});
    EXPECT_FALSE(w->isClosed());
    // Nothing under the drawn number reaches 库单信息.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 编号 = ?"),
                    {ctl<QLineEdit>(w, "Edit_单号")->text()}),
              0);
}

TEST_F(StockEntryTest, AWindowWithoutANumberSaysSoAndCannotSave)
{
    // Without the sequence table, drawing a number fails while the window opens. The OK answer is
    // therefore queued before open().
    run(QStringLiteral("DROP TABLE 编号尾号"));
    driver.answerMessages({IDOK});
    StockEntryWindow* w = open(K::OtherIssue);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("生成单据编号出错："))) << driver.messages[0].text.toStdString();
    EXPECT_TRUE(ctl<QLineEdit>(w, "Edit_单号")->text().isEmpty());
    // A window without a number keeps 保存 disabled.
    EXPECT_FALSE(ctl<QPushButton>(w, "Button_保存")->isEnabled());
}

TEST_F(StockEntryTest, IssueLinesAreCheckedAgainstTheStockAndTotalled)
{
    StockEntryWindow* w = open(K::SalesIssue);
    ASSERT_NE(w, nullptr);
    // With no warehouse, 添加 refuses before opening any picker, so no modal is recorded.
    ctl<QComboBox>(w, "CB_仓库")->setCurrentIndex(-1);
    driver.answerMessages({IDOK});
    press(w, "Button_添加");
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("请先选择出货仓库!")});
    EXPECT_TRUE(driver.modalsOpened.isEmpty());

    chooseWarehouse(w);
    addGoods(w, [&](GoodsCatalogWindow* picker) {
        // BG13000004 is double-clicked three times, each time followed by batch row 1, 1 and then
        // 2. Column 10 of the result shows each batch's stock, 120 and 80.
        for (int batch : {1, 1, 2}) {
            doubleClickCode(picker->grid(), QStringLiteral("BG13000004"));
            doubleClickRow(picker->grid(), batch);
        }
    });
    // The same batch twice gives one line; the other batch a second.
    EXPECT_EQ(lines(w, 11), (QStringList{"1|BG13000004|签字笔|0.5mm 黑色|支||2.3||A-01|日常办公|120",
                                        "2|BG13000004|签字笔|0.5mm 黑色|支||2.4||A-02|日常办公|80"}));

    // Only 数量, 单价 and 摘要 are typed.
    for (int col : {0, 1, 2, 3, 4, 7, 8})
        EXPECT_FALSE(type(w, 1, col, QStringLiteral("x"))) << col;
    // Kept as typed, with no stock message, although it is written above batch A-01's 120.
    EXPECT_TRUE(type(w, 1, 5, QStringLiteral("120.00000001")));
    EXPECT_EQ(w->grid().textMatrix(1, 5), QStringLiteral("120.00000001"));
    driver.answerMessages({IDOK});
    // 80.001 is above batch A-02's 80, so the window warns and sets the cell to 80. Amount column
    // 7 becomes 80 × 2.4 = 192.
    EXPECT_TRUE(type(w, 2, 5, QStringLiteral("80.001")));
    EXPECT_EQ(driver.messageTexts().last(), QStringLiteral("现有库存不足,系统将自动设置成现有数量!"));
    EXPECT_EQ(w->grid().textMatrix(2, 5), QStringLiteral("80"));
    EXPECT_EQ(w->grid().textMatrix(2, 7), QStringLiteral("192"));
    EXPECT_TRUE(type(w, 1, 5, QStringLiteral("1.5")));
    EXPECT_TRUE(type(w, 1, 6, QStringLiteral("6.9")));
    EXPECT_EQ(w->statusPane(1), QStringLiteral("数量：81.5"));
    EXPECT_EQ(w->statusPane(2), QStringLiteral("金额：202.35"));
    EXPECT_EQ(ctl<QLineEdit>(w, "Edit_记账")->text(), QStringLiteral("202.35"));

    // Deleting line 1 numbers the rest again and updates the totals.
    w->grid().setRow(1);
    // Deletion asks for confirmation; Yes is queued before pressing.
    driver.answerMessages({IDYES});
    press(w, "Button_删除");
    EXPECT_EQ(lines(w, 6), QStringList{"1|BG13000004|签字笔|0.5mm 黑色|支|80"});
    EXPECT_EQ(w->statusPane(1), QStringLiteral("数量：80"));
}

TEST_F(StockEntryTest, CashIsNeverNegativeAndTheRestGoesToTheAccount)
{
    StockEntryWindow* w = open(K::OtherReceipt);
    ASSERT_NE(w, nullptr);
    QLineEdit* cash = ctl<QLineEdit>(w, "Edit_现金付款");
    QLineEdit* account = ctl<QLineEdit>(w, "Edit_记账");
    cash->setText(QStringLiteral("7"));  // nothing to pay yet
    EXPECT_EQ(cash->text(), QStringLiteral("0"));
    // A tab-separated line: number, code, name, spec, unit, quantity 2, price 50, amount 100.
    w->grid().addItem(QStringLiteral("1\t13000006\t无线鼠标\t\t\t2\t50\t100"));
    // Negative cash is forced to 0, leaving the whole 100 on the account. Cash of 150 is kept, and
    // the account goes to 100 − 150 = −50.
    cash->setText(QStringLiteral("-5"));
    EXPECT_EQ(cash->text(), QStringLiteral("0"));
    EXPECT_EQ(account->text(), QStringLiteral("100"));
    cash->setText(QStringLiteral("150"));
    EXPECT_EQ(account->text(), QStringLiteral("-50"));
}

TEST_F(StockEntryTest, ReceiptPicksTakePackagesAtEachLinesOwnPrice)
{
    StockEntryWindow* w = open(K::OtherReceipt);
    ASSERT_NE(w, nullptr);
    ctl<QComboBox>(w, "CB_仓库")->setCurrentIndex(-1);  // no warehouse is needed
    addGoods(w, [&](GoodsCatalogWindow* picker) { doubleClickCode(picker->grid(), QStringLiteral("BG13000004")); });
    ASSERT_EQ(w->grid().rows(), 2);
    EXPECT_TRUE(type(w, 1, 5, QStringLiteral("1")));
    EXPECT_TRUE(type(w, 1, 6, QStringLiteral("3")));
    addGoods(w, [&](GoodsCatalogWindow* picker) {
        // The text answer 2 is queued for the prompt that the package double-click raises.
        driver.textAnswers = {QStringLiteral("2")};
        doubleClickCode(picker->grid(), QStringLiteral("13000009"));
    });
    // 2 packages: 4 签字笔 join the line at its price of 3, the others are new.
    EXPECT_EQ(lines(w, 9), (QStringList{"1|BG13000004|签字笔|0.5mm 黑色|支|5|3|15|日常办公",
                                       "2|BG13000005|订书机|12号|个|2|18|36|",
                                       "3|13000008|A4复印纸|70g 500张|包|1|22.8|22.8|"}));
    // The 签字笔 line grows from 1 to 1 + 2 × 2 = 5 at 3, giving 15. The total is 15 + 36 + 22.8 =
    // 73.8.
    EXPECT_EQ(w->statusPane(2), QStringLiteral("金额：73.8"));
}

TEST_F(StockEntryTest, ThePartyKindComesFromThePickNotTheMenu)
{
    StockEntryWindow* first = open(K::OtherIssue);
    // Two windows of one kind are open at once, to show that a pick fills only the window that
    // asked for it.
    StockEntryWindow* second = open(K::OtherIssue);
    ASSERT_TRUE(first && second);
    const QString keeper = scalar(QStringLiteral("SELECT 名称 FROM 员工信息 WHERE 编号 = '1000002'"));

    // The receiver menu's 内部人员 action opens the staff picker.
    first->receiverMenu()->findChild<QAction*>(QStringLiteral("内部人员"))->trigger();
    auto* staff = qobject_cast<StaffWindow*>(rt.findWindow(QStringLiteral("StaffWindow")));
    ASSERT_NE(staff, nullptr);
    staff->activated();
    int row = -1;
    for (int r = 1; r < staff->grid().rows(); ++r)
        if (staff->grid().textMatrix(r, 2) == keeper)
            row = r;
    ASSERT_GT(row, 0);
    // The row is found by the keeper's name as read from 员工信息 in column 2, and double-clicked
    // there.
    gridtest::doubleClick(staff->grid().widget()->viewport(), gridtest::cellCenter(staff->grid(), row, 2));
    ProcessEvents();
    EXPECT_EQ(first->partyBox()->text(), keeper);
    EXPECT_EQ(first->partyCode(), QStringLiteral("1000002"));
    EXPECT_EQ(first->partyKind(), ReceiverKind::Employee);

    // 合作伙伴 chosen, the picker closed without a choice: still the employee.
    first->receiverMenu()->findChild<QAction*>(QStringLiteral("合作伙伴"))->trigger();
    WindowBase* partners = rt.findWindow(QStringLiteral("PartnerWindow"));
    ASSERT_NE(partners, nullptr);
    partners->close();
    ProcessEvents();
    EXPECT_EQ(first->partyKind(), ReceiverKind::Employee);
    // The window's draft keeps the employee's code and kind as well.
    EXPECT_EQ(first->draft().party, QStringLiteral("1000002"));
    EXPECT_EQ(first->draft().partyKind, ReceiverKind::Employee);

    // A partner picked in the second window stays there.
    second->receiverMenu()->findChild<QAction*>(QStringLiteral("合作伙伴"))->trigger();
    pickPartner();
    EXPECT_EQ(second->partyCode(), QStringLiteral("150004"));
    EXPECT_EQ(second->partyKind(), ReceiverKind::Partner);
    EXPECT_EQ(first->partyCode(), QStringLiteral("1000002"));
    EXPECT_EQ(first->partyKind(), ReceiverKind::Employee);
}

TEST_F(StockEntryTest, TwoWindowsOfOneKindKeepTheirOwnLines)
{
    StockEntryWindow* first = open(K::LossReport);
    StockEntryWindow* second = open(K::LossReport);
    ASSERT_TRUE(first && second);
    addGoods(first, [&](GoodsCatalogWindow* picker) {
        doubleClickCode(picker->grid(), QStringLiteral("13000006"));
        doubleClickRow(picker->grid(), 1);
    });
    EXPECT_EQ(first->grid().rows(), 2);
    EXPECT_EQ(second->grid().rows(), 1);
    // Each opening draws its own number.
    EXPECT_NE(ctl<QLineEdit>(first, "Edit_单号")->text(), ctl<QLineEdit>(second, "Edit_单号")->text());
}

TEST_F(StockEntryTest, APreloadFillsOneOpeningOnly)
{
    // Two stored documents: their lines merge per goods item, batch and note.
    storeIssueDocument(QStringLiteral("XSD260301001"), QVariant(), QStringLiteral("150004"));
    storeIssueDocument(QStringLiteral("XSD260301002"), QStringLiteral("1000002"), QVariant());
    run(QStringLiteral("INSERT INTO 库房明细(店面编号,仓库编号,单据编号,商品编号,数量,单价,摘要,状态,单据类型,发票号) "
                       "VALUES('20001','80001','XSD260301002','BG13000004',-4,2.4,'样品',0,9,'A-02')"));
    // The hand-over names a kind and the documents to preload; only an opening of that kind takes
    // them.
    rt.handOver<DocumentHandOver>().preloadKind = KindCode(K::SalesIssue);
    rt.handOver<DocumentHandOver>().preloadDocuments = {QStringLiteral("XSD260301001"), QStringLiteral("XSD260301002")};
    StockEntryWindow* w = open(K::SalesIssue);
    ASSERT_NE(w, nullptr);
    // Stored as -5, -5 and -4, the quantities show positive. The two A-01 lines merge to 10 at 2.3
    // (23), A-02 stays 4 at 2.4 (9.6), and the total is 32.6.
    EXPECT_EQ(lines(w, 11), (QStringList{"1|BG13000004|签字笔|0.5mm 黑色|支|10|2.3|23|A-01|样品|120",
                                        "2|BG13000004|签字笔|0.5mm 黑色|支|4|2.4|9.6|A-02|样品|80"}));
    // Column 10 holds the batch stock but is shown with zero width.
    EXPECT_EQ(w->grid().colWidth(10), 0);
    EXPECT_EQ(w->statusPane(2), QStringLiteral("金额：32.6"));
    // The opening that used the preload empties the list.
    EXPECT_TRUE(rt.handOver<DocumentHandOver>().preloadDocuments.isEmpty());
    // Other kinds and the next opening are blank.
    EXPECT_EQ(open(K::OtherIssue)->grid().rows(), 1);
    EXPECT_EQ(open(K::SalesIssue)->grid().rows(), 1);
    // A pre-fill for another kind waits for that kind.
    rt.handOver<DocumentHandOver>().preloadKind = KindCode(K::MaterialIssue);
    rt.handOver<DocumentHandOver>().preloadDocuments = {QStringLiteral("XSD260301001")};
    EXPECT_EQ(open(K::SalesIssue)->grid().rows(), 1);
    // MaterialIssue takes the waiting preload: one document gives one line under the header row.
    EXPECT_EQ(open(K::MaterialIssue)->grid().rows(), 2);
}

TEST_F(StockEntryTest, ASourceDocumentReplacesTheLinesAndNamesTheParty)
{
    storeIssueDocument(QStringLiteral("XSD260301001"), QVariant(), QStringLiteral("150004"));
    storeIssueDocument(QStringLiteral("XSD260301002"), QStringLiteral("1000002"), QVariant());
    // The second document's line becomes -3, so looking it up shows quantity 3.
    run(QStringLiteral("UPDATE 库房明细 SET 数量 = -3 WHERE 单据编号 = 'XSD260301002'"));
    const QString keeper = scalar(QStringLiteral("SELECT 名称 FROM 员工信息 WHERE 编号 = '1000002'"));

    struct Case {
        K kind;
        const char* party;
        QStringList first;
    };
    // The SalesReturn grid has fewer columns, so its line ends at the note 样品 even though 11 are
    // requested.
    const Case cases[] = {
        {K::PurchaseReturn, "Edit_供货方", {"1|BG13000004|签字笔|0.5mm 黑色|支|5|2.3|11.5|A-01|样品|120"}},
        {K::SalesReturn, "Edit_退货方", {"1|BG13000004|签字笔|0.5mm 黑色|支|5|2.3|11.5|样品"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KindCode(c.kind));
        StockEntryWindow* w = open(c.kind);
        ASSERT_NE(w, nullptr);
        QLineEdit* original = ctl<QLineEdit>(w, "Edit_原单号");
        original->setText(QStringLiteral("XSD260301001"));
        // Tab leaves the field without looking anything up.
        QTest::keyClick(original, Qt::Key_Tab);
        EXPECT_EQ(w->grid().rows(), 1);  // only Enter looks up
        QTest::keyClick(original, Qt::Key_Return);
        EXPECT_EQ(lines(w, 11), c.first);
        // Document 001 names partner 150004, shown here by name.
        EXPECT_EQ(ctl<QLineEdit>(w, c.party)->text(), QStringLiteral("北方商贸"));
        EXPECT_EQ(w->partyKind(), ReceiverKind::Partner);
        EXPECT_EQ(w->statusPane(2), QStringLiteral("金额：11.5"));

        // The next look-up replaces the lines and the party.
        original->setText(QStringLiteral("XSD260301002"));
        QTest::keyClick(original, Qt::Key_Return);
        EXPECT_EQ(w->grid().rows(), 2);
        EXPECT_EQ(w->grid().textMatrix(1, 5), QStringLiteral("3"));
        // Document 002 names employee 1000002 instead, so code, name and kind all switch.
        EXPECT_EQ(w->partyCode(), QStringLiteral("1000002"));
        EXPECT_EQ(w->partyBox()->text(), keeper);
        EXPECT_EQ(w->partyKind(), ReceiverKind::Employee);

        // An unknown number leaves no lines and keeps the party and warehouse.
        original->setText(QStringLiteral("无此单"));
        QTest::keyClick(original, Qt::Key_Return);
        EXPECT_EQ(w->grid().rows(), 1);
        EXPECT_EQ(w->partyCode(), QStringLiteral("1000002"));
        EXPECT_EQ(ctl<QComboBox>(w, "CB_仓库")->currentData().toInt(), 80001);
        EXPECT_EQ(w->statusPane(1), QStringLiteral("数量：0"));
    }
}

TEST_F(StockEntryTest, AQuantityLookedUpIsHeldToTheStockOfItsBatch)
{
    storeIssueDocument(QStringLiteral("XSD260301001"), QVariant(), QStringLiteral("150004"));
    StockEntryWindow* w = open(K::PurchaseReturn);
    ASSERT_NE(w, nullptr);
    QLineEdit* original = ctl<QLineEdit>(w, "Edit_原单号");
    original->setText(QStringLiteral("XSD260301001"));
    QTest::keyClick(original, Qt::Key_Return);
    // 500 is typed against batch A-01's stock of 120: one warning, and the cell is set to 120.
    driver.answerMessages({IDOK});
    EXPECT_TRUE(type(w, 1, 5, QStringLiteral("500")));
    EXPECT_EQ(w->grid().textMatrix(1, 5), QStringLiteral("120"));
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("现有库存不足,系统将自动设置成现有数量!")});
}

TEST_F(StockEntryTest, EachKindPrintsItsLinesUnderItsTitle)
{
    std::vector<ReportObject> shown;
    // Each report is captured instead of being shown; the previous handler is restored at the end.
    const ReportObject::PreviewHandler old = ReportObject::SetPreviewHandler([&](ReportObject& r) { shown.push_back(r); });
    struct Case {
        K kind;
        int method;  // the CB_方式 entry chosen, -1 none
        const char* title;
    };
    // Index -1 leaves 方式 unset. OtherReceipt then prints with an empty title, while OtherIssue
    // with entry 0 prints 领用出库.
    const Case cases[] = {
        {K::OtherReceipt, -1, ""},        {K::OtherIssue, 0, "领用出库"}, {K::SalesIssue, -1, "销售单"},
        {K::ProductionReceipt, -1, "生产入库单"}, {K::LossReport, -1, "报损单"},
    };
    for (const Case& c : cases) {
        StockEntryWindow* w = open(c.kind);
        ASSERT_NE(w, nullptr);
        ctl<QComboBox>(w, "CB_方式")->setCurrentIndex(c.method);
        w->grid().addItem(QStringLiteral("1\t13000006\t无线鼠标\tM185\t个\t2\t79\t158"));
        press(w, "Button_打印");
        ASSERT_EQ(shown.size(), 1u) << c.title;
        EXPECT_EQ(shown[0].title(), QString::fromUtf8(c.title));
        EXPECT_EQ(shown[0].recordCount(), 1);
        shown.clear();
    }

    // The purchase receipt and the sales return print their templates.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Reports")));
    // One fixture template is copied under both names, cg.grf and XT.grf, into the home Reports
    // folder.
    const QString fixture = QStringLiteral(WB_SOURCE_DIR "/tests/platform/report/fixtures/receipt.grf");
    for (const char* name : {"cg.grf", "XT.grf"})
        ASSERT_TRUE(QFile::copy(fixture, home + QStringLiteral("/Reports/") + QString::fromUtf8(name)));
    const std::pair<K, QStringList> templates[] = {
        {K::PurchaseReceipt, {"收　货　单", "华东五金有限公司"}},
        {K::SalesReturn, {"销售退货单", "北方商贸"}},
    };
    for (const auto& [kind, texts] : templates) {
        StockEntryWindow* w = open(kind);
        ASSERT_NE(w, nullptr);
        w->partyBox()->setText(texts[1]);
        w->grid().addItem(QStringLiteral("1\t13000006\t无线鼠标\tM185\t个\t2\t79\t158"));
        press(w, "Button_打印");
        ASSERT_EQ(shown.size(), 1u);
        const ReportObject& r = shown[0];
        // Parameters 1 to 5 are the template title, the drawn number, the fixed clock's date, the
        // party text set above, and the company name.
        EXPECT_EQ(r.parameter(QStringLiteral("参数1")), texts[0]);
        EXPECT_EQ(r.parameter(QStringLiteral("参数2")), ctl<QLineEdit>(w, "Edit_单号")->text());
        EXPECT_EQ(r.parameter(QStringLiteral("参数3")), QStringLiteral("2026-03-09"));
        EXPECT_EQ(r.parameter(QStringLiteral("参数4")), texts[1]);
        EXPECT_EQ(r.parameter(QStringLiteral("参数5")), gCurrentUser.Company.name);
        EXPECT_EQ(r.recordCount(), 1);
        shown.clear();
    }
    ReportObject::SetPreviewHandler(old);
}

TEST_F(StockEntryTest, EveryKindSavesAndMovesTheStock)
{
    // Warehouse 80002 is the receiving side for Transfer and GoodsCollection.
    run(QStringLiteral("INSERT INTO 仓库信息(编号,名称) VALUES('80002','分仓库')"));
    for (K kind : kEntryKinds) {
        const DocumentKindInfo& info = DocumentKindInfoOf(kind);
        SCOPED_TRACE(info.windowName);
        // Read before each kind. Receipts add 13000006 to 80001, issues take BG13000004 batch A-01
        // from it, and two-warehouse kinds also add that batch to 80002.
        const double receiptBefore = stock("80001", "13000006");
        const double issueBefore = stock("80001", "BG13000004", "A-01");
        const double targetBefore = stock("80002", "BG13000004", "A-01");
        StockEntryWindow* w = open(kind);
        ASSERT_NE(w, nullptr);
        const QPointer<WindowBase> guard(w);
        const QString number = ctl<QLineEdit>(w, "Edit_单号")->text();
        const bool issue = info.style == LineStyle::Issue;
        // Issue kinds choose a batch row after the goods; receipts choose the goods only.
        addGoods(w, [&](GoodsCatalogWindow* picker) {
            doubleClickCode(picker->grid(), QString::fromUtf8(issue ? "BG13000004" : "13000006"));
            if (issue)
                doubleClickRow(picker->grid(), 1);
        });
        ASSERT_TRUE(type(w, 1, 5, QStringLiteral("2")));
        // Each kind gets the party it needs: the supplier combo, the supplier picker, or the
        // receiver menu's partner. OtherReceipt and OtherIssue also get 方式 entry 0.
        if (kind == K::OtherReceipt) {
            QComboBox* supplier = ctl<QComboBox>(w, "CB_供应商");
            supplier->setCurrentIndex(supplier->findData(150004));
        }
        if (kind == K::OtherReceipt || kind == K::OtherIssue)
            ctl<QComboBox>(w, "CB_方式")->setCurrentIndex(0);
        if (kind == K::PurchaseReceipt) {
            press(w, "Button_选择供应商");
            pickPartner();
        }
        if (w->receiverMenu()) {
            w->receiverMenu()->findChild<QAction*>(QStringLiteral("合作伙伴"))->trigger();
            pickPartner();
        }
        const bool twoWarehouses = kind == K::Transfer || kind == K::GoodsCollection;
        if (twoWarehouses) {
            QComboBox* target = ctl<QComboBox>(w, "CB_收货仓");
            target->setCurrentIndex(target->findData(80002));
        }
        driver.answerMessages({IDYES, IDOK});
        press(w, "Button_保存");
        EXPECT_TRUE(!guard || guard->isClosed()) << driver.messageTexts().join(QLatin1Char('/')).toStdString();
        // A saved header carries 状态 1.
        EXPECT_EQ(scalar(QStringLiteral("SELECT 状态 FROM 库单信息 WHERE 编号 = ?"), {number}), QStringLiteral("1"));
        // Receipts raise 13000006 by 2. Issues lower A-01 by 2, and raise 80002 by 2 only for the
        // two-warehouse kinds.
        if (!issue) {
            EXPECT_EQ(stock("80001", "13000006"), receiptBefore + 2);
        } else {
            EXPECT_EQ(stock("80001", "BG13000004", "A-01"), issueBefore - 2);
            EXPECT_EQ(stock("80002", "BG13000004", "A-01"), targetBefore + (twoWarehouses ? 2 : 0));
        }
        driver.messages.clear();
    }
}

// A typed figure is read one way from the cell to the posting: the cell
// takes the figure as the save stores it, and the window's 金额, its total,
// 记账 and the print are what the save stores and posts; what the save
// refuses is refused as it is typed, in the save's words, and the typed
// text stays in the cell's editor, selected, for correction; and a figure
// past what the engine keeps is refused in words naming the largest, never
// rounded. Each case one receipt of 无线鼠标, read back from the window and
// from the database.
TEST_F(StockEntryTest, ATypedFigureMeansOneThingInTheWindowTheSaveAndTheStock)
{
    const bool postgres = isPostgres();
    // The refusal ends by naming the largest figure of the database engine in use.
    const QString tooLarge = postgres ? QStringLiteral("太大，数据库能保存的数量、单价和金额最大为999999999999999.9999！")
                                      : QStringLiteral("太大，嵌入式数据库（SQLite）能准确保存的数量、单价和金额最大为"
                                                       "99999999999.9999！");
    struct Case {
        const char* name;
        const char* quantity;
        const char* price;
        const char* cash;
        // The words at entry, after "第1行“无线鼠标”的" (the largest named
        // after a text without "！"), or none; 数量 is refused as it is
        // typed, anything else as the price is.
        const char* refused;
        const char* shown;   // 金额 on the screen and in the status bar
        const char* booked;  // 记账
        const char* stored;  // 数量|单价|现付金额|记账 of the document read back
    };
    // Worked figures: 7 × 1234567890.1235 is stored as 8641975230.8645 but shown to cents as
    // 8641975230.86. 1.00005 keeps four places as 1.0001, and 1.0001 × 1.0001 books 1.0002.
    // 0.00004 is zero at four places and refused. In the minus case, cash −5 is stored as 0.
    std::vector<Case> cases = {
        {"spaces of an input method", "\u3000" "12\u3000", "2.5", "", nullptr, "30", "30", "12|2.5|0|30"},
        {"the minus sign", "3", "\u2212" "5", "\u2212" "5", nullptr, "-15", "-15", "3|-5|0|-15"},
        {"rounded once", "7", "1234567890.1235", "", nullptr, "8641975230.86", "8641975230.8645",
         "7|1234567890.1235|0|8641975230.8645"},
        {"five places", "1.00005", "1.00005", "", nullptr, "1", "1.0002", "1.0001|1.0001|0|1.0002"},
        {"nothing at four places", "0.00004", "2", "", "数量“0.00004”无效：数量必须是大于0的数字！", nullptr, nullptr,
         nullptr},
        {"a word", "inf", "2", "", "数量“inf”无效：数量必须是大于0的数字！", nullptr, nullptr, nullptr},
        {"an exponent", "1e2", "+2.50", "", nullptr, "250", "250", "100|2.5|0|250"},
        {"a plus sign", "+3", "1e2", "", nullptr, "300", "300", "3|100|0|300"},
        {"letters after the digits", "12abc", "2", "", "数量“12abc”无效：数量必须是大于0的数字！", nullptr, nullptr,
         nullptr},
        {"full-width digits", "2", "１２", "", nullptr, "24", "24", "2|12|0|24"},
        {"the largest the embedded database keeps", "1", "99999999999.9999", "", nullptr, "100000000000",
         "99999999999.9999", "1|99999999999.9999|0|99999999999.9999"},
    };
    // On PostgreSQL, a price of 10^11 passes, 10^15 is refused, and 10^13 × 10^11 = 10^24 is
    // refused as an amount. On SQLite, a price of 10^11 is refused, and 100000 × 1000000 = 10^11
    // is refused as an amount.
    if (postgres) {
        cases.push_back({"past the embedded database", "1", "100000000000", "", nullptr, "100000000000",
                         "100000000000", "1|100000000000|0|100000000000"});
        cases.push_back({"past the server", "1", "1000000000000000", "", "单价“1000000000000000”", nullptr, nullptr,
                         nullptr});
        cases.push_back({"an amount past the server", "10000000000000", "100000000000", "",
                         "金额“1000000000000000000000000”", nullptr, nullptr, nullptr});
    } else {
        cases.push_back({"past the embedded database", "1", "100000000000", "", "单价“100000000000”", nullptr,
                         nullptr, nullptr});
        cases.push_back({"an amount past the embedded database", "100000", "1000000", "", "金额“100000000000”",
                         nullptr, nullptr, nullptr});
    }
    std::vector<ReportObject> printed;
    const ReportObject::PreviewHandler previewer =
        ReportObject::SetPreviewHandler([&](ReportObject& r) { printed.push_back(r); });
    // n names batches F1, F2 and so on. It advances for every case, refused ones included.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StockEntryWindow* w = open(K::OtherReceipt);
        ASSERT_NE(w, nullptr);
        const QPointer<WindowBase> guard(w);
        const QString number = ctl<QLineEdit>(w, "Edit_单号")->text();
        // A batch of its own (the receipt's 发票号), new, so that each case
        // posts only its own line.
        const QString batch = QStringLiteral("F%1").arg(++n);
        ctl<QLineEdit>(w, "Edit_发票号")->setText(batch);
        addGoods(w, [&](GoodsCatalogWindow* picker) { doubleClickCode(picker->grid(), QStringLiteral("13000006")); });
        GridObject& g = w->grid();
        const QString quantity = QString::fromUtf8(c.quantity);
        const QString price = QString::fromUtf8(c.price);
        const QString refused = c.refused ? QString::fromUtf8(c.refused) : QString();
        // A refused 数量 ends the case before the price is typed; any other refusal comes from
        // typing the price.
        const bool quantityRefused = refused.startsWith(QStringLiteral("数量"));
        // The cells' contents before typing, compared again after a refusal.
        const QString heldQuantity = g.textMatrix(1, LineCol::Quantity);
        const QString heldPrice = g.textMatrix(1, LineCol::Price);
        // Only a refused case shows a message at entry; its OK is queued before typing.
        if (c.refused)
            driver.answerMessages({IDOK});
        ASSERT_TRUE(gridtest::typeCell(g, 1, LineCol::Quantity, quantity));
        if (!quantityRefused) {
            ASSERT_TRUE(gridtest::typeCell(g, 1, LineCol::Price, price));
        }
        if (c.refused) {
            // The row prefix plus the case's words. The engine's largest-figure suffix is added
            // only when the words do not end in ！.
            const QString words =
                QStringLiteral("第1行“无线鼠标”的") + refused + (refused.endsWith(u'！') ? QString() : tooLarge);
            EXPECT_EQ(driver.messageTexts(), QStringList{words});
            // The refused cell keeps what it held, and its editor the typed
            // text, selected, with the focus; Esc gives it up.
            EXPECT_EQ(g.textMatrix(1, LineCol::Quantity), quantityRefused ? heldQuantity : quantity);
            EXPECT_EQ(g.textMatrix(1, LineCol::Price), heldPrice);
            ProcessEvents();
            QLineEdit* editor = nullptr;
            // The open cell editor is the visible QLineEdit under the viewport; the last visible
            // one found is kept.
            for (QLineEdit* e : g.widget()->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible())
                    editor = e;
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->window()->focusWidget(), editor);
            EXPECT_EQ(g.col(), quantityRefused ? LineCol::Quantity : LineCol::Price);
            EXPECT_EQ(editor->text(), quantityRefused ? quantity : price);
            EXPECT_EQ(editor->selectedText(), editor->text());
            gridtest::key(editor, Qt::Key_Escape);
            ProcessEvents();
            EXPECT_EQ(g.textMatrix(1, LineCol::Quantity), quantityRefused ? heldQuantity : quantity);
            driver.messages.clear();
            w->close();
            ProcessEvents();
            // A refused case ends here, without saving.
            continue;
        }
        // Split into 数量, 单价, 现付金额 and 记账 as read back.
        const QStringList expected = QString::fromUtf8(c.stored).split(QLatin1Char('|'));
        // The cells hold the figures stored, and the print reads them.
        EXPECT_EQ(g.textMatrix(1, LineCol::Quantity), expected[0]);
        EXPECT_EQ(g.textMatrix(1, LineCol::Price), expected[1]);
        press(w, "Button_打印");
        ASSERT_EQ(printed.size(), 1u);
        // The print's first record carries the same quantity text as the cell.
        EXPECT_EQ(printed[0].recordValue(0, QStringLiteral("数量")).toString(), expected[0]);
        printed.clear();
        ctl<QLineEdit>(w, "Edit_现金付款")->setText(QString::fromUtf8(c.cash));
        EXPECT_EQ(g.textDisplay(1, LineCol::Amount), QString::fromUtf8(c.shown));
        EXPECT_EQ(w->statusPane(2), QStringLiteral("金额：") + QString::fromUtf8(c.shown));
        EXPECT_EQ(ctl<QLineEdit>(w, "Edit_记账")->text(), QString::fromUtf8(c.booked));
        QComboBox* supplier = ctl<QComboBox>(w, "CB_供应商");
        supplier->setCurrentIndex(supplier->findData(150004));
        ctl<QComboBox>(w, "CB_方式")->setCurrentIndex(0);
        driver.answerMessages({IDYES, IDOK});
        press(w, "Button_保存");
        EXPECT_TRUE(!guard || guard->isClosed()) << driver.messageTexts().join(QLatin1Char('/')).toStdString();
        driver.messages.clear();
        // Line, header and the batch's stock row are joined on goods and 发票号. Each value is read
        // through decimal(), with a null shown as <null>.
        RecordsetObject rs;
        rs.setActiveConnection(db);
        ASSERT_TRUE(rs.open(QStringLiteral("SELECT d.数量, d.单价, h.现付金额, h.记账, s.数量, s.单价 FROM 库房明细 d "
                                           "JOIN 库单信息 h ON h.编号 = d.单据编号 "
                                           "JOIN 库存信息 s ON s.商品编号 = d.商品编号 AND s.发票号 = d.发票号 "
                                           "WHERE h.编号 = ?"),
                            {number}));
        ASSERT_TRUE(rs.hasRow());
        QStringList stored;
        for (int i = 0; i < 6; ++i)
            stored << (rs.decimal(i) ? rs.decimal(i)->toText() : QStringLiteral("<null>"));
        // The new batch holds the line as stored.
        EXPECT_EQ(stored, expected + expected.mid(0, 2));
    }
    ReportObject::SetPreviewHandler(previewer);

    // 库存状况 shows the batch of 7 × 1234567890.1235 (F3) with the cents the
    // entry window showed for its line.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Reports")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WB_SOURCE_DIR "/Reports/Stock_I.grf"),
                            home + QStringLiteral("/Reports/Stock_I.grf")));
    auto* status = qobject_cast<StockStatusWindow*>(rt.openWindow(QStringLiteral("StockStatusWindow")));
    ASSERT_NE(status, nullptr);
    ReportObject& report = status->report();
    // F3 is the third case, rounded once, since n advances for every case in order.
    int record = -1;
    for (int i = 0; i < report.recordCount(); ++i)
        if (report.recordValue(i, QStringLiteral("物品编号")).toString() == u"13000006"
            && report.recordValue(i, QStringLiteral("发票号")).toString() == u"F3")
            record = i;
    ASSERT_GE(record, 0);
    QStringList amounts;
    for (const ReportColumn& column : report.definition().detail.columns)
        if (column.field == u"金额")
            amounts << report.cellText(record, column);
    EXPECT_EQ(amounts, QStringList{QStringLiteral("8,641,975,230.86")});
    status->close();
}

// A receipt that would carry a batch past what the engine keeps is refused
// in words, and nothing of it is stored; the batch stays as it was.
TEST_F(StockEntryTest, AReceiptThatWouldCarryABatchPastTheLargestFigureIsRefused)
{
    const bool postgres = isPostgres();
    // Nine receipts fill the batch to 9 × 10^10 (SQLite) or 9 × 10^14; the
    // tenth would reach 10^11 or 10^15, one ten-thousandth past the largest.
    const QString each = postgres ? QStringLiteral("100000000000000") : QStringLiteral("10000000000");
    // The batch with an empty 发票号 is seeded at 9 × each, computed with Decimal so the text is
    // exact.
    run(QStringLiteral("INSERT INTO 库存信息(公司编号,仓库编号,商品编号,发票号,数量,单价) VALUES('20001','80001','13000008','',?,0)"),
        {(Decimal::fromText(each).value() * Decimal::fromUnits(9, 0)).toText()});
    StockEntryWindow* w = open(K::OtherReceipt);
    ASSERT_NE(w, nullptr);
    const QPointer<WindowBase> guard(w);
    addGoods(w, [&](GoodsCatalogWindow* picker) { doubleClickCode(picker->grid(), QStringLiteral("13000008")); });
    // Price 0 keeps the amount at 0, so the quantity is the figure that grows past the limit.
    ASSERT_TRUE(gridtest::typeCell(w->grid(), 1, LineCol::Price, QStringLiteral("0")));
    ASSERT_TRUE(gridtest::typeCell(w->grid(), 1, LineCol::Quantity, each));
    QComboBox* supplier = ctl<QComboBox>(w, "CB_供应商");
    supplier->setCurrentIndex(supplier->findData(150004));
    ctl<QComboBox>(w, "CB_方式")->setCurrentIndex(0);
    const int before = count(QStringLiteral("SELECT COUNT(*) AS n FROM 库单信息"));
    driver.answerMessages({IDYES, IDOK});
    press(w, "Button_保存");
    // The confirmation first, then the refusal.
    ASSERT_EQ(driver.messageTexts().size(), 2);
    EXPECT_TRUE(driver.messageTexts()[1].contains(QStringLiteral("入库后库存数量或金额太大，")))
        << driver.messageTexts()[1].toStdString();
    EXPECT_FALSE(!guard || guard->isClosed());
    // No header was added, and the batch still holds 9 × each.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 库单信息")), before);
    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 数量 FROM 库存信息 WHERE 商品编号 = '13000008'")));
    EXPECT_EQ(rs.decimal(0)->toText(), (Decimal::fromText(each).value() * Decimal::fromUnits(9, 0)).toText());
}

// Under an open window the server restarts, then ends the session in the
// middle of a save, then stops and starts again: each save is stored, or
// said not to be in the program's own words with the typed lines kept, and
// the next press stores it. PostgreSQL, on a cluster of the test's own.
class StockEntryServerTest : public OnOwnPostgresCluster<StockEntryTest> {
protected:
    // A receipt of 2 无线鼠标, typed and not yet saved.
    StockEntryWindow* typedReceipt()
    {
        StockEntryWindow* w = open(K::OtherReceipt);
        if (!w)
            return nullptr;
        addGoods(w, [&](GoodsCatalogWindow* picker) { doubleClickCode(picker->grid(), QStringLiteral("13000006")); });
        EXPECT_TRUE(type(w, 1, 5, QStringLiteral("2")));
        QComboBox* supplier = ctl<QComboBox>(w, "CB_供应商");
        supplier->setCurrentIndex(supplier->findData(150004));
        ctl<QComboBox>(w, "CB_方式")->setCurrentIndex(0);
        return w;
    }
    // Presses 保存, says yes, and gives back the message that follows.
    QString save(StockEntryWindow* w)
    {
        driver.messages.clear();
        driver.answerMessages({IDYES, IDOK});
        press(w, "Button_保存");
        // value(1) is the message after the confirmation, or empty when fewer than two boxes were
        // shown.
        return driver.messageTexts().value(1);
    }
    // Only documents of 单据类型 1 are counted; each receipt stored here adds one.
    int documents() { return count(QStringLiteral("SELECT COUNT(*) AS n FROM 库单信息 WHERE 单据类型 = 1")); }
};

TEST_F(StockEntryServerTest, ASaveAfterTheServerWentAwayIsStoredOrSaidNotToBeAndStoredNextTime)
{
    const QString stored = QStringLiteral("入库单保存成功！");
    const double before = stock("80001", "13000006");
    const int documentsBefore = documents();

    // Restarted while the receipt was typed: the save opens a new session.
    StockEntryWindow* w = typedReceipt();
    ASSERT_NE(w, nullptr);
    QPointer<WindowBase> guard(w);
    // The server restarts between typing and saving, and the save must still store.
    ASSERT_TRUE(cluster().restartServer()) << cluster().error().toStdString();
    EXPECT_EQ(save(w), stored);
    EXPECT_TRUE(!guard || guard->isClosed());

    // The session ends in the middle of the save (once): the work is lost,
    // said so, and the window keeps what was typed.
    run(QStringLiteral("CREATE SEQUENCE 断线一次"));
    run(QStringLiteral("CREATE FUNCTION 断线一次() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                       "IF nextval('断线一次') = 1 THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF; "
                       "RETURN NEW; END $$"));
    run(QStringLiteral("CREATE TRIGGER 断线一次 BEFORE INSERT ON 库房明细 FOR EACH ROW EXECUTE FUNCTION 断线一次()"));
    w = typedReceipt();
    ASSERT_NE(w, nullptr);
    guard = w;
    // The lines captured before the lost save, to show the window keeps them.
    const QStringList typed = lines(w);
    QString message = save(w);
    EXPECT_TRUE(message.contains(kConnectionLostWorkMessage)) << message.toStdString();
    ASSERT_TRUE(guard && !guard->isClosed());
    EXPECT_EQ(lines(w), typed);
    // Still only the first receipt: nothing of the interrupted save is kept.
    EXPECT_EQ(documents(), documentsBefore + 1);
    EXPECT_EQ(save(w), stored);
    EXPECT_TRUE(!guard || guard->isClosed());

    // Stopped: the program's own message, with the server's words below it.
    w = typedReceipt();
    ASSERT_NE(w, nullptr);
    guard = w;
    const QStringList typedWhileDown = lines(w);
    // The server stops after the receipt is typed.
    ASSERT_TRUE(cluster().stopServer()) << cluster().error().toStdString();
    // The save's first look-up (the user's right, checked again) is what
    // finds the server gone; nothing is asked before it.
    driver.messages.clear();
    driver.answerMessages({IDOK});
    press(w, "Button_保存");
    ASSERT_EQ(driver.messageTexts().size(), 1) << driver.messageTexts().join(QStringLiteral(" | ")).toStdString();
    message = driver.messageTexts().constFirst();
    // The program's own message is followed by a blank line before the server's words.
    EXPECT_TRUE(message.contains(kServerUnreachableMessage + QStringLiteral("\r\n\r\n"))) << message.toStdString();
    ASSERT_TRUE(guard && !guard->isClosed());
    EXPECT_EQ(lines(w), typedWhileDown);
    ASSERT_TRUE(cluster().startServer()) << cluster().error().toStdString();
    EXPECT_EQ(save(w), stored);
    EXPECT_TRUE(!guard || guard->isClosed());

    // Three receipts of 2 each were stored, so the stock rose by 6.
    EXPECT_EQ(documents(), documentsBefore + 3);
    EXPECT_EQ(stock("80001", "13000006"), before + 6);
}

}  // namespace
