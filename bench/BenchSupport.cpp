/*
 * Sets up the generated benchmark databases and the runners that time paths on them. SqliteBench
 * and PostgresBench make, fill and keep one database per engine at first call, inside a temporary
 * program home, and DropBenchDatabases closes every connection and removes them at the end.
 * RegisterEngineBenchmark wraps a body so it is skipped without its database and reports the
 * growth of the resident size; the limit, empty and first variants read precomputed flat tables,
 * hide tables behind empty temporary views, or time one run in a fresh process of the same binary.
 * Bare runners read every value through sqlite3 or libpq, ListIntoShownGrid goes through a
 * recordset and a painted grid, and RunBenchmarks runs everything with a reporter that keeps the
 * medians for the speed table.
 */
#include "BenchSupport.h"

#include "core/ClientConfig.h"
#include "core/Globals.h"
#include "database/GeneratedData.h"
#include "database/Schema.h"
#include "platform/data/RowStore.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/text/Paths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <libpq-fe.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

const char* const kGoodsListSql =
    "SELECT ID, 编号, 名称, 简称, 规格, 单位, 单价, 产地, 上限, 下限 FROM 商品信息 ORDER BY 编号";

namespace {

// This process was started by a first-open benchmark to run one path once on
// the database of the run that started it (its program directory and
// database are inherited, never made or dropped here).
bool firstOpenChild()
{
    // Read once per process; firstOpenSeconds sets this variable in the environment of the child
    // it starts.
    static const bool child = qEnvironmentVariableIsSet("WAREBOOK_BENCH_FIRST_OPEN");
    return child;
}

std::unique_ptr<QTemporaryDir>& home()
{
    static std::unique_ptr<QTemporaryDir> dir;
    // Made once and only in a parent; WAREBOOK_HOME points at it and a child inherits that through
    // its environment. Resetting the pointer in DropBenchDatabases removes the directory.
    if (!dir && !firstOpenChild()) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/warebook-bench-XXXXXX"));
        qputenv("WAREBOOK_HOME", dir->path().toUtf8());
    }
    return dir;
}

// A child only opens the database its parent made. A parent creates the database, opens it, makes
// the schema and generates the data, in that order, stopping at the first failure; the message
// prefers the error string and falls back to the connection's own error.
bool prepare(BenchDatabase& b, const ClientConfigRecord& config)
{
    b.connectionString = BuildConnectionString(config);
    if (firstOpenChild()) {
        if (b.db.open(b.connectionString))
            return true;
        fprintf(stderr, "bench: cannot open the run's database: %s\n", qPrintable(b.db.firstErrorText()));
        return false;
    }
    QString error;
    QElapsedTimer t;
    t.start();
    if (!CreateDatabase(b.connectionString, &error) || !b.db.open(b.connectionString)
        || !CreateSchema(b.db, &error) || !GenerateData(b.db, GenerateOptions{}, &error)) {
        fprintf(stderr, "bench: cannot make the %s database: %s\n", b.postgres ? "PostgreSQL" : "SQLite",
                qPrintable(error.isEmpty() ? b.db.firstErrorText() : error));
        return false;
    }
    // A database in use has its log written back into the file; reading
    // through a long write-ahead log would slow every read down.
    if (!b.postgres)
        b.db.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    else
        b.db.execute(QStringLiteral("VACUUM ANALYZE"));
    // Generation time goes to stderr in seconds: 12345 ms prints as 12.3 s.
    fprintf(stderr, "bench: %s database generated in %.1f s\n", b.postgres ? "PostgreSQL" : "SQLite",
            double(t.elapsed()) / 1000.0);
    return true;
}

// Made at the first call of SqliteBench or PostgresBench; the Tried flags keep a failed set-up
// from being retried, so every later call returns null.
std::unique_ptr<BenchDatabase> g_sqlite, g_postgres;
bool g_sqliteTried = false, g_postgresTried = false;

// The console output as usual, and the medians kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Median seconds by benchmark name, with the counters of the same run.
    BenchResults results;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // Only medians are kept. The adjusted real time is in the run's unit, so dividing by
            // its multiplier gives seconds: 12.5 ms becomes 0.0125.
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median")
                continue;
            const QString name = QString::fromStdString(r.run_name.function_name);
            results.times[name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            for (const auto& [key, c] : r.counters)
                results.counters[name][key] = c.value;
        }
        // The one timed run of a first-open child, for the run that started it.
        if (firstOpenChild())
            for (const Run& r : runs)
                if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                    printf("first-open %.9f\n", r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit));
    }
};

}  // namespace

