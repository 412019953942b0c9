#include "database/Schema.h"

#include "platform/data/Transaction.h"

#include <QCryptographicHash>

#include <algorithm>

// Our own bookkeeping among the business tables, which carry Chinese names:
// an English name keeps it apart from them and cannot clash with a business
// table added later.
const char* const kSchemaVersionTable = "schema_version";

namespace {

// The first version that has the version table; a database without it is
// at version 1.
constexpr int kVersionTableSince = 2;

// The key of PostgreSQL's advisory lock that serialises upgrades.
constexpr qint64 kUpgradeLockKey = 0x57617265626f6f6b;  // "Warebook"

// The name of an index over the columns of a table, within PostgreSQL's
// 63 bytes.
QString indexName(const QString& table, const QStringList& columns, bool unique)
{
    const QString prefix = unique ? QStringLiteral("ux") : QStringLiteral("ix");
    const QString name = QStringLiteral("%1_%2_%3").arg(prefix, table, columns.join(QLatin1Char('_')));
    if (name.toUtf8().size() <= 60)
        return name;
    const QByteArray h = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return prefix + QLatin1Char('_') + QString::fromLatin1(h);
}

QString columnSql(const ColumnDef& c, const SqlDialect& dialect)
{
    QString def = c.name + QLatin1Char(' ') + dialect.columnType(c.type);
    if (c.notNull)
        def += QStringLiteral(" NOT NULL");
    if (!c.defaultSql.isEmpty())
        def += QStringLiteral(" DEFAULT ") + c.defaultSql;
    return def;
}

// Runs the changes of a step. A step runs once, on a database that lacks
// what it adds: an object that is already there is a fault to report, not
// one to step over.
class Applier {
public:
    explicit Applier(ConnectionObject& connection) : m_db(connection) {}

    bool apply(const SchemaChange& change)
    {
        const SqlDialect& dialect = m_db.dialect();
        switch (change.kind) {
        case SchemaChange::Kind::Table: {
            QStringList defs;
            for (const ColumnDef& c : change.table.columns)
                defs << columnSql(c, dialect);
            if (!run(QStringLiteral("CREATE TABLE %1 (%2)")
                         .arg(change.table.name, defs.join(QStringLiteral(", ")))))
                return false;
            for (const ColumnDef& c : change.table.columns)
                if (c.unique && !index(change.table.name, {c.name}, true))
                    return false;
            for (const QStringList& key : change.table.uniqueKeys)
                if (!index(change.table.name, key, true))
                    return false;
            return true;
        }
        case SchemaChange::Kind::Column: {
            const ColumnDef& c = change.table.columns.front();
            return run(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(change.table.name, columnSql(c, dialect)))
                && (!c.unique || index(change.table.name, {c.name}, true));
        }
        case SchemaChange::Kind::Index:
            return index(change.table.name, change.key, change.unique);
        case SchemaChange::Kind::DropIndex:
            return run(QStringLiteral("DROP INDEX %1").arg(indexName(change.table.name, change.key, false)));
        case SchemaChange::Kind::View:
            return run(QStringLiteral("DROP VIEW IF EXISTS %1").arg(change.name))
                && run(QStringLiteral("CREATE VIEW %1 AS %2").arg(change.name, change.sql));
        case SchemaChange::Kind::Statement:
            return run(change.sql, change.values);
        case SchemaChange::Kind::Routine: {
            QString why;
            if (change.routine(m_db, &why))
                return true;
            m_error = why.isEmpty() ? m_db.firstErrorText() : why;
            return false;
        }
        case SchemaChange::Kind::Check: {
            const Check check = change.check(m_db);
            m_refused = check.isRefused();
            m_error = check.words();
            return check.hasPassed();
        }
        }
        return false;
    }

    QString error() const { return m_error; }
    // The last change failed as a check's refusal, its words the whole message.
    bool refused() const { return m_refused; }

private:
    bool run(const QString& sql, const QVariantList& values = {})
    {
        if (m_db.execute(sql, values))
            return true;
        m_error = m_db.firstErrorText();
        return false;
    }

    bool index(const QString& table, const QStringList& columns, bool unique)
    {
        return run(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                       .arg(unique ? QStringLiteral("UNIQUE ") : QString(), indexName(table, columns, unique), table,
                            columns.join(QStringLiteral(", "))));
    }

