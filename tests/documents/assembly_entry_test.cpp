// The assembly window: materials picked by stock batch from the chosen
// warehouse and held to their stock, products from the whole catalogue,
// and both handed to the save engine.

#include "documents/AssemblyEntryWindow.h"
#include "documents/EntryWindowFixture.h"

namespace {

// Each pick helper queues the picker's answer with pickNext before clicking the add button,
// because the picker opens modally inside the click and the queued handler must already be waiting
// for it.
class AssemblyTest : public EntryWindowTest {
protected:
    AssemblyEntryWindow* openAssembly() { return open<AssemblyEntryWindow>("AssemblyEntryWindow"); }

    // The batch is matched against the picker's column 8 once the picker is in batch mode. It is
    // in batch mode here because a warehouse is chosen.
    void pickMaterial(AssemblyEntryWindow* w, const QString& goods, const QString& batch)
    {
        pickNext(goods, batch);
        click(w, "Button_添加原料");
    }
    void pickProduct(AssemblyEntryWindow* w, const QString& goods)
    {
        pickNext(goods);
        click(w, "Button_添加");
    }
    static QComboBox* warehouses(AssemblyEntryWindow* w) { return w->control<QComboBox>(QStringLiteral("CB_仓库")); }
};

TEST_F(AssemblyTest, MaterialsComeByBatchFromTheChosenWarehouse)
{
    AssemblyEntryWindow* w = openAssembly();
    ASSERT_NE(w, nullptr);
    // The one warehouse the user may see is chosen; without one nothing is picked.
    ASSERT_EQ(warehouses(w)->count(), 1);
    EXPECT_EQ(warehouses(w)->currentData().toString(), QStringLiteral("80001"));
    // Index -1 clears the choice. The add button must then give one message, answered by the IDOK
    // queued beforehand, and open no picker.
    warehouses(w)->setCurrentIndex(-1);
    driver.answerMessages({IDOK});
    click(w, "Button_添加原料");
    EXPECT_EQ(driver.messageTexts(), QStringList{"请先选择仓库!"});
    EXPECT_TRUE(driver.modalsOpened.isEmpty());

    warehouses(w)->setCurrentIndex(0);
    // A-01 is picked twice and A-02 once: a repeated goods and batch adds no line, while another
    // batch of the same goods adds one.
    pickMaterial(w, QStringLiteral("BG13000004"), QStringLiteral("A-01"));
    pickMaterial(w, QStringLiteral("BG13000004"), QStringLiteral("A-01"));  // the same batch: unchanged
    pickMaterial(w, QStringLiteral("BG13000004"), QStringLiteral("A-02"));
    // Columns 6 and 10 come from the chosen stock row, 2.3 with 120 and 2.4 with 80. 数量 (5) and 金额
    // (7) stay empty until typed.
    EXPECT_EQ(lines(w->materials(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
              (QList<QStringList>{{"1", "BG13000004", "签字笔", "0.5mm 黑色", "支", "", "2.3", "", "A-01", "日常办公", "120"},
                                  {"2", "BG13000004", "签字笔", "0.5mm 黑色", "支", "", "2.4", "", "A-02", "日常办公", "80"}}));
    EXPECT_EQ(w->products().rows(), 1);
}

TEST_F(AssemblyTest, ProductsComeFromTheCatalogueWithoutANote)
{
    AssemblyEntryWindow* w = openAssembly();
    ASSERT_NE(w, nullptr);
    warehouses(w)->setCurrentIndex(-1);  // products need no warehouse
    pickProduct(w, QStringLiteral("BG13000004"));
    pickProduct(w, QStringLiteral("BG13000004"));  // the same goods: unchanged
    pickProduct(w, QStringLiteral("13000007"));
    // Products carry the catalogue price, 2.5 for 签字笔 rather than a batch's 2.3 or 2.4, and column
    // 8 stays empty.
    EXPECT_EQ(lines(w->products(), {0, 1, 2, 3, 4, 5, 6, 7, 8}),
              (QList<QStringList>{{"1", "BG13000004", "签字笔", "0.5mm 黑色", "支", "", "2.5", "", ""},
                                  {"2", "13000007", "键盘", "K120", "个", "", "99", "", ""}}));
    EXPECT_EQ(w->materials().rows(), 1);
    EXPECT_TRUE(driver.messages.empty());
}

struct EditCase {
    const char* name;
    bool material;
    const char* quantityBefore;  // put into 数量 before the edit
    int col;                     // 5 数量 or 6 单价
    const char* typed;
    const char* quantity;        // 数量 afterwards
    const char* amount;          // 金额 afterwards
    // True when the stock warning must appear; the case then queues IDOK for it.
    bool warned;
};

TEST_F(AssemblyTest, AMaterialIsHeldToItsStockAndEveryLineGetsItsAmount)
{
    // A-01 holds 120 at 2.3 and 签字笔's catalogue price is 2.5. Typing 150 is cut to 120, giving 120
    // × 2.3 = 276. A price of 3 on a preset 200 re-checks and cuts the quantity too, giving 120 ×
    // 3 = 360. A product keeps 150, giving 150 × 2.5 = 375.
    const EditCase cases[] = {
        {"material above its stock", true, "", 5, "150", "120", "276", true},
        {"material a hair above", true, "", 5, "120.00000001", "120", "276", false},
        {"material price re-checks the quantity", true, "200", 6, "3", "120", "360", true},
        {"product above any stock", false, "", 5, "150", "150", "375", false},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        AssemblyEntryWindow* w = openAssembly();
        ASSERT_NE(w, nullptr);
        if (c.material)
            pickMaterial(w, QStringLiteral("BG13000004"), QStringLiteral("A-01"));
        else
            pickProduct(w, QStringLiteral("BG13000004"));
        GridObject& g = c.material ? w->materials() : w->products();
        // setTextMatrix sets the text without the edit handlers, so the preset 数量 is only checked
        // when the typed edit below triggers the check.
        g.setTextMatrix(1, 5, QString::fromUtf8(c.quantityBefore));
        // The warning is modal, so its answer is queued before the typing that raises it.
        if (c.warned)
            driver.answerMessages({IDOK});
        ASSERT_TRUE(type(g, 1, c.col, QString::fromUtf8(c.typed)));
        EXPECT_EQ(g.textMatrix(1, 5), QString::fromUtf8(c.quantity));
        EXPECT_EQ(g.textMatrix(1, 7), QString::fromUtf8(c.amount));
        EXPECT_EQ(driver.messageTexts(),
                  c.warned ? QStringList{"现有库存不足,系统将自动设置成现有数量!"} : QStringList());
        if (c.warned) {
            EXPECT_EQ(driver.messages.back().style, MB_ICONWARNING);
        }
        driver.messages.clear();
        w->close();
        ProcessEvents();
    }
}

TEST_F(AssemblyTest, TheSaveIsHandedBothGridsAndTheHeader)
{
    AssemblyEntryWindow* w = openAssembly();
    ASSERT_NE(w, nullptr);
    pickMaterial(w, QStringLiteral("BG13000004"), QStringLiteral("A-02"));
    ASSERT_TRUE(type(w->materials(), 1, 5, QStringLiteral("4")));
    pickProduct(w, QStringLiteral("13000007"));
    ASSERT_TRUE(type(w->products(), 1, 5, QStringLiteral("1")));
    // Column 8 of the products grid is its note, which the draft carries as the product's note.
    ASSERT_TRUE(type(w->products(), 1, 8, QStringLiteral("组装")));
    edit(w, "Edit_备注")->setText(QStringLiteral("月初组装"));

    const DocumentDraft d = w->draft();
    EXPECT_EQ(d.kind, DocumentKind::Assembly);
    // The number is ZCD, then the fixed day as yymmdd, then 001.
    EXPECT_EQ(d.number, QStringLiteral("ZCD") + today() + QStringLiteral("001"));
    EXPECT_EQ(d.warehouse, QStringLiteral("80001"));
    EXPECT_EQ(d.remark, QStringLiteral("月初组装"));
    EXPECT_EQ(d.date, QDate(2026, 3, 5));
    ASSERT_EQ(d.lines.size(), 1u);
    ASSERT_EQ(d.products.size(), 1u);
    const auto fields = [](const DocumentLine& l) {
        return QStringList{l.goods, l.name, l.quantity, l.price, l.batch, l.note};
    };
    // 日常办公 comes with the picked stock row. The product has no batch, so its batch text is empty.
    EXPECT_EQ(fields(d.lines[0]), (QStringList{"BG13000004", "签字笔", "4", "2.4", "A-02", "日常办公"}));
    EXPECT_EQ(fields(d.products[0]), (QStringList{"13000007", "键盘", "1", "99", "", "组装"}));
}

struct SaveCase {
    const char* name;
    bool flow;           // an approval flow is bound to assembly documents of the user's unit
    int batchStockAtSave;  // what batch A-02 holds when 保存 is pressed
    const char* message;   // the last message
    QList<QStringList> header;  // 状态, 方式, 流程, 流程类型
    const char* batchAfter;     // A-02 afterwards
    int productRows;            // stock rows of the product afterwards
};

TEST_F(AssemblyTest, SavingTakesTheMaterialsOutAndPutsTheProductsInOrWaits)
{
    // No approval leaves 80 − 4 = 76 in A-02 and creates a stock row for the product. Approval
    // stores status 0 with flow F1 and leaves the stock untouched. With 3 in A-02 at save time,
    // the 4 wanted fail and nothing is stored.
    const SaveCase cases[] = {
        {"no approval", false, 80, "商品装拆成功！", {{"1", "拆装单", "<null>", "<null>"}}, "76", 1},
        {"approval", true, 80, "商品装拆信息保存成功,请等待审核！", {{"0", "拆装单", "{1000002$}", "F1"}}, "80", 0},
        {"stock short", false, 3, "签字笔:库存不足!", {}, "3", 0},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flow tables are emptied in each case, so the approval case's binding cannot carry
        // into the next one.
        run(QStringLiteral("DELETE FROM 流程绑定"));
        run(QStringLiteral("DELETE FROM 流程控制"));
        if (c.flow) {
            // Binds F1 to the user's department for 单据类型 3, the type the header query below reads.
            run(QStringLiteral("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES ('F1', ?, 3)"),
                {gCurrentUser.Department.code});
            run(QStringLiteral("INSERT INTO 流程控制 (编号, 名称, 审批员编号, 新流程类型) "
                               "VALUES ('LCKZ1', '审批', '{1000002$}', 'F1')"));
        }
        // Reset in each case, because a direct save leaves A-02 at 76.
        run(QStringLiteral("UPDATE 库存信息 SET 数量 = 80 WHERE 发票号 = 'A-02'"));
        AssemblyEntryWindow* w = openAssembly();
        ASSERT_NE(w, nullptr);
        // The QPointer becomes null if the window deletes itself after closing on a successful
        // save.
        const QPointer<WindowBase> guard(w);
        const QString number = edit(w, "Edit_单号")->text();
        pickMaterial(w, QStringLiteral("BG13000004"), QStringLiteral("A-02"));
        ASSERT_TRUE(type(w->materials(), 1, 5, QStringLiteral("4")));
        pickProduct(w, QStringLiteral("13000007"));
        ASSERT_TRUE(type(w->products(), 1, 5, QStringLiteral("1")));
        // The stock changes after the typing, so the 4 passes the grid's check and only the save's
        // own check sees the shortfall.
        run(QStringLiteral("UPDATE 库存信息 SET 数量 = ? WHERE 发票号 = 'A-02'"), {c.batchStockAtSave});

        driver.answerMessages({IDYES, IDOK});
        click(w, "Button_保存");
        EXPECT_EQ(driver.messageTexts(), (QStringList{"请确认本次装拆信息是否正确,继续请点击是。",
                                                      QString::fromUtf8(c.message)}));
        // The window is closed, or gone, exactly in the cases that store a header.
        EXPECT_EQ(!guard || guard->isClosed(), !c.header.isEmpty());
        EXPECT_EQ(rows(QStringLiteral("SELECT 状态, 方式, 流程, 流程类型 FROM 库单信息 WHERE 编号 = ? AND 单据类型 = 3"),
                       {number}),
                  c.header);
        if (!c.header.isEmpty()) {
            // Ordered by 数量 so the material's −4 comes before the product's +1. Both rows carry
            // status 0 whether or not the approval waits.
            EXPECT_EQ(rows(QStringLiteral("SELECT 商品编号, 数量, 发票号, 单据类型, 状态, 仓库编号, 店面编号 FROM 库房明细 "
                                          "WHERE 单据编号 = ? ORDER BY 数量"),
                           {number}),
                      (QList<QStringList>{{"BG13000004", "-4", "A-02", "3", "0", "80001", "20001"},
                                          {"13000007", "1", "<null>", "3", "0", "80001", "20001"}}));
        } else {
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 库房明细 WHERE 单据编号 = ?"), {number}), 0);
        }
        EXPECT_EQ(scalar(QStringLiteral("SELECT 数量 FROM 库存信息 WHERE 发票号 = 'A-02'")), QString::fromUtf8(c.batchAfter));
        // The product gets a stock row only from a save without approval.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 库存信息 WHERE 商品编号 = '13000007'")), c.productRows);
        driver.messages.clear();
        // Only a window that is still open is closed; a closed one may already be deleted.
        if (guard && !guard->isClosed())
            w->close();
        ProcessEvents();
        run(QStringLiteral("DELETE FROM 库存信息 WHERE 商品编号 = '13000007'"));
    }
}

}  // namespace
