#pragma once
// The SQL of requisitions: a header row in 申领单据 and its lines in
// 申领明细, written together in one transaction.

#include "core/WriteResult.h"
#include "platform/data/DataLayer.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <vector>

struct RequisitionHeader {
    QString number;     // 编号
    QString handler;    // 经手人: the user's employee number
    QString applicant;  // 申请人: the applicant's employee number
    QString remark;     // 备注; stored as NULL when empty
    QDate date;         // 用户时间
    QDateTime savedAt;  // 操作时间 of the header, 操作日期 of every line
};

struct RequisitionLine {
    QString goods;     // 商品编号
    QString name;      // 名称, for the message of a line that failed
    QVariant quantity; // 数量: a number, or null for an empty cell
    QVariant price;    // 单价: a number, or null
    QString note;      // 摘要; stored as NULL when empty
};

// Writes the header (单据类型 4, 状态 0) and every line (状态 0, 单据类型
// 4, 发票号 NULL) in one transaction (CommitWrittenWork), under the number
// the entry window drew and showed. Not stored, nothing is: the message
// names the step that failed (the header, or the line by its goods name)
// with the server's reason; stored, it is the confirmation.
WriteResult InsertRequisition(ConnectionObject& connection, const RequisitionHeader& header,
                              const std::vector<RequisitionLine>& lines);
