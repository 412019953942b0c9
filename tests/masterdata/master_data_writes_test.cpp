// The writes of the master data without their windows: a delete of base
// entries, a goods category added or changed with its grant, a partner
// added or changed, goods items and packages added by two desks at once, a
// goods item changed against the other visible rows.
// Each tells what it stored or the message to show, and a refusal leaves
// the database as it was.
#include "masterdata/MasterDataTest.h"

#include "masterdata/BaseData.h"
#include "masterdata/CategoryData.h"
#include "masterdata/GoodsData.h"
#include "masterdata/PartnerData.h"

#include <functional>
#include <mutex>

namespace {

using Tone = WriteResult::Tone;

// Fixture adding a row counter on top of MasterDataTest's count, scalar and run helpers.
class MasterDataWritesTest : public MasterDataTest {
protected:
    // Counts the rows of table whose 编号 equals code. The table name is pasted into the SQL while
    // the code is bound, so callers pass only the fixed table names used here.
    int rowsOf(const QString& table, const QString& code)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE 编号 = ?"), {code});
    }
};

TEST_F(MasterDataWritesTest, BaseEntriesGoOnlyWhenNoneIsNamedAndAllAreStillThere)
{
    // Setup: warehouse 80009 with a view grant for 1000001, and a stock row in 80001 so that 80001
    // is in use.
    run(QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES ('80009', '旧库')"));
    run(QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80009', '1000001')"));
    run(QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                        "VALUES ('20001', '80001', '1300000001', '', 1, 1)"));
    struct Case {
        const char* what;
        const char* table;
        QList<QPair<QString, QString>> entries;
        bool stored;
        const char* message;
        int left;  // of the entries, rows still there afterwards
    };
    // Each refusal blocks the whole list. In "named by stock" both entries stay (left 2). In
    // "deleted meanwhile" the present 40001 stays (left 1). A table outside the base lists is
    // refused as unknown. "free" must come last, since it deletes 80009 that the first case still
    // expects to find.
    const Case cases[] = {
        {"named by stock", "仓库信息", {{"80009", "旧库"}, {"80001", "主仓库"}}, false,
         "以下资料仍被其他记录使用，不能删除：\r\n主仓库", 2},
        {"deleted meanwhile", "单位信息", {{"40001", "个"}, {"49999", "已删"}}, false, "单位“已删”已不存在。", 1},
        {"not a list", "员工信息", {{"1000001", "admin"}}, false, "删除数据出错！\r\n未知的基础资料", 1},
        {"free", "仓库信息", {{"80009", "旧库"}}, true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString table = QString::fromUtf8(c.table);
        const WriteResult result = RemoveBaseEntries(gConnection, table, c.entries);
        EXPECT_EQ(result.stored, c.stored);
        EXPECT_EQ(result.message, QString::fromUtf8(c.message));
        // Every case, the stored one included, uses the Information tone and leaves no log error.
        EXPECT_EQ(result.tone, Tone::Information);
        EXPECT_TRUE(result.logError.isEmpty());
        // Neither a refusal nor a delete may leave a transaction open.
        EXPECT_FALSE(gConnection.inTransaction());
        int left = 0;
        for (const auto& entry : c.entries)
            left += rowsOf(table, entry.first);
        EXPECT_EQ(left, c.left);
    }
    // Only the delete that went through is logged, and the grants went with it.
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("删除基础资料信息中的仓库信息旧库")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 仓库查看权限 WHERE 仓库编号 = '80009'")), 0);
}

TEST_F(MasterDataWritesTest, ACategoryIsStoredWithItsGrantOrNotAtAll)
{
    addCategories();
    const QString admin = gCurrentUser.Employee.code;
    // Reads 商品权限 with NULL turned into an empty string, so the before and after texts compare as
    // plain strings.
    const auto grants = [&](const QString& employee) {
        return scalar(QStringLiteral("SELECT COALESCE(商品权限, '') FROM 员工信息 WHERE 编号 = ?"), {employee});
    };
    const QString adminBefore = grants(admin);
    const QString keeperBefore = grants(QStringLiteral("1000002"));

    // A new top-level category for its creator alone.
    const CategoryStoreResult added =
        AddCategory(gConnection, {QString(), QStringLiteral("工具"), QStringLiteral("0"), QStringLiteral("GJ"), true, admin});
    ASSERT_TRUE(added.stored) << added.message.toStdString();
    EXPECT_TRUE(added.message.isEmpty());
    // A new category code starts with 13 and is 8 characters long.
    EXPECT_TRUE(added.code.startsWith(QStringLiteral("13")) && added.code.size() == 8) << added.code.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 || '/' || 上级 || '/' || 规格 FROM 商品信息 WHERE 编号 = ? AND 级别 = 0"),
                     {added.code}),
              QStringLiteral("工具/0/GJ"));
    // The grant is appended to the admin's list as a comma and the new code; the other employee's
    // list is untouched.
    EXPECT_EQ(grants(admin), adminBefore + QLatin1Char(',') + added.code);
    EXPECT_EQ(grants(QStringLiteral("1000002")), keeperBefore);

    struct Case {
        const char* what;
        const char* code;
        const char* parent;
        bool grant;
        bool stored;
        const char* message;
    };
    // "under itself" is refused because 13000003 lies in 13000001's own subtree. 13000099 was
    // never inserted. Only the last case, with its grant flag set, stores a row and grants it to
    // the keeper too.
    const Case cases[] = {
        {"under itself", "13000001", "13000003", false, false, "不能把分类移到它自己或它的下级分类之下！"},
        {"deleted meanwhile", "13000099", "13000001", false, false, "该物品分类已不存在。"},
        {"to the top, for everyone", "13000002", "0", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString code = QString::fromUtf8(c.code);
        // Every case renames to 改名, so the count of 改名 rows shows whether that case stored: 0 for
        // a refusal, 1 after the last.
        const WriteResult result =
            ChangeCategory(gConnection, {code, QStringLiteral("改名"), QString::fromUtf8(c.parent), QString(), c.grant, {}});
        EXPECT_EQ(result.stored, c.stored);
        EXPECT_EQ(result.message, QString::fromUtf8(c.message));
        EXPECT_FALSE(gConnection.inTransaction());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 商品信息 WHERE 名称 = '改名'")), c.stored ? 1 : 0);
    }
    EXPECT_EQ(grants(QStringLiteral("1000002")), keeperBefore + QStringLiteral(",13000002"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 上级 FROM 商品信息 WHERE 编号 = '13000002'")), QStringLiteral("0"));
}

TEST_F(MasterDataWritesTest, APartnerIsAddedOnceUnderItsTrimmedNameOrChangedInPlace)
{
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM 供应商信息 WHERE 级别 = 1"));
    PartnerRecord partner;
    partner.group = QStringLiteral("-1");

    // A name of spaces only is treated as missing and refused before any write.
    partner.name = QStringLiteral("   ");
    PartnerSaveResult result = SavePartner(gConnection, QString(), partner);
    EXPECT_FALSE(result.stored);
    EXPECT_EQ(result.message, QStringLiteral("请填写供应商名称！"));
    EXPECT_EQ(result.tone, Tone::Information);

    // On an addition the name is trimmed to 甲公司. The phone's commas and quotes are stored as
    // given, and 简称 is left NULL.
    partner.name = QStringLiteral("  甲公司 ");
    partner.phone = QStringLiteral("0571,,''");
    result = SavePartner(gConnection, QString(), partner);
    ASSERT_TRUE(result.stored) << result.message.toStdString();
    EXPECT_EQ(result.message, QStringLiteral("添加供应商信息成功。"));
    EXPECT_EQ(result.name, QStringLiteral("甲公司"));
    // A new partner code starts with 15 and is 6 characters long, and exactly one 级别 1 row is
    // added.
    EXPECT_TRUE(result.code.startsWith(QStringLiteral("15")) && result.code.size() == 6) << result.code.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 供应商信息 WHERE 级别 = 1")), before + 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 || '|' || 电话 || '|' || COALESCE(简称, 'NULL') FROM 供应商信息 WHERE 编号 = ?"),
                     {result.code}),
              QStringLiteral("甲公司|0571,,''|NULL"));

    // Changed, the name is stored as typed and no message is given.
    const QString code = result.code;
    // A change keeps the name untrimmed, spaces included, and returns the same code.
    partner.name = QStringLiteral(" 乙 ");
    result = SavePartner(gConnection, code, partner);
    ASSERT_TRUE(result.stored);
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_EQ(result.code, code);
    EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 FROM 供应商信息 WHERE 编号 = ?"), {code}), QStringLiteral(" 乙 "));

    // Deleted meanwhile: refused, and nothing is added in its place.
    run(QStringLiteral("DELETE FROM 供应商信息 WHERE 编号 = ?"), {code});
    result = SavePartner(gConnection, code, partner);
    EXPECT_EQ(result.outcome(), WriteResult::Outcome::Refused);
    EXPECT_EQ(result.message, QStringLiteral("该合作伙伴已不存在。"));
    EXPECT_EQ(result.tone, Tone::Information);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 供应商信息 WHERE 级别 = 1")), before);
    EXPECT_FALSE(gConnection.inTransaction());
}

