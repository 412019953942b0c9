// Editing in the grid: the before-edit veto, the validation of a typed
// text, the after-edit event and check cells.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "platform/grid/GridTestUtil.h"

using namespace gridtest;

namespace {

// The editor the grid opened, or null.
QLineEdit* editor(const GridObject& g)
{
    // Only a visible QLineEdit in the viewport counts, so a hidden one there is skipped and null
    // means no editor is showing.
    for (QLineEdit* e : g.widget()->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            return e;
    return nullptr;
}

// ASSERT_NE returns only from this helper, so a caller goes on after a missing editor and fails on
// its own checks; processEvents lets the commit and the afterEdit handler run before those checks.
void typeAndCommit(const GridObject& g, const QString& text)
{
    QLineEdit* e = editor(g);
    ASSERT_NE(e, nullptr);
    e->setText(text);
    key(e, Qt::Key_Return);
    QApplication::processEvents();
}

// asked records every cell the before-edit handler hears and edited every cell afterEdit hears;
// SetUp builds them afresh, so each test starts with both empty.
struct EditFixture : ::testing::Test {
    Host host;
    GridObject g;
    QList<QPair<int, int>> asked, edited;

    void SetUp() override
    {
        // Row 0 holds the headers, so data rows are 1 and 2; 金额 is 数量 × 单价: 2 × 1.5 = 3 and 4 ×
        // 0.5 = 2.
        g = makeGrid(host, {"行号", "名称", "数量", "单价", "金额"},
                     {{"1", "螺丝", "2", "1.5", "3"}, {"2", "螺母", "4", "0.5", "2"}});
        g.setEditable(flexEDKbdMouse);
        g.setSelectionMode(flexSelectionByRow);
        // Only 数量 and 单价 may be typed.
        g.events().beforeEdit = [this](int row, int col, bool& cancel) {
            // Recorded before the decision, so a refused cell still shows up in asked.
            asked << qMakePair(row, col);
            // The veto goes by the header text in row 0, not by the index, so only columns 2 and 3
            // pass.
            const QString h = g.textMatrix(0, col);
            if (h != "数量" && h != "单价")
                cancel = true;
        };
        g.events().afterEdit = [this](int row, int col) {
            edited << qMakePair(row, col);
            // Recomputes 金额 from the stored values; e.g. row 2 with 数量 10 gives 10 × 0.5 = 5.
            if (col == 2 || col == 3)
                g.setTextMatrix(row, 4, QString::number(g.valueMatrix(row, 2) * g.valueMatrix(row, 3)));
        };
    }
};

} // namespace

TEST_F(EditFixture, DoubleClickOnAnAllowedColumnEditsAndRaisesAfterEdit)
{
    // Cell (2, 2) is row 2's 数量; the veto is asked once, before the editor opens.
    doubleClick(g.widget()->viewport(), cellCenter(g, 2, 2));
    EXPECT_EQ(asked, (QList<QPair<int, int>>{{2, 2}}));
    typeAndCommit(g, "10");
    EXPECT_EQ(g.textMatrix(2, 2), "10");
    EXPECT_EQ(edited, (QList<QPair<int, int>>{{2, 2}}));
    EXPECT_EQ(g.textMatrix(2, 4), "5");
}

TEST_F(EditFixture, VetoedColumnOpensNoEditor)
{
    // Cell (1, 1) is 名称: asked, refused, so no editor, no afterEdit and the text unchanged.
    doubleClick(g.widget()->viewport(), cellCenter(g, 1, 1));
    EXPECT_EQ(asked, (QList<QPair<int, int>>{{1, 1}}));
    EXPECT_EQ(editor(g), nullptr);
    EXPECT_TRUE(edited.isEmpty());
    EXPECT_EQ(g.textMatrix(1, 1), "螺丝");
}

TEST_F(EditFixture, TypingStartsAnEditAfterTheVeto)
{
    g.setRow(1);
    g.setCol(1);
    key(g.widget(), Qt::Key_5, "5");
    EXPECT_EQ(editor(g), nullptr);  // 名称 refused
    g.setCol(3);
    // On 单价 the keystroke that starts the edit becomes the editor's text rather than being
    // dropped.
    key(g.widget(), Qt::Key_5, "5");
    ASSERT_NE(editor(g), nullptr);
    EXPECT_EQ(editor(g)->text(), "5");
    key(editor(g), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(g.textMatrix(1, 3), "5");
    // afterEdit gives 金额 = 2 × 5 = 10.
    EXPECT_EQ(g.textMatrix(1, 4), "10");
}

// The first character typed into a cell starts the edit and is kept: one
// beyond U+FFFF (an emoji, a rare ideograph) is two UTF-16 units, and is a
// character all the same. The key hook hears the whole character.
TEST_F(EditFixture, TypedCharacterBeyondTheBasicPlaneStartsTheEdit)
{
    // Each case: the UTF-8 text typed, the code point the keyPress hook must hear, and whether an
    // editor opens.
    const struct {
        const char* typed;
        char32_t heard;
        bool edits;
    } cases[] = {
        {"\U0001F600", 0x1F600, true},  // 😀
        {"\U00020BB7", 0x20BB7, true},  // 𠮷
        {"螺", 0x87BA, true},
        {"\x01", 1, false},  // a control character types nothing
    };
    QList<int> heard;
    g.events().keyPress = [&](int& keyAscii) { heard << keyAscii; };
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(typed.toStdString());
        heard.clear();
        // The cell is cleared and (1, 3) made current each round, so every case starts from the
        // same state.
        g.setTextMatrix(1, 3, QString());
        g.setRow(1);
        g.setCol(3);
        // Key code 0 with only the text, so the grid must go by the text alone.
        key(g.widget(), 0, typed);
        // One call per character with the whole code point, e.g. 0x1F600, though that character is
        // two UTF-16 units.
        EXPECT_EQ(heard, QList<int>{int(c.heard)});
        if (!c.edits) {
            EXPECT_EQ(editor(g), nullptr);
            continue;
        }
        ASSERT_NE(editor(g), nullptr);
        EXPECT_EQ(editor(g)->text(), typed);
        key(editor(g), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(g.textMatrix(1, 3), typed);
    }
}

TEST_F(EditFixture, EditCellAsksToo)
{
    // editCell passes through beforeEdit too: 金额 is refused and returns false, 数量 opens an editor.
    EXPECT_FALSE(g.editCell(1, 4));
    EXPECT_TRUE(g.editCell(1, 2));
    typeAndCommit(g, "3");
    // afterEdit gives 3 × 1.5 = 4.5.
    EXPECT_EQ(g.textMatrix(1, 4), "4.5");
}

TEST_F(EditFixture, NotEditableMeansNoEditAtAll)
{
    // With flexEDNone the veto is never asked and editCell fails as well.
    g.setEditable(flexEDNone);
    doubleClick(g.widget()->viewport(), cellCenter(g, 2, 2));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(editor(g), nullptr);
    EXPECT_FALSE(g.editCell(2, 2));
}

TEST_F(EditFixture, KeyboardOnlyModeIgnoresDoubleClick)
{
    // flexEDKbd ignores the double-click but still opens an editor on F2.
    g.setEditable(flexEDKbd);
    doubleClick(g.widget()->viewport(), cellCenter(g, 2, 2));
    EXPECT_EQ(editor(g), nullptr);
    key(g.widget(), Qt::Key_F2);
    EXPECT_NE(editor(g), nullptr);
}

TEST_F(EditFixture, FixedColumnsAreNeverEdited)
{
    // A fixed column is refused before beforeEdit is asked, as asked stays empty.
    g.setFixedCols(1);
    EXPECT_FALSE(g.editCell(1, 0));
    EXPECT_TRUE(asked.isEmpty());
}

// A text the validator takes is stored as it says (the figure as it will be
// stored); one it refuses comes back into the cell's editor, selected, for
// correction, where it was typed (Tab does not move on). Return says it
// again; the focus or the current cell leaving it as it came back, or Esc,
// gives it up with the cell as it was; corrected, it is taken.
TEST_F(EditFixture, ARefusedTextComesBackForCorrectionAndATakenOneIsStoredAsTheValidatorSays)
{
    int refusals = 0;
    // Only column 2 is validated: a non-number is counted and refused; a number is rewritten, e.g.
    // " +7 " trims and parses to 7 and is stored as "7".
    g.events().validateEdit = [&](int, int col, QString& text, bool& cancel) {
        bool number = false;
        const int figure = text.trimmed().toInt(&number);
        if (col == 2 && !number) {
            ++refusals;
            cancel = true;
        } else if (col == 2) {
            text = QString::number(figure);
        }
    };
    // Opens (1, 2), puts text in the editor and presses key, then runs the event loop twice before
    // the checks.
    const auto refuse = [&](const QString& text, int key) {
        ASSERT_TRUE(g.editCell(1, 2));
        editor(g)->setText(text);
        gridtest::key(editor(g), key);
        QApplication::processEvents();
        QApplication::processEvents();
    };
    ASSERT_TRUE(g.editCell(1, 2));
    typeAndCommit(g, " +7 ");
    EXPECT_EQ(g.textMatrix(1, 2), "7");
    EXPECT_EQ(edited, (QList<QPair<int, int>>{{1, 2}}));

    // Tab on a refused text: the cell keeps "7", the current column stays 2 and the editor shows
    // "7x" wholly selected.
    refuse("7x", Qt::Key_Tab);
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(g.textMatrix(1, 2), "7");
    EXPECT_EQ(g.col(), 2);
    ASSERT_NE(editor(g), nullptr);
    EXPECT_EQ(editor(g)->text(), "7x");
    EXPECT_EQ(editor(g)->selectedText(), "7x");
    // Return on the returned text validates again and is refused again (2).
    key(editor(g), Qt::Key_Return);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(refusals, 2);
    ASSERT_NE(editor(g), nullptr);
    // Focus moving to another line edit in the same window closes the editor with no further
    // validation; the cell stays "7".
    QLineEdit elsewhere(host.window.get());
    elsewhere.show();
    elsewhere.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(editor(g), nullptr);
    EXPECT_EQ(refusals, 2);
    EXPECT_EQ(g.textMatrix(1, 2), "7");

    // Refusal 3 comes from Return; clicking cell (2, 3) then closes the editor without validating
    // again.
    refuse("8y", Qt::Key_Return);
    ASSERT_NE(editor(g), nullptr);
    click(g.widget()->viewport(), cellCenter(g, 2, 3));
    QApplication::processEvents();
    EXPECT_EQ(editor(g), nullptr);
    EXPECT_EQ(refusals, 3);
    EXPECT_EQ(g.textMatrix(1, 2), "7");

    // Refusal 4; Esc gives the edit up with the cell unchanged.
    refuse("8y", Qt::Key_Return);
    ASSERT_NE(editor(g), nullptr);
    key(editor(g), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(editor(g), nullptr);
    EXPECT_EQ(g.textMatrix(1, 2), "7");

    // Refusal 5, then "9" passes, is stored and afterEdit gives 9 × 1.5 = 13.5.
    refuse("9z", Qt::Key_Return);
    ASSERT_NE(editor(g), nullptr);
    typeAndCommit(g, "9");
    EXPECT_EQ(refusals, 5);
    EXPECT_EQ(g.textMatrix(1, 2), "9");
    EXPECT_EQ(g.textMatrix(1, 4), "13.5");
}

TEST(GridCheck, BooleanColumnTogglesThroughTheVeto)
{
    Host host;
    GridObject g = GridObject::createOver(host.placeholder);
    // Column 0 gets 0, 1 and a null value; once boolean, 1 reads as checked and is held as "-1"
    // with no shown text.
    g.setData(GridData{{"选择", "编号", "名称"}, {{0, "01", "单位"}, {1, "02", "颜色"}, {QVariant(), "03", "尺码"}}});
    g.setColDataType(0, flexDTBoolean);
    g.setEditable(flexEDKbdMouse);
    EXPECT_EQ(g.cellChecked(1, 0), flexUnchecked);
    EXPECT_EQ(g.cellChecked(2, 0), flexChecked);
    EXPECT_EQ(g.textMatrix(2, 0), "-1");  // a true value holds -1
    EXPECT_EQ(g.textDisplay(2, 0), "");

    int afterEdits = 0;
    bool refuse = false;
    // Refuses every column but 0, and column 0 too while refuse is set.
    g.events().beforeEdit = [&](int, int col, bool& cancel) { cancel = refuse || col != 0; };
    g.events().afterEdit = [&](int, int) { ++afterEdits; };

    g.setRow(1);
    g.setCol(0);
    // Space on a boolean cell toggles it through the veto: unchecked becomes checked (-1) with one
    // afterEdit.
    key(g.widget(), Qt::Key_Space, " ");
    EXPECT_EQ(g.cellChecked(1, 0), flexChecked);
    EXPECT_DOUBLE_EQ(g.valueMatrix(1, 0), -1);
    EXPECT_EQ(afterEdits, 1);

    refuse = true;
    // Refused, the cell stays checked and afterEdit is not raised.
    key(g.widget(), Qt::Key_Space, " ");
    EXPECT_EQ(g.cellChecked(1, 0), flexChecked);
    EXPECT_EQ(afterEdits, 1);

    // Set by code: no events.
    g.setCellChecked(3, 0, flexChecked);
    // setCellChecked writes "-1" and "0" directly; afterEdits stays 1.
    EXPECT_EQ(g.textMatrix(3, 0), "-1");
    g.setCellChecked(3, 0, flexUnchecked);
    EXPECT_EQ(g.textMatrix(3, 0), "0");
    EXPECT_EQ(afterEdits, 1);
}

TEST(GridCheck, BoolFieldsOfADataSourceBecomeCheckBoxes)
{
    GridObject g;
    // bool values make the column flexDTBoolean, true held as "-1" and false as "0"; the text
    // column stays flexDTEmpty.
    g.setData(GridData{{"是否", "名称"}, {{true, "a"}, {false, "b"}}});
    EXPECT_EQ(g.colDataType(0), flexDTBoolean);
    EXPECT_EQ(g.textMatrix(1, 0), "-1");
    EXPECT_EQ(g.textMatrix(2, 0), "0");
    EXPECT_EQ(g.colDataType(1), flexDTEmpty);
}

TEST(GridCheck, CheckBoxInAnyCell)
{
    GridObject g;
    g.setFormatString("名称");
    g.addItem("a");
    // A plain cell has no check box until one is set, and setting one leaves its text "a" as it
    // was.
    EXPECT_EQ(g.cellChecked(1, 0), flexNoCheckbox);
    g.setCellChecked(1, 0, flexChecked);
    EXPECT_EQ(g.cellChecked(1, 0), flexChecked);
    EXPECT_EQ(g.textMatrix(1, 0), "a");
}
