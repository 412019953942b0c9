// The goods summary of the document lists: one row per goods item and
// document kind over the selected or all listed documents, its total and
// its Excel export.

#include "platform/report/ReportTestTools.h"
#include "queries/DocumentListFixture.h"
#include "queries/GoodsSummaryWindow.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

QList<QStringList> sortedLines(const GridObject& g)
{
    QList<QStringList> out;
    for (int r = 1; r < g.rows(); ++r) {
        QStringList line;
        for (int c = 0; c < g.cols(); ++c)
            line << g.textMatrix(r, c);
        out << line;
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

class GoodsSummaryTest : public DocumentListTest {
protected:
    void SetUp() override
    {
        DocumentListTest::SetUp();
        if (HasFatalFailure())
            return;
        addLine(QStringLiteral("RK001"), QStringLiteral("BG13000004"), 3, 2);
        addLine(QStringLiteral("RK001"), QStringLiteral("13000006"), 1, 75);
        addLine(QStringLiteral("RK012"), QStringLiteral("BG13000004"), -2, 3);
        addLine(QStringLiteral("XS005"), QStringLiteral("BG13000004"), -4, 2.5);
        // A goods item whose category row is missing.
        run(QStringLiteral("INSERT INTO 商品信息(编号,名称,级别,上级,单位,单价,隐藏) VALUES('99000001','孤儿',1,'99',"
                           "'个',1,0)"));
        addLine(QStringLiteral("RK012"), QStringLiteral("99000001"), 1, 7);
    }

    GoodsSummaryWindow* summary()
    {
        auto* w = qobject_cast<GoodsSummaryWindow*>(Runtime::instance().findWindow(QStringLiteral("GoodsSummaryWindow")));
        return w && !w->isClosed() ? w : nullptr;
    }
};

TEST_F(GoodsSummaryTest, SelectedAndAllRowsSumEachGoodsItemPerDocumentKind)
{
    struct Case {
        const char* name;
        const char* group;
        QStringList select;  // empty: 全部汇总
        QList<QStringList> expected;
        const char* total;
    };
    const Case cases[] = {
        // A stock-in and a stock-out of one goods item give a row per kind,
        // both positive.
        {"selected", "入库单据", {"RK001"},
         {{"13000006", "无线鼠标", "1", "75", "电脑配件", "入库单"}, {"BG13000004", "签字笔", "3", "6", "办公用品", "入库单"}},
         "总金额:81"},
        // Two documents of one kind with the same goods item give one row; a
        // goods item without its category row shows no name or category.
        {"all", "入库单据", {},
         {{"13000006", "无线鼠标", "1", "75", "电脑配件", "入库单"},
          {"99000001", "", "1", "7", "", "入库单"},
          {"BG13000004", "签字笔", "5", "12", "办公用品", "入库单"}},
         "总金额:94"},
        {"out", "出库单据", {"XS005"}, {{"BG13000004", "签字笔", "4", "10", "办公用品", "销售单"}}, "总金额:10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentListWindow* list = query(1, c.group);
        ASSERT_NE(list, nullptr);
        selectNumbers(list, c.select);
        trigger(list, c.select.isEmpty() ? QStringLiteral("menu_全部汇总") : QStringLiteral("menu_选中汇总"));
        GoodsSummaryWindow* w = summary();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("物品汇总"));
        GridObject& g = w->grid();
        QStringList headers;
        for (int col = 0; col < g.cols(); ++col)
            headers << g.textMatrix(0, col);
        EXPECT_EQ(headers, QStringList({"商品编号", "商品名称", "数量", "金额", "商品类别", "单据类型"}));
        EXPECT_EQ(sortedLines(g), c.expected);
        EXPECT_EQ(w->totalText(), QString::fromUtf8(c.total));
        w->close();
        ProcessEvents();
    }
}

TEST_F(GoodsSummaryTest, NothingSelectedOpensNothingAndTheExportWritesAWorkbook)
{
    DocumentListWindow* list = query(1, "入库单据");
    ASSERT_NE(list, nullptr);
    list->grid().clearSelection();
    trigger(list, QStringLiteral("menu_选中汇总"));
    EXPECT_EQ(summary(), nullptr);

    // The user's own list summarises too.
    DocumentListWindow* mine = query(2, "出库单据");
    selectNumbers(mine, {QStringLiteral("XS005")});
    trigger(mine, QStringLiteral("menu_选中汇总"));
    GoodsSummaryWindow* w = summary();
    ASSERT_NE(w, nullptr);
    click(w, "Cbutton_导出");
    const QString xlsx = QDir(scratch().home).filePath(QStringLiteral("单据物品汇总.xlsx"));
    ASSERT_TRUE(QFile::exists(xlsx));
    EXPECT_EQ(driver.shellOpened, QStringList{xlsx});
    for (const char* text : {"单据物品汇总", "签字笔", "销售单"})
        EXPECT_TRUE(XlsxText(xlsx).contains(QString::fromUtf8(text))) << text;
}
