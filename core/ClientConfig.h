#pragma once
// Client.dat (the connection settings), the connection string, and the
// one-shot database scripts queued in Load.dat.

#include "core/Globals.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>

#include <functional>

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

// Runs and removes every script queued in Load.dat, each in a transaction of
// its own. A script whose statements fail is dropped without a message; a
// transaction that cannot begin or commit is reported
// (kUpdateScriptFailedMessage and the reason), and so is a Load.dat that
// cannot be saved (kLoadFileNotSavedMessage).
void RunUpdateScripts();
inline const QString kUpdateScriptFailedMessage = QStringLiteral("启动脚本未能完成：\r\n");
inline const QString kLoadFileNotSavedMessage =
    QStringLiteral("无法保存Load.dat，已执行的启动脚本会在下次启动时再次执行。");
// How RunUpdateScripts saves Load.dat (SaveXmlFile unless set; null
// restores it). Tests make the save fail with it.
using XmlFileSaver = std::function<bool(const QString& path, const QDomDocument& doc)>;
void SetLoadFileSaver(XmlFileSaver saver);
// A Load.dat entry's text for a script (tools and tests queue scripts).
QString EncodeUpdateScript(const QString& sql);
