#pragma once
// The SQL of the stock-document entry windows: their lists, the look-up of
// a source document by its number and the stock on hand of a batch.

#include "documents/DocumentKinds.h"
#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"

#include <QString>
#include <QStringList>

#include <optional>

// The warehouses an employee may see (编号, 名称); one bound value: the
// employee's 编号.
// The partners a document may name as its supplier (编号, 名称), in list
// order: partners only, never their groups.
QString PartnerChoicesSql();
// The operation methods of one direction (编号, 名称) in list order; one
// bound value: 0 issue, 1 receipt.
QString OperationMethodsSql();

// The party and warehouse of a stored document: its receiving employee
// when it names one, else its partner.
struct SourceDocumentHeader {
    QString warehouse;
    QString partyCode;
    QString partyName;
    ReceiverKind partyKind = ReceiverKind::Unset;
};
// The header of the document of that number; none when there is none.
Lookup<SourceDocumentHeader> LoadSourceDocumentHeader(ConnectionObject& connection, const QString& number);

// Opens the lines of a stored document as lines of the style: quantities
// positive, amounts their quantity times price. Issue-style lines carry
// their batch and, in 库存数量, the stock the current company holds of the
// goods and batch in the warehouse given.
bool OpenSourceDocumentLines(RecordsetObject& lines, LineStyle style, const QString& number,
                             const QString& warehouse, const QString& company);

// Opens the lines of stored documents as an issue entry window takes them
// (行号, 编号, 名称, 规格, 单位, 数量, 单价, 金额, 发票号, 摘要, 库存数量): merged
// per goods item, 发票号 and 摘要, quantities as absolute values with their
// weighted average price, and the stock the document's company holds of
// the item and batch in its warehouse. False when the query failed; no rows
// without numbers.
bool OpenPreloadLines(RecordsetObject& lines, const QStringList& numbers);
