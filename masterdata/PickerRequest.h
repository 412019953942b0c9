#pragma once
// How an opener hands a picker window its routine and context: the request
// is set for the one opening and taken by the window as it is made, so the
// routine lives in that window alone and goes with it. Every picker window
// (goods, staff, organisation, partners, base data, trees) is opened this
// way; a window opened without a request is a plain window and never picks.

#include "platform/runtime/Picker.h"
#include "platform/runtime/WindowRuntime.h"

#include <QPointer>

#include <optional>

struct PickerRequest {
    PickerContext::Callback callback;
    // With an opener, the routine is called only while that window is open.
    QPointer<WindowBase> opener;
    // What the picker offers, in the picker's own terms (the tree picker's
    // tree, the base-data kind, staff or organisation).
    int mode = 0;
    // The tree picker: one choice rather than several.
    bool single = false;
    // The goods picker: the warehouse whose stock batches are offered; empty
    // for the whole catalogue.
    QString warehouseId{};
};

// Opens the named picker with the request, modally or not. The modal
// window's result, or whether the window opened.
int OpenPickerModal(const QString& windowName, PickerRequest request);
WindowBase* OpenPickerWindow(const QString& windowName, PickerRequest request);

// For the window being made under that name: its request, if its opener
// gave one. The routine goes into context, which the window then serves.
std::optional<PickerRequest> TakePickerRequest(const QString& windowName, PickerContext& context, WindowBase* window);
