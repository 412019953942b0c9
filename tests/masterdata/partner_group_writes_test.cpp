// Partner groups added, renamed and deleted: what each came to is the
// result's outcome, not its words. A group gone is refused, a row the server
// will not take fails under the write's heading, and a reply lost with the
// commit (PostgreSQL, through the fault proxy) names the group to check.
#include "masterdata/GoodsTestSupport.h"
#include "masterdata/MasterDataTest.h"
#include "support/FaultProxyTesting.h"
#include "support/WriteCases.h"

#include "masterdata/PartnerData.h"
#include "masterdata/PartnerWindow.h"

#include <QAction>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>

namespace {


// Expected to match no group row, so renaming or deleting it meets a group that is gone.
const QString kGoneGroup = QStringLiteral("159999");

// SetUp adds two top-level groups (上级 '0', 级别 0): 159901 to rename or add under, and 159902 to
// delete.
class PartnerGroupWrites : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        // If the base SetUp failed fatally, the inserts are skipped, since the connection may not
        // be usable.
        if (HasFatalFailure())
            return;
        run(QStringLiteral("INSERT INTO 供应商信息 (编号, 名称, 上级, 级别) VALUES ('159901', '华东', '0', 0), "
                           "('159902', '旧组', '0', 0)"));
    }
    // Counts level-0 rows with that name: 0 means gone, 1 means present once.
    int groups(const QString& name)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM 供应商信息 WHERE 级别 = 0 AND 名称 = ?"), {name});
    }
};

// Every case in this file expects its message with the information tone.
constexpr WriteResult::Tone kGroupTone = WriteResult::Tone::Information;

// Adds under parent "0", the same top level SetUp uses. It takes a const char* so the case lambdas
// stay short.
WriteResult addPartnerGroup(ConnectionObject& c, const char* name)
{
    return AddPartnerGroup(c, QString::fromUtf8(name), QStringLiteral("0"));
}

TEST_F(PartnerGroupWrites, AddedRenamedAndDeletedAreSavedWithoutAWord)
{
    // Adding under 159901 makes a child group. Success carries no message text, and the returned
    // code starts with 15.
    const PartnerGroupAddResult added = AddPartnerGroup(gConnection, QStringLiteral("华北"), QStringLiteral("159901"));
    EXPECT_EQ(added.outcome(), WriteResult::Outcome::Saved);
    EXPECT_TRUE(added.message.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 供应商信息 WHERE 编号 = ? AND 上级 = '159901' AND 级别 = 0"),
                    {added.code}),
              1);
    EXPECT_TRUE(added.code.startsWith(QStringLiteral("15")));

    const WriteResult renamed = RenamePartnerGroup(gConnection, QStringLiteral("159901"), QStringLiteral("华东区"));
    EXPECT_EQ(renamed.outcome(), WriteResult::Outcome::Saved);
    EXPECT_EQ(groups(QStringLiteral("华东区")), 1);

    const WriteResult deleted = DeletePartnerGroup(gConnection, QStringLiteral("159902"), QStringLiteral("旧组"));
    EXPECT_EQ(deleted.outcome(), WriteResult::Outcome::Saved);
    EXPECT_EQ(groups(QStringLiteral("旧组")), 0);
    // After the three writes, no transaction is left open on the shared connection.
    EXPECT_FALSE(gConnection.inTransaction());
}

TEST_F(PartnerGroupWrites, AGroupGoneIsRefusedAndARowTheServerRefusesFails)
{
    // The refusal rules hit only the names 坏 and 旧组, so every other write in the cases goes
    // through.
    refuse(QStringLiteral("供应商信息"), QStringLiteral("INSERT"), QStringLiteral("名称"), QStringLiteral("坏"));
    refuse(QStringLiteral("供应商信息"), QStringLiteral("UPDATE"), QStringLiteral("名称"), QStringLiteral("坏"));
    refuse(QStringLiteral("供应商信息"), QStringLiteral("DELETE"), QStringLiteral("名称"), QStringLiteral("旧组"));
    // A group gone gives Refused with an empty heading. A row the server turns away gives Failed
    // under the write's heading, with the server's 拒绝写入 in the message.
    const struct {
        WriteCase write;
        WriteResult::Outcome outcome;
        const char* reason;  // in the message
    } cases[] = {
        {{"renaming a group gone",
          [](ConnectionObject& c) { return RenamePartnerGroup(c, kGoneGroup, QStringLiteral("华南")); }, "", kGroupTone,
          "华南"},
         WriteResult::Outcome::Refused, "该合作伙伴分类已不存在。"},
        {{"deleting a group gone",
          [](ConnectionObject& c) { return DeletePartnerGroup(c, kGoneGroup, QStringLiteral("华南")); }, "", kGroupTone,
          "华南"},
         WriteResult::Outcome::Refused, "该合作伙伴分类已不存在。"},
        {{"adding", [](ConnectionObject& c) { return addPartnerGroup(c, "坏"); }, "添加分类出错了:", kGroupTone, "坏"},
         WriteResult::Outcome::Failed, "拒绝写入"},
        {{"renaming", [](ConnectionObject& c) { return RenamePartnerGroup(c, QStringLiteral("159901"), QStringLiteral("坏")); },
          "修改分类出错了:", kGroupTone, "坏"},
         WriteResult::Outcome::Failed, "拒绝写入"},
        {{"deleting", [](ConnectionObject& c) { return DeletePartnerGroup(c, QStringLiteral("159902"), QStringLiteral("旧组")); },
          "删除分类出错了:", kGroupTone, "旧组"},
         WriteResult::Outcome::Failed, "拒绝写入"},
    };
    // ExpectWriteStopped runs each write on the shared connection and checks its outcome and that
    // the reason appears in the message.
    for (const auto& c : cases)
        ExpectWriteStopped(c.write, gConnection, c.outcome, c.reason);
    // After all cases, no group named 坏 exists, 华东 was not renamed, and 旧组 was not deleted.
    EXPECT_EQ(groups(QStringLiteral("坏")), 0);
    EXPECT_EQ(groups(QStringLiteral("华东")), 1);
    EXPECT_EQ(groups(QStringLiteral("旧组")), 1);
}

