/*
 * Two bare stock posters with the same calls, one on SQLite's C API and one on libpq. A caller
 * checks ok, begins a transaction, draws numbers from 编号尾号 with draw, moves stock into existing
 * 库存信息 batches with post, then commits. Each step returns true only when its statement did what
 * was asked. The SQLite side holds prepared statement handles and resets each one after its step.
 * The Postgres side prepares named statements on its connection and reads the rows it will write
 * with FOR UPDATE.
 */
#pragma once
// Stock posting done bare on the engine's own library (SQLite's C API,
// libpq): what 更新库存 reads and writes for a movement into a batch that
// exists, the number series drawn, transaction control. The posting, save
// and approval benchmarks put these beside the program's own paths.

#include "BenchSupport.h"

#include <QByteArray>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <initializer_list>
#include <vector>

// A batch of 库存信息 by its key.
struct Line {
    // The four key columns of 库存信息 in the order post binds them; on SQLite the bytes are bound
    // without a copy and read in place by the step inside post.
    QByteArray company, warehouse, goods, invoice;
};


// One connection from OpenBareSqlite and six statements prepared once; every call reuses them,
// resetting after each step so the next call can bind new values.
struct BarePostingSqlite {
    sqlite3* h = nullptr;
    // Prepared in the constructor and finalized in the destructor; a statement stays null when its
    // preparation fails.
    sqlite3_stmt *begin = nullptr, *commit = nullptr, *readTail = nullptr, *writeTail = nullptr, *readStock = nullptr,
                 *writeStock = nullptr;
    explicit BarePostingSqlite(BenchDatabase& b) : h(OpenBareSqlite(b))
    {
        // The result code of sqlite3_prepare_v2 is not kept; a failed preparation only shows as a
        // failed step later.
        auto prep = [&](const char* sql) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
            return st;
        };
        // BEGIN IMMEDIATE takes SQLite's write lock at the start, so the reads in draw and post
        // run under the same lock as the writes that follow them.
        begin = prep("BEGIN IMMEDIATE");
        commit = prep("COMMIT");
        readTail = prep("SELECT 尾号 FROM 编号尾号 WHERE 编号类型 = ? AND 编号序列 = ?");
        writeTail = prep("UPDATE 编号尾号 SET 尾号 = ? WHERE 编号类型 = ? AND 编号序列 = ?");
        readStock = prep("SELECT 数量, 单价 FROM 库存信息 WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?");
        writeStock = prep("UPDATE 库存信息 SET 数量 = ?, 单价 = ? "
                          "WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?");
    }
    // sqlite3_finalize and sqlite3_close do nothing with a null pointer, so a failed open or
    // preparation still tears down.
    ~BarePostingSqlite()
    {
        for (sqlite3_stmt* st : {begin, commit, readTail, writeTail, readStock, writeStock})
            sqlite3_finalize(st);
        sqlite3_close(h);
    }
    bool ok() const { return h != nullptr; }
    bool beginTransaction() { return done(begin); }
    bool commitTransaction() { return done(commit); }
    // Steps once and resets the statement for its next use; a statement that yields a row counts
    // as a failure here.
    static bool done(sqlite3_stmt* st)
    {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE;
    }
    void text(sqlite3_stmt* st, int i, const QByteArray& v) { sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_STATIC); }
    // Reads the tail of the number type key and series prefix, adds one and writes it back: a tail
    // of 41 becomes 42. The new number is written but not returned.
    bool draw(const QByteArray& key, const QByteArray& prefix)
    {
        text(readTail, 1, key);
        text(readTail, 2, prefix);
        if (sqlite3_step(readTail) != SQLITE_ROW)
            return false;
        const sqlite3_int64 next = sqlite3_column_int64(readTail, 0) + 1;
        sqlite3_reset(readTail);
        sqlite3_bind_int64(writeTail, 1, next);
        text(writeTail, 2, key);
        text(writeTail, 3, prefix);
        return done(writeTail);
    }
    // Quantity grows by qty and the unit price becomes the weighted mean: 10 held at 2.0 plus 5 at
    // 5.0 gives 15 at (20 + 25) / 15 = 3.0.
    bool post(const Line& l, double qty, double price)
    {
        text(readStock, 1, l.company);
        text(readStock, 2, l.warehouse);
        text(readStock, 3, l.goods);
        text(readStock, 4, l.invoice);
        if (sqlite3_step(readStock) != SQLITE_ROW)
            return false;
        const double held = sqlite3_column_double(readStock, 0), heldPrice = sqlite3_column_double(readStock, 1);
        sqlite3_reset(readStock);
        sqlite3_bind_double(writeStock, 1, held + qty);
        sqlite3_bind_double(writeStock, 2, (held * heldPrice + qty * price) / (held + qty));
        text(writeStock, 3, l.company);
        text(writeStock, 4, l.warehouse);
        text(writeStock, 5, l.goods);
        text(writeStock, 6, l.invoice);
        return done(writeStock);
    }
};


