#pragma once
// Complete stock document drafts for the tests that save, approve and post
// them: goods G1 and G2 moved between warehouses 80001 and 80002.

#include "documents/DocumentSave.h"

#include <QDate>
#include <QString>

#include <vector>

namespace drafttest {

inline const QString kDraftSource = QStringLiteral("80001");
inline const QString kDraftTarget = QStringLiteral("80002");

inline DocumentLine line(const char* goods, const char* name, const char* quantity, const char* batch = "B1",
                         const char* price = "1.5", const char* note = "")
{
    return {QString::fromUtf8(goods), QString::fromUtf8(name),  QString::fromUtf8(quantity),
            QString::fromUtf8(price), QString::fromUtf8(batch), QString::fromUtf8(note)};
}

inline bool isReceipt(DocumentKind kind) { return DocumentKindInfoOf(kind).effect == StockEffect::In; }

// A complete draft of the kind: G1 (2) and G2 (3) from batch B1 of the
// source warehouse (receipts carry no batch), an assembly making one G9.
inline DocumentDraft draftOf(DocumentKind kind, const QString& number, std::vector<DocumentLine> lines = {})
{
    DocumentDraft d;
    d.kind = kind;
    d.number = number;
    d.warehouse = kDraftSource;
    d.targetWarehouse = kDraftTarget;
    d.party = QStringLiteral("150001");
    d.partyKind = ReceiverKind::Partner;
    d.operationKey = QStringLiteral("101");
    d.operationName = QStringLiteral("其它出入");
    d.date = QDate(2026, 12, 1);
    d.productionDate = QDate(2026, 11, 30);
    d.invoice = QStringLiteral("INV1");
    d.original = QStringLiteral("XSD001");
    const char* batch = isReceipt(kind) ? "" : "B1";
    d.lines = lines.empty() ? std::vector<DocumentLine>{line("G1", "甲", "2", batch), line("G2", "乙", "3", batch)}
                            : std::move(lines);
    if (kind == DocumentKind::Assembly)
        d.products = {line("G9", "成品", "1", "", "4")};
    return d;
}

}  // namespace drafttest
