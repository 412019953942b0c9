#include "core/Globals.h"

int gEditionMode = 2;
ConnectionObject gConnection;
bool gLoginOk = false;
ClientConfigRecord gClientConfig;
CurrentUserRecord gCurrentUser;
QString gQuerySql;
QString gExecSql;
QString gUpdateSql;
QString gFixedCols;
QDomDocument gConfigDocument;
int gStartupTimerId = 0;

int gWorkDone = 0;
QStringList gWorkResults;
QStringList gHomeResults;
QMutex gWorkLock;

void AppendWorkResult(const QString& text)
{
    QMutexLocker lock(&gWorkLock);
    gWorkResults.append(text);
    gWorkDone |= 1;
}

void ResetGlobals()
{
    gEditionMode = 2;
    gConnection = ConnectionObject();
    gLoginOk = false;
    gClientConfig = ClientConfigRecord();
    gCurrentUser.clear();
    gQuerySql.clear();
    gExecSql.clear();
    gUpdateSql.clear();
    gFixedCols.clear();
    gConfigDocument = QDomDocument();
    gStartupTimerId = 0;
    QMutexLocker lock(&gWorkLock);
    gWorkDone = 0;
    gWorkResults.clear();
    gHomeResults.clear();
}
