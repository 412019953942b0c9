// Column widths of a grid bound to a recordset: the cells of the row store
// are measured from its bytes, and every column must come out as wide as
// the grid makes it for the same values held as cells of its own, and as
// shaping every text would make it; and the check boxes of boolean fields.
#include <gtest/gtest.h>

#include <QHeaderView>

#include "platform/data/RowStore.h"
#include "platform/grid/GridTestUtil.h"
#include "support/TestDatabase.h"

using namespace gridtest;

namespace {

// Texts of every kind a list shows: Chinese, Latin, digits, empty, NULL,
// long, mixed, and those whose characters alone cannot tell their width.
const QList<QVariant>& texts()
{
    static const QList<QVariant> list = {
        QStringLiteral("螺丝"),
        QStringLiteral("Hexagon bolt M8x40"),
        QStringLiteral("WWWWWWWWWWWW"),
        QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiii"),
        QStringLiteral("0123456789"),
        QString(QLatin1String("")),
        QVariant(),
        QStringLiteral("一个相当长的物品名称文字一个相当长的物品名称文字一个相当长的物品名称文字一个相当长的物品名称文字"),
        QStringLiteral("规格 M8-40 (不锈钢) ×12"),
        QStringLiteral("ＡＢＣ１２３全角"),
        QStringLiteral("Straße ½ ¼ café"),
        QStringLiteral("창고 관리"),
        QStringLiteral("かなカナ"),
        QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"),
        QStringLiteral("مرحبا بالعالم"),
        QStringLiteral("สวัสดีครับ"),
        QStringLiteral("箱子 \U0001F4E6\U0001F4E6\U0001F4E6"),
        QStringLiteral("\uFEFF前导标记"),
        QStringLiteral("制表\t符"),
        QStringLiteral("—— “引号” ……"),
    };
    return list;
}

}  // namespace

class GridSizing : public TestDatabase {
protected:
    bool withSchema() const override { return false; }

    void SetUp() override
    {
        TestDatabase::SetUp();
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE 宽度测试 (序 INTEGER, 名称 VARCHAR(200), 编号 VARCHAR(40), "
                                              "数量 INTEGER, 金额 NUMERIC(19,4), 时间 TIMESTAMP)")))
            << db.firstErrorText().toStdString();
        // Row 0 is narrow in every column: each other row is measured
        // beside it.
        insert(0, QStringLiteral("i"), QStringLiteral("1"), 1, 0.5, QVariant());
        const QList<QVariant> numbers = {0, -5, 123456789, QVariant(), 42, -2147483647};
        const QList<QVariant> amounts = {1234.5, -0.25, 1000000.0, QVariant(), 0.1, 99999999.9999, 3.0};
        for (int i = 0; i < int(texts().size()); ++i) {
            // Timestamps of other widths too: years far back, and digits
            // of every width.
            const int year = i % 4 == 1 ? 1900 + 19 * i : 2025;
            const QVariant when = i % 3 == 2 ? QVariant()
                                             : QVariant(QDateTime(QDate(year, 1 + i % 12, 1 + i), QTime(i, 5 + 2 * i, 9 + i)));
            insert(i + 1, texts()[i], QStringLiteral("DJ2025%1").arg(i * 7919, 6, 10, QLatin1Char('0')),
                   numbers[i % numbers.size()], amounts[i % amounts.size()], when);
        }
        rs.setActiveConnection(db);
    }

    void insert(int key, const QVariant& name, const QVariant& code, const QVariant& number, const QVariant& amount,
                const QVariant& when)
    {
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 宽度测试 (序, 名称, 编号, 数量, 金额, 时间) VALUES (?, ?, ?, ?, ?, ?)"),
                               {key, name, code, number, amount, when}))
            << db.firstErrorText().toStdString();
    }

    // The column widths (twips) of a grid loaded from rs, then given the
    // formats and sized again as the windows do after a refresh: read from
    // the row store, and from the same values held as the grid's own cells.
    // With shaped, also the widths that shaping every shown text gives.
    void widthsOf(const QStringList& formats, std::vector<int>* fromStore, std::vector<int>* own,
                  std::vector<int>* shaped = nullptr)
    {
        std::vector<QVariantList> rows;
        const std::shared_ptr<const RowStore> store = rs.rowStore();
        for (int i = 0; i < store->rowCount(); ++i)
            rows.push_back(store->row(i));
        const GridData sources[] = {GridData{rs.fieldNames(), {}, store}, GridData{rs.fieldNames(), rows}};
        for (int which = 0; which < 2; ++which) {
            // Wide enough that no text here reaches the widest a column is
            // sized (half the grid).
            Host host(QSize(1400, 300));
            GridObject g = GridObject::createOver(host.placeholder);
            g.setData(sources[which]);
            if (!formats.isEmpty()) {
                for (int c = 0; c < g.cols(); ++c)
                    g.setColFormat(c, formats.value(c));
                g.autoSize(0, g.cols() - 1);
                // A column sized by itself comes out the same.
                for (int c = 0; c < g.cols(); ++c) {
                    const int together = g.colWidth(c);
                    g.setColWidth(c, 100);
                    g.autoSize(c);
                    EXPECT_EQ(g.colWidth(c), together) << c;
                }
            }
            std::vector<int>& out = which == 0 ? *fromStore : *own;
            out.clear();
            for (int c = 0; c < g.cols(); ++c)
                out.push_back(g.colWidth(c));
            if (which == 0 && shaped) {
                shaped->clear();
                QTableView* v = g.widget();
                const QAbstractItemModel* m = v->model();
                for (int c = 0; c < g.cols(); ++c) {
                    int w = v->horizontalHeader()->fontMetrics().horizontalAdvance(g.textMatrix(0, c)) + 12;
                    for (int r = 0; r < m->rowCount(); ++r)
                        w = std::max(w, v->fontMetrics().horizontalAdvance(m->index(r, c).data().toString()) + 10);
                    shaped->push_back(int(std::lround(w * 1440.0 / v->logicalDpiX())));
                }
            }
        }
    }

    RecordsetObject rs;
};

