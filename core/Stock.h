#pragma once
// Posting one stock movement of a batch through the procedure 更新库存.
//
// Callers post inside their own transaction and roll it back on any result
// but StockPosted; 更新库存 runs inside that transaction, so the rollback
// also undoes the postings of earlier lines.

#include "database/StockPosting.h"
#include "platform/data/DataLayer.h"

#include <QString>
#include <QVariant>

#include <vector>

// UpdateStock's results.
enum StockPostResult {
    StockPosted = 0,      // the stock changed
    StockPostFailed = 1,  // the call failed: a failed statement, which the write words as its failure
    StockShort = 2,       // an OUT larger than the batch holds; nothing changed
    StockBeyondLargest = 3,  // an IN that would carry the batch past the largest figure kept; nothing changed
};

// operation "IN" adds, "OUT" takes the quantity (the positive amount of the
// movement, a number or its text) to or from the batch (company, warehouse,
// goods, invoice) of 库存信息; price is the movement's unit price (a number,
// its text, or empty for 0).
int UpdateStock(ConnectionObject& connection, const QString& operation, const QString& company,
                const QString& warehouse, const QString& goods, const QString& invoice, const QVariant& quantity,
                const QVariant& price);
// The refusal of a movement UpdateStock answered StockBeyondLargest: the
// batch (goods name, and batch when it has one) would hold more, or more
// money, than the database keeps.
QString BeyondLargestStockText(const ConnectionObject& connection, const QString& name, const QString& batch);

// Holds, to the end of the caller's transaction, the batches a write is
// about to post to (their keys, repeats allowed): a lock of the program's
// own on each key (LockValuesInOrder), taken in the order of the keys, on
// PostgreSQL; on SQLite the transaction's write lock keeps every other
// writer out already. A write that posts to a batch takes it before its
// long work (a document's header and lines), so that desks posting to the
// same batch queue here, once, early, one after another in the order they
// came. Waiting at the batch's row instead, each desk meets it with its
// lines stored and every other waiter woken each time the row changes
// hands: on a busy batch half the saves a second, and some desks wait
// many times as long as the others. The row itself is still locked where
// it is posted (更新库存). False when a lock could not be taken: a failed
// statement, which the write words as its failure.
bool HoldStockKeys(ConnectionObject& connection, std::vector<StockKey> keys);
