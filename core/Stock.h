#pragma once
// Posting one stock movement of a batch through the procedure 更新库存.
//
// Callers post inside their own transaction and roll it back on any result
// but StockPosted; 更新库存 runs inside that transaction, so the rollback
// also undoes the postings of earlier lines.

#include "platform/data/DataLayer.h"

#include <QString>
#include <QVariant>

// UpdateStock's results.
enum StockPostResult {
    StockPosted = 0,      // the stock changed
    StockPostFailed = 1,  // the call failed; the reason is in firstErrorText()
    StockShort = 2,       // an OUT larger than the batch holds; nothing changed
};

// operation "IN" adds, "OUT" takes the quantity (the positive amount of the
// movement, a number or its text) to or from the batch (company, warehouse,
// goods, invoice) of 库存信息; price is the movement's unit price (a number,
// its text, or empty for 0).
int UpdateStock(ConnectionObject& connection, const QString& operation, const QString& company,
                const QString& warehouse, const QString& goods, const QString& invoice, const QVariant& quantity,
                const QVariant& price);
// UpdateStock on gConnection.
int UpdateStock(const QString& operation, const QString& company, const QString& warehouse, const QString& goods,
                const QString& invoice, const QVariant& quantity, const QVariant& price);
