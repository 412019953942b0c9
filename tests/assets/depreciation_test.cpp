// Depreciation: the figures of the assets 折旧查询 lists for every method
// (month boundaries, the end of the life, the cap at total less residual,
// what does not depreciate, shares of exactly half a cent), which assets it
// lists, the window's filters with their bound values and whole end days,
// the pickers, a failed query, the saved layout, templates that cannot be
// read, the preview and the export.

#include "assets/DepreciationData.h"
#include "assets/DepreciationWindow.h"
#include "masterdata/GoodsTestSupport.h"
#include "masterdata/MasterDataTest.h"
#include "database/Schema.h"
#include "platform/data/SqlDialect.h"
#include "support/TextTestSupport.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <optional>

namespace {

const QString kQueryFailed = QStringLiteral("程序出错了，出错信息：\r\n");

class DepreciationTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Reports")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(WB_SOURCE_DIR "/Reports/Zhejiu.grf"), standardLayout()));
        // Only this test's assets.
        run(QStringLiteral("DELETE FROM 固定资产"));
        const QString today = scalar(QStringLiteral("SELECT ") + db.dialect().dateText(db.dialect().now()) +
                                     QStringLiteral(" AS d"));
        m_today = QDate::fromString(today, QStringLiteral("yyyy-MM-dd"));
        ASSERT_TRUE(m_today.isValid()) << today.toStdString();
    }

    QString standardLayout() const { return home + QStringLiteral("/Reports/Zhejiu.grf"); }
    QString savedLayout() const { return home + QStringLiteral("/Reports/Zhejiu2.grf"); }

    // The first day of the month `monthsAgo` months before the database's
    // today (negative: later), or that month's last day.
    QDate monthStart(int monthsAgo) const { return QDate(m_today.year(), m_today.month(), 1).addMonths(-monthsAgo); }
    QDate monthEnd(int monthsAgo) const { return monthStart(monthsAgo - 1).addDays(-1); }

    // Every row of 折旧查询 with its figures, by 资产编号.
    QHash<QString, QVariantMap> figures()
    {
        const Lookup<std::vector<QVariantMap>> rows = ReadDepreciationRows(db, DepreciationListQuery({}));
        EXPECT_TRUE(rows.isFound()) << rows.words().toStdString();
        QHash<QString, QVariantMap> out;
        for (const QVariantMap& row : rows.valueOr({}))
            out.insert(row.value(QStringLiteral("资产编号")).toString(), row);
        return out;
    }

    struct Asset {
        QString number;
        QVariant method;
        QVariant total;
        QVariant residual;
        QVariant life;
        QVariant booked;  // 入帐日期
        int state = 1;
        QString goods = QStringLiteral("13000006");
        QString department = QStringLiteral("30001");
        QVariant registered = QVariant();  // 登记日期
    };
    void insert(const Asset& a)
    {
        run(QStringLiteral("INSERT INTO 固定资产 (资产编号, 公司编号, 状态, 物品编号, 使用部门编号, 资产数量, 资产总价, 净残值, "
                           "预计使用年限, 折旧方式, 入帐日期, 登记日期) VALUES (?, '20001', ?, ?, ?, 1, ?, ?, ?, ?, ?, ?)"),
            {a.number, a.state, a.goods, a.department, a.total, a.residual, a.life, a.method, a.booked, a.registered});
    }

    DepreciationWindow* open()
    {
        auto* w = qobject_cast<DepreciationWindow*>(rt.openWindow(QStringLiteral("DepreciationWindow")));
        ProcessEvents();
        return w;
    }

    // The 资产编号 of the rows the window's report holds, in order.
    static QStringList listed(DepreciationWindow* w)
    {
        QStringList out;
        for (int i = 0; i < w->report().recordCount(); ++i)
            out << w->report().recordValue(i, QStringLiteral("资产编号")).toString();
        return out;
    }

    static void click(DepreciationWindow* w, const char* button)
    {
        w->control<QPushButton>(QString::fromUtf8(button))->click();
        ProcessEvents();
    }

    QDate m_today;
};

// ---- the figures -----------------------------------------------------------

