#pragma once
// The pickers of master data, for the windows that open them: each opens
// its window by registered name with a picker request (PickerRequest.h),
// so an opener includes this header and not the picker's window.

#include "platform/runtime/Picker.h"
#include "platform/runtime/WindowRuntime.h"

#include <QString>

// What a staff-window picker hands over: an employee (four texts: 编号,
// 名称, 部门编号, 部门名称) or a company or department (编号 and name).
enum StaffPickerMode { StaffPickEmployee = 1, StaffPickOrganisation = 2 };

// Opens the staff window as a picker of that kind, without waiting.
WindowBase* OpenStaffPicker(StaffPickerMode mode, PickerContext::Callback callback, WindowBase* opener = nullptr);

// Opens the partner window as a picker, without waiting. A double-click on
// a partner hands four texts (编号, 名称 and two empty texts) to the routine
// and closes the window. With an opener, the routine is called only while
// it is open. The window, or null.
WindowBase* OpenPartnerPicker(PickerContext::Callback callback, WindowBase* opener = nullptr);

// What the tree picker shows.
enum TreePickerMode {
    TreePickAssetCategories = 1,
    TreePickOrganisation = 2,
    TreePickGoodsCategories = 3,
};

// Opens the tree picker modally. The routine gets two texts: with single
// choice the chosen node's number and name; otherwise the numbers of the
// ticked nodes, each in single quotes, joined by ",", and their names
// joined by ",". With an opener, the routine is called only while it is
// open. The window's result.
int OpenTreePicker(int mode, bool single, PickerContext::Callback callback, WindowBase* opener = nullptr);

// How the department picker hands a node that has nodes below it.
enum DepartmentPickMode {
    DepartmentPickWithSubtree = 1,  // its number, then "|" and each number below it
    DepartmentPickNodeOnly = 2,
};

// Opens the base-data window, without waiting, as the department picker:
// it shows the companies and departments, and a double-click on one hands
// (numbers, name) to the routine and closes the window. With an opener, the
// routine is called only while it is open. The window, or null.
WindowBase* OpenDepartmentPicker(int mode, PickerContext::Callback callback, WindowBase* opener = nullptr);

// Opens the catalogue modally as the goods picker. The routine gets nine
// texts a chosen row (编号, 名称, 规格, 单位, 单价, 产地, 发票号, 数量,
// extra); with a warehouse only goods stocked there are offered, batch by
// batch.
int OpenGoodsPicker(PickerContext::Callback callback, WindowBase* opener, const QString& warehouseId = QString());
