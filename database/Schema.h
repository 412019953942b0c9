#pragma once
// The database schema, defined once in code for both engines.

#include "platform/DataLayer.h"

#include <vector>

enum class ColType {
    Identity,  // the ID column: INTEGER PRIMARY KEY AUTOINCREMENT / identity
    Text,      // short text
    LongText,  // unbounded text
    Money,     // money and quantities: REAL / NUMERIC(19,4)
    Int,       // numbers, flags and states (never boolean)
    DateTime,  // 'yyyy-MM-dd HH:mm:ss' text / timestamp
    Blob       // BLOB / bytea
};

struct ColumnDef {
    QString name;
    ColType type;
    bool unique = false;    // a UNIQUE index (every 编号 column has one)
    bool notNull = false;
    QString defaultSql;     // default expression, "" for none
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
};

// Every table of the program.
const std::vector<TableDef>& SchemaTables();

// Creates every table, index, view and function that is missing. False with
// the reason in *error.
bool CreateSchema(ConnectionObject& connection, QString* error = nullptr);
