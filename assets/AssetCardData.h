#pragma once
// The SQL of the asset card: loading an asset, saving it with its backups.

#include "platform/data/DataLayer.h"

#include <QString>

// The company at the top of the chain of a company or department number; a
// company gives itself, a number found in neither table itself. Empty with
// *ok false when the query fails.
QString FindTopCompany(ConnectionObject& db, const QString& number, bool* ok = nullptr);
