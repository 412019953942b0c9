#pragma once
// Complete stock document drafts for the tests that save, approve and post
// them: goods G1 and G2 moved between warehouses 80001 and 80002.

#include "documents/DocumentSave.h"
#include "platform/data/DataLayer.h"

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

// The rows the drafts name in the master lists, added where the database
// has none of that number: company 20001, both warehouses, goods G1, G2,
// G3, G5 and G9, and the stock methods 101 to 103 (a save holds them and
// refuses a draft that names one that is gone). False with the reason in
// *error.
inline bool addDraftMasterRows(ConnectionObject& db, QString* error)
{
    const struct {
        const char* table;
        const char* code;
        const char* name;
        const char* level;  // 商品信息.级别, "" for the other lists
    } rows[] = {{"公司信息", "20001", "演示公司", ""}, {"仓库信息", "80001", "主仓库", ""},
                {"仓库信息", "80002", "分仓库", ""},  {"商品信息", "G1", "甲", "1"},
                {"商品信息", "G2", "乙", "1"},        {"商品信息", "G3", "丙", "1"},
                {"商品信息", "G5", "戊", "1"},        {"商品信息", "G9", "成品", "1"},
                {"操作方式", "101", "其它出入", ""},  {"操作方式", "102", "其它入库", ""},
                {"操作方式", "103", "其它出库", ""}};
    for (const auto& r : rows) {
        const QString table = QString::fromUtf8(r.table);
        RecordsetObject rs;
        rs.setActiveConnection(db);
        if (!rs.open(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE 编号 = ?"),
                     {QString::fromUtf8(r.code)})) {
            *error = db.firstErrorText();
            return false;
        }
        if (rs.value(0).toInt() > 0)
            continue;
        const bool goods = *r.level != 0;
        if (!db.execute(QStringLiteral("INSERT INTO ") + table +
                            (goods ? QStringLiteral(" (编号, 名称, 级别) VALUES (?, ?, 1)")
                                   : QStringLiteral(" (编号, 名称) VALUES (?, ?)")),
                        {QString::fromUtf8(r.code), QString::fromUtf8(r.name)})) {
            *error = db.firstErrorText();
            return false;
        }
    }
    return true;
}

}  // namespace drafttest
