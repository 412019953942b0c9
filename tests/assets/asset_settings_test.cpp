// The asset list's settings: the colours, the visible columns and the
// columns that do not scroll, kept in config.dat and put on the list grid.

#include "assets/AssetListSettings.h"
#include "assets/AssetMainWindow.h"
#include "assets/ColorSettingsWindow.h"
#include "assets/VisibleColumnsWindow.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "support/ProgramFixture.h"
#include "support/windows/RuntimeTestWindow.h"

#include <QAction>
#include <QDir>
#include <QPushButton>

namespace {

// The 22 field names given to the list when openList has to fill it itself. Their order is the
// list's column order after the fixed column 0, so kListHeaders[i-1] sits in list column i and in
// row i of the visible-columns grid. The last one, 状态, is never offered in that grid, which is why
// it has 21 data rows plus its header row.
const QStringList kListHeaders = {
    "资产编号", "资产名称", "规格型号", "使用部门", "使用人",   "资产类别",     "生产厂家", "出厂日期",
    "计量单位", "资产数量", "资产单价", "资产总价", "使用情况", "存放地点",     "资产来源", "入帐日期",
    "预计使用年限", "净残值", "登记日期", "登记人员", "备注", "状态"};

// The four list colours as plain ints, in the order picked() reads the colour window's pickers;
// compared field by field and printed by the operator== and PrintTo further down.
struct Colors {
    int font, back, alternate, selection;
};
// Expected defaults: the colours read from a missing config.dat and those of
// DefaultAssetListColors must both equal these.
constexpr Colors kDefaults{255, 16709118, 16772829, 11337727};

// Each test starts logged in as admin, with home/config.dat as the settings file that the helpers
// read and write directly, beside the program.
class AssetSettingsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Logs in only when the base setup has not failed fatally, so a broken start is reported
        // once instead of being followed by a login.
        if (!HasFatalFailure())
            connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"));
    }

    QString configPath() const { return QDir(home).filePath(QStringLiteral("config.dat")); }
    QString stored(const QString& node, const QString& key, const QString& fallback = QStringLiteral("<none>"))
    {
        QString value = fallback;
        ReadConfigValue(configPath(), node, key, value);
        return value;
    }
    Colors storedColors()
    {
        // Goes through the program's own loader, so a missing file gives whatever defaults the
        // loader supplies (kDefaults, as the first test expects).
        const GridColorRecord c = LoadGridColorsFrom(configPath());
        return {c.FontColor, c.BackColor, c.BackColorAlternate, c.BackColorSel};
    }
    void storeColors(const Colors& c)
    {
        // Writes the four keys under Config/Color as decimal text, e.g. 255 as "255"; a failed
        // write ends this helper at that key, since ASSERT_TRUE only returns from the function it
        // is in.
        for (const auto& [key, value] : {std::pair{"FontColor", c.font}, std::pair{"BackColor", c.back},
                                         std::pair{"BackColorAlternate", c.alternate},
                                         std::pair{"BackColorSel", c.selection}})
            ASSERT_TRUE(WriteConfigValue(configPath(), QStringLiteral("Config/Color"), QString::fromLatin1(key),
                                         QString::number(value)));
    }
    static Colors picked(WindowBase* w)
    {
        auto color = [w](const char* name) {
            // Reads the colour a picker button shows, looked up by its object name in the open
            // colour window.
            return ColorSettingsWindow::pickerColor(w->control<QPushButton>(QString::fromUtf8(name)));
        };
        // Same order as the Colors fields: font, background, alternate rows, selection.
        return {color("Color_Font"), color("Color_BG"), color("Color_Alternate"), color("Color_Select")};
    }

    // The asset main window with its list: the demo listing when the window
    // lists, otherwise the list's columns with two rows.
    GridObject& openList()
    {
        // Opens the window through the runtime by its registered name; mainWindow keeps it for
        // chooseViewMenu.
        auto* w = qobject_cast<AssetMainWindow*>(rt.openWindow(QStringLiteral("AssetMainWindow")));
        EXPECT_NE(w, nullptr);
        mainWindow = w;
        GridObject& grid = w->assetGrid();
        // One column or less means the window listed nothing, so the list is built here: a fixed
        // column plus the 22 headers, and two rows whose 资产编号 cell holds an asset number and every
        // other cell 1.
        if (grid.cols() <= 1) {
            // Column 0 is fixed, so shownHeaders and the visible-columns grid start at column 1.
            grid.setFixedCols(1);
            GridData data;
            data.fieldNames = kListHeaders;
            for (const char* number : {"GDZC2026000001", "GDZC2026000002"}) {
                QVariantList row;
                for (const QString& header : kListHeaders)
                    row << (header == QStringLiteral("资产编号") ? QVariant(QString::fromLatin1(number)) : QVariant(1));
                // Each row is e.g. GDZC2026000001 in the 资产编号 column and 1 in the other 21 cells.
                data.rows.push_back(row);
            }
            // The headers land in row 0, which is where shownHeaders reads them.
            grid.setData(data);
            // As the list does after every refresh.
            ApplyStoredVisibleColumns(grid);
        }
        return grid;
    }
    // Chooses the item of the main window's menu 视图, which gives the
    // settings its list.
    void chooseViewMenu(const char* item)
    {
        // Fails unless openList ran first, since only openList sets mainWindow; ASSERT_NE returns
        // from this helper only.
        ASSERT_NE(mainWindow, nullptr);
        // The menu item is found by the QAction's object name among the children of the window's
        // form.
        auto* action = mainWindow->form()->findChild<QAction*>(QString::fromUtf8(item));
        ASSERT_NE(action, nullptr) << item;
        // Triggering runs the item at once; every test registers its driver.onModal handler before
        // this call and reads the results after it returns.
        action->trigger();
    }
    // The row 0 texts of the columns not hidden, left to right; fixed columns are skipped, so a
    // list with every data column hidden gives an empty list.
    static QStringList shownHeaders(const GridObject& grid)
    {
        QStringList shown;
        for (int c = grid.fixedCols(); c < grid.cols(); ++c)
            if (!grid.colHidden(c))
                shown << grid.textMatrix(0, c);
        return shown;
    }

    // Null until openList runs.
    AssetMainWindow* mainWindow = nullptr;
};

}  // namespace

