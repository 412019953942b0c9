// The report designer and its window: opening, editing, the Dirty flag,
// saving (own save, overwrite question, save under a new name) and closing.

#include "system/ReportDesignerWindow.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportTestTools.h"
#include "platform/text/FileWriter.h"
#include "support/TestDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Tests the report designer alone and hosted in ReportDesignerWindow: each test edits a template
// through the designer's methods or its editor controls, saves, and reads the written file back to
// check what was stored. SetUp gives every test its own temporary directory, points WAREBOOK_HOME
// at it and copies the receipt fixture there as a writable cg.grf. TearDown closes every runtime
// window before the variable is removed. TestDriver stands in for the user: queued answers are
// handed out to message boxes and file dialogs in order, and every message shown is recorded with
// its text and style.
const QString kFixture = QStringLiteral(WB_SOURCE_DIR "/tests/platform/report/fixtures/receipt.grf");

// Reads a saved template through a fresh ReportObject. A load that fails is recorded as a
// non-fatal failure naming the path, and the definition is still returned, so the caller's own
// checks run on and report what differs.
ReportDefinition loadDef(const QString& path)
{
    ReportObject r;
    EXPECT_TRUE(r.loadFromFile(path)) << path.toStdString();
    return r.definition();
}

// A control of the designer's editor, by name.
template <class T>
T* child(QWidget* editor, const char* name)
{
    // findChild searches every descendant by object name, not just direct children. A missing
    // control is reported by its name, but null is still returned, so callers that use the result
    // at once rely on the control existing.
    T* w = editor->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The list of a choice cell (a box's kind and alignment, a field's type, a
// column's alignments and sum), opened by a click on the cell as the user
// opens it: a combo box made for that cell alone.
QComboBox* clickChoice(QTableWidget* t, int row, int column)
{
    // The cell is scrolled into view first so that visualRect gives a point inside the viewport.
    // In the table with thousands of rows, a cell off screen would take the click somewhere else.
    const QModelIndex cell = t->model()->index(row, column);
    t->scrollTo(cell);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(cell).center());
    // A successful click must both install a QComboBox as this cell's widget and show its popup
    // list. If either fails, the failure is recorded and the returned pointer may be null, which
    // callers check with ASSERT_NE.
    auto* box = qobject_cast<QComboBox*>(t->cellWidget(row, column));
    EXPECT_TRUE(box && box->view()->isVisible()) << "no list opened at " << row << ", " << column;
    return box;
}

// Chooses an entry of an opened list as the user does: moves to it and
// presses Enter.
void choose(QComboBox* box, const QString& text)
{
    QAbstractItemView* list = box->view();
    // findText gives -1 for a text that is not in the list. The ASSERT then leaves only this
    // helper, so the calling test goes on with the choice left unmade.
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    // Return is pressed on the popup's view, not set through setCurrentIndex on the combo box.
    // QComboBox then takes the view's current entry and closes the popup, just as it does for a
    // user's choice.
    list->setCurrentIndex(list->model()->index(i, 0));
    QTest::keyClick(list, Qt::Key_Return);
}

// Titles in the detail's column order, hidden columns included, so a move or an added column shows
// up in the list's order.
QStringList columnTitles(const ReportDefinition& def)
{
    QStringList t;
    for (const ReportColumn& c : def.detail.columns)
        t << c.title;
    return t;
}

class ReportDesignerTest : public ::testing::Test {
protected:
    // Made fresh for each test and removed when the fixture is destroyed, so files written by one
    // test are never seen by the next.
    QTemporaryDir dir;
    TestDriver driver;
    // Path of the writable working copy of the fixture. Tests open and overwrite this copy and
    // never the source tree's file.
    QString copy;

    void SetUp() override
    {
        // The variable keeps this value until TearDown unsets it, so it covers every window the
        // test opens.
        qputenv("WAREBOOK_HOME", dir.path().toUtf8());
        copy = dir.filePath(QStringLiteral("cg.grf"));
        ASSERT_TRUE(QFile::copy(kFixture, copy));
        // QFile::copy carries over the source file's permissions. The owner read and write bits
        // are set so that saving over the copy can succeed even when the fixture in the source
        // tree is read-only.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    }
    void TearDown() override
    {
        // Windows are closed while WAREBOOK_HOME still names this test's directory, and pending
        // events are processed before the variable goes. No window or queued event is carried into
        // the next test.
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
    // A path that does not exist fails to open and must not raise the open handler, so the counter
    // stays at 0.
    EXPECT_FALSE(designer.openReport(dir.filePath(QStringLiteral("none.grf"))));
    EXPECT_EQ(opened, 0);
    ASSERT_TRUE(designer.openReport(copy));
    EXPECT_EQ(opened, 1);
    // A template that has just opened starts clean, and the designer reports the path it was
    // opened from.
    EXPECT_FALSE(designer.isDirty());
    EXPECT_EQ(designer.fileName(), copy);

    // Column 1 is renamed and then moved to the front, so the original column 0 (编号) becomes
    // column 1. The hide that follows, at index 3, acts on the order after the move.
    designer.setColumnTitle(1, QStringLiteral("物品名称"));
    EXPECT_TRUE(designer.isDirty());
    designer.moveColumn(1, 0);
    designer.setColumnWidth(0, 5.5);
    designer.setColumnVisible(3, false);
    designer.setTitle(QStringLiteral("采购收货单"));
    designer.setOrientation(QPageLayout::Landscape);
    designer.setBoxText(ReportBoxSection::Footer, 1, QStringLiteral("验收人:"));
    designer.addField(QStringLiteral("发票号"));
    // The new column goes to the end with width 3, bound to the field added just before. That
    // gives the eighth title in the expected list.
    designer.addColumn(QStringLiteral("发票号"), 3);

    ASSERT_TRUE(designer.save());
    // A save that succeeds clears Dirty. The file is then read back through a separate
    // ReportObject, so every check below is of what was actually written.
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

// Every part of the template format is edited through the designer and
// comes back from the saved file.
TEST_F(ReportDesignerTest, EditsEverythingTheTemplateHolds)
{
    ReportDesignerObject designer;
    ASSERT_TRUE(designer.openReport(copy));

    // Page.
    designer.setPageSize(QPageSize::A5);
    designer.setOrientation(QPageLayout::Landscape);
    designer.setMargins(QMarginsF(1, 2, 3, 4));

    // Parameters: add, rename with a new default, delete.
    EXPECT_EQ(designer.addParameter(QStringLiteral("制表人"), QStringLiteral("张三")), 5);
    EXPECT_TRUE(designer.setParameter(1, QStringLiteral("单号"), QStringLiteral("CG0001")));
    designer.removeParameter(2);  // 参数3

    // Text boxes: add one to the header, place it, give it a font and an
    // alignment, make it a memo; delete the footer's first box.
    ReportBox box;
    box.text = QStringLiteral("制表人:[#制表人#]");
    // The fixture's header has four boxes, so the new box gets index 4.
    const int added = designer.addBox(ReportBoxSection::Header, box);
    EXPECT_EQ(added, 4);
    // The arguments after the section and index are left, top, width and height. The trailing true
    // in the next placeBox sets centerHorizontally for header box 1.
    designer.placeBox(ReportBoxSection::Header, added, 3, 2.1, 4.5, 0.7);
    designer.setBoxFont(ReportBoxSection::Header, added, {12, true});
    designer.setBoxAlignment(ReportBoxSection::Header, added, Qt::AlignRight | Qt::AlignBottom);
    designer.setBoxMemo(ReportBoxSection::Header, added, true);
    designer.placeBox(ReportBoxSection::Header, 1, 0, 1.3, 6, 0.6, true);
    // The footer has two boxes. Removing box 0 leaves only the one whose text is 收货人:, as the
    // checks after the save show.
    designer.removeBox(ReportBoxSection::Footer, 0);
    designer.setSectionHeight(ReportBoxSection::Footer, 1.5);
    designer.setHeaderRepeat(false);

    // Fields: rename (the column follows), type, format, a new one.
    designer.setFieldName(1, QStringLiteral("品名"));
    designer.setFieldType(0, ReportFieldType::Integer);
    designer.setFieldFormat(4, QStringLiteral("0.000"));
    designer.addField(QStringLiteral("日期"), ReportFieldType::DateTime, QStringLiteral("yyyy-MM-dd"));

    // Columns: field, alignment, format, sums, growth, title look.
    designer.addColumn(QStringLiteral("日期"), 3);
    designer.setColumnAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    designer.setColumnTitleAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    designer.setColumnTitleBackColor(0, QColor());
    designer.setColumnTitleBackColor(1, QColor(255, 255, 0));
    designer.setColumnFormat(6, QStringLiteral("¥#,##0.00"));
    // The summary of column 6 is not touched here. Its Sum, checked after the save, comes from the
    // fixture.
    designer.setColumnSummary(4, ReportSummary::None);
    designer.setColumnSummary(0, ReportSummary::Count);
    designer.setColumnSummary(5, ReportSummary::Average);
    designer.setColumnCanGrow(1, false);
    designer.setColumnField(2, QStringLiteral("单位"));
    designer.setSummaryCaption(QStringLiteral("总计"));

    // The detail's font and options.
    designer.setDetailFont({9, true});
    designer.setBorders(false);
    designer.setTitleRepeat(false);
    designer.setFitToWidth(false);
    designer.setFitText(true);
    designer.setRowHeight(0.8);
    EXPECT_TRUE(designer.isDirty());

    ASSERT_TRUE(designer.save());
    const ReportDefinition back = loadDef(copy);
    EXPECT_EQ(back.pageSize, QPageSize::A5);
    EXPECT_EQ(back.orientation, QPageLayout::Landscape);
    EXPECT_EQ(back.margins, QMarginsF(1, 2, 3, 4));

    QStringList params;
    for (const ReportParameter& p : back.parameters)
        params << p.name + QLatin1Char('=') + p.value;
    EXPECT_EQ(params, (QStringList{QStringLiteral("参数1=单据"), QStringLiteral("单号=CG0001"), QStringLiteral("参数4="),
                                   QStringLiteral("参数5=默认单位"), QStringLiteral("制表人=张三")}));

    ASSERT_EQ(back.header.boxes.size(), 5);
    const ReportBox& b = back.header.boxes[4];
    EXPECT_TRUE(b.memo);
    EXPECT_EQ(b.text, QStringLiteral("制表人:[#制表人#]"));
    EXPECT_EQ(QRectF(b.left, b.top, b.width, b.height), QRectF(3, 2.1, 4.5, 0.7));
    EXPECT_FALSE(b.centerHorizontally);
    EXPECT_DOUBLE_EQ(b.font.point, 12);
    EXPECT_TRUE(b.font.bold);
    EXPECT_EQ(b.alignment, Qt::AlignRight | Qt::AlignBottom);
    EXPECT_TRUE(back.header.boxes[1].centerHorizontally);
    // The header height of 2.8 is the new box's top of 2.1 plus its height of 0.7. Placing a box
    // lower than the section reaches makes the section grow to hold it.
    EXPECT_DOUBLE_EQ(back.header.height, 2.8);  // grown to hold the new box
    EXPECT_FALSE(back.header.repeatOnPage);
    ASSERT_EQ(back.footer.boxes.size(), 1);
    EXPECT_EQ(back.footer.boxes[0].text, QStringLiteral("收货人:"));
    EXPECT_DOUBLE_EQ(back.footer.height, 1.5);

    const ReportDetail& d = back.detail;
    ASSERT_EQ(d.fields.size(), 8);
    EXPECT_EQ(d.fields[1].name, QStringLiteral("品名"));
    EXPECT_EQ(d.columns[1].field, QStringLiteral("品名"));
    EXPECT_EQ(d.fields[0].type, ReportFieldType::Integer);
    EXPECT_EQ(d.fields[4].format, QStringLiteral("0.000"));
    EXPECT_EQ(d.fields[7].type, ReportFieldType::DateTime);
    EXPECT_EQ(d.fields[7].format, QStringLiteral("yyyy-MM-dd"));
    ASSERT_EQ(d.columns.size(), 8);
    EXPECT_EQ(d.columns[7].field, QStringLiteral("日期"));
    EXPECT_DOUBLE_EQ(d.columns[7].width, 3);
    EXPECT_EQ(d.columns[0].alignment, Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(d.columns[0].titleAlignment, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_FALSE(d.columns[0].titleBackColor.isValid());
    EXPECT_EQ(d.columns[1].titleBackColor, QColor(255, 255, 0));
    EXPECT_EQ(d.columns[6].format, QStringLiteral("¥#,##0.00"));
    EXPECT_EQ(d.columns[0].summary, ReportSummary::Count);
    EXPECT_EQ(d.columns[4].summary, ReportSummary::None);
    EXPECT_EQ(d.columns[5].summary, ReportSummary::Average);
    EXPECT_EQ(d.columns[6].summary, ReportSummary::Sum);
    EXPECT_FALSE(d.columns[1].canGrow);
    EXPECT_EQ(d.columns[2].field, QStringLiteral("单位"));
    EXPECT_EQ(d.summaryCaption, QStringLiteral("总计"));
    EXPECT_DOUBLE_EQ(d.font.point, 9);
    EXPECT_TRUE(d.font.bold);
    EXPECT_FALSE(d.borders);
    EXPECT_FALSE(d.titleRepeat);
    EXPECT_FALSE(d.fitToWidth);
    EXPECT_TRUE(d.fitText);
    EXPECT_DOUBLE_EQ(d.rowHeight, 0.8);
}

TEST_F(ReportDesignerTest, CardLayoutIsEdited)
{
    ReportDesignerObject designer;
    designer.addField(QStringLiteral("卡片编号"));
    // A designer with no file open starts from an empty template. The field that the card box's
    // text refers to is added before cards are turned on.
    designer.setCards(true);
    designer.setSectionHeight(ReportBoxSection::Card, 12);
    ReportBox box;
    box.memo = true;
    box.text = QStringLiteral("编号:[#卡片编号#]");
    // The box starts at 13 and is 1 high, so its bottom edge is at 14, below the card height of 12
    // set just above. The saved cardHeight of 14 shows that the block grew to hold the box.
    box.top = 13;
    box.height = 1;
    EXPECT_EQ(designer.addBox(ReportBoxSection::Card, box), 0);
    const QString path = dir.filePath(QStringLiteral("卡片.grf"));
    // saveToFile writes to the given path. No file was opened, so save() would have to ask for a
    // name.
    ASSERT_TRUE(designer.saveToFile(path));
    const ReportDefinition back = loadDef(path);
    EXPECT_TRUE(back.detail.cards);
    EXPECT_DOUBLE_EQ(back.detail.cardHeight, 14);  // the block holds its box
    ASSERT_EQ(back.detail.cardBoxes.size(), 1);
    EXPECT_EQ(back.detail.cardBoxes[0].text, QStringLiteral("编号:[#卡片编号#]"));
}

// Edits that name nothing, or would make a broken template, leave the
// designer as it was (and clean).
TEST_F(ReportDesignerTest, EditsThatCannotApplyChangeNothing)
{
    ReportDesignerObject designer;
    ASSERT_TRUE(designer.openReport(copy));
    // Every case below is compared with this text and with a clean Dirty flag.
    const QByteArray before = designer.report().definition().toFileText();
    // The cases run one after another on the same designer. An edit that did apply would break its
    // own check and the comparison of every case after it too.
    const struct {
        const char* what;
        std::function<void()> edit;
    } cases[] = {
        {"parameter without a name", [&] { EXPECT_EQ(designer.addParameter(QStringLiteral(" ")), -1); }},
        {"parameter name taken", [&] { EXPECT_EQ(designer.addParameter(QStringLiteral("参数2")), -1); }},
        {"rename onto another parameter",
         [&] { EXPECT_FALSE(designer.setParameter(0, QStringLiteral("参数2"), QString())); }},
        {"parameter out of range", [&] { EXPECT_FALSE(designer.setParameter(9, QStringLiteral("x"), QString())); }},
        {"remove a parameter out of range", [&] { designer.removeParameter(-1); }},
        {"remove a box out of range", [&] { designer.removeBox(ReportBoxSection::Footer, 2); }},
        {"box without width", [&] { designer.placeBox(ReportBoxSection::Header, 0, 0, 0, 0, 1); }},
        {"box left of the margin", [&] { designer.placeBox(ReportBoxSection::Header, 0, -1, 0, 2, 1); }},
        {"box font of no size", [&] { designer.setBoxFont(ReportBoxSection::Header, 0, {0, false}); }},
        {"box text out of range", [&] { designer.setBoxText(ReportBoxSection::Card, 0, QStringLiteral("x")); }},
        {"field without a name", [&] { designer.setFieldName(0, QString()); }},
        {"field out of range", [&] { designer.setFieldFormat(7, QStringLiteral("0")); }},
        {"column of no width", [&] { designer.setColumnWidth(0, 0); }},
        {"column out of range", [&] { designer.setColumnSummary(7, ReportSummary::Sum); }},
        {"column moved nowhere", [&] { designer.moveColumn(0, 7); }},
        {"negative margin", [&] { designer.setMargins(QMarginsF(-1, 0, 0, 0)); }},
        {"negative section height", [&] { designer.setSectionHeight(ReportBoxSection::Header, -1); }},
        {"row of no height", [&] { designer.setRowHeight(0); }},
        {"detail font of no size", [&] { designer.setDetailFont({0, true}); }},
    };
    // The index bounds used by the cases come from the fixture: 5 parameters, 2 footer boxes, no
    // card boxes, 7 fields and 7 columns.
    for (const auto& c : cases) {
        c.edit();
        EXPECT_FALSE(designer.isDirty()) << c.what;
        EXPECT_EQ(designer.report().definition().toFileText(), before) << c.what;
    }
}

TEST_F(ReportDesignerTest, EditorControlsEditPageParametersBoxesAndDetail)
{
    QWidget host;
    ReportDesignerObject designer;
    // create builds the editor widgets inside the host at the given geometry. The host is shown so
    // that the mouse clicks in clickChoice reach visible viewports.
    ASSERT_TRUE(designer.create(&host, 0, 0, 900, 600));
    host.show();
    ASSERT_TRUE(designer.openReport(copy));
    QWidget* editor = designer.window();
    // A reference to the live definition. Each control edit below shows in it at once, without a
    // save.
    const ReportDefinition& def = designer.report().definition();

    // Page.
    auto* size = child<QComboBox>(editor, "designerPageSize");
    EXPECT_EQ(size->currentText(), QStringLiteral("A4"));
    size->setCurrentIndex(size->findText(QStringLiteral("B5")));
    EXPECT_EQ(def.pageSize, QPageSize::B5);
    child<QDoubleSpinBox>(editor, "designerMarginTop")->setValue(3);
    // The fixture's margins are 1.5 on every side, and only the top margin is changed, to 3.
    EXPECT_EQ(def.margins, QMarginsF(1.5, 3, 1.5, 1.5));

    // Parameters: add one, rename it; a taken name is refused.
    auto* params = child<QTableWidget>(editor, "designerParameters");
    ASSERT_EQ(params->rowCount(), 5);
    child<QPushButton>(editor, "designerAddParameter")->click();
    ASSERT_EQ(params->rowCount(), 6);
    // The added parameter is given the next free numbered name, 参数6.
    EXPECT_EQ(def.parameters[5].name, QStringLiteral("参数6"));
    params->item(5, 0)->setText(QStringLiteral("部门"));
    params->item(5, 1)->setText(QStringLiteral("仓储部"));
    EXPECT_EQ(def.parameters[5].name, QStringLiteral("部门"));
    EXPECT_EQ(def.parameters[5].value, QStringLiteral("仓储部"));
    // 参数1 is already taken, so the rename is refused. The parameter keeps 部门, and the cell is set
    // back to the stored name.
    params->item(5, 0)->setText(QStringLiteral("参数1"));
    EXPECT_EQ(def.parameters[5].name, QStringLiteral("部门"));
    EXPECT_EQ(params->item(5, 0)->text(), QStringLiteral("部门"));
    // Removal acts on the table's current row, so the added parameter is selected before the
    // button is clicked.
    params->setCurrentCell(5, 0);
    child<QPushButton>(editor, "designerRemoveParameter")->click();
    EXPECT_EQ(def.parameters.size(), 5);

    // Boxes: add to the footer, place it, size its font; delete one.
    auto* boxes = child<QTableWidget>(editor, "designerBoxes");
    child<QPushButton>(editor, "designerAddFooterBox")->click();
    // The boxes table lists the four header boxes and then the footer boxes. After the add there
    // are three footer boxes, so the new box is row 6, and it becomes the current row.
    ASSERT_EQ(def.footer.boxes.size(), 3);
    ASSERT_EQ(boxes->rowCount(), 7);
    EXPECT_EQ(boxes->currentRow(), 6);
    // In this table column 3 holds left, 4 top, 8 the point size, 9 bold and 10 the alignment.
    // Column 1 holds the kind and column 2 the text.
    boxes->item(6, 3)->setText(QStringLiteral("2"));   // left
    boxes->item(6, 4)->setText(QStringLiteral("1.2")); // top
    boxes->item(6, 8)->setText(QStringLiteral("14"));  // point
    boxes->item(6, 9)->setCheckState(Qt::Checked);     // bold
    const ReportBox& added = def.footer.boxes[2];
    EXPECT_DOUBLE_EQ(added.left, 2);
    EXPECT_DOUBLE_EQ(added.top, 1.2);
    EXPECT_DOUBLE_EQ(added.font.point, 14);
    EXPECT_TRUE(added.font.bold);
    // The footer height control follows the lowest box: it shows the new box's top of 1.2 plus its
    // height.
    EXPECT_NEAR(child<QDoubleSpinBox>(editor, "designerFooterHeight")->value(), 1.2 + added.height, 1e-9);
    // Tab 1 holds the boxes table. It must be the visible tab for clickChoice's mouse click to
    // reach the table's viewport.
    child<QTabWidget>(editor, "designerTabs")->setCurrentIndex(1);
    EXPECT_EQ(boxes->item(6, 1)->text(), QStringLiteral("静态框"));
    QComboBox* kind = clickChoice(boxes, 6, 1);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->currentText(), QStringLiteral("静态框"));
    choose(kind, QStringLiteral("综合文字框"));
    EXPECT_TRUE(def.footer.boxes[2].memo);
    EXPECT_EQ(boxes->item(6, 1)->text(), QStringLiteral("综合文字框"));
    // The cell's combo box is removed only after pending events have run, and the following check
    // needs them to have run.
    ProcessEvents();
    EXPECT_EQ(boxes->cellWidget(6, 1), nullptr);  // the list closed with the choice
    QComboBox* align = clickChoice(boxes, 6, 10);
    ASSERT_NE(align, nullptr);
    EXPECT_EQ(align->currentText(), QStringLiteral("居左"));
    choose(align, QStringLiteral("右下"));
    EXPECT_EQ(def.footer.boxes[2].alignment, Qt::AlignRight | Qt::AlignBottom);
    EXPECT_EQ(boxes->item(6, 10)->text(), QStringLiteral("右下"));
    // A choice made in code shows in its cell.
    designer.setBoxAlignment(ReportBoxSection::Footer, 2, Qt::AlignHCenter | Qt::AlignTop);
    EXPECT_EQ(boxes->item(6, 10)->text(), QStringLiteral("中上"));
    // Row 0 is header box 0, so the removal leaves three header boxes and six rows.
    boxes->setCurrentCell(0, 2);
    child<QPushButton>(editor, "designerRemoveBox")->click();
    EXPECT_EQ(def.header.boxes.size(), 3);
    EXPECT_EQ(boxes->rowCount(), 6);

    // Fields and columns: a format, a sum.
    auto* fields = child<QTableWidget>(editor, "designerFields");
    fields->item(4, 2)->setText(QStringLiteral("0.0"));
    EXPECT_EQ(def.detail.fields[4].format, QStringLiteral("0.0"));
    auto* columns = child<QTableWidget>(editor, "designerColumns");
    // Tab 3 holds the columns table and tab 2 the fields table. Each is shown before its cells are
    // clicked. In the columns table, column 4 holds the alignment, 5 the format and 6 the summary.
    child<QTabWidget>(editor, "designerTabs")->setCurrentIndex(3);
    QComboBox* summary = clickChoice(columns, 5, 6);
    ASSERT_NE(summary, nullptr);
    // Column 5 has no summary, and that shows as an empty entry in its list.
    EXPECT_EQ(summary->currentText(), QString());
    choose(summary, QStringLiteral("平均"));
    EXPECT_EQ(def.detail.columns[5].summary, ReportSummary::Average);
    EXPECT_EQ(columns->item(5, 6)->text(), QStringLiteral("平均"));
    choose(clickChoice(columns, 5, 4), QStringLiteral("居右"));
    EXPECT_EQ(def.detail.columns[5].alignment, Qt::AlignRight | Qt::AlignVCenter);
    child<QTabWidget>(editor, "designerTabs")->setCurrentIndex(2);
    choose(clickChoice(fields, 4, 1), QStringLiteral("金额"));
    // In the fields table, column 1 holds the type. Choosing 金额 there stores
    // ReportFieldType::Currency.
    EXPECT_EQ(def.detail.fields[4].type, ReportFieldType::Currency);
    columns->item(5, 5)->setText(QStringLiteral("0.0"));
    EXPECT_EQ(def.detail.columns[5].format, QStringLiteral("0.0"));

    // Detail options.
    child<QDoubleSpinBox>(editor, "designerDetailFontSize")->setValue(11);
    child<QCheckBox>(editor, "designerDetailBold")->setChecked(true);
    child<QCheckBox>(editor, "designerBorders")->setChecked(false);
    EXPECT_DOUBLE_EQ(def.detail.font.point, 11);
    EXPECT_TRUE(def.detail.font.bold);
    EXPECT_FALSE(def.detail.borders);
    EXPECT_TRUE(designer.isDirty());
}

TEST_F(ReportDesignerTest, SaveHandlerCanStopTheDesignersOwnSave)
{
    ReportDesignerObject designer;
    ASSERT_TRUE(designer.openReport(copy));
    designer.setTitle(QStringLiteral("改过"));
    int saves = 0;
    // The handler runs inside save() with defaultAction true. Setting it to false stops the
    // designer's own write, so save returns false, the designer stays dirty and the file keeps the
    // fixture's title.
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
    // With no file behind the designer, save asks for a name. The empty first answer cancels that
    // save. The second answer has no ending and is stored with .grf added.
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
    // The handler gets a separate ReportObject built from the template, carrying its title and
    // parameter defaults, never the designer's own report. The previous handler is put back right
    // after preview, so later tests see it unchanged.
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
    // The query set before preview stays on the designer's detail after preview.
    EXPECT_EQ(designer.report().definition().detail.query, QStringLiteral("SELECT 1"));
}

TEST_F(ReportDesignerTest, EditorControlsWriteThrough)
{
    QWidget host;
    ReportDesignerObject designer;
    // create refuses a null parent and leaves the designer without an editor. The call with a real
    // host then succeeds.
    EXPECT_FALSE(designer.create(nullptr, 0, 0, 10, 10));
    ASSERT_TRUE(designer.create(&host, 0, 0, 800, 600));
    ASSERT_TRUE(designer.openReport(copy));
    QWidget* editor = designer.window();
    ASSERT_NE(editor, nullptr);

    auto* title = editor->findChild<QLineEdit*>(QStringLiteral("designerTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("收货单"));
    title->setText(QStringLiteral("采购单"));
    // QLineEdit::setText does not emit textEdited, since that signal is only sent for user edits.
    // It is emitted here by hand so that the designer's handler for typed text runs.
    emit title->textEdited(title->text());
    EXPECT_EQ(designer.report().title(), QStringLiteral("采购单"));
    EXPECT_TRUE(designer.isDirty());

    auto* columns = editor->findChild<QTableWidget*>(QStringLiteral("designerColumns"));
    ASSERT_NE(columns, nullptr);
    ASSERT_EQ(columns->rowCount(), 7);
    // In this table column 1 holds the title, 2 the width in centimetres, and 3 the visible check
    // box.
    columns->item(1, 1)->setText(QStringLiteral("品名"));
    columns->item(1, 2)->setText(QStringLiteral("6"));
    columns->item(2, 3)->setCheckState(Qt::Unchecked);
    const ReportDefinition& def = designer.report().definition();
    EXPECT_EQ(def.detail.columns[1].title, QStringLiteral("品名"));
    EXPECT_DOUBLE_EQ(def.detail.columns[1].width, 6.0);
    EXPECT_FALSE(def.detail.columns[2].visible);

    // The up and down buttons move the current row's column, and the selection moves with it. Up
    // takes column 1 to row 0, and down puts it back at row 1.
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
    // Row 5 is the second footer box, after the four header boxes and the first footer box.
    ASSERT_EQ(boxes->rowCount(), 6);  // four header boxes and two footer boxes
    boxes->item(5, 2)->setText(QStringLiteral("签收:"));
    EXPECT_EQ(def.footer.boxes[1].text, QStringLiteral("签收:"));

    auto* fields = editor->findChild<QTableWidget*>(QStringLiteral("designerFields"));
    editor->findChild<QPushButton*>(QStringLiteral("designerAddField"))->click();
    ASSERT_EQ(fields->rowCount(), 8);
    fields->item(7, 0)->setText(QStringLiteral("发票号"));
    EXPECT_EQ(def.detail.fields[7].name, QStringLiteral("发票号"));
    // The added column is bound to the field named in the row that was just added.
    editor->findChild<QPushButton*>(QStringLiteral("designerAddColumn"))->click();
    EXPECT_EQ(def.detail.columns.last().field, QStringLiteral("发票号"));
}

// ----- the window

ReportDesignerWindow* openDesignerWindow()
{
    // Opens the window through the runtime by its class name. qobject_cast gives null if the
    // runtime returns no window or one of another type, which the tests check with ASSERT_NE.
    return qobject_cast<ReportDesignerWindow*>(Runtime::instance().openWindow(QStringLiteral("ReportDesignerWindow")));
}

TEST_F(ReportDesignerTest, WindowHostsTheDesigner)
{
    ReportDesignerWindow* w = openDesignerWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("报表设计器"));
    // The window's form opens at 960 by 620. The editor is a child of the form and is resized with
    // it to fill it.
    EXPECT_EQ(w->form()->size(), QSize(960, 620));
    QWidget* editor = w->designer().window();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parentWidget(), w->form());
    w->form()->resize(1000, 700);
    ProcessEvents();
    EXPECT_EQ(editor->size(), QSize(1000, 700));
    EXPECT_FALSE(w->reportOpened());
    // The designer's Open button asks the driver for a file. Opening the answer sets the window's
    // reportOpened flag, which is false until then.
    driver.fileAnswers = {copy};
    editor->findChild<QPushButton*>(QStringLiteral("designerOpen"))->click();
    EXPECT_TRUE(w->reportOpened());
    EXPECT_EQ(w->designer().report().title(), QStringLiteral("收货单"));
}

TEST_F(ReportDesignerTest, ChangedTemplateAnsweredYesIsOverwritten)
{
    ReportDesignerWindow* w = openDesignerWindow();
    ASSERT_NE(w, nullptr);
    // A copy of the window's designer object. Saving through it raises the window's question, so
    // the copy acts on the window's own designer.
    ReportDesignerObject designer = w->designer();
    ASSERT_TRUE(designer.openReport(copy));
    designer.setColumnTitle(0, QStringLiteral("物品编号"));
    driver.answerMessages({IDYES});
    EXPECT_TRUE(designer.save());
    // The window asks its overwrite question only when the opened template has changed. Yes lets
    // the designer overwrite its own file, asking no name, and the successful write clears Dirty.
    ASSERT_EQ(driver.messageTexts(), QStringList{QStringLiteral("报表已经更新,是否覆盖保存?")});
    EXPECT_EQ(driver.messages[0].style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(loadDef(copy).detail.columns[0].title, QStringLiteral("物品编号"));
    EXPECT_FALSE(designer.isDirty());
}

TEST_F(ReportDesignerTest, ChangedTemplateAnsweredNoSavesACopy)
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

    // No, then a name without the ending: the copy holds the change; the
    // designer stays on its own file, still changed.
    driver.answerMessages({IDNO});
    driver.fileAnswers = {dir.filePath(QStringLiteral("副本"))};
    // Writing the copy still returns false, because the designer's own file was not saved. The
    // designer stays on cg.grf and stays dirty, while 副本.grf holds the change.
    EXPECT_FALSE(designer.save());
    EXPECT_EQ(loadDef(copy).detail.columns[0].title, QStringLiteral("编号"));
    EXPECT_EQ(loadDef(dir.filePath(QStringLiteral("副本.grf"))).detail.columns[0].title, QStringLiteral("物品编号"));
    EXPECT_TRUE(designer.isDirty());
    EXPECT_EQ(designer.fileName(), copy);

    // A name ending in .GRF is kept as it is.
    designer.setTitle(QStringLiteral("再改"));
    driver.answerMessages({IDNO});
    driver.fileAnswers = {dir.filePath(QStringLiteral("第三.GRF"))};
    designer.save();
    EXPECT_EQ(loadDef(dir.filePath(QStringLiteral("第三.GRF"))).title, QStringLiteral("再改"));
    // withGrfEnding keeps .GRF because the suffix is compared without regard to case, so no second
    // ending is added.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("第三.GRF.grf"))));
    EXPECT_EQ(designer.fileName(), copy);

    // Yes at last overwrites the designer's own file and makes it clean.
    driver.answerMessages({IDYES});
    EXPECT_TRUE(designer.save());
    EXPECT_EQ(loadDef(copy).title, QStringLiteral("再改"));
    EXPECT_FALSE(designer.isDirty());
    // Each of the four saves asked the question once, and each queued file name was used.
    EXPECT_EQ(driver.messageTexts(), QStringList(4, QStringLiteral("报表已经更新,是否覆盖保存?")));
    EXPECT_TRUE(driver.fileAnswers.empty());
}

TEST_F(ReportDesignerTest, CopyThatCannotBeWrittenSaysSo)
{
    ReportDesignerWindow* w = openDesignerWindow();
    ASSERT_NE(w, nullptr);
    ReportDesignerObject designer = w->designer();
    ASSERT_TRUE(designer.openReport(copy));
    designer.setTitle(QStringLiteral("改过"));
    const QString nowhere = dir.filePath(QStringLiteral("没有的目录/副本.grf"));
    // No leads to the file dialog. The chosen path is in a directory that does not exist, so the
    // write fails and IDOK answers the error box. That box names the path and the reason through
    // FileNotSavedMessage.
    driver.answerMessages({IDNO, IDOK});
    driver.fileAnswers = {nowhere};
    EXPECT_FALSE(designer.save());
    EXPECT_EQ(driver.messageTexts(), (QStringList{QStringLiteral("报表已经更新,是否覆盖保存?"),
                                                  FileNotSavedMessage(nowhere, QStringLiteral("文件夹不存在"))}));
    EXPECT_TRUE(designer.isDirty());
    EXPECT_EQ(designer.fileName(), copy);
    EXPECT_EQ(loadDef(copy).title, QStringLiteral("收货单"));
}

TEST_F(ReportDesignerTest, NewReportIsLeftToTheDesignersOwnSave)
{
    ReportDesignerWindow* w = openDesignerWindow();
    ASSERT_NE(w, nullptr);
    ReportDesignerObject designer = w->designer();
    designer.addField(QStringLiteral("编号"));
    // A designer with no file open raises no question from the window. The designer asks for a
    // name itself, and gets .grf added to it.
    driver.fileAnswers = {dir.filePath(QStringLiteral("新"))};
    EXPECT_TRUE(designer.save());
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("新.grf"))));
    // Saving a new report does not open it, so the window's reportOpened flag stays false.
    EXPECT_FALSE(w->reportOpened());
}

TEST_F(ReportDesignerTest, UnchangedOpenedTemplateSavesWithoutAQuestion)
{
    ReportDesignerWindow* w = openDesignerWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->designer().openReport(copy));
    // An opened template with no changes is saved without the overwrite question.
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
    // No to the unsaved-changes question refuses the close, and the window stays registered as
    // open. Yes closes it and takes it out of the runtime.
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

// ----- unsaved changes, sizes and templates that cannot be opened

namespace {

TEST_F(ReportDesignerTest, NewAndOpenAskBeforeUnsavedChangesAreLost)
{
    ReportDesignerWindow* w = openDesignerWindow();
    ASSERT_NE(w, nullptr);
    ReportDesignerObject designer = w->designer();
    QWidget* editor = designer.window();
    // Clicks an editor button found by name, as the user would.
    auto click = [&](const char* name) { child<QPushButton>(editor, name)->click(); };
    const QString other = dir.filePath(QStringLiteral("另一个.grf"));
    ASSERT_TRUE(QFile::copy(kFixture, other));

    // Nothing unsaved: no question.
    click("designerNew");
    driver.fileAnswers = {copy};
    click("designerOpen");
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_EQ(designer.fileName(), copy);

    // No keeps the changed report, and no file is asked for.
    designer.setTitle(QStringLiteral("改过"));
    // Two No answers are queued, one for New and one for Open. Each refusal comes before the file
    // dialog, so the one queued file answer is left unused, as the size check of 1 shows.
    driver.answerMessages({IDNO, IDNO});
    driver.fileAnswers = {other};
    click("designerNew");
    click("designerOpen");
    EXPECT_EQ(driver.messageTexts(), QStringList(2, kReportDiscardQuestion));
    for (const RecordedMessage& m : driver.messages)
        EXPECT_EQ(m.style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(driver.fileAnswers.size(), 1u);
    driver.fileAnswers.clear();
    EXPECT_EQ(designer.report().title(), QStringLiteral("改过"));
    EXPECT_TRUE(designer.isDirty());
    EXPECT_EQ(designer.fileName(), copy);

    // Yes to 打开: the file asked for is opened.
    driver.messages.clear();
    driver.answerMessages({IDYES});
    driver.fileAnswers = {other};
    click("designerOpen");
    // Yes to the discard question lets Open go on to the file dialog. The other copy of the
    // fixture then opens clean under its own name.
    EXPECT_EQ(driver.messageTexts(), QStringList{kReportDiscardQuestion});
    EXPECT_EQ(designer.fileName(), other);
    EXPECT_EQ(designer.report().title(), QStringLiteral("收货单"));
    EXPECT_FALSE(designer.isDirty());

    // Yes to 新建: an empty report.
    designer.setTitle(QStringLiteral("再改"));
    driver.messages.clear();
    driver.answerMessages({IDYES});
    click("designerNew");
    EXPECT_EQ(driver.messageTexts(), QStringList{kReportDiscardQuestion});
    // Yes to New leaves an empty report: no title, no file name, and clean. The file last saved on
    // disk keeps the fixture's title.
    EXPECT_TRUE(designer.report().title().isEmpty());
    EXPECT_TRUE(designer.fileName().isEmpty());
    EXPECT_FALSE(designer.isDirty());
    EXPECT_EQ(loadDef(copy).title, QStringLiteral("收货单"));
}

// A size typed in a cell that no page has, or that is no number, is refused
// where it is typed: the user is told what the cell takes, the cell shows
// the stored size again, and the template is unchanged.
TEST_F(ReportDesignerTest, SizeThatIsNotSaneIsRefusedWhereItIsTyped)
{
    QWidget host;
    ReportDesignerObject designer;
    ASSERT_TRUE(designer.create(&host, 0, 0, 900, 600));
    ASSERT_TRUE(designer.openReport(copy));
    QWidget* editor = designer.window();
    auto* columns = child<QTableWidget>(editor, "designerColumns");
    auto* boxes = child<QTableWidget>(editor, "designerBoxes");
    const QByteArray before = designer.report().definition().toFileText();
    // In both tables the width is refused above 100 and at 0 or below. So are -5, 0, 1e9 and text
    // that is not a number.
    const QString width = QStringLiteral("宽度(厘米)必须是大于 0、不超过 100 的数字。");
    const struct {
        QTableWidget* table;
        int row, column;
        const char* typed;
        QString shown;  // the stored size, shown again
        QString message;
    } cases[] = {
        {columns, 0, 2, "-5", QStringLiteral("2.5"), width},
        {columns, 0, 2, "abc", QStringLiteral("2.5"), width},
        {columns, 1, 2, "1e9", QStringLiteral("4"), width},
        {columns, 1, 2, "0", QStringLiteral("4"), width},
        {boxes, 1, 3, "-1", QStringLiteral("0"), QStringLiteral("左必须是介于 0 到 100 之间的数字(厘米)。")},
        {boxes, 1, 5, "1e9", QStringLiteral("6"), QStringLiteral("宽必须是大于 0、不超过 100 的数字(厘米)。")},
        {boxes, 1, 8, "1e6", QStringLiteral("10"), QStringLiteral("字号必须是大于 0、不超过 200 的数字(磅)。")},
    };
    // The cases run in turn on the same designer and template. Each queues one IDOK answer for the
    // warning box, and the messages recorded by the case before are cleared first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        driver.messages.clear();
        driver.answerMessages({IDOK});
        c.table->item(c.row, c.column)->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(driver.messageTexts(), QStringList{c.message});
        // The guard keeps an empty message list from being indexed, so a missing warning fails the
        // check instead of reading past the end.
        EXPECT_EQ(driver.messages.empty() ? 0 : driver.messages[0].style, MB_ICONWARNING);
        // The rejected cell is written back with the stored value. Column 0 is 2.5 wide and column
        // 1 is 4 wide; header box 1 has left 0, width 6 and a 10-point font.
        EXPECT_EQ(c.table->item(c.row, c.column)->text(), c.shown);
        EXPECT_FALSE(designer.isDirty());
        EXPECT_EQ(designer.report().definition().toFileText(), before);
    }

    // A sane width is taken and saved.
    columns->item(1, 2)->setText(QStringLiteral("12.5"));
    EXPECT_DOUBLE_EQ(designer.report().definition().detail.columns[1].width, 12.5);
    ASSERT_TRUE(designer.save());
    EXPECT_DOUBLE_EQ(loadDef(copy).detail.columns[1].width, 12.5);

    // The designer's own edits refuse the same sizes.
    designer.setColumnWidth(1, 1e9);
    designer.setBoxFont(ReportBoxSection::Header, 0, {1e6, false});
    designer.placeBox(ReportBoxSection::Header, 0, 0, 0, 1e9, 1);
    designer.setMargins(QMarginsF(0, 0, 0, 1e9));
    designer.setRowHeight(1e9);
    // The save just above left the designer clean. So a clean flag here shows that none of the
    // five out-of-range edits was applied.
    EXPECT_FALSE(designer.isDirty());
}

// A template that cannot be opened is named with its reason.
TEST_F(ReportDesignerTest, TemplateThatCannotBeOpenedIsNamedWithItsReason)
{
    ReportDesignerWindow* w = openDesignerWindow();
    ASSERT_NE(w, nullptr);
    ReportDesignerObject designer = w->designer();
    ASSERT_TRUE(designer.openReport(copy));
    // Each damaged text is written over the same path with Truncate, so no bytes of an earlier
    // case remain in the file.
    for (const DamagedTemplate& t : DamagedTemplates()) {
        SCOPED_TRACE(t.what);
        const QString path = dir.filePath(QStringLiteral("坏.grf"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(t.text);
        f.close();
        driver.messages.clear();
        driver.answerMessages({IDOK});
        driver.fileAnswers = {path};
        child<QPushButton>(designer.window(), "designerOpen")->click();
        // The failure message joins the fixed text, the path and the template's reason with a
        // newline. The designer stays on cg.grf with its report unchanged.
        EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("打开报表模板失败：") + path + QStringLiteral("\n") + t.reason});
        EXPECT_EQ(designer.fileName(), copy);
        EXPECT_EQ(designer.report().title(), QStringLiteral("收货单"));
    }
}

// A template at its bounds opens in the designer, which shows every column
// and box and adds no more: one past the bound is refused where it would be
// added, and the template stays one that opens again.
TEST_F(ReportDesignerTest, ATemplateAtItsBoundsOpensAndTakesNoMore)
{
    const QString path = dir.filePath(QStringLiteral("满.grf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ReceiptTemplateWith([](QJsonObject& root) {
            QJsonObject detail = root[QStringLiteral("detail")].toObject();
            // The detail gets exactly kReportMaxColumns columns, each bound to field f with width
            // 0.5.
            detail[QStringLiteral("columns")] = ManyOf(kReportMaxColumns, {{"field", "f"}, {"width", 0.5}});
            root[QStringLiteral("detail")] = detail;
            QJsonObject header = root[QStringLiteral("header")].toObject();
            // The footer's boxes are counted so that the header can be given exactly enough for
            // the two sections to hold kReportMaxBoxes boxes together.
            const int others = int(root[QStringLiteral("footer")].toObject()[QStringLiteral("boxes")].toArray().size());
            header[QStringLiteral("boxes")] = ManyOf(kReportMaxBoxes - others, {{"text", "x"}});
            root[QStringLiteral("header")] = header;
        }));
    }
    ReportDesignerWindow* w = openDesignerWindow();
    ASSERT_NE(w, nullptr);
    ReportDesignerObject designer = w->designer();
    // openError is streamed into the failure, so a failed open names its reason.
    ASSERT_TRUE(designer.openReport(path)) << designer.openError().toStdString();
    QWidget* editor = designer.window();
    EXPECT_EQ(child<QTableWidget>(editor, "designerColumns")->rowCount(), kReportMaxColumns);
    auto* boxes = child<QTableWidget>(editor, "designerBoxes");
    EXPECT_EQ(boxes->rowCount(), kReportMaxBoxes);
    // Its choices are drawn, not 20,000 combo boxes: one is made only for
    // the cell being edited.
    child<QTabWidget>(editor, "designerTabs")->setCurrentIndex(1);
    ProcessEvents();
    // findChildren searches every descendant of the table. Zero means no combo box exists after
    // the tab is shown and events have run, and the last row's alignment still shows as text.
    EXPECT_EQ(boxes->findChildren<QComboBox*>().size(), 0);
    EXPECT_EQ(boxes->item(kReportMaxBoxes - 1, 10)->text(), QStringLiteral("居左"));

    // Both adds go one past their bound. Each is refused with a message, answered by one of the
    // two IDOK answers, and nothing is added, so the counts stay at the bounds and Dirty stays
    // false.
    driver.answerMessages({IDOK, IDOK});
    child<QPushButton>(editor, "designerAddColumn")->click();
    child<QPushButton>(editor, "designerAddHeaderBox")->click();
    EXPECT_EQ(driver.messageTexts(), (QStringList{QStringLiteral("报表模板的列太多(1001 列，最多 1000 列)"),
                                                  QStringLiteral("报表模板的文字框太多(10001 个，最多 10000 个)")}));
    EXPECT_EQ(designer.report().definition().detail.columns.size(), kReportMaxColumns);
    EXPECT_EQ(child<QTableWidget>(editor, "designerColumns")->rowCount(), kReportMaxColumns);
    EXPECT_FALSE(designer.isDirty());
}

}  // namespace
