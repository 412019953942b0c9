#pragma once
// The files of a program directory beside its database and Client.dat: the
// report templates (Reports/) and the detail report plug-ins
// (libVelquin.so, libDastrow.so), which the program reads from its
// directory and nowhere else. wbsetup brings them from its own folder (a
// build's bin/, where the build puts them).
//
// A template already in the program directory is kept, so that one edited
// in the report designer survives a second wbsetup; one that differs from
// the shipped template is named. A plug-in that differs is replaced, since
// the program refuses a library of another build; it takes the old one's
// place in one rename, so a running program that has it loaded goes on
// with the old file.

#include <QString>
#include <QStringList>

// The plug-ins the program delivers, as the program directory holds them,
// with the report each of them shows.
struct DeliveredPlugin {
    const char* file;
    const char* report;
};
inline constexpr DeliveredPlugin kDeliveredPlugins[] = {{"libVelquin.so", "物品入库明细表"},
                                                        {"libDastrow.so", "物品出库明细表"}};

// Installs what the folder `from` holds into the program directory `to`;
// nothing is copied when the two are one folder. Each thing absent from
// `from`, each template kept although it differs, and each file that could
// not be written adds a line to *notes. False when a file could not be
// read or written.
bool InstallProgramFiles(const QString& from, const QString& to, QStringList* notes);
