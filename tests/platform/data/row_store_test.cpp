// The packed rows of a recordset: values come back as the QVariant they
// went in as, copies are independent, and long lists read back whole.
#include <gtest/gtest.h>

#include "platform/data/DataLayer.h"
#include "platform/data/DataLayerPrivate.h"
#include "platform/data/LargeAllocation.h"
#include "platform/data/RowStore.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

TEST(RowStore, ValuesComeBackWithTheirTypes)
{
    const QVariantList values = {QVariant(),
                                 QVariant(42),
                                 QVariant(qlonglong(1) << 40),
                                 QVariant(qulonglong(1) << 63),
                                 QVariant(-3.25),
                                 QVariant(true),
                                 QVariant(QStringLiteral("")),
                                 QVariant(QStringLiteral("螺丝 M6")),
                                 QVariant(QByteArray("\0\x01\xff", 3)),
                                 QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))),
                                 QVariant(QString(300, QLatin1Char('x')))};
    RowStore store;
    store.setColumnCount(int(values.size()));
    store.appendRow(values);
    ASSERT_EQ(store.rowCount(), 1);
    for (int c = 0; c < values.size(); ++c) {
        const QVariant v = store.value(0, c);
        EXPECT_EQ(v.typeId(), values[c].typeId()) << c;
        EXPECT_EQ(v, values[c]) << c;
    }
    EXPECT_FALSE(store.value(0, 6).toString().isNull());  // "" is not NULL
    EXPECT_FALSE(store.value(0, 11).isValid());
    EXPECT_FALSE(store.value(1, 0).isValid());
}

// A date and time kept as day and milliseconds reads back as the QDateTime
// of the system's zone it stands for; every cell tells its type unread.
TEST(RowStore, LocalDateTimesAndTypesOfCells)
{
    RowStore store;
    store.setColumnCount(4);
    store.beginRow();
    store.addLocalDateTime(QDate(2025, 12, 31), QTime(23, 59, 58, 123));
    store.addNull();
    store.addText("编号", qsizetype(strlen("编号")));
    store.addBool(false);
    store.endRow();
    const QDateTime expected(QDate(2025, 12, 31), QTime(23, 59, 58, 123), QTimeZone::systemTimeZone());
    const QVariant v = store.value(0, 0);
    ASSERT_EQ(v.typeId(), QMetaType::QDateTime);
    EXPECT_EQ(v.toDateTime(), expected);  // the same instant
    EXPECT_EQ(v.toDateTime().date(), expected.date());
    EXPECT_EQ(v.toDateTime().time(), expected.time());
    EXPECT_EQ(store.textOf(store.cellAt(0, 0)), QStringLiteral("2025-12-31 23:59:58"));
    EXPECT_EQ(store.value(0, 2).toString(), QStringLiteral("编号"));  // the cells after it are found
    const int types[] = {QMetaType::QDateTime, QMetaType::UnknownType, QMetaType::QString, QMetaType::Bool};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(store.typeIdAt(0, c), types[c]) << c;
    EXPECT_EQ(store.typeIdAt(1, 0), QMetaType::UnknownType);
    EXPECT_EQ(store.typeIdAt(0, 4), QMetaType::UnknownType);
}

