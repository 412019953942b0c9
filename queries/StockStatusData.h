#pragma once
// The statements of the stock status: the batches with stock that the user
// may see, narrowed by goods category or by a typed search.

#include "platform/data/BoundQuery.h"
#include "platform/data/DataLayer.h"

#include <QString>
#include <QVariantList>

class SqlDialect;

// Every batch with stock in the warehouses the employee may see.
BoundQuery StockStatusAll(const SqlDialect& dialect, const QString& employee);
// The same, only goods items directly in the category.
BoundQuery StockStatusOfCategory(const SqlDialect& dialect, const QString& employee, const QString& category);
// The same, found by the typed text: a text holding a Chinese character
// searches the goods name, any other its short name by pinyin initials.
// Both match without regard to case; "%", "_" and "\\" typed are matched as
// they are.
// A text that leaves nothing to search for (empty, or only blanks) lists
// every batch, as StockStatusAll.
BoundQuery StockStatusSearch(const SqlDialect& dialect, const QString& employee, const QString& text);

// Whether the text holds a character beyond ASCII (a Chinese character).
bool IsWideText(const QString& text);
