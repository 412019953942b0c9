#pragma once
// The program's clock. Everything that needs "now" on the client side (the
// document date memory, date formatting without a given date) asks here, so
// that tests can set the day.

#include <QDateTime>

#include <functional>

// The current local date-time: the override when one is set, otherwise the
// system clock.
QDateTime Now();

// Replaces the clock (tests); an empty function restores the system clock.
void SetNowOverride(std::function<QDateTime()> now);
