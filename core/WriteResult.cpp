#include "core/WriteResult.h"

#include "core/DataAccess.h"
#include "platform/runtime/WindowRuntime.h"

void ShowWriteResult(const WriteResult& result)
{
    static constexpr int kStyles[] = {MB_ICONINFORMATION, MB_ICONWARNING, MB_OK};
    if (!result.message.isEmpty())
        Runtime::instance().message(result.message, kStyles[static_cast<int>(result.tone)]);
    if (!result.logError.isEmpty())
        ShowSystemLogError(result.logError);
}