// Every text beside a narrow one, without formats and with formats on the
// numbers: the widest text of each column decides, as shaping would.
TEST_F(GridSizing, EachTextSizesItsColumnAsShapingWould)
{
    const QList<QStringList> formatSets = {{}, {"", "", "", "0#.##", "0#.##", ""}, {"", "", "0.00", "", "0.00", ""}};
    for (int i = 0; i <= int(texts().size()); ++i) {
        ASSERT_TRUE(rs.open(QStringLiteral("SELECT 名称, 编号, 数量, 金额, 时间, 序 FROM 宽度测试 WHERE 序 = 0 OR 序 = ? "
                                           "ORDER BY 序"),
                            {i}))
            << db.firstErrorText().toStdString();
        for (const QStringList& formats : formatSets) {
            std::vector<int> fromStore, own, shaped;
            widthsOf(formats, &fromStore, &own, &shaped);
            const std::string what = (i > 0 ? texts()[i - 1].toString() : QStringLiteral("i")).toStdString() + " / "
                                     + formats.join('|').toStdString();
            EXPECT_EQ(fromStore, own) << what;
            EXPECT_EQ(fromStore, shaped) << what;
        }
    }
}

// All texts in one list, and a long list of which only a sample is
// measured: the same rows are measured from the store as from cells.
TEST_F(GridSizing, WholeAndSampledListsSizeAsTheirOwnCells)
{
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 名称, 编号, 数量, 金额, 时间 FROM 宽度测试 ORDER BY 序")));
    std::vector<int> fromStore, own, shaped;
    widthsOf({}, &fromStore, &own, &shaped);
    EXPECT_EQ(fromStore, own);
    EXPECT_EQ(fromStore, shaped);

    ASSERT_TRUE(db.beginTrans());
    for (int i = 0; i < 2600; ++i)
        insert(100 + i, i % 997 == 0 ? texts()[i % texts().size()] : QVariant(QStringLiteral("名称%1").arg(i % 50)),
               QString::number(i), i * 37 - 5000, i * 0.75, QVariant());
    ASSERT_TRUE(db.commitTrans());
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 名称, 编号, 数量, 金额, 时间 FROM 宽度测试 ORDER BY 序")));
    ASSERT_GT(rs.rowStore()->rowCount(), 2000);
    for (const QStringList& formats : {QStringList(), QStringList({"", "", "0#.##", "0#.##", ""})}) {
        widthsOf(formats, &fromStore, &own);
        EXPECT_EQ(fromStore, own) << formats.join('|').toStdString();
    }
}

