#pragma once
// The connection, recordset and command objects over Qt SQL.
//
// One code path for SQLite (the embedded database of a local server) and
// PostgreSQL (the multi-user server). Values always travel as bound
// parameters: every statement takes its values in a QVariantList whose
// entries replace the "?" placeholders in order. A null QVariant binds NULL.
//
// Objects are handles: copying one shares the underlying instance, as the
// program's globals expect.

#include "platform/data/ConnectionString.h"
#include "platform/text/Decimal.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class RowStore;
class SqlDialect;

// What a failed statement met. A Conflict (a deadlock, a serialization
// failure, an embedded database found busy without a wait) may pass when
// the transaction runs again; ConnectionLost means the session is gone.
// OutcomeUnknown is a COMMIT whose reply went with the session while the
// server could not say afterwards whether the transaction committed: the
// work may be stored, and must not simply be done again. LockTimeout: the
// statement waited on rows another session holds for as long as the
// server lets a desk wait (ServerWaits::lockWaitMs), or on other sessions
// (their locks, an embedded database's write lock) for as long as its
// write may (ServerWaits::writeWaitMs), and gave up.
enum class FailureKind { None, Other, Conflict, ConnectionLost, OutcomeUnknown, LockTimeout };

// What the user reads when the server cannot be reached, and when a
// transaction went with a lost session (its work undone by the server).
inline const QString kServerUnreachableMessage = QStringLiteral("连接服务器失败!重检查服务是否启动!");
inline const QString kConnectionLostWorkMessage = QStringLiteral("与服务器的连接中断,本次操作没有保存,请重试!");

// What the user reads when a statement failed because the disk of the
// database (the embedded file's, or the server's) is full; the engine's
// own text follows as detail.
inline const QString kDiskFullMessage = QStringLiteral("磁盘空间不足,数据没有保存,请清理数据库所在的磁盘后重试!");

// What the user reads when a statement waited too long on rows another desk
// is changing: inside a transaction (its work undone), and outside one (a
// read); the server's text follows as detail.
inline const QString kOtherDeskChangingMessage =
    QStringLiteral("其他用户正在修改相同的数据，本次没有保存，请稍后重试！");
inline const QString kOtherDeskHoldsDataMessage = QStringLiteral("其他用户正在修改相同的数据，请稍后重试！");

// What the user reads when the server is older than the program can use
// (a failed open says it in its error text); version is the server's.
inline const QString kServerTooOldMessage =
    QStringLiteral("数据库服务器的版本是PostgreSQL %1，本程序需要PostgreSQL 13或更新的版本，请升级数据库服务器！");
inline QString ServerTooOldMessage(const QString& version) { return kServerTooOldMessage.arg(version); }
inline bool IsServerTooOldMessage(const QString& text)
{
    return text.startsWith(kServerTooOldMessage.section(QLatin1Char('%'), 0, 0));
}

// What a session that cannot have the server's bounds (ServerWaits) fails
// to open with: the server's text, or the bound it holds instead, follows
// as detail.
inline const QString kSessionSettingsRefusedMessage = QStringLiteral(
    "数据库服务器没有接受本程序的会话设置，经连接池（PgBouncer）连接时须用会话模式（pool_mode = session）！");

// What a session fails to open with when the server lets it only read
// (default_transaction_read_only of the database, the login or the server,
// or a standby): the setting follows as detail. A write that meets a
// server that has turned read-only since says kReadOnlyNotSavedMessage,
// with the server's words.
inline const QString kDatabaseReadOnlyMessage = QStringLiteral(
    "数据库服务器上的数据库是只读的，本程序无法保存数据，请联系管理员把数据库改为可以写入后再登录！");
inline const QString kReadOnlyNotSavedMessage = QStringLiteral("数据库是只读的，本次没有保存，请联系管理员！");

// What a session fails to open with when a pooler in front of the server
// ends it as soon as a transaction begins (PgBouncer's statement pooling):
// the program's writes are transactions. The pooler's words follow as
// detail.
inline const QString kStatementPoolingMessage = QStringLiteral(
    "数据库连接池（PgBouncer）按语句分配服务器会话（pool_mode = statement），本程序的事务无法进行，"
    "请把连接池改为会话模式（pool_mode = session）或事务模式（pool_mode = transaction）！");

// What a session fails to open with when the server, or a pooler in front
// of it whose server sessions are all taken, has not let it in within a
// write's bound (ServerWaits::writeWaitMs; %1 seconds).
inline const QString kServerBusyMessage = QStringLiteral(
    "数据库服务器在%1秒内没有接受本程序的连接（经连接池（PgBouncer）连接时，可能是连接池的服务器会话已全部占用），"
    "请稍后重试！");
