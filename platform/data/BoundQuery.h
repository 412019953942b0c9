#pragma once
// A statement and the values bound to its "?" in order: what a data file
// hands a window or a listing to run.

#include <QString>
#include <QVariantList>

struct BoundQuery {
    QString sql;
    QVariantList values;
    bool isEmpty() const { return sql.isEmpty(); }
};
