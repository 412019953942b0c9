/*
 * Changes one goods category. The dialog takes the category's code from the hand-over, loads the
 * stored row into its fields, and remembers the stored parent. Confirming sends name, parent and
 * trimmed prefix through ChangeCategory. A category that moves to the top level is granted as a
 * new one would be, and its node in the catalogue tree is then renamed and, when moved,
 * re-parented.
 */
#include "masterdata/EditGoodsCategoryWindow.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "masterdata/CategoryData.h"
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/RowGone.h"

#include <QTreeWidgetItem>

WB_REGISTER_WINDOW(EditGoodsCategoryWindow);

EditGoodsCategoryWindow::EditGoodsCategoryWindow() : GoodsCategoryDialog(QStringLiteral("EditGoodsCategoryWindow"))
{
    setupForm(ui);
}

void EditGoodsCategoryWindow::onCreate()
{
    connect(ui.Button_选择分类, &QPushButton::clicked, this, [this] { chooseParent(ui.Edit_父类); });
    connect(ui.按钮1, &QPushButton::clicked, this, &EditGoodsCategoryWindow::confirmChange);
    connect(ui.按钮2, &QPushButton::clicked, this, [this] { close(); });
    // With an empty code, the form stays blank under the top level "大类".
    m_code = handOver<MasterDataHandOver>().editCategoryId;
    m_storedParent = QStringLiteral("0");
    setParent(ui.Edit_父类, m_storedParent, QStringLiteral("大类"));
    if (m_code.isEmpty())
        return;
    // A missing row becomes a refusal worded by RowGoneMessage, which is shown before the dialog
    // closes.
    const Lookup<CategoryRecord> found = LoadCategory(gConnection, m_code).orRefused(RowGoneMessage(kCategoryRow));
    if (!found.isFound()) {
        Runtime::instance().message(found.words(), MB_ICONINFORMATION);
        close();
        return;
    }
    const CategoryRecord& category = found.value();
    // Remembered so that confirming can tell whether the category moves.
    m_storedParent = category.parentCode;
    ui.Edit_分类名->setText(category.name);
    setParent(ui.Edit_父类, category.parentCode,
              category.parentName.isEmpty() ? QStringLiteral("大类") : category.parentName);
    ui.Edit_前序->setText(category.prefix);
}

void EditGoodsCategoryWindow::confirmChange()
{
    const QString name = ui.Edit_分类名->text();
    const QString parent = parentCode();
    // A category that becomes top-level is granted as a new one is.
    const bool becomesTop = parent == QLatin1String("0") && m_storedParent != QLatin1String("0");
    // Example: a category stored under parent 13000005 and moved to "0" asks who may see it. One
    // already at the top asks nothing and grants nothing.
    const Visibility visibility = becomesTop ? askVisibility() : Visibility::Everyone;
    const WriteResult result = ChangeCategory(
        gConnection, {m_code, name, parent, ui.Edit_前序->text().trimmed(), becomesTop, grantee(visibility)});
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }
    WriteSystemLog(QStringLiteral("修改商品分类:") + name);
    if (QTreeWidgetItem* node = catalogueNode(m_code)) {
        node->setText(0, name);
        // Only a changed parent is looked up. When catalogueNode finds no node for it, the node
        // stays where it was.
        QTreeWidgetItem* newParent = parent == m_storedParent ? nullptr : catalogueNode(parent);
        if (newParent && node->parent() != newParent) {
            node->parent()->removeChild(node);
            newParent->addChild(node);
            newParent->setExpanded(true);
        }
    }
    // The stored parent is updated only after a successful store.
    m_storedParent = parent;
    close();
    // The grant plugin starts only after the dialog has closed, and only for a category newly at
    // the top that the creator alone may see.
    if (becomesTop && visibility == Visibility::CreatorOnly)
        startGrantPlugin(m_code, name);
}
