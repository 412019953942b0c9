#pragma once
// What the host lends the library for one call of 通用接口: its connection
// and its current user. Outside a call these are the library's own (a
// connection never opened, an empty user), so nothing of the host is held
// once a call has returned.

#include "core/Globals.h"

ConnectionObject& DetailConnection();
const CurrentUserRecord& DetailUser();
