// The tables of review and approval: approval flows and their bindings.
#include "database/Schema.h"

void ApprovalSchemaSteps(std::vector<SchemaStep>& steps)
{
    using T = ColType;
    steps.push_back(
        {1,
         {// One row per approval step: kind flows carry the document kind in
          // 流程类型, named flows their identity in 新流程类型.
          addTable({QStringLiteral("流程控制"),
                    {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text), col("审批员名称", T::LongText),
                     col("审批员编号", T::LongText), col("前审批员编号", T::Text), col("流程类型", T::Int),
                     col("新流程类型", T::Text)}}),
          // Which named flow a company or department uses for a document kind.
          addTable({QStringLiteral("流程绑定"),
                    {col("ID", T::Identity), col("流程类型", T::Text), col("部门编号", T::Text),
                     col("单据类型", T::Int), col("隐性绑定", T::Int)}})}});
}
