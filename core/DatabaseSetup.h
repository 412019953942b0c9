#pragma once
// Preparing a program directory: the database the settings name (created
// when missing), its schema (created, or upgraded when older), the demo
// data on request, and Client.dat.

#include "core/Globals.h"

// Creates the database when it cannot be opened, creates or upgrades its
// schema (a database newer than the program is refused, untouched), loads
// the demo data into an empty database when demo is set, and writes
// Client.dat for the settings unless writeClientFile is false. False with
// the reason in *error.
bool PrepareDatabase(const ClientConfigRecord& config, bool demo, QString* error, bool writeClientFile = true);

// Writes Client.dat of the program directory.
bool WriteClientFile(const ClientConfigRecord& config);

// Brings the program's open database up to the program's schema version
// before anyone logs in. A newer database, or an upgrade that failed and
// was rolled back, is told through the window runtime; then false.
bool UpgradeProgramDatabase(ConnectionObject& connection);
