#pragma once
// What the benchmarks share: one generated database per engine for the
// whole run, bare handles on it (sqlite3, libpq), and the pairs of
// benchmarks whose ratio the run reports at the end.

#include "core/Flows.h"
#include "platform/data/DataLayer.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <optional>
#include <vector>

struct sqlite3;
struct pg_conn;

// The list every list benchmark reads: 10 columns of the generated goods,
// in code order.
extern const char* const kGoodsListSql;

struct BenchDatabase {
    bool postgres = false;
    QString connectionString;
    ConnectionObject db;  // open on the main thread
    QString sqliteFile;   // the embedded database's file
    QString databaseName;  // the server's database (PostgreSQL)
    QByteArray pgConnInfo;  // libpq's connection string (PostgreSQL)
    // The reading benchmarks' bare connections, opened once and kept warm
    // like the program's own (SharedBareSqlite, SharedBarePostgres).
    sqlite3* bareSqlite = nullptr;
    pg_conn* barePostgres = nullptr;
    // The windows' connection (gConnection shares it while a benchmark of
    // this database runs), opened once and kept warm like a desk's.
    ConnectionObject windows;
};

// The generated database of SQLite, made at the first call; null (with the
// reason printed) when it cannot be made.
BenchDatabase* SqliteBench();
// The same on PostgreSQL: on the server named by WAREBOOK_TEST_PG_HOST /
// _PORT / _USER / _PASSWORD; null when none is named. Dropped at the end
// of the run.
BenchDatabase* PostgresBench();
void DropBenchDatabases();

// A bare connection of the engine's own library on the same database.
sqlite3* OpenBareSqlite(const BenchDatabase& bench);
pg_conn* OpenBarePostgres(const BenchDatabase& bench);
// One bare connection for every reading benchmark of the database, kept
// open for the run (the caller does not close it): the program's
// connection stays open and warm, so the bare side does too, with the same
// SQLite page cache. Null when it cannot connect.
sqlite3* SharedBareSqlite(BenchDatabase& bench);
pg_conn* SharedBarePostgres(BenchDatabase& bench);

// Registers a benchmark of one engine: skipped with a message when the
// engine's database is not there. Each runs kBenchRepetitions times (or
// as often as given), one iteration each; the median is reported.
constexpr int kBenchRepetitions = 9;
void RegisterEngineBenchmark(const QString& name, bool postgres,
                             std::function<void(benchmark::State&, BenchDatabase&)> body,
                             int repetitions = kBenchRepetitions);

// The limit of a path's statements, as "<path>/<engine>/limit": its bare
// side (`bareBody`) run with each statement's result read back from a flat
// temporary table made of that result, with its bound values, on the bare
// connection (made in the untimed first run, kept for the run). What the
// engine needs to hand those rows over at all.
void RegisterLimitBenchmark(const QString& path, bool postgres,
                            std::function<void(benchmark::State&, BenchDatabase&)> bareBody);

// A list window's fixed work, as "<path>/<engine>/empty": its benchmark
// (`body`) run while the tables or views its list reads (`emptied`) stand
// empty for the program's connections (temporary views of no rows of the
// same names, dropped after), so that the window opens on a result without
// rows.
void RegisterFixedWorkBenchmark(const QString& path, bool postgres, const QStringList& emptied,
                                std::function<void(benchmark::State&, BenchDatabase&)> body);

// A path's first open in a fresh process, as "<path>/<engine>/first": this
// program started again on the same database to run "<path>/<engine>/warebook"
// once, without the untimed run before it (kFirstOpenRepetitions times).
constexpr int kFirstOpenRepetitions = 3;
void RegisterFirstOpenBenchmark(const QString& path, bool postgres);

// The p-quantile (0 to 1) of the values, the nearest of them; 0 for none.
double Percentile(std::vector<double> values, double p);

// The lines of /proc/self/status: the value of a key ("VmRSS:", "VmHWM:")
// in kB.
qint64 ProcStatusKb(const char* key);
// Gives spare heap back to the system and starts the resident peak
// (VmHWM) anew, so that what follows is measured on its own.
void ResetPeakResident();