TEST_F(DepreciationTest, EachMethodDepreciatesMonthlyFromTheMonthAfterEntryUpToTotalLessResidual)
{
    const QVariant none;
    enum Day { First, Last };
    struct Case {
        const char* number;
        QVariant method;
        QVariant total;
        QVariant residual;
        QVariant life;
        std::optional<int> monthsAgo;  // 入帐日期 in that month; none: no date
        Day day;
        int months;  // 已提月数
        double monthly;
        double accumulated;
        const char* methodName;
    };
    const Case cases[] = {
        // 平均年限法: (1260 − 60) / 60 months = 20 a month.
        {"SL-01", 1, 1260, 60, 5, 1, Last, 1, 20, 20, "平均年限法"},
        {"SL-10", 1, 1260, 60, 5, 10, First, 10, 20, 200, "平均年限法"},
        {"SL-60", 1, 1260, 60, 5, 60, Last, 60, 20, 1200, "平均年限法"},
        {"SL-61", 1, 1260, 60, 5, 61, First, 60, 0, 1200, "平均年限法"},
        {"SL-5.9y", 1, 1260, 60, 5.9, 10, Last, 10, 20, 200, "平均年限法"},
        // 年数总和法: 1440 over 3 years by 3/6, 2/6, 1/6: 60, 40, 20 a month.
        {"SYD-12", 2, 1500, 60, 3, 12, Last, 12, 60, 720, "年数总和法"},
        {"SYD-13", 2, 1500, 60, 3, 13, First, 13, 40, 760, "年数总和法"},
        {"SYD-25", 2, 1500, 60, 3, 25, First, 25, 20, 1220, "年数总和法"},
        {"SYD-36", 2, 1500, 60, 3, 36, First, 36, 20, 1440, "年数总和法"},
        {"SYD-40", 2, 1500, 60, 3, 40, First, 36, 0, 1440, "年数总和法"},
        // 双倍余额递减法 over 5 years: 40% of 1200, 720, 432 (40, 24, 14.4 a
        // month), then the last two years share 259.2 − 19.2 (10 a month).
        {"DDB-01", 3, 1200, 19.2, 5, 1, First, 1, 40, 40, "双倍余额递减法"},
        {"DDB-13", 3, 1200, 19.2, 5, 13, First, 13, 24, 504, "双倍余额递减法"},
        {"DDB-36", 3, 1200, 19.2, 5, 36, First, 36, 14.4, 940.8, "双倍余额递减法"},
        {"DDB-37", 3, 1200, 19.2, 5, 37, First, 37, 10, 950.8, "双倍余额递减法"},
        {"DDB-60", 3, 1200, 19.2, 5, 60, First, 60, 10, 1180.8, "双倍余额递减法"},
        {"DDB-99", 3, 1200, 19.2, 5, 99, First, 60, 0, 1180.8, "双倍余额递减法"},
        // Two years and one year are all "last two years": straight line.
        {"DDB-2y", 3, 500, 20, 2, 6, First, 6, 20, 120, "双倍余额递减法"},
        {"DDB-1y", 3, 132, 12, 1, 3, First, 3, 10, 30, "双倍余额递减法"},
        // A residual of 40%: the declining years reach total − residual in
        // the 17th month and stop there.
        {"CAP-16", 3, 1000, 400, 4, 16, First, 16, 20.83, 583.33, "双倍余额递减法"},
        {"CAP-17", 3, 1000, 400, 4, 17, First, 17, 16.67, 600, "双倍余额递减法"},
        {"CAP-30", 3, 1000, 400, 4, 30, First, 30, 0, 600, "双倍余额递减法"},
        // What does not depreciate.
        {"NO-this-month", 1, 1260, 60, 5, 0, First, 0, 0, 0, "平均年限法"},
        {"NO-next-month", 1, 1260, 60, 5, -1, First, 0, 0, 0, "平均年限法"},
        {"NO-entry", 1, 1260, 60, 5, std::nullopt, First, 0, 0, 0, "平均年限法"},
        {"NO-life", 1, 1260, 60, none, 10, First, 0, 0, 0, "平均年限法"},
        {"NO-half-year", 2, 1260, 60, 0.5, 3, First, 0, 0, 0, "年数总和法"},
        {"NO-method-0", 0, 1260, 60, 5, 10, First, 0, 0, 0, "不计提折旧"},
        {"NO-method--1", -1, 1260, 60, 5, 10, First, 0, 0, 0, ""},
        {"NO-method-null", none, 1260, 60, 5, 10, First, 0, 0, 0, ""},
        {"NO-residual-above", 1, 100, 120, 5, 10, First, 0, 0, 0, "平均年限法"},
        {"NO-total", 2, none, none, 5, 10, First, 0, 0, 0, "年数总和法"},
    };
    for (const Case& c : cases) {
        QVariant booked;
        if (c.monthsAgo)
            booked = c.day == First ? monthStart(*c.monthsAgo) : monthEnd(*c.monthsAgo);
        insert({QString::fromUtf8(c.number), c.method, c.total, c.residual, c.life, booked});
    }
    const QHash<QString, QVariantMap> rows = figures();
    EXPECT_EQ(rows.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const QVariantMap row = rows.value(QString::fromUtf8(c.number));
        ASSERT_FALSE(row.isEmpty());
        EXPECT_EQ(row[QStringLiteral("已提月数")].toInt(), c.months);
        EXPECT_NEAR(row[QStringLiteral("月折旧额")].toDouble(), c.monthly, 0.001);
        EXPECT_NEAR(row[QStringLiteral("累计折旧")].toDouble(), c.accumulated, 0.001);
        EXPECT_NEAR(row[QStringLiteral("净值")].toDouble(), c.total.toDouble() - c.accumulated, 0.001);
        EXPECT_EQ(row[QStringLiteral("折旧方式")].toString(), QString::fromUtf8(c.methodName));
        EXPECT_EQ(row[QStringLiteral("计算日期")].toString(), m_today.toString(QStringLiteral("yyyy-MM-dd")));
    }
}

// What month `month` (from 1) of the life takes by the README's rule, before
// the cap at total less residual.
double documentedShare(int method, double C, double S, int n, int month)
{
    const int year = (month - 1) / 12 + 1;
    if (method == 1)
        return (C - S) / (12.0 * n);
    if (method == 2)
        return (C - S) * (n - year + 1) / (n * (n + 1) / 2.0) / 12.0;
    // 双倍余额递减法: the years but the last two decline; the last two (the
    // whole life of one or two years) share what is left above S.
    const int declining = n > 2 ? n - 2 : 0;
    if (year <= declining)
        return C * std::pow(1 - 2.0 / n, year - 1) * (2.0 / n) / 12.0;
    return (C * std::pow(1 - 2.0 / n, declining) - S) / (12.0 * (n - declining));
}

TEST_F(DepreciationTest, TheFiguresFollowTheDocumentedRuleForEveryMethodLifeAndMonth)
{
    // 79 less 4 over 3 years straight-line is the case once seen a cent off.
    const struct {
        double total;
        double residual;
    } amounts[] = {{79, 4}, {1234.56, 7.89}};
    struct Expected {
        int months;
        double monthly;
        double accumulated;
    };
    QHash<QString, Expected> expected;
    ASSERT_TRUE(db.beginTrans());
    for (int a = 0; a < int(std::size(amounts)); ++a) {
        const double C = amounts[a].total;
        const double S = amounts[a].residual;
        for (int method = 1; method <= 3; ++method)
            for (int n = 1; n <= 10; ++n) {
                // Month by month: the sum so far, capped at C − S.
                std::vector<double> sum{0};
                for (int month = 1; month <= 12 * n; ++month)
                    sum.push_back(std::clamp(sum.back() + documentedShare(method, C, S, n, month), 0.0, C - S));
                // From booked this month to a month past the end of the life.
                for (int k = 0; k <= 12 * n + 1; ++k) {
                    const QString number = QStringLiteral("SW%1-%2-%3-%4").arg(a).arg(method).arg(n).arg(k);
                    insert({number, method, C, S, n, monthStart(k)});
                    const int done = std::min(k, 12 * n);
                    const int before = std::min(std::max(k - 1, 0), 12 * n);
                    expected.insert(number, {done, sum[done] - sum[before], sum[done]});
                }
            }
    }
    ASSERT_TRUE(db.commitTrans()) << db.firstErrorText().toStdString();

    int seen = 0;
    int shown = 0;  // failures reported, a few at most
    for (const QVariantMap& row : figures()) {
        ++seen;
        const QString number = row.value(QStringLiteral("资产编号")).toString();
        const Expected e = expected.value(number);
        // Rounded to the cent, each figure lies within half a cent of the
        // rule's; a difference of two rounded sums need not.
        const int months = row.value(QStringLiteral("已提月数")).toInt();
        const double monthly = row.value(QStringLiteral("月折旧额")).toDouble();
        const double accumulated = row.value(QStringLiteral("累计折旧")).toDouble();
        const bool ok = months == e.months && std::abs(monthly - e.monthly) <= 0.005 + 1e-9 &&
                        std::abs(accumulated - e.accumulated) <= 0.005 + 1e-9 &&
                        std::abs(monthly * 100 - std::round(monthly * 100)) < 1e-6;
        if (!ok && shown++ < 5)
            ADD_FAILURE() << number.toStdString() << ": " << months << " months, " << monthly << " a month, "
                          << accumulated << " in all; the rule: " << e.months << ", " << e.monthly << ", "
                          << e.accumulated;
    }
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(seen, expected.size());
}

