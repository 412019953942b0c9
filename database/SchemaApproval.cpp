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

    steps.push_back(
        {5,
         {// One row per document waiting for approval, with who started it
          // (the handler's name), when, its kind as text (the review window
          // is chosen by it), the tokens of the step it waits at, and the
          // department of its handler, which "#" tokens are matched against.
          addView(QStringLiteral("待办工作"),
                  QStringLiteral("SELECT d.编号 AS 单据编号, COALESCE(e.名称, d.经手人) AS 发起人, d.方式 AS 方式, "
                                 "d.操作时间 AS 发起日期, CAST(d.单据类型 AS TEXT) AS 流程类型, d.流程 AS 流程, "
                                 "COALESCE(e.上级, '') AS 部门编号 "
                                 "FROM 库单信息 d LEFT JOIN 员工信息 e ON e.编号 = d.经手人 "
                                 "WHERE d.状态 = 0")),
          addIndex(QStringLiteral("库单信息"), {QStringLiteral("状态")})}});
}
