#pragma once
// What the master-data SQL files share: the routines around the connection
// and the words of a row gone (masterdata/RowGone.h).

#include "core/DataAccess.h"
#include "masterdata/RowGone.h"
#include "platform/data/DataLayer.h"
