#pragma once
// What the recording test plug-in saw during its calls. The plug-in exports
// RecordedPluginCall(); a test finds it in the loaded library with dlsym.

#include "core/PluginInterface.h"

#include <QString>

struct PluginCallRecord {
    int calls = 0;
    // The addresses it was given.
    ConnectionObject* connection = nullptr;
    PluginCompletion done = nullptr;
    CurrentUserRecord* user = nullptr;
    CodeNamePair* item = nullptr;
    // What it read through them.
    bool connectionIsHosts = false;  // the address is that of gConnection
    bool connectionOpen = false;
    QString queried;  // with an open connection: the user's 名称 read from 员工信息
    CurrentUserRecord userSeen;
    CodeNamePair itemSeen;
    int doneCalls = 0;  // times done was called before the entry returned
};

extern "C" {
typedef const PluginCallRecord* (*RecordedPluginCallFn)();
}
#define WB_RECORDED_PLUGIN_CALL "RecordedPluginCall"
