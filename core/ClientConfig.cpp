#include "core/ClientConfig.h"

#include "core/TextHelpers.h"
#include "platform/text/DesCipher.h"
#include "platform/text/Gbk.h"
#include "platform/text/FileReader.h"
#include "platform/text/Paths.h"
#include "platform/text/XmlFile.h"
#include "platform/data/Transaction.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/runtime/WorkerThread.h"

#include <QDomDocument>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace {
const QString kSeparator = QStringLiteral("$A^$");
const char kBuiltInClientKey[] = "Wb#Key88";
const int kBuiltInScriptKey = 0x5A;
const int kBuiltInLoginPictureKey = 0x36;

// A one-byte key setting: the variable's number (decimal, or 0x hex), else
// the built-in value.
int byteKeySetting(const char* variable, int builtIn)
{
    bool ok = false;
    const int key = qEnvironmentVariable(variable).toInt(&ok, 0);
    return ok ? (key & 0xFF) : builtIn;
}

}  // namespace

QByteArray ClientFileKey()
{
    const QByteArray key = qgetenv("WAREBOOK_CLIENT_KEY");
    return key.isEmpty() ? QByteArray(kBuiltInClientKey) : key;
}

int ScriptKey()
{
    return byteKeySetting("WAREBOOK_SCRIPT_KEY", kBuiltInScriptKey);
}

int LoginPictureKey()
{
    return byteKeySetting("WAREBOOK_LOGIN_PICTURE_KEY", kBuiltInLoginPictureKey);
}

bool DecodeClientConfig(const QByteArray& bytes, ClientConfigRecord* config)
{
    const QByteArray plain = DesDecipherBlock(bytes, ClientFileKey());
    if (plain.isEmpty())
        return false;
    const QStringList parts = GbkToString(plain).split(kSeparator);
    if (parts.size() != 4)
        return false;
    config->Server = parts[0];
    config->LoginName = parts[1];
    config->Password = parts[2];
    config->DatabaseName = parts[3];
    return true;
}

QByteArray EncodeClientConfig(const ClientConfigRecord& config)
{
    const QString text = QStringList{config.Server, config.LoginName, config.Password, config.DatabaseName}.join(kSeparator);
    return DesEncipherBlock(StringToGbk(text), ClientFileKey());
}

ClientFileState LoadClientConfig()
{
    const QString path = ProgramPath(QStringLiteral("\\Client.dat"));
    // Past its limit the file is damaged, read as no bytes.
    QByteArray bytes;
    if (ReadFileWithin(path, kClientFileMaxBytes, &bytes) != FileReadResult::Read && NothingAtPath(path))
        return ClientFileState::Missing;
    ClientConfigRecord config;
    if (!DecodeClientConfig(bytes, &config))
        return ClientFileState::Damaged;
    gClientConfig = config;
    return ClientFileState::Loaded;
}

QString BuildConnectionString(const ClientConfigRecord& config)
{
    const QString server = config.Server;
    const bool local = server == QLatin1String(".") || server.isEmpty() ||
                       server.compare(QLatin1String("(LOCAL)"), Qt::CaseInsensitive) == 0;
    // Each placeholder is filled once, from the template, so a value that
    // happens to hold another placeholder's text stays as it is.
    const QString fields[][2] = {
        {QStringLiteral("Provider=SQLOLEDB.1;Password="), ConnectionSettings::quoteValue(config.Password)},
        {QStringLiteral(";Persist Security Info=True;User ID="), ConnectionSettings::quoteValue(config.LoginName)},
        {QStringLiteral(";Initial Catalog="), ConnectionSettings::quoteValue(config.DatabaseName)},
        {QStringLiteral(";Data Source="), local ? QStringLiteral("127.0.0.1") : ConnectionSettings::quoteValue(server)},
        {QStringLiteral(";Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;"
                        "Use Encryption for Data=False;Tag with column collation when possible=False"),
         local ? QStringLiteral(";Integrated Security=SSPI") : QString()},
    };
    QString s;
    for (const auto& f : fields)
        s += f[0] + f[1];
    return s;
}

