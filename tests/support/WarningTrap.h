#pragma once
// Collects the warnings (and worse) Qt and the runtime write while the
// object lives, so that a test can fail on them. Debug and info lines pass
// through, and so do the headless platform's notes that it cannot do what a
// desktop does (raise a window).

#include <QStringList>
#include <QtGlobal>

class WarningTrap {
public:
    WarningTrap();
    ~WarningTrap();
    WarningTrap(const WarningTrap&) = delete;
    WarningTrap& operator=(const WarningTrap&) = delete;

    // The warnings caught so far; take() empties the list.
    QStringList warnings() const;
    QStringList take();

private:
    QtMessageHandler m_previous = nullptr;
};
