// The list path: a recordset of every goods item read value by value, the
// same bound to a grid and shown, the grid sorted by a text column, and the
// memory the list holds, each beside the same work done bare.

#include "BenchSupport.h"

#include "platform/data/LargeAllocation.h"
#include "platform/data/RowStore.h"
#include "platform/grid/GridObject.h"

#include <QApplication>
#include <QCollator>
#include <QElapsedTimer>
#include <QFile>
#include <QWidget>

#include <algorithm>
#include <libpq-fe.h>
#include <malloc.h>
#include <sqlite3.h>

namespace {

// What the bare readers saw, so that nothing is optimised away and the size
// of the values is known.
struct BareTotals {
    // Counts each row stepped or fetched; the bare benchmarks report it as their rows counter.
    qint64 rows = 0;
    qint64 valueBytes = 0;  // text bytes as the engine hands them over, 8 a number
};

// Steps the goods list statement on h to its end and adds each value's size from
// TakeBareSqliteValue. When column is given, the text values of column columnIndex are also copied
// into it as QStrings. Non-text values in that column are skipped, so column can hold fewer
// entries than there are rows. If prepare fails, zero totals are returned, and callers see rows 0
// rather than an error.
BareTotals readBareSqlite(sqlite3* h, std::vector<QString>* column = nullptr, int columnIndex = -1)
{
    BareTotals t;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, kGoodsListSql, -1, &st, nullptr) != SQLITE_OK)
        return t;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++t.rows;
        for (int i = 0; i < n; ++i) {
            // The byte count is passed in, so the UTF-8 is decoded by length rather than up to a
            // terminator.
            if (column && i == columnIndex && sqlite3_column_type(st, i) == SQLITE_TEXT)
                column->push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                                    sqlite3_column_bytes(st, i)));
            t.valueBytes += TakeBareSqliteValue(st, i);
        }
    }
    // Finalizing releases only the statement; h stays open and belongs to the caller.
    sqlite3_finalize(st);
    return t;
}

