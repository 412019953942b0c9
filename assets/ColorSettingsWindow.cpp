/*
 * Edits the four colours of the asset list. Each picker button holds its colour as a 0x00BBGGRR
 * integer in a dynamic property and shows it as a swatch, so the pickers themselves are the
 * window's state. onCreate shows the stored colours, and choosing, restoring defaults and saving
 * all go through that property. A save writes the settings first, then updates the global colours
 * and the opener's grid.
 */
#include "assets/ColorSettingsWindow.h"

#include "assets/AssetListSettings.h"
#include "platform/text/WinColor.h"

WB_REGISTER_WINDOW(ColorSettingsWindow);

namespace {
// The dynamic property of a picker button that holds its colour.
const char* const kColorProperty = "winColor";
}  // namespace

ColorSettingsWindow::ColorSettingsWindow()
    : WindowBase(QStringLiteral("ColorSettingsWindow")), m_list(TakeAssetListGrid(windowName()))
{
    setupForm(ui);
}

void ColorSettingsWindow::onCreate()
{
    showColors(ReadAssetListColors());
    for (QPushButton* picker : {ui.Color_Font, ui.Color_BG, ui.Color_Alternate, ui.Color_Select})
        connect(picker, &QPushButton::clicked, this, [this, picker] { choose(picker); });
    connect(ui.按钮3, &QPushButton::clicked, this, &ColorSettingsWindow::restoreDefaults);
    connect(ui.按钮2, &QPushButton::clicked, this, &ColorSettingsWindow::save);
    connect(ui.按钮1, &QPushButton::clicked, this, [this] { close(); });
}

int ColorSettingsWindow::pickerColor(const QPushButton* picker)
{
    return picker->property(kColorProperty).toInt();
}

GridColorRecord ColorSettingsWindow::pickedColors() const
{
    GridColorRecord c;
    c.FontColor = pickerColor(ui.Color_Font);
    c.BackColor = pickerColor(ui.Color_BG);
    c.BackColorAlternate = pickerColor(ui.Color_Alternate);
    c.BackColorSel = pickerColor(ui.Color_Select);
    return c;
}

void ColorSettingsWindow::showColors(const GridColorRecord& colors)
{
    setPickerColor(ui.Color_Font, colors.FontColor);
    setPickerColor(ui.Color_BG, colors.BackColor);
    setPickerColor(ui.Color_Alternate, colors.BackColorAlternate);
    setPickerColor(ui.Color_Select, colors.BackColorSel);
}

void ColorSettingsWindow::setPickerColor(QPushButton* picker, int color)
{
    picker->setProperty(kColorProperty, color);
    // The top byte is dropped before conversion, so for example 0x000000FF becomes pure red.
    const QColor c = FromWinColor(quint32(color) & 0xFFFFFFu);
    // The button is a swatch of its colour, with its value in a contrasting text.
    const QColor text = c.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
    picker->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid #808080; }")
                              .arg(c.name(), text.name()));
    // The caption is the colour's #RRGGBB name in capitals, for example #FF0000 for red.
    picker->setText(c.name().toUpper());
}

void ColorSettingsWindow::choose(QPushButton* picker)
{
    const int chosen = Runtime::instance().services().chooseColor(pickerColor(picker));
    // A negative result leaves the picker as it was.
    if (chosen >= 0)
        setPickerColor(picker, chosen);
}

void ColorSettingsWindow::restoreDefaults()
{
    // Only the pickers change here. Nothing is stored until the save button is pressed.
    showColors(DefaultAssetListColors());
}

void ColorSettingsWindow::save()
{
    Runtime& rt = Runtime::instance();
    const GridColorRecord colors = pickedColors();
    if (!SaveAssetListColors(colors)) {
        // Said rather than promised: without the file the colours would be
        // gone at the next start.
        ShowConfigWriteError();
        return;
    }
    // The global colours change only after the settings file was written, so the running program
    // matches what is stored.
    gGridColors = colors;
    if (m_list)
        ApplyAssetListColors(*m_list);
    rt.message(QStringLiteral("待审配色方案在应用程序重启后生效．"), MB_ICONINFORMATION);
}
