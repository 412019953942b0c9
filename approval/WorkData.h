#pragma once
// The queries of the home page: the documents waiting for a user's approval
// (the to-do list and its count), the employees whose birthday is today or
// this month, the goods whose stock has left its limits, and the assets on
// record. Each takes the connection it runs on, so that a worker can count
// on a connection of its own.
//
// Dates of the birthday tests are the server's (GETDATE()); only month and
// day count, never the year.

#include "core/Flows.h"
#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"

#include <QString>
#include <QStringList>

#include <optional>

// The list titles, used as print titles and export file names.
inline const QString kPendingListTitle = QStringLiteral("待处理单据");
inline const QString kBirthdaysTodayTitle = QStringLiteral("本日生日员工");
inline const QString kBirthdaysThisMonthTitle = QStringLiteral("本月生日员工");
inline const QString kStockAlarmTitle = QStringLiteral("库存警报商品");

// The to-do list of the user: 单据编号, 发起人, 单据类型, 发起日期, 流程类型
// (the kind as text), one row per document whose current step names him.
// Column 0 and 4 are what the double-click opens by. False when it could
// not be opened, for the window to say.
bool OpenPendingList(RecordsetObject& rs, const ConnectionObject& connection, const FlowUser& user);
// The number of rows the to-do list has.
Lookup<qint64> CountPendingDocuments(ConnectionObject& connection, const FlowUser& user);
// The two statements with their bound values (the benchmarks run them bare
// beside ours).
BoundQuery PendingListStatement(const FlowUser& user);
BoundQuery PendingCountStatement(const FlowUser& user);

// 名称 and 生日 (yyyy-MM-dd) of the employees born on today's month and day,
// or in the current month.
bool OpenBirthdaysToday(RecordsetObject& rs, const ConnectionObject& connection);
bool OpenBirthdaysThisMonth(RecordsetObject& rs, const ConnectionObject& connection);
Lookup<qint64> CountBirthdaysToday(ConnectionObject& connection);
Lookup<qint64> CountBirthdaysThisMonth(ConnectionObject& connection);

// Goods with both limits set (neither NULL nor 0) whose stock, summed over
// every company, warehouse and batch, lies above 上限 or below 下限:
// 商品编号, 名称, 分类名称, 现存数量, 上限, 下限.
bool OpenStockAlarms(RecordsetObject& rs, const ConnectionObject& connection);
Lookup<qint64> CountStockAlarms(ConnectionObject& connection);

// Every row of the asset register. A database without the register counts
// 0 assets.
Lookup<qint64> CountAssets(ConnectionObject& connection);

// A count as the home page shows it: right-aligned in five characters, of
// which only the last five are kept; no count (a failed query) is five
// blanks.
QString WorkCountText(std::optional<qint64> count);

// The four counters below the to-do count, as count texts, in the order
// the start-up count hands them over: assets, birthdays today, birthdays
// this month, stock alarms. A count that could not be read has an empty
// text, and failure says why (the reason of the first one).
struct HomeCounterTexts {
    QString assets;
    QString birthdaysToday;
    QString birthdaysThisMonth;
    QString stockAlarms;
    QString failure;
    QStringList toList() const { return {assets, birthdaysToday, birthdaysThisMonth, stockAlarms}; }
};
// Counts the four on the connection. After a count that lost the server
// the others are not tried (and are not read).
HomeCounterTexts CountHomeCounters(ConnectionObject& connection);

// The start-up count: the user's pending documents and the four counters.
// The texts of the four counters go to gWorkResults; gWorkDone is set when
// documents wait, birthdays fall today or this month, or stock alarms
// exist (the assets alone open no home page). False when any count failed:
// then nothing is handed over.
bool CountPendingWork(ConnectionObject& connection, const FlowUser& user);
// The same for the logged-in user, as the start-up sequence runs it on its
// worker.
bool CountPendingWorkForCurrentUser(ConnectionObject& connection);
