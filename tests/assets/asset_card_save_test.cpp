// The asset card's save without its window: what it checks before anything
// is written, in the card's order and with the card's messages and icons,
// and the company it finds for the department.
#include "assets/AssetCardData.h"
#include "masterdata/GoodsTestSupport.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

using Tone = WriteResult::Tone;

// Fixture for the card's save called directly on the shared connection, with no window involved;
// every test begins with no stored assets.
class AssetCardSaveTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        // The asset table is emptied only when the base setup raised no fatal failure, so the
        // asset counts in each test start from zero.
        if (!HasFatalFailure())
            run(QStringLiteral("DELETE FROM 固定资产"));
    }
    // Builds a card that passes every check: number, registrar, goods BG13000005, quantity 2, unit
    // price 18 and department 30001. With existing left false, it is saved as a new asset.
    static AssetCardSave validSave()
    {
        AssetCardSave save;
        AssetCardInput& a = save.asset;
        a.assetNumber = QStringLiteral("GDZC2026000009");
        a.registrar = QStringLiteral("1000001");
        a.goodsNumber = QStringLiteral("BG13000005");
        a.quantity = QStringLiteral("2");
        a.unitPrice = QStringLiteral("18");
        a.department = QStringLiteral("30001");
        return save;
    }
    // Row counts that the refusal tests compare before and after a save. The backup count must
    // stay 0 whenever a save is refused.
    int assets() { return count(QStringLiteral("SELECT COUNT(*) AS n FROM 固定资产")); }
    int backups() { return count(QStringLiteral("SELECT COUNT(*) AS n FROM 资产修改备份")); }
};

TEST_F(AssetCardSaveTest, ACardIsCheckedBeforeAnythingIsWritten)
{
    // A card that passes every check is stored under the company at the top
    // of its department's chain.
    const AssetCardSaveResult first = StoreAssetCard(gConnection, validSave());
    // This is an ASSERT because every case below expects exactly this one stored asset. On a
    // refusal, the card's message is streamed out.
    ASSERT_TRUE(first.stored) << first.message.toStdString();
    EXPECT_EQ(first.message, QStringLiteral("固定资产保存成功。"));
    EXPECT_EQ(first.tone, Tone::Information);
    // The department 30001 given on the card leads, through this fixture's data, to company 20001
    // at the top of its chain.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 公司编号 FROM 固定资产 WHERE 资产编号 = 'GDZC2026000009'")),
              QStringLiteral("20001"));

    // A path under home that is never created, so reading the document fails and the message names
    // it.
    const QString missing = QDir(home).filePath(QStringLiteral("没有.doc"));
    // Each case applies its change to a fresh valid card and gives the expected message and tone.
    // The cases are in the card's order, so each one fails only the check named in its label.
    const struct {
        const char* what;
        std::function<void(AssetCardSave&)> change;
        QString message;
        Tone tone;
    } cases[] = {
        {"no number", [](AssetCardSave& s) { s.asset.assetNumber.clear(); }, QStringLiteral("请设定固定资产的编号！！"),
         Tone::Warning},
        // The number is looked at first: missing goods are not reported.
        {"a number taken", [](AssetCardSave& s) { s.asset.goodsNumber.clear(); },
         QStringLiteral("已经存使用该编号的固定资产,请重新设定!"), Tone::Information},
        {"no goods",
         [](AssetCardSave& s) {
             // A number not yet stored gets past the number check, so the goods check is reached.
             s.asset.assetNumber = QStringLiteral("GDZC2026000010");
             s.asset.goodsNumber.clear();
         },
         QStringLiteral("请先选择固定资产！！"), Tone::Warning},
        {"no quantity", [](AssetCardSave& s) {
             // With existing set, the stored asset no longer counts as a taken number. This lets
             // the later cases get past the number check with the same number.
             s.existing = true;
             // A quantity this small is refused as if no quantity had been given.
             s.asset.quantity = QStringLiteral("0.0000001");
         },
         QStringLiteral("请设定固定资产的数量！！"), Tone::Warning},
        {"no department", [](AssetCardSave& s) {
             s.existing = true;
             s.asset.department.clear();
         },
         QStringLiteral("请设定管理部门！！"), Tone::Warning},
        {"a price that is no number", [](AssetCardSave& s) {
             s.existing = true;
             // The price is not parsed as a number, so the save fails. The message quotes the text
             // as it was typed, after the save-failure prefix.
             s.asset.unitPrice = QStringLiteral("12元");
         },
         QStringLiteral("固定资产保存失败！错误信息:\r\n单价不是有效的数字：12元"), Tone::Warning},
        {"an unreadable document",
         [&](AssetCardSave& s) {
             s.existing = true;
             PendingDocument document;
             document.number = QStringLiteral("1");
             document.name = QStringLiteral("没有.doc");
             // The message names this path in native separators.
             document.path = missing;
             s.documents = {document};
         },
         QStringLiteral("文档文件无法读取,没有保存:\r\n") + QDir::toNativeSeparators(missing), Tone::Warning},
        {"an asset deleted meanwhile",
         [](AssetCardSave& s) {
             s.existing = true;
             // An existing card whose number is not stored is refused with kAssetCardGoneMessage
             // in the information tone.
             s.asset.assetNumber = QStringLiteral("GDZC2026000099");
         },
         kAssetCardGoneMessage, Tone::Information},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The remark 改 is added to every case, so any write of the card would show up in the
        // remark count checked below.
        AssetCardSave save = validSave();
        save.asset.remark = QStringLiteral("改");
        c.change(save);
        const AssetCardSaveResult result = StoreAssetCard(gConnection, save);
        EXPECT_FALSE(result.stored);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.tone, c.tone);
        // A refused save leaves no transaction open. The single stored asset is left unchanged,
        // and no backup row is taken.
        EXPECT_FALSE(gConnection.inTransaction());
        EXPECT_EQ(assets(), 1);
        EXPECT_EQ(backups(), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 固定资产 WHERE 备注 = '改'")), 0);
    }
}

