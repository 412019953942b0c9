#pragma once
// The two detail reports built from this folder: the stock-in detail
// (library Velquin, window ReceiptDetailWindow) and the stock-out detail
// (library Dastrow, window IssueDetailWindow). They differ only in the texts
// below and in the lines they list; the statement of each lives here.

#include "queries/QueryData.h"

#include <QDate>
#include <QString>

enum class DetailVariant { Receipt, Issue };

// The variant this library is built as (WB_DETAIL_ISSUE set for Dastrow).
#if defined(WB_DETAIL_ISSUE) && WB_DETAIL_ISSUE
inline constexpr DetailVariant kDetailVariant = DetailVariant::Issue;
#else
inline constexpr DetailVariant kDetailVariant = DetailVariant::Receipt;
#endif

struct DetailTexts {
    QString windowName;   // the registered window
    QString windowTitle;  // "入库明细"
    QString band;         // the title band 标签5
    QString reportTitle;  // print and export
};
DetailTexts DetailTextsOf(DetailVariant variant);

// The lines of processed documents whose 用户时间 lies in from .. to (both
// days whole) in the warehouses the employee may see: stock-in lines
// (quantity above 0) or stock-out lines (below 0, listed with their absolute
// quantity and amount). A line counts for the warehouse it was booked in;
// warehouse, when not empty, keeps only that warehouse's lines. Documents
// without a partner (transfers, production, loss reports, stocktakes, staff
// collections) are listed with an empty 供货单位. Columns: 货品名称, 供货单位,
// 业务类型, 数量, 金额, 开单日期, 仓库, 发票号, 单号; newest first.
BoundQuery DetailQuery(DetailVariant variant, const QDate& from, const QDate& to, const QString& employee,
                       const QString& warehouse);