// One libpq connection with four statements prepared under names; a failed connection leaves c
// null and nothing prepared.
struct BarePostingPostgres {
    PGconn* c = nullptr;
    explicit BarePostingPostgres(BenchDatabase& b) : c(OpenBarePostgres(b))
    {
        if (!c)
            return;
        // The result of PQprepare is cleared unchecked; a failed preparation shows later as a
        // failed run.
        auto prep = [&](const char* name, const char* sql) { PQclear(PQprepare(c, name, sql, 0, nullptr)); };
        // FOR UPDATE holds the row until the transaction ends, so another draw of the same series
        // waits instead of reading the same tail.
        prep("read_tail", "SELECT 尾号 FROM 编号尾号 WHERE 编号类型 = $1 AND 编号序列 = $2 FOR UPDATE");
        prep("write_tail", "UPDATE 编号尾号 SET 尾号 = $1 WHERE 编号类型 = $2 AND 编号序列 = $3");
        prep("read_stock", "SELECT 数量, 单价 FROM 库存信息 "
                           "WHERE 公司编号 = $1 AND 仓库编号 = $2 AND 商品编号 = $3 AND 发票号 = $4 FOR UPDATE");
        prep("write_stock", "UPDATE 库存信息 SET 数量 = $1, 单价 = $2 "
                            "WHERE 公司编号 = $3 AND 仓库编号 = $4 AND 商品编号 = $5 AND 发票号 = $6");
    }
    ~BarePostingPostgres() { PQfinish(c); }
    bool ok() const { return c != nullptr; }
    bool beginTransaction() { return command("BEGIN"); }
    bool commitTransaction() { return command("COMMIT"); }
    // True only for PGRES_COMMAND_OK; the caller never sees the result.
    bool command(const char* sql)
    {
        PGresult* r = PQexec(c, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    }
    // Every value goes as text with its type left to the server and the result comes back as text;
    // the caller must PQclear it.
    PGresult* run(const char* name, std::initializer_list<const char*> values)
    {
        std::vector<const char*> v(values);
        return PQexecPrepared(c, name, int(v.size()), v.data(), nullptr, nullptr, 0);
    }
    bool draw(const QByteArray& key, const QByteArray& prefix)
    {
        PGresult* r = run("read_tail", {key.constData(), prefix.constData()});
        // Exactly one row counts as a read; no row or several return false before anything is
        // written.
        const bool read = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
        const QByteArray next = read ? QByteArray::number(QByteArray(PQgetvalue(r, 0, 0)).toLongLong() + 1) : QByteArray();
        PQclear(r);
        if (!read)
            return false;
        r = run("write_tail", {next.constData(), key.constData(), prefix.constData()});
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    }
    bool post(const Line& l, double qty, double price)
    {
        PGresult* r = run("read_stock", {l.company.constData(), l.warehouse.constData(), l.goods.constData(),
                                         l.invoice.constData()});
        const bool read = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
        // numeric arrives as text and is parsed with atof.
        const double held = read ? atof(PQgetvalue(r, 0, 0)) : 0, heldPrice = read ? atof(PQgetvalue(r, 0, 1)) : 0;
        PQclear(r);
        if (!read)
            return false;
        // Both values go back as text with four decimals: a quantity of 15 becomes "15.0000".
        const QByteArray q = QByteArray::number(held + qty, 'f', 4);
        const QByteArray p = QByteArray::number((held * heldPrice + qty * price) / (held + qty), 'f', 4);
        r = run("write_stock", {q.constData(), p.constData(), l.company.constData(), l.warehouse.constData(),
                                l.goods.constData(), l.invoice.constData()});
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    }
};

