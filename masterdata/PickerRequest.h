#pragma once
// How an opener hands a picker window its routine and context: the request
// is set for the one opening and taken by the window as it is made, so the
// routine lives in that window alone and goes with it.

#include "platform/runtime/Picker.h"
#include "platform/runtime/WindowRuntime.h"

#include <QPointer>

#include <optional>

struct PickerRequest {
    PickerContext::Callback callback;
    QPointer<WindowBase> opener;
    int mode = 0;
    bool single = false;
};

// Opens the named picker with the request, modally or not. The modal
// window's result, or whether the window opened.
int OpenPickerModal(const QString& windowName, PickerRequest request);
WindowBase* OpenPickerWindow(const QString& windowName, PickerRequest request);

// For the window being made under that name: its request, if its opener
// gave one. The routine goes into context, which the window then serves.
std::optional<PickerRequest> TakePickerRequest(const QString& windowName, PickerContext& context, WindowBase* window);