// Two desks add goods items or packages at the same moment, each on its own
// connection: of two with one name and 规格 one is stored under a number of
// its own and the other is told the duplicate test's message; another 规格
// is another item, and both are stored.
TEST_F(MasterDataWritesTest, TwoDesksAddingOneGoodsNameAtOnceStoreItOnce)
{
    struct Add {
        bool package;
        const char* spec;
    };
    const struct {
        const char* what;
        Add adds[2];
        int stored;
    } cases[] = {
        {"two goods items", {{false, ""}, {false, ""}}, 1},
        {"a goods item and a package", {{false, "大号"}, {true, "大号"}}, 1},
        {"two packages", {{true, ""}, {true, ""}}, 1},
        {"another 规格", {{false, "大号"}, {false, "小号"}}, 2},
    };
    // Each case runs three rounds to give the race more chances. ++n makes every round's name new
    // (同时添加1 to 同时添加12), so earlier rows never collide with later ones.
    constexpr int kRounds = 3;
    int n = 0;
    for (const auto& c : cases)
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(round));
            const QString name = QStringLiteral("同时添加%1").arg(++n);
            // Serialises the two desk callbacks' writes into results, as each desk runs on its own
            // connection at the same time.
            std::mutex lock;
            GoodsSaveResult results[2];
            const QStringList errors = desksAtOnce(2, [&](int desk, ConnectionObject& mine) {
                GoodsValues v;
                v.name = name;
                v.spec = QString::fromUtf8(c.adds[desk].spec);
                v.category = QStringLiteral("13000002");
                // A package here has one content line, 13000006 with count 1.
                const GoodsSaveResult r = c.adds[desk].package
                    ? StorePackage(mine, v, {{QStringLiteral("13000006"), 1, {}}})
                    : InsertGoodsRow(mine, v);
                std::lock_guard<std::mutex> g(lock);
                results[desk] = r;
            });
            ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
            QStringList codes;
            // Any desk that did not store must carry exactly the duplicate message, not some other
            // failure.
            for (const GoodsSaveResult& r : results) {
                if (r.stored)
                    codes << r.code;
                else
                    EXPECT_EQ(r.message, kGoodsExistsMessage);
            }
            // Removing duplicate and empty codes must leave the count unchanged: every stored desk
            // got a distinct, non-empty code.
            EXPECT_EQ(codes.size(), c.stored);
            codes.removeDuplicates();
            codes.removeAll(QString());
            EXPECT_EQ(codes.size(), c.stored);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 商品信息 WHERE 名称 = ?"), {name}), c.stored);
        }
}