inline QString ServerBusyMessage(int seconds) { return kServerBusyMessage.arg(seconds); }

// What a write says when the server, or a pooler in front of it whose
// server sessions are all taken, has not begun it within its bound
// (ServerWaits::writeWaitMs; %1 seconds): nothing of it was stored.
inline const QString kServerSessionsTakenMessage = QStringLiteral(
    "数据库服务器在%1秒内没有开始本次操作（经连接池（PgBouncer）连接时，可能是连接池的服务器会话已全部占用），"
    "本次没有保存，请稍后重试！");
inline QString ServerSessionsTakenMessage(int seconds) { return kServerSessionsTakenMessage.arg(seconds); }

// True when a failed open's text is one of the data layer's own messages
// above (the disk full, the server too old, settings refused, statement
// pooling, a server that did not let the session in), which says what is
// wrong and what to do on its own; any other text is the server's reason
// for a connection refused or lost.
bool OpenFailureSaysWhy(const QString& text);

// What the user reads when the reply to a COMMIT was lost and the server
// could not say what became of the transaction; toCheck names what to look
// at ("单据 CG20260101001"), an empty text the data in general.
QString OutcomeUnknownMessage(const QString& toCheck = QString());

// How long the data layer waits on a PostgreSQL server that went silent or
// away. A session finds a dead peer (a pulled cable, a server host that
// died) by TCP keepalives (a probe after keepaliveIdleS silent seconds, then
// every keepaliveIntervalS, keepaliveCount unanswered ones end it) and by
// userTimeoutMs (data the server has not acknowledged for that long ends
// it): a statement waiting on such a server fails as a lost session within
// about a minute instead of waiting for good. A session that is gone is
// opened anew within reconnectWithinMs (each try bounded by
// connectTimeoutS); a transaction whose COMMIT lost its reply may show as
// still running on the server for up to outcomeWaitMs, while the old
// session is ended, before its outcome counts as unknown.
//
// The server's end of every session is bounded the same way, so that a
// desk that vanished or froze in the middle of a write holds no other desk
// for long: its unacknowledged replies for userTimeoutMs (the server's
// tcp_user_timeout), its transaction left idle for idleInTransactionMs
// (the server ends the session and rolls the work back), and a statement
// that waits on rows another session holds gives up after lockWaitMs. Those
// two hold for every transaction too, as the session had them when it
// opened, whichever server session runs it (behind a pooler that lends
// server sessions by transaction); a SET of them on the session reaches
// only the statements outside a transaction.
// The program never waits for a person inside a transaction: the longest
// pause between two of its statements, measured over every write of the
// test suites on both engines, is about half a second (the data generator
// under load; a window's write under a third of one), so 15 s leaves a
// slow or busy machine a wide margin. A wait on locks is bounded above
// that, so that the desks behind a frozen one wait for the server to end
// it and then save, rather than give up first. LongRunningWork lifts both
// bounds for the work that needs it (schema upgrades, generated data).
//
// A write (RunInTransaction) is bounded as a whole, on both engines: a lock
// wait bounds one lock, and a write may meet several, one after another, and
// run once more after a wait that ran out. From its start it may wait on
// other sessions (their locks on a server, the write lock of an embedded
// database another program holds) for writeWaitMs in all, its tries
// together; a statement still waiting then is given up (on a server it is
// cancelled; one that begins as the bound runs out has half a second) and
// the write fails as LockTimeout, in the user's words
// (kOtherDeskChangingMessage). Above idleInTransactionMs too, so that a
// write behind a frozen desk saves once the server has ended it. On the
// embedded database a statement that belongs to no write waits as long
// for the lock. Read when a write starts; LongRunningWork lifts it.
// A cancel that is not answered within cancelAnswerMs of its request being
// taken (or of connectTimeoutS, when it is not taken) is not waited for
// further (a pooler drops the cancel of a desk it has lent no server
// session, whose statement waits in its queue): the desk ends the session
// itself, and the write fails as LockTimeout with
// kServerSessionsTakenMessage when it had not begun, or as a lost session
// inside its transaction; the next statement opens a new session.
struct ServerWaits {
    int connectTimeoutS = 15;
    int keepaliveIdleS = 20;
    int keepaliveIntervalS = 10;
    int keepaliveCount = 4;
    int userTimeoutMs = 60000;
    int reconnectWithinMs = 3000;
    int outcomeWaitMs = 3000;
    int idleInTransactionMs = 15000;
    int lockWaitMs = 20000;
    int writeWaitMs = 30000;
    int cancelAnswerMs = 2000;
};
// The waits of sessions opened from now on, in every thread. The program
// keeps the defaults; tests set short ones (and put the old ones back).
void SetServerWaits(const ServerWaits& waits);
ServerWaits CurrentServerWaits();

