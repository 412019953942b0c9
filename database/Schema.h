#pragma once
// The database schema, defined once in code for both engines.

#include "platform/data/DataLayer.h"
#include "platform/data/SqlDialect.h"  // ColType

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
};

// Every table of the program.
const std::vector<TableDef>& SchemaTables();

// The table of that name, null when there is none.
const TableDef* FindTable(const QString& name);

// Creates every table, index, view and function that is missing (in one
// transaction when none is open). Existing tables are left as they are.
// False with the reason in *error.
bool CreateSchema(ConnectionObject& connection, QString* error = nullptr);
