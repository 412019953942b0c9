#pragma once
// Every global of the program, in one place, alive for the whole process;
// ResetGlobals() puts them all back as the program starts them. Values a
// window hands to the window it opens are the runtime's hand-over values
// (a struct for each subsystem's windows, masterdata/MasterDataHandOver.h),
// emptied here too. A picker's routine is no global: it lives in the
// picker window (masterdata/PickerRequest.h).

#include "platform/data/DataLayer.h"
#include "platform/report/Report.h"

#include <QDomDocument>
#include <QMutex>
#include <QString>
#include <QStringList>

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

// Grid colours as Windows colour values (0x00BBGGRR).
struct GridColorRecord {
    int FontColor = 0;
    int BackColor = 0;
    int BackColorAlternate = 0;
    int BackColorSel = 0;
};

extern int gEditionMode;  // 1 warehouse edition, 2 fixed-asset edition
extern ConnectionObject gConnection;
extern bool gLoginOk;
extern ClientConfigRecord gClientConfig;
extern CurrentUserRecord gCurrentUser;
extern QDomDocument gConfigDocument;  // config.dat, held by the login window
extern QString gFixedCols;            // fixed asset-list columns, from config.dat at login
extern GridColorRecord gGridColors;   // the colours every grid takes; loaded at login
extern ReportObject gPrintReport;     // the last grid print (core/PrintGrid.h)
extern int gStartupTimerId;
// 1 when the next asset-list refresh keeps the tree position of the one
// before (set after a rights change, reset by the refresh).
extern int gAssetListKeepPlace;

// The background count of the start-up sequence writes gWorkDone and
// gWorkResults; the start-up sequence copies the texts into gHomeResults.
// Appends and the copy hold gWorkLock.
extern int gWorkDone;
extern QStringList gWorkResults;
extern QStringList gHomeResults;
extern QMutex gWorkLock;

// Adds one count's text to gWorkResults and marks the count as done.
void AppendWorkResult(const QString& text);

// Puts every global back as the program starts them, the runtime's
// hand-over values included (start of the program, and tests).
void ResetGlobals();
