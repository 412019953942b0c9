// A library that loads but exports no plug-in entry.

#include "core/PluginInterface.h"

WB_PLUGIN_EXPORT int NotAPluginEntry()
{
    return 1;
}
