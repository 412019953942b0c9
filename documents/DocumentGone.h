#pragma once
// How the stock documents, their approval and their queries say that a row
// of their own is gone: a stored document, a parked count or a named flow
// another desk deleted after the window read it. One set of words for these windows and
// their writes, in the form the master data says its rows are gone
// (masterdata/RowGone.h): a write refuses in them (never fails, never
// reports success), nothing stored; a window that finds the row it is to
// show gone says them. A master row a document names (a warehouse, goods,
// a company) is said in the master data's own words (ReferenceChecks).

#include "masterdata/RowGone.h"

// What the rows are, as the words name them.
inline const QString kDocumentRow = QStringLiteral("单据");
inline const QString kParkedCountRow = QStringLiteral("暂存盘点");
inline const QString kFlowRow = QStringLiteral("流程");

// A stored document, by its number: "单据“CKD240101001”已不存在。".
inline QString DocumentGoneMessage(const QString& number) { return RowsGoneMessage(kDocumentRow, {number}); }
// A parked count, by its number: "暂存盘点“PDD240101001”已不存在。".
inline QString ParkedCountGoneMessage(const QString& number) { return RowsGoneMessage(kParkedCountRow, {number}); }
// A named flow, by its name: "流程“采购审批”已不存在。".
inline QString FlowGoneMessage(const QString& name) { return RowsGoneMessage(kFlowRow, {name}); }
