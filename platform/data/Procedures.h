#pragma once
// Stored procedures are C++ registered under their database name and run
// through CommandObject with CommandType 4. Parameters arrive by position,
// RETURN first; a procedure writes its outputs (RETURN included) back into
// the list. A procedure runs inside the caller's transaction and locks what
// it changes through the dialect (FOR UPDATE on PostgreSQL; SQLite holds
// the write lock for the whole transaction).

#include "platform/data/DataLayer.h"

#include <functional>

struct ProcedureCall {
    ConnectionObject& connection;
    QVariantList& params;  // params[0] is RETURN
    QString error;         // set when the procedure fails
};

// True on success; false with call.error set on failure (the caller rolls
// back and shows the error).
using ProcedureFn = std::function<bool(ProcedureCall& call)>;

void RegisterProcedure(const QString& name, ProcedureFn fn);
const ProcedureFn* FindProcedure(const QString& name);

// Registers a procedure at library load: WB_PROCEDURE("生成尾号", fn)
struct ProcedureRegistration {
    ProcedureRegistration(const QString& name, ProcedureFn fn) { RegisterProcedure(name, std::move(fn)); }
};

#define WB_PROCEDURE_CAT2(a, b) a##b
#define WB_PROCEDURE_CAT(a, b) WB_PROCEDURE_CAT2(a, b)
#define WB_PROCEDURE(name, fn) \
    static const ProcedureRegistration WB_PROCEDURE_CAT(wbProcedureRegistration_, __LINE__)(QStringLiteral(name), fn)