// Shares of exactly half a cent are a cent on either engine; SQLite's
// floating point once gave 0.00 for 0.30 over 60 months and 0.01 for 0.18
// over 36.
TEST_F(DepreciationTest, AShareOfExactlyHalfACentIsACentOnEitherEngine)
{
    const struct {
        const char* number;
        int method;
        double total;
        double residual;
        int life;
        int monthsAgo;
        qint64 monthCents;
        qint64 accumulatedCents;
    } cases[] = {
        // 平均年限法
        {"SL-0.35", 1, 0.35, 0.05, 5, 1, 1, 1},     // 0.30 / 60 = 0.005
        {"SL-0.30", 1, 0.30, 0, 5, 1, 1, 1},        // 0.005
        {"SL-0.30-3", 1, 0.30, 0, 5, 3, 1, 2},      // 0.005 a month, 0.015 in all
        {"SL-0.18", 1, 0.18, 0, 3, 1, 1, 1},        // 0.18 / 36 = 0.005
        {"SL-0.2999", 1, 0.2999, 0, 5, 1, 0, 0},    // just below half a cent
        {"SL-0.3001", 1, 0.3001, 0, 5, 1, 1, 1},    // just above
        // 年数总和法: 0.09 over two years takes 2/3, then 1/3.
        {"SYD-0.09", 2, 0.09, 0, 2, 1, 1, 1},       // 0.06 / 12 = 0.005
        {"SYD-0.09-13", 2, 0.09, 0, 2, 13, 0, 6},   // 0.0025; 0.0625 in all
        // 双倍余额递减法: 2/n of the value a year.
        {"DDB-0.09", 3, 0.09, 0, 3, 1, 1, 1},       // 0.09 · 2/3 / 12 = 0.005
        {"DDB-0.12", 3, 0.12, 0, 4, 1, 1, 1},       // 0.12 · 2/4 / 12 = 0.005
        {"DDB-0.375-13", 3, 0.375, 0, 10, 13, 1, 8}, // 0.375 · 0.8 · 0.2 / 12 = 0.005; 0.08 in all
    };
    for (const auto& c : cases)
        insert({QString::fromUtf8(c.number), c.method, c.total, c.residual, c.life, monthStart(c.monthsAgo)});
    const QHash<QString, QVariantMap> rows = figures();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const QVariantMap row = rows.value(QString::fromUtf8(c.number));
        ASSERT_FALSE(row.isEmpty());
        EXPECT_EQ(row.value(QStringLiteral("已提月数")).toInt(), c.monthsAgo);
        EXPECT_DOUBLE_EQ(row.value(QStringLiteral("月折旧额")).toDouble(), c.monthCents / 100.0);
        EXPECT_DOUBLE_EQ(row.value(QStringLiteral("累计折旧")).toDouble(), c.accumulatedCents / 100.0);
        EXPECT_NEAR(row.value(QStringLiteral("净值")).toDouble(), c.total - c.accumulatedCents / 100.0, 1e-9);
    }
}