// What a statement that waits on its database waits for.
enum class WaitCause {
    // A server's reply outside a write: a busy or distant server.
    Reply,
    // A server's reply inside a write, whose own statements take
    // milliseconds: the locks of another desk changing the same rows.
    OtherDesk,
    // The write lock of an embedded database that another connection (another
    // program on the same file) holds.
    DatabaseLock,
};
// What the observer is told of a wait: that it goes on (waiting true) or is
// over; what it waits for; and how much longer it may last at most before
// the write gives up (ms), or -1 when the program sets no bound of its own.
struct StatementWait {
    bool waiting = false;
    WaitCause cause = WaitCause::Reply;
    int boundMs = -1;
};

// Told when a statement of the calling thread has waited on its database
// for afterMs (a server's reply, or the write lock of an embedded database
// another program holds), and when the wait is over. A write's waits are
// told as one: the first that lasts, its end as the write ends (its tries
// together). Called on the thread that set it, for statements of that
// thread only, so that the user interface can show that it waits (a busy
// cursor, a notice) while it cannot handle events. Null clears it.
using StatementWaitObserver = std::function<void(const StatementWait& wait)>;
void SetStatementWaitObserver(StatementWaitObserver observer, int afterMs = 700);

// message, followed by the server's own words after an empty line when
// there are any.
QString WithServerDetail(const QString& message, const QString& detail);

// True when an engine's or its tools' text says the disk is full: SQLite's
// "database or disk is full", PostgreSQL's disk_full (SQLSTATE 53100, as
// the data layer's texts end in "(53100)") and the system's "No space left
// on device" (pg_dump, pg_restore). A failed statement on a full disk gets
// kDiskFullMessage with the engine's text as detail; so does a failed open.
bool IsDiskFullText(const QString& text);

// Creates the empty embedded database file of catalog (and DataBase/).
// Opening never creates it. False with the reason when the name is not a
// plain file name or the file cannot be made; true when it already exists.
bool CreateLocalDatabase(const QString& catalog, QString* error = nullptr);

// Creates the database the connection string names: the embedded file, or
// on a PostgreSQL server the database (connecting to its "postgres"
// maintenance database with the same login); one that exists already counts
// as made. DropDatabase removes it again
// (on PostgreSQL also when sessions are still connected to it).
bool CreateDatabase(const QString& connectionString, QString* error = nullptr);
bool DropDatabase(const QString& connectionString, QString* error = nullptr);

// A field value as text: NULL gives "", a whole number its digits, any other
// number as NumberToText gives it (at most 13 significant digits), a date-time
// "yyyy-MM-dd HH:mm:ss" (a date alone at 00:00:00), bytes as UTF-8 text.
QString VariantToText(const QVariant& value);

class ConnectionObject {
public:
    ConnectionObject();  // created, not open
    ~ConnectionObject();
    ConnectionObject(const ConnectionObject&);
    ConnectionObject& operator=(const ConnectionObject&);

    // Opens the database the connection string names. A local server opens
    // <program dir>/DataBase/<Initial Catalog>.db (SQLite, WAL, another
    // connection's write lock waited for as ServerWaits::writeWaitMs says,
    // foreign keys on, GETDATE() registered); the file must exist
    // (CreateLocalDatabase makes it). Any other data source is a PostgreSQL
    // server: host[,port] or host:port, User ID / Password the login,
    // Initial Catalog the database. Closes first when open. False on failure
    // with the reason (the server's own text) in firstErrorText().
    // A connection is used on the thread that opened it; other threads open
    // their own (openForThisThread). Qt's own transaction calls are not to be
    // used on it: beginTrans and the others keep track of the transaction.
    //
    // A session the server ended (a restart, a restore, a network break) is
    // found by the statement that meets it, and a new one is opened with the
    // same settings (a few tries, short waits); session settings made with
    // SET or PRAGMA go with the old one. Outside a transaction that statement
    // then runs once more. Inside one the work is gone with the session:
    // that statement, every later one and the COMMIT fail with
    // kConnectionLostWorkMessage (lastFailure() and transactionFailure() say
    // ConnectionLost), the rollback succeeds, and the next transaction runs
    // on the new session. While no session can be opened, statements fail
    // with kServerUnreachableMessage and the server's text as detail.
    // A session that breaks while COMMIT waits for its reply is the one case
    // where the work may be stored all the same: commitTrans then asks the
    // server on a new session what became of the transaction (see there).
    bool open(const QString& connectionString);
    // True from a successful open() to close(), also while a lost session
    // waits to be opened anew.
    bool isOpen() const;
    void close();

