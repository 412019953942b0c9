// Asset cards on the demo assets: every asset or the selected ones, large and
// small, the organisation name, and a template or a query that fails.

#include "assets/AssetCardPrint.h"
#include "core/Globals.h"
#include "database/DemoData.h"
#include "platform/report/ReportTestTools.h"
#include "support/ProgramFixture.h"

#include <QDir>
#include <QFile>

namespace {

// The five demo asset numbers that LoadDemoAssets provides. Printed numbers are compared against
// this sorted list.
const QStringList kDemoAssets = {"GDZC2026000001", "GDZC2026000002", "GDZC2026000003", "GDZC2026000004",
                                 "GDZC2026000005"};

// Loads the demo assets, copies both card templates into the test home, logs in as admin and swaps
// the preview handler for one that records each report instead of showing it.
class AssetPrintTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Skip the rest when the base fixture already failed fatally.
        if (HasFatalFailure())
            return;
        QString error;
        ASSERT_TRUE(LoadDemoAssets(db, &error)) << error.toStdString();
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Reports")));
        // Copies of the source templates let tests delete or corrupt them without touching the
        // source tree.
        for (const char* file : {"Card.grf", "Cardmini.grf"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(WB_SOURCE_DIR "/Reports/") + QString::fromLatin1(file),
                                    home + QStringLiteral("/Reports/") + QString::fromLatin1(file)));
        connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"));
        // numbers is cleared on each call, so it reflects only the last preview. The old handler
        // is kept for TearDown.
        m_oldPreview = ReportObject::SetPreviewHandler([this](ReportObject& r) {
            previews.push_back(r);
            numbers.clear();
            for (int i = 0; i < r.recordCount(); ++i)
                numbers << r.recordValue(i, QStringLiteral("资产编号")).toString();
        });
    }
    void TearDown() override
    {
        ReportObject::SetPreviewHandler(m_oldPreview);
        // Resetting the global report keeps one test's report from reaching the next.
        gAssetCardReport = ReportObject();
        ProgramTest::TearDown();
    }
    // Exports the last captured report to a PDF under home. The path is returned even with no
    // preview, and that case is recorded as a failure.
    QString pdfOfLastPreview(const QString& name)
    {
        const QString pdf = QDir(home).filePath(name);
        EXPECT_FALSE(previews.empty());
        if (!previews.empty()) {
            EXPECT_TRUE(previews.back().exportPdf(pdf)) << previews.back().lastError().toStdString();
        }
        return pdf;
    }

    std::vector<ReportObject> previews;
    QStringList numbers;  // 资产编号 of the last preview's cards

private:
    ReportObject::PreviewHandler m_oldPreview;
};

