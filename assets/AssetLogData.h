#pragma once
// The statements of the asset logs (changes through the card, transfers,
// repairs, clearings, deletions, loans) and of the global custom fields
// every asset shows.

#include "core/WriteResult.h"
#include "platform/data/BoundQuery.h"
#include "platform/data/DataLayer.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>

// ---- asset logs ------------------------------------------------------------

// The log kinds, 1 to 6, in the order of the query dialog's list and of
// the log window's tree.
enum AssetLogKind {
    AssetLogChanges = 1,
    AssetLogTransfers = 2,
    AssetLogRepairs = 3,
    AssetLogClearings = 4,
    AssetLogDeletions = 5,
    AssetLogLoans = 6,
};

// The entries of the dialog's kind list ("修改日志" ...) and the tree nodes
// of the log window ("修改" ...), kind 1 first.
const QStringList& AssetLogKindNames();
const QStringList& AssetLogTreeNames();

// The period and company of a log query: from the first day's midnight to
// the last day's 23:59:59; company "-1" for all companies.
struct AssetLogPeriod {
    QDate start;
    QDate end;
    QString company = QStringLiteral("-1");
};

// The last query the dialog ran: the log window reads its period and
// company again when the tree switches to another kind.
struct AssetLogQuery {
    AssetLogPeriod period;
    int kind = 0;
};
AssetLogQuery& LastAssetLogQuery();

// The statement listing a log kind for the period; an empty statement for
// a kind outside 1 to 6. A chosen company filters the changes (by the
// company above the using department of the copy), the transfers, the
// repairs and the loans (by the asset's company); clearings and deletions
// are listed for every company.
BoundQuery AssetLogStatement(int kind, const AssetLogPeriod& period);

// ---- global custom fields --------------------------------------------------

// The list of the global fields: the tick (0), 编号, 名称, in ID order.
QString GlobalFieldListSql();
// What adding a global field came to: its number once stored.
using GlobalFieldAddResult = AddResult;
// Adds a field under a number drawn from the series 自定义编号 ("ZDY" and
// seven digits), in one transaction run again after a clash with another
// desk; nothing is said when stored. Not stored: "添加自定义信息失败！错误信息:"
// and the reason; a reply lost with the commit names the field.
GlobalFieldAddResult AddGlobalField(ConnectionObject& connection, const QString& name);
// Renames a field (the name as typed, empty too) as AddGlobalField adds
// one: a field that is not there any more is refused in the words of a row
// gone (AssetRowGoneMessage); not stored, "修改自定义信息失败！错误信息:" and
// the reason.
WriteResult RenameGlobalField(ConnectionObject& connection, const QString& number, const QString& name);
// Deletes the fields, and with withValues the values the assets hold for
// them, inside the caller's transaction; false when a statement failed (a
// failure of the caller's write, worded by it).
bool DeleteGlobalFields(ConnectionObject& connection, const QStringList& numbers, bool withValues);

// Deletes the fields (编号, 名称) as DeleteGlobalFields does, in statements
// of at most 100 numbers, and logs each name, in one transaction, run again
// after a clash with another desk (CommitAssetWrite). A log line that
// cannot be written does not stop the delete (its text in logError); not
// stored, "删除数据出错！" and the reason.
WriteResult RemoveGlobalFields(ConnectionObject& connection, const QList<QPair<QString, QString>>& fields,
                               bool withValues);
