#include "support/WarningTrap.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex gTrapMutex;
QStringList gCaught;
QtMessageHandler gPassOn = nullptr;

void trapMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The headless platform says that it cannot raise or size windows as a
    // desktop would; that is no fault of the program.
    const bool headlessPlatform = text.startsWith(QLatin1String("This plugin does not support"));
    if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) && !headlessPlatform) {
        QMutexLocker lock(&gTrapMutex);
        gCaught << text;
    }
    if (gPassOn)
        gPassOn(type, context, text);
}
}  // namespace

WarningTrap::WarningTrap()
{
    QMutexLocker lock(&gTrapMutex);
    gCaught.clear();
    m_previous = qInstallMessageHandler(trapMessage);
    gPassOn = m_previous;
}

WarningTrap::~WarningTrap()
{
    qInstallMessageHandler(m_previous);
    QMutexLocker lock(&gTrapMutex);
    gPassOn = nullptr;
    gCaught.clear();
}

QStringList WarningTrap::warnings() const
{
    QMutexLocker lock(&gTrapMutex);
    return gCaught;
}

QStringList WarningTrap::take()
{
    QMutexLocker lock(&gTrapMutex);
    QStringList out;
    out.swap(gCaught);
    return out;
}
