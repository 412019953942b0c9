#pragma once
// Client.dat (the connection settings), the connection string, and the
// one-shot database scripts queued in Load.dat.

#include "core/Globals.h"

#include <QByteArray>
#include <QString>

// The 8-character key of Client.dat: WAREBOOK_CLIENT_KEY, else the built-in
// value.
QByteArray ClientFileKey();
// The one-byte key of Load.dat entries: WAREBOOK_SCRIPT_KEY (a number),
// else the built-in value.
int ScriptKey();
// The one-byte key of the login picture Login.dll:
// WAREBOOK_LOGIN_PICTURE_KEY (a number), else the built-in value.
int LoginPictureKey();

// Reads Client.dat into gClientConfig; any fault leaves it unchanged.
void LoadClientConfig();
// Client.dat's bytes for the settings (the set-up tool writes it).
QByteArray EncodeClientConfig(const ClientConfigRecord& config);
// The settings in Client.dat's bytes; false when they cannot be used.
bool DecodeClientConfig(const QByteArray& bytes, ClientConfigRecord* config);

// The connection string for gConnection, built from gClientConfig.
QString BuildConnectionString();
QString BuildConnectionString(const ClientConfigRecord& config);

// Runs and removes every script queued in Load.dat.
void RunUpdateScripts();
// A Load.dat entry's text for a script (tools and tests queue scripts).
QString EncodeUpdateScript(const QString& sql);