// A zone's offset is found from its transitions only where the local time
// exists exactly once, and is then the zone's own offset.
TEST(RowStore, ZoneOffsetsAgreeWithTheZoneAwayFromTransitions)
{
    struct Case {
        const char* zone;
        QDate date;
        QTime time;
        std::optional<int> offset;
    };
    const Case cases[] = {
        {"UTC", QDate(2025, 3, 9), QTime(2, 30), 0},
        {"Asia/Shanghai", QDate(2025, 6, 1), QTime(12, 0), 8 * 3600},
        {"Asia/Shanghai", QDate(1988, 7, 1), QTime(12, 0), 9 * 3600},  // summer time of those years
        {"America/New_York", QDate(2025, 1, 15), QTime(8, 0), -5 * 3600},
        {"America/New_York", QDate(2025, 7, 1), QTime(23, 59, 59, 999), -4 * 3600},
        {"America/New_York", QDate(2025, 3, 9), QTime(2, 30), std::nullopt},  // does not exist
        {"America/New_York", QDate(2025, 11, 2), QTime(1, 30), std::nullopt},  // exists twice
        {"America/New_York", QDate(2025, 3, 7), QTime(12, 0), std::nullopt},  // close to one
        {"America/New_York", QDate(1850, 1, 1), QTime(12, 0), std::nullopt},
        {"America/New_York", QDate(2250, 1, 1), QTime(12, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        const datalayer::ZoneOffsets offsets{QTimeZone(c.zone)};
        EXPECT_EQ(offsets.offsetOf(c.date.toJulianDay(), c.time.msecsSinceStartOfDay()), c.offset)
            << c.zone << " " << qPrintable(c.date.toString(Qt::ISODate));
    }
    EXPECT_FALSE(datalayer::ZoneOffsets(QTimeZone()).offsetOf(QDate(2025, 1, 1).toJulianDay(), 0));

    // Five times a day over a century and more: an offset given is the
    // zone's, and up to 2037 (where tz files stop listing transitions) it is
    // withheld only near a transition.
    for (const char* name : {"America/New_York", "Europe/London", "Asia/Shanghai", "Australia/Lord_Howe"}) {
        const QTimeZone zone(name);
        const datalayer::ZoneOffsets offsets(zone);
        int given = 0, withheld = 0;
        for (QDate d(1905, 1, 1); d < QDate(2060, 1, 1); d = d.addDays(1))
            for (int hour = 0; hour < 24; hour += 5) {
                const QTime t(hour, 30);
                const std::optional<int> offset = offsets.offsetOf(d.toJulianDay(), t.msecsSinceStartOfDay());
                if (!offset) {
                    withheld += d.year() < 2037;
                    continue;
                }
                given += d.year() < 2037;
                const QDateTime exact(d, t, zone);
                ASSERT_EQ(*offset, exact.offsetFromUtc()) << name << " " << qPrintable(exact.toString(Qt::ISODate));
                ASSERT_EQ(exact.date(), d);
                ASSERT_EQ(exact.time(), t);
            }
        EXPECT_GT(given, 20 * withheld) << name;
    }
}

TEST(RowStore, ACopyKeepsItsRowsWhenTheOriginalChanges)
{
    RowStore store;
    store.setColumnCount(2);
    store.appendRow({1, QStringLiteral("甲")});
    RowStore copy(store);
    store.replaceRow(0, {2, QStringLiteral("乙")});
    store.appendRow({3, QStringLiteral("丙")});
    EXPECT_EQ(copy.rowCount(), 1);
    EXPECT_EQ(copy.value(0, 1).toString(), "甲");
    EXPECT_EQ(store.value(0, 1).toString(), "乙");
    EXPECT_EQ(store.row(1), QVariantList({3, QStringLiteral("丙")}));
}

TEST(RowStore, ALongListReadsBackWhole)
{
    RowStore store;
    store.setColumnCount(3);
    for (int i = 0; i < 20000; ++i) {
        store.beginRow();
        store.addLongLong(i);
        const QByteArray text = QByteArray::number(i).repeated(1 + i % 7);
        store.addText(text.constData(), text.size());
        store.addDouble(i / 4.0);
        store.endRow();
    }
    ASSERT_EQ(store.rowCount(), 20000);
    for (const int i : {0, 1, 4095, 12345, 19999}) {
        EXPECT_EQ(store.value(i, 0).toLongLong(), i);
        EXPECT_EQ(store.value(i, 1).toString(), QString::number(i).repeated(1 + i % 7));
        EXPECT_EQ(store.value(i, 2).toDouble(), i / 4.0);
    }
}

// Rows that do not fit in what is left of a block move whole into the next
// one, also when a single value is larger than a block; every value of a row
// is found in one pass as by its column.
TEST(RowStore, RowsAcrossBlockEndsReadBackWhole)
{
    const struct {
        int rows;
        int textSize;
    } cases[] = {{3000, 50}, {40, 3000}, {5, 200 * 1024}};
    for (const auto& c : cases) {
        RowStore store;
        store.setColumnCount(4);
        for (int i = 0; i < c.rows; ++i) {
            store.beginRow();
            store.addLongLong(i);
            const QByteArray text(c.textSize + i % 3, char('a' + i % 26));
            store.addText(text.constData(), text.size());
            store.addNull();
            store.addBlob(text.constData(), 7);
            store.endRow();
        }
        store.replaceRow(1, {-1, QStringLiteral("换"), 2.5, QVariant()});
        ASSERT_EQ(store.rowCount(), c.rows);
        std::vector<const char*> cells(4);
        for (int i = 0; i < c.rows; ++i) {
            store.cellsOf(i, cells.data());
            for (int col = 0; col < 4; ++col)
                ASSERT_EQ(store.valueAt(cells[size_t(col)]), store.value(i, col)) << i << " " << col;
            if (i == 1) {
                EXPECT_EQ(store.row(1), QVariantList({-1, QStringLiteral("换"), 2.5, QVariant()}));
                continue;
            }
            ASSERT_EQ(store.value(i, 0).toLongLong(), i) << c.textSize;
            ASSERT_EQ(store.value(i, 1).toString(), QString(c.textSize + i % 3, QLatin1Char('a' + i % 26)));
            ASSERT_TRUE(store.value(i, 2).isNull());
            ASSERT_EQ(store.value(i, 3).toByteArray(), QByteArray(7, char('a' + i % 26)));
        }
    }
}

// A store made after others went away writes into the memory they left:
// it holds only its own rows, a copy taken before holds its own, and
// clear() leaves an empty store that takes new rows. The first two stores
// outgrow the small blocks into large-page ones.
TEST(RowStore, StoresMadeAfterOthersWentAwayHoldOnlyTheirOwnRows)
{
    auto fill = [](RowStore& store, int rows, const QString& prefix) {
        store.setColumnCount(2);
        for (int i = 0; i < rows; ++i)
            store.appendRow({i, prefix + QString::number(i)});
    };
    auto expectRows = [](const RowStore& store, int rows, const QString& prefix) {
        ASSERT_EQ(store.rowCount(), rows);
        for (const int i : {0, rows / 2, rows - 1}) {
            EXPECT_EQ(store.value(i, 0).toInt(), i);
            EXPECT_EQ(store.value(i, 1).toString(), prefix + QString::number(i));
        }
    };
    std::unique_ptr<RowStore> kept;
    {
        RowStore first;
        fill(first, 200000, QStringLiteral("甲"));
        // Squeezed as a finished read is, then a row added after all.
        first.squeeze();
        expectRows(first, 200000, QStringLiteral("甲"));
        first.appendRow({-1, QStringLiteral("尾")});
        EXPECT_EQ(first.row(200000), QVariantList({-1, QStringLiteral("尾")}));
        first.replaceRow(200000, {200000, QStringLiteral("甲200000")});
        kept = std::make_unique<RowStore>(first);
    }
    RowStore second;
    fill(second, 150000, QStringLiteral("乙乙"));
    expectRows(second, 150000, QStringLiteral("乙乙"));
    expectRows(*kept, 200001, QStringLiteral("甲"));
    kept.reset();
    second.clear();
    EXPECT_EQ(second.rowCount(), 0);
    fill(second, 5000, QStringLiteral("丙"));
    expectRows(second, 5000, QStringLiteral("丙"));
    RowStore::releaseSpareMemory();
    RowStore third;
    fill(third, 100, QStringLiteral("丁"));
    expectRows(third, 100, QStringLiteral("丁"));
}

// A cell's text written from the store is the text of its value, over a
// table of values (timestamps at the ends of the years written digit by
// digit, whole numbers at their limits, texts short, empty and long).
TEST(RowStore, TextOfACellIsTheTextOfItsValue)
{
    RowStore store;
    store.setColumnCount(1);
    const std::pair<QDate, QTime> stamps[] = {{QDate(2025, 3, 30), QTime(2, 30)}, {QDate(1, 1, 1), QTime(0, 0)},
                                              {QDate(999, 12, 31), QTime(23, 59, 59, 999)},
                                              {QDate(9999, 12, 31), QTime(23, 59, 59)},
                                              {QDate(2024, 2, 29), QTime(12, 0, 0, 500)}};
    for (const auto& [date, time] : stamps) {
        store.beginRow();
        store.addLocalDateTime(date, time);
        store.endRow();
    }
    const QVariantList values = {QVariant(),
                                 QVariant(0),
                                 QVariant(std::numeric_limits<int>::min()),
                                 QVariant(std::numeric_limits<qlonglong>::min()),
                                 QVariant(std::numeric_limits<qulonglong>::max()),
                                 QVariant(-3.25),
                                 QVariant(true),
                                 QVariant(QStringLiteral("")),
                                 QVariant(QStringLiteral("螺丝 M6")),
                                 QVariant(QString(300, QChar(u'库'))),
                                 QVariant(QByteArray("ab", 2)),
                                 QVariant(QDate(2026, 1, 2)),
                                 QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))};
    for (const QVariant& v : values)
        store.appendRow({v});
    for (int r = 0; r < store.rowCount(); ++r) {
        const char* cell = store.cellAt(r, 0);
        ASSERT_NE(cell, nullptr);
        const QString expected = VariantToText(store.value(r, 0));
        EXPECT_EQ(store.textOf(cell), expected) << r;
        EXPECT_EQ(store.textOf(cell).isNull(), expected.isNull()) << r;
        EXPECT_EQ(store.typeIdOf(cell), store.typeIdAt(r, 0)) << r;
        // The bytes of a timestamp, where given, are its text; numbers read
        // straight are their values.
        char bytes[19];
        const bool given = store.dateTimeBytesOf(cell, bytes);
        if (given) {
            EXPECT_EQ(QString::fromLatin1(bytes, 19), expected) << r;
        }
        // Given for the timestamps whose text is written without the zone's
        // rules: inside the zone's table of offsets (years 1900 to 2200),
        // away from its transitions.
        const bool plain = r < 5 && stamps[r].first.year() >= 1900 && stamps[r].first.year() < 2200
                           && datalayer::ZoneOffsets::system().offsetOf(stamps[r].first.toJulianDay(),
                                                                       stamps[r].second.msecsSinceStartOfDay());
        EXPECT_EQ(given, plain) << r;
        const QVariant v = store.value(r, 0);
        switch (store.typeIdOf(cell)) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            EXPECT_EQ(store.wholeNumberOf(cell), v.toLongLong()) << r;
            break;
        case QMetaType::ULongLong:
            EXPECT_EQ(store.unsignedNumberOf(cell), v.toULongLong()) << r;
            break;
        case QMetaType::Double:
            EXPECT_EQ(store.doubleOf(cell), v.toDouble()) << r;
            break;
        default:
            break;
        }
    }
    EXPECT_EQ(store.cellAt(store.rowCount(), 0), nullptr);
    EXPECT_EQ(store.cellAt(0, 1), nullptr);
}