// Drives the partner window's toolbar and group tree over the same SetUp rows.
class PartnerGroupWindow : public PartnerGroupWrites {
protected:
    PartnerWindow* openPartners()
    {
        auto* w = qobject_cast<PartnerWindow*>(Runtime::instance().openWindow(QStringLiteral("PartnerWindow")));
        ProcessEvents();
        return w;
    }
    // Actions are matched by their text on 工具条1. return a->trigger() leaves at the first match, so
    // only a missing caption reaches ADD_FAILURE.
    static void press(PartnerWindow* w, const QString& caption)
    {
        for (QAction* a : w->control<QToolBar>(QStringLiteral("工具条1"))->actions())
            if (a->text() == caption)
                return a->trigger();
        ADD_FAILURE() << "no button " << caption.toStdString();
    }
    // Makes the matching node current so toolbar actions apply to it. It returns null when no node
    // has that text.
    static QTreeWidgetItem* choose(PartnerWindow* w, const QString& text)
    {
        auto* tree = w->control<QTreeWidget>(QStringLiteral("树型框1"));
        QTreeWidgetItem* node = findNode(tree, text);
        if (node)
            tree->setCurrentItem(node);
        return node;
    }
};

TEST_F(PartnerGroupWindow, AFailedRenameIsSaidOnceAndTheGroupKeepsItsName)
{
    refuse(QStringLiteral("供应商信息"), QStringLiteral("UPDATE"), QStringLiteral("名称"), QStringLiteral("坏"));
    PartnerWindow* w = openPartners();
    QTreeWidgetItem* node = choose(w, QStringLiteral("华东"));
    ASSERT_TRUE(node);
    driver.textAnswers = {QStringLiteral("坏")};
    driver.answerMessages({IDOK});
    press(w, QStringLiteral("修改分类"));
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("修改分类出错了:\r\n")));
    EXPECT_TRUE(driver.messages[0].text.contains(QStringLiteral("拒绝写入")));
    EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);
    // The tree node keeps its old text, and no rename is logged.
    EXPECT_EQ(node->text(0), QStringLiteral("华东"));
    EXPECT_EQ(logCount(QStringLiteral("修改合作伙伴分类:华东->坏")), 0);
}

// Runs the PartnerGroupWrites cases through the fault proxy.
class LostReplyPartnerGroup : public ThroughFaultProxy<PartnerGroupWrites> {};

TEST_F(LostReplyPartnerGroup, AnOutcomeTheServerCannotTellNamesTheGroup)
{
    const struct {
        WriteCase write;
        const char* stored;  // counts 1 once the server has the work
    } cases[] = {
        {{"adding", [](ConnectionObject& c) { return addPartnerGroup(c, "华北"); }, "添加分类出错了:", kGroupTone, "华北"},
         "SELECT COUNT(*) FROM 供应商信息 WHERE 名称 = '华北' AND 级别 = 0"},
        {{"renaming", [](ConnectionObject& c) { return RenamePartnerGroup(c, QStringLiteral("159901"), QStringLiteral("华东区")); },
          "修改分类出错了:", kGroupTone, "华东区"},
         "SELECT COUNT(*) FROM 供应商信息 WHERE 编号 = '159901' AND 名称 = '华东区'"},
        {{"deleting", [](ConnectionObject& c) { return DeletePartnerGroup(c, QStringLiteral("159902"), QStringLiteral("旧组")); },
          "删除分类出错了:", kGroupTone, "旧组"},
         "SELECT 1 - COUNT(*) FROM 供应商信息 WHERE 编号 = '159902'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write.what);
        // withCommitReplyLost runs the write with the commit's reply dropped.
        const WriteResult result = withCommitReplyLost(c.write.write);
        ExpectOutcomeUnknown(c.write, result);
        EXPECT_FALSE(gConnection.inTransaction());
        // The unknown outcome is reported even though the server did commit the work.
        EXPECT_EQ(count(QString::fromUtf8(c.stored)), 1);
    }
    // One fault per case shows each write really reached its commit through the proxy.
    EXPECT_EQ(proxy().faultsDone(), int(std::size(cases)));
}

}  // namespace
