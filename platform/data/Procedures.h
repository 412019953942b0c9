#pragma once
// Stored procedures are C++ registered under their database name (database/
// fills the registry). Parameters arrive by position, RETURN first; a
// procedure writes its outputs (RETURN included) back into the list. A
// procedure runs inside the caller's transaction and locks what it changes
// through the dialect (FOR UPDATE on PostgreSQL; SQLite holds the write lock
// for the whole transaction).

#include "platform/data/DataLayer.h"

#include <functional>
#include <initializer_list>
#include <optional>

struct ProcedureCall {
    ConnectionObject& connection;
    QVariantList& params;  // params[0] is RETURN
    QString error;         // set when the procedure fails

    // Ends the call as failed with why, or with the failing statement's
    // reason when why is empty: `return call.fail(...)`.
    bool fail(const QString& why = QString())
    {
        error = why.isEmpty() ? connection.firstErrorText() : why;
        return false;
    }
    // Ends the call with its RETURN value: `return call.answer(code)`.
    bool answer(int code)
    {
        params[0] = code;
        return true;
    }
};

// True on success; false with call.error set on failure (the caller rolls
// back and shows the error).
using ProcedureFn = std::function<bool(ProcedureCall& call)>;

void RegisterProcedure(const QString& name, ProcedureFn fn);
const ProcedureFn* FindProcedure(const QString& name);

// Runs the procedure `name` with params (params[0] is RETURN) inside the
// caller's transaction, or in one of its own (committed on success, rolled
// back on failure) when none is open. On success the procedure's outputs
// are in params; on failure params are left as they were and the reason
// (the procedure's own text, else the failing statement's) is in the
// connection's firstErrorText(). Every call of a procedure goes through here.
bool RunProcedure(ConnectionObject& connection, const QString& name, QVariantList& params);

// One input of CallProcedure, converted to its type before the call.
struct ProcedureArg {
    ParamType type;
    QVariant value;
};
inline ProcedureArg TextArg(const QVariant& value) { return {ParamType::Text, value}; }
inline ProcedureArg MoneyArg(const QVariant& value) { return {ParamType::Money, value}; }

// Calls the procedure with its inputs after RETURN and gives back RETURN as
// a whole number. nullopt when the call fails or RETURN is not a number,
// with the reason in the connection's firstErrorText(): a failed call never
// reads as a result.
std::optional<qint64> CallProcedure(ConnectionObject& connection, const QString& name,
                                    std::initializer_list<ProcedureArg> args);

// Registers a procedure at library load: WB_PROCEDURE("生成尾号", fn)
struct ProcedureRegistration {
    ProcedureRegistration(const QString& name, ProcedureFn fn) { RegisterProcedure(name, std::move(fn)); }
};

#define WB_PROCEDURE_CAT2(a, b) a##b
#define WB_PROCEDURE_CAT(a, b) WB_PROCEDURE_CAT2(a, b)
#define WB_PROCEDURE(name, fn) \
    static const ProcedureRegistration WB_PROCEDURE_CAT(wbProcedureRegistration_, __LINE__)(QStringLiteral(name), fn)