// Large arrays come on a large-page boundary, hold what is written to them
// and are counted while they are held, less a tail given back; small ones
// come from the heap.
TEST(LargeAllocation, LargeArraysAreAlignedWritableAndCounted)
{
    const std::size_t before = large::mappedBytes();
    for (const std::size_t bytes : {large::kPageBytes, large::kPageBytes + 1, 5 * large::kPageBytes / 2}) {
        char* p = static_cast<char*>(large::allocate(bytes));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % large::kPageBytes, 0u) << bytes;
        EXPECT_GE(large::mappedBytes() - before, bytes);
        std::memset(p, 0x5a, bytes);
        EXPECT_EQ(p[bytes - 1], 0x5a);
        large::release(p, bytes);
        EXPECT_EQ(large::mappedBytes(), before);
    }
    {
        LargeBuffer buffer(3 * large::kPageBytes / 2);
        std::memset(buffer.get(), 1, buffer.size());
        buffer.giveBackTail(100);
        EXPECT_EQ(large::mappedBytes() - before, 4096u);
        EXPECT_EQ(buffer.get()[99], 1);
    }
    EXPECT_EQ(large::mappedBytes(), before);
    void* small = large::allocate(1000);
    EXPECT_EQ(large::mappedBytes(), before);
    large::release(small, 1000);

    std::vector<qint64, LargeAllocator<qint64>> values;
    for (qint64 i = 0; i < 1000000; ++i)
        values.push_back(i * 3);
    EXPECT_GT(large::mappedBytes(), before);
    EXPECT_EQ(values[999999], 2999997);
    decltype(values)().swap(values);
    EXPECT_EQ(large::mappedBytes(), before);
}

// A growing array keeps its values across every growth, a copy and a
// squeeze, large or small, and is counted while it holds large pages.
TEST(LargeAllocation, GrowingArraysKeepTheirValues)
{
    const std::size_t before = large::mappedBytes();
    for (const std::size_t n : {std::size_t(10), std::size_t(30000), std::size_t(700000)}) {
        LargeArray<quint64> values;
        for (std::size_t i = 0; i < n; ++i)
            values.push_back(i * 7);
        LargeArray<quint64> copy(values);
        values.squeeze();
        EXPECT_EQ(values.capacity(), values.size()) << n;
        values.push_back(1);
        ASSERT_EQ(values.size(), n + 1);
        ASSERT_EQ(copy.size(), n);
        for (const std::size_t i : {std::size_t(0), n / 2, n - 1}) {
            EXPECT_EQ(values[i], i * 7) << n;
            EXPECT_EQ(copy[i], i * 7) << n;
        }
        EXPECT_EQ(values[n], 1u);
        LargeArray<quint64> reserved;
        reserved.reserve(n);
        EXPECT_GE(reserved.capacity(), n);
    }
    EXPECT_EQ(large::mappedBytes(), before);
}