    ConnectionObject& m_db;
    QString m_error;
    bool m_refused = false;
};

std::vector<SchemaStep> collectSteps()
{
    std::vector<SchemaStep> steps;
    // Within a version the subsystems come in this order: a later one may
    // read the tables of an earlier one.
    SystemSchemaSteps(steps);
    MasterDataSchemaSteps(steps);
    DocumentsSchemaSteps(steps);
    ApprovalSchemaSteps(steps);
    AssetsSchemaSteps(steps);
    std::stable_sort(steps.begin(), steps.end(),
                     [](const SchemaStep& a, const SchemaStep& b) { return a.version < b.version; });
    return steps;
}

std::vector<TableDef> foldTables()
{
    std::vector<TableDef> tables;
    for (const SchemaStep& step : SchemaSteps())
        for (const SchemaChange& change : step.changes) {
            if (change.kind == SchemaChange::Kind::Table) {
                tables.push_back(change.table);
            } else if (change.kind == SchemaChange::Kind::Column) {
                for (TableDef& t : tables)
                    if (t.name == change.table.name)
                        t.columns.push_back(change.table.columns.front());
            }
        }
    return tables;
}

// Opens rs on the query; false with the reason in *error.
bool queryRows(ConnectionObject& db, const QString& sql, const QVariantList& values, RecordsetObject& rs,
               QString* error)
{
    rs.setActiveConnection(db);
    if (rs.open(sql, values))
        return true;
    if (error)
        *error = db.firstErrorText();
    return false;
}

// 1 when the table exists, 0 when not, -1 on failure.
int tableExists(ConnectionObject& db, const QString& table, QString* error)
{
    RecordsetObject rs;
    if (!queryRows(db, db.dialect().tableCountQuery(), {table}, rs, error))
        return -1;
    return rs.value(0).toInt() > 0 ? 1 : 0;
}

}  // namespace

SchemaChange addTable(TableDef table)
{
    // Every 编号 is a key that other tables refer to.
    for (ColumnDef& c : table.columns)
        if (table.codeIsKey && c.name == QStringLiteral("编号"))
            c.unique = true;
    return {.kind = SchemaChange::Kind::Table, .table = std::move(table)};
}

SchemaChange addColumn(const QString& table, ColumnDef column)
{
    if (column.name == QStringLiteral("编号"))
        column.unique = true;
    return {.kind = SchemaChange::Kind::Column, .table = TableDef{table, {std::move(column)}}};
}

SchemaChange addIndex(const QString& table, const QStringList& columns, bool unique)
{
    return {.kind = SchemaChange::Kind::Index, .table = TableDef{table, {}}, .key = columns, .unique = unique};
}

SchemaChange dropIndex(const QString& table, const QStringList& columns)
{
    return {.kind = SchemaChange::Kind::DropIndex, .table = TableDef{table, {}}, .key = columns};
}

SchemaChange addView(const QString& name, const QString& select)
{
    return {.kind = SchemaChange::Kind::View, .name = name, .sql = select};
}

SchemaChange addStatement(const QString& sql, const QVariantList& values)
{
    return {.kind = SchemaChange::Kind::Statement, .sql = sql, .values = values};
}

SchemaChange addRoutine(std::function<bool(ConnectionObject&, QString*)> routine)
{
    return {.kind = SchemaChange::Kind::Routine, .routine = std::move(routine)};
}

SchemaChange addCheck(std::function<Check(ConnectionObject&)> check)
{
    return {.kind = SchemaChange::Kind::Check, .check = std::move(check)};
}

ColumnDef col(const char* name, ColType type)
{
    return ColumnDef{QString::fromUtf8(name), type, false, false, QString()};
}

const std::vector<SchemaStep>& SchemaSteps()
{
    static const std::vector<SchemaStep> steps = collectSteps();
    return steps;
}

int CurrentSchemaVersion()
{
    return SchemaSteps().empty() ? 0 : SchemaSteps().back().version;
}

const std::vector<TableDef>& SchemaTables()
{
    static const std::vector<TableDef> tables = foldTables();
    return tables;
}

const TableDef* FindTable(const QString& name)
{
    for (const TableDef& t : SchemaTables())
        if (t.name == name)
            return &t;
    return nullptr;
}

int DatabaseSchemaVersion(ConnectionObject& db, QString* error)
{
    const int versioned = tableExists(db, QString::fromUtf8(kSchemaVersionTable), error);
    if (versioned < 0)
        return -1;
    if (versioned == 0) {
        // Every database of ours has its staff table from the first version on.
        const int made = tableExists(db, QStringLiteral("员工信息"), error);
        return made < 0 ? -1 : made;
    }
    RecordsetObject rs;
    if (!queryRows(db, QStringLiteral("SELECT MAX(version) AS v FROM %1").arg(QString::fromUtf8(kSchemaVersionTable)), {},
                   rs, error))
        return -1;
    return rs.value(0).toInt();
}

