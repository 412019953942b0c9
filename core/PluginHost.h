#pragma once
// Loading plug-in libraries and calling their entry, and the screen lock.
//
// Library names. The program names a library the way its launchers write it,
// "\Velquin.dll", or with the program directory in front. The file looked up
// is the shared library for that name in the program directory:
//
//     "\Velquin.dll"  ->  <program directory>/libVelquin.so
//
// that is: the last part of the name (after the last "\" or "/"), without a
// ".dll" ending (in any letter case), between "lib" and ".so", letter case
// kept. Any directory in the name is ignored, and the file is opened by its
// absolute path, so a library is never taken from anywhere but the program
// directory (not from the system's library search path either).
//
// The file checked is the file loaded: the loader is handed the checked file
// through its open descriptor ("/proc/self/fd/N"), so a file put at the path
// between the check and the load is not loaded.
//
// Libraries stay loaded once loaded: their load-time code may have handed the
// host code addresses (window classes, Qt types and resources) that must
// outlive the call. A second use of the same file reuses the loaded library;
// another file put at its path is checked and loaded as a library of its own.

#include "core/PluginInterface.h"

#include <QString>

#include <functional>

inline const QString kPluginLoadFailedMessage = QStringLiteral("加载程序模块失败：");
inline const QString kPluginDamagedMessage = QStringLiteral("文件可能被破坏：");
// Why a library the system's loader refused was not loaded (a library or
// symbol it needs is missing).
inline const QString kPluginNotLoadableReason = QStringLiteral("系统无法加载该模块（缺少它所需的库或符号）");
// Why a library was loaded but not called: it has no entry; it was built
// from another version of the program (its build mark is not the
// program's); it is one of the program's own plug-ins from before the mark.
inline const QString kPluginWithoutEntryReason = QStringLiteral("程序模块中没有入口“通用接口”");
inline const QString kPluginOtherBuildReason =
    QStringLiteral("程序模块是本程序的另一版本编译的（版本标记与本程序不同），不能调用");
inline const QString kPluginUnmarkedReason =
    QStringLiteral("程序模块是本程序的另一版本编译的（没有版本标记），不能调用");
inline const QString kScreenLockMissingMessage = QStringLiteral("屏幕锁不可用，屏幕没有锁定。缺少屏幕锁模块：");

// The absolute path of the file that stands for a library name (above).
QString PluginLibraryPath(const QString& library);

// Why a library file cannot be handed to the system's loader, in the
// user's words: it is missing or cannot be read, is no regular file (a
// FIFO, a device: NotRegularFileReason) or is larger than
// kPluginLibraryMaxBytes (FileTooLargeReason), it is no shared library of
// this machine (another word size, byte order or processor, or a program
// rather than a library), or it is not whole (its section header table, its program
// headers or a segment's bytes lie beyond the file's end, as an interrupted
// copy leaves it). Empty when it may be loaded.
QString SharedLibraryFault(const QString& path);
// A plug-in library is far smaller: the program's own, with its debugging
// information, stay under a tenth of it.
inline constexpr qint64 kPluginLibraryMaxBytes = 256 * 1024 * 1024;

// The build mark of this program, which its plug-ins export.
QString PluginBuildMark();

// Loads the library and calls its 通用接口 with the addresses of gConnection
// and gCurrentUser, done and item; returns when the plug-in has returned
// (after its modal window has closed). A library that is missing, not whole
// or not of this machine (SharedLibraryFault) or does not load shows
// "加载程序模块失败：" + the file's path and, on a line of its own, why
// (SharedLibraryFault, or kPluginNotLoadableReason); a missing one its path
// alone. One without the entry shows "文件可能被破坏：" + the file's path and
// kPluginWithoutEntryReason on a line of its own. One whose build mark
// (core/PluginInterface.h) is not the program's, and one of the program's
// own plug-ins (Velquin, Dastrow) without a mark, show the load failure,
// the path and kPluginOtherBuildReason or kPluginUnmarkedReason. Each with
// the information icon; nothing else happens then. An installation's
// library without a mark is called.
// gConnection and gCurrentUser are as before the call when it returns.
// True when the entry was called.
bool CallPlugin(const QString& library, CodeNamePair* item = nullptr, PluginCompletion done = nullptr);

// A menu item's or button's way to a plug-in: with a permission code, checks
// it first (a refusal shows the permission message and ends there); then,
// with a log line, writes it to the system log; then CallPlugin(library,
// item). An empty code or log line means none.
void LaunchPlugin(const QString& library, const QString& permissionCode, const QString& logLine,
                  CodeNamePair* item = nullptr);

// For tests: hook(path) runs when a library's file has been checked and is
// about to be loaded (a test swaps the file there). An empty hook ends it.
using PluginLoadHook = std::function<void(const QString& path)>;
void SetPluginLoadHook(PluginLoadHook hook);

// The screen lock: calls SysLock of the library "Brakin.dll" (looked up as
// above, in the program directory only) when the library and its export are
// there; otherwise the user is told that the screen is not locked
// (kScreenLockMissingMessage and the library's path, warning icon).
void LockProgram();
