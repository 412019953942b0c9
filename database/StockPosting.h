#pragma once
// Stock rows (库存信息) as the writes that post to them see them: the key of
// a batch, the one order in which a transaction takes the rows it posts
// to, and a row read under lock. 更新库存 (StockPosting.cpp) posts one
// movement.
//
// Two transactions that lock the same rows in the same order never wait
// for each other crosswise, so every transaction that posts several rows
// posts them in the order of their keys. The order changes no result: a
// batch's quantity and unit price are worked out from that batch and the
// movement alone, and the sort is stable, so the movements of one batch
// keep their own order.

#include "platform/data/DataLayer.h"
#include "platform/text/Decimal.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

// A batch of 库存信息. An empty part is '' (a null text orders as '').
struct StockKey {
    QString company;    // 公司编号
    QString warehouse;  // 仓库编号
    QString goods;      // 商品编号
    QString batch;      // 发票号
};

// Whether a comes before b: by company, warehouse, goods, then batch.
bool StockKeyBefore(const StockKey& a, const StockKey& b);

// Sorts items into the order of the keys keyOf gives them, keeping the
// order of items of one key.
template <typename T, typename KeyOf>
void SortByStockKey(std::vector<T>& items, KeyOf keyOf)
{
    std::stable_sort(items.begin(), items.end(),
                     [&keyOf](const T& a, const T& b) { return StockKeyBefore(keyOf(a), keyOf(b)); });
}

// A batch's row as it stands.
struct StockHeld {
    bool exists = false;
    Decimal quantity;
    Decimal price;
};

// Reads the batch's row and locks it for the rest of the caller's
// transaction (FOR UPDATE; on SQLite the transaction holds the write lock
// already). exists is false when there is no row, which locks nothing.
// nullopt when the query failed (the reason in firstErrorText()).
std::optional<StockHeld> LockStockRow(ConnectionObject& connection, const StockKey& key);
