#pragma once
// The SQL of the system windows (login, password change): each function
// takes the connection and bound values; a look-up returns what it read,
// none or its failure with the reason; a write false when the statement
// failed (the reason is the connection's firstErrorText()).

#include "core/Globals.h"
#include "platform/data/Lookup.h"

// The employee allowed to log in with exactly this name and password digest
// as the database matches them; none when there is none.
Lookup<CodeNamePair> FindLoginEmployee(ConnectionObject& connection, const QString& name,
                                       const QString& passwordDigest);

// The logged-in user's record for the employee 编号: name, position, rights,
// company and department (the company itself when the employee hangs
// directly under it); none when there is no such employee.
Lookup<CurrentUserRecord> LoadUserDetails(ConnectionObject& connection, const QString& employeeCode);

// Stores a new password digest for the employee.
bool SetEmployeePassword(ConnectionObject& connection, const QString& employeeCode, const QString& passwordDigest);
