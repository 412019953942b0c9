/*
 * Keeps the asset list's workstation settings in config.dat in the program directory and puts them
 * on a list grid. The live values sit in the globals gGridColors and gFixedCols, and the Apply
 * routines copy them onto a grid. A settings window reaches the list grid through one pending
 * slot: OpenAssetListSettings files the grid under the window's name around the modal opening, and
 * the window, while it is being made, takes it with TakeAssetListGrid.
 */
#include "assets/AssetListSettings.h"

#include "core/Settings.h"
#include "platform/runtime/PendingOpening.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/text/Paths.h"

namespace {

QString configPath()
{
    return ProgramPath(QStringLiteral("\\config.dat"));
}

const QString kColorNode = QStringLiteral("Config/Color");
const QString kVisibleNode = QStringLiteral("Config/Visible");
const QString kVisibleKey = QStringLiteral("Col");
const QString kFixedColsKey = QStringLiteral("FixedCols");
const QString kStateHeader = QStringLiteral("状态");

// The list grid handed to the settings window being opened.
PendingOpening<GridObject>& pendingList()
{
    // A function-local static, so every opening and taking goes through this one slot.
    static PendingOpening<GridObject> slot;
    return slot;
}

}  // namespace

GridColorRecord DefaultAssetListColors()
{
    GridColorRecord c;
    c.FontColor = 255;
    c.BackColor = 16709118;
    c.BackColorAlternate = 16772829;
    c.BackColorSel = 11337727;
    return c;
}

GridColorRecord ReadAssetListColors()
{
    return LoadGridColorsFrom(configPath());
}

bool SaveAssetListColors(const GridColorRecord& colors)
{
    const QString path = configPath();
    const std::pair<const char*, int> values[] = {{"FontColor", colors.FontColor},
                                                  {"BackColor", colors.BackColor},
                                                  {"BackColorAlternate", colors.BackColorAlternate},
                                                  {"BackColorSel", colors.BackColorSel}};
    bool saved = true;
    // Each colour is written even after an earlier write failed, because the write stands left of
    // &&; saved only records that some write failed.
    for (const auto& [key, value] : values)
        saved = WriteConfigValue(path, kColorNode, QString::fromLatin1(key), QString::number(value)) && saved;
    return saved;
}

void ShowConfigWriteError()
{
    Runtime::instance().message(QStringLiteral("配置文件不能写入：") + configPath(), MB_ICONWARNING);
}

void OpenAssetListSettings(const QString& windowName, const GridObject& list)
{
    // The scope ties the grid to windowName for the time of the modal call, so the window made
    // inside openModal can take it by that name.
    const PendingOpening<GridObject>::Scope scope(pendingList(), windowName, list);
    Runtime::instance().openModal(windowName);
}

std::optional<GridObject> TakeAssetListGrid(const QString& windowName)
{
    return pendingList().take(windowName);
}

void ApplyAssetListColors(GridObject& grid)
{
    grid.setBackColorSel(quint32(gGridColors.BackColorSel));
    grid.setBackColorAlternate(quint32(gGridColors.BackColorAlternate));
}

void ApplyFixedColumns(GridObject& grid)
{
    bool ok = false;
    // Surrounding blanks are dropped: " 3 " freezes 3 columns, while "abc" or "-2" freezes none.
    const int n = gFixedCols.trimmed().toInt(&ok);
    grid.setFrozenCols(ok && n > 0 ? n : 0);
}

void SetFixedColumns(GridObject& list)
{
    Runtime& rt = Runtime::instance();
    // The box starts from the stored value and, after a rejected answer, from the text just typed.
    QString entered = gFixedCols;
    int n = 0;
    // The box takes whole numbers only: anything else is asked for again.
    for (;;) {
        bool answered = false;
        entered = rt.services().inputText(QStringLiteral("设置不滚动列"),
                                          QStringLiteral("指定前面列数不随滚动条滚动,设置为0则解除固定列状态"), entered,
                                          &answered);
        if (!answered)
            return;
        entered = entered.trimmed();
        // An empty answer counts as 0, which frees every column.
        if (entered.isEmpty()) {
            n = 0;
            break;
        }
        bool whole = false;
        n = entered.toInt(&whole);
        // A negative or non-whole answer such as "-1" or "2.5" opens the box again.
        if (whole && n >= 0)
            break;
    }
    gFixedCols = QString::number(n);
    ApplyFixedColumns(list);
    // The global and the grid already hold the new number; a failed write only brings up the
    // message.
    if (!WriteConfigValue(configPath(), QStringLiteral("Config"), kFixedColsKey, gFixedCols))
        ShowConfigWriteError();
}

QString VisibleColumnToken(const QString& header)
{
    return QStringLiteral("[$") + header + QLatin1Char(']');
}

QString ReadVisibleColumns()
{
    QString value;
    ReadConfigValue(configPath(), kVisibleNode, kVisibleKey, value);
    return value;
}

bool SaveVisibleColumns(const QString& value)
{
    return WriteConfigValue(configPath(), kVisibleNode, kVisibleKey, value);
}

void ApplyStoredVisibleColumns(GridObject& grid)
{
    const QString visible = ReadVisibleColumns();
    // Starts after the fixed columns, so those are never hidden. With the stored value
    // "[$资产编号][$资产名称]", every other data column is hidden, 状态 included.
    for (int c = grid.fixedCols(); c < grid.cols(); ++c) {
        const QString header = grid.textMatrix(0, c);
        // The brackets make each match whole: "[$规格]" is not found inside "[$规格型号]".
        if (header == kStateHeader || (!visible.isEmpty() && !visible.contains(VisibleColumnToken(header))))
            grid.setColHidden(c, true);
    }
}
