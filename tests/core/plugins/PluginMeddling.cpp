// A faulty plug-in: it replaces the host's connection and empties the
// host's user record.

#include "core/PluginInterface.h"

WB_PLUGIN_EXPORT void 通用接口(ConnectionObject* connection, PluginCompletion, CurrentUserRecord* user,
                           CodeNamePair*)
{
    *connection = ConnectionObject();
    user->clear();
}
