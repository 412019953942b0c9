#pragma once

#include "platform/runtime/Picker.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_CustomItemWindow.h"

// Enters custom items of an asset one by one: each item gets a new ZDY
// number and goes, with its name and content, to the routine of the
// opener (OpenCustomItemWindow). Opened without one it enters nothing.
class CustomItemWindow : public WindowBase {
    Q_OBJECT
public:
    CustomItemWindow();

    bool hasRoutine() const { return m_item.isSet(); }
    // Hands the entered item on, then closes (closeAfter) or empties both boxes
    // for the next item; nothing without a routine or a name.
    void SubmitCustomItem(bool closeAfter);

protected:
    void onCreate() override;

private:
    PickerContext m_item;

    Ui::CustomItemWindow ui;
};
