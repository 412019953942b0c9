#pragma once
// The depreciation list: the rows of the view 折旧查询, narrowed by the
// ticked filters of the depreciation window, and each asset's figures.

#include "platform/data/Lookup.h"
#include "platform/text/Decimal.h"
#include "queries/QueryData.h"

#include <QDate>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <vector>

// Both days whole: from the first day's midnight to the last day's 23:59:59.
struct DepreciationPeriod {
    QDate start;
    QDate end;
};

// The ticked filters; an empty list is no filter.
struct DepreciationFilter {
    std::optional<DepreciationPeriod> registered;  // 登记日期
    std::optional<DepreciationPeriod> booked;      // 入账日期
    QStringList departments;                       // 部门编号, any of them
    QStringList categories;                        // 类别编号, any of them
};

// The WHERE part for 折旧查询 (" WHERE ..." with "?" placeholders, in the
// order 登记日期, 入账日期, 部门编号, 类别编号), or empty without a filter.
BoundQuery QueryDepreciation(const DepreciationFilter& filter);

// The rows of 折旧查询 that the filter lets through, by 资产编号.
BoundQuery DepreciationListQuery(const DepreciationFilter& filter);

// What an asset's depreciation is computed from, as 折旧查询 lists it.
struct DepreciationBasis {
    QVariant method;    // 折旧方式编号: 1 平均年限法, 2 年数总和法, 3 双倍余额递减法
    QVariant total;     // 资产总价
    QVariant residual;  // 净残值
    QVariant life;      // 预计使用年限: its whole years count
    QDate booked;       // 入账日期
};

// An asset's figures on a day, exact: 月折旧额 and 累计折旧 in whole cents,
// 净值 to the four places of the money columns.
struct DepreciationFigures {
    int months = 0;        // 已提月数
    Decimal month;         // 月折旧额
    Decimal accumulated;   // 累计折旧
    // 净值: 资产总价 less 累计折旧; none when 资产总价 is no amount the money
    // columns hold (the list then shows 资产总价 as it was read).
    std::optional<Decimal> net;
};

// The figures of the rule in docs/assets.md as of the day `asOf`. The
// amounts are taken as decimals of four places (the money columns' scale):
// text exactly as written, a double by its shortest decimal; and every
// fraction of the rule is kept exact until a figure is rounded to the cent,
// half away from zero: a share of exactly half a cent is a cent on either
// engine. An amount beyond what the money columns hold
// (1e15) depreciates nothing, nor a 入帐日期 outside the years 1 to 9999.
// Bounded for any value: the powers of 双倍余额递减法 are taken by squaring
// and every quotient by long division.
DepreciationFigures ComputeDepreciation(const DepreciationBasis& basis, const QDate& asOf);

// Runs the statement over 折旧查询 (DepreciationListQuery, or a template's
// own) and gives its rows by column name, each with the asset's figures as
// of its 计算日期: 已提月数, and 月折旧额, 累计折旧 and 净值 as exact decimal
// text, as are 资产总价 and 净残值 (read exactly: RecordsetObject::decimal).
// Found; failed, with the reason, when the statement failed.
Lookup<std::vector<QVariantMap>> ReadDepreciationRows(ConnectionObject& db, const BoundQuery& query);