// Headers read in a failure message.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << list.join(QLatin1Char('|')).toStdString();
}
QT_END_NAMESPACE

namespace {

// Kept in the same anonymous namespace as Colors, where EXPECT_EQ finds it by argument-dependent
// lookup.
bool operator==(const Colors& a, const Colors& b)
{
    return a.font == b.font && a.back == b.back && a.alternate == b.alternate && a.selection == b.selection;
}
// Lets a failed comparison show the four values as font/back/alternate/selection.
void PrintTo(const Colors& c, std::ostream* os)
{
    *os << c.font << "/" << c.back << "/" << c.alternate << "/" << c.selection;
}

TEST_F(AssetSettingsTest, WithoutConfigTheListTakesTheDefaultColours)
{
    // The login kept its name there: without the file all is as on a new
    // workstation.
    ASSERT_TRUE(QFile::remove(configPath()));
    // With the file gone the loader falls back, and the built-in defaults must give the same four
    // values.
    EXPECT_EQ(storedColors(), kDefaults);
    const GridColorRecord d = DefaultAssetListColors();
    EXPECT_EQ((Colors{d.FontColor, d.BackColor, d.BackColorAlternate, d.BackColorSel}), kDefaults);

    // ApplyAssetListColors is checked against the defaults, so gGridColors is set to them first
    // instead of being left in whatever state it had.
    gGridColors = DefaultAssetListColors();
    // A bare grid: only the colours applied here are on it.
    GridObject grid;
    ApplyAssetListColors(grid);
    EXPECT_EQ(grid.backColorSel(), 11337727u);
    // The alternate colour is set, not left empty, hence the optional holding a value.
    EXPECT_EQ(grid.backColorAlternate(), std::optional<quint32>(16772829u));

    // The handler runs when the window named here opens on the next line; its pickers must start
    // from the defaults too.
    driver.onModal(QStringLiteral("ColorSettingsWindow"), [&](WindowBase* w) { EXPECT_EQ(picked(w), kDefaults); });
    rt.openModal(QStringLiteral("ColorSettingsWindow"));
}

TEST_F(AssetSettingsTest, SavedColoursGoToConfigTheGlobalsAndTheOpenList)
{
    GridObject& list = openList();
    // Two answers for three picker clicks: Color_Font takes 0x00FF00, Color_Select 0x123456, and
    // Color_BG finds the queue empty and keeps its colour.
    driver.colorAnswers = {0x00FF00, 0x123456};
    driver.onModal(QStringLiteral("ColorSettingsWindow"), [&](WindowBase* w) {
        click(w, "Color_Font");
        click(w, "Color_Select");
        click(w, "Color_BG");  // cancelled: the colour stays
        EXPECT_EQ(picked(w), (Colors{0x00FF00, kDefaults.back, kDefaults.alternate, 0x123456}));
        // The OK is queued for the message 按钮2 shows after saving.
        driver.answerMessages({IDOK});
        click(w, "按钮2");
        // 按钮2 saves but leaves the window open.
        EXPECT_FALSE(w->isClosed());
    });
    // Opened from the menu, the window is given the open list, which is why the list is recoloured
    // below.
    chooseViewMenu("Action_设置列表色彩");

    // One message only: the note shown after a save.
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text, QStringLiteral("待审配色方案在应用程序重启后生效．"));
    EXPECT_EQ(driver.messages[0].style, MB_ICONINFORMATION);
    const Colors saved{0x00FF00, kDefaults.back, kDefaults.alternate, 0x123456};
    EXPECT_EQ(storedColors(), saved);
    // Stored as decimal text: 0x00FF00 is 65280.
    EXPECT_EQ(stored(QStringLiteral("Config/Color"), QStringLiteral("FontColor")), QStringLiteral("65280"));
    EXPECT_EQ((Colors{gGridColors.FontColor, gGridColors.BackColor, gGridColors.BackColorAlternate,
                      gGridColors.BackColorSel}),
              saved);
    // The open list takes the new selection colour at once; its alternate colour stays the
    // default, as that picker was not changed.
    EXPECT_EQ(list.backColorSel(), 0x123456u);
    EXPECT_EQ(list.backColorAlternate(), std::optional<quint32>(quint32(kDefaults.alternate)));

