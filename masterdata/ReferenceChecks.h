#pragma once
// Whether other records still name a master-data row, before it is
// deleted. Tables of parts of the program that a database may not have yet
// (documents, assets) are skipped while they do not exist.
//
// The two sides hold against a second desk through row locks: a write that
// checks that nothing names a row and then deletes it locks the row first
// (LockRows, RowLock::Update) and checks under that lock; a write that is
// about to name a row holds it (HoldMasterRows) and is refused when it is
// gone (ChosenRowGoneMessage). Whichever comes second waits for the first,
// and then sees what the first stored.

#include "core/DataAccess.h"
#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"

#include <QList>
#include <QString>
#include <QVariant>

struct ColumnReference {
    QString table;
    QString column;
    QString condition = {};  // a further fixed condition, "" for none
};

// Found true when a row of one of the tables has the value in its column.
// Failed, with the reason, when a look-up failed or a name is no plain
// name: a failed look-up never lets a delete through.
Lookup<bool> AnyReference(ConnectionObject& connection, const QList<ColumnReference>& references,
                          const QVariant& value);

// Whether the database has the table.
bool HasTable(ConnectionObject& connection, const QString& table);

// The master rows other records name, as a write holds them.
enum class MasterRow {
    Goods,        // goods items and packages (商品信息, 级别 1 and 2)
    Category,     // goods categories (商品信息, 级别 0)
    Warehouse,    // 仓库信息
    StockMode,    // 操作方式
    UsageState,   // 使用情况
    AssetSource,  // 资产来源
};

// Inside the transaction of a write that is about to name the rows of that
// kind whose numbers are codes (empty numbers name none): holds them
// against their delete (LockRows, RowLock::KeyShare). Passed when all are
// there; otherwise refused in the words (ChosenRowGoneMessage) that name
// the first one gone, by its name in names (given in the order of codes)
// or else its number; failed, with the reason, when a look-up failed.
Check HoldMasterRows(ConnectionObject& connection, MasterRow kind, const QStringList& codes,
                     const QStringList& names = {});

// Inside the transaction of a write that stores stock lines (a document, a
// stocktake): holds the company, the warehouses and the goods items the
// lines name (names: the goods' names, in the order of goods), in that
// order, and with the company the units of alsoHeld (held only: one of
// them gone refuses nothing). Passed when all are there; refused with the
// words naming what is gone (kUnitGoneMessage for the company); failed,
// with the reason, when a look-up failed.
Check HoldStockReferences(ConnectionObject& connection, const QString& company, const QStringList& warehouses,
                          const QStringList& goods, const QStringList& names, const QStringList& alsoHeld = {});
