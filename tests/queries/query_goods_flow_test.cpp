// The goods flow: the dialog checks that the item moved in the period in a
// warehouse the user may see and opens the report of its movements; opened
// for a partner it only collects the period; a failed query is reported.
#include "QueryWindowFixture.h"

#include "masterdata/MasterDataHandOver.h"
#include "platform/report/ReportTestTools.h"
#include "queries/GoodsFlowQueryWindow.h"
#include "queries/GoodsFlowWindow.h"
#include "queries/PartnerHistoryWindow.h"
#include "queries/QueryHandOver.h"

#include <QRegularExpression>

namespace {

struct FlowCase {
    const char* name;
    const char* goods;
    QDate from;
    QDate to;
    bool seeSecondWarehouse;
    // 数量, 单价, 方式, 操作时间, 仓库编号 of each row in order of entry;
    // empty: the no-movement message.
    QList<QStringList> rows;
    // What the report says they come to: received, issued, balance.
    QStringList totals;
};

}  // namespace

class GoodsFlowTest : public QueryWindowTest {
protected:
    // Opens the dialog as the goods catalogue does, sets the period and
    // presses 查询; the dialog stays open only when the query refused.
    void query(const QString& goods, const QDate& from, const QDate& to)
    {
        Runtime::instance().handOver<MasterDataHandOver>().goodsId = goods;
        driver.onModal(QStringLiteral("GoodsFlowQueryWindow"), [from, to](WindowBase* d) {
            d->control<QDateEdit>(QStringLiteral("Time_开始时间"))->setDate(from);
            d->control<QDateEdit>(QStringLiteral("Time_结束时间"))->setDate(to);
            d->control<QPushButton>(QStringLiteral("Button_查询"))->click();
            dialogStayed = !d->isClosed();
            if (dialogStayed)
                d->close();
        });
        Runtime::instance().openModal(QStringLiteral("GoodsFlowQueryWindow"));
        ProcessEvents();
    }
    static GoodsFlowWindow* flowWindow()
    {
        return qobject_cast<GoodsFlowWindow*>(Runtime::instance().findWindow(QStringLiteral("GoodsFlowWindow")));
    }
    inline static bool dialogStayed = false;
};

TEST_F(GoodsFlowTest, TheReportListsTheMovementsOfTheSeenWarehousesInTheirOrder)
{
    installGoodsFlowTemplate();
    const QDate first(2020, 6, 1);
    const QDate last(2020, 6, 30);
    const FlowCase cases[] = {
        // The transfer's receipt in 主仓库 only; the end day's sale at 23:30
        // is in; the waiting purchase is not.
        {"seen warehouse", "QG1", first, last, false,
         {{"10", "2", "方式7", "2020-06-01", "80001"},
          {"6", "2", "方式5", "2020-06-10", "80001"},
          {"4", "3", "方式9", "2020-06-30", "80001"}},
         {"16", "4", "12"}},
        {"moved only where not seen", "QG2", QDate(2020, 6, 20), QDate(2020, 6, 20), false, {}, {}},
        {"not moved in the period", "QG1", QDate(2020, 5, 1), QDate(2020, 5, 31), false, {}, {}},
        // Seeing both warehouses, the transfer shows its two lines: its
        // issue and its receipt leave the balance as it was.
        {"both warehouses", "QG1", first, last, true,
         {{"10", "2", "方式7", "2020-06-01", "80001"},
          {"6", "2", "方式5", "2020-06-10", "80002"},
          {"6", "2", "方式5", "2020-06-10", "80001"},
          {"4", "3", "方式9", "2020-06-30", "80001"}},
         {"16", "10", "6"}},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.seeSecondWarehouse)
            run(QStringLiteral("INSERT INTO 仓库查看权限(仓库编号,员工编号) VALUES('80002','1000001')"));
        if (c.rows.isEmpty())
            driver.answerMessages({IDOK});
        query(QString::fromUtf8(c.goods), c.from, c.to);
        GoodsFlowWindow* w = flowWindow();
        if (c.rows.isEmpty()) {
            EXPECT_TRUE(dialogStayed);
            EXPECT_EQ(w, nullptr);
            ASSERT_FALSE(driver.messages.empty());
            EXPECT_EQ(driver.messages.back().text, QStringLiteral("该物品在这时间段内没出入库记录"));
            continue;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(dialogStayed);
        ReportObject& r = w->report();
        QList<QStringList> rows;
        for (int i = 0; i < r.recordCount(); ++i) {
            QStringList row;
            for (const char* f : {"数量", "单价", "方式", "操作时间", "仓库编号"})
                row << VariantToText(r.recordValue(i, QString::fromUtf8(f)));
            rows << row;
            EXPECT_EQ(VariantToText(r.recordValue(i, QStringLiteral("名称"))), QStringLiteral("测试甲"));
        }
        // In order of entry; the two lines of one transfer in either order.
        for (int i = 1; i < rows.size(); ++i)
            EXPECT_LE(rows[i - 1][3], rows[i][3]);
        QList<QStringList> expected = c.rows;
        std::sort(rows.begin(), rows.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(r.parameter(QStringLiteral("参数")), QStringLiteral("2020-06-01 ～ 2020-06-30"));
        EXPECT_EQ((QStringList{r.parameter(QStringLiteral("入库合计")), r.parameter(QStringLiteral("出库合计")),
                               r.parameter(QStringLiteral("结存"))}),
                  c.totals);
        // Printed below the rows, in place of a sum of received and issued alike.
        const QString pdf = home + QStringLiteral("/流动明细.pdf");
        ASSERT_TRUE(r.exportPdf(pdf));
        const QString printed = PdfText(pdf).simplified();
        EXPECT_TRUE(printed.contains(QRegularExpression(
            QStringLiteral("入库合计：%1\\s+出库合计：%2\\s+结存：%3").arg(c.totals[0], c.totals[1], c.totals[2]))))
            << printed.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 = ?"),
                        {QStringLiteral("查看物品流动明细:测试甲")}),
                  c.seeSecondWarehouse ? 2 : 1);
        w->close();
        ProcessEvents();
    }
}

