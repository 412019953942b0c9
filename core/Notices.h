#pragma once
// The notices a window gives through the runtime (Runtime::announce) to the
// windows that depend on what it changed, so that it need not know them.

#include <QString>

// An employee's rights were saved: the asset list follows the departments
// they allow.
inline const QString kRightsChangedNotice = QStringLiteral("rights changed");
