#pragma once
// The queries of the document lists (单据查询, 我的单据), the issue lines
// they pre-fill from chosen documents and the goods summary of chosen
// documents. Every value is bound: the texts come back with their values.

#include "platform/data/BoundQuery.h"
#include "platform/data/DataLayer.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The two lists: every document the user may see, or the user's own.
enum class DocListMode { All = 1, Mine = 2 };

// The criteria of a list's last 查询; the state tree and the 查找单据 of the
// list work from them until the next one.
struct DocListCriteria {
    QDate start;                            // null: no date condition
    QDate end;                              // the whole day counts
    QString warehouse = QStringLiteral("-1");  // "-1": every warehouse the user may see
    int kindGroup = -1;                     // 1, 2, 3, 5, 6 or 14; -1 none chosen
};
DocListCriteria& DocListCriteriaOf(DocListMode mode);
void ResetDocListCriteria();

// Which documents of a group a list shows.
enum class DocStateFilter {
    Processed,  // 状态 1, and 3 (reversed) with them
    Rejected,   // 状态 2
    Waiting,    // 状态 0
};

// The documents of a kind group in a state, narrowed by the criteria: the
// date range, the warehouse (or the warehouses the user may see), and,
// when ownOnly, the documents the user handled. Empty for an unknown group.
// Columns: 单据类型 first, 编号 second, 状态 last.
BoundQuery DocumentListQuery(int kindGroup, DocStateFilter state, const DocListCriteria& criteria,
                             const QString& user, bool ownOnly);

// The search box: up to 999 documents whose number holds the text as it
// is typed (no pattern characters). The whole list: every kind, states
// above 0, the warehouses the user may see, and with ownOnly only the
// user's documents; the user's own list: every state, no state column.
BoundQuery DocumentSearchQuery(const QString& text, DocListMode mode, const QString& user, bool ownOnly);

// A search starts at 3 bytes of the text as the old code page counts them
// (a Chinese character is 2).
bool SearchTextLongEnough(const QString& text);

// The goods moved by the chosen documents, one row per goods item and
// document kind: 商品编号, 商品名称, 数量, 金额, 商品类别, 单据类型.
// Empty without numbers.
BoundQuery GoodsSummaryQuery(const QStringList& numbers);