    // The next opening shows what was saved.
    driver.onModal(QStringLiteral("ColorSettingsWindow"), [&](WindowBase* w) { EXPECT_EQ(picked(w), saved); });
    // Opened by name alone, the window reads config.dat and shows what was just saved.
    rt.openModal(QStringLiteral("ColorSettingsWindow"));
}

TEST_F(AssetSettingsTest, DefaultSetsThePickersAndOnlySaveStoresThem)
{
    // Four values distinct from each other and from every default, so each picker's source can be
    // told apart.
    const Colors mine{1, 2, 3, 4};
    // The first round closes without saving, the second saves; each round puts mine back in
    // config.dat first.
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "默认, 保存" : "默认, 关闭");
        storeColors(mine);
        driver.onModal(QStringLiteral("ColorSettingsWindow"), [&](WindowBase* w) {
            // The window starts from config.dat.
            EXPECT_EQ(picked(w), mine);
            // 按钮3 puts the defaults in the pickers only; it writes nothing.
            click(w, "按钮3");
            EXPECT_EQ(picked(w), kDefaults);
            if (save) {
                driver.answerMessages({IDOK});
                click(w, "按钮2");
            }
            // 按钮1 closes the window whether or not 按钮2 was clicked.
            click(w, "按钮1");
            EXPECT_TRUE(w->isClosed());
        });
        rt.openModal(QStringLiteral("ColorSettingsWindow"));
        // Only the saving round leaves the defaults in config.dat; closing without it keeps mine.
        EXPECT_EQ(storedColors(), save ? kDefaults : mine);
    }
}