// Another desk holds a base entry for longer than a wait may last: its
// rename tries once more, then says under the dialog's words that another
// user is changing the data; once the other desk is done it goes through.
TEST_F(MasterDataWritesTest, ABaseRenameThatWaitsTooLongForAnotherDeskSaysSo)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite has no bound on a wait for one lock; the server's lock_timeout is tested here";
    // The renaming desk's connection has a short bound on a lock wait, while holder waits as
    // usual.
    ConnectionObject desk = openSecondConnectionWaitingAtMost(300);
    ASSERT_TRUE(desk.isOpen()) << desk.firstErrorText().toStdString();
    ConnectionObject holder = openSecondConnection();
    ASSERT_TRUE(holder.beginTrans());
    // holder keeps row 100001 locked by FOR UPDATE inside its open transaction, so the rename must
    // wait past desk's bound.
    ASSERT_TRUE(holder.execute(QStringLiteral("SELECT 编号 FROM 学历信息 WHERE 编号 = '100001' FOR UPDATE")));
    const auto rename = [&] {
        return RenameBaseEntry(desk, QStringLiteral("学历信息"), QStringLiteral("100001"), QStringLiteral("学士"), -1,
                               QStringLiteral("修改学历信息失败！"));
    };
    // The rename gives up after its retry. Its message starts with the passed heading and a CRLF
    // and contains the other-desk words. The failure kind is LockTimeout, and no transaction is
    // left open.
    const WriteResult waited = rename();
    EXPECT_EQ(waited.outcome(), WriteResult::Outcome::Failed);
    EXPECT_TRUE(waited.message.startsWith(QStringLiteral("修改学历信息失败！\r\n"))) << waited.message.toStdString();
    EXPECT_TRUE(waited.message.contains(kOtherDeskChangingMessage)) << waited.message.toStdString();
    EXPECT_EQ(desk.transactionFailure(), FailureKind::LockTimeout);
    EXPECT_FALSE(desk.inTransaction());
    // Once holder rolls back and frees the row, the same rename goes through.
    EXPECT_TRUE(holder.rollbackTrans());
    EXPECT_TRUE(rename().stored);
    EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 FROM 学历信息 WHERE 编号 = '100001'")), QStringLiteral("学士"));
}

