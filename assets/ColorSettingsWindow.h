#pragma once

#include "core/Globals.h"  // GridColorRecord
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_ColorSettingsWindow.h"

#include <optional>

// The asset list's colours (menu 设置列表色彩): the text and background of
// assets awaiting review, the colour of every second row and of selected
// rows. Each picker is a button showing its colour; a click chooses another.
// A save puts the selection and alternate colours on the list grid its
// opener gave (OpenAssetListSettings) at once.
class ColorSettingsWindow : public WindowBase {
    Q_OBJECT
public:
    ColorSettingsWindow();

    // The colours the pickers hold now.
    GridColorRecord pickedColors() const;
    // A picker's colour (0x00BBGGRR).
    static int pickerColor(const QPushButton* picker);

protected:
    void onCreate() override;

private:
    void showColors(const GridColorRecord& colors);
    void setPickerColor(QPushButton* picker, int color);
    void choose(QPushButton* picker);
    void restoreDefaults();
    void save();

    std::optional<GridObject> m_list;
    Ui::ColorSettingsWindow ui;
};