// A row gone meanwhile is refused, as the other writes refuse it: nothing
// was wrong with the database, the asset is just not there any more.
TEST_F(AssetCardSaveTest, AnAssetAnotherDeskDeletedIsRefused)
{
    ASSERT_TRUE(StoreAssetCard(gConnection, validSave()).stored);
    {
        // The second connection lives only inside this block. Its deletion stands for another desk
        // removing the asset before this card is saved.
        ConnectionObject other = openSecondConnection();
        ASSERT_TRUE(other.execute(QStringLiteral("DELETE FROM 固定资产 WHERE 资产编号 = ?"),
                                  {QStringLiteral("GDZC2026000009")}))
            << other.firstErrorText().toStdString();
    }
    AssetCardSave save = validSave();
    save.existing = true;
    save.asset.remark = QStringLiteral("改");
    const AssetCardSaveResult result = StoreAssetCard(gConnection, save);
    // The outcome is Refused, not a database failure. There is no backup reference because nothing
    // was backed up.
    EXPECT_EQ(result.outcome(), WriteResult::Outcome::Refused);
    EXPECT_EQ(result.message, QStringLiteral("固定资产保存失败！错误信息:\r\n记录已不存在"));
    EXPECT_EQ(result.tone, Tone::Information);
    EXPECT_TRUE(result.backupReference.isEmpty());
    EXPECT_FALSE(gConnection.inTransaction());
    // The save did not bring the deleted row back.
    EXPECT_EQ(assets(), 0);
    EXPECT_EQ(backups(), 0);
}

// A replaced document that is not stored for the asset (another desk
// removed it) refuses the save: its notice first, then the documents' words.
TEST_F(AssetCardSaveTest, AReplacedDocumentNotStoredRefusesTheSave)
{
    ASSERT_TRUE(StoreAssetCard(gConnection, validSave()).stored);
    // The file is real and readable, so the refusal can only come from the database step for the
    // documents.
    const QString path = QDir(home).filePath(QStringLiteral("新.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new");
    }
    AssetCardSave save = validSave();
    save.existing = true;
    save.asset.remark = QStringLiteral("改");
    PendingDocument document;
    // This number is not stored for the asset. Replacing it therefore finds no stored row to
    // replace.
    document.number = QStringLiteral("1499999999");
    document.name = QStringLiteral("新.txt");
    document.path = path;
    document.state = DocumentReplaced;
    save.documents = {document};
    const AssetCardSaveResult result = StoreAssetCard(gConnection, save);
    EXPECT_EQ(result.outcome(), WriteResult::Outcome::Refused);
    // The notice carries the documents' words alone, while the message adds the document save
    // prefix in front of them.
    EXPECT_EQ(result.notice, QStringLiteral("文档数据重复,请与管理员联系!"));
    EXPECT_EQ(result.message, QStringLiteral("文档信息保存失败！错误信息:\r\n文档数据重复,请与管理员联系!"));
    EXPECT_EQ(result.tone, Tone::Warning);
    EXPECT_FALSE(gConnection.inTransaction());
    EXPECT_EQ(backups(), 0);
    // The asset's remark was not written either, so the card's own changes were rolled back with
    // the documents.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 固定资产 WHERE 备注 = '改'")), 0);
}

}  // namespace
