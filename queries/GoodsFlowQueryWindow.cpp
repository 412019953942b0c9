/*
 * Asks for a period, then goes on in one of two ways. With a goods item it checks that the item
 * moved in the period and opens GoodsFlowWindow. With a partner it opens PartnerHistoryWindow.
 * forPartner decides which, from whether partnerCode is filled. onDestroy clears the goods and
 * partner fields of the hand-over, so anything the next window needs must be copied before close()
 * and written back afterwards.
 */
#include "queries/GoodsFlowQueryWindow.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "masterdata/MasterDataHandOver.h"
#include "queries/QueryData.h"
#include "queries/QueryHandOver.h"

WB_REGISTER_WINDOW(GoodsFlowQueryWindow);

GoodsFlowQueryWindow::GoodsFlowQueryWindow() : WindowBase(QStringLiteral("GoodsFlowQueryWindow"))
{
    setupForm(ui);
}

void GoodsFlowQueryWindow::onCreate()
{
    const QDate today = Runtime::instance().today();
    ui.Time_开始时间->setDate(QDate(today.year(), today.month(), 1));
    ui.Time_结束时间->setDate(today);
    // Purchases and sales alike ask for the dates of the dealings.
    if (forPartner())
        form()->setWindowTitle(QStringLiteral("进货日期"));
    connect(ui.Button_查询, &QPushButton::clicked, this, [this] { QueryGoodsFlow(); });
    connect(ui.Button_关闭, &QPushButton::clicked, this, [this] { close(); });
}

void GoodsFlowQueryWindow::onDestroy()
{
    // The next opening is a plain goods flow unless its opener says more.
    MasterDataHandOver& next = Runtime::instance().handOver<MasterDataHandOver>();
    // partnerHistoryMode is not cleared here. OpenPartnerHistory copies it over explicitly.
    next.goodsId.clear();
    next.partnerCode.clear();
    next.partnerName.clear();
}

void GoodsFlowQueryWindow::QueryGoodsFlow()
{
    const QDate start = ui.Time_开始时间->date();
    const QDate end = ui.Time_结束时间->date();
    if (forPartner()) {
        OpenPartnerHistory(start, end);
        return;
    }
    Runtime& rt = Runtime::instance();
    const QString goods = handOver<MasterDataHandOver>().goodsId;
    // The lookup has three outcomes: failed (the error is shown), none (a message), or found,
    // whose text goes into the log.
    const Lookup<QString> moved = ProbeGoodsFlow(gConnection, goods, start, end, gCurrentUser.Employee.code);
    if (moved.isFailed()) {
        ShowQueryError(moved.words());
        return;
    }
    if (moved.isNone()) {
        rt.message(QStringLiteral("该物品在这时间段内没出入库记录"));
        return;
    }
    WriteSystemLog(QStringLiteral("查看物品流动明细:") + moved.value());
    close();
    // goodsId is written again after close(), so it still holds the item after onDestroy has
    // cleared the hand-over.
    rt.handOver<MasterDataHandOver>().goodsId = goods;
    QueryHandOver& next = rt.handOver<QueryHandOver>();
    next.periodStart = start;
    next.periodEnd = end;
    rt.openWindow(QStringLiteral("GoodsFlowWindow"));
}

void GoodsFlowQueryWindow::OpenPartnerHistory(const QDate& start, const QDate& end)
{
    // A copy by value, taken before close(), because onDestroy clears the shared hand-over fields
    // this copy restores.
    const MasterDataHandOver mine = handOver<MasterDataHandOver>();
    close();
    Runtime& rt = Runtime::instance();
    MasterDataHandOver& partner = rt.handOver<MasterDataHandOver>();
    partner.partnerCode = mine.partnerCode;
    partner.partnerName = mine.partnerName;
    partner.partnerHistoryMode = mine.partnerHistoryMode;
    QueryHandOver& period = rt.handOver<QueryHandOver>();
    period.periodStart = start;
    period.periodEnd = end;
    rt.openModal(QStringLiteral("PartnerHistoryWindow"));
}
