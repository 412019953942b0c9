#pragma once
// Everything that differs between the engines, one class per engine, as a
// database driver would be.
//
// All SQL is written once for both engines; what cannot be written the same
// way (column types, row locks, the current time, date formatting, day
// differences, case-insensitive matching, how a date binds) is asked of the
// connection's dialect: connection.dialect().forUpdate() and so on. The
// expression helpers return SQL text around the expression they are given
// (a column or a "?"), never values. The dialect also opens and sets up a
// connection, starts transactions, tells how a transaction ended, and
// creates and drops databases: the connection, recordset and command code
// asks it and never tests which engine it runs on.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class QSqlDatabase;
class RowStore;
struct ConnectionSettings;
enum class FailureKind;

// Column kinds of the schema.
enum class ColType {
    Identity,  // the ID column: INTEGER PRIMARY KEY AUTOINCREMENT / identity
    Text,      // short text
    LongText,  // unbounded text
    Money,     // money and quantities: REAL / NUMERIC(19,4)
    Int,       // numbers, flags and states (never boolean)
    DateTime,  // 'yyyy-MM-dd HH:mm:ss' text / timestamp
    Blob       // BLOB / bytea
};

// What the engine makes of a script from outside before any of it runs
// (SqlDialect::judgeScript). Every verdict but Runs means that nothing of
// the script ran.
struct ScriptJudgement {
    enum class Verdict {
        Runs,
        // A statement would begin, end or step inside the transaction the
        // script runs in (BEGIN, COMMIT, SAVEPOINT, ROLLBACK TO, ...).
        ControlsTransaction,
        // SQLite: ATTACH or DETACH, which reach other database files.
        AttachesFile,
        // SQLite: a PRAGMA that sets what the whole process shares (its heap
        // limits, its folders for temporary and data files), not only the
        // script's session.
        SetsProcess,
        // A command of psql (a backslash outside every quote and comment):
        // the engine's input is SQL.
        PsqlCommand,
        // COPY from or to psql (FROM stdin, TO stdout): its data would pass
        // through psql.
        PsqlCopy,
        // The engine cannot read it (a syntax error) or could not be asked;
        // error holds its words.
        Fails,
    };
    Verdict verdict = Verdict::Runs;
    // Where in the script (a character index): the refused statement's
    // start, the backslash, the COPY.
    qsizetype at = -1;
    QString statement;  // the refused statement, as the engine cut it
    // What the refused statement is, as the user reads it beside its first
    // line ("PREPARE TRANSACTION", "COPY … TO STDOUT"); empty where the
    // engine does not say.
    QString kind;
    QString error;
};

class SqlDialect {
public:
    virtual ~SqlDialect() = default;

    static const SqlDialect& sqlite();
    static const SqlDialect& postgres();
    // The engine of a connection string: a local server is the embedded
    // database (SQLite), any other data source a PostgreSQL server.
    static const SqlDialect& forSettings(const ConnectionSettings& settings);

    // --- Connections and transactions

    // Adds the Qt connection `connectionName`, opens the database the
    // settings name and sets it up for the program (SQLite: the file must
    // exist, WAL, busy timeout, foreign keys, GETDATE(); PostgreSQL: the
    // session's settings, the server's bounds among them, read back as the
    // server holds them). False with the reason (the server's own text)
    // in *error; the Qt connection is removed again then.
    virtual bool openConnection(const ConnectionSettings& settings, const QString& connectionName,
                                QString* error) const = 0;

    // The statement that starts a transaction. SQLite takes the write lock
    // at once (BEGIN IMMEDIATE), so that two writers never both read and
    // then collide at their first write. On a server it also sets the
    // server's bounds on what the transaction may hold (ServerWaits), or
    // lifts them when bounded is false (LongRunningWork): a pooler in front
    // of the server may run the transaction on a server session other than
    // the one the desk set up as it opened.
    virtual QString beginTransaction(bool bounded) const = 0;

    // True when a failed statement aborts the open transaction: every later
    // statement fails and COMMIT rolls back (PostgreSQL).
    virtual bool failedStatementAbortsTransaction() const = 0;

