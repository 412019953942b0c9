// The packed rows of a recordset: values come back as the QVariant they
// went in as, copies are independent, and long lists read back whole.
#include <gtest/gtest.h>

#include "platform/data/RowStore.h"

#include <QDateTime>

TEST(RowStore, ValuesComeBackWithTheirTypes)
{
    const QVariantList values = {QVariant(),
                                 QVariant(42),
                                 QVariant(qlonglong(1) << 40),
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
    EXPECT_FALSE(store.value(0, 5).toString().isNull());  // "" is not NULL
    EXPECT_FALSE(store.value(0, 10).isValid());
    EXPECT_FALSE(store.value(1, 0).isValid());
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
