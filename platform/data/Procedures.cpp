#include "platform/data/Procedures.h"

#include <QHash>
#include <QMutex>

#include <memory>
#include <vector>

namespace {

struct Registry {
    QMutex mutex;
    // Each function sits in its own allocation, so a pointer handed out
    // stays valid when others register.
    QHash<QString, std::shared_ptr<ProcedureFn>> procedures;
    // Replaced registrations stay alive: a caller may still hold one.
    std::vector<std::shared_ptr<ProcedureFn>> replaced;
};

Registry& registry()
{
    static Registry r;
    return r;
}

}  // namespace

void RegisterProcedure(const QString& name, ProcedureFn fn)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.procedures.find(name);
    if (it != r.procedures.end())
        r.replaced.push_back(it.value());
    r.procedures.insert(name, std::make_shared<ProcedureFn>(std::move(fn)));
}

const ProcedureFn* FindProcedure(const QString& name)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const auto it = r.procedures.constFind(name);
    return it == r.procedures.constEnd() ? nullptr : it.value().get();
}