// One very long name does not push the other columns out of sight: no
// column is sized wider than half the grid, whether its cells are read from
// the row store or are the grid's own.
TEST_F(GridSizing, ALongTextWidensItsColumnToHalfTheGridAtMost)
{
    // As long as the table's column takes.
    insert(100, QString(200, QChar(u'长')), QStringLiteral("C1"), 1, 1.0, QVariant());
    insert(101, QString(200, QLatin1Char('W')), QStringLiteral("C2"), 2, 2.0, QVariant());
    insert(102, QStringLiteral("螺丝"), QStringLiteral("C3"), 3, 3.0, QVariant());
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 名称, 编号, 数量 FROM 宽度测试 WHERE 序 >= 100 ORDER BY 序")));
    const std::shared_ptr<const RowStore> store = rs.rowStore();
    std::vector<QVariantList> rows;
    for (int i = 0; i < store->rowCount(); ++i)
        rows.push_back(store->row(i));
    for (const int width : {600, 1000}) {
        SCOPED_TRACE(width);
        for (const GridData& data : {GridData{rs.fieldNames(), {}, store}, GridData{rs.fieldNames(), rows}}) {
            Host host(QSize(width, 300));
            GridObject g = GridObject::createOver(host.placeholder);
            g.setData(data);
            QApplication::processEvents();
            QTableView* v = g.widget();
            EXPECT_EQ(v->columnWidth(0), v->width() / 2);
            // The other columns are in sight beside it.
            const QRect last = g.cellRect(1, 2);
            EXPECT_FALSE(last.isEmpty());
            EXPECT_LE(last.right(), v->viewport()->width());
        }
    }
}

// A field of booleans shows check boxes read from the database (PostgreSQL
// has booleans; SQLite hands 1 = 1 over as a number); a field of NULLs
// and one of numbers do not.
TEST_F(GridSizing, BooleanFieldsFromTheDatabaseShowCheckBoxes)
{
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 名称, (序 > 0) AS 有效, CAST(NULL AS INTEGER) AS 空, 序 FROM 宽度测试 "
                                       "ORDER BY 序")));
    EXPECT_EQ(rs.rowStore()->holdsBooleans(), isPostgres());
    GridObject g;
    g.setDataSource(rs);
    EXPECT_EQ(g.colDataType(1), isPostgres() ? flexDTBoolean : flexDTEmpty);
    EXPECT_EQ(g.colDataType(2), flexDTEmpty);
    EXPECT_EQ(g.colDataType(3), flexDTEmpty);
    EXPECT_EQ(g.textMatrix(1, 1), "0");
    EXPECT_EQ(g.textMatrix(2, 1), isPostgres() ? "-1" : "1");
}

// A store knows whether it ever held a boolean, through a copy too; a
// cleared store holds none.
TEST(RowStoreBooleans, StoreTellsWhetherItHoldsBooleans)
{
    RowStore store;
    store.setColumnCount(2);
    store.appendRow({1, QStringLiteral("螺丝")});
    EXPECT_FALSE(store.holdsBooleans());
    store.appendRow({QVariant(true), QVariant()});
    EXPECT_TRUE(store.holdsBooleans());
    EXPECT_TRUE(RowStore(store).holdsBooleans());
    store.clear();
    EXPECT_FALSE(store.holdsBooleans());

    QByteArrayView bytes;
    store.appendRow({QStringLiteral("螺丝"), 7});
    const char* cells[2];
    store.cellsOf(0, cells);
    ASSERT_TRUE(store.textBytesOf(cells[0], &bytes));
    EXPECT_EQ(QString::fromUtf8(bytes), QStringLiteral("螺丝"));
    EXPECT_FALSE(store.textBytesOf(cells[1], &bytes));
}