SchemaUpgrade UpgradeSchema(ConnectionObject& db, int to, const std::vector<SchemaStep>& steps)
{
    SchemaUpgrade result;
    result.to = to;
    if (!db.isOpen()) {
        result.error = QStringLiteral("The database connection is not open");
        return result;
    }
    if (db.inTransaction()) {
        result.error = QStringLiteral("The schema is upgraded in a transaction of its own");
        return result;
    }
    // Nothing to do: the usual start. Read without a transaction, so that a
    // busy database does not hold up the start.
    QString why;
    result.from = DatabaseSchemaVersion(db, &why);
    auto settled = [&] {
        result.outcome = result.from == to ? SchemaUpgrade::Outcome::Current : SchemaUpgrade::Outcome::Newer;
        if (result.outcome == SchemaUpgrade::Outcome::Newer)
            result.error = QStringLiteral("The database has schema version %1; this program knows versions up to %2")
                               .arg(result.from)
                               .arg(to);
        return result;
    };
    if (result.from < 0) {
        result.error = QStringLiteral("Cannot read the schema version: ") + why;
        return result;
    }
    if (result.from >= to)
        return settled();

    // A step may wait for the desks' transactions to let go of its tables,
    // and may run long.
    const LongRunningWork longWork(db);
    // The work ended the upgrade itself (result says how): settled by
    // another program's upgrade meanwhile, or failed for its own reason.
    bool ended = false;
    const bool committed = RunInTransaction(db, [&] {
        result.outcome = SchemaUpgrade::Outcome::Failed;
        result.error.clear();
        ended = true;
        auto fail = [&](const QString& reason) {
            result.error = reason;
            return false;
        };
        // Read again under a lock held to the end of the transaction, so
        // that of two programs starting at once on an old database one
        // upgrades and the other then finds it current: on SQLite the
        // transaction holds the write lock; on PostgreSQL a lock of our own.
        RecordsetObject lock;
        const QString keyLock = db.dialect().keyLockStatement();
        if (!keyLock.isEmpty() && !queryRows(db, keyLock, {kUpgradeLockKey}, lock, nullptr))
            return fail(QStringLiteral("Cannot lock the schema for the upgrade: ") + db.firstErrorText());
        result.from = DatabaseSchemaVersion(db, &why);
        if (result.from < 0)
            return fail(QStringLiteral("Cannot read the schema version: ") + why);
        if (result.from >= to) {
            settled();
            return false;  // nothing to commit
        }

        Applier applier(db);
        for (size_t i = 0; i < steps.size(); ++i) {
            const SchemaStep& step = steps[i];
            if (step.version <= result.from || step.version > to)
                continue;
            for (size_t n = 0; n < step.changes.size(); ++n) {
                if (applier.apply(step.changes[n]))
                    continue;
                // A check's refusal is the administrator's message as it stands.
                if (applier.refused())
                    return fail(applier.error());
                return fail(QStringLiteral("Upgrade step to version %1 (change %2) failed: %3")
                                .arg(step.version)
                                .arg(n + 1)
                                .arg(applier.error()));
            }
            const bool lastOfVersion = i + 1 == steps.size() || steps[i + 1].version != step.version;
            if (lastOfVersion && step.version >= kVersionTableSince
                && !db.execute(QStringLiteral("INSERT INTO %1 (version, applied) VALUES (?, GETDATE())")
                                   .arg(QString::fromUtf8(kSchemaVersionTable)),
                               {step.version}))
                return fail(
                    QStringLiteral("Cannot record schema version %1: %2").arg(step.version).arg(db.firstErrorText()));
        }
        // A failure from here on is the commit's.
        ended = false;
        return true;
    });
    if (!committed) {
        // Not begun, or not committed: the connection's reason.
        if (!ended)
            result.error = db.firstErrorText();
        return result;
    }
    result.outcome = SchemaUpgrade::Outcome::Upgraded;
    // New indexes on an existing database are chosen only once the engine
    // knows the rows; a new database has none yet. The upgrade stands
    // without them: the plans are slower, the results the same.
    if (result.from > 0)
        RefreshStatistics(db);
    return result;
}

