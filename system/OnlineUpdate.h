#pragma once
// The online update of the program's files from the maker's update server.

#include <QString>

// Fills the updater's settings, forgets pending replacements and runs the
// update wizard modally. An empty directory means the program directory;
// an empty fallback address means none.
void StartOnlineUpdate(const QString& callerText, const QString& productName, const QString& directory,
                       const QString& primaryBase, const QString& fallbackBase);

// The update server addresses of this installation (settings, see README).
QString PrimaryUpdateAddress();
QString FallbackUpdateAddress();
