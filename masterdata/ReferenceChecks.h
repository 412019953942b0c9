#pragma once
// Whether other records still name a master-data row, before it is
// deleted. Tables of parts of the program that a database may not have yet
// (documents, assets) are skipped while they do not exist.

#include "platform/data/DataLayer.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

struct ColumnReference {
    QString table;
    QString column;
    QString condition = {};  // a further fixed condition, "" for none
};

// True when a row of one of the tables has the value in its column.
// nullopt when a look-up failed (the reason in firstErrorText()): a failed
// look-up never lets a delete through.
std::optional<bool> AnyReference(ConnectionObject& connection, const QList<ColumnReference>& references,
                                 const QVariant& value);

// Whether the database has the table.
bool HasTable(ConnectionObject& connection, const QString& table);