TEST_F(AssetSettingsTest, AConfigThatCannotBeWrittenIsSaidAndNothingChanges)
{
    // A folder in the file's place: nothing can be written there.
    ASSERT_TRUE(QFile::remove(configPath()));
    // A directory named config.dat: the settings code cannot write to that path.
    ASSERT_TRUE(QDir(home).mkdir(QStringLiteral("config.dat")));
    // A known starting point, so the check below shows the failed save left the global as it was.
    gGridColors = DefaultAssetListColors();
    driver.colorAnswers = {0x00FF00};
    driver.onModal(QStringLiteral("ColorSettingsWindow"), [&](WindowBase* w) {
        click(w, "Color_Font");
        driver.answerMessages({IDOK});
        click(w, "按钮2");
    });
    rt.openModal(QStringLiteral("ColorSettingsWindow"));
    // Exactly one message: the write error, not the after-save note.
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("配置文件不能写入："))) << driver.messages[0].text.toStdString();
    // The message names the path it could not write, ending with the file name.
    EXPECT_TRUE(driver.messages[0].text.endsWith(QStringLiteral("config.dat")));
    // The picker held 0x00FF00, yet the global keeps the default font colour: a failed save
    // changes nothing.
    EXPECT_EQ(gGridColors.FontColor, kDefaults.font);

    // The number box answers "2", and the OK is queued for the message that follows.
    driver.textAnswers = {QStringLiteral("2")};
    driver.answerMessages({IDOK});
    GridObject list;
    SetFixedColumns(list);
    // The number still reaches gFixedCols although config.dat cannot take it.
    EXPECT_EQ(gFixedCols, QStringLiteral("2"));
    // The second message comes from SetFixedColumns; when config.dat can be written it shows none,
    // as the fixed-columns test checks.
    EXPECT_EQ(driver.messages.size(), 2u);
}

TEST_F(AssetSettingsTest, VisibleColumnsListsEveryColumnButStateAndSavesTheTickedOnes)
{
    GridObject& list = openList();
    // A column after the fixed one; its index is also its row in the visible-columns grid.
    const int spec = list.colByHeader(QStringLiteral("规格型号"));
    ASSERT_GT(spec, 0);
    // Hidden on the list, so the window must show it unticked.
    list.setColHidden(list.colByHeader(QStringLiteral("备注")), true);

    driver.onModal(QStringLiteral("VisibleColumnsWindow"), [&](WindowBase* w) {
        // The window's grid of column names; column 0 holds the ticks, column 1 the names.
        GridObject& grid = static_cast<VisibleColumnsWindow*>(w)->columnsGrid();
        EXPECT_EQ(grid.textMatrix(0, 1), QStringLiteral("列名"));
        ASSERT_EQ(grid.rows(), int(kListHeaders.size()));  // the header row, no 状态
        // Row r names kListHeaders[r-1]; every column is ticked except 备注, whose list column was
        // hidden.
        for (int row = 1; row < grid.rows(); ++row) {
            const QString header = kListHeaders[row - 1];
            EXPECT_EQ(grid.textMatrix(row, 1), header);
            EXPECT_EQ(grid.cellChecked(row, 0), header == QStringLiteral("备注") ? flexUnchecked : flexChecked)
                << header.toStdString();
        }
        // The names are not edited: config.dat keeps them.
        bool cancel = false;
        grid.events().beforeEdit(1, 1, cancel);
        EXPECT_TRUE(cancel);
        grid.setCellChecked(spec, 0, flexUnchecked);   // row i is list column i
        grid.setCellChecked(grid.rows() - 1, 0, flexChecked);  // 备注
        // Ticking this is what makes 按钮1 write the choice to config.dat as well.
        w->control<QCheckBox>(QStringLiteral("Chk_保存设置"))->setChecked(true);
        // 按钮1 puts the ticks on the list and closes the window.
        click(w, "按钮1");
        EXPECT_TRUE(w->isClosed());
    });
    chooseViewMenu("Action_设置可视列");

    // Shown afterwards: everything but the unticked 规格型号 and 状态, which the window never lists; 备注
    // is shown again.
    QStringList expected = kListHeaders;
    expected.removeAll(QStringLiteral("规格型号"));
    expected.removeAll(QStringLiteral("状态"));
    EXPECT_EQ(shownHeaders(list), expected);
    QString value;
    // The stored value is one "[$" + name + "]" token per shown column in column order, e.g.
    // "[$资产编号][$资产名称]…", with no separator.
    for (const QString& h : expected)
        value += QStringLiteral("[$") + h + QLatin1Char(']');
    EXPECT_EQ(stored(QStringLiteral("Config/Visible"), QStringLiteral("Col")), value);
    // ReadVisibleColumns returns the stored text as it is.
    EXPECT_EQ(ReadVisibleColumns(), value);

    // A later listing hides what the stored value leaves out, and 状态.
    GridObject fresh;
    // A grid with the list's headers and no rows, as a later listing brings.
    fresh.setFixedCols(1);
    fresh.setData(GridData{kListHeaders, {}});
    // Applying the stored value hides every column it leaves out, and 状态.
    ApplyStoredVisibleColumns(fresh);
    EXPECT_EQ(shownHeaders(fresh), expected);
}

