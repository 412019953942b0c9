#pragma once
// Helpers of the plug-in host tests: the built test plug-ins (tests/plugins)
// copied into the program directory, and what they recorded.

#include "core/Globals.h"
#include "core/PluginHost.h"
#include "tests/core/plugins/PluginCallRecord.h"

#include <QFile>

#include <dlfcn.h>

#include <gtest/gtest.h>

// A symbol of a library that is loaded (by its path); null when the library
// is not loaded or lacks it.
inline void* LoadedSymbol(const QString& path, const char* name)
{
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    void* symbol = dlsym(handle, name);
    dlclose(handle);  // only drops the reference taken here
    return symbol;
}

// Copies the built test plug-in libX.so into the program directory as the
// file that stands for the library name; its path. A copy at another path is
// another library, with a record of its own.
inline QString InstallTestPlugin(const QString& plugin, const QString& library)
{
    const QString source = QStringLiteral(WB_TEST_PLUGIN_DIR "/lib%1.so").arg(plugin);
    const QString target = PluginLibraryPath(library);
    EXPECT_TRUE(QFile::copy(source, target)) << source.toStdString();
    return target;
}

// The record of the recording plug-in loaded from path; null when it was
// never loaded.
inline const PluginCallRecord* RecordOf(const QString& path)
{
    auto fn = reinterpret_cast<RecordedPluginCallFn>(LoadedSymbol(path, WB_RECORDED_PLUGIN_CALL));
    return fn ? fn() : nullptr;
}

inline void ExpectSameUser(const CurrentUserRecord& a, const CurrentUserRecord& b)
{
    EXPECT_EQ(a.Employee.code, b.Employee.code);
    EXPECT_EQ(a.Employee.name, b.Employee.name);
    EXPECT_EQ(a.Position, b.Position);
    EXPECT_EQ(a.Rights, b.Rights);
    EXPECT_EQ(a.Department.code, b.Department.code);
    EXPECT_EQ(a.Department.name, b.Department.name);
    EXPECT_EQ(a.Company.code, b.Company.code);
    EXPECT_EQ(a.Company.name, b.Company.name);
    EXPECT_EQ(a.Extra.code, b.Extra.code);
    EXPECT_EQ(a.Extra.name, b.Extra.name);
}
