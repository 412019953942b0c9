/*
 * Defines the program's globals with their start values, and ResetGlobals restores those same
 * values. The start-up work lists are only touched while holding gWorkLock.
 */
#include "core/Globals.h"

#include "platform/runtime/WindowRuntime.h"

int gEditionMode = 2;
ConnectionObject gConnection;
bool gLoginOk = false;
ClientConfigRecord gClientConfig;
CurrentUserRecord gCurrentUser;
QDomDocument gConfigDocument;
QString gFixedCols;
GridColorRecord gGridColors;
ReportObject gPrintReport;
int gStartupTimerId = 0;
int gAssetListKeepPlace = 0;

int gWorkDone = 0;
QStringList gWorkResults;
QStringList gHomeResults;
QMutex gWorkLock;

void AppendWorkResult(const QString& text)
{
    QMutexLocker lock(&gWorkLock);
    gWorkResults.append(text);
    // Sets bit 1 of gWorkDone and leaves any other bits as they are.
    gWorkDone |= 1;
}

void ResetGlobals()
{
    gEditionMode = 2;
    gConnection = ConnectionObject();
    gLoginOk = false;
    gClientConfig = ClientConfigRecord();
    gCurrentUser.clear();
    gConfigDocument = QDomDocument();
    gFixedCols.clear();
    gGridColors = GridColorRecord();
    gPrintReport.clear();
    gStartupTimerId = 0;
    gAssetListKeepPlace = 0;
    Runtime::instance().resetHandOver();
    // The work values are cleared under the lock, so they are not emptied while AppendWorkResult
    // appends.
    QMutexLocker lock(&gWorkLock);
    gWorkDone = 0;
    gWorkResults.clear();
    gHomeResults.clear();
}
