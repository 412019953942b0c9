/*
 * Keeps a chosen parent category on the dialog's parent box: the box shows the name while the
 * category number rides on it as a property, and parentCode reads that number back. The tree
 * picker fills the box, and catalogueNode looks up the open catalogue window's tree by object name
 * to find a category's node.
 */
#include "masterdata/GoodsCategoryDialog.h"

#include "core/Globals.h"
#include "core/PluginHost.h"
#include "masterdata/CategoryData.h"
#include "masterdata/Pickers.h"

#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
const char* const kTag = "tag";
}

QString GoodsCategoryDialog::parentCode() const
{
    // Until setParent has stored a box, the category counts as top level.
    return m_parentBox ? m_parentBox->property(kTag).toString() : QStringLiteral("0");
}

void GoodsCategoryDialog::setParent(QLineEdit* parentBox, const QString& code, const QString& name)
{
    m_parentBox = parentBox;
    parentBox->setText(name);
    // The number is kept under the same tag that parentCode reads, so the text can change without
    // losing it.
    parentBox->setProperty(kTag, code);
}

void GoodsCategoryDialog::chooseParent(QLineEdit* parentBox)
{
    OpenTreePicker(
        TreePickGoodsCategories, true,
        [this, parentBox](const QStringList& texts) { setParent(parentBox, texts.value(0), texts.value(1)); }, this);
}

GoodsCategoryDialog::Visibility GoodsCategoryDialog::askVisibility()
{
    return Runtime::instance().message(QStringLiteral("新增分类所有人都可见吗？"), MB_YESNO | MB_ICONQUESTION) == IDYES
               ? Visibility::Everyone
               : Visibility::CreatorOnly;
}

QString GoodsCategoryDialog::grantee(Visibility visibility)
{
    return visibility == Visibility::Everyone ? QString() : gCurrentUser.Employee.code;
}

void GoodsCategoryDialog::startGrantPlugin(const QString& code, const QString& name)
{
    CodeNamePair category{code, name};
    CallPlugin(QStringLiteral("\\Lutmeg.dll"), &category);
}

QTreeWidgetItem* GoodsCategoryDialog::catalogueNode(const QString& code)
{
    WindowBase* catalogue = Runtime::instance().findWindow(QStringLiteral("GoodsCatalogWindow"));
    if (!catalogue || !catalogue->form())
        return nullptr;
    auto* tree = catalogue->form()->findChild<QTreeWidget*>(QStringLiteral("树型框1"));
    if (!tree || tree->topLevelItemCount() == 0)
        return nullptr;
    // "0" stands for the top level, so the first top-level item answers it.
    if (code == QLatin1String("0"))
        return tree->topLevelItem(0);
    const qlonglong number = code.toLongLong();
    // Items without a parent are skipped, so the root never matches a number; numbers compare as
    // integers, so "07" and "7" find the same node, the first in tree order.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->parent() && (*it)->data(0, Qt::UserRole).toLongLong() == number)
            return *it;
    return nullptr;
}