// Made once per process: the SQLite database bench.db under the program path, kept only when
// prepare succeeds.
BenchDatabase* SqliteBench()
{
    if (!g_sqliteTried) {
        g_sqliteTried = true;
        home();
        auto b = std::make_unique<BenchDatabase>();
        ClientConfigRecord config;
        config.Server = QStringLiteral(".");
        config.DatabaseName = QStringLiteral("bench");
        b->sqliteFile = ProgramPath(QStringLiteral("\\DataBase\\bench.db"));
        if (prepare(*b, config))
            g_sqlite = std::move(b);
    }
    return g_sqlite.get();
}

// Null without WAREBOOK_TEST_PG_HOST; the port falls back to 5432 when its variable is unset or
// not above zero.
BenchDatabase* PostgresBench()
{
    if (!g_postgresTried) {
        g_postgresTried = true;
        const QString host = qEnvironmentVariable("WAREBOOK_TEST_PG_HOST");
        if (host.isEmpty())
            return nullptr;
        home();
        const int port = qEnvironmentVariableIntValue("WAREBOOK_TEST_PG_PORT") > 0
                             ? qEnvironmentVariableIntValue("WAREBOOK_TEST_PG_PORT")
                             : 5432;
        auto b = std::make_unique<BenchDatabase>();
        b->postgres = true;
        ClientConfigRecord config;
        // The server is given as host and port joined by a comma.
        config.Server = QStringLiteral("%1,%2").arg(host).arg(port);
        config.LoginName = qEnvironmentVariable("WAREBOOK_TEST_PG_USER", QStringLiteral("postgres"));
        config.Password = qEnvironmentVariable("WAREBOOK_TEST_PG_PASSWORD");
        // A parent names its database by its process id, so two runs on one server do not share
        // one; a child takes its parent's name from the environment.
        config.DatabaseName = firstOpenChild() ? qEnvironmentVariable("WAREBOOK_BENCH_PG_DATABASE")
                                               : QStringLiteral("wbbench_%1").arg(QCoreApplication::applicationPid());
        b->databaseName = config.DatabaseName;
        // libpq reads the password from PGPASSWORD, never from this string.
        b->pgConnInfo = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                            .arg(host).arg(port).arg(config.LoginName, config.DatabaseName).toUtf8();
        if (!config.Password.isEmpty())
            qputenv("PGPASSWORD", config.Password.toUtf8());
        if (prepare(*b, config))
            g_postgres = std::move(b);
        else if (!b->connectionString.isEmpty() && !firstOpenChild()) {
            // Set-up failed after a connection string was made: the half-made database is dropped,
            // except by a child, which never owns it.
            b->db.close();
            DropDatabase(b->connectionString);
        }
    }
    return g_postgres.get();
}

// Closes everything before dropping: PostgreSQL refuses to drop a database while another session
// is connected to it. The global connection is reset first so it holds no copy of a benchmark
// connection.
void DropBenchDatabases()
{
    gConnection = ConnectionObject();
    for (BenchDatabase* b : {g_sqlite.get(), g_postgres.get()}) {
        if (!b)
            continue;
        b->windows.close();
        // sqlite3_close does nothing with a null handle.
        sqlite3_close(b->bareSqlite);
        b->bareSqlite = nullptr;
        if (b->barePostgres)
            PQfinish(b->barePostgres);
        b->barePostgres = nullptr;
    }
    if (g_postgres) {
        g_postgres->db.close();
        QString error;
        if (!firstOpenChild() && !DropDatabase(g_postgres->connectionString, &error))
            fprintf(stderr, "bench: cannot drop the PostgreSQL database: %s\n", qPrintable(error));
        g_postgres.reset();
    }
    if (g_sqlite) {
        g_sqlite->db.close();
        g_sqlite.reset();
    }
    // Removes the temporary program home with everything written under it.
    home().reset();
}

