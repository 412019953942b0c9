// The table of document kinds: the texts each kind's save speaks, which no
// other test reaches for every kind and every failing step.
#include "documents/DocumentKinds.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

using K = DocumentKind;

// One kind with the nine texts its save is expected to show.
struct Texts {
    K kind;
    DocumentSaveTexts expected;
};

}  // namespace

TEST(DocumentKinds, EachSavedKindSpeaksItsOwnTexts)
{
    // Trailing apostrophes and colons belong to the texts and are compared too. Every kind but
    // Assembly repeats its success text as its pending text.
    const Texts cases[] = {
        {K::OtherReceipt, {"请完整填写入库单据信息！", "请确认本次入库明细是否正确,继续请点击是。", "保存库单信息出错！",
         "保存入库商品信息'", "保存入库商品信息'", "更新商品信息库存信息出错:", "更新商品信息库存信息出错:",
         "入库单保存成功！", "入库单保存成功！"}},
        {K::OtherIssue, {"请完整填写出库单据信息！", "请确认本次出库明细是否正确,继续请点击是。", "保存库单信息出错！",
         "保存出库商品信息'", "保存出库商品信息'", "更新物品库存信息出错:'", "更新物品库存信息出错:'",
         "出库单据保存成功！", "出库单据保存成功！"}},
        {K::Assembly, {"请完整填写单据信息！", "请确认本次装拆信息是否正确,继续请点击是。", "保存库单信息出错！",
         "提取材料商品信息'", "保存产出商品信息'", "提取原料数据出错:'", "更新商品库存信息出错:'", "商品装拆成功！",
         "商品装拆信息保存成功,请等待审核！"}},
        {K::Transfer, {"请完整填写调拨单据信息！", "请确认本次调拨明细是否正确,继续请点击是。", "保存调拨单据信息出错！",
         "保存出库商品信息'", "保存入库商品信息'", "更新物品库存信息出错:'", "更新物品库存信息出错:'",
         "调拨单据保存成功！", "调拨单据保存成功！"}},
        {K::PurchaseReceipt, {"请完整填写采购单据信息！", "请确认本次采购明细是否正确,继续请点击是。",
         "保存库单信息出错！", "保存采购商品信息'", "保存采购商品信息'", "更新商品信息库存信息出错:",
         "更新商品信息库存信息出错:", "采购单保存成功！", "采购单保存成功！"}},
        {K::SalesReturn, {"请完整填写退货单据信息！", "请确认本次退货明细是否正确,继续请点击是。", "保存单据信息出错！",
         "保存入库商品信息'", "保存入库商品信息'", "更新商品信息库存信息出错:", "更新商品信息库存信息出错:",
         "销售退货单保存成功！", "销售退货单保存成功！"}},
        {K::SalesIssue, {"请完整填写出库单据信息！", "请确认本次销售明细是否正确,继续请点击是。", "保存库单信息出错！",
         "保存出库商品信息'", "保存出库商品信息'", "更新物品库存信息出错:'", "更新物品库存信息出错:'",
         "销售单据保存成功！", "销售单据保存成功！"}},
        {K::PurchaseReturn, {"请完整填写出库单据信息！", "请确认本次出库明细是否正确,继续请点击是。",
         "保存库单信息出错！", "保存出库商品信息'", "保存出库商品信息'", "更新物品库存信息出错:'",
         "更新物品库存信息出错:'", "出库单据保存成功！", "出库单据保存成功！"}},
        {K::ProductionReceipt, {"请完整填写入库单据信息！", "请确认本次入库明细是否正确,继续请点击是。",
         "保存库单信息出错！", "保存入库商品信息'", "保存入库商品信息'", "更新商品信息库存信息出错:",
         "更新商品信息库存信息出错:", "入库单保存成功！", "入库单保存成功！"}},
        {K::MaterialIssue, {"请完整填写出库单据信息！", "请确认本次领料明细是否正确,继续请点击是。",
         "保存库单信息出错！", "保存出库商品信息'", "保存出库商品信息'", "更新物品库存信息出错:'",
         "更新物品库存信息出错:'", "出库单据保存成功！", "出库单据保存成功！"}},
        {K::GoodsCollection, {"请完整填写调拨单据信息！", "请确认本次领用明细是否正确,继续请点击是。",
         "保存领货单据信息出错！", "保存出库商品信息'", "保存入库商品信息'", "更新物品库存信息出错:'",
         "更新物品库存信息出错:'", "领货单据保存成功！", "领货单据保存成功！"}},
        {K::LossReport, {"请完整填写报损单据信息！", "请确认本次报损明细是否正确,继续请点击是。", "保存库单信息出错！",
         "保存出库商品信息'", "保存出库商品信息'", "更新物品库存信息出错:'", "更新物品库存信息出错:'",
         "出库单据保存成功！", "出库单据保存成功！"}},
    };
    // Counting the kinds that carry save texts ties the table to this list: a new saving kind
    // without a case here fails the count.
    int saved = 0;
    for (const DocumentKindInfo& info : DocumentKindTable())
        saved += info.save ? 1 : 0;
    EXPECT_EQ(saved, int(std::size(cases)));  // the requisition and the stocktake save elsewhere
    for (const Texts& c : cases) {
        // The kind's code labels any failure inside this loop.
        SCOPED_TRACE(KindCode(c.kind));
        // A kind whose row has no save texts stops its case here.
        const DocumentSaveTexts* t = DocumentKindInfoOf(c.kind).save;
        ASSERT_NE(t, nullptr);
        // Compared as QStrings so the contents, not the pointers, are matched, and a failure
        // prints the text.
        const auto same = [](const char* actual, const char* expected) {
            EXPECT_EQ(QString::fromUtf8(actual), QString::fromUtf8(expected));
        };
        const DocumentSaveTexts& e = c.expected;
        same(t->incomplete, e.incomplete);
        same(t->confirm, e.confirm);
        same(t->headerFailed, e.headerFailed);
        same(t->lineOutFailed, e.lineOutFailed);
        same(t->lineInFailed, e.lineInFailed);
        same(t->postOutFailed, e.postOutFailed);
        same(t->postInFailed, e.postInFailed);
        same(t->success, e.success);
        same(t->pending, e.pending);
        // An approval's failed entering row speaks as the save, but for the collection.
        same(t->approvalPostInFailed ? t->approvalPostInFailed : t->postInFailed,
             c.kind == K::GoodsCollection ? "更新物品库存信息出错:" : e.postInFailed);
    }
}

// The schema writes the kinds' names (单据类型) from a list of its own, as it
// may not reach the documents' table: they must stay the table's.
class DocumentKindNames : public TestDatabase {};

// Both lists run by ascending code, so the table must list its kinds in that order with the same
// names, and neither side may hold a kind the other lacks.
TEST_F(DocumentKindNames, TheSchemaNamesEveryKindAsTheTableDoes)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 编号, 名称 FROM 单据类型 ORDER BY 编号")));
    QStringList stored;
    // Each stored row becomes "code name", the same shape as the table's entries below.
    for (; rs.hasRow(); rs.moveNext())
        stored << rs.text(0) + QLatin1Char(' ') + rs.text(1);
    QStringList table;
    for (const DocumentKindInfo& info : DocumentKindTable())
        table << QString::number(KindCode(info.kind)) + QLatin1Char(' ') + QString::fromUtf8(info.name);
    EXPECT_EQ(stored, table);
}
