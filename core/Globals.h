#pragma once
// The objects every window shares, alive for the whole process.

#include "platform/data/DataLayer.h"

#include <QDomDocument>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

// A number (编号) and a name (名称).
struct CodeNamePair {
    QString code;
    QString name;
    void clear()
    {
        code.clear();
        name.clear();
    }
};

// The logged-in employee. The member order is read by plug-ins.
struct CurrentUserRecord {
    CodeNamePair Employee;
    QString Position;
    QString Rights;
    CodeNamePair Department;
    CodeNamePair Company;
    CodeNamePair Extra;
    void clear()
    {
        Employee.clear();
        Position.clear();
        Rights.clear();
        Department.clear();
        Company.clear();
        Extra.clear();
    }
};

// The connection settings of Client.dat.
struct ClientConfigRecord {
    QString Server;
    QString LoginName;
    QString Password;
    QString DatabaseName;
};

extern int gEditionMode;  // 1 warehouse edition, 2 fixed-asset edition
extern ConnectionObject gConnection;
extern bool gLoginOk;
extern ClientConfigRecord gClientConfig;
extern CurrentUserRecord gCurrentUser;
extern QString gQuerySql;
extern QString gExecSql;
extern QString gUpdateSql;
extern QString gFixedCols;
extern QDomDocument gConfigDocument;  // config.dat, held by the login window
extern int gStartupTimerId;

// The background count of the start-up sequence writes gWorkDone and
// gWorkResults; the start-up sequence copies the texts into gHomeResults.
// Appends and the copy hold gWorkLock.
extern int gWorkDone;
extern QStringList gWorkResults;
extern QStringList gHomeResults;
extern QMutex gWorkLock;

// Adds one count's text to gWorkResults and marks the count as done.
void AppendWorkResult(const QString& text);

// Empties every per-process global (start of the program, and tests).
void ResetGlobals();
