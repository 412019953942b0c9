/*
 * Both routines only show the same information message through the runtime and return.
 */
#include "system/BackupRestore.h"

#include "platform/runtime/WindowRuntime.h"

void BackupDatabase()
{
    Runtime::instance().message(QStringLiteral("该功能尚未提供"), MB_ICONINFORMATION);
}

void ShrinkDatabase()
{
    Runtime::instance().message(QStringLiteral("该功能尚未提供"), MB_ICONINFORMATION);
}
