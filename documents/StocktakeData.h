#pragma once
// The SQL and the arithmetic of stocktaking: listing the stock to count,
// parking a count and loading it again, the gains and losses of a count,
// and saving them as one stocktake document posted to stock.

#include "core/WriteResult.h"
#include "platform/data/DataLayer.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What a listing shows.
struct StocktakeListing {
    bool merged = false;     // one row per goods item instead of one per batch
    bool fullCount = false;  // every goods item, also those without stock
    QString warehouse;       // "" for every warehouse
    QString company;         // "" for every company
    QStringList categories;  // 编号 of the categories; empty for all
};

// The statement of the listing and its bound values. Columns:
// 物品编号, 物品名称, 规格, 单位, 数量, 平均单价, 成本, then 发票号 unless
// merged, 盘点数量 (always empty) and 摘要 unless fullCount. Ordered by goods
// item and batch.
QString StocktakeListingSql(const StocktakeListing& listing, QVariantList* values);

// Opens the listing on the recordset; false when it could not be opened,
// for the window to say.
bool OpenStocktakeListing(RecordsetObject& recordset, const StocktakeListing& listing);

// One row of a count as the count grid shows it (texts; "" for a column
// the listing lacks).
struct StocktakeRow {
    QString goods;     // 物品编号
    QString name;      // 物品名称
    QString spec;      // 规格
    QString unit;      // 单位
    QString quantity;  // 数量: the stock on hand
    QString price;     // 平均单价
    QString cost;      // 成本
    QString batch;     // 发票号
    QString counted;   // 盘点数量: "" when not counted
    QString note;      // 摘要
};

// The headers of the count grid in the order of StocktakeRow.
QStringList StocktakeRowHeaders();

// A parked count's header.
struct ParkedCount {
    QString company;
    QString warehouse;
    bool merged = false;
};

// The numbers of the 13 newest parked counts, newest first.
Lookup<QStringList> RecentParkedCounts(ConnectionObject& connection);
// The header of a parked count; none when it is missing (said in
// ParkedCountGoneMessage's words).
Lookup<ParkedCount> FindParkedCount(ConnectionObject& connection, const QString& number);
// Opens the rows of a parked count on the recordset: the columns of an
// unmerged listing, 摘要 included.
bool OpenParkedCountRows(RecordsetObject& recordset, const QString& number);

// Parks the count of the company and warehouse (merged: one row per goods
// item) with its rows on AddNumberedRow, under a number drawn in its
// transaction ("PDD" + today as yyMMdd + 3 digits), its figures as their
// columns keep them (four places). A count or price CountRefusal refuses,
// or a listed figure past the largest the database keeps, is refused
// before anything is drawn or stored. Not stored, the message names the
// step that failed (the header, or a row by its goods name); stored, it is
// the confirmation, with the number.
AddResult ParkStocktake(ConnectionObject& connection, const QString& company, const QString& warehouse, bool merged,
                        const QDate& today, const std::vector<StocktakeRow>& rows);

// Why a figure of a count's row cannot be taken, naming the goods item and
// its batch ("" when it can): name is the row's 物品名称, batch its 发票号
// ("" in a merged listing), header the column's. Only what the user types
// is judged: a 盘点数量, or a 平均单价 typed for goods without stock. Empty
// is no figure and is taken; a text that is no number, a negative figure,
// and a count that is not 0 but is 0 at the four places kept (it would
// write the batch off) are refused. The figures of the listing (数量, 成本,
// a batch's own 平均单价) are facts, negative ones too: only one past the
// largest the database keeps is refused, as is any such figure typed. The
// window refuses an entry with these words and the saves a count.
QString StocktakeFigureRefusal(const QString& name, const QString& batch, const QString& header, const QString& text,
                               const SqlDialect& dialect);

// The first refusal of the rows' counts and typed prices, in order; "" when
// every row may be taken. A price is typed only where the listing has no
// stock (数量 empty); elsewhere it is the batch's own, never judged.
QString CountRefusal(const std::vector<StocktakeRow>& rows, const SqlDialect& dialect);

// One gain or loss.
struct StocktakeResultRow {
    QString goods;       // 编号
    QString name;        // 名称
    QString spec;        // 规格
    QString unit;        // 单位
    QString price;       // 平均单价 as posted: listed or typed, at four places
    QString amount;      // 盈亏金额
    QString batch;       // 发票号
    QString difference;  // 盈亏数量: positive a gain, negative a loss
    QString note;        // 摘要
};

// The headers of the result grid in the order of StocktakeResultRow.
QStringList StocktakeResultHeaders();

// The counted rows whose count differs from the stock on hand, in order,
// worked out on the figures as they are stored (four places, by their
// digits): a count equal to the stock gives no row, and the difference,
// its amount and the price shown are the ones posted. A row without a goods
// number ends the count. The rows' figures must have passed CountRefusal.
std::vector<StocktakeResultRow> ComputeStocktakeResult(const std::vector<StocktakeRow>& rows);

// A stocktake document: its number, the user saving it, the company and
// warehouse counted, the count and the differences shown.
struct StocktakeDocument {
    QString number;
    QString user;
    QString company;
    QString warehouse;
    QDate date;       // 用户时间
    QDateTime time;   // 操作时间: the server's time of the save
    std::vector<StocktakeResultRow> rows;  // the differences as shown
    std::vector<StocktakeRow> count;       // the count they were worked out from
    QString parked;   // the parked count it was loaded from; "" for a listing
};

// What a save came to; stored, the message is the confirmation.
struct StocktakeSaveResult : WriteResult {
    // When the stock on hand no longer gives the differences shown: the
    // differences it gives now, to be shown and confirmed before a save.
    std::optional<std::vector<StocktakeResultRow>> current;
};

// Saves the document (kind 6, processed) with one line per difference and
// posts each difference to its batch under the company counted, in one
// transaction. The differences are worked out again from the stock on hand,
// read under lock: when they are not the ones shown, nothing is stored and
// current holds them. A parked count is saved once (its number is the
// document's 原单号). A count or price CountRefusal refuses, and a gain
// that would carry a batch past the largest figure the database keeps, are
// refused and nothing is stored. Posts in the order of the batches, and
// runs again after meeting another desk's locks.
StocktakeSaveResult SaveStocktakeDocument(ConnectionObject& connection, const StocktakeDocument& document);

// One stored stocktake of the history list.
struct StocktakeHistoryItem {
    QString number;
    QDateTime time;  // 操作时间
};
// The 13 newest stocktake documents by 操作时间.
Lookup<std::vector<StocktakeHistoryItem>> RecentStocktakes(ConnectionObject& connection);

// The statement of the history print: the lines of one stocktake document
// (one bound value, its number).
QString StocktakeHistorySql();