// The rule on its own, on given days: the amounts as the money columns
// hold them, and numbers no machine word holds.
TEST(DepreciationRule, FiguresAreExactWholeCents)
{
    const QVariant none;
    const struct {
        const char* name;
        QVariant method;
        QVariant total;
        QVariant residual;
        QVariant life;
        QDate booked;
        QDate asOf;
        int months;
        qint64 monthCents;
        qint64 accumulatedCents;
        double net;
    } cases[] = {
        // As first seen: booked in March and in January, a month later.
        {"0.35 less 0.05", 1, 0.35, 0.05, 5, QDate(2026, 3, 15), QDate(2026, 4, 2), 1, 1, 1, 0.34},
        {"0.30", 1, 0.30, 0, 5, QDate(2026, 1, 15), QDate(2026, 2, 28), 1, 1, 1, 0.29},
        // A month boundary counts, whatever the days.
        {"the last day", 1, 120, 0, 1, QDate(2026, 1, 31), QDate(2026, 2, 1), 1, 1000, 1000, 110},
        // PostgreSQL as text and as its NUMERIC(19,4): the same amounts.
        {"texts", QStringLiteral("1"), QStringLiteral("0.3500"), QStringLiteral("0.0500"), QStringLiteral("5.0000"),
         QDate(2026, 3, 15), QDate(2026, 4, 2), 1, 1, 1, 0.34},
        // Five places, as a NUMERIC(19,4) column stores them: 0.30005 is
        // 0.3001, whose share is above half a cent.
        {"five places", 1, 0.30005, 0, 5, QDate(2026, 3, 1), QDate(2026, 4, 1), 1, 1, 1, 0.2901},
        {"five places, none", 0, 0.12345, 0, 5, QDate(2026, 3, 1), QDate(2026, 4, 1), 0, 0, 0, 0.1235},
        // 双倍余额递减法 over 40 years, 38 of them passed: n^38 over a
        // total of 98,765,432.1234.
        {"forty years", 3, 98765432.1234, 1000, 40, QDate(1988, 1, 10), QDate(2026, 1, 10), 456, 6168323, 8470165520,
         14063776.9234},
        // A life of 1e20 years: 1e14 over 1.2e16 months is 0.83 cents.
        {"endless life", 1, 1e14, 0, 1e20, QDate(2026, 1, 1), QDate(2026, 2, 1), 1, 1, 1, 1e14 - 0.01},
        // What does not depreciate.
        // The largest amounts the columns hold, past 64 bits in units (as
        // PostgreSQL writes them: no double carries their digits).
        {"the largest amounts", 1, QStringLiteral("999999999999999.9"), QStringLiteral("-999999999999999.9"), 5,
         QDate(2026, 1, 1), QDate(2026, 2, 1), 1, 3333333333333333, 3333333333333333,
         999999999999999.9 - 33333333333333.33},
        {"beyond the columns", 1, 1e16, 0, 5, QDate(2026, 1, 1), QDate(2026, 2, 1), 0, 0, 0, 1e16},
        {"no method", none, 100, 0, 5, QDate(2026, 1, 1), QDate(2026, 2, 1), 0, 0, 0, 100},
        {"no number", QStringLiteral("x"), 100, 0, 5, QDate(2026, 1, 1), QDate(2026, 2, 1), 0, 0, 0, 100},
        {"no entry date", 1, 100, 0, 5, QDate(), QDate(2026, 2, 1), 0, 0, 0, 100},
        // A negative residual: C − S is more than C.
        {"negative residual", 1, 100, -20, 1, QDate(2025, 1, 1), QDate(2026, 1, 1), 12, 1000, 12000, -20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DepreciationFigures f = ComputeDepreciation({c.method, c.total, c.residual, c.life, c.booked}, c.asOf);
        EXPECT_EQ(f.months, c.months);
        EXPECT_EQ(f.month, Decimal::fromUnits(c.monthCents, 2));
        EXPECT_EQ(f.accumulated, Decimal::fromUnits(c.accumulatedCents, 2));
        // 净值 against a double's figure; an amount the columns do not hold
        // has none, and the list shows that amount.
        EXPECT_NEAR(f.net ? f.net->toDouble() : c.total.toDouble(), c.net, std::abs(c.net) * 1e-15 + 1e-9);
    }
}

// Extreme values: lives of thousands of years booked in antiquity (whose
// powers of 双倍余额递减法 outgrow any machine word), the largest amount the
// money columns hold, a residual as large below zero. The expected figures
// are the rule summed month by month in exact fractions (by hand, outside
// the program) and rounded half away from zero once.
TEST(DepreciationRule, ExtremeValuesGiveTheRulesExactFigures)
{
    const QString largest = QStringLiteral("999999999999999.99");
    const QDate asOf(2026, 6, 15);
    const struct {
        const char* name;
        int method;
        QVariant total;
        QVariant residual;
        QVariant life;
        QDate booked;
        int months;
        qint64 monthCents;
        qint64 accumulatedCents;
        const char* net;
    } cases[] = {
        {"2,000 years booked in 500", 3, 1000000, 0, 2000, QDate(500, 1, 1), 18317, 1810, 78285290, "217147.10"},
        {"9,999 years booked in 1", 3, 50000, 0, 9999, QDate(1, 1, 1), 24305, 56, 1665664, "33343.36"},
        {"9,999 years, the largest amount", 3, largest, QStringLiteral("123.45"), 9999, QDate(1, 1, 1), 24305,
         1111649125275, 33313280623870705, "666867193761292.94"},
        {"a life of 1e15 years", 3, largest, 0, 1e15, QDate(1, 1, 1), 24305, 17, 405083, "999999999995949.16"},
        {"largest, straight line", 1, largest, 0, 10, QDate(2020, 1, 1), 77, 833333333333333, 64166666666666666,
         "358333333333333.33"},
        {"largest, sum of the years", 2, largest, 0, 10, QDate(2020, 1, 1), 77, 606060606060606, 84848484848484848,
         "151515151515151.51"},
        {"largest, declining", 3, largest, 0, 10, QDate(2020, 1, 1), 77, 436906666666667, 75970133333333333,
         "240298666666666.66"},
        {"largest, declining, all of it", 3, largest, 0, 10, QDate(2010, 1, 1), 120, 0, 99999999999999999, "0.00"},
        {"largest above and below zero", 1, largest, QStringLiteral("-999999999999999.99"), 1, QDate(2024, 1, 1), 12,
         0, 199999999999999998, "-999999999999999.99"},
        // Four places as the columns hold them, rounded half away from zero.
        {"the last place", 1, QStringLiteral("999999999999999.9999"), 0, 1, QDate(2020, 1, 1), 12, 0,
         100000000000000000, "-0.0001"},
        {"a fifth place", 1, QStringLiteral(" 12.34565 "), 0, 1, QDate(2020, 1, 1), 12, 0, 1235, "-0.0043"},
        {"an exponent", 1, QStringLiteral("1.5e+3"), 0, 1, QDate(2020, 1, 1), 12, 0, 150000, "0.00"},
        // What does not depreciate.
        {"rounded up to 1e15", 1, QStringLiteral("999999999999999.99995"), 0, 1, QDate(2020, 1, 1), 0, 0, 0,
         "999999999999999.99995"},
        {"1e15 written out", 1, QStringLiteral("1000000000000000"), 0, 1, QDate(2020, 1, 1), 0, 0, 0,
         "1000000000000000"},
        {"residual equal to the total", 3, largest, largest, 10, QDate(2020, 1, 1), 0, 0, 0, "999999999999999.99"},
        {"no life", 3, largest, 0, 0, QDate(2020, 1, 1), 0, 0, 0, "999999999999999.99"},
        {"booked before year 1", 3, 1000, 0, 5, QDate(-1, 12, 1), 0, 0, 0, "1000.00"},
        {"no number", 1, QStringLiteral("1.2.3"), 0, 5, QDate(2020, 1, 1), 0, 0, 0, "1.2.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DepreciationFigures f = ComputeDepreciation({c.method, c.total, c.residual, c.life, c.booked}, asOf);
        EXPECT_EQ(f.months, c.months);
        EXPECT_EQ(f.month.toText(2),
                  QStringLiteral("%1.%2").arg(c.monthCents / 100).arg(c.monthCents % 100, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(f.accumulated.toText(2),
                  QStringLiteral("%1.%2").arg(c.accumulatedCents / 100).arg(c.accumulatedCents % 100, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(f.net ? f.net->toText(2) : c.total.toString(), QString::fromUtf8(c.net));
    }
}

// Amounts reach the list as the columns hold them. PostgreSQL's NUMERIC
// keeps them whole, past a double's fifteen digits too; SQLite keeps its
// REAL exactly up to its largest figure (99999999999.9999, both engines
// alike there), and one past it, which only an insert of its own reaches,
// is read by its fifteen digits: the largest amount as 1e15, beyond the
// columns, which depreciates nothing.
TEST_F(DepreciationTest, AmountsPastADoublesDigitsReachTheListExactly)
{
    insert({QStringLiteral("BIG"), 1, QStringLiteral("999999999999999.99"), 0, 10, monthStart(77)});
    insert({QStringLiteral("MID"), 3, QStringLiteral("123456789012.3456"), 0, 10, monthStart(77)});
    insert({QStringLiteral("EDGE"), 3, QStringLiteral("99999999999.9999"), 0, 10, monthStart(77)});
    insert({QStringLiteral("SMALL"), 1, 1260, 60, 5, monthStart(10)});
    const struct {
        const char* number;
        const char* total;
        const char* monthly;
        const char* accumulated;
        const char* net;
    } sqlite[] = {{"BIG", "1000000000000000", "0.00", "0.00", "1000000000000000"},
                  {"MID", "123456789012.346", "539390941.65", "93790287221.73", "29666501790.616"},
                  {"EDGE", "99999999999.9999", "436906666.67", "75970133333.33", "24029866666.6699"},
                  {"SMALL", "1260.00", "20.00", "200.00", "1060.00"}},
      postgres[] = {{"BIG", "999999999999999.99", "8333333333333.33", "641666666666666.66", "358333333333333.33"},
                    {"MID", "123456789012.3456", "539390941.65", "93790287221.73", "29666501790.6156"},
                    {"EDGE", "99999999999.9999", "436906666.67", "75970133333.33", "24029866666.6699"},
                    {"SMALL", "1260.00", "20.00", "200.00", "1060.00"}};
    const QHash<QString, QVariantMap> rows = figures();
    for (const auto& c : isPostgres() ? postgres : sqlite) {
        SCOPED_TRACE(c.number);
        const QVariantMap row = rows.value(QString::fromUtf8(c.number));
        ASSERT_FALSE(row.isEmpty());
        EXPECT_EQ(row.value(QStringLiteral("资产总价")).toString(), QString::fromUtf8(c.total));
        EXPECT_EQ(row.value(QStringLiteral("月折旧额")).toString(), QString::fromUtf8(c.monthly));
        EXPECT_EQ(row.value(QStringLiteral("累计折旧")).toString(), QString::fromUtf8(c.accumulated));
        EXPECT_EQ(row.value(QStringLiteral("净值")).toString(), QString::fromUtf8(c.net));
    }

    // The window's report holds the same texts.
    DepreciationWindow* w = open();
    ASSERT_NE(w, nullptr);
    const int big = int(listed(w).indexOf(QStringLiteral("BIG")));
    ASSERT_GE(big, 0);
    EXPECT_EQ(w->report().recordValue(big, QStringLiteral("累计折旧")).toString(),
              QString::fromUtf8((isPostgres() ? postgres : sqlite)[0].accumulated));
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(DepreciationTest, TheFunctionsTheViewCallsAnswerOnEitherEngine)
{
    // FLOOR and POWER as PostgreSQL has them, whatever SQLite was built with
    // (the values typed, as PostgreSQL cannot choose among its own for an
    // untyped one).
    const struct {
        const char* sql;
        QVariantList values;
        const char* result;  // "" NULL
    } cases[] = {
        {"SELECT CAST(FLOOR(CAST(? AS NUMERIC)) AS INTEGER) AS r", {5.9}, "5"},
        {"SELECT CAST(FLOOR(CAST(? AS NUMERIC)) AS INTEGER) AS r", {-2.5}, "-3"},
        {"SELECT CAST(FLOOR(CAST(? AS NUMERIC)) AS INTEGER) AS r", {7}, "7"},
        {"SELECT FLOOR(CAST(? AS NUMERIC)) AS r", {QVariant()}, ""},
        {"SELECT POWER(CAST(? AS NUMERIC), CAST(? AS NUMERIC)) AS r", {0.6, 2}, "0.36"},
        {"SELECT POWER(CAST(? AS NUMERIC), CAST(? AS NUMERIC)) AS r", {2, 10}, "1024"},
        {"SELECT POWER(CAST(? AS NUMERIC), CAST(? AS NUMERIC)) AS r", {0.5, 0}, "1"},
        {"SELECT POWER(CAST(? AS NUMERIC), CAST(? AS NUMERIC)) AS r", {QVariant(), 2}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        RecordsetObject rs;
        rs.setActiveConnection(db);
        ASSERT_TRUE(rs.open(QString::fromUtf8(c.sql), c.values)) << db.firstErrorText().toStdString();
        const QVariant r = rs.value(0);
        if (!*c.result)
            EXPECT_TRUE(r.isNull());
        else
            EXPECT_NEAR(r.toDouble(), QString::fromUtf8(c.result).toDouble(), 1e-9);
    }
}

TEST_F(DepreciationTest, TheViewListsTheRegisterWithNamesAndTheFilterColumns)
{
    const QDateTime registered(QDate(2024, 5, 6), QTime(9, 30));
    // 0 awaiting review and 1 in use are listed; 2 deleted and 3 cleared
    // hold no value any more.
    for (int state : {0, 1, 2, 3})
        insert({QStringLiteral("S%1").arg(state), 1, 1260, 60, 5, monthStart(10), state, QStringLiteral("BG13000005"),
                state == 0 ? QStringLiteral("20001") : QStringLiteral("30001"), registered});
    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 资产编号, 资产名称, 规格, 物品编号, 类别编号, 类别名称, 部门编号, 部门名称, "
                                       "登记日期, 入账日期, 预计使用年限, 净残值, 折旧方式编号 FROM 折旧查询 ORDER BY 资产编号")))
        << db.firstErrorText().toStdString();
    QStringList seen;
    for (; !rs.eof(); rs.moveNext()) {
        seen << rs.text(QStringLiteral("资产编号"));
        EXPECT_EQ(rs.text(QStringLiteral("资产名称")), QStringLiteral("订书机"));
        EXPECT_EQ(rs.text(QStringLiteral("物品编号")), QStringLiteral("BG13000005"));
        EXPECT_EQ(rs.text(QStringLiteral("类别编号")), QStringLiteral("13000001"));
        EXPECT_EQ(rs.text(QStringLiteral("类别名称")), QStringLiteral("办公用品"));
        EXPECT_EQ(rs.value(QStringLiteral("登记日期")).toDateTime(), registered);
        EXPECT_EQ(rs.value(QStringLiteral("入账日期")).toDate(), monthStart(10));
        EXPECT_DOUBLE_EQ(rs.value(QStringLiteral("预计使用年限")).toDouble(), 5);
        EXPECT_DOUBLE_EQ(rs.value(QStringLiteral("净残值")).toDouble(), 60);
        EXPECT_EQ(rs.value(QStringLiteral("折旧方式编号")).toInt(), 1);
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("S0"), QStringLiteral("S1")}));
    // A company or a department as the user, by its name.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 部门名称 FROM 折旧查询 WHERE 资产编号 = 'S0'")), QStringLiteral("演示公司"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 部门名称 FROM 折旧查询 WHERE 资产编号 = 'S1'")), QStringLiteral("仓储部"));
}

TEST(DepreciationSchema, ADatabaseOfVersionSixGetsTheViewOverItsAssets)
{
    ScratchDatabase home;
    QString error;
    ASSERT_TRUE(home.setUp(&error, false)) << error.toStdString();
    ConnectionObject& db = home.db;
    ASSERT_EQ(UpgradeSchema(db, 6).outcome, SchemaUpgrade::Outcome::Upgraded);
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 固定资产 (资产编号, 状态, 资产总价, 净残值, 预计使用年限, 折旧方式, 入帐日期) "
                                          "VALUES ('A1', 1, 1260, 60, 5, 1, ?)"),
                           {QDate::currentDate().addYears(-10)}))
        << db.firstErrorText().toStdString();
    const SchemaUpgrade upgrade = UpgradeSchema(db);
    EXPECT_EQ(upgrade.outcome, SchemaUpgrade::Outcome::Upgraded) << upgrade.error.toStdString();
    EXPECT_EQ(upgrade.from, 6);
    EXPECT_EQ(DatabaseSchemaVersion(db), CurrentSchemaVersion());
    const Lookup<std::vector<QVariantMap>> rows = ReadDepreciationRows(db, DepreciationListQuery({}));
    ASSERT_TRUE(rows.isFound()) << rows.words().toStdString();
    ASSERT_EQ(rows.value().size(), 1u);
    const QVariantMap& row = rows.value().front();
    EXPECT_EQ(row.value(QStringLiteral("资产编号")).toString(), QStringLiteral("A1"));
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("累计折旧")).toDouble(), 1200);
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("净值")).toDouble(), 60);
}

