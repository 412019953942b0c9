#pragma once
// The document list tests: the demo database with stored documents of every
// group and state, the administrator (1000001, all rights) logged in on
// 2026-03-05, and the lists opened through the query dialog as the main
// window opens them.
//
// The documents (主仓库 80001 unless said, handled by the administrator unless
// said, dated March 2026):
//   RK001 入库单 (1) processed       CG002 采购单 (7) reversed (3)
//   CG003 采购单 (7) rejected        RK004 入库单 (1) waiting
//   XS005 销售单 (9) processed       DB006 调拨单 (5) processed
//   LH007 领货单 (13) processed      PD008 盘点单 (6) processed
//   BS009 报损单 (14) processed      RK010 入库单 (1) in 分仓库 80002, which
//   the administrator may not see    RK011 入库单 (1) handled by the keeper
//   RK012 入库单 (1) processed, dated on 03-31 at 23:59:59
//   RK013 入库单 (1) processed, dated 04-01 (outside the month)

#include "database/DemoData.h"
#include "documents/EntryWindowFixture.h"
#include "queries/DocumentListWindow.h"
#include "queries/DocumentQueryData.h"
#include "queries/QueryHandOver.h"

#include <QAction>
#include <QTreeWidget>

class DocumentListTest : public EntryWindowTest {
protected:
    void SetUp() override
    {
        EntryWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ResetDocListCriteria();
        run(QStringLiteral("INSERT INTO 仓库信息(编号,名称) VALUES('80002','分仓库')"));
        struct Doc {
            const char* number;
            int kind;
            int state;
            const char* warehouse;
            const char* handler;
            QDateTime when;
        };
        const QDateTime march(QDate(2026, 3, 2), QTime(10, 0));
        const Doc docs[] = {
            {"RK001", 1, 1, "80001", "1000001", march},  {"CG002", 7, 3, "80001", "1000001", march},
            {"CG003", 7, 2, "80001", "1000001", march},  {"RK004", 1, 0, "80001", "1000001", march},
            {"XS005", 9, 1, "80001", "1000001", march},  {"DB006", 5, 1, "80001", "1000001", march},
            {"LH007", 13, 1, "80001", "1000001", march}, {"PD008", 6, 1, "80001", "1000001", march},
            {"BS009", 14, 1, "80001", "1000001", march}, {"RK010", 1, 1, "80002", "1000001", march},
            {"RK011", 1, 1, "80001", "1000002", march},
            {"RK012", 1, 1, "80001", "1000001", QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59))},
            {"RK013", 1, 1, "80001", "1000001", QDateTime(QDate(2026, 4, 1), QTime(0, 0))},
        };
        for (const Doc& d : docs)
            addDocument(QString::fromUtf8(d.number), d.kind, d.state, QString::fromUtf8(d.warehouse),
                        QString::fromUtf8(d.handler), d.when);
    }

    void addDocument(const QString& number, int kind, int state, const QString& warehouse, const QString& handler,
                     const QDateTime& when, double cash = 10, double account = 5)
    {
        run(QStringLiteral("INSERT INTO 库单信息(编号,经手人,仓库编号,用户时间,操作时间,单据类型,状态,方式,现付金额,记账) "
                           "VALUES(?,?,?,?,?,?,?,?,?,?)"),
            {number, handler, warehouse, when, when, kind, state, QStringLiteral("方式"), cash, account});
    }
    // One line of a document in its warehouse (company 20001).
    void addLine(const QString& number, const QString& goods, double quantity, double price,
                 const QVariant& batch = QVariant(), const QString& warehouse = QStringLiteral("80001"),
                 const QString& note = QString())
    {
        run(QStringLiteral("INSERT INTO 库房明细(店面编号,仓库编号,单据编号,商品编号,数量,单价,摘要,状态,单据类型,发票号) "
                           "SELECT '20001', ?, ?, ?, ?, ?, ?, 0, 单据类型, ? FROM 库单信息 WHERE 编号 = ?"),
            {warehouse, number, goods, quantity, price, note.isEmpty() ? QVariant() : QVariant(note), batch, number});
    }

    // Runs the query dialog of the mode for the kind group (by its text)
    // and returns the list it opened.
    DocumentListWindow* query(int mode, const char* group, const char* warehouse = "所有仓库")
    {
        Runtime::instance().handOver<QueryHandOver>().queryMode = mode;
        WindowBase* dialog = open<WindowBase>("DocumentQueryWindow");
        if (!dialog)
            return nullptr;
        auto* kinds = dialog->control<QComboBox>(QStringLiteral("CB_单据类型"));
        kinds->setCurrentIndex(kinds->findText(QString::fromUtf8(group)));
        auto* warehouses = dialog->control<QComboBox>(QStringLiteral("CB_仓库"));
        warehouses->setCurrentIndex(warehouses->findText(QString::fromUtf8(warehouse)));
        dialog->control<QDateEdit>(QStringLiteral("Time_结束时间"))->setDate(QDate(2026, 3, 31));
        click(dialog, "Button_查询");
        return qobject_cast<DocumentListWindow*>(
            Runtime::instance().findWindow(mode == 2 ? QStringLiteral("MyDocumentsWindow")
                                                     : QStringLiteral("DocumentListWindow")));
    }

    // The numbers the list shows, in order.
    static QStringList numbers(DocumentListWindow* list)
    {
        QStringList out;
        for (int r = 1; r < list->grid().rows(); ++r)
            out << list->grid().textMatrix(r, 1);
        return out;
    }

    // Chooses the tree item by its path ("入库单据/被拒绝", "盘点单据").
    static void chooseTree(DocumentListWindow* list, const QString& path)
    {
        auto* tree = list->control<QTreeWidget>(QStringLiteral("树型框1"));
        QTreeWidgetItem* item = tree->topLevelItem(0);
        for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; item && i < item->childCount(); ++i)
                if (item->child(i)->text(0) == part)
                    next = item->child(i);
            ASSERT_NE(next, nullptr) << path.toStdString();
            item = next;
        }
        tree->setCurrentItem(item);
        ProcessEvents();
    }

    static void trigger(WindowBase* w, const QString& action)
    {
        auto* a = w->control<QAction>(action);
        ASSERT_NE(a, nullptr) << action.toStdString();
        a->trigger();
        ProcessEvents();
    }

    // Selects the rows of the list holding the numbers.
    static void selectNumbers(DocumentListWindow* list, const QStringList& wanted)
    {
        list->grid().clearSelection();
        for (const QString& number : wanted)
            list->grid().select(rowWith(list->grid(), 1, number));
    }

    void logInAsKeeper()
    {
        Runtime::instance().closeAll();
        ProcessEvents();
        gConnection.close();
        connectAndLogIn(QString::fromUtf8(kDemoKeeper.name), QString::fromUtf8(kDemoKeeper.password));
    }
};
