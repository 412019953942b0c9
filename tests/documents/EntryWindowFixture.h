#pragma once
// The assembly and requisition window tests: the demo database with the
// administrator (1000001, company 20001) logged in on a fixed day, windows
// opened by name, goods picked through the real picker, grid cells typed as
// the user types them.
//
// Demo stock in 主仓库 80001: 签字笔 BG13000004 in batches A-01 (120 at 2.3)
// and A-02 (80 at 2.4), 无线鼠标 13000006 without a batch (15 at 75).

#include "core/Globals.h"
#include "masterdata/GoodsCatalogWindow.h"
#include "masterdata/StaffWindow.h"
#include "platform/grid/GridTestUtil.h"
#include "support/ProgramFixture.h"
#include "support/QtPrinters.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

#include <ostream>

class EntryWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        driver.setNow(QDateTime(QDate(2026, 3, 5), QTime(9, 30)));
        connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"));
    }


    // Opens the window by name as the main windows do, and activates it.
    template <class W>
    W* open(const char* name)
    {
        auto* w = qobject_cast<W*>(Runtime::instance().openWindow(QString::fromUtf8(name)));
        ProcessEvents();
        if (w)
            w->activated();
        return w;
    }

    static QPushButton* button(WindowBase* w, const char* name)
    {
        return w->control<QPushButton>(QString::fromUtf8(name));
    }
    static void click(WindowBase* w, const char* name)
    {
        QPushButton* b = button(w, name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
        ProcessEvents();
    }

    // The next goods picker picks the goods (and, with a warehouse, the
    // batch whose 发票号 is given); a package takes the count.
    void pickNext(const QString& goods, const QString& batch = QString(), const QString& count = QString())
    {
        if (!count.isEmpty())
            driver.textAnswers.push_back(count);
        driver.onModal(QStringLiteral("GoodsCatalogWindow"), [goods, batch](WindowBase* window) {
            // A pick without batches closes the picker, which then deletes
            // itself once events run.
            QPointer<GoodsCatalogWindow> picker = qobject_cast<GoodsCatalogWindow*>(window);
            ASSERT_NE(picker, nullptr);
            doubleClickRow(picker->grid(), rowWith(picker->grid(), 0, goods));
            if (picker && picker->batchMode())
                doubleClickRow(picker->grid(), rowWith(picker->grid(), 8, batch));
        });
    }

    static int rowWith(const GridObject& g, int col, const QString& text)
    {
        for (int r = 1; r < g.rows(); ++r)
            if (g.textMatrix(r, col) == text)
                return r;
        ADD_FAILURE() << "no row with " << text.toStdString();
        return -1;
    }
    static void doubleClickRow(GridObject& g, int row)
    {
        if (row < 1)
            return;
        g.showCell(row, 1);
        gridtest::doubleClick(g.widget()->viewport(), gridtest::cellCenter(g, row, 2));
        ProcessEvents();
    }

    // Types text into a cell as the user does; false when the grid refused
    // to edit it.
    static bool type(GridObject& g, int row, int col, const QString& text)
    {
        const bool started = gridtest::typeCell(g, row, col, text);
        ProcessEvents();
        return started;
    }

    // The texts of the columns of every line.
    static QList<QStringList> lines(const GridObject& g, std::initializer_list<int> cols)
    {
        QList<QStringList> out;
        for (int r = 1; r < g.rows(); ++r) {
            QStringList line;
            for (int c : cols)
                line << g.textMatrix(r, c);
            out << line;
        }
        return out;
    }

    // Rows of a query as texts (NULL as "<null>").
    QList<QStringList> rows(const QString& sql, const QVariantList& values = {})
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(sql, values)) << sql.toStdString() << ": " << db.firstErrorText().toStdString();
        QList<QStringList> out;
        for (const QVariantList& row : rs.rows()) {
            QStringList texts;
            for (const QVariant& v : row)
                texts << (v.isNull() || !v.isValid() ? QStringLiteral("<null>") : VariantToText(v));
            out << texts;
        }
        return out;
    }

    static QString today() { return QStringLiteral("260305"); }
};
