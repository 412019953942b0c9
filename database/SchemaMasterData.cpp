// The master data tables: goods, staff (also the user accounts), companies,
// departments and warehouses.
#include "database/Schema.h"

void MasterDataSchemaSteps(std::vector<SchemaStep>& steps)
{
    using T = ColType;
    steps.push_back(
        {1,
         {// Goods categories, goods items and packages (级别 0, 1, 2).
          addTable({QStringLiteral("商品信息"),
                    {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text), col("简称", T::Text),
                     col("级别", T::Int), col("上级", T::Text), col("规格", T::Text), col("单位", T::Text),
                     col("单价", T::Money), col("产地", T::Text), col("隐藏", T::Int), col("备注", T::LongText),
                     col("上限", T::Money), col("下限", T::Money)}}),
          // Staff; the same rows are the user accounts.
          addTable({QStringLiteral("员工信息"),
                    {col("ID", T::Identity),     col("编号", T::Text),       col("工号", T::Text),
                     col("名称", T::Text),       col("级别", T::Int),        col("上级", T::Text),
                     col("职位", T::Text),       col("离职", T::Int),        col("店面编号", T::Text),
                     col("性别", T::Int),        col("生日", T::DateTime),   col("身份证", T::Text),
                     col("电话", T::Text),       col("住址", T::Text),       col("籍贯", T::Text),
                     col("经验", T::LongText),   col("简介", T::LongText),   col("英文名", T::Text),
                     col("卡号", T::Text),       col("基本工资", T::Money),  col("福利", T::Money),
                     col("补助", T::Money),      col("部门", T::Text),       col("允许登录", T::Int),
                     col("密码", T::Text),       col("权限", T::LongText),   col("商品权限", T::LongText),
                     col("可搜隐藏商品", T::Int), col("相片", T::Blob)}}),
          addTable({QStringLiteral("公司信息"), {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text)}}),
          addTable({QStringLiteral("部门信息"),
                    {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text), col("上级", T::Text)}}),
          // Warehouses, also the storage places of assets.
          addTable({QStringLiteral("仓库信息"), {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text)}})}});

    // Units of measure (goods store the unit's 名称), and the content lines
    // of packages: which goods item and how many of it one package holds,
    // looked up by package and, when a goods item is removed, by goods item.
    steps.push_back({3,
                     {addTable({QStringLiteral("单位信息"), {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text)}}),
                      addTable({QStringLiteral("包裹信息"),
                                {col("ID", T::Identity), col("包裹编号", T::Text), col("物品编号", T::Text),
                                 col("数量", T::Money), col("摘要", T::Text)}}),
                      addIndex(QStringLiteral("包裹信息"), {QStringLiteral("包裹编号")}),
                      addIndex(QStringLiteral("包裹信息"), {QStringLiteral("物品编号")})}});
}