// ---- the filter ------------------------------------------------------------

TEST(DepreciationFilter, TheTickedFiltersBecomeBoundConditionsInTheirOrder)
{
    const QDate a(2026, 3, 1);
    const QDate b(2026, 3, 31);
    const QDateTime from(a, QTime(0, 0));
    const QDateTime to(b, QTime(23, 59, 59));
    struct Case {
        const char* name;
        DepreciationFilter filter;
        QString where;
        QVariantList values;
    };
    const Case cases[] = {
        {"none", {}, QString(), {}},
        {"only entry", {std::nullopt, DepreciationPeriod{a, b}, {}, {}}, QStringLiteral(" WHERE 入账日期 BETWEEN ? AND ?"),
         {from, to}},
        {"registration and categories",
         {DepreciationPeriod{a, b}, std::nullopt, {}, {QStringLiteral("13000001"), QStringLiteral("13'0")}},
         QStringLiteral(" WHERE 登记日期 BETWEEN ? AND ? AND 类别编号 IN (?,?)"),
         {from, to, QStringLiteral("13000001"), QStringLiteral("13'0")}},
        {"all four",
         {DepreciationPeriod{a, b}, DepreciationPeriod{b, b}, {QStringLiteral("30001")}, {QStringLiteral("1")}},
         QStringLiteral(" WHERE 登记日期 BETWEEN ? AND ? AND 入账日期 BETWEEN ? AND ? AND 部门编号 IN (?) AND 类别编号 IN (?)"),
         {from, to, QDateTime(b, QTime(0, 0)), to, QStringLiteral("30001"), QStringLiteral("1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoundQuery q = QueryDepreciation(c.filter);
        EXPECT_EQ(q.sql, c.where);
        EXPECT_EQ(q.values, c.values);
        EXPECT_EQ(DepreciationListQuery(c.filter).sql,
                  QStringLiteral("SELECT * FROM 折旧查询") + c.where + QStringLiteral(" ORDER BY 资产编号"));
    }
}

// ---- the window ------------------------------------------------------------

TEST_F(DepreciationTest, TheWindowListsEveryAssetFromTheStandardLayoutAndQueriesWithTheTickedFilters)
{
    run(QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('30002', '财务部', '20001')"));
    const QDate end(2026, 3, 31);
    // Registered: inside the period, late on its last day, the next
    // midnight; 入帐日期 likewise.
    insert({QStringLiteral("R1"), 1, 100, 0, 5, QDateTime(QDate(2026, 3, 5), QTime(0, 0)), 1, QStringLiteral("13000006"),
            QStringLiteral("30001"), QDateTime(QDate(2026, 3, 2), QTime(8, 0))});
    insert({QStringLiteral("R2"), 1, 100, 0, 5, QDateTime(end, QTime(15, 30)), 1, QStringLiteral("BG13000004"),
            QStringLiteral("30002"), QDateTime(end, QTime(23, 59, 59))});
    insert({QStringLiteral("R3"), 1, 100, 0, 5, QDateTime(end.addDays(1), QTime(0, 0)), 0, QStringLiteral("13000008"),
            QStringLiteral("20001"), QDateTime(end.addDays(1), QTime(0, 0))});

    DepreciationWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("固定资产折旧"));
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3")}));
    EXPECT_EQ(w->control<QTableView>(QStringLiteral("ReportViewer"))->model()->rowCount(), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 = '查看固定资产折旧'")), 0);

    auto tick = [&](const char* box, bool on) { w->control<QCheckBox>(QString::fromUtf8(box))->setChecked(on); };
    auto period = [&](const char* from, const char* to, QDate a, QDate b) {
        w->control<QDateEdit>(QString::fromUtf8(from))->setDate(a);
        w->control<QDateEdit>(QString::fromUtf8(to))->setDate(b);
    };
    // Nothing ticked: every asset.
    click(w, "Cbutton_查询");
    EXPECT_EQ(listed(w).size(), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 = '查看固定资产折旧'")), 1);

    // The end day is whole: a time on it is inside.
    period("Time_登记日期开始", "Time_登记日期结束", QDate(2026, 3, 1), end);
    tick("Chk_登记日期", true);
    click(w, "Cbutton_查询");
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("R1"), QStringLiteral("R2")}));
    tick("Chk_登记日期", false);
    period("Time_入账日期开始", "Time_入账日期结束", end, end);
    tick("Chk_入账日期", true);
    click(w, "Cbutton_查询");
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("R2")});
    tick("Chk_入账日期", false);

    // The department picker: the ticked codes go to the box's tag.
    driver.onModal(QStringLiteral("TreePickerWindow"), [](WindowBase* p) {
        auto* tree = p->control<QTreeWidget>(QStringLiteral("树型框1"));
        findNode(tree, QStringLiteral("财务部"))->setCheckState(0, Qt::Checked);
        findNode(tree, QStringLiteral("仓储部"))->setCheckState(0, Qt::Checked);
        p->control<QPushButton>(QStringLiteral("Button_确认"))->click();
    });
    click(w, "Button_选择部门");
    auto* departments = w->control<QLineEdit>(QStringLiteral("Edit_使用部门"));
    EXPECT_EQ(departments->text(), QStringLiteral("仓储部,财务部"));
    EXPECT_EQ(departments->property("tag").toString(), QStringLiteral("'30001','30002'"));
    // The picker leaves the box unticked: no department condition yet.
    EXPECT_FALSE(w->control<QCheckBox>(QStringLiteral("Chk_使用部门"))->isChecked());
    click(w, "Cbutton_查询");
    EXPECT_EQ(listed(w).size(), 3);
    tick("Chk_使用部门", true);
    click(w, "Cbutton_查询");
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("R1"), QStringLiteral("R2")}));

    // The category picker (asset categories are the goods categories); a
    // ticked category ticks those below it.
    driver.onModal(QStringLiteral("TreePickerWindow"), [](WindowBase* p) {
        EXPECT_EQ(p->control<QLabel>(QStringLiteral("标签8"))->text(), QStringLiteral("资产类别"));
        auto* tree = p->control<QTreeWidget>(QStringLiteral("树型框1"));
        findNode(tree, QStringLiteral("办公用品"))->setCheckState(0, Qt::Checked);
        p->control<QPushButton>(QStringLiteral("Button_确认"))->click();
    });
    click(w, "Button_选择类别");
    EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Edit_资产类别"))->text(), QStringLiteral("办公用品,纸张"));
    tick("Chk_资产类别", true);
    click(w, "Cbutton_查询");
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("R2")});
    tick("Chk_使用部门", false);
    click(w, "Cbutton_查询");
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("R2"), QStringLiteral("R3")}));

    // The codes are bound, never part of the statement: a quote in one
    // does no harm.
    run(QStringLiteral("UPDATE 固定资产 SET 使用部门编号 = 'O''1' WHERE 资产编号 = 'R3'"));
    w->TakePickedDepartments({QStringLiteral("'O'1','30001'"), QStringLiteral("奥部,仓储部")});
    tick("Chk_使用部门", true);
    click(w, "Cbutton_查询");
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("R3")});
    tick("Chk_使用部门", false);

    // Ticked with nothing chosen: no condition.
    driver.onModal(QStringLiteral("TreePickerWindow"),
                   [](WindowBase* p) { p->control<QPushButton>(QStringLiteral("Button_确认"))->click(); });
    click(w, "Button_选择类别");
    click(w, "Cbutton_查询");
    EXPECT_EQ(listed(w).size(), 3);
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(DepreciationTest, AFailedQueryShowsTheDatabasesReason)
{
    insert({QStringLiteral("R1"), 1, 100, 0, 5, monthStart(3)});
    DepreciationWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(listed(w).size(), 1);
    run(QStringLiteral("DROP VIEW 折旧查询"));
    driver.answerMessages({IDOK});
    click(w, "Cbutton_查询");
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(kQueryFailed)) << driver.messages[0].text.toStdString();
    EXPECT_TRUE(driver.messages[0].text.contains(QStringLiteral("折旧查询"))) << driver.messages[0].text.toStdString();
    EXPECT_TRUE(listed(w).isEmpty());

    // Opening says so too, and without a template the list stays empty.
    ASSERT_TRUE(QFile::remove(standardLayout()));
    w->close();
    DepreciationWindow* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(listed(again).isEmpty());
    EXPECT_EQ(driver.messages.size(), 1u);
}

