// Global custom fields added and renamed: what each came to is the result's
// outcome, not its words. A field gone is refused, a row the server will not
// take fails under the write's heading, and a reply lost with the commit
// (PostgreSQL, through the fault proxy) names the field to check.
#include "masterdata/GoodsTestSupport.h"
#include "support/FaultProxyTesting.h"
#include "support/WriteCases.h"

#include "assets/AssetLogData.h"

#include <functional>

namespace {


// Runs the global-field add and rename writes directly against the database and judges each result
// by its outcome, not its message text. The fixture seeds one field, ZDY0000001, which every
// rename targets by number. The refused and failing cases are WriteCase records that
// ExpectWriteStopped checks for the expected outcome and a reason fragment. The lost-reply fixture
// reruns the add and rename through ThroughFaultProxy with the commit's reply dropped. It then
// expects an unknown outcome, and the row turns out to be stored anyway.
class GlobalFieldWrites : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        if (HasFatalFailure())
            return;
        // Seeds the field the rename cases address by number; an add must never reuse this number.
        run(QStringLiteral("INSERT INTO 全局定义 (编号, 名称) VALUES ('ZDY0000001', '保管人')"));
    }
    int fields(const QString& name)
    {
        // Counts rows by name, so 0 shows a write left nothing behind and 1 shows exactly one row
        // carries the name.
        return count(QStringLiteral("SELECT COUNT(*) FROM 全局定义 WHERE 名称 = ?"), {name});
    }
};

// These wrappers turn the UTF-8 literals in the case tables into QStrings, so each lambda stays a
// single call.
WriteResult addField(ConnectionObject& c, const char* name)
{
    return AddGlobalField(c, QString::fromUtf8(name));
}
WriteResult renameField(ConnectionObject& c, const char* number, const char* name)
{
    return RenameGlobalField(c, QString::fromUtf8(number), QString::fromUtf8(name));
}

TEST_F(GlobalFieldWrites, AddedAndRenamedAreSavedWithoutAWord)
{
    // The add reports the number it assigned in code; the row is then found by that number
    // together with the name.
    const GlobalFieldAddResult added = AddGlobalField(gConnection, QStringLiteral("资产标签"));
    EXPECT_EQ(added.outcome(), WriteResult::Outcome::Saved);
    EXPECT_TRUE(added.message.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 全局定义 WHERE 编号 = ? AND 名称 = '资产标签'"), {added.code}), 1);
    EXPECT_NE(added.code, QStringLiteral("ZDY0000001"));

    const WriteResult renamed = renameField(gConnection, "ZDY0000001", "使用人");
    EXPECT_EQ(renamed.outcome(), WriteResult::Outcome::Saved);
    EXPECT_EQ(fields(QStringLiteral("使用人")), 1);
    // A saved write must not leave a transaction open on the shared connection.
    EXPECT_FALSE(gConnection.inTransaction());
}

TEST_F(GlobalFieldWrites, AFieldGoneIsRefusedAndARowTheServerRefusesFails)
{
    // The server rejects inserts and updates whose name is 坏, so those writes come back Failed,
    // while renaming a number with no row comes back Refused with the record-gone reason.
    refuse(QStringLiteral("全局定义"), QStringLiteral("INSERT"), QStringLiteral("名称"), QStringLiteral("坏"));
    refuse(QStringLiteral("全局定义"), QStringLiteral("UPDATE"), QStringLiteral("名称"), QStringLiteral("坏"));
    // Each WriteCase entry holds, in order, a label, the write, the message heading, a tone and
    // the field's name; the rename cases use the information tone and the add case uses plain.
    const struct {
        WriteCase write;
        WriteResult::Outcome outcome;
        const char* reason;  // in the message
    } cases[] = {
        {{"renaming a field gone", [](ConnectionObject& c) { return renameField(c, "ZDY0000099", "颜色"); },
          "修改自定义信息失败！错误信息:", WriteResult::Tone::Information, "颜色"},
         WriteResult::Outcome::Refused, "错误信息:\r\n记录已不存在"},
        {{"adding", [](ConnectionObject& c) { return addField(c, "坏"); }, "添加自定义信息失败！错误信息:",
          WriteResult::Tone::Plain, "坏"},
         WriteResult::Outcome::Failed, "拒绝写入"},
        {{"renaming", [](ConnectionObject& c) { return renameField(c, "ZDY0000001", "坏"); }, "修改自定义信息失败！错误信息:",
          WriteResult::Tone::Information, "坏"},
         WriteResult::Outcome::Failed, "拒绝写入"},
    };
    for (const auto& c : cases)
        ExpectWriteStopped(c.write, gConnection, c.outcome, c.reason);
    // Neither rejected name nor the missing field's new name reached the table, and the seeded
    // field kept its name.
    EXPECT_EQ(fields(QStringLiteral("坏")), 0);
    EXPECT_EQ(fields(QStringLiteral("颜色")), 0);
    EXPECT_EQ(fields(QStringLiteral("保管人")), 1);
}

// Same fixture and the same seeded field, but reached through the fault proxy so that a commit's
// reply can be dropped.
class LostReplyGlobalField : public ThroughFaultProxy<GlobalFieldWrites> {};

TEST_F(LostReplyGlobalField, AnOutcomeTheServerCannotTellNamesTheField)
{
    const struct {
        WriteCase write;
        const char* stored;  // counts 1 once the server has the work
    } cases[] = {
        {{"adding", [](ConnectionObject& c) { return addField(c, "资产标签"); }, "添加自定义信息失败！错误信息:",
          WriteResult::Tone::Plain, "资产标签"},
         "SELECT COUNT(*) FROM 全局定义 WHERE 名称 = '资产标签'"},
        {{"renaming", [](ConnectionObject& c) { return renameField(c, "ZDY0000001", "使用人"); },
          "修改自定义信息失败！错误信息:", WriteResult::Tone::Information, "使用人"},
         "SELECT COUNT(*) FROM 全局定义 WHERE 编号 = 'ZDY0000001' AND 名称 = '使用人'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write.what);
        // The server commits but the client never gets the reply, so the result cannot say Saved
        // or Failed and must name the field to check.
        const WriteResult result = withCommitReplyLost(c.write.write);
        ExpectOutcomeUnknown(c.write, result);
        EXPECT_FALSE(gConnection.inTransaction());
        // The stored row proves the commit went through even though the client never heard back.
        EXPECT_EQ(count(QString::fromUtf8(c.stored)), 1);
    }
    // Exactly one fault per case; a shortfall would mean a write never reached its commit.
    EXPECT_EQ(proxy().faultsDone(), int(std::size(cases)));
}

}  // namespace