TEST_F(GoodsFlowTest, AFailedQueryIsReportedWithTheDatabasesTextNotAsNoMovement)
{
    breakDocuments();
    driver.answerMessages({IDOK});
    query(QStringLiteral("QG1"), QDate(2020, 6, 1), QDate(2020, 6, 30));
    EXPECT_TRUE(dialogStayed);
    EXPECT_EQ(flowWindow(), nullptr);
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("程序出错了，出错信息：")));
    EXPECT_TRUE(driver.messages[0].text.contains(QStringLiteral("库单信息"))) << driver.messages[0].text.toStdString();
}

TEST_F(GoodsFlowTest, OpenedForAPartnerItOnlyCollectsThePeriod)
{
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        MasterDataHandOver& h = Runtime::instance().handOver<MasterDataHandOver>();
        h.partnerCode = QStringLiteral("150003");
        h.partnerName = QStringLiteral("华东五金有限公司");
        h.partnerHistoryMode = PartnerHistoryMode(mode);
        QString title;
        MasterDataHandOver handed;
        QueryHandOver period;
        driver.onModal(QStringLiteral("GoodsFlowQueryWindow"), [&title](WindowBase* d) {
            title = d->form()->windowTitle();
            d->control<QDateEdit>(QStringLiteral("Time_开始时间"))->setDate(QDate(2020, 6, 1));
            d->control<QDateEdit>(QStringLiteral("Time_结束时间"))->setDate(QDate(2020, 6, 30));
            d->control<QPushButton>(QStringLiteral("Button_查询"))->click();
            EXPECT_TRUE(d->isClosed());
        });
        driver.onModal(QStringLiteral("PartnerHistoryWindow"), [&handed, &period](WindowBase* d) {
            handed = d->handOver<MasterDataHandOver>();
            period = d->handOver<QueryHandOver>();
            d->close();
        });
        Runtime::instance().openModal(QStringLiteral("GoodsFlowQueryWindow"));
        ProcessEvents();
        EXPECT_EQ(title, QStringLiteral("进货日期"));
        EXPECT_EQ(handed.partnerCode, QStringLiteral("150003"));
        EXPECT_EQ(handed.partnerHistoryMode, PartnerHistoryMode(mode));
        EXPECT_EQ(period.periodStart, QDate(2020, 6, 1));
        EXPECT_EQ(period.periodEnd, QDate(2020, 6, 30));
        EXPECT_EQ(flowWindow(), nullptr);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 LIKE ?"),
                        {QStringLiteral("查看物品流动明细%")}),
                  0);
    }
    // Afterwards the dialog is a plain goods flow again.
    EXPECT_TRUE(Runtime::instance().handOver<MasterDataHandOver>().partnerCode.isEmpty());
}