    // What became of the open transaction just before COMMIT.
    enum class TransactionState {
        Open,           // committing it may work
        EndedByServer,  // the server rolled it back on its own (SQLite after disk full, I/O)
        Aborted,        // a statement failed; COMMIT would roll it back (PostgreSQL)
    };
    virtual TransactionState transactionState(const QSqlDatabase& db) const = 0;

    // True when a COMMIT that failed leaves the transaction open, to be
    // rolled back (SQLite: a busy database, a deferred constraint).
    virtual bool failedCommitKeepsTransaction() const = 0;

    // What kind of failure the statement that just failed on db met, its
    // text being errorText: a clash with another session (a deadlock, a
    // serialization failure, a database still busy after the timeout),
    // which running the whole transaction again may get past; a connection
    // that is gone; or anything else.
    virtual FailureKind classifyFailure(const QSqlDatabase& db, const QString& errorText) const = 0;

    // True when that statement failed because the disk of the database is
    // full (IsDiskFullText by default).
    virtual bool diskFull(const QSqlDatabase& db, const QString& errorText) const;

    // True when that statement failed because the server lets the session
    // only read (a database or login set read-only, a standby).
    virtual bool readOnlyRefusal(const QString& errorText) const
    {
        Q_UNUSED(errorText);
        return false;
    }

    // A session can break after the server has a COMMIT and before its reply
    // arrives: the transaction may have committed or not. The statement that
    // gives, just before its COMMIT, the open transaction's id (first
    // column, as text; NULL when it changed nothing) and the server's own
    // number of the session that runs it (second column: behind a pooler
    // not always the one the desk opened); empty on an engine whose replies
    // cannot be lost (an embedded database): there is nothing to resolve.
    virtual QString transactionIdQuery() const { return QString(); }
    // What became of a transaction, as the server tells it.
    enum class TransactionOutcome { Committed, RolledBack, Running, Unknown };
    // The statement that asks, with the id bound, what became of that
    // transaction (one column, read by transactionOutcome).
    virtual QString transactionOutcomeQuery() const { return QString(); }
    virtual TransactionOutcome transactionOutcome(const QVariant& answer) const
    {
        Q_UNUSED(answer);
        return TransactionOutcome::Unknown;
    }

    // The server's own number of the session of db (its backend process),
    // read as it opens; invalid on an engine without sessions. Behind a
    // pooler that hands out server sessions by transaction, later
    // transactions may run on others (transactionIdQuery names theirs).
    virtual QVariant sessionId(const QSqlDatabase& db) const
    {
        Q_UNUSED(db);
        return QVariant();
    }
    // The statement that ends the session of that number (first value, as
    // transactionIdQuery read it), when it still runs the transaction of
    // that id (second value): a session the desk lost while it committed,
    // which the server has not yet found gone. Empty where there is nothing
    // to end.
    virtual QString endLostSessionQuery() const { return QString(); }

    // The statements that lift the server's bounds on idle transactions and
    // lock waits from a session (on), and that put them back (off).
    virtual QStringList longWorkStatements(bool on) const
    {
        Q_UNUSED(on);
        return {};
    }

    // True when the engine's library already knows that the session of the
    // Qt connection of that name is gone (a server without it), so that no
    // statement need be tried. Asks nothing of the server; asked before every
    // statement. An embedded database has no session to lose.
    virtual bool sessionGone(const QString& connectionName) const
    {
        Q_UNUSED(connectionName);
        return false;
    }

    // What the engine makes of a script of SQL from outside the program (a
    // queued start-up script) before any of it runs, asked on db's session
    // inside its open transaction, which it leaves as it was. The engine
    // reads the script, never a reader of ours: SQLite's parser prepares
    // each statement without running it (its authorizer refusing
    // transaction control, ATTACH and DETACH, and a PRAGMA that sets what
    // the whole process shares), on a connection that is defensive while
    // the script is judged and runs; PostgreSQL's parser, as the library
    // libpg_query, splits it on the desk and refuses transaction
    // statements and COPY to or from the client by their nodes, asking
    // the server nothing (ScriptJudgement). The script holds no NUL
    // character (RunSqlScript refuses one).
    virtual ScriptJudgement judgeScript(const QSqlDatabase& db, const QString& script) const = 0;
    // Runs a script judged Runs on db's session inside its open transaction,
    // as the engine's own parser reads it, each statement run before the
    // next (it may need a table that one made). False at the first
    // statement failing, with the engine's text in *error; a statement the
    // engine refuses only as it runs (a procedure that would commit) fails
    // it with kScriptEndedTransactionMessage. What the script did is then
    // for the caller to undo (a savepoint or a rollback).
    virtual bool runScript(const QSqlDatabase& db, const QString& script, QString* error) const = 0;
    // Whether text, ended there by ";", ends a statement as the engine
    // reads it: outside every quote, comment and body. nullopt with the
    // engine's text in *error when it could not be asked.
    virtual std::optional<bool> endsStatement(const QSqlDatabase& db, const QString& text, QString* error) const = 0;

