// A partner's history: the processed purchases or sales with the partner in
// the period, documents of a deleted handler kept, no warehouse permission
// applied; a document opens in its review window; a failed query reported.
#include "QueryWindowFixture.h"

#include <QHeaderView>

#include "approval/ApprovalHandOver.h"
#include "approval/ReviewOpeners.h"
#include "masterdata/MasterDataHandOver.h"
#include "queries/PartnerHistoryWindow.h"
#include "queries/QueryHandOver.h"

namespace {

// Stands in for a review window: keeps the number it was opened with.
class FakeReviewWindow : public WindowBase {
public:
    explicit FakeReviewWindow(const QString& name) : WindowBase(name) { adoptForm(new QWidget()); }
    QString number;

protected:
    void onCreate() override { number = handOver<ApprovalHandOver>().documentNumber; }
};

struct HistoryCase {
    const char* name;
    const char* partner;
    int mode;
    QList<QStringList> rows;  // 单据类型, 单据编号, 经手人, 发票号, 下单日期, 金额, 方式, 备注; sorted
};

}  // namespace

class PartnerHistoryTest : public QueryWindowTest {
protected:
    // Opens the history as the date dialog does and keeps it open: the
    // modal handler hands the window to check.
    void openHistory(const QString& partner, const QString& name, int mode,
                     const std::function<void(PartnerHistoryWindow*)>& check)
    {
        MasterDataHandOver& h = Runtime::instance().handOver<MasterDataHandOver>();
        h.partnerCode = partner;
        h.partnerName = name;
        h.partnerHistoryMode = PartnerHistoryMode(mode);
        QueryHandOver& period = Runtime::instance().handOver<QueryHandOver>();
        period.periodStart = QDate(2020, 6, 1);
        period.periodEnd = QDate(2020, 6, 30);
        driver.onModal(QStringLiteral("PartnerHistoryWindow"), [check](WindowBase* d) {
            check(qobject_cast<PartnerHistoryWindow*>(d));
            d->close();
        });
        Runtime::instance().openModal(QStringLiteral("PartnerHistoryWindow"));
        ProcessEvents();
    }
};

TEST_F(PartnerHistoryTest, PurchasesAndSalesWithThePartnerInThePeriod)
{
    const HistoryCase cases[] = {
        // Purchases and purchase returns; the waiting purchase and the
        // one of July left out; the return's handler was deleted.
        {"purchases", "150003", 0,
         {{"10", "QD5", "", "FP-QD5", "2020-06-15", "20", "方式10", "备注QD5"},
          {"7", "QD1", "仓管员", "FP-QD1", "2020-06-01", "150", "方式7", "备注QD1"}}},
        {"sales", "150004", 1, {{"9", "QD2", "admin", "FP-QD2", "2020-06-30", "30", "方式9", "备注QD2"}}},
        {"no sales with a supplier", "150003", 1, {}},
    };
    const QStringList headers = {"单据类型", "单据编号", "经手人", "发票号", "下单日期", "金额", "方式", "备注"};
    for (const HistoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        openHistory(QString::fromUtf8(c.partner), QStringLiteral("某伙伴"), c.mode, [&](PartnerHistoryWindow* w) {
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(gridRows(w->grid(), headers), c.rows);
            EXPECT_TRUE(w->grid().colHidden(0));
            EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("与[某伙伴]来往明细"));
        });
    }
    // The partner was handed for that history only.
    EXPECT_TRUE(Runtime::instance().handOver<MasterDataHandOver>().partnerCode.isEmpty());
    EXPECT_EQ(Runtime::instance().handOver<MasterDataHandOver>().partnerHistoryMode, PartnerHistoryMode::Purchases);
}

TEST_F(PartnerHistoryTest, ADocumentOpensInItsReviewWindowOnlyFromADataRow)
{
    for (const char* name : {"PurchaseReceiptReviewWindow", "PurchaseReturnReviewWindow"}) {
        const QString window = QString::fromUtf8(name);
        Runtime::instance().registerWindow(window, [window] { return new FakeReviewWindow(window); });
    }
    openHistory(QStringLiteral("150003"), QStringLiteral("华东五金有限公司"), 0, [this](PartnerHistoryWindow* w) {
        ASSERT_NE(w, nullptr);
        Runtime& rt = Runtime::instance();
        // No row chosen, or a double-click on the headings: nothing opens.
        w->grid().setRow(0);
        click(w, "Cbutton_查看单据");
        gridtest::doubleClick(w->grid().widget()->horizontalHeader()->viewport(), QPoint(10, 5));
        ProcessEvents();
        EXPECT_FALSE(rt.isOpen(QStringLiteral("PurchaseReceiptReviewWindow")));
        EXPECT_FALSE(rt.isOpen(QStringLiteral("PurchaseReturnReviewWindow")));

        w->grid().setRow(rowWith(w->grid(), 1, QStringLiteral("QD1")));
        click(w, "Cbutton_查看单据");
        auto* review = dynamic_cast<FakeReviewWindow*>(rt.findWindow(QStringLiteral("PurchaseReceiptReviewWindow")));
        ASSERT_NE(review, nullptr);
        EXPECT_EQ(review->number, QStringLiteral("QD1"));

        doubleClickRow(w->grid(), rowWith(w->grid(), 1, QStringLiteral("QD5")));
        review = dynamic_cast<FakeReviewWindow*>(rt.findWindow(QStringLiteral("PurchaseReturnReviewWindow")));
        ASSERT_NE(review, nullptr);
        EXPECT_EQ(review->number, QStringLiteral("QD5"));
    });
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(PartnerHistoryTest, AFailedQueryIsReportedWithTheDatabasesText)
{
    breakDocuments();
    driver.answerMessages({IDOK});
    openHistory(QStringLiteral("150003"), QStringLiteral("华东五金有限公司"), 0, [](PartnerHistoryWindow* w) {
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->grid().rows(), 1);
    });
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("程序出错了，出错信息：")));
    EXPECT_TRUE(driver.messages[0].text.contains(QStringLiteral("库单信息"))) << driver.messages[0].text.toStdString();
}