    // Runs one statement with bound values. False on failure (firstErrorText()).
    bool execute(const QString& sql, const QVariantList& params = {}, qint64* recordsAffected = nullptr);

    // Transactions are not nested. On SQLite a transaction takes the write
    // lock at once (BEGIN IMMEDIATE). A COMMIT that fails, or that the server
    // turned into a rollback (PostgreSQL after any failed statement), returns
    // false with the transaction ended. beginTrans inside a transaction and
    // commit / rollback outside one return false.
    // When the session goes while COMMIT waits for its reply (PostgreSQL),
    // the outcome is not guessed: commitTrans learned the transaction's id
    // before the COMMIT, opens a new session and asks the server about it.
    // Committed: true, as if the reply had come. Rolled back: false with
    // kConnectionLostWorkMessage (ConnectionLost). The server cannot say
    // (unreachable, no answer, still running after the wait): false with
    // OutcomeUnknownMessage() and the server's text as detail
    // (OutcomeUnknown). A transaction that changed nothing has nothing to
    // lose and counts as committed.
    bool beginTrans();
    bool commitTrans();
    bool rollbackTrans();
    bool inTransaction() const;

    // Runs fn under a savepoint when a transaction is open, so that a failing
    // statement inside it does not abort the caller's transaction on
    // PostgreSQL; outside a transaction it just runs fn. Returns fn's result;
    // on false the savepoint is rolled back.
    bool tolerant(const std::function<bool()>& fn);

    // The text of the latest error, empty when the latest call succeeded.
    QString firstErrorText() const;
    void setErrorText(const QString& text);
    // What the latest failed statement met (None after a success).
    FailureKind lastFailure() const;
    // What the first failure of the latest transaction met, one undone by a
    // savepoint aside: on PostgreSQL the failure that aborted it;
    // ConnectionLost whenever the session went with it. None when it met
    // none; kept after the transaction ends, until the next begins.
    FailureKind transactionFailure() const;

    // What differs between the engines is asked of the dialect. Which
    // engine it is matters only to the schema in database/.
    const SqlDialect& dialect() const;
    bool isSqlite() const;
    bool isPostgres() const;
    // The Qt connection (unique name per connection); for Qt classes that
    // want one. Statements should go through execute() and the recordset so
    // that values bind as the dialect says and errors land in firstErrorText().
    // A new session gets a new Qt connection: ask again, keep none.
    QSqlDatabase database() const;
    QString connectionName() const;
    // The string the connection was opened with. It holds the password:
    // never show, log or hand it on.
    QString connectionString() const;

    // A new connection to the same database, opened on and owned by the
    // calling thread (Qt SQL connections belong to one thread). Check
    // isOpen() of the result; its firstErrorText() says why it is not.
    // The connection is closed and removed when its last handle goes.
    ConnectionObject openForThisThread() const;

    // True when both handles share one instance.
    bool sameInstance(const ConnectionObject& other) const;

    struct Impl;
    std::shared_ptr<Impl> impl() const { return d; }

private:
    std::shared_ptr<Impl> d;
};

// Lifts the server's bounds on a transaction left idle and on a wait for
// locks (ServerWaits) from the session of connection while it lives, and
// the bound of a write (writeWaitMs) from the writes run on it meanwhile, for
// work that legitimately pauses or waits long: a schema upgrade that must
// wait for the desks' transactions, a generated database. The bounds come
// back when it goes; a session opened anew in between has them lifted too.
// Made and ended outside a transaction.
class LongRunningWork {
public:
    explicit LongRunningWork(ConnectionObject& connection);
    ~LongRunningWork();
    LongRunningWork(const LongRunningWork&) = delete;
    LongRunningWork& operator=(const LongRunningWork&) = delete;

private:
    ConnectionObject m_connection;
};

// A static client-side recordset: Open reads every row into memory.
class RecordsetObject {
public:
    RecordsetObject();
    ~RecordsetObject();
    RecordsetObject(const RecordsetObject&);
    RecordsetObject& operator=(const RecordsetObject&);