bool RefreshStatistics(ConnectionObject& db, QString* error)
{
    if (db.execute(db.dialect().statisticsStatement()))
        return true;
    if (error)
        *error = db.firstErrorText();
    return false;
}

bool CreateSchema(ConnectionObject& db, QString* error)
{
    const SchemaUpgrade upgrade = UpgradeSchema(db);
    if (!upgrade.ok() && error)
        *error = upgrade.error;
    return upgrade.ok();
}

QStringList DescribeSchema(ConnectionObject& db, QString* error)
{
    struct Catalogue {
        QString sql;
        QStringList fields;  // the line is the fields joined with " | "
    };
    // Identity columns and internal objects are left out by engine-specific
    // filters; the sequence behind an identity is the column's concern.
    const std::vector<Catalogue> catalogue = db.isPostgres()
        ? std::vector<Catalogue>{
              {QStringLiteral("SELECT 'table' AS k, table_name AS t FROM information_schema.tables "
                              "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'"),
               {QStringLiteral("k"), QStringLiteral("t")}},
              {QStringLiteral("SELECT 'column' AS k, c.table_name AS t, c.ordinal_position AS p, c.column_name AS c, "
                              "c.data_type AS ty, COALESCE(c.numeric_precision || ',' || c.numeric_scale, '') AS sz, "
                              "c.is_nullable AS nu, COALESCE(c.column_default, '') AS df, c.is_identity AS id "
                              "FROM information_schema.columns c JOIN information_schema.tables t "
                              "ON t.table_schema = c.table_schema AND t.table_name = c.table_name "
                              "WHERE c.table_schema = current_schema() AND t.table_type = 'BASE TABLE'"),
               {QStringLiteral("k"), QStringLiteral("t"), QStringLiteral("p"), QStringLiteral("c"), QStringLiteral("ty"),
                QStringLiteral("sz"), QStringLiteral("nu"), QStringLiteral("df"), QStringLiteral("id")}},
              {QStringLiteral("SELECT 'index' AS k, tablename AS t, indexname AS i, indexdef AS d FROM pg_indexes "
                              "WHERE schemaname = current_schema()"),
               {QStringLiteral("k"), QStringLiteral("t"), QStringLiteral("i"), QStringLiteral("d")}},
              {QStringLiteral("SELECT 'view' AS k, table_name AS t, view_definition AS d FROM information_schema.views "
                              "WHERE table_schema = current_schema()"),
               {QStringLiteral("k"), QStringLiteral("t"), QStringLiteral("d")}},
          }
        : std::vector<Catalogue>{
              {QStringLiteral("SELECT 'table' AS k, name AS t FROM sqlite_master "
                              "WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"),
               {QStringLiteral("k"), QStringLiteral("t")}},
              {QStringLiteral("SELECT 'column' AS k, m.name AS t, c.cid AS p, c.name AS c, c.type AS ty, "
                              "c.\"notnull\" AS nu, COALESCE(c.dflt_value, '') AS df, c.pk AS pk "
                              "FROM sqlite_master m JOIN pragma_table_info(m.name) c "
                              "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"),
               {QStringLiteral("k"), QStringLiteral("t"), QStringLiteral("p"), QStringLiteral("c"), QStringLiteral("ty"),
                QStringLiteral("nu"), QStringLiteral("df"), QStringLiteral("pk")}},
              {QStringLiteral("SELECT 'index' AS k, m.name AS t, l.name AS i, l.\"unique\" AS u, "
                              "(SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_index_info(l.name) "
                              "ORDER BY seqno)) AS cs "
                              "FROM sqlite_master m JOIN pragma_index_list(m.name) l "
                              "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"),
               {QStringLiteral("k"), QStringLiteral("t"), QStringLiteral("i"), QStringLiteral("u"), QStringLiteral("cs")}},
              {QStringLiteral("SELECT 'view' AS k, name AS t, sql AS d FROM sqlite_master WHERE type = 'view'"),
               {QStringLiteral("k"), QStringLiteral("t"), QStringLiteral("d")}},
          };
    QStringList lines;
    for (const Catalogue& c : catalogue) {
        RecordsetObject rs;
        if (!queryRows(db, c.sql, {}, rs, error))
            return {};
        for (; !rs.eof(); rs.moveNext()) {
            QStringList fields;
            for (const QString& f : c.fields)
                fields << rs.text(f).simplified();
            lines << fields.join(QStringLiteral(" | "));
        }
    }
    lines.sort();
    return lines;
}
