#pragma once
// Small pieces the master-data SQL files share.

#include "core/DataAccess.h"
#include "platform/data/DataLayer.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// An empty text is stored as NULL.
inline QVariant TextOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Runs a change that must touch exactly one row; false when the statement
// fails or another number of rows changed (the reason in firstErrorText()).
// missing, when given, tells the second case from the first: the statement
// ran but found no row (or more than one) to change.
inline bool ExecuteOneRow(ConnectionObject& connection, const QString& sql, const QVariantList& values,
                          bool* missing = nullptr)
{
    if (missing)
        *missing = false;
    qint64 changed = 0;
    if (!connection.execute(sql, values, &changed))
        return false;
    if (changed != 1) {
        connection.setErrorText(QStringLiteral("记录已不存在"));
        if (missing)
            *missing = true;
        return false;
    }
    return true;
}