QString BuildConnectionString()
{
    return BuildConnectionString(gClientConfig);
}

QString EncodeUpdateScript(const QString& sql)
{
    return EncodeBase64(XorBytes(ScriptKey(), StringToGbk(sql)));
}

std::optional<QString> DecodeUpdateScript(const QString& entry)
{
    QByteArray text = entry.toLatin1();
    if (QString::fromLatin1(text) != entry)
        return std::nullopt;  // a character Base64 never holds
    text.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return GbkToString(XorBytes(ScriptKey(), *decoded));
}

namespace {

// How a failed script is named to the user: its place in the queue and
// the start of its first line of SQL (comments before it passed over).
QString describeScript(int position, const QString& sql)
{
    QString first = FirstSqlLine(sql);
    if (first.size() > 40)
        first = first.left(40) + QStringLiteral("…");
    QString text = QStringLiteral("第%1个脚本").arg(position);
    if (!first.isEmpty())
        text += QStringLiteral("（") + first + QStringLiteral("）");
    return text + QStringLiteral("：");
}

}  // namespace

namespace {

int gUpdateScriptNoticeMs = 1000;

// What the queue's run came to, for the user once it is over.
struct QueueOutcome {
    QStringList failures;  // scripts dropped: failed or refused by their own content
    QString kept;          // where and why the rest of the queue stays
    QString notSaved;
};

// How one script of the queue went.
enum class EntryOutcome {
    Done,   // it ran, or failed or was refused by its own content, and its removal is recorded
    Stays,  // it did not run, for a cause not its own: it and those after it stay queued
};

// A statement failed for a cause that lies outside the script: the session
// went, a wait on another desk ran out or met its clash, the server's disk
// is full. What ran of the script is undone, and it runs at the next start.
bool failedFromOutside(ConnectionObject& connection)
{
    switch (connection.lastFailure()) {
    case FailureKind::ConnectionLost:
    case FailureKind::LockTimeout:
    case FailureKind::Conflict:
        return true;
    default:
        return connection.transactionFailure() == FailureKind::ConnectionLost
               || connection.firstErrorText().startsWith(kDiskFullMessage);
    }
}

// Why a script stays queued when its session could not be had or its
// transaction could not begin: a database that refuses every write (the
// session refuses to open on it) in the queue's own words; the
// connection's words, which say on their own that another desk holds the
// database; else that no session was had.
QString sessionRefusedReason(ConnectionObject& connection)
{
    if (connection.firstErrorText().startsWith(kDatabaseReadOnlyMessage))
        return kScriptDatabaseReadOnlyReason;
    return failedFromOutside(connection) && connection.lastFailure() != FailureKind::ConnectionLost
               ? connection.firstErrorText()
               : kScriptSessionNotOpenedReason + connection.firstErrorText();
}

// Runs one script of the queue (entry, already taken out of doc) on the
// queue's session for scripts, readied for it (ReadyScriptSession): its
// own, apart from the program's, emptied between scripts so that nothing
// one sets, prepares, attaches, listens to, locks or makes temporary
// reaches the next, whether it ran, failed or was refused. Its work
// commits only once the queue (doc, without it) is saved. A failure of its
// own goes to *error; why it stays to *kept.
EntryOutcome runEntry(const QString& path, QDomDocument& doc, const QDomElement& entry, ConnectionObject& connection,
                      const QString& connectionString, const QString& sql, QString* error, QString* kept,
                      QString* notSaved)
{
    if (!ReadyScriptSession(connection, connectionString)) {
        *kept = sessionRefusedReason(connection);
        return EntryOutcome::Stays;
    }
    bool removalRecorded = false;
    {
        // A transaction of its own, not a write routine's: a script runs
        // once or not at all (one that meets another desk stays queued,
        // never run again at once), its waits carry no bound of the
        // program's, and a reply to its COMMIT lost with the session puts
        // it back at the head of the queue.
        Transaction transaction(connection);
        if (!transaction.isOpen()) {
            *kept = sessionRefusedReason(connection);
            return EntryOutcome::Stays;
        }
        // A read-only database refuses every script that writes: that is
        // no failure of the script's.
        const std::optional<bool> refused = WritesRefused(connection);
        if (!refused || *refused) {
            *kept = refused ? kScriptDatabaseReadOnlyReason : connection.firstErrorText();
            return EntryOutcome::Stays;
        }
        if (!RunSqlScript(connection, sql)) {
            if (failedFromOutside(connection)) {
                *kept = connection.firstErrorText();
                return EntryOutcome::Stays;  // rolled back as the transaction goes
            }
            *error = connection.firstErrorText();
        } else if (!SaveXmlFile(path, doc, notSaved)) {
            return EntryOutcome::Stays;  // rolled back as the transaction goes
        } else {
            removalRecorded = true;
            if (!transaction.commit()) {
                // The server undid it (the session went, or the lost reply
                // to COMMIT was found rolled back): it goes back at the head
                // of the queue. A commit whose outcome is unknown is not
                // run again: it may be stored (OutcomeUnknownMessage says
                // what to check).
                if (connection.lastFailure() == FailureKind::ConnectionLost
                    || connection.transactionFailure() == FailureKind::ConnectionLost) {
                    *kept = connection.firstErrorText();
                    QDomElement root = doc.documentElement();
                    root.insertBefore(entry, root.firstChild());
                    SaveXmlFile(path, doc, notSaved);
                    return EntryOutcome::Stays;
                }
                *error = connection.firstErrorText();
            }
        }
    }
    // A script that failed by its own content is dropped: its removal is
    // recorded now.
    if (!removalRecorded && !SaveXmlFile(path, doc, notSaved))
        return EntryOutcome::Stays;
    return EntryOutcome::Done;
}

// Runs and removes the entries of the queue (root's children of doc), in
// order, on one session for scripts, readied for each (runEntry), until one
// stays; told the place of each script as it begins. On the thread that
// calls it, which owns the session.
void runQueue(const QString& path, QDomDocument& doc, const QString& connectionString,
              const std::function<void(int position)>& begins, QueueOutcome* outcome)
{
    QDomElement root = doc.documentElement();
    const auto fail = [&](const QString& what, const QString& why) {
        outcome->failures << what + why;
        qWarning("Queued start-up script failed: %s%s", qPrintable(what), qPrintable(why));
    };
    ConnectionObject connection;
    int position = 0;
    for (QDomElement entry = root.firstChildElement(); !entry.isNull(); entry = root.firstChildElement()) {
        ++position;
        begins(position);
        const std::optional<QString> sql = DecodeUpdateScript(entry.text());
        root.removeChild(entry);
        if (!sql) {
            fail(describeScript(position, QString()), kInvalidScriptEntryMessage);
            if (!SaveXmlFile(path, doc, &outcome->notSaved))
                break;
            continue;
        }
        QString error, kept;
        const EntryOutcome ran =
            runEntry(path, doc, entry, connection, connectionString, *sql, &error, &kept, &outcome->notSaved);
        if (!error.isEmpty())
            fail(describeScript(position, *sql), error);
        if (ran == EntryOutcome::Stays) {
            if (!kept.isEmpty()) {
                outcome->kept = describeScript(position, *sql) + kept;
                qWarning("Queued start-up scripts stay queued: %s", qPrintable(outcome->kept));
            }
            break;  // it and the rest stay queued
        }
    }
    CloseScriptSession(connection);
}

// The notice of a running queue (kUpdateScriptsRunningNotice, with the
// busy cursor of Runtime::showWaitNotice): up once the queue has run for
// gUpdateScriptNoticeMs, moved on from script to script, and gone for good
// with its cursor when the queue ends (end(), or its destruction), however
// it ended, before the queue's messages come up: its timer stops there, and
// nothing brings it back over a message box.
class QueueNotice {
public:
    explicit QueueNotice(int total) : m_total(total)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { show(); });
        if (gUpdateScriptNoticeMs <= 0)
            show();
        else
            m_timer.start(gUpdateScriptNoticeMs);
    }
    ~QueueNotice() { end(); }
    QueueNotice(const QueueNotice&) = delete;
    QueueNotice& operator=(const QueueNotice&) = delete;

    // The queue is at script `position` (counted from 1).
    void moveTo(int position)
    {
        m_position = position;
        if (m_shown)
            show();
    }
    void end()
    {
        m_timer.stop();
        m_ended = true;
        if (m_shown) {
            m_shown = false;
            Runtime::instance().showWaitNotice(QString());
        }
    }

