#pragma once
// The goods tests' fixture: the demo database with the administrator logged
// in, the catalogue's rows by number, a double-click on a grid row as the
// user gives it, and statements that a trigger refuses.
//
// The demo goods: categories 办公用品 13000001 (prefix "BG"), 电脑配件
// 13000002 and 纸张 13000003 under 办公用品; goods 签字笔 BG13000004 (two
// stock batches in 80001), 订书机 BG13000005, 无线鼠标 13000006 (stock),
// 键盘 13000007, A4复印纸 13000008 (in the package); the package 新员工办公包
// 13000009 holds 2 签字笔, 1 订书机 and 0.5 A4复印纸.

#include "core/Globals.h"
#include "masterdata/GoodsCatalogWindow.h"
#include "platform/grid/GridTestUtil.h"
#include "support/ProgramFixture.h"

class GoodsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!HasFatalFailure())
            connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"));
    }


    GoodsCatalogWindow* openCatalogue()
    {
        auto* w = qobject_cast<GoodsCatalogWindow*>(rt.openWindow(QStringLiteral("GoodsCatalogWindow")));
        ProcessEvents();
        return w;
    }

    // The data row whose 编号 (column 0) is code, -1 when none.
    static int rowOf(GridObject& grid, const QString& code)
    {
        for (int r = 1; r < grid.rows(); ++r)
            if (grid.textMatrix(r, 0) == code)
                return r;
        return -1;
    }
    // The numbers of the rows shown, top to bottom.
    static QStringList shownCodes(GridObject& grid)
    {
        QStringList codes;
        for (int r = 1; r < grid.rows(); ++r)
            if (!grid.rowHidden(r))
                codes << grid.textMatrix(r, 0);
        return codes;
    }
    static void doubleClickRow(GridObject& grid, int row)
    {
        grid.showCell(row, 1);
        gridtest::doubleClick(grid.widget()->viewport(), gridtest::cellCenter(grid, row, 1));
        ProcessEvents();
    }
    static void doubleClickCode(GridObject& grid, const QString& code)
    {
        const int row = rowOf(grid, code);
        ASSERT_GT(row, 0) << code.toStdString();
        doubleClickRow(grid, row);
    }

    // From now on, writing a row whose column holds value fails (event:
    // INSERT, UPDATE or DELETE).
    void refuse(const QString& table, const QString& event, const QString& column, const QString& value)
    {
        const QString row = event == QLatin1String("DELETE") ? QStringLiteral("OLD") : QStringLiteral("NEW");
        const QString name = QStringLiteral("拒绝_%1_%2").arg(event).arg(++m_refusals);
        if (isPostgres()) {
            run(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                               "IF %2.%3 = '%4' THEN RAISE EXCEPTION '拒绝写入'; END IF; "
                               "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$")
                    .arg(name, row, column, value));
            run(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                    .arg(name, event, table));
        } else {
            run(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN %4.%5 = '%6' "
                               "BEGIN SELECT RAISE(ABORT, '拒绝写入'); END")
                    .arg(name, event, table, row, column, value));
        }
    }

    QString lastLog()
    {
        return scalar(QStringLiteral("SELECT 操作事件 FROM 系统日志 ORDER BY ID DESC LIMIT 1"));
    }
    int logCount(const QString& event)
    {
        return count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 = ?"), {event});
    }


private:
    int m_refusals = 0;
};

// The texts a picker handed over, one list per call.
struct PickRecorder {
    QList<QStringList> calls;
    PickerContext::Callback callback()
    {
        return [this](const QStringList& texts) { calls << texts; };
    }
};
