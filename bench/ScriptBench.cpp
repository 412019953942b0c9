// A script from outside the program (a queued start-up script) run through
// the script runner, as the start-up runs one: inside a transaction (rolled
// back here, so that every run starts alike), beside the same text run bare
// on the engine's own library. The text is one INSERT whose value holds N
// semicolons, which a runner that cuts the script itself must look past
// one by one; and a script of N short INSERTs.

#include "BenchSupport.h"

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

const QString kTable = QStringLiteral("脚本基准");

QString semicolonsScript(int n)
{
    return QStringLiteral("INSERT INTO %1 (名称) VALUES ('%2')").arg(kTable, QString(n, QLatin1Char(';')));
}

QString statementsScript(int n)
{
    QString script;
    for (int i = 0; i < n; ++i)
        script += QStringLiteral("INSERT INTO %1 (名称) VALUES ('%2');\n").arg(kTable).arg(i);
    return script;
}

bool makeTable(BenchDatabase& b, benchmark::State& state)
{
    if (b.db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (名称 TEXT)").arg(kTable)))
        return true;
    state.SkipWithError(qPrintable(b.db.firstErrorText()));
    return false;
}

void runner(benchmark::State& state, BenchDatabase& b, const QString& script)
{
    if (!makeTable(b, state))
        return;
    TimeAfterWarmUp(state, [&] {
        bool ok = b.db.beginTrans() && RunSqlScript(b.db, script);
        const QString why = b.db.firstErrorText();
        b.db.rollbackTrans();
        if (!ok)
            state.SkipWithError(qPrintable(why));
        return ok;
    });
}

void bare(benchmark::State& state, BenchDatabase& b, const QString& script)
{
    if (!makeTable(b, state))
        return;
    const QByteArray text = script.toUtf8();
    if (b.postgres) {
        PGconn* c = OpenBarePostgres(b);
        if (!c) {
            state.SkipWithError("cannot connect");
            return;
        }
        TimeAfterWarmUp(state, [&] {
            PQclear(PQexec(c, "BEGIN"));
            PGresult* r = PQexec(c, text.constData());
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            if (!ok)
                state.SkipWithError(PQresultErrorMessage(r));
            PQclear(r);
            PQclear(PQexec(c, "ROLLBACK"));
            return ok;
        });
        PQfinish(c);
        return;
    }
    sqlite3* h = OpenBareSqlite(b);
    if (!h) {
        state.SkipWithError("cannot open");
        return;
    }
    TimeAfterWarmUp(state, [&] {
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        char* error = nullptr;
        const bool ok = sqlite3_exec(h, text.constData(), nullptr, nullptr, &error) == SQLITE_OK;
        if (!ok)
            state.SkipWithError(error ? error : "failed");
        sqlite3_free(error);
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        return ok;
    });
    sqlite3_close(h);
}

}  // namespace

void RegisterScriptBenchmarks()
{
    const struct {
        const char* name;
        QString (*script)(int);
        int n;
    } scripts[] = {
        {"ScriptSemicolons2k", semicolonsScript, 2048},     {"ScriptSemicolons32k", semicolonsScript, 32768},
        {"ScriptSemicolons64k", semicolonsScript, 65536},   {"ScriptSemicolons256k", semicolonsScript, 262144},
        {"ScriptStatements10k", statementsScript, 10000},
    };
    for (const auto& s : scripts) {
        const QString script = s.script(s.n);
        for (const bool postgres : {false, true}) {
            const QString engine = postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite");
            const QString name = QString::fromLatin1(s.name);
            RegisterEngineBenchmark(name + QStringLiteral("/%1/warebook").arg(engine), postgres,
                                    [script](benchmark::State& state, BenchDatabase& b) { runner(state, b, script); },
                                    3);
            RegisterEngineBenchmark(name + QStringLiteral("/%1/bare").arg(engine), postgres,
                                    [script](benchmark::State& state, BenchDatabase& b) { bare(state, b, script); }, 3);
        }
    }
}