// A template that could not be read (damaged, oversized, a FIFO) gave an
// empty list without a word and a blank page to print. The window says it
// on its status bar as the stock status does; without any template 打印,
// 导出 and 设置可视列 say it as the card print does and make nothing (a
// layout of no columns saved would hide the standard one for good). A
// saved layout that cannot be read is said too, and the standard one
// stands in.
TEST_F(DepreciationTest, ATemplateThatCannotBeReadIsSaidAndNothingBlankIsMade)
{
    insert({QStringLiteral("R1"), 1, 100, 0, 5, monthStart(3)});
    const QString workbook = home + QStringLiteral("/固定资产折旧表细表.xlsx");
    const QByteArray standard = [&] {
        QFile f(standardLayout());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(standard.isEmpty());
    const struct {
        const char* what;
        std::function<bool()> make;
        QString unread;       // the file not read
        QString reason;       // why
        bool standardStands;  // the standard layout lists
    } cases[] = {
        {"no template", [&] { return QFile::remove(standardLayout()); }, standardLayout(),
         QStringLiteral("文件不存在"), false},
        {"a damaged template", [&] { return ReplaceFile(standardLayout(), "{\"not\": \"a template\"}"); },
         standardLayout(), QStringLiteral("不是报表模板"), false},
        {"an oversized template",
         [&] {
             QFile::remove(standardLayout());
             QFile f(standardLayout());
             return f.open(QIODevice::WriteOnly) && f.resize(kReportMaxTemplateBytes + 1);
         },
         standardLayout(), ReportTooLargeMessage(kReportMaxTemplateBytes + 1), false},
        {"a FIFO", [&] { return MakeOddFile(standardLayout(), OddFile::Fifo); }, standardLayout(),
         QStringLiteral("不是普通文件"), false},
        {"a damaged saved layout",
         [&] { return ReplaceFile(standardLayout(), standard) && ReplaceFile(savedLayout(), "[1]"); }, savedLayout(),
         QStringLiteral("不是报表模板"), true},
    };
    int previews = 0;
    auto oldPreview = ReportObject::SetPreviewHandler([&](ReportObject&) { ++previews; });
    int columnDialogs = 0;
    auto oldDialog = ReportViewerObject::SetColumnDialogHandler([&](QList<QPair<QString, bool>>&) {
        ++columnDialogs;
        return true;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        previews = columnDialogs = 0;
        driver.messages.clear();
        DepreciationWindow* w = open();
        ASSERT_NE(w, nullptr);
        ReportObject probe;
        ASSERT_FALSE(probe.loadFromFile(c.unread));
        EXPECT_TRUE(probe.lastError().startsWith(c.reason)) << probe.lastError().toStdString();
        EXPECT_EQ(w->control<QStatusBar>(QStringLiteral("状态条1"))->currentMessage(),
                  QStringLiteral("报表模板读取失败：") + c.unread + QStringLiteral(" ") + probe.lastError());
        EXPECT_TRUE(driver.messages.empty());
        if (c.standardStands) {
            EXPECT_EQ(listed(w), QStringList{QStringLiteral("R1")});
            click(w, "Cbutton_打印");
            EXPECT_EQ(previews, 1);
            EXPECT_TRUE(driver.messages.empty());
        } else {
            EXPECT_TRUE(listed(w).isEmpty());
            const QString said =
                QStringLiteral("无法载入报表模板：") + c.unread + QStringLiteral("\n") + probe.lastError();
            driver.answerMessages({IDOK, IDOK, IDOK});
            click(w, "Cbutton_打印");
            click(w, "Cbutton_导出");
            click(w, "Cbutton_设置可视列");
            EXPECT_EQ(driver.messageTexts(), (QStringList{said, said, said}));
            EXPECT_EQ(previews, 0);
            EXPECT_EQ(columnDialogs, 0);
            EXPECT_FALSE(QFileInfo::exists(workbook));
            EXPECT_FALSE(QFileInfo::exists(savedLayout()));
            EXPECT_TRUE(driver.shellOpened.isEmpty());
        }
        w->close();
        ProcessEvents();
    }
    ReportObject::SetPreviewHandler(oldPreview);
    ReportViewerObject::SetColumnDialogHandler(oldDialog);
}

TEST_F(DepreciationTest, TheChosenColumnsAreSavedAsALayoutWithoutQueryOrConnection)
{
    insert({QStringLiteral("R1"), 1, 100, 0, 5, monthStart(3)});
    DepreciationWindow* w = open();
    ASSERT_NE(w, nullptr);
    // The standard layout lists at once, with the window's statement.
    const QString query = w->listQuery().sql;
    EXPECT_EQ(query, DepreciationListQuery({}).sql);
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("R1")});

    // Cancelled: nothing saved.
    auto old = ReportViewerObject::SetColumnDialogHandler([](QList<QPair<QString, bool>>&) { return false; });
    click(w, "Cbutton_设置可视列");
    EXPECT_FALSE(QFile::exists(savedLayout()));

    QString hide = QStringLiteral("规格");
    ReportViewerObject::SetColumnDialogHandler([&](QList<QPair<QString, bool>>& columns) {
        for (auto& c : columns)
            if (c.first == hide)
                c.second = false;
        return true;
    });
    auto savedColumns = [&] {
        QFile f(savedLayout());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // No statement, no connection, no password.
        const QJsonObject detail = QJsonDocument::fromJson(text)["detail"].toObject();
        EXPECT_TRUE(detail.value(QStringLiteral("query")).toString().isEmpty());
        EXPECT_FALSE(text.contains("折旧查询"));
        for (const QString& secret : {scratch().password(), scratch().login(), connectionString()}) {
            if (secret.size() > 2) {
                EXPECT_FALSE(text.contains(secret.toUtf8())) << text.constData();
            }
        }
        QStringList hidden;
        const QJsonArray columns = detail[QStringLiteral("columns")].toArray();
        for (const QJsonValue& c : columns)
            if (!c[QStringLiteral("visible")].toBool(true))
                hidden << c[QStringLiteral("field")].toString();
        hidden.sort();
        return hidden;
    };
    click(w, "Cbutton_设置可视列");
    QStringList expected{QStringLiteral("物品编号"), QStringLiteral("登记日期"), QStringLiteral("规格"),
                         QStringLiteral("类别编号"), QStringLiteral("部门编号")};
    expected.sort();
    EXPECT_EQ(savedColumns(), expected);
    // The window keeps its statement and its rows.
    EXPECT_EQ(w->listQuery().sql, query);
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("R1")});

    // Saved again: overwritten.
    hide = QStringLiteral("净残值");
    click(w, "Cbutton_设置可视列");
    EXPECT_TRUE(savedColumns().contains(QStringLiteral("净残值")));
    ReportViewerObject::SetColumnDialogHandler(old);

    // The next opening takes the saved layout, which has no statement: the
    // list fills at the first 查询.
    w->close();
    DepreciationWindow* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(listed(again).isEmpty());
    for (const ReportColumn& c : again->report().definition().detail.columns) {
        if (c.field == QStringLiteral("规格") || c.field == QStringLiteral("净残值")) {
            EXPECT_FALSE(c.visible) << c.field.toStdString();
        }
    }
    click(again, "Cbutton_查询");
    EXPECT_EQ(listed(again), QStringList{QStringLiteral("R1")});
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(DepreciationTest, PrintPreviewsAndExportWritesTheWorkbookInTheProgramDirectory)
{
    insert({QStringLiteral("R1"), 1, 1260, 60, 5, monthStart(10)});
    insert({QStringLiteral("R2"), 2, 1500, 60, 3, monthStart(12)});
    int previews = 0;
    int previewedRows = -1;
    auto old = ReportObject::SetPreviewHandler([&](ReportObject& shown) {
        ++previews;
        shown.process();
        previewedRows = shown.recordCount();
    });
    DepreciationWindow* w = open();
    ASSERT_NE(w, nullptr);
    click(w, "Cbutton_打印");
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(previewedRows, 2);
    ReportObject::SetPreviewHandler(old);
    const ReportColumn* monthly = nullptr;
    for (const ReportColumn& c : w->report().definition().detail.columns)
        if (c.field == QStringLiteral("月折旧额"))
            monthly = &c;
    ASSERT_NE(monthly, nullptr);
    EXPECT_EQ(w->report().summaryText(*monthly), QStringLiteral("80.00"));

    const QString file = home + QStringLiteral("/固定资产折旧表细表.xlsx");
    click(w, "Cbutton_导出");
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(driver.shellOpened, QStringList{QDir::toNativeSeparators(file)});
    EXPECT_TRUE(driver.messages.empty());
}

