/*
 * Adds a goods category. onCreate fills the parent box with the handed-over parent number, or with
 * the top-level entry when that number is 0 or cannot be loaded. AddGoodsCategory stores the new
 * category under whatever parent the box holds at that point. It asks about visibility only for
 * top-level categories and adds a node to the catalogue tree when the parent's node is there. For
 * creator-only categories it closes and starts the grant plugin.
 */
#include "masterdata/AddGoodsCategoryWindow.h"

#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "masterdata/CategoryData.h"
#include "masterdata/MasterDataHandOver.h"

#include <QTreeWidgetItem>

WB_REGISTER_WINDOW(AddGoodsCategoryWindow);

AddGoodsCategoryWindow::AddGoodsCategoryWindow() : GoodsCategoryDialog(QStringLiteral("AddGoodsCategoryWindow"))
{
    setupForm(ui);
}

void AddGoodsCategoryWindow::onCreate()
{
    const QString parent = QString::number(handOver<MasterDataHandOver>().newCategoryParent);
    // Parent number 0 skips the query, so the box falls through to the top-level entry below.
    const Lookup<CategoryRecord> found =
        parent == QLatin1String("0") ? Lookup<CategoryRecord>::none() : LoadCategory(gConnection, parent);
    // A failed query is reported and then treated the same as not found.
    if (found.isFailed())
        ShowQueryError(found.words());
    if (found.isFound())
        setParent(ui.Edit_父类, parent, found.value().name);
    else
        setParent(ui.Edit_父类, QStringLiteral("0"), QStringLiteral("[系统大类]"));
    connect(ui.Button_选择分类, &QPushButton::clicked, this, [this] { chooseParent(ui.Edit_父类); });
    connect(ui.按钮1, &QPushButton::clicked, this, &AddGoodsCategoryWindow::AddGoodsCategory);
    connect(ui.按钮2, &QPushButton::clicked, this, [this] { close(); });
}

void AddGoodsCategoryWindow::AddGoodsCategory()
{
    const QString name = ui.Edit_分类名->text();
    if (name.isEmpty()) {
        close();
        return;
    }
    // Who may see it is decided by where it is stored, before anything is.
    const QString parent = parentCode();
    const bool topLevel = parent == QLatin1String("0");
    // Only a top-level category asks who may see it; a subcategory is always stored visible to
    // everyone.
    const Visibility visibility = topLevel ? askVisibility() : Visibility::Everyone;
    const CategoryStoreResult result = AddCategory(
        gConnection, {QString(), name, parent, ui.Edit_前序->text(), topLevel, grantee(visibility)});
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }
    const QString& code = result.code;
    WriteSystemLog(QStringLiteral("添加新的商品分类:") + name);
    // Null when the catalogue shows no node for that parent; the tree is then left unchanged.
    if (QTreeWidgetItem* node = catalogueNode(parent)) {
        auto* item = new QTreeWidgetItem(node, QStringList{name});
        item->setData(0, Qt::UserRole, CodeToItemData(code));
        node->setExpanded(true);
    }
    // The window closes after a store only in this case; otherwise it stays open for the next
    // category.
    if (topLevel && visibility == Visibility::CreatorOnly) {
        close();
        startGrantPlugin(code, name);
    }
}