TEST_F(AssetPrintTest, AllCardsPrintEveryAssetWhateverItsStateInBothSizes)
{
    // Cleared and awaiting review too, and assets outside the user's grants.
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM 资产查看权限")));
    const struct {
        int kind;
        const char* title;
        int pages;
    } cases[] = {{1, "固定资产卡片", 5}, {2, "固定资产卡片(小)", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        previews.clear();
        PrintAssetCards(c.kind);
        ASSERT_EQ(previews.size(), 1u);
        // The previewed report is the global gAssetCardReport itself.
        EXPECT_TRUE(previews[0].sameInstance(gAssetCardReport));
        EXPECT_EQ(previews[0].title(), QString::fromUtf8(c.title));
        // Sorted first, because the order of an all-cards print is not checked.
        QStringList sorted = numbers;
        sorted.sort();
        EXPECT_EQ(sorted, kDemoAssets);
        // With no installation setting, the organisation name is 本单位.
        EXPECT_EQ(previews[0].parameter(QStringLiteral("单位名称")), QStringLiteral("本单位"));
        const QString pdf = pdfOfLastPreview(QStringLiteral("cards%1.pdf").arg(c.kind));
        EXPECT_EQ(PdfPages(pdf), c.pages);
        const QString text = PdfText(pdf);
        for (const char* expected : {"本单位", "GDZC2026000001", "GDZC2026000004", "无线鼠标", "键盘", "订书机",
                                     "仓储部", "演示公司", "2026-01-05"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(AssetPrintTest, TheLargeCardShowsEveryFieldOfItsAsset)
{
    // A single selection prints exactly that one card.
    PrintSelectedAssetCards(1, {QStringLiteral("GDZC2026000001")});
    ASSERT_EQ(numbers, QStringList{QStringLiteral("GDZC2026000001")});
    const QString text = PdfText(pdfOfLastPreview(QStringLiteral("card.pdf")));
    for (const char* expected :
         {"资产编号：GDZC2026000001", "无线鼠标", "电脑配件", "M185", "个", "罗技", "2025-10-01", "79.00", "4.00",
          "仓储部", "仓管员", "在用", "主仓库", "购入", "2026-01-05", "admin", "仓库收发台使用"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST_F(AssetPrintTest, SelectedCardsPrintTheSelectedAssetsOnceEachInSelectionOrder)
{
    // A number holding a quote is a bound value like any other.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO 固定资产(资产编号,物品编号,状态) VALUES(?,?,1)"),
                           {QStringLiteral("GD'Z,C"), QStringLiteral("13000007")}));
    PrintSelectedAssetCards(2, {QStringLiteral("GDZC2026000003"), QStringLiteral("GD'Z,C"),
                                QStringLiteral("GDZC2026000001"), QStringLiteral("GDZC2099999999")});
    ASSERT_EQ(previews.size(), 1u);
    // In the order they were selected.
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("GDZC2026000003"), QStringLiteral("GD'Z,C"),
                                    QStringLiteral("GDZC2026000001")}));
    EXPECT_TRUE(driver.messages.empty());
}

// Empty selections, kind 3 and kind 0 open no preview and raise no message.
TEST_F(AssetPrintTest, NoSelectionAndAnUnknownKindShowNothing)
{
    PrintSelectedAssetCards(1, {});
    PrintSelectedAssetCards(2, {});
    PrintAssetCards(3);
    PrintSelectedAssetCards(0, {QStringLiteral("GDZC2026000001")});
    EXPECT_TRUE(previews.empty());
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(AssetPrintTest, ATemplateThatCannotBeLoadedIsNamedAndNoPreviewOpens)
{
    // The small template is deleted and the large one overwritten with text that is not a
    // template. Each kind then raises one message naming its path.
    const QString small = home + QStringLiteral("/Reports/Cardmini.grf");
    const QString large = home + QStringLiteral("/Reports/Card.grf");
    ASSERT_TRUE(QFile::remove(small));
    QFile broken(large);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("{ not a template");
    broken.close();
    const struct {
        int kind;
        QString path;
    } cases[] = {{2, small}, {1, large}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        driver.messages.clear();
        driver.answerMessages({IDOK});
        PrintAssetCards(c.kind);
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("无法载入报表模板：") + c.path))
            << driver.messages[0].text.toStdString();
    }
    EXPECT_TRUE(previews.empty());
}

TEST_F(AssetPrintTest, AFailedQueryIsSaidAndNoBlankPreviewOpens)
{
    // Dropping 使用情况 makes the card query fail for both the all-cards and the selected-cards path.
    // Each raises one warning carrying the database's text after the prefix.
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE 使用情况")));
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        driver.messages.clear();
        driver.answerMessages({IDOK});
        if (selected)
            PrintSelectedAssetCards(1, {QStringLiteral("GDZC2026000001")});
        else
            PrintAssetCards(1);
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("报表数据读取失败：")))
            << driver.messages[0].text.toStdString();
        EXPECT_GT(driver.messages[0].text.size(), QStringLiteral("报表数据读取失败：").size());
        EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);
    }
    EXPECT_TRUE(previews.empty());
}

TEST_F(AssetPrintTest, TheOrganisationNameIsTheInstallationsSetting)
{
    const QByteArray old = qgetenv("WAREBOOK_ORGANISATION");
    // The surrounding spaces are trimmed, as the expected parameter shows.
    qputenv("WAREBOOK_ORGANISATION", QStringLiteral("  华东五金有限公司 ").toUtf8());
    PrintSelectedAssetCards(1, {QStringLiteral("GDZC2026000002")});
    // The variable is restored before any ASSERT, so a failure cannot leave it set for later
    // tests.
    if (old.isNull())
        qunsetenv("WAREBOOK_ORGANISATION");
    else
        qputenv("WAREBOOK_ORGANISATION", old);
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].parameter(QStringLiteral("单位名称")), QStringLiteral("华东五金有限公司"));
    EXPECT_TRUE(PdfText(pdfOfLastPreview(QStringLiteral("org.pdf"))).contains(QStringLiteral("单位名称：华东五金有限公司")));
}

}  // namespace
