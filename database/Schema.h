#pragma once
// The database schema, defined once in code for both engines, as numbered
// upgrade steps.
//
// Every database records the version it has reached in the table
// schema_version; UpgradeSchema brings a new or older database up to the
// program's version in one transaction and refuses a newer one.
//
// Adding to the schema: append a step to the file of the subsystem that
// writes the tables (SchemaSystem.cpp, SchemaMasterData.cpp,
// SchemaDocuments.cpp, SchemaApproval.cpp, SchemaAssets.cpp), numbered one above the highest
// version of any file:
//
//     steps.push_back({3, {addTable(...), addColumn(...), addIndex(...),
//                          addView(...), addStatement(...)}});
//
// A change the data may not allow yet (a UNIQUE index over values that
// repeat) is preceded by addCheck, which refuses the upgrade with what the
// administrator has to put right first.
//
// A released step is never changed: a database that has it will not run it
// again. Change a table by a new step instead. A new subsystem file adds
// its function to the list in Schema.cpp. The schema tests compare an
// upgraded database with a new one on both engines.

#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"
#include "platform/data/SqlDialect.h"  // ColType

#include <functional>
#include <optional>
#include <vector>

struct ColumnDef {
    QString name;
    ColType type;
    bool unique = false;    // a UNIQUE index (every 编号 column gets one anyway)
    bool notNull = false;
    QString defaultSql;     // default expression, "" for none
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    // UNIQUE indexes over several columns (a row's key made of codes).
    std::vector<QStringList> uniqueKeys = {};
    // False for a table of copies (a backup holds the same 编号 many times).
    bool codeIsKey = true;
};

// One change of an upgrade step. Made by the functions below.
struct SchemaChange {
    enum class Kind { Table, Column, Index, DropIndex, View, Statement, Routine, Check };
    Kind kind = Kind::Statement;
    TableDef table = {};    // Table: the new table; Column: the table's name and the new column
    QStringList key = {};   // Index, DropIndex: its columns
    bool unique = false;    // Index
    QString name = {};      // View: its name
    QString sql = {};       // View: its SELECT; Statement: the statement
    QVariantList values = {};  // Statement: its bound values
    // Routine: work that a statement cannot say (engine-specific objects,
    // moving data); false with the reason in *error.
    std::function<bool(ConnectionObject&, QString* error)> routine = {};
    // Check: passed when the data allows the step's later changes,
    // otherwise refused with the words for the administrator, or failed.
    std::function<Check(ConnectionObject&)> check = {};
};

// A table; its 编号 column and the columns marked unique get a UNIQUE
// index, as do the uniqueKeys.
SchemaChange addTable(TableDef table);
// A column added to a table (NOT NULL only with a default; an identity
// cannot be added). 编号 and unique columns get a UNIQUE index.
SchemaChange addColumn(const QString& table, ColumnDef column);
// An index over columns of a table, named after them.
SchemaChange addIndex(const QString& table, const QStringList& columns, bool unique = false);
// The index addIndex made over those columns dropped, when a wider one
// takes its place.
SchemaChange dropIndex(const QString& table, const QStringList& columns);
// A view; a view of that name is replaced.
SchemaChange addView(const QString& name, const QString& select);
// A statement with bound values, such as the rows of a base list.
SchemaChange addStatement(const QString& sql, const QVariantList& values = {});
SchemaChange addRoutine(std::function<bool(ConnectionObject&, QString*)> routine);
// A look at the data before the step's later changes: its refusal, in the
// words the administrator reads (what to put right, and where), fails the
// upgrade as it stands, without the step's heading, and nothing is changed.
SchemaChange addCheck(std::function<Check(ConnectionObject&)> check);

// A column of the given name and type, nullable, without default.
ColumnDef col(const char* name, ColType type);

struct SchemaStep {
    int version;  // the version a database has after this step
    std::vector<SchemaChange> changes;
};

// The steps of each subsystem, in the order they were added.
void SystemSchemaSteps(std::vector<SchemaStep>& steps);
void MasterDataSchemaSteps(std::vector<SchemaStep>& steps);
void DocumentsSchemaSteps(std::vector<SchemaStep>& steps);
void ApprovalSchemaSteps(std::vector<SchemaStep>& steps);
void AssetsSchemaSteps(std::vector<SchemaStep>& steps);

// Every step of every subsystem, ordered by version (the subsystems in a
// fixed order within a version, so that a view finds the tables it reads).
const std::vector<SchemaStep>& SchemaSteps();

// The version the program makes: the highest version of its steps.
int CurrentSchemaVersion();

// The table that records the versions a database has reached, one row a
// version (version, applied).
extern const char* const kSchemaVersionTable;

// Every table of the program as its steps leave it.
const std::vector<TableDef>& SchemaTables();

// The table of that name, null when there is none.
const TableDef* FindTable(const QString& name);

// The version of the database: 0 when it has none of our tables, 1 when it
// has them but no version table (it was made before versions were
// recorded), else the highest recorded version. -1 on failure with the
// reason in *error.
int DatabaseSchemaVersion(ConnectionObject& connection, QString* error = nullptr);

struct SchemaUpgrade {
    enum class Outcome {
        Current,   // already at the version: nothing done
        Upgraded,  // steps from+1 .. to ran and were committed
        Newer,     // the database is newer than the program: nothing done
        Failed     // nothing done; error says why
    };
    Outcome outcome = Outcome::Failed;
    int from = 0;  // the database's version before
    int to = 0;    // the version asked for
    QString error;
    bool ok() const { return outcome == Outcome::Current || outcome == Outcome::Upgraded; }
};

// Brings the database up to version `to` (the program's by default) with
// the given steps, in one transaction of its own (the connection must not
// be in one), run again after a clash with another session
// (RunInTransaction): all the steps or none; an existing database then has
// its statistics refreshed. A database at `to` or newer is only read. The
// steps are a parameter so that tests can add a faulty one.
SchemaUpgrade UpgradeSchema(ConnectionObject& connection, int to = CurrentSchemaVersion(),
                            const std::vector<SchemaStep>& steps = SchemaSteps());

// Has the engine gather its statistics of every table anew (ANALYZE; on
// PostgreSQL VACUUM ANALYZE), so that its plans follow the rows a database
// holds: after its rows were made in bulk, restored or given new indexes.
// Runs outside a transaction. False with the reason in *error.
bool RefreshStatistics(ConnectionObject& connection, QString* error = nullptr);

// UpgradeSchema to the program's version; a newer database is a failure.
// False with the reason in *error.
bool CreateSchema(ConnectionObject& connection, QString* error = nullptr);

// The shape of the database as sorted lines, one for each table, column
// (with type, nullability, default), index and view of ours, read from the
// engine's catalogue (sqlite_master and pragmas; information_schema and
// pg_indexes). Two databases of the same schema describe alike. Empty with
// the reason in *error on failure.
QStringList DescribeSchema(ConnectionObject& connection, QString* error = nullptr);