TEST_F(AssetSettingsTest, UntickingEveryColumnStoresNothingWhichShowsThemAll)
{
    // One column is stored first, so clearing it can be seen.
    ASSERT_TRUE(SaveVisibleColumns(VisibleColumnToken(QStringLiteral("资产编号"))));
    GridObject& list = openList();
    driver.onModal(QStringLiteral("VisibleColumnsWindow"), [&](WindowBase* w) {
        GridObject& grid = static_cast<VisibleColumnsWindow*>(w)->columnsGrid();
        for (int row = 1; row < grid.rows(); ++row)
            grid.setCellChecked(row, 0, flexUnchecked);
        w->control<QCheckBox>(QStringLiteral("Chk_保存设置"))->setChecked(true);
        click(w, "按钮1");
    });
    chooseViewMenu("Action_设置可视列");
    // Until the next listing the list shows no column at all.
    EXPECT_TRUE(shownHeaders(list).isEmpty());
    // An empty fallback makes a missing key and an empty value read alike; either way nothing is
    // stored.
    EXPECT_EQ(stored(QStringLiteral("Config/Visible"), QStringLiteral("Col"), QString()), QString());

    GridObject fresh;
    fresh.setFixedCols(1);
    fresh.setData(GridData{kListHeaders, {}});
    // With nothing stored, the next listing shows every column but 状态.
    ApplyStoredVisibleColumns(fresh);
    QStringList all = kListHeaders;
    all.removeAll(QStringLiteral("状态"));
    EXPECT_EQ(shownHeaders(fresh), all);
}

TEST_F(AssetSettingsTest, WithoutSaveTheChoiceLastsUntilTheNextListing)
{
    const QString value = VisibleColumnToken(QStringLiteral("资产编号")) + VisibleColumnToken(QStringLiteral("资产名称"));
    ASSERT_TRUE(SaveVisibleColumns(value));
    GridObject& list = openList();
    // openList applies the stored value only when it built the list itself, so it is applied here
    // either way.
    ApplyStoredVisibleColumns(list);
    ASSERT_EQ(shownHeaders(list), (QStringList{QStringLiteral("资产编号"), QStringLiteral("资产名称")}));

    driver.onModal(QStringLiteral("VisibleColumnsWindow"), [&](WindowBase* w) {
        GridObject& grid = static_cast<VisibleColumnsWindow*>(w)->columnsGrid();
        // The row of 使用人 in the window equals its list column.
        grid.setCellChecked(list.colByHeader(QStringLiteral("使用人")), 0, flexChecked);
        // Without Chk_保存设置 ticked, 按钮1 changes only the open list.
        click(w, "按钮1");
    });
    chooseViewMenu("Action_设置可视列");
    EXPECT_EQ(shownHeaders(list),
              (QStringList{QStringLiteral("资产编号"), QStringLiteral("资产名称"), QStringLiteral("使用人")}));
    // config.dat still holds the two columns.
    EXPECT_EQ(ReadVisibleColumns(), value);

    // The next listing applies config.dat again and drops 使用人.
    ApplyStoredVisibleColumns(list);
    EXPECT_EQ(shownHeaders(list), (QStringList{QStringLiteral("资产编号"), QStringLiteral("资产名称")}));
}