// A goods item changed is tested as an addition is, against the other
// visible rows of its name and 规格, under the lock of the name: its own row
// is not among them, nor is any hidden one, and hiding it is always let
// through.
TEST_F(MasterDataWritesTest, AGoodsChangeIsTestedAgainstTheOtherVisibleRows)
{
    addCategories();
    // 13000011 扳手/大号 and 13000012 钳子 are visible, and 13000014 锤子 is hidden.
    run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 规格, 上级, 级别, 隐藏) VALUES "
                       "('13000011', '扳手', '大号', '13000002', 1, 0), ('13000012', '钳子', NULL, '13000002', 1, 0), "
                       "('13000014', '锤子', NULL, '13000002', 1, 1)"));
    const struct {
        const char* what;
        const char* name;
        const char* spec;
        bool hidden;
        bool stored;
    } cases[] = {
        {"its own name kept", "钳子", "", false, true},
        {"the name and 规格 of another visible row", "扳手", "大号", false, false},
        {"another 规格", "扳手", "小号", false, true},
        {"the name of a hidden row", "锤子", "", false, true},
        {"hidden, with the name and 规格 of a visible row", "扳手", "大号", true, true},
    };
    // All cases change the same row 13000012 in order. After "another 规格" it is 扳手/小号, which does
    // not clash with 大号. Its later rename to 锤子 clashes only with a hidden row, and the last case
    // stores 扳手/大号 because the row is hidden.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GoodsValues v;
        v.code = QStringLiteral("13000012");
        v.name = QString::fromUtf8(c.name);
        v.spec = QString::fromUtf8(c.spec);
        v.hidden = c.hidden;
        v.category = QStringLiteral("13000002");
        const WriteResult result = UpdateGoodsRow(gConnection, v);
        EXPECT_EQ(result.stored, c.stored) << result.message.toStdString();
        EXPECT_EQ(result.message, c.stored ? QString() : kGoodsExistsMessage);
        EXPECT_FALSE(gConnection.inTransaction());
        if (c.stored) {
            EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 || '/' || COALESCE(规格, '') FROM 商品信息 WHERE 编号 = '13000012'")),
                      v.name + QLatin1Char('/') + v.spec);
        }
    }
}

