// The report designer and its window: opening, editing, the Dirty flag,
// saving (own save, overwrite question, save under a new name) and closing.

#include "system/ReportDesignerWindow.h"
#include "platform/report/ReportDesigner.h"
#include "support/TestDriver.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kFixture = QStringLiteral(WB_SOURCE_DIR "/tests/platform/report/fixtures/receipt.grf");

ReportDefinition loadDef(const QString& path)
{
    ReportObject r;
    EXPECT_TRUE(r.loadFromFile(path)) << path.toStdString();
    return r.definition();
}

QStringList columnTitles(const ReportDefinition& def)
{
    QStringList t;
    for (const ReportColumn& c : def.detail.columns)
        t << c.title;
    return t;
}

class ReportDesignerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TestDriver driver;
    QString copy;

    void SetUp() override
    {
        qputenv("WAREBOOK_HOME", dir.path().toUtf8());
        copy = dir.filePath(QStringLiteral("cg.grf"));
        ASSERT_TRUE(QFile::copy(kFixture, copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    }
    void TearDown() override
    {
        Runtime::instance().closeAll();
        ProcessEvents();
        qunsetenv("WAREBOOK_HOME");
    }
};

TEST_F(ReportDesignerTest, OpeningRaisesOpenReportAndEditsMakeItDirty)
{
    ReportDesignerObject designer;
    int opened = 0;
    designer.setOpenReportHandler([&] { ++opened; });
    EXPECT_FALSE(designer.openReport(dir.filePath(QStringLiteral("none.grf"))));
    EXPECT_EQ(opened, 0);
    ASSERT_TRUE(designer.openReport(copy));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(designer.isDirty());
    EXPECT_EQ(designer.fileName(), copy);

    designer.setColumnTitle(1, QStringLiteral("物品名称"));
    EXPECT_TRUE(designer.isDirty());
    designer.moveColumn(1, 0);
    designer.setColumnWidth(0, 5.5);
    designer.setColumnVisible(3, false);
    designer.setTitle(QStringLiteral("采购收货单"));
    designer.setOrientation(QPageLayout::Landscape);
    designer.setBoxText(ReportBoxSection::Footer, 1, QStringLiteral("验收人:"));
    designer.addField(QStringLiteral("发票号"));
    designer.addColumn(QStringLiteral("发票号"), 3);

    ASSERT_TRUE(designer.save());
    EXPECT_FALSE(designer.isDirty());
    const ReportDefinition back = loadDef(copy);
    EXPECT_EQ(back.title, QStringLiteral("采购收货单"));
    EXPECT_EQ(back.orientation, QPageLayout::Landscape);
    EXPECT_EQ(columnTitles(back), (QStringList{QStringLiteral("物品名称"), QStringLiteral("编号"), QStringLiteral("规格"),
                                               QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("单价"),
                                               QStringLiteral("金额"), QStringLiteral("发票号")}));
    EXPECT_DOUBLE_EQ(back.detail.columns[0].width, 5.5);
    EXPECT_FALSE(back.detail.columns[3].visible);
    EXPECT_EQ(back.footer.boxes[1].text, QStringLiteral("验收人:"));
    EXPECT_EQ(back.detail.fields.last().name, QStringLiteral("发票号"));
}

TEST_F(ReportDesignerTest, SaveHandlerCanStopTheDesignersOwnSave)
{
    ReportDesignerObject designer;
    ASSERT_TRUE(designer.openReport(copy));
    designer.setTitle(QStringLiteral("改过"));
    int saves = 0;
    designer.setSaveReportHandler([&] {
        ++saves;
        EXPECT_TRUE(designer.defaultAction());
        designer.setDefaultAction(false);
    });
    EXPECT_FALSE(designer.save());
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(designer.isDirty());
    EXPECT_EQ(loadDef(copy).title, QStringLiteral("收货单"));
}

TEST_F(ReportDesignerTest, NewReportAsksForANameEndingInGrf)
{
    ReportDesignerObject designer;
    designer.addField(QStringLiteral("编号"));
    designer.addColumn(QStringLiteral("编号"));
    driver.fileAnswers = {QString(), dir.filePath(QStringLiteral("新报表"))};
    EXPECT_FALSE(designer.save());  // cancelled
    EXPECT_TRUE(designer.isDirty());
    ASSERT_TRUE(designer.save());
    EXPECT_EQ(designer.fileName(), dir.filePath(QStringLiteral("新报表.grf")));
    EXPECT_EQ(loadDef(designer.fileName()).detail.columns.size(), 1);
}

TEST_F(ReportDesignerTest, GrfEnding)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"a", "a.grf"}, {"a.grf", "a.grf"}, {"a.GRF", "a.GRF"}, {"a.Grf", "a.Grf"},
                 {"a.grf.bak", "a.grf.bak.grf"}, {"报表", "报表.grf"}, {"x.xls", "x.xls.grf"}};
    for (const auto& c : cases)
        EXPECT_EQ(ReportDesignerObject::withGrfEnding(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(ReportDesignerTest, PreviewShowsTheTemplateWithoutTouchingIt)
{
    ReportDesignerObject designer;
    ASSERT_TRUE(designer.openReport(copy));
    designer.setQuery(QStringLiteral("SELECT 1"));
    int shown = 0;
    auto old = ReportObject::SetPreviewHandler([&](ReportObject& r) {
        ++shown;
        EXPECT_FALSE(r.sameInstance(designer.report()));
        EXPECT_EQ(r.title(), QStringLiteral("收货单"));
        EXPECT_EQ(r.parameter(QStringLiteral("参数5")), QStringLiteral("默认单位"));
    });
    designer.preview();
    ReportObject::SetPreviewHandler(old);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_EQ(designer.report().definition().detail.query, QStringLiteral("SELECT 1"));
}

TEST_F(ReportDesignerTest, EditorControlsWriteThrough)
{
    QWidget host;
    ReportDesignerObject designer;
    EXPECT_FALSE(designer.create(nullptr, 0, 0, 10, 10));
    ASSERT_TRUE(designer.create(&host, 0, 0, 800, 600));
    ASSERT_TRUE(designer.openReport(copy));
    QWidget* editor = designer.window();
    ASSERT_NE(editor, nullptr);

    auto* title = editor->findChild<QLineEdit*>(QStringLiteral("designerTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("收货单"));
    title->setText(QStringLiteral("采购单"));
    emit title->textEdited(title->text());
    EXPECT_EQ(designer.report().title(), QStringLiteral("采购单"));
    EXPECT_TRUE(designer.isDirty());

    auto* columns = editor->findChild<QTableWidget*>(QStringLiteral("designerColumns"));
    ASSERT_NE(columns, nullptr);
    ASSERT_EQ(columns->rowCount(), 7);
    columns->item(1, 1)->setText(QStringLiteral("品名"));
    columns->item(1, 2)->setText(QStringLiteral("6"));
    columns->item(2, 3)->setCheckState(Qt::Unchecked);
    const ReportDefinition& def = designer.report().definition();
    EXPECT_EQ(def.detail.columns[1].title, QStringLiteral("品名"));
    EXPECT_DOUBLE_EQ(def.detail.columns[1].width, 6.0);
    EXPECT_FALSE(def.detail.columns[2].visible);

    columns->setCurrentCell(1, 1);
    editor->findChild<QPushButton*>(QStringLiteral("designerColumnUp"))->click();
    EXPECT_EQ(def.detail.columns[0].title, QStringLiteral("品名"));
    EXPECT_EQ(columns->item(0, 1)->text(), QStringLiteral("品名"));
    EXPECT_EQ(columns->currentRow(), 0);
    editor->findChild<QPushButton*>(QStringLiteral("designerColumnDown"))->click();
    EXPECT_EQ(def.detail.columns[1].title, QStringLiteral("品名"));

    auto* orientation = editor->findChild<QComboBox*>(QStringLiteral("designerOrientation"));
    orientation->setCurrentIndex(1);
    EXPECT_EQ(def.orientation, QPageLayout::Landscape);

    auto* boxes = editor->findChild<QTableWidget*>(QStringLiteral("designerBoxes"));
    ASSERT_EQ(boxes->rowCount(), 6);  // four header boxes and two footer boxes
    boxes->item(5, 2)->setText(QStringLiteral("签收:"));
    EXPECT_EQ(def.footer.boxes[1].text, QStringLiteral("签收:"));

    auto* fields = editor->findChild<QTableWidget*>(QStringLiteral("designerFields"));
    editor->findChild<QPushButton*>(QStringLiteral("designerAddField"))->click();
    ASSERT_EQ(fields->rowCount(), 8);
    fields->item(7, 0)->setText(QStringLiteral("发票号"));
    EXPECT_EQ(def.detail.fields[7].name, QStringLiteral("发票号"));
    editor->findChild<QPushButton*>(QStringLiteral("designerAddColumn"))->click();
    EXPECT_EQ(def.detail.columns.last().field, QStringLiteral("发票号"));
}

// ----- the window

ReportDesignerWindow* openDesignerWindow()
{
    return qobject_cast<ReportDesignerWindow*>(Runtime::instance().openWindow(QStringLiteral("ReportDesignerWindow")));
}

TEST_F(ReportDesignerTest, WindowHostsTheDesigner)
{
    ReportDesignerWindow* w = openDesignerWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("报表设计器"));
    EXPECT_EQ(w->form()->size(), QSize(960, 620));
    QWidget* editor = w->designer().window();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parentWidget(), w->form());
    w->form()->resize(1000, 700);
    ProcessEvents();
    EXPECT_EQ(editor->size(), QSize(1000, 700));
    EXPECT_FALSE(w->reportOpened());
    driver.fileAnswers = {copy};
    editor->findChild<QPushButton*>(QStringLiteral("designerOpen"))->click();
    EXPECT_TRUE(w->reportOpened());
    EXPECT_EQ(w->designer().report().title(), QStringLiteral("收货单"));
}

TEST_F(ReportDesignerTest, ChangedTemplateAnsweredYesIsOverwritten)
{
    ReportDesignerWindow* w = openDesignerWindow();
    ASSERT_NE(w, nullptr);
    ReportDesignerObject designer = w->designer();
    ASSERT_TRUE(designer.openReport(copy));
    designer.setColumnTitle(0, QStringLiteral("物品编号"));
    driver.answerMessages({IDYES});
    EXPECT_TRUE(designer.save());
    ASSERT_EQ(driver.messageTexts(), QStringList{QStringLiteral("报表已经更新,是否覆盖保存?")});
    EXPECT_EQ(driver.messages[0].style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(loadDef(copy).detail.columns[0].title, QStringLiteral("物品编号"));
    EXPECT_FALSE(designer.isDirty());
}

TEST_F(ReportDesignerTest, ChangedTemplateAnsweredNoIsSavedUnderANewName)
{
    ReportDesignerWindow* w = openDesignerWindow();
    ASSERT_NE(w, nullptr);
    ReportDesignerObject designer = w->designer();
    ASSERT_TRUE(designer.openReport(copy));
    designer.setColumnTitle(0, QStringLiteral("物品编号"));

    // No, then a cancelled dialog: nothing is written.
    driver.answerMessages({IDNO});
    driver.fileAnswers = {QString()};
    EXPECT_FALSE(designer.save());
    EXPECT_EQ(loadDef(copy).detail.columns[0].title, QStringLiteral("编号"));
    EXPECT_TRUE(designer.isDirty());

    // No, then a name without the ending.
    driver.answerMessages({IDNO});
    driver.fileAnswers = {dir.filePath(QStringLiteral("副本"))};
    EXPECT_FALSE(designer.save());
    EXPECT_EQ(loadDef(copy).detail.columns[0].title, QStringLiteral("编号"));
    EXPECT_EQ(loadDef(dir.filePath(QStringLiteral("副本.grf"))).detail.columns[0].title, QStringLiteral("物品编号"));
    EXPECT_FALSE(designer.isDirty());
    EXPECT_EQ(designer.fileName(), dir.filePath(QStringLiteral("副本.grf")));

    // A name ending in .GRF is kept as it is.
    designer.setTitle(QStringLiteral("再改"));
    driver.answerMessages({IDNO});
    driver.fileAnswers = {dir.filePath(QStringLiteral("第三.GRF"))};
    designer.save();
    EXPECT_EQ(loadDef(dir.filePath(QStringLiteral("第三.GRF"))).title, QStringLiteral("再改"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("第三.GRF.grf"))));
}

TEST_F(ReportDesignerTest, NewReportIsLeftToTheDesignersOwnSave)
{
    ReportDesignerWindow* w = openDesignerWindow();
    ASSERT_NE(w, nullptr);
    ReportDesignerObject designer = w->designer();
    designer.addField(QStringLiteral("编号"));
    driver.fileAnswers = {dir.filePath(QStringLiteral("新"))};
    EXPECT_TRUE(designer.save());
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("新.grf"))));
    EXPECT_FALSE(w->reportOpened());
}

TEST_F(ReportDesignerTest, UnchangedOpenedTemplateSavesWithoutAQuestion)
{
    ReportDesignerWindow* w = openDesignerWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->designer().openReport(copy));
    EXPECT_TRUE(w->designer().save());
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(ReportDesignerTest, ClosingWithUnsavedChangesAsks)
{
    ReportDesignerWindow* w = openDesignerWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->designer().openReport(copy));
    w->designer().setTitle(QStringLiteral("改过"));
    driver.answerMessages({IDNO});
    EXPECT_FALSE(w->requestClose());
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("报表还没保存,是否退出?")});
    EXPECT_TRUE(Runtime::instance().isOpen(QStringLiteral("ReportDesignerWindow")));
    driver.answerMessages({IDYES});
    EXPECT_TRUE(w->requestClose());
    EXPECT_FALSE(Runtime::instance().isOpen(QStringLiteral("ReportDesignerWindow")));
}

TEST_F(ReportDesignerTest, ClosingWithoutChangesAsksNothing)
{
    ReportDesignerWindow* w = openDesignerWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->designer().openReport(copy));
    EXPECT_TRUE(w->requestClose());
    EXPECT_TRUE(driver.messages.empty());
}

}  // namespace