    void setActiveConnection(const ConnectionObject& connection);
    ConnectionObject activeConnection() const;

    // Closes first when open. False on failure; the connection's
    // firstErrorText() says why.
    bool open(const QString& sql, const QVariantList& params = {});
    void close();
    int state() const;  // 0 closed, 1 open

    bool bof() const;
    bool eof() const;
    bool hasRow() const { return !bof() && !eof(); }
    // Moving away from a row being edited writes it first (update()). A
    // move returns false when that write failed: the edit is dropped and
    // the reason is in the connection's firstErrorText(); the move itself
    // happens either way.
    bool moveFirst();
    bool moveNext();
    bool movePrevious();
    bool moveLast();
    int recordCount() const;
    int absolutePosition() const;  // 0-based row index, -1 when none
    bool setAbsolutePosition(int row);  // as the moves

    int fieldCount() const;
    QString fieldName(int index) const;
    int fieldIndex(const QString& name) const;  // -1 when absent

    // Field values of the current row; a name is matched with letter case
    // first, then without (PostgreSQL folds unquoted aliases to lower case).
    // NULL, an unknown field and no current row give an invalid QVariant.
    // Values keep the engine's types (SQLite: qlonglong, double, QString;
    // PostgreSQL: int, double for NUMERIC, QDateTime for timestamps).
    QVariant value(const QString& name) const;
    QVariant value(int index) const;
    // A field of the current row as an exact decimal, the way money is read:
    // a NUMERIC as the server wrote it, a double (SQLite's REAL) by its
    // shortest decimal that reads back as it (0.35 is 0.35), whole numbers
    // and decimal texts exactly. None for NULL and what is no number.
    std::optional<Decimal> decimal(int index) const;
    // The value as VariantToText gives it (NULL gives "").
    QString text(const QString& name) const;
    QString text(int index) const;
    void setValue(const QString& name, const QVariant& value);

    // Row by row editing of a recordset over one table ("SELECT ... FROM
    // table ..."): addNew starts a new row, setValue fills it (or changes the
    // current row), update writes the changed fields (INSERT, taking back
    // the new ID; or UPDATE ... WHERE ID=? for an existing row, which needs
    // the ID field in the recordset). False with firstErrorText() set; the
    // edit ends either way. While a row is being edited, value() reads the
    // edited values, and moving to another row writes them first. addNew
    // likewise writes a row being edited first and returns false when that
    // failed (or the recordset is not open); the new row starts either way.
    bool addNew();
    bool update();

    // All rows as values (for reports); made from the row store when first
    // asked after a change.
    const std::vector<QVariantList>& rows() const;
    // The rows as read, for grids: shared, never changed in place (the
    // recordset copies them before it changes a row a holder still has).
    std::shared_ptr<const RowStore> rowStore() const;
    QStringList fieldNames() const;

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

// How an input value is converted before it is bound: Integer to a whole
// number, Money to a number with four decimals, Text to its text.
enum class ParamType { Integer, Money, Text };
enum class ParamDirection { Input, Output, InputOutput, ReturnValue };
// A statement with "?" placeholders, or a registered stored procedure.
enum class CommandType { Text, StoredProcedure };

class CommandObject {
public:
    CommandObject();
    ~CommandObject();
    CommandObject(const CommandObject&);
    CommandObject& operator=(const CommandObject&);

    void setActiveConnection(const ConnectionObject& connection);
    void setCommandText(const QString& text);
    void setCommandType(CommandType type);

    void appendParameter(const QString& name, ParamType type, ParamDirection direction,
                         const QVariant& value = QVariant());
    QVariant parameterValue(const QString& name) const;
    QVariant parameterValue(int index) const;
    void setParameterValue(const QString& name, const QVariant& value);
    int parameterCount() const;

