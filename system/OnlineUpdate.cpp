#include "system/OnlineUpdate.h"

#include "platform/runtime/WindowRuntime.h"

void StartOnlineUpdate(const QString&, const QString&, const QString&, const QString&, const QString&)
{
    Runtime::instance().message(QStringLiteral("该功能尚未提供"), MB_ICONINFORMATION);
}

QString PrimaryUpdateAddress()
{
    return QString();
}

QString FallbackUpdateAddress()
{
    return QString();
}
