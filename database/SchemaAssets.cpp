// The tables of the fixed-asset edition: the register, its change backups,
// accessories, custom items, documents, pictures, loans and the movement logs.
#include "database/Schema.h"

void AssetsSchemaSteps(std::vector<SchemaStep>& steps)
{
    using T = ColType;
    ColumnDef assetNumber = col("资产编号", T::Text);
    assetNumber.notNull = true;
    assetNumber.unique = true;
    // A new asset is listed at once: 0 awaiting review and 1 in use are
    // listed, 2 deleted and 3 cleared are not.
    ColumnDef assetState = col("状态", T::Int);
    assetState.notNull = true;
    assetState.defaultSql = QStringLiteral("1");
    ColumnDef pictureNumber = col("图片编号", T::Text);
    pictureNumber.unique = true;
    ColumnDef returned = col("是否归还", T::Int);
    returned.notNull = true;
    returned.defaultSql = QStringLiteral("0");
    ColumnDef returnedQuantity = col("已还数量", T::Money);
    returnedQuantity.notNull = true;
    returnedQuantity.defaultSql = QStringLiteral("0");

    // The columns an asset row and its backup copy share.
    const std::vector<ColumnDef> assetColumns = {
        col("登记日期", T::DateTime),   col("登记人员编号", T::Text), col("物品编号", T::Text),
        col("资产规格", T::Text),       col("生产厂家", T::Text),     col("供应商", T::Text),
        col("出厂日期", T::DateTime),   col("资产数量", T::Money),    col("资产单价", T::Money),
        col("资产总价", T::Money),      col("使用部门编号", T::Text), col("存放地点编号", T::Text),
        col("使用人编号", T::Text),     col("使用情况编号", T::Text), col("资产来源", T::Text),
        col("入帐日期", T::DateTime),   col("过保日期", T::DateTime), col("操作时间", T::DateTime),
        col("预计使用年限", T::Money),  col("折旧方式", T::Int),      col("净残值", T::Money),
        col("备注", T::LongText),       col("最后修改时间", T::DateTime)};

    std::vector<ColumnDef> asset = {col("ID", T::Identity), assetNumber, col("公司编号", T::Text), assetState};
    asset.insert(asset.end(), assetColumns.begin(), assetColumns.end());
    std::vector<ColumnDef> assetBackup = {col("ID", T::Identity), col("资产编号", T::Text), col("备案号", T::Text)};
    assetBackup.insert(assetBackup.end(), assetColumns.begin(), assetColumns.end());

    steps.push_back(
        {6,
         {addTable({QStringLiteral("固定资产"), asset}),
          addIndex(QStringLiteral("固定资产"), {QStringLiteral("使用部门编号")}),
          addIndex(QStringLiteral("固定资产"), {QStringLiteral("公司编号")}),
          addIndex(QStringLiteral("固定资产"), {QStringLiteral("物品编号")}),
          addIndex(QStringLiteral("固定资产"), {QStringLiteral("使用人编号")}),
          // One copy of the asset row (资产修改备份) and of each of its
          // accessories (附属修改备份) per change through the card, tied by
          // one 备案号.
          addTable({QStringLiteral("资产修改备份"), assetBackup}),
          addIndex(QStringLiteral("资产修改备份"), {QStringLiteral("资产编号")}),
          addIndex(QStringLiteral("资产修改备份"), {QStringLiteral("备案号")}),
          addTable({QStringLiteral("附属修改备份"),
                    {col("ID", T::Identity), col("编号", T::Text), col("主资产编号", T::Text), col("物品编号", T::Text),
                     col("入帐日期", T::DateTime), col("数量", T::Money), col("单价", T::Money), col("备注", T::LongText),
                     col("过保日期", T::DateTime), col("备案号", T::Text)},
                    {},
                    false}),
          addIndex(QStringLiteral("附属修改备份"), {QStringLiteral("备案号")}),
          addTable({QStringLiteral("附属设备"),
                    {col("ID", T::Identity), col("编号", T::Text), col("主资产编号", T::Text), col("物品编号", T::Text),
                     col("入帐日期", T::DateTime), col("数量", T::Money), col("单价", T::Money), col("备注", T::LongText),
                     col("过保日期", T::DateTime)}}),
          addIndex(QStringLiteral("附属设备"), {QStringLiteral("主资产编号")}),
          // Custom fields every asset shows, and each asset's values (of a
          // global field or of an item of its own).
          addTable({QStringLiteral("全局定义"), {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text)}}),
          addTable({QStringLiteral("自定数据"),
                    {col("ID", T::Identity), col("资产编号", T::Text), col("自定编号", T::Text),
                     col("自定名称", T::Text), col("自定数据", T::LongText)},
                    {{QStringLiteral("资产编号"), QStringLiteral("自定编号")}}}),
          addIndex(QStringLiteral("自定数据"), {QStringLiteral("自定编号")}),
          addTable({QStringLiteral("文档信息"),
                    {col("ID", T::Identity), col("编号", T::Text), col("名称", T::Text), col("资产编号", T::Text),
                     col("文档", T::Blob)}}),
          addIndex(QStringLiteral("文档信息"), {QStringLiteral("资产编号")}),
          addTable({QStringLiteral("图片信息"),
                    {col("ID", T::Identity), pictureNumber, col("资产编号", T::Text),
                     col("图片说明", T::Text), col("图片数据", T::Blob)}}),
          addIndex(QStringLiteral("图片信息"), {QStringLiteral("资产编号")}),
          // Loans and returns; people and departments as the names shown.
          addTable({QStringLiteral("资产借还信息"),
                    {col("ID", T::Identity), col("编号", T::Text), col("资产编号", T::Text), col("借出日期", T::DateTime),
                     col("借出部门", T::Text), col("借出人", T::Text), col("批准人", T::Text), col("拟还日期", T::DateTime),
                     col("借用部门", T::Text), col("借用数量", T::Money), col("借用人", T::Text),
                     col("借出备注", T::LongText), col("归还日期", T::DateTime), col("归还人", T::Text),
                     col("归还备注", T::LongText), returnedQuantity, returned}}),
          addIndex(QStringLiteral("资产借还信息"), {QStringLiteral("资产编号")}),
          addTable({QStringLiteral("归还日志"),
                    {col("ID", T::Identity), col("编号", T::Text), col("借据编号", T::Text), col("资产编号", T::Text),
                     col("归还数量", T::Money), col("归还人", T::Text), col("验收人", T::Text), col("操作人员", T::Text),
                     col("归还日期", T::DateTime), col("操作时间", T::DateTime), col("备注", T::LongText)}}),
          addIndex(QStringLiteral("归还日志"), {QStringLiteral("借据编号")}),
          // The movement logs keep the names shown at the time.
          addTable({QStringLiteral("转移日志"),
                    {col("ID", T::Identity), col("资产编号", T::Text), col("原使用人", T::Text), col("接收人员", T::Text),
                     col("原存放地点", T::Text), col("现存放地点", T::Text), col("原使用部门", T::Text),
                     col("现使用部门", T::Text), col("使用情况", T::Text), col("操作人员", T::Text),
                     col("操作时间", T::DateTime), col("备注", T::LongText)}}),
          addIndex(QStringLiteral("转移日志"), {QStringLiteral("资产编号")}),
          addIndex(QStringLiteral("转移日志"), {QStringLiteral("操作时间")}),
          addTable({QStringLiteral("清理日志"),
                    {col("ID", T::Identity), col("资产编号", T::Text), col("资产名称", T::Text), col("操作人员", T::Text),
                     col("操作日期", T::DateTime), col("清理日期", T::DateTime), col("清理方式", T::Text),
                     col("清理原因", T::LongText), col("清理人员", T::Text)}}),
          addIndex(QStringLiteral("清理日志"), {QStringLiteral("清理日期")}),
          addTable({QStringLiteral("删除日志"),
                    {col("ID", T::Identity), col("资产编号", T::Text), col("资产名称", T::Text), col("操作人员", T::Text),
                     col("删除日期", T::DateTime), col("删除原因", T::LongText)}}),
          addIndex(QStringLiteral("删除日志"), {QStringLiteral("删除日期")}),
          addTable({QStringLiteral("维修信息"),
                    {col("ID", T::Identity), col("资产编号", T::Text), col("修理日期", T::DateTime),
                     col("修理原因", T::Text), col("修理费用", T::Money), col("修理描述", T::LongText),
                     col("申请人", T::Text), col("备注", T::LongText), col("登记时间", T::DateTime),
                     col("部门编号", T::Text)}}),
          addIndex(QStringLiteral("维修信息"), {QStringLiteral("资产编号")})}});
}
