#pragma once
// The demo database: one company, one department, one warehouse, an
// administrator who holds every permission code and a store-keeper with few
// rights.

#include "platform/data/DataLayer.h"

struct DemoLogin {
    const char* name;
    const char* password;
};
// The demo logins, as the README gives them.
inline constexpr DemoLogin kDemoAdmin{"admin", "admin"};
inline constexpr DemoLogin kDemoKeeper{"仓管员", "123456"};

// Fills an empty database; false with the reason in *error.
bool LoadDemoData(ConnectionObject& connection, QString* error = nullptr);
