#pragma once
// The one entry of a plug-in library, shared by the host and the plug-ins.
//
// A plug-in is a shared library in the program directory that links the core
// library and exports one C function under the UTF-8 name 通用接口:
//
//     #include "core/PluginInterface.h"
//
//     WB_PLUGIN_EXPORT void 通用接口(ConnectionObject* connection, PluginCompletion done,
//                                  CurrentUserRecord* user, CodeNamePair* item)
//     {
//         ...
//     }
//
// The declaration at the end of this file makes the compiler hold every
// definition to this signature.
//
// What the entry receives, in this order:
//   connection  the address of the host's connection variable (gConnection);
//   done        a routine to call after the plug-in's window has closed, or
//               null (the program's own launchers pass null);
//   user        the address of the host's current-user record (gCurrentUser);
//   item        the address of a number-and-name pair naming what the plug-in
//               is to work on (a new warehouse or goods category), or null.
//
// The addresses are valid for the length of the call only. The plug-in may
// copy the connection handle (a copy shares the host's connection) and read
// the records, but it leaves the host's variables as they are, shows its
// window modally, calls done when given, and returns when it has finished.
// Its result is not read.

#include "core/Globals.h"

#include <type_traits>

extern "C" {
typedef void (*PluginCompletion)();
typedef void (*PluginEntry)(ConnectionObject* connection, PluginCompletion done, CurrentUserRecord* user,
                            CodeNamePair* item);
}

// Exported with C linkage and default visibility.
#define WB_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// The entry's symbol name as the host looks it up (UTF-8 bytes).
#define WB_PLUGIN_ENTRY_NAME "通用接口"

WB_PLUGIN_EXPORT void 通用接口(ConnectionObject* connection, PluginCompletion done, CurrentUserRecord* user,
                           CodeNamePair* item);

static_assert(std::is_same_v<decltype(&通用接口), PluginEntry>,
              "the entry's declaration and its pointer type must agree");

// The build mark: our plug-ins export, beside the entry, the text the
// build makes from the program's headers and versions (WB_BUILD_MARK of the
// generated core/BuildMark.h). The host calls no library whose mark is not
// its own, nor one of its own plug-ins without a mark; an installation's
// library that exports none is called. Only a plug-in's entry file includes
// the mark:
//
//     #include "core/BuildMark.h"
//     WB_PLUGIN_BUILD_MARK_EXPORT;
#define WB_PLUGIN_BUILD_MARK_NAME "WarebookBuildMark"
WB_PLUGIN_EXPORT const char WarebookBuildMark[];
#define WB_PLUGIN_BUILD_MARK_EXPORT WB_PLUGIN_EXPORT const char WarebookBuildMark[] = WB_BUILD_MARK

// The screen-lock library's export: no arguments, no result.
extern "C" {
typedef void (*ScreenLockEntry)();
}
#define WB_SCREEN_LOCK_ENTRY_NAME "SysLock"
