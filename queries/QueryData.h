#pragma once
// The statements of the query windows: the document summary, the goods flow
// and a partner's history. Each builder gives the SQL with its values bound;
// an opener runs it on a recordset the window lists and returns false when
// it could not be opened, for the window to say (ShowQueryError); a look-up
// returns a Lookup: what it read, none, or its failure with the reason.

#include "masterdata/MasterDataHandOver.h"
#include "platform/data/BoundQuery.h"
#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"
#include "platform/text/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class SqlDialect;

// The filters and column groups of the document summary. An empty list or
// text is no filter; the warehouse permission applies unless a warehouse is
// chosen.
struct DocumentSummaryFilter {
    std::optional<QDate> from;  // with to: the period of 用户时间, both days whole
    QDate to;
    bool byHandler = false;     // 经手人 column (and filter when handler is set)
    bool byDepartment = false;  // 部门 column (and filter when departments are set)
    bool byWarehouse = false;   // 所属仓库 column (and filter when warehouse is set)
    bool byPartner = false;     // 供应商 column (and filter when partner is set)
    QStringList departments;
    QStringList categories;
    QString handler;
    QString partner;
    std::optional<int> kind;
    QString warehouse;          // counted as source or target warehouse
    QString employee;           // whose warehouse permissions apply
};

// One row per goods item and document kind (and per value of every added
// column) of the lines of processed documents: quantities as absolute
// values, 平均单价 weighted by quantity.
BoundQuery DocumentSummaryQuery(const DocumentSummaryFilter& filter);
// The summary's columns without rows, shown before the first query.
QString DocumentSummaryHeadingsSql();

// The codes of a picker's tag: a list of numbers each in single quotes and
// joined by ",", or one bare number.
QStringList CodesOfTag(const QString& tag);

// The movements of one goods item in the period in the warehouses the
// employee may see, in order of entry; limit > 0 keeps only that many.
BoundQuery GoodsFlowQuery(const SqlDialect& dialect, const QString& goodsId, const QDate& from, const QDate& to,
                          const QString& employee, int limit = 0);

// What those movements come to: the quantity received, the quantity issued
// (a positive number) and what remains of the two. A transfer between two
// warehouses the employee sees is received and issued alike. The query gives
// one row (入库, 出库); SumGoodsFlow runs it.
BoundQuery GoodsFlowTotalsQuery(const QString& goodsId, const QDate& from, const QDate& to, const QString& employee);
// Quantities by their digits, as stored.
struct GoodsFlowTotals {
    Decimal received;
    Decimal issued;
    Decimal balance() const { return received - issued; }
};
Lookup<GoodsFlowTotals> SumGoodsFlow(ConnectionObject& connection, const QString& goodsId, const QDate& from,
                                     const QDate& to, const QString& employee);

// Whether the goods item moved in the period: its name when it did, none
// when not.
Lookup<QString> ProbeGoodsFlow(ConnectionObject& connection, const QString& goodsId, const QDate& from,
                               const QDate& to, const QString& employee);

// The processed purchases (purchase receipts and returns) or sales (sales
// issues and returns) with the partner in the period.
BoundQuery PartnerHistoryQuery(const SqlDialect& dialect, const QString& partner, PartnerHistoryMode mode, const QDate& from,
                               const QDate& to);

// Opens the recordset on the connection with the query.
bool OpenQuery(ConnectionObject& connection, RecordsetObject& recordset, const BoundQuery& query);