// Another desk holds the entry (on the embedded database, the database
// itself) past the bound of a write: the delete fails under its heading in
// the words of a lock wait, also where it could not even begin.
TEST_F(MasterDataWritesTest, ADeleteBehindAnotherDeskIsToldUnderItsHeading)
{
    // Shortens the server's write wait to 500 for this test and restores the earlier waits when
    // the scope ends, also when an ASSERT returns early.
    struct ShortWrites {
        ServerWaits before = CurrentServerWaits();
        ShortWrites()
        {
            ServerWaits w = before;
            w.writeWaitMs = 500;
            SetServerWaits(w);
        }
        ~ShortWrites() { SetServerWaits(before); }
    } shortWrites;
    ConnectionObject other = openSecondConnection();
    ASSERT_TRUE(other.beginTrans()) << other.firstErrorText().toStdString();
    // Updating the name to itself takes the row's write lock without changing data; it is held
    // until the rollback below.
    ASSERT_TRUE(other.execute(QStringLiteral("UPDATE 单位信息 SET 名称 = 名称 WHERE 编号 = '40001'")))
        << other.firstErrorText().toStdString();
    // A lock wait is a failure, not a refusal. The message is the delete heading followed by the
    // other-desk words.
    const WriteResult result = RemoveBaseEntries(gConnection, QStringLiteral("单位信息"), {{"40001", "个"}});
    EXPECT_EQ(result.outcome(), WriteResult::Outcome::Failed);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("删除数据出错！\r\n") + kOtherDeskChangingMessage))
        << result.message.toStdString();
    ASSERT_TRUE(other.rollbackTrans());
    // After the rollback the unit row is still there: the failed delete removed nothing.
    EXPECT_EQ(rowsOf(QStringLiteral("单位信息"), QStringLiteral("40001")), 1);
}

