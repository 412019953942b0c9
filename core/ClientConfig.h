#pragma once
// Client.dat (the connection settings), the connection string, and the
// one-shot database scripts queued in Load.dat.

#include "core/Globals.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The 8-character key of Client.dat: WAREBOOK_CLIENT_KEY, else the built-in
// value.
QByteArray ClientFileKey();
// The one-byte key of Load.dat entries: WAREBOOK_SCRIPT_KEY (a number),
// else the built-in value.
int ScriptKey();
// The one-byte key of the login picture Login.dll:
// WAREBOOK_LOGIN_PICTURE_KEY (a number), else the built-in value.
int LoginPictureKey();

// Reads Client.dat into gClientConfig; any fault leaves it unchanged. A
// file that is there but gives no settings is damaged: one that cannot be
// read, is longer than kClientFileMaxBytes (a device such as /dev/zero
// too), cannot be deciphered or does not hold the four settings. A
// damaged file is no server to look for: start-up says so
// (kClientFileDamagedMessage) in place of the server message.
enum class ClientFileState { Loaded, Missing, Damaged };
ClientFileState LoadClientConfig();
inline constexpr qint64 kClientFileMaxBytes = 64 * 1024;
inline const QString kClientFileDamagedMessage =
    QStringLiteral("Client.dat已损坏，无法读取数据库服务器的设置。请用wbsetup重新设置数据库服务器，"
                   "或从备份恢复Client.dat。");
// Client.dat's bytes for the settings (the set-up tool writes it).
QByteArray EncodeClientConfig(const ClientConfigRecord& config);
// The settings in Client.dat's bytes; false when they cannot be used.
bool DecodeClientConfig(const QByteArray& bytes, ClientConfigRecord* config);

// The connection string for gConnection, built from gClientConfig.
QString BuildConnectionString();
QString BuildConnectionString(const ClientConfigRecord& config);

// Runs and removes every script queued in Load.dat, in order, each in a
// transaction of its own that commits only after Load.dat was rewritten
// without it: a queue that cannot be rewritten runs nothing (it is tried
// first, before any script) and keeps its scripts for the next start, so no
// script ever runs twice. The queue runs on a worker thread, while the
// windows go on painting, on a session for scripts apart from the
// program's, opened with the program's own set-up and emptied between
// scripts (ReadyScriptSession; closed at the end, CloseScriptSession), so
// that nothing one script sets, prepares, attaches, listens to, locks or
// makes temporary reaches the program's session or the next script,
// whether it ran, failed or was refused. A script is judged whole by the
// engine before any of it runs, and runs once or not at all
// (RunSqlScript): one that is refused (transaction control, psql's own
// input) runs nothing, one that fails is rolled back, and either is
// dropped, as an entry that is not valid Base64 is, without running any of
// it; the user is told which of them failed and why
// (kUpdateScriptFailedMessage), and that Load.dat could not be rewritten
// (kLoadFileNotSavedMessage). A queue is never lost for a cause that is
// not the script's own: when no session can be had for it, the database
// refuses every write (read-only), or a script fails only for what lies
// outside it (the session lost, a wait on another desk that ran out or
// clashed, a full disk), that script runs nothing and it and the rest stay
// queued for the next start, the user told where and why
// (kUpdateScriptsKeptMessage). A reply to COMMIT lost with the session is
// resolved by asking the server: a script found undone goes back at the
// head of the queue; one whose outcome the server cannot tell is not run
// again (it may be stored). A queue that runs longer than a moment
// (SetUpdateScriptNoticeMs) says which script it is at
// (kUpdateScriptsRunningNotice, Runtime::showWaitNotice, with its busy
// cursor); the notice and the cursor go when the queue ends, however it
// ended, before any message about it.
// A Load.dat longer than kLoadFileMaxBytes, no regular file (a FIFO, a
// device), or one that is not XML, is damaged: nothing of it runs, it
// stays as it is, and the user is told (kLoadFileDamagedMessage and the
// reason). One that cannot be read (a folder, no right to read it) runs
// nothing and stays as it is too, and is said at each start
// (kLoadFileUnreadableMessage and the reason). An empty or missing one is
// an empty queue.
void RunUpdateScripts();
// How long a queue runs before it says so: a second, unless set (tests
// set 0: at once).
void SetUpdateScriptNoticeMs(int ms);
inline const QString kUpdateScriptsRunningNotice = QStringLiteral("正在执行启动脚本（第%1个，共%2个），请稍候……");
inline constexpr qint64 kLoadFileMaxBytes = 16 * 1024 * 1024;
inline const QString kLoadFileDamagedMessage =
    QStringLiteral("Load.dat已损坏，其中的启动脚本都未执行，文件保持原样：\r\n");
inline const QString kLoadFileUnreadableMessage =
    QStringLiteral("Load.dat无法读取，其中的启动脚本都未执行，文件保持原样：\r\n");
inline const QString kLoadFileNotXmlReason = QStringLiteral("不是有效的XML文件");
inline const QString kUpdateScriptFailedMessage = QStringLiteral("启动脚本未能完成：\r\n");
inline const QString kLoadFileNotSavedMessage =
    QStringLiteral("无法改写Load.dat，其中尚未执行的启动脚本留待下次启动时执行。\r\n");
inline const QString kInvalidScriptEntryMessage = QStringLiteral("不是有效的Base64编码，未执行");
// A queue stopped at a script for a cause that is not the script's own: the
// script (its place and first line) and the reason follow.
inline const QString kUpdateScriptsKeptMessage =
    QStringLiteral("启动脚本未能执行，Load.dat中尚未执行的启动脚本留待下次启动时执行：\r\n");
inline const QString kScriptSessionNotOpenedReason = QStringLiteral("无法为启动脚本连接数据库：");
inline const QString kScriptDatabaseReadOnlyReason = QStringLiteral(
    "数据库只允许读取（数据库或登录名设置了default_transaction_read_only = on，或是备用服务器），启动脚本无法写入数据库");
// A Load.dat entry's text for a script (tools and tests queue scripts).
QString EncodeUpdateScript(const QString& sql);
// The script of a Load.dat entry: its Base64 text (white space anywhere
// is ignored) decoded whole and unmasked; nullopt when the text is not
// valid Base64, so that no part of a damaged entry is ever run.
std::optional<QString> DecodeUpdateScript(const QString& entry);
