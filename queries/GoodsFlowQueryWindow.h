#pragma once

#include "masterdata/MasterDataHandOver.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_GoodsFlowQueryWindow.h"

// The period of a goods flow, or of a partner's history. Opened with a
// goods item (hand-over goodsId) it checks that the item moved in the
// period and opens the goods flow; opened with a partner (hand-over
// partnerCode, partnerName and partnerHistoryMode) it only collects the
// period and opens the partner's history.
class GoodsFlowQueryWindow : public WindowBase {
    Q_OBJECT
public:
    GoodsFlowQueryWindow();

    bool forPartner() const { return !handOver<MasterDataHandOver>().partnerCode.isEmpty(); }
    void QueryGoodsFlow();

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void OpenPartnerHistory(const QDate& start, const QDate& end);

    Ui::GoodsFlowQueryWindow ui;
};
