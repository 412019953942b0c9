#pragma once
// The review window tests: the demo database with the administrator
// (1000001, company 20001) logged in, stored documents written straight into
// 库单信息 and 库房明细 by the warehouse keeper (1000002) with a one-step
// flow, and the review window of a kind opened with the
// document handed over as the openers hand it.
//
// Demo rows used: warehouse 主仓库 80001, partners 华东五金有限公司 150003
// and 北方商贸 150004, goods 签字笔 BG13000004, 订书机 BG13000005, 无线鼠标
// 13000006 (15 in stock at 75 without a batch), 键盘 13000007.

#include "approval/ApprovalHandOver.h"
#include "approval/AssemblyReviewWindow.h"
#include "approval/StockReviewWindow.h"
#include "documents/DocumentLines.h"
#include "documents/EntryWindowFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>


class ReviewTest : public EntryWindowTest {
protected:
    void SetUp() override
    {
        EntryWindowTest::SetUp();
        driver.setNow(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
    }

    struct Doc {
        QString number;
        DocumentKind kind = DocumentKind::OtherReceipt;
        QString warehouse = QStringLiteral("80001");
        QString target;      // 收货仓编号
        QString partner;     // 供应商编号
        QString applicant;   // 申请人
        QString method;
        QString invoice;
        QString original;
        QString remark;
        int state = 0;
        QString flow = QStringLiteral("{1000001$}");
        QVariant cash;
    };
    static Doc doc(const QString& number, DocumentKind kind, const QString& target = QString())
    {
        Doc d;
        d.number = number;
        d.kind = kind;
        d.target = target;
        return d;
    }
    void store(const Doc& d)
    {
        run(QStringLiteral("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 收货仓编号, 供应商编号, 申请人, 备注, 操作时间, "
                           "用户时间, 现付金额, 发票号, 单据类型, 状态, 流程, 方式, 原单号, 流程类型) "
                           "VALUES (?, '1000002', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {d.number, d.warehouse, nullable(d.target), nullable(d.partner), nullable(d.applicant), nullable(d.remark),
             QDateTime(QDate(2026, 3, 8), QTime(9, 0)), QDateTime(QDate(2026, 3, 7), QTime(0, 0)), d.cash,
             nullable(d.invoice), KindCode(d.kind), d.state, d.flow, nullable(d.method), nullable(d.original),
             QStringLiteral("LC") + d.number});
        // A flow of the one step the document waits at.
        run(QStringLiteral("INSERT INTO 流程控制 (编号, 名称, 审批员编号, 新流程类型) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("LCKZ") + d.number, d.number, d.flow, QStringLiteral("LC") + d.number});
    }
    // A stored line; quantity signed as the save stores it.
    void storeLine(const QString& number, DocumentKind kind, const QString& warehouse, const QString& goods,
                   double quantity, double price, const QString& batch = QString(), const QString& note = QString())
    {
        run(QStringLiteral("INSERT INTO 库房明细 (店面编号, 仓库编号, 单据编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, "
                           "操作日期, 发票号) VALUES ('20001', ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
            {warehouse, number, goods, quantity, price, nullable(note), KindCode(kind),
             QDateTime(QDate(2026, 3, 8), QTime(9, 0)), nullable(batch)});
    }
    static QVariant nullable(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

    // Opens the review window of the name for the document, as the openers do.
    template <class W = StockReviewWindow>
    W* openReview(const char* name, const QString& number)
    {
        rt.handOver<ApprovalHandOver>().documentNumber = number;
        auto* w = qobject_cast<W*>(rt.openOnce(QString::fromUtf8(name)));
        ProcessEvents();
        if (w)
            w->activated();
        return w;
    }

    template <class T = QWidget>
    static T* ctl(WindowBase* w, const char* name) { return w->control<T>(QString::fromUtf8(name)); }
    static QStringList headers(const GridObject& g)
    {
        QStringList out;
        for (int c = 0; c < g.cols(); ++c)
            out << g.textMatrix(0, c);
        return out;
    }
    static QStringList hiddenHeaders(const GridObject& g)
    {
        QStringList out;
        for (int c = 0; c < g.cols(); ++c)
            if (g.colHidden(c))
                out << g.textMatrix(0, c);
        return out;
    }
};