    // --- Databases

    // Creates the database the settings name (the embedded file; a database
    // on the server, through its maintenance database with the same login).
    // One that exists already counts as made.
    virtual bool createDatabase(const ConnectionSettings& settings, QString* error) const = 0;
    // Removes it again (on PostgreSQL also while sessions are connected).
    virtual bool dropDatabase(const ConnectionSettings& settings, QString* error) const = 0;

    // --- Backup, restore and shrink

    // Writes a full backup of the database the settings name into file (made
    // anew; the caller moves it into place). SQLite: a database file through
    // the online backup API; PostgreSQL: a pg_dump archive.
    virtual bool backupDatabase(const ConnectionSettings& settings, const QString& file, QString* error) const = 0;

    // Makes a new database beside the one the settings name from a file that
    // backupDatabase wrote, leaving that one alone; its name goes to
    // *stagedCatalog. A file that is missing, no backup or damaged fails,
    // and nothing is left behind; the error is the engine's or pg_restore's
    // text, and *unreadable (when asked) says whether the file itself could
    // not be read as a backup (no database or archive, cut short, damaged)
    // rather than the restore failing for another reason.
    virtual bool restoreToNewDatabase(const ConnectionSettings& settings, const QString& file,
                                      QString* stagedCatalog, QString* error, bool* unreadable = nullptr) const = 0;

    // Puts the staged database in the place of the one the settings name, in
    // one step: on failure that database is as it was and the staged one is
    // still there. Our own connections to it are closed first; on a server,
    // other sessions on it are ended. On success the staged one is gone.
    virtual bool replaceDatabase(const ConnectionSettings& settings, const QString& stagedCatalog,
                                 QString* error) const = 0;

    // The statement that gives the database's free space back; it runs
    // outside a transaction.
    virtual QString shrinkStatement() const = 0;

    // The statement that brings the planner's statistics up to date after
    // many rows came or went; it runs outside a transaction.
    virtual QString statisticsStatement() const = 0;

    // The settings every session of the program has once it is open, as
    // statements; a bare connection measured beside the program runs them
    // too.
    virtual QStringList sessionStatements() const { return {}; }

    // The statement that drops at once what a session holds of its own
    // (settings, role, temporary objects, prepared statements, cursors,
    // advisory locks, listening), run outside a transaction before a session
    // that ran scripts from outside is closed: the server ends a closed
    // session only after a moment, and a pooler may hand it on. Empty where
    // closing a session ends it at once (an embedded database).
    virtual QString discardSessionStatement() const { return QString(); }
    // Statements, as one text, that empty a session that ran a script from
    // outside so that the next starts on it as on a session just opened:
    // what discardSessionStatement drops, then every setting an opened
    // session is given (its driver's and sessionStatements). Run outside a
    // transaction, in one exchange with the server. Empty where a session
    // is closed and another opened instead (an embedded database, whose
    // sessions cost no more than that).
    virtual QString emptySessionStatement() const { return QString(); }
    // A query whose one value is 1 when a transaction just begun on the
    // session refuses every write, before any is tried (a server or
    // database that is read-only), else 0. Empty where the engine has no
    // such state (an embedded database refuses the transaction itself).
    virtual QString writesRefusedQuery() const { return QString(); }

    // Runs a statement with bound values (already as bindValue gives them)
    // and reads its column names and every row straight through the
    // engine's own library, when the dialect can do that faster than Qt
    // SQL: nullopt when it cannot for this statement (nothing was run);
    // otherwise whether it worked, with the engine's text in *error and the
    // number of rows a change statement changed in *changed when asked.
    virtual std::optional<bool> readRows(const QSqlDatabase& db, const QString& sql, const QVariantList& params,
                                         QStringList* names, RowStore* rows, QString* error,
                                         qint64* changed = nullptr) const;

