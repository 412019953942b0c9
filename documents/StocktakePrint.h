#pragma once
// Reprinting a stored stocktake; the review and asset windows call it too.

#include <QString>

// Prints the lines of the stored stocktake document of that number (goods,
// price, gain or loss, batch, note) under the title "库存盘点一览表（历史）"
// with the warehouse's name, in the print preview; returns when the preview
// closes. A number without lines prints a report without rows; a failing
// query is shown.
void PrintStocktakeHistory(const QString& number);
