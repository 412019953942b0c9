#pragma once
// The statements of the depreciation list: the rows of the view 折旧查询,
// narrowed by the ticked filters of the depreciation window.

#include "queries/QueryData.h"

#include <QDate>
#include <QStringList>

#include <optional>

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