    // The Qt connection of that name is about to close (on any thread):
    // whatever the dialect keeps for it goes first.
    virtual void closingConnection(const QString& connectionName) const { Q_UNUSED(connectionName); }

    // --- SQL text

    // "sqlite" or "postgres".
    virtual QString name() const = 0;

    // The column type (with the key clause for Identity).
    virtual QString columnType(ColType type) const = 0;

    // The largest figure a Money column keeps exactly at its four places
    // (MoneyColumns.h), as digits: beyond it a figure is refused, never
    // rounded in silence.
    virtual QString largestMoneyText() const = 0;
    // The words that name it to the user.
    virtual QString largestMoneyWords() const = 0;

    // Appended to a SELECT that locks the rows it reads: " FOR UPDATE" on
    // PostgreSQL, "" on SQLite (the transaction holds the write lock).
    virtual QString forUpdate() const = 0;

    // Appended to a SELECT that holds the rows it reads against a delete
    // (and a change of their key) while the transaction stores references
    // to them: " FOR KEY SHARE" on PostgreSQL, where it waits for a
    // forUpdate() lock and makes one wait, but not for writers that only
    // change other columns or hold the same lock; "" on SQLite.
    virtual QString forKeyShare() const = 0;

    // The text expression to ORDER BY for the order of its characters'
    // code points, whatever the column's collation: expr COLLATE "C" on
    // PostgreSQL; on SQLite expr itself (BINARY compares UTF-8 bytes).
    virtual QString codePointOrder(const QString& expr) const { return expr; }

    // A statement that holds a key (a whole number, bound) to the end of the
    // transaction, waiting while another transaction holds it: a lock on a
    // value rather than a row (a name not stored yet). Empty on SQLite,
    // where the transaction's write lock keeps every other writer out.
    virtual QString keyLockStatement() const { return QString(); }
    // The same for a list of keys bound as one text ("{k1,k2,...}"): one
    // statement that takes them one after the other, in the list's order.
    // Empty on SQLite.
    virtual QString keyListLockStatement() const { return QString(); }

    // A query of one row whose one column counts the tables of the bound
    // name (the first "?") in the database's own schema: 1 when it exists.
    virtual QString tableCountQuery() const = 0;

    // The server's local date and time as an expression.
    virtual QString now() const = 0;

    // Statements that create, once per database, the functions the
    // program's SQL calls: GETDATE() on PostgreSQL. None on SQLite, where
    // every connection registers GETDATE() as it opens. Each statement may
    // run again on a database that has the function.
    virtual QStringList serverFunctions() const = 0;

    // expr (a date-time column or parameter) as text in a Qt-style pattern
    // made of yyyy, yy, MM, dd, HH, mm, ss and literal characters, such as
    // "yyyy-MM-dd" or "yyMMdd".
    virtual QString formatDate(const QString& expr, const QString& pattern) const = 0;
    QString dateText(const QString& expr) const { return formatDate(expr, QStringLiteral("yyyy-MM-dd")); }
    QString dateTimeText(const QString& expr) const
    {
        return formatDate(expr, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    // expr converted to text.
    virtual QString toText(const QString& expr) const;

    // The number of day boundaries from `from` to `to` (negative when `to`
    // is earlier), as DATEDIFF(day, from, to) counts them.
    virtual QString dateDiffDays(const QString& from, const QString& to) const = 0;

    // A condition: expr matches the LIKE pattern without regard to case.
    virtual QString likeNoCase(const QString& expr, const QString& pattern) const = 0;

    // A condition: expr is one of the values the one-column subquery gives,
    // the subquery run once for the statement, the condition kept a filter
    // on the rows it tests (never made into a join). For a short list, such
    // as a user's grants: PostgreSQL tests a row against its values one by
    // one.
    virtual QString inSubquery(const QString& expr, const QString& subquery) const;

    // The value as it is bound to a parameter: dates and times as the
    // column stores them, bools as 0/1.
    virtual QVariant bindValue(const QVariant& value) const;

    // An identifier quoted for the server ("..." with inner quotes doubled).
    static QString quoteIdentifier(const QString& name);
};