    // A stored procedure runs our registered implementation inside the
    // caller's transaction (its own when none is open, committed on success
    // and rolled back on failure); a text command runs with its input
    // parameters bound in order. Inputs are converted to their parameter
    // type first. The procedure runs through RunProcedure. After a successful call the procedure's outputs
    // (RETURN included) are read with parameterValue; a failed call hands
    // back nothing and returns false, with the reason in the connection's
    // firstErrorText().
    bool execute();

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

// Runs a script of SQL from outside the program (a queued start-up script),
// split and judged by the engine that runs it, never by a reader of our own:
// as the engine's parser reads it, each statement run before the next. A
// line holding only GO also ends a statement, where the text before it,
// ended by ";", would end one to the engine (SqlDialect::endsStatement); a
// GO line inside a quote, a comment or a body is text like any other.
// The script runs once or not at all. It is judged whole before any of it
// runs (SqlDialect::judgeScript): a statement that would end, begin or step
// inside the transaction it runs in (kScriptControlsTransactionMessage),
// on SQLite one that attaches or detaches a database file
// (kScriptAttachesMessage) or sets what the whole process shares
// (kScriptSetsProcessMessage), psql's own input (a backslash command,
// kScriptPsqlCommandMessage; COPY from or to psql, kScriptPsqlCopyMessage),
// a NUL character (kScriptHoldsNulMessage) or a statement the engine cannot
// read (its syntax error) fail it with nothing of it run. Otherwise it runs
// once, and is false at the first statement that fails, with the reason in
// firstErrorText(); no statement runs a second time.
// The script stands or falls whole, in the caller's transaction when one is
// open (a failing script is undone by a savepoint, and the caller's
// transaction goes on as it was), else in a transaction of its own that
// commits when it ran.
// A refused statement is named by its first line of SQL, and when it goes
// on past that line, by "…" and its kind (ScriptJudgement::kind).
// A script from outside reaches whatever it is run on: run it on a
// connection of its own, readied for each script (ReadyScriptSession) and
// ended with CloseScriptSession, so that nothing it sets, prepares,
// attaches, listens to or makes temporary stays in the program's session
// or reaches another script.
bool RunSqlScript(ConnectionObject& connection, const QString& script);
// Closes a connection that ran scripts from outside (outside a transaction),
// first dropping on the server what the session holds of its own
// (SqlDialect::discardSessionStatement): a session opened after it, even
// one a pooler hands on, starts without any of it.
void CloseScriptSession(ConnectionObject& connection);
// Readies connection for the next script from outside: a session that ran
// one is emptied on the server where the engine can do that at once
// (SqlDialect::emptySessionStatement), so that nothing of that script
// reaches the next and the next starts from the program's own set-up, as
// on a session just opened; otherwise it is closed (CloseScriptSession).
// A closed connection is opened from connectionString. False with the
// reason in firstErrorText() when no session could be had. Outside a
// transaction.
bool ReadyScriptSession(ConnectionObject& connection, const QString& connectionString);
// Whether the transaction open on connection refuses every write before
// one is tried (SqlDialect::writesRefusedQuery: a read-only database,
// login or server); nullopt with the reason in firstErrorText() when it
// could not be asked.
std::optional<bool> WritesRefused(ConnectionObject& connection);
inline const QString kScriptControlsTransactionMessage =
    QStringLiteral("脚本不能自行开始或结束事务（%1），整个脚本未执行");
inline const QString kScriptAttachesMessage =
    QStringLiteral("脚本不能附加或分离其他数据库文件（%1），整个脚本未执行");
inline const QString kScriptSetsProcessMessage =
    QStringLiteral("脚本不能更改作用于整个程序的设置（%1），整个脚本未执行");
inline const QString kScriptHoldsNulMessage = QStringLiteral("脚本中含有空字符（NUL），整个脚本未执行");
// %1 the line's number in the script, %2 its text.
inline const QString kScriptPsqlCommandMessage =
    QStringLiteral("脚本第%1行（%2）是psql的命令，不是SQL语句：本程序只执行SQL语句，不执行psql的命令，整个脚本未执行");
// %1 the line's number, %2 its text, %3 which way the data would pass
// (kScriptCopyFromClient, kScriptCopyToClient).
inline const QString kScriptPsqlCopyMessage = QStringLiteral(
    "脚本第%1行（%2）要经由psql传送数据（%3），不是本程序能执行的SQL语句：本程序只执行SQL语句，"
    "不执行psql的命令，整个脚本未执行");
inline const QString kScriptCopyFromClient = QStringLiteral("COPY … FROM stdin");
inline const QString kScriptCopyToClient = QStringLiteral("COPY … TO STDOUT");
// A refusal met only as the script ran (a procedure that would commit): %1
// the engine's words.
inline const QString kScriptEndedTransactionMessage =
    QStringLiteral("脚本不能自行开始或结束事务，已执行的语句都已撤销：%1");

// The first line of sql that holds more than blanks and comments, without
// the comments before it, trimmed: how a script or a statement is named to
// the user. It names; it judges nothing.
QString FirstSqlLine(const QString& sql);
