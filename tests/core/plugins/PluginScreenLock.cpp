// A screen-lock library: SysLock counts its calls.

#include "core/PluginInterface.h"

namespace {
int lockCalls = 0;
}

WB_PLUGIN_EXPORT void SysLock()
{
    ++lockCalls;
}

WB_PLUGIN_EXPORT int ScreenLockCalls()
{
    return lockCalls;
}
