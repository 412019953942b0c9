#pragma once
// Small pieces the master-data SQL files share.

#include "core/DataAccess.h"
#include "platform/data/DataLayer.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// Said under a write's heading when the row it changes was changed or
// removed by another user meanwhile.
inline const QString kChangedMeanwhileMessage = QStringLiteral("数据已被他人修改或删除，请刷新后重试。");
