#pragma once
// The SQL of the system windows (login, password change): each function
// takes the connection and bound values; a look-up returns what it read,
// none or its failure with the reason; a write returns a WriteResult.

#include "core/Globals.h"
#include "core/WriteResult.h"
#include "platform/data/Lookup.h"

// The employee allowed to log in with exactly this name and password digest
// as the database matches them; none when there is none.
Lookup<CodeNamePair> FindLoginEmployee(ConnectionObject& connection, const QString& name,
                                       const QString& passwordDigest);

// The logged-in user's record for the employee 编号: name, position, rights,
// company and department (the company itself when the employee hangs
// directly under it); none when there is no such employee.
Lookup<CurrentUserRecord> LoadUserDetails(ConnectionObject& connection, const QString& employeeCode);

// Stores a new password digest for the employee, in a transaction of its
// own run again after a clash with another desk. An employee gone (another
// desk deleted him) is refused (RowGoneMessage); a failure's message is
// the server's words, with the warning icon. Stored, there is no message.
WriteResult SetEmployeePassword(ConnectionObject& connection, const QString& employeeCode,
                                const QString& passwordDigest);