TEST_F(AssetSettingsTest, TheListGoesToTheOneOpeningItWasGivenFor)
{
    GridObject& list = openList();
    // The selection colour before, to show later that it is kept.
    const quint32 selection = list.backColorSel();
    const QString visible = QStringLiteral("VisibleColumnsWindow");
    // The registered factory, kept to be registered again below.
    const WindowFactory real = rt.windowFactory(visible);
    // A window in its place that does not take the list.
    rt.registerWindow(visible, [visible] { return new RuntimeTestWindow(visible); });
    // No handler: the driver only records that the window opened.
    driver.onModal(visible);
    chooseViewMenu("Action_设置可视列");
    // The menu opens the window once, even though this window does not take the list.
    EXPECT_EQ(driver.modalsOpened, QStringList{visible});

    // Opened by name alone the windows work on no list.
    rt.registerWindow(visible, real);
    driver.onModal(visible, [&](WindowBase* w) {
        // Opened by name with no list, the window's grid has only its header row.
        EXPECT_EQ(static_cast<VisibleColumnsWindow*>(w)->columnsGrid().rows(), 1);
        click(w, "按钮1");
    });
    rt.openModal(visible);
    driver.colorAnswers = {0x123456};
    driver.onModal(QStringLiteral("ColorSettingsWindow"), [&](WindowBase* w) {
        click(w, "Color_Select");
        driver.answerMessages({IDOK});
        click(w, "按钮2");
    });
    rt.openModal(QStringLiteral("ColorSettingsWindow"));
    // The saved colour reaches gGridColors.
    EXPECT_EQ(gGridColors.BackColorSel, 0x123456);
    // The list is not recoloured, since this colour window was opened without it.
    EXPECT_EQ(list.backColorSel(), selection);
    // Nor did the visible-columns window opened by name hide any list column.
    EXPECT_FALSE(shownHeaders(list).isEmpty());
}

TEST_F(AssetSettingsTest, FixedColumnsAreAskedForStoredAndFrozen)
{
    GridObject& list = openList();
    // The cases run in order and share config.dat and gFixedCols: the cancel case expects 2
    // because the case before it left 2.
    const struct {
        const char* name;
        QStringList answers;  // "<cancel>" cancels the box
        const char* fixed;    // gFixedCols and config.dat afterwards
        // The open list's frozen columns afterwards.
        int frozen;
    } cases[] = {
        {"a number", {"3"}, "3", 3},
        {"zero releases the columns", {"0"}, "0", 0},
        {"an empty entry is 0", {""}, "0", 0},
        {"an empty entry after a refused one is 0", {"-2", " "}, "0", 0},
        {"a text that is no whole number is asked again", {"zwei", "-1", "2"}, "2", 2},
        {"cancel changes nothing", {"<cancel>"}, "2", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case fills the answer queue afresh; "<cancel>" is never queued, so the number box
        // finds no answer and counts as cancelled.
        driver.textAnswers.clear();
        for (const QString& a : c.answers)
            if (a != QStringLiteral("<cancel>"))
                driver.textAnswers.push_back(a);
        chooseViewMenu("Action_设置不滚动列");
        // Every queued answer is used, as each refused entry asks again: "zwei" and "-1" are
        // refused before "2" is taken, and "-2" is refused before " " counts as 0.
        EXPECT_TRUE(driver.textAnswers.empty());
        EXPECT_EQ(gFixedCols, QString::fromLatin1(c.fixed));
        // The open list freezes as many columns as the number.
        EXPECT_EQ(list.frozenCols(), c.frozen);
        EXPECT_EQ(stored(QStringLiteral("Config"), QStringLiteral("FixedCols")), QString::fromLatin1(c.fixed));
    }
    // Accepted, refused and cancelled entries alike show no message.
    EXPECT_TRUE(driver.messages.empty());

    // A new list grid takes the number (as at the login, from config.dat).
    gFixedCols = stored(QStringLiteral("Config"), QStringLiteral("FixedCols"));
    GridObject fresh;
    // A new grid freezes the stored 2.
    ApplyFixedColumns(fresh);
    EXPECT_EQ(fresh.frozenCols(), 2);
    // Text that is no number freezes nothing.
    gFixedCols = QStringLiteral("x");
    ApplyFixedColumns(fresh);
    EXPECT_EQ(fresh.frozenCols(), 0);
}

}  // namespace
