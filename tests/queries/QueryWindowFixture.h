#pragma once
// The query window tests: the demo database with the administrator
// (1000001) logged in, and a small set of June 2020 documents beside the
// demo's own, so that a period of June 2020 sees only these.
//
// Warehouses: 80001 主仓库 (seen by the administrator), 80002 副仓库 (not
// seen). Goods: QG1 测试甲 in category QC1, QG2 测试乙 in category QC2.
//
//  doc   kind  state  handler  warehouse        partner  user time          lines
//  QD1   7     1      1000002  80001            150003   06-01 10:00        QG1 +10 @2, QG2 +5 @4
//  QD2   9     1      1000001  80001            150004   06-30 23:30        QG1 -4 @3
//  QD3   7     0      1000002  80001            150003   06-05              QG1 +100 @1
//  QD4   5     1      1000002  80002 -> 80001            06-10              QG1 -6 @2 (80002), +6 @2 (80001)
//  QD5   10    1      9999999  80001            150003   06-15              QG2 -1 @4
//  QD6   2     1      1000001  80002                     06-20              QG2 -2 @4
//  QD7   7     1      1000001  80001            150003   07-01 00:00        QG1 +1 @2

#include "documents/EntryWindowFixture.h"

#include <QDir>
#include <QFile>

class QueryWindowTest : public EntryWindowTest {
protected:
    void SetUp() override
    {
        EntryWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        run(QStringLiteral("INSERT INTO 仓库信息(编号,名称) VALUES('80002','副仓库')"));
        for (const char* goods : {"'QC1','测试类一',0,'0'", "'QC2','测试类二',0,'0'", "'QG1','测试甲',1,'QC1'",
                                  "'QG2','测试乙',1,'QC2'"})
            run(QStringLiteral("INSERT INTO 商品信息(编号,名称,级别,上级) VALUES(%1)").arg(QString::fromUtf8(goods)));
        struct Doc {
            const char* number;
            int kind;
            int state;
            const char* handler;
            const char* warehouse;
            const char* target;
            const char* partner;
            QDateTime when;
            double cash;
            double account;
        };
        const QDate june(2020, 6, 1);
        const Doc docs[] = {
            {"QD1", 7, 1, "1000002", "80001", nullptr, "150003", QDateTime(june, QTime(10, 0)), 100, 50},
            {"QD2", 9, 1, "1000001", "80001", nullptr, "150004", QDateTime(QDate(2020, 6, 30), QTime(23, 30)), 30, 0},
            {"QD3", 7, 0, "1000002", "80001", nullptr, "150003", QDateTime(QDate(2020, 6, 5), QTime(9, 0)), 0, 0},
            {"QD4", 5, 1, "1000002", "80002", "80001", nullptr, QDateTime(QDate(2020, 6, 10), QTime(9, 0)), 0, 0},
            {"QD5", 10, 1, "9999999", "80001", nullptr, "150003", QDateTime(QDate(2020, 6, 15), QTime(9, 0)), 20, 0},
            {"QD6", 2, 1, "1000001", "80002", nullptr, nullptr, QDateTime(QDate(2020, 6, 20), QTime(9, 0)), 0, 0},
            {"QD7", 7, 1, "1000001", "80001", nullptr, "150003", QDateTime(QDate(2020, 7, 1), QTime(0, 0)), 10, 0},
        };
        auto text = [](const char* t) { return t ? QVariant(QString::fromUtf8(t)) : QVariant(); };
        for (const Doc& d : docs)
            run(QStringLiteral("INSERT INTO 库单信息(编号,经手人,仓库编号,收货仓编号,供应商编号,操作时间,用户时间,单据类型,"
                               "状态,方式,发票号,备注,现付金额,记账) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                {text(d.number), text(d.handler), text(d.warehouse), text(d.target), text(d.partner), d.when, d.when,
                 d.kind, d.state, QStringLiteral("方式%1").arg(d.kind), QStringLiteral("FP-%1").arg(d.number),
                 QStringLiteral("备注%1").arg(d.number), d.cash, d.account});
        struct Line {
            const char* doc;
            const char* warehouse;
            const char* goods;
            double quantity;
            double price;
        };
        const Line lines[] = {{"QD1", "80001", "QG1", 10, 2}, {"QD1", "80001", "QG2", 5, 4}, {"QD2", "80001", "QG1", -4, 3},
                              {"QD3", "80001", "QG1", 100, 1}, {"QD4", "80002", "QG1", -6, 2}, {"QD4", "80001", "QG1", 6, 2},
                              {"QD5", "80001", "QG2", -1, 4}, {"QD6", "80002", "QG2", -2, 4}, {"QD7", "80001", "QG1", 1, 2}};
        for (const Line& l : lines)
            run(QStringLiteral("INSERT INTO 库房明细(单据编号,店面编号,仓库编号,商品编号,数量,单价,状态) VALUES(?,?,?,?,?,?,0)"),
                {text(l.doc), QStringLiteral("20001"), text(l.warehouse), text(l.goods), l.quantity, l.price});
    }

    void TearDown() override
    {
        Runtime::instance().closeAll();
        ProcessEvents();
        Runtime::instance().resetHandOver();
        EntryWindowTest::TearDown();
    }

    // Makes every statement on the documents fail, as a broken database does.
    void breakDocuments() { run(QStringLiteral("ALTER TABLE 库单信息 RENAME TO 库单信息_旧")); }

    // The texts of the named columns of every data row, sorted.
    static QList<QStringList> gridRows(const GridObject& g, const QStringList& headers)
    {
        QList<QStringList> out;
        for (int r = 1; r < g.rows(); ++r) {
            QStringList row;
            for (const QString& h : headers)
                row << g.textMatrix(r, g.colIndex(h));
            out << row;
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // The goods flow template of the program, in the test's program directory.
    void installGoodsFlowTemplate()
    {
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Reports")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(WB_SOURCE_DIR "/Reports/mx.grf"), home + QStringLiteral("/Reports/mx.grf")));
    }
};
