#pragma once
// Preparing a program directory: the database the settings name (created
// when missing), its schema, the demo data on request, and Client.dat.

#include "core/Globals.h"

// Creates the database when it cannot be opened, creates the missing
// tables, loads the demo data into an empty database when demo is set, and
// writes Client.dat for the settings. False with the reason in *error.
bool PrepareDatabase(const ClientConfigRecord& config, bool demo, QString* error);

// Writes Client.dat of the program directory.
bool WriteClientFile(const ClientConfigRecord& config);