// PQexecParams with no parameters delivers the whole result in one PGresult before any value is
// read. Any status other than tuples-ok prints the server message and returns zero totals.
BareTotals readBarePostgres(PGconn* c)
{
    BareTotals t;
    PGresult* r = PQexecParams(c, kGoodsListSql, 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        fprintf(stderr, "bench: libpq: %s\n", PQresultErrorMessage(r));
        PQclear(r);
        return t;
    }
    const int rows = PQntuples(r), n = PQnfields(r);
    // Column types are read once per result rather than once per value. They are handed to
    // TakeBarePostgresValue so each value is sized by its type.
    std::vector<Oid> types(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        types[size_t(i)] = PQftype(r, i);
    for (int row = 0; row < rows; ++row) {
        ++t.rows;
        for (int i = 0; i < n; ++i)
            t.valueBytes += TakeBarePostgresValue(r, row, i, types[size_t(i)]);
    }
    // The result is freed on both paths, but the shared connection stays open for the next run.
    PQclear(r);
    return t;
}

// Binds rs to the benchmark's connection and opens the goods list. On failure it skips the
// benchmark with the connection's first error and returns false, so the caller leaves its timed
// body.
bool openGoods(RecordsetObject& rs, BenchDatabase& b, benchmark::State& state)
{
    rs.setActiveConnection(b.db);
    if (!rs.open(QString::fromUtf8(kGoodsListSql))) {
        state.SkipWithError(qPrintable(b.db.firstErrorText()));
        return false;
    }
    return true;
}

void recordsetOpen(benchmark::State& state, BenchDatabase& b)
{
    // The clock starts before the recordset is built, so open_ms covers building and opening it.
    // The iteration time also covers walking every row and reading each value as a QVariant.
    TimeAfterWarmUp(state, [&] {
        QElapsedTimer t;
        t.start();
        RecordsetObject rs;
        if (!openGoods(rs, b, state))
            return false;
        state.counters["open_ms"] = double(t.nsecsElapsed()) / 1e6;
        const int n = rs.fieldCount();
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            for (int i = 0; i < n; ++i) {
                QVariant v = rs.value(i);
                benchmark::DoNotOptimize(v);
            }
        state.counters["rows"] = rs.recordCount();
        return true;
    });
}

// The shared handle is reused across runs, so each run pays only for preparing, stepping and
// finalizing.
void bareSqlite(benchmark::State& state, BenchDatabase& b)
{
    sqlite3* h = SharedBareSqlite(b);
    TimeAfterWarmUp(state, [&] {
        state.counters["rows"] = double(readBareSqlite(h).rows);
        return true;
    });
}

void barePostgres(benchmark::State& state, BenchDatabase& b)
{
    PGconn* c = SharedBarePostgres(b);
    // With no connection the benchmark is skipped before any timing.
    if (!c) {
        state.SkipWithError("libpq cannot connect");
        return;
    }
    TimeAfterWarmUp(state, [&] {
        state.counters["rows"] = double(readBarePostgres(c).rows);
        return true;
    });
}

// A window with a grid over it, as the list windows have.
struct ListWindow {
    QWidget top;
    GridObject grid;
    // The window is shown and its events processed once, before any timing, so later runs don't
    // pay for the first show.
    ListWindow()
    {
        top.resize(1000, 700);
        grid = GridObject::create(&top, QRect(0, 0, 1000, 700));
        top.show();
        QApplication::processEvents();
    }
};

void gridShow(benchmark::State& state, BenchDatabase& b)
{
    ListWindow w;
    TimeAfterWarmUp(state, [&] {
        RecordsetObject rs;
        if (!openGoods(rs, b, state))
            return false;
        // Each run opens a fresh recordset and rebinds it, so a run measures opening, binding and
        // a synchronous repaint of the grid.
        w.grid.setDataSource(rs);
        w.top.repaint();
        state.counters["rows"] = w.grid.rows() - 1;
        return true;
    });
}

// The bare sort uses this as its comparison: case-insensitive, in the Chinese locale.
QCollator listCollator()
{
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// The list is opened and bound once. Each iteration first sorts by code, untimed, so the timed
// sort by name always starts from the same order and never from an already sorted list.
void gridSort(benchmark::State& state, BenchDatabase& b)
{
    ListWindow w;
    RecordsetObject rs;
    if (!openGoods(rs, b, state))
        return;
    w.grid.setDataSource(rs);
    const int byName = w.grid.colIndex(QStringLiteral("名称"));
    const int byCode = w.grid.colIndex(QStringLiteral("编号"));
    for (auto _ : state) {
        state.PauseTiming();
        w.grid.sort(byCode);
        state.ResumeTiming();
        w.grid.sort(byName);
    }
}

void bareSort(benchmark::State& state, BenchDatabase& b)
{
    sqlite3* h = OpenBareSqlite(b);
    std::vector<QString> names;
    // Column 2 of the goods list is taken as the name column.
    readBareSqlite(h, &names, 2);
    sqlite3_close(h);
    const QCollator collator = listCollator();
    for (auto _ : state) {
        state.PauseTiming();
        // The copy is untimed; sorting a fresh copy of the unsorted names gives every run the same
        // input.
        std::vector<QString> values = names;
        state.ResumeTiming();
        std::sort(values.begin(), values.end(), collator);
        benchmark::DoNotOptimize(values.data());
    }
}

// What the heap hands out now, with what large arrays hold beside it.
double heldBytes() { return double(mallinfo2().uordblks) + double(large::mappedBytes()); }

// Peak: the growth of the process's resident size while the list is made
// (the peak counter is reset first); held: the heap the finished list keeps.
void listMemory(benchmark::State& state, BenchDatabase& b)
{
    // A bare read first gives valueBytes, the size of the values alone, which is the base of
    // held_x and peak_x. For example, 40 MB of values and 100 MB held give held_x 2.5.
    sqlite3* h = OpenBareSqlite(b);
    const BareTotals values = readBareSqlite(h);
    sqlite3_close(h);
    ListWindow w;
    for (auto _ : state) {
        // Cutting the grid to one row before measuring keeps what earlier runs left out of this
        // run's figures.
        w.grid.setRows(1);
        // The list's own memory: none of it taken from what earlier lists left.
        ResetPeakResident();
        const qint64 rss0 = ProcStatusKb("VmRSS:");
        const double heap0 = heldBytes();
        {
            RecordsetObject rs;
            if (!openGoods(rs, b, state))
                return;
            w.grid.setDataSource(rs);
            w.top.repaint();
            // Held is measured while rs is still alive and bound, inside the scope.
            const double held = heldBytes() - heap0;
            // VmHWM and VmRSS are in kilobytes, hence the factor of 1024.
            const double peak = double(ProcStatusKb("VmHWM:") - rss0) * 1024.0;
            state.counters["value_MB"] = double(values.valueBytes) / 1e6;
            state.counters["held_MB"] = held / 1e6;
            state.counters["peak_MB"] = peak / 1e6;
            state.counters["held_x"] = held / double(values.valueBytes);
            state.counters["peak_x"] = peak / double(values.valueBytes);
        }
        // By this point rs has been destroyed; clearing the source leaves an empty grid for the
        // next run.
        w.grid.clearDataSource();
    }
}

}  // namespace

void RegisterListBenchmarks()
{
    // The bool selects PostgreSQL (true) or SQLite (false). recordsetOpen and gridShow serve both
    // engines and use whichever connection the BenchDatabase holds.
    RegisterEngineBenchmark(QStringLiteral("RecordsetOpen/sqlite/bare"), false, bareSqlite);
    RegisterEngineBenchmark(QStringLiteral("RecordsetOpen/sqlite/warebook"), false, recordsetOpen);
    RegisterEngineBenchmark(QStringLiteral("RecordsetGridShow/sqlite/warebook"), false, gridShow);
    RegisterEngineBenchmark(QStringLiteral("GridSort/bare"), false, bareSort);
    RegisterEngineBenchmark(QStringLiteral("GridSort/warebook"), false, gridSort);
    RegisterEngineBenchmark(QStringLiteral("ListMemory/sqlite"), false, listMemory);
    RegisterEngineBenchmark(QStringLiteral("RecordsetOpen/postgres/bare"), true, barePostgres);
    RegisterEngineBenchmark(QStringLiteral("RecordsetOpen/postgres/warebook"), true, recordsetOpen);
    RegisterEngineBenchmark(QStringLiteral("RecordsetGridShow/postgres/warebook"), true, gridShow);
    // For each engine, a limit benchmark runs the goods list statement bare with no parameters,
    // and a first-open benchmark is registered under the same name.
    for (const bool pg : {false, true}) {
        RegisterLimitBenchmark(QStringLiteral("RecordsetOpen"), pg, [](benchmark::State& s, BenchDatabase& b) {
            RunBareStatements(s, b, {{QString::fromUtf8(kGoodsListSql), {}}});
        });
        RegisterFirstOpenBenchmark(QStringLiteral("RecordsetOpen"), pg);
    }

}
