#pragma once
// The fixture of the master-data window tests: the demo database with a
// user logged in, statements that fail the test when they fail, the system
// log, and the gestures the windows answer (a double-click on a grid row,
// a tree node found by its text).

#include "core/Globals.h"
#include "platform/grid/GridObject.h"
#include "support/ProgramFixture.h"

#include <QAbstractItemView>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

class MasterDataTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!HasFatalFailure())
            connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"));
    }


    // The texts of the system log, oldest first, without the login's.
    QStringList logLines()
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT 操作事件 FROM 系统日志 ORDER BY ID")));
        QStringList lines;
        for (const QVariantList& row : rs.rows()) {
            const QString line = VariantToText(row.value(0));
            if (!line.contains(QStringLiteral("登录")))
                lines << line;
        }
        return lines;
    }

    // Goods categories: 五金 > 螺丝 > 螺母, and 电器, all at the top level
    // but 螺丝 and 螺母; the only goods rows of the database.
    void addCategories()
    {
        run(QStringLiteral("DELETE FROM 商品信息"));
        const char* rows[][3] = {{"13000001", "五金", "0"},
                                 {"13000002", "螺丝", "13000001"},
                                 {"13000003", "螺母", "13000002"},
                                 {"13000004", "电器", "0"}};
        for (const auto& r : rows)
            run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 上级, 级别) VALUES (?, ?, ?, 0)"),
                 {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])});
    }

    // A table that a later part of the program makes, in the shape its
    // look-ups read, when the database does not have it yet.
    void ensureTable(const QString& table, const QString& columns)
    {
        if (!db.database().tables().contains(table))
            run(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") + columns + QStringLiteral(")"));
    }
};

inline QTreeWidgetItem* findNode(QTreeWidget* tree, const QString& text)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

// A double-click on a data row of a grid, as the user gives it.
inline void doubleClickRow(GridObject& grid, int row, int col = 1)
{
    QTableView* view = grid.widget();
    const QRect cell = grid.cellRect(row, col);
    const QPoint pos = view->viewport()->mapFrom(view, cell.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, pos);
}