// The timed loop of a path: `once` runs untimed first, then once each timed
// iteration; false from it ends the run (it has told state why). Every
// repetition starts from a trimmed heap, and its peak memory is taken when
// the untimed run ends, so that it is the path's own. Without the untimed
// run the timed one would also pay for faulting that heap back in, page by
// page, which a desk that has opened the path before does not (and which
// costs far more in a virtual machine than the work itself). Both sides of a
// pair go through this. `untimed`, when given, runs after each run of
// `once`, outside the timing (counting rows, closing windows).
void TimeAfterWarmUp(benchmark::State& state, const std::function<bool()>& once,
                     const std::function<void()>& untimed = {});

// The medians of a run: seconds per iteration and the counters of each
// benchmark, by its name.
struct BenchResults {
    std::map<QString, double> times;
    std::map<QString, std::map<std::string, double>> counters;
};
// Prints the speed table of the results (SpeedTable.cpp: every pair of
// benchmarks with its ratio and target, and the figures). With a README
// named, writes the table and the machine it ran on into it, between its
// speed-table and speed-figures markers.
bool ReportSpeedTable(const BenchResults& results, const QString& readme, const QString& loadBefore,
                      const QString& loadAfter);

// One value taken from the engine as the program must take it to hand it
// on: a text turned into a QString (UTF-8 into UTF-16, as every value the
// program reads is), a number in its binary form (PostgreSQL's text output
// parsed), other values as the bytes the engine holds. The bare side of
// every reading benchmark reads each value this way, so that both sides
// convert alike. Each returns the bytes the engine handed over (8 for a
// number of SQLite, 0 for NULL).
struct sqlite3_stmt;
qint64 TakeBareSqliteValue(sqlite3_stmt* st, int column);
// PostgreSQL's value of `type` (its OID) at row, column of a result.
struct pg_result;
qint64 TakeBarePostgresValue(const pg_result* r, int row, int column, unsigned int type);

// A statement with its bound values ("?" placeholders, none inside a
// literal).
struct Statement {
    QString sql;
    QVariantList values;
};
// The statement as libpq takes it: "?" numbered $1, $2 ... (the statements
// here carry no "?" inside a literal).
QByteArray PostgresParameters(const QString& sql);

// Runs the statements bare on the engine's own library, every value read;
// the rows of the last one (-1 when one fails).
// The statement with its values as the data layer binds them on the
// engine, dates and times as the text the bare libraries bind.
class SqlDialect;
Statement BareStatement(const SqlDialect& dialect, const QString& sql, const QVariantList& values);
qint64 runBareSqlite(sqlite3* h, const std::vector<Statement>& statements);
qint64 runBarePostgres(pg_conn* c, const std::vector<Statement>& statements);

// The bare side of a reading benchmark: the statements run on the engine's
// shared bare connection `rounds` times each timed iteration (after one
// untimed iteration), every value read.
void RunBareStatements(benchmark::State& state, BenchDatabase& bench, const std::vector<Statement>& statements,
                       int rounds = 1);

// A list as a window shows it, without the window: each timed iteration
// (after one untimed) opens one recordset on the statements the routine
// gives (the last one's rows stay), binds it to a plain grid and paints it.
void ListIntoShownGrid(benchmark::State& state, BenchDatabase& bench,
                       const std::function<std::vector<Statement>()>& statements);

// gConnection open on the benchmark's database (kept open between
// benchmarks of one database) and the generated administrator signed in.
// False, with the benchmark skipped, when it cannot connect.
bool SignInGeneratedAdmin(BenchDatabase& bench, benchmark::State& state);

// The generated busy approver as the login makes him (number, department,
// position); nullopt, with the benchmark skipped, when he is missing.
std::optional<FlowUser> BusyApprover(BenchDatabase& bench, benchmark::State& state);

// A window benchmark: each timed iteration (after one untimed) opens the
// window (open gives it, null when it did not open) and lets it show; its
// rows are counted untimed and the window is closed.
class WindowBase;
void OpenWindowEachIteration(benchmark::State& state, const std::function<WindowBase*()>& open,
                             const std::function<double(WindowBase*)>& rows);

// A report template of the program's own Reports/ (`file`, e.g. "mx.grf")
// put into the benchmarks' program directory, where the windows load it;
// its path there.
QString ProgramTemplate(const QString& file);

// Closes every window the benchmark opened and deletes them now: closed
// windows go when the event loop next runs, and a benchmark runs none (else
// every window opened would stay, with its list).
void CloseBenchWindows();

// Runs the registered benchmarks and prints the ratios; the exit code.
// --readme=FILE (taken out before Google Benchmark reads the arguments)
// writes the table into that README.
int RunBenchmarks(int argc, char** argv);