// A write that the rules or what it found stop says so by its outcome, as
// refused, with the words and icon it always had; the database is left as it
// was.
TEST_F(MasterDataWritesTest, ARefusedWriteIsRefusedNotFailed)
{
    addCategories();
    // 13000013 is at 级别 2 and is used below as the package renamed into a visible name. The stock
    // row makes 80001 in use.
    run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 上级, 级别, 隐藏) VALUES ('13000011', '扳手', '13000002', 1, 0), "
                       "('13000012', '钳子', '13000002', 1, 0), ('13000013', '工具箱', '13000002', 2, 0)"));
    run(QStringLiteral("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                        "VALUES ('20001', '80001', '13000011', '', 1, 1)"));
    // Builds goods values in category 13000002; an empty code makes the write an addition.
    const auto goods = [](const char* code, const char* name) {
        GoodsValues v;
        v.code = QString::fromUtf8(code);
        v.name = QString::fromUtf8(name);
        v.category = QStringLiteral("13000002");
        return v;
    };
    // A code that is never inserted, standing for a row gone before the write.
    const QString gone = QStringLiteral("13000099");
    struct Case {
        const char* what;
        std::function<WriteResult()> write;
        QString message;  // how the message starts
        Tone tone;
    };
    // Each write must be Refused with Refusal::General. The expected text is a prefix only. Tones
    // differ by case: Plain for a category added under a missing parent, Warning for removing
    // goods that are gone, Information for the rest.
    const Case cases[] = {
        {"a base entry in use", [&] { return RemoveBaseEntries(gConnection, QStringLiteral("仓库信息"), {{"80001", "主仓库"}}); },
         QStringLiteral("以下资料仍被其他记录使用，不能删除：\r\n主仓库"), Tone::Information},
        {"a grant of a warehouse gone",
         [&] { return GrantWarehouse(gConnection, QStringLiteral("89999"), QStringLiteral("旧库"), QString()); },
         QString(), Tone::Information},
        {"a category added under one gone",
         [&] { return AddCategory(gConnection, {QString(), QStringLiteral("新类"), gone, QString(), false, {}}); },
         ChosenRowGoneMessage(kCategoryRow, gone), Tone::Plain},
        {"a category moved under one gone",
         [&] {
             return ChangeCategory(gConnection, {QStringLiteral("13000004"), QStringLiteral("电器"), gone, QString(), false, {}});
         },
         ChosenRowGoneMessage(kCategoryRow, gone), Tone::Information},
        {"a category deleted that is not empty",
         [&] { return DeleteCategory(gConnection, QStringLiteral("13000001"), QStringLiteral("五金")); },
         QStringLiteral("分类删除失败，请重试。\r\n") + kCategoryNotEmptyMessage, Tone::Information},
        {"goods removed that are gone",
         [&] { return RemoveGoods(gConnection, {{gone, QStringLiteral("已删"), QStringLiteral("1")}}); },
         RowsGoneMessage(kGoodsRow, {QStringLiteral("已删")}), Tone::Warning},
        {"goods added twice", [&] { return InsertGoodsRow(gConnection, goods("", "扳手")); }, kGoodsExistsMessage,
         Tone::Information},
        {"goods changed that are gone", [&] { return UpdateGoodsRow(gConnection, goods("13000099", "已删")); },
         RowGoneMessage(kGoodsRow), Tone::Information},
        {"goods renamed to a name in sight", [&] { return UpdateGoodsRow(gConnection, goods("13000012", "扳手")); },
         kGoodsExistsMessage, Tone::Information},
        {"a package renamed to a name in sight",
         [&] { return StorePackage(gConnection, goods("13000013", "扳手"), {{QStringLiteral("13000012"), 1, {}}}); },
         kGoodsExistsMessage, Tone::Information},
        {"a partner changed that is gone",
         [&] {
             PartnerRecord partner;
             partner.name = QStringLiteral("已删");
             return SavePartner(gConnection, QStringLiteral("159999"), partner);
         },
         kPartnerGoneMessage, Tone::Information},
        {"a partner deleted that is gone",
         [&] { return DeletePartner(gConnection, QStringLiteral("159999"), QStringLiteral("已删")); },
         kPartnerGoneMessage, Tone::Information},
        {"a base entry renamed that is gone",
         [&] {
             return RenameBaseEntry(gConnection, QStringLiteral("学历信息"), QStringLiteral("109999"),
                                    QStringLiteral("博士"), -1, QStringLiteral("修改学历信息失败！"));
         },
         RowGoneMessage(QStringLiteral("学历")), Tone::Information},
        {"a package of goods gone", [&] { return StorePackage(gConnection, goods("", "工具包"), {{gone, 1, {}}}); },
         ChosenRowGoneMessage(kGoodsRow, gone), Tone::Information},
    };
    // Taken before the cases so the end can show that no refused write added or removed a goods
    // row.
    const int rows = count(QStringLiteral("SELECT COUNT(*) FROM 商品信息"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WriteResult result = c.write();
        EXPECT_EQ(result.outcome(), WriteResult::Outcome::Refused);
        EXPECT_EQ(result.refusal, WriteResult::Refusal::General);
        EXPECT_TRUE(result.message.startsWith(c.message)) << result.message.toStdString();
        // A heading is followed by what was gone.
        if (c.message.isEmpty() || c.message.endsWith(QLatin1Char('\n'))) {
            EXPECT_GT(result.message.size(), c.message.size()) << result.message.toStdString();
        }
        EXPECT_EQ(result.tone, c.tone);
        EXPECT_FALSE(gConnection.inTransaction());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 商品信息")), rows);
    // The in-use warehouse survived its refused delete.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 仓库信息 WHERE 编号 = '80001'")), 1);
}

}  // namespace
