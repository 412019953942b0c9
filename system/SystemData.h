#pragma once
// The SQL of the system windows (login, password change): each function
// takes the connection and bound values and returns the rows it read, or
// nullopt / false when the statement failed (the reason is the connection's
// firstErrorText()).

#include "core/Globals.h"

#include <optional>

// The employee allowed to log in with exactly this name and password digest
// as the database matches them: an empty pair when none.
std::optional<CodeNamePair> FindLoginEmployee(ConnectionObject& connection, const QString& name,
                                              const QString& passwordDigest);

// The logged-in user's record for the employee 编号: name, position, rights,
// company and department (the company itself when the employee hangs
// directly under it). Employee.code is empty when there is no such employee.
std::optional<CurrentUserRecord> LoadUserDetails(ConnectionObject& connection, const QString& employeeCode);

// Stores a new password digest for the employee.
bool SetEmployeePassword(ConnectionObject& connection, const QString& employeeCode, const QString& passwordDigest);
