// A library that needs a routine no library defines: the system's loader
// refuses it.

#include "core/PluginInterface.h"

extern "C" int WarebookRoutineNobodyDefines();

WB_PLUGIN_EXPORT int CallsARoutineNobodyDefines()
{
    return WarebookRoutineNobodyDefines();
}