// A disk that refuses the workbook and the layout: the earlier files stay
// as they were, nothing is left behind, and the user reads which file was
// not saved and why.
TEST_F(DepreciationTest, AnExportOrLayoutThatCannotBeWrittenLeavesTheEarlierFile)
{
    insert({QStringLiteral("R1"), 1, 1260, 60, 5, monthStart(10)});
    const QString workbook = home + QStringLiteral("/固定资产折旧表细表.xlsx");
    const auto read = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
        QFile f(workbook);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an earlier workbook");
    }
    ASSERT_TRUE(QFile::copy(standardLayout(), savedLayout()));
    const QByteArray earlierWorkbook = read(workbook);
    const QByteArray earlierLayout = read(savedLayout());
    DepreciationWindow* w = open();
    ASSERT_NE(w, nullptr);
    auto old = ReportViewerObject::SetColumnDialogHandler([](QList<QPair<QString, bool>>&) { return true; });
    const QStringList homeBefore = FilesIn(home);
    const QStringList reportsBefore = FilesIn(home + QStringLiteral("/Reports"));
    {
        const ScopedFileWriteFault fault([&](const QString& p) { return p == workbook || p == savedLayout() ? ENOSPC : 0; });
        driver.answerMessages({IDOK, IDOK});
        click(w, "Cbutton_导出");
        click(w, "Cbutton_设置可视列");
    }
    ReportViewerObject::SetColumnDialogHandler(old);
    EXPECT_EQ(driver.messageTexts(), (QStringList{FileNotSavedMessage(workbook, QStringLiteral("磁盘空间不足")),
                                                  FileNotSavedMessage(savedLayout(), QStringLiteral("磁盘空间不足"))}));
    EXPECT_TRUE(driver.shellOpened.isEmpty());
    EXPECT_EQ(read(workbook), earlierWorkbook);
    EXPECT_EQ(read(savedLayout()), earlierLayout);
    EXPECT_EQ(FilesIn(home), homeBefore);
    EXPECT_EQ(FilesIn(home + QStringLiteral("/Reports")), reportsBefore);
}

}  // namespace