private:
    void show()
    {
        if (m_ended)
            return;
        m_shown = true;
        Runtime::instance().showWaitNotice(kUpdateScriptsRunningNotice.arg(std::max(1, m_position)).arg(m_total));
    }

    QTimer m_timer;
    int m_total;
    int m_position = 0;
    bool m_shown = false;
    bool m_ended = false;
};

}  // namespace

void SetUpdateScriptNoticeMs(int ms)
{
    gUpdateScriptNoticeMs = ms;
}

void RunUpdateScripts()
{
    Runtime& rt = Runtime::instance();
    const QString path = ProgramPath(QStringLiteral("\\Load.dat"));
    QByteArray bytes;
    QString unread;
    switch (ReadFileWithin(path, kLoadFileMaxBytes, &bytes, &unread)) {
    case FileReadResult::Read:
        break;
    case FileReadResult::TooLarge:
    case FileReadResult::NotRegular:
        // Damaged: none of it runs, and it stays for whoever mends it.
        rt.message(kLoadFileDamagedMessage + unread, MB_ICONWARNING);
        return;
    case FileReadResult::Unreadable:
        // No Load.dat is an empty queue. One that is there but cannot be
        // read (a folder, no right to read it) is no empty queue: it is
        // kept as it is, its scripts for the start after it was mended.
        if (!NothingAtPath(path))
            rt.message(kLoadFileUnreadableMessage + unread, MB_ICONWARNING);
        return;
    }
    // An empty file is an empty queue; any other that is not XML is damaged
    // as a file past its size is: a queue dropped without a word would
    // lose its scripts unseen.
    if (bytes.trimmed().isEmpty())
        return;
    QDomDocument doc;
    if (!ParseXmlBytes(bytes, doc)) {
        rt.message(kLoadFileDamagedMessage + kLoadFileNotXmlReason, MB_ICONWARNING);
        return;
    }
    const QDomElement root = doc.documentElement();
    if (root.firstChildElement().isNull())
        return;
    int total = 0;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        ++total;

    // Before any script runs, the queue must take a rewrite: one whose
    // removals cannot be recorded would run its scripts again.
    QueueOutcome outcome;
    if (!SaveXmlFile(path, doc, &outcome.notSaved)) {
        rt.message(kLoadFileNotSavedMessage + outcome.notSaved, MB_ICONWARNING);
        return;
    }
    // The queue runs on a worker, each script's session opened and closed
    // there, while the windows go on painting; one that takes longer than a
    // moment says which script it is at. The program's own connection holds
    // no transaction meanwhile (an embedded database's write lock is the
    // queue's).
    QEventLoop loop;
    QueueNotice notice(total);
    const QString connectionString = gConnection.connectionString();
    WorkerThread worker([&] {
        runQueue(path, doc, connectionString,
                 [&](int at) {
                     QMetaObject::invokeMethod(&loop, [&notice, at] { notice.moveTo(at); }, Qt::QueuedConnection);
                 },
                 &outcome);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.wait();
    notice.end();
    // Spoken only now: every transaction has ended.
    if (!outcome.failures.isEmpty())
        rt.message(kUpdateScriptFailedMessage + outcome.failures.join(QStringLiteral("\r\n")), MB_ICONWARNING);
    if (!outcome.kept.isEmpty())
        rt.message(kUpdateScriptsKeptMessage + outcome.kept, MB_ICONWARNING);
    if (!outcome.notSaved.isEmpty())
        rt.message(kLoadFileNotSavedMessage + outcome.notSaved, MB_ICONWARNING);
}
