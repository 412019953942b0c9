// A plug-in of another build: its build mark is not the program's. It
// counts the calls of its entry, which the host must never make.

#include "core/PluginInterface.h"

namespace {
int calls = 0;
}  // namespace

WB_PLUGIN_EXPORT const char WarebookBuildMark[] = "Warebook 0.0 Qt 6.0.0 GNU 1.0; 000000000000000000000000";

WB_PLUGIN_EXPORT int OtherMarkCalls()
{
    return calls;
}

WB_PLUGIN_EXPORT void 通用接口(ConnectionObject*, PluginCompletion, CurrentUserRecord*, CodeNamePair*)
{
    ++calls;
}