namespace {

// STRING_AGG(text, separator) as the program's connections have it (the
// document list's approvers): the texts that are not NULL joined in the
// order the rows come, NULL when there are none.
void bareStringAggStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // The aggregate context holds a pointer to a heap string made at the first text that is not
    // NULL; the separator goes before the second and later texts only. With separator ", " the
    // texts NULL, 'a', 'b' give "a, b".
    auto** joined = static_cast<std::string**>(sqlite3_aggregate_context(ctx, sizeof(std::string*)));
    if (!joined || sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    if (!*joined)
        *joined = new std::string;
    else if (sqlite3_value_type(argv[1]) != SQLITE_NULL)
        (*joined)->append(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), size_t(sqlite3_value_bytes(argv[1])));
    (*joined)->append(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), size_t(sqlite3_value_bytes(argv[0])));
}

void bareStringAggFinal(sqlite3_context* ctx)
{
    // A zero size asks for no new context, so rows that were all NULL, or no rows, give NULL. The
    // text is copied before the string is freed.
    auto** joined = static_cast<std::string**>(sqlite3_aggregate_context(ctx, 0));
    if (!joined || !*joined) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_text(ctx, (*joined)->data(), int((*joined)->size()), SQLITE_TRANSIENT);
    delete *joined;
    *joined = nullptr;
}

}  // namespace

