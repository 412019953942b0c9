#pragma once
// Small pieces the master-data SQL files share.

#include "core/DataAccess.h"
#include "platform/data/DataLayer.h"

#include <QString>
#include <QStringList>
#include <QVariant>

