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

// Fills an empty database in one transaction, run again after a clash with
// another session (RunInTransaction); false with the reason in *error.
// Without withAssets the asset register stays empty (the tests' fixtures
// bring their own assets).
bool LoadDemoData(ConnectionObject& connection, QString* error = nullptr, bool withAssets = true);
// The demo assets alone, into a database that holds the rest of the demo.
bool LoadDemoAssets(ConnectionObject& connection, QString* error = nullptr);