// Opens the existing file read-write without creating it; the caller owns the handle.
sqlite3* OpenBareSqlite(const BenchDatabase& bench)
{
    sqlite3* h = nullptr;
    // Without SQLite's own locking of every call, as Qt's driver opens the
    // program's connections (each is used by one thread).
    if (sqlite3_open_v2(bench.sqliteFile.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails; closing it frees it.
        sqlite3_close(h);
        return nullptr;
    }
    // Waits up to 10 s on a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(h, 10000);
    // Registers the STRING_AGG defined above, so statements that use it prepare on this handle.
    sqlite3_create_function_v2(h, "STRING_AGG", 2, SQLITE_UTF8, nullptr, nullptr, bareStringAggStep,
                               bareStringAggFinal, nullptr);
    return h;
}

// One handle per database, kept across benchmarks and closed by DropBenchDatabases; a negative
// cache_size counts kibibytes, so -32768 is 32 MiB.
sqlite3* SharedBareSqlite(BenchDatabase& bench)
{
    if (!bench.bareSqlite) {
        bench.bareSqlite = OpenBareSqlite(bench);
        // The page cache the program's connections keep.
        if (bench.bareSqlite)
            sqlite3_exec(bench.bareSqlite, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
    }
    return bench.bareSqlite;
}

// One connection per database, kept across benchmarks; a failed connection stays null and is tried
// again at the next call.
pg_conn* SharedBarePostgres(BenchDatabase& bench)
{
    if (!bench.barePostgres)
        bench.barePostgres = OpenBarePostgres(bench);
    return bench.barePostgres;
}

// Connects with pgConnInfo and runs the dialect's session statements; any failure prints libpq's
// message, closes the connection and returns null.
pg_conn* OpenBarePostgres(const BenchDatabase& bench)
{
    PGconn* c = PQconnectdb(bench.pgConnInfo.constData());
    if (PQstatus(c) != CONNECTION_OK) {
        fprintf(stderr, "bench: libpq: %s\n", PQerrorMessage(c));
        PQfinish(c);
        return nullptr;
    }
    // The session the program's connections have.
    for (const QString& statement : bench.db.dialect().sessionStatements()) {
        PGresult* r = PQexec(c, statement.toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok) {
            fprintf(stderr, "bench: libpq: %s\n", PQerrorMessage(c));
            PQfinish(c);
            return nullptr;
        }
    }
    return c;
}

namespace {
// The resident peak when the untimed run of TimeAfterWarmUp ended.
std::optional<qint64> gFirstRunPeakKb;
}  // namespace

namespace {

// The engine's generated database; null, with the benchmark skipped, when
// it is not there.
BenchDatabase* engineDatabase(benchmark::State& state, bool postgres)
{
    BenchDatabase* b = postgres ? PostgresBench() : SqliteBench();
    if (!b) {
        // The empty loop still enters the state's loop, which the library expects of every
        // benchmark; after the skip it runs no iteration.
        state.SkipWithError(postgres ? "no PostgreSQL server named" : "no SQLite database");
        for (auto _ : state) {
        }
    }
    return b;
}

}  // namespace

// Each repetition is one iteration timed in real time and shown in milliseconds, with only the
// aggregates reported; a child runs one repetition. peak_MB is peak minus baseline: from 200000 kB
// to 251200 kB gives 50 MB.
void RegisterEngineBenchmark(const QString& name, bool postgres,
                             std::function<void(benchmark::State&, BenchDatabase&)> body, int repetitions)
{
    benchmark::RegisterBenchmark(name.toUtf8().constData(),
                                 [postgres, body](benchmark::State& state) {
                                     BenchDatabase* b = engineDatabase(state, postgres);
                                     if (!b)
                                         return;
                                     // The growth of the resident size over the body's
                                     // set-up and its first run (the untimed one where
                                     // there is one: the timed run after it only
                                     // replaces what that one made).
                                     ResetPeakResident();
                                     const qint64 before = ProcStatusKb("VmRSS:");
                                     // Cleared so that a body which never reaches TimeAfterWarmUp
                                     // falls back to the high-water mark when it ends.
                                     gFirstRunPeakKb.reset();
                                     body(state, *b);
                                     const qint64 peak = gFirstRunPeakKb.value_or(ProcStatusKb("VmHWM:"));
                                     state.counters["peak_MB"] = double(peak - before) / 1024.0;
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(firstOpenChild() ? 1 : repetitions)
        ->ReportAggregatesOnly(true)
        ->UseRealTime();
}

namespace {

// Set while a limit benchmark runs: the bare runners read each statement's
// result from its flat table.
bool gReadFlatTables = false;
// The flat table of each statement's result, by bare connection and
// statement with its values.
std::map<std::pair<const void*, QString>, QString> gFlatTables;

// Values are joined with the unit separator 0x1f, so the values "a","bc" and "ab","c" give
// different keys.
QString statementKey(const Statement& s)
{
    QString key = s.sql;
    for (const QVariant& v : s.values)
        key += QChar(0x1f) + v.toString();
    return key;
}

// Prepares the statement with its values bound as text (kept alive in
// `texts` while it runs); null when it does not prepare.
sqlite3_stmt* prepareBareSqlite(sqlite3* h, const Statement& s, std::vector<QByteArray>& texts)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = s.sql.toUtf8();
    if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return nullptr;
    // Values are bound by position from 1, each turned into UTF-8 text whatever its type.
    texts.clear();
    texts.reserve(size_t(s.values.size()));
    for (int i = 0; i < s.values.size(); ++i) {
        texts.push_back(s.values.at(i).toString().toUtf8());
        sqlite3_bind_text(st, i + 1, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC);
    }
    return st;
}

// The statement run through libpq with its values bound as text.
PGresult* execBarePostgres(pg_conn* c, const Statement& s)
{
    // The texts are kept alive until PQexecParams returns; the '?' markers become $1, $2 and so
    // on.
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    for (const QVariant& v : s.values)
        texts.push_back(v.toString().toUtf8());
    for (const QByteArray& t : texts)
        values.push_back(t.constData());
    return PQexecParams(c, PostgresParameters(s.sql).constData(), int(values.size()), nullptr, values.data(), nullptr,
                        nullptr, 0);
}

// Runs CREATE TEMP TABLE ... AS the statement with its own values; a handle h means SQLite,
// otherwise the libpq connection c is used.
bool makeFlatTable(sqlite3* h, pg_conn* c, const QString& table, const Statement& s)
{
    const Statement create{QStringLiteral("CREATE TEMP TABLE %1 AS %2").arg(table, s.sql), s.values};
    if (h) {
        // The flat tables get the page cache the database has.
        sqlite3_exec(h, "PRAGMA temp.cache_size=-32768", nullptr, nullptr, nullptr);
        std::vector<QByteArray> texts;
        sqlite3_stmt* st = prepareBareSqlite(h, create, texts);
        const bool ok = st && sqlite3_step(st) == SQLITE_DONE;
        if (!ok)
            fprintf(stderr, "bench: %s\n", sqlite3_errmsg(h));
        sqlite3_finalize(st);
        return ok;
    }
    PGresult* r = execBarePostgres(c, create);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok)
        fprintf(stderr, "bench: libpq: %s\n", PQresultErrorMessage(r));
    PQclear(r);
    return ok;
}

// The statements as reads of their flat tables, made at their first use;
// nullopt when one cannot be made.
std::optional<std::vector<Statement>> flatStatements(sqlite3* h, pg_conn* c, const std::vector<Statement>& statements)
{
    std::vector<Statement> reads;
    for (const Statement& s : statements) {
        // Temporary tables are seen only by the connection that made them, so the key includes the
        // connection. Tables are numbered by how many exist: the first is bench_limit_1.
        const std::pair<const void*, QString> key{h ? static_cast<const void*>(h) : c, statementKey(s)};
        auto found = gFlatTables.find(key);
        if (found == gFlatTables.end()) {
            const QString table = QStringLiteral("bench_limit_%1").arg(gFlatTables.size() + 1);
            if (!makeFlatTable(h, c, table, s))
                return std::nullopt;
            found = gFlatTables.emplace(key, table).first;
        }
        reads.push_back({QStringLiteral("SELECT * FROM ") + found->second, {}});
    }
    return reads;
}

}  // namespace

// The same bare body, but each statement's result is read from its flat table, so only reading the
// rows is timed. The flag is on for the whole body.
void RegisterLimitBenchmark(const QString& path, bool postgres,
                            std::function<void(benchmark::State&, BenchDatabase&)> bareBody)
{
    RegisterEngineBenchmark(QStringLiteral("%1/%2/limit").arg(path, postgres ? QStringLiteral("postgres")
                                                                              : QStringLiteral("sqlite")),
                            postgres, [bareBody](benchmark::State& state, BenchDatabase& b) {
                                gReadFlatTables = true;
                                bareBody(state, b);
                                gReadFlatTables = false;
                            });
}

// On both connections a temporary view named after each table, with no rows, hides the table
// during the body; the views are dropped afterwards. For 固定资产 on SQLite the view is SELECT * FROM
// main.固定资产 WHERE 1 = 0.
void RegisterFixedWorkBenchmark(const QString& path, bool postgres, const QStringList& emptied,
                                std::function<void(benchmark::State&, BenchDatabase&)> body)
{
    RegisterEngineBenchmark(
        QStringLiteral("%1/%2/empty").arg(path, postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite")),
        postgres, [emptied, body](benchmark::State& state, BenchDatabase& b) {
            if (!b.windows.isOpen() && !b.windows.open(b.connectionString)) {
                state.SkipWithError(qPrintable(b.windows.firstErrorText()));
                return;
            }
            // A temporary view comes first in either engine's name look-up.
            const QString schema = b.postgres ? QStringLiteral("public") : QStringLiteral("main");
            const QString temp = b.postgres ? QStringLiteral("pg_temp") : QStringLiteral("temp");
            bool made = true;
            for (ConnectionObject* c : {&b.db, &b.windows})
                for (const QString& t : emptied)
                    made = made
                           && c->execute(QStringLiteral("CREATE TEMP VIEW %1 AS SELECT * FROM %2.%1 WHERE 1 = 0")
                                             .arg(t, schema));
            if (made)
                body(state, b);
            else
                state.SkipWithError("the empty stand-in views cannot be made");
            for (ConnectionObject* c : {&b.db, &b.windows})
                for (const QString& t : emptied)
                    c->execute(QStringLiteral("DROP VIEW IF EXISTS %1.%2").arg(temp, t));
        });
}

namespace {

// The time of one run of the benchmark in a fresh process on this run's
// database; nullopt when the child did not time it.
std::optional<double> firstOpenSeconds(const BenchDatabase& b, const QString& benchmarkName)
{
    // Starts this binary again with the first-open variable set, running only the path's warebook
    // benchmark, and reads the seconds the child prints.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WAREBOOK_BENCH_FIRST_OPEN"), QStringLiteral("1"));
    if (b.postgres)
        env.insert(QStringLiteral("WAREBOOK_BENCH_PG_DATABASE"), b.databaseName);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--benchmark_filter=^%1/").arg(benchmarkName), QStringLiteral("--benchmark_color=false")});
    // Waits up to 600000 ms, ten minutes; a child still running then is killed and counts as
    // untimed.
    if (!child.waitForFinished(600000)) {
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    const QByteArray out = child.readAllStandardOutput();
    // The child's reporter prints "first-open <seconds>"; 11 is the length of "first-open ".
    for (const QByteArray& line : out.split('\n'))
        if (const qsizetype at = line.indexOf("first-open "); at >= 0)
            return line.mid(at + 11).trimmed().toDouble();
    fprintf(stderr, "bench: the fresh process of %s (exit %d): %s\n%s\n", qPrintable(benchmarkName), child.exitCode(),
            out.right(2000).constData(), child.readAllStandardError().right(2000).constData());
    return std::nullopt;
}

}  // namespace

// Each repetition starts one fresh process that runs the path once, cold; manual time records the
// child's own timing of that run, not the time to start the process.
void RegisterFirstOpenBenchmark(const QString& path, bool postgres)
{
    const QString engine = postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite");
    const QString warm = QStringLiteral("%1/%2/warebook").arg(path, engine);
    benchmark::RegisterBenchmark(QStringLiteral("%1/%2/first").arg(path, engine).toUtf8().constData(),
                                 [postgres, warm](benchmark::State& state) {
                                     BenchDatabase* b = engineDatabase(state, postgres);
                                     if (!b)
                                         return;
                                     for (auto _ : state) {
                                         const std::optional<double> seconds = firstOpenSeconds(*b, warm);
                                         if (!seconds) {
                                             state.SkipWithError("the fresh process did not time the path");
                                             break;
                                         }
                                         state.SetIterationTime(*seconds);
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(kFirstOpenRepetitions)
        ->ReportAggregatesOnly(true)
        ->UseManualTime();
}

// Takes the sorted values at index p times (count - 1), rounded: of 5 values p = 0.5 gives 2.5,
// index 2, the middle; p = 0.9 gives 4.1, index 4, the largest. Empty input gives 0.
double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

// A line such as "VmRSS:   123456 kB" gives 123456; a missing key or unreadable file gives 0.
qint64 ProcStatusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Hands spare memory back, then writes 5 to clear_refs, which on Linux resets VmHWM to the current
// resident size so the next peak is measured from here.
void ResetPeakResident()
{
    RowStore::releaseSpareMemory();
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The first field of /proc/loadavg, the one-minute load; empty when the file cannot be read.
static QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().split(' ').value(0)) : QString();
}

// Strips --readme= before the library sees its arguments and turns random interleaving on unless a
// flag for it was given. The exit code is 0 only when the speed table was written; a child writes
// none and always counts as written.
int RunBenchmarks(int argc, char** argv)
{
    // Our own option, out of Google Benchmark's way.
    QString readme;
    std::vector<char*> args;
    bool interleavingGiven = false;
    for (int i = 0; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--readme=")) {
            readme = QString::fromLocal8Bit(arg.mid(9));
            continue;
        }
        interleavingGiven = interleavingGiven || arg.startsWith("--benchmark_enable_random_interleaving");
        args.push_back(argv[i]);
    }
    // The machine's speed drifts over tens of seconds (other guests of a
    // virtual machine's host): the runs of every path are spread over
    // the whole run in random order, so that both sides of a pair meet the
    // same mix of slow and fast spells rather than one spell each.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!interleavingGiven)
        args.insert(args.begin() + (args.empty() ? 0 : 1), interleave);
    // The count excludes the null pointer pushed after it.
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    const QString loadBefore = loadAverage();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool written =
        firstOpenChild() || ReportSpeedTable(reporter.results, readme, loadBefore, loadAverage());
    benchmark::Shutdown();
    DropBenchDatabases();
    return written ? 0 : 1;
}

// Reads the column as its stored type and returns its size in bytes: 8 for a number, the UTF-8
// length for text or a blob's length, 0 for NULL.
qint64 TakeBareSqliteValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        benchmark::DoNotOptimize(sqlite3_column_int64(st, i));
        return 8;
    case SQLITE_FLOAT:
        benchmark::DoNotOptimize(sqlite3_column_double(st, i));
        return 8;
    case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        const int bytes = sqlite3_column_bytes(st, i);
        QString value = QString::fromUtf8(text, bytes);
        benchmark::DoNotOptimize(value);
        return bytes;
    }
    case SQLITE_BLOB:
        benchmark::DoNotOptimize(sqlite3_column_blob(st, i));
        return sqlite3_column_bytes(st, i);
    default:
        return 0;
    }
}

// NULL gives 0; any other value returns its text length, so numeric "12.50" is parsed as 12.5 and
// returns 5.
qint64 TakeBarePostgresValue(const PGresult* r, int row, int column, unsigned int type)
{
    if (PQgetisnull(r, row, column))
        return 0;
    const char* v = PQgetvalue(r, row, column);
    const int size = PQgetlength(r, row, column);
    switch (type) {
    case 20: case 21: case 23: {  // int8, int2, int4
        qint64 n = 0;
        std::from_chars(v, v + size, n);
        benchmark::DoNotOptimize(n);
        break;
    }
    case 700: case 701: case 1700: {  // float4, float8, numeric
        double d = 0;
        std::from_chars(v, v + size, d);
        benchmark::DoNotOptimize(d);
        break;
    }
    case 17:  // bytea
        benchmark::DoNotOptimize(v);
        break;
    default: {  // texts, and dates taken as their text
        QString value = QString::fromUtf8(v, size);
        benchmark::DoNotOptimize(value);
        break;
    }
    }
    return size;
}

// Passes each value through the dialect's binding; date-times then become "yyyy-MM-dd HH:mm:ss"
// text, since the bare runners bind every value as text.
Statement BareStatement(const SqlDialect& dialect, const QString& sql, const QVariantList& values)
{
    Statement s{sql, {}};
    for (const QVariant& v : values) {
        const QVariant bound = dialect.bindValue(v);
        s.values << (bound.typeId() == QMetaType::QDateTime
                         ? QVariant(bound.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                         : bound);
    }
    return s;
}

// Rows of the last statement.
qint64 runBareSqlite(sqlite3* h, const std::vector<Statement>& given)
{
    const std::optional<std::vector<Statement>> flat =
        gReadFlatTables ? flatStatements(h, nullptr, given) : std::optional<std::vector<Statement>>();
    if (gReadFlatTables && !flat)
        return -1;
    const std::vector<Statement>& statements = flat ? *flat : given;
    qint64 rows = 0;
    std::vector<QByteArray> texts;
    for (const Statement& s : statements) {
        rows = 0;
        sqlite3_stmt* st = prepareBareSqlite(h, s, texts);
        if (!st)
            return -1;
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int i = 0; i < n; ++i)
                TakeBareSqliteValue(st, i);
        }
        sqlite3_finalize(st);
    }
    return rows;
}

// Numbers every '?' in order: "a = ? AND b = ?" becomes "a = $1 AND b = $2".
QByteArray PostgresParameters(const QString& sql)
{
    QString out;
    int n = 0;
    for (const QChar c : sql)
        out += c == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(c);
    return out.toUtf8();
}

// Returns the row count of the last statement or -1; each result is held whole in memory and its
// column types are read once before the rows.
qint64 runBarePostgres(PGconn* c, const std::vector<Statement>& given)
{
    const std::optional<std::vector<Statement>> flat =
        gReadFlatTables ? flatStatements(nullptr, c, given) : std::optional<std::vector<Statement>>();
    if (gReadFlatTables && !flat)
        return -1;
    const std::vector<Statement>& statements = flat ? *flat : given;
    qint64 rows = 0;
    for (const Statement& s : statements) {
        PGresult* r = execBarePostgres(c, s);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            fprintf(stderr, "bench: libpq: %s\n", PQresultErrorMessage(r));
            PQclear(r);
            return -1;
        }
        rows = PQntuples(r);
        const int n = PQnfields(r);
        std::vector<Oid> types(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            types[size_t(i)] = PQftype(r, i);
        for (int row = 0; row < rows; ++row)
            for (int i = 0; i < n; ++i)
                TakeBarePostgresValue(r, row, i, types[size_t(i)]);
        PQclear(r);
    }
    return rows;
}

// Runs the path once and its untimed step, untimed, as a warm-up, records the high-water mark for
// peak_MB, then times once in the loop with the untimed step paused out. A child skips the warm-up
// so its one run is cold. A failing path is expected to have skipped the state itself.
void TimeAfterWarmUp(benchmark::State& state, const std::function<bool()>& once,
                     const std::function<void()>& untimed)
{
    // A first-open child times the first run itself.
    if (!firstOpenChild()) {
        if (!once())
            return;
        if (untimed)
            untimed();
    }
    gFirstRunPeakKb = ProcStatusKb("VmHWM:");
    for (auto _ : state) {
        if (!once())
            return;
        if (untimed) {
            state.PauseTiming();
            untimed();
            state.ResumeTiming();
        }
    }
}

// A round runs every statement; rounds repeat that within one timed iteration, and the rows
// counter keeps the last round's count.
void RunBareStatements(benchmark::State& state, BenchDatabase& bench, const std::vector<Statement>& statements,
                       int rounds)
{
    pg_conn* c = bench.postgres ? SharedBarePostgres(bench) : nullptr;
    sqlite3* h = bench.postgres ? nullptr : SharedBareSqlite(bench);
    if (!c && !h) {
        state.SkipWithError(bench.postgres ? "libpq cannot connect" : "sqlite3 cannot open the database");
        return;
    }
    TimeAfterWarmUp(state, [&] {
        for (int round = 0; round < rounds; ++round) {
            const qint64 rows = c ? runBarePostgres(c, statements) : runBareSqlite(h, statements);
            if (rows < 0) {
                state.SkipWithError("the bare statement failed");
                return false;
            }
            state.counters["rows"] = double(rows);
        }
        return true;
    });
}

// The 1000 by 700 window is made and shown once, outside the timing; each run opens a new
// recordset on the statements, binds it to the grid and repaints at once.
void ListIntoShownGrid(benchmark::State& state, BenchDatabase& bench,
                       const std::function<std::vector<Statement>()>& statements)
{
    QWidget top;
    top.resize(1000, 700);
    GridObject grid = GridObject::create(&top, QRect(0, 0, 1000, 700));
    top.show();
    QApplication::processEvents();
    TimeAfterWarmUp(state, [&] {
        const std::vector<Statement> list = statements();
        RecordsetObject rs;
        rs.setActiveConnection(bench.db);
        for (const Statement& s : list)
            if (!rs.open(s.sql, s.values)) {
                state.SkipWithError(qPrintable(bench.db.firstErrorText()));
                return false;
            }
        grid.setDataSource(rs);
        top.repaint();
        state.counters["rows"] = grid.rows() - 1;
        return true;
    });
}

// Makes the windows connection the global one and signs in the generated admin as staff 0.
bool SignInGeneratedAdmin(BenchDatabase& bench, benchmark::State& state)
{
    // Benchmarks of the two engines take turns (their repetitions are
    // interleaved): each database keeps its own connection open, so that a
    // turn does not start on a cold SQLite page cache.
    if (!bench.windows.isOpen() && !bench.windows.open(bench.connectionString)) {
        state.SkipWithError(qPrintable(bench.windows.firstErrorText()));
        return false;
    }
    gConnection = bench.windows;
    gCurrentUser.clear();
    gCurrentUser.Employee.code = GeneratedStaffCode(0);
    gCurrentUser.Employee.name = QString::fromUtf8(kGeneratedAdmin);
    return true;
}

// Opening and processing its events are timed; counting rows and closing the windows are not, so
// each timed run opens a fresh window.
void OpenWindowEachIteration(benchmark::State& state, const std::function<WindowBase*()>& open,
                             const std::function<double(WindowBase*)>& rows)
{
    WindowBase* shown = nullptr;
    TimeAfterWarmUp(
        state,
        [&] {
            shown = open();
            if (!shown) {
                state.SkipWithError("the window did not open");
                return false;
            }
            QApplication::processEvents();
            return true;
        },
        [&] {
            state.counters["rows"] = rows(shown);
            CloseBenchWindows();
        });
}

// Copies the template from Reports beside the executable into the program's Reports only when
// missing; an existing file is kept.
QString ProgramTemplate(const QString& file)
{
    const QString target = ProgramPath(QStringLiteral("Reports/") + file);
    if (!QFile::exists(target)) {
        QDir().mkpath(ProgramPath(QStringLiteral("Reports")));
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Reports/") + file, target);
    }
    return target;
}

// Sending the posted deferred deletes destroys closed windows now, before the next run.
void CloseBenchWindows()
{
    Runtime::instance().closeAll();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Reads the code, 上级 and 职位 of the generated busy approver; without that row the benchmark is
// skipped.
std::optional<FlowUser> BusyApprover(BenchDatabase& bench, benchmark::State& state)
{
    RecordsetObject rs;
    rs.setActiveConnection(bench.db);
    if (!rs.open(QStringLiteral("SELECT 编号, 上级, 职位 FROM 员工信息 WHERE 编号 = ?"),
                 {GeneratedBusyApprover(GenerateOptions{})})
        || !rs.hasRow()) {
        state.SkipWithError("the busy approver is missing");
        return std::nullopt;
    }
    return FlowUser{rs.text(0), rs.text(1), rs.text(2)};
}
