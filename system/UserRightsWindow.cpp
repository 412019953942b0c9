/*
 * Shows one employee's rights as four check-box trees plus a search check box, and saves them
 * back. onCreate builds and ticks the operation-rights tree; the other three trees are filled and
 * ticked on first activation. Each part that loads whole sets its m_save flag, and only flagged
 * parts enter the UserRightsChange, so a part left unread keeps its stored rows. m_loading is
 * raised while ticks are set by code, so that those ticks do not cascade.
 */
#include "system/UserRightsWindow.h"

#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/Notices.h"
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/OrganisationData.h"
#include "system/AccessList.h"
#include "system/RightsData.h"

#include <QTreeWidgetItemIterator>

WB_REGISTER_WINDOW(UserRightsWindow);

namespace {
qint64 itemValue(const QTreeWidgetItem* item)
{
    // The item's code is stored in column 0's UserRole data. An item without data reads as 0, the
    // same value as the roots.
    return item->data(0, Qt::UserRole).toLongLong();
}

// The first item in tree order that carries the value.
QTreeWidgetItem* findItem(QTreeWidget* tree, qint64 value)
{
    // Each search walks the whole tree, so ticking n stored values makes n full walks.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (itemValue(*it) == value)
            return *it;
    return nullptr;
}

// The positive whole numbers of a stored list; empty and other pieces
// name no item, so that "$12$" or ",," never ticks the root or a heading.
QList<qint64> storedValues(const QStringList& pieces)
{
    QList<qint64> values;
    for (const QString& piece : pieces) {
        bool ok = false;
        // Each piece is trimmed first, so " 7 " gives 7. "-3" parses but is dropped by the test
        // below.
        const qint64 value = piece.trimmed().toLongLong(&ok);
        if (ok && value > 0)
            values << value;
    }
    return values;
}

void makeCheckable(QTreeWidget* tree)
{
    // Every item, the root included, gets a check box that starts unticked. This runs after
    // filling, so every item the filler added is covered.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        (*it)->setFlags((*it)->flags() | Qt::ItemIsUserCheckable);
        (*it)->setCheckState(0, Qt::Unchecked);
    }
}

void tickValues(QTreeWidget* tree, const QStringList& pieces)
{
    // A stored value that matches no item is skipped without notice.
    for (qint64 value : storedValues(pieces))
        if (QTreeWidgetItem* item = findItem(tree, value))
            item->setCheckState(0, Qt::Checked);
}

// The values of the ticked items from minValue up, in tree order; skipFirst
// leaves the tree's first item out.
QStringList tickedValues(QTreeWidget* tree, qint64 minValue, bool skipFirst = false)
{
    QStringList values;
    bool first = true;
    // The root carries 0, so with minValue 1 it is never returned. With minValue 0 and skipFirst,
    // as for goods categories, the first item is dropped by its position instead, and every other
    // ticked item counts whatever its value.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const bool isFirst = first;
        first = false;
        if (skipFirst && isFirst)
            continue;
        if ((*it)->checkState(0) == Qt::Checked && itemValue(*it) >= minValue)
            values << QString::number(itemValue(*it));
    }
    return values;
}

// Fills a visibility tree with check boxes and its root expanded; false
// when its query failed (the filler has shown why).
bool fillViewTree(QTreeWidget* tree, const QString& rootTitle, const QString& sql, int groupData, int rootImage,
                  int topImage, int lowerImage)
{
    bool ok = false;
    // The filler sets ok. The tree is made checkable and its root expanded even when the query
    // failed, over whatever items were added.
    FillTreeFromRecordset(rootTitle, tree, sql, groupData, rootImage, topImage, lowerImage, {}, &ok);
    makeCheckable(tree);
    if (QTreeWidgetItem* root = tree->topLevelItem(0))
        root->setExpanded(true);
    return ok;
}

// Ticks the stored values; false, after showing why, when they could not
// be read.
bool tickStored(QTreeWidget* tree, const Lookup<QStringList>& values)
{
    // A failed read is shown here and returns false. A read that found nothing ticks nothing but
    // still counts as read, so that part is saved.
    if (values.isFailed()) {
        ShowQueryError(values.words());
        return false;
    }
    tickValues(tree, values.valueOr(QStringList()));
    return true;
}

void expandItemAt(QTreeWidget* tree, int position)
{
    // Positions count items in tree order, starting with the root at 0. A position past the last
    // item expands nothing.
    int index = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++index)
        if (index == position) {
            (*it)->setExpanded(true);
            return;
        }
}
}  // namespace

UserRightsWindow::UserRightsWindow() : WindowBase(QStringLiteral("UserRightsWindow"))
{
    setupForm(ui);
}

void UserRightsWindow::onCreate()
{
    // The code and name come from the shared hand-over filled by the opener; onDestroy clears
    // them.
    m_employeeCode = handOver<MasterDataHandOver>().employeeCode;
    m_employeeName = handOver<MasterDataHandOver>().employeeName;
    connect(ui.Button_保存设置, &QPushButton::clicked, this, &UserRightsWindow::SaveUserRights);
    connect(ui.Button_取消, &QPushButton::clicked, this, [this] { close(); });
    // Only 树型框1 to 树型框3 are connected, and only changes in column 0 cascade. Ticking a goods
    // category in 树型框4 therefore never ticks the items under it.
    for (QTreeWidget* tree : {ui.树型框1, ui.树型框2, ui.树型框3})
        connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
            if (column == 0)
                cascadeCheck(item);
        });

    // Raised while the operation tree is built and ticked, so that setCheckState there triggers no
    // cascade.
    m_loading = true;
    LoadRightsTree();
    tickOperationRights();
    m_loading = false;

    m_painter.AttachCanvas(ui.画板);
    m_painter.PaintButton(ui.Button_保存设置);
    m_painter.PaintButton(ui.Button_取消);
    // Appends the employee's name in parentheses. For example, a title T becomes "T(name)".
    form()->setWindowTitle(form()->windowTitle() + QLatin1Char('(') + m_employeeName + QLatin1Char(')'));
}

void UserRightsWindow::onFirstActivate()
{
    // The three view trees are loaded here on first activation, not in onCreate.
    LoadUserRights();
}

void UserRightsWindow::onDestroy()
{
    // Clears the shared hand-over, so that a later opener does not pick up this employee from
    // leftover values.
    MasterDataHandOver& values = Runtime::instance().handOver<MasterDataHandOver>();
    values.employeeCode.clear();
    values.employeeName.clear();
}

void UserRightsWindow::LoadRightsTree()
{
    ui.树型框1->clear();
    // The root carries 0, so neither storedValues nor tickedValues with minValue 1 ever selects
    // it.
    auto* root = new QTreeWidgetItem(ui.树型框1, {gCurrentUser.Company.name});
    root->setData(0, Qt::UserRole, 0);
    root->setFlags(root->flags() | Qt::ItemIsUserCheckable);
    root->setCheckState(0, Qt::Unchecked);
    const auto lines = ReadAccessList(AccessListPath());
    // A missing or unreadable list counts as zero entries.
    const int entries = lines ? AddAccessListItems(root, *lines) : 0;
    root->setExpanded(true);
    m_savePermissions = entries > 0;
    if (!m_savePermissions) {
        // Saving a tree without entries would take every right away.
        ui.树型框1->setEnabled(false);
        Runtime::instance().message(QStringLiteral("找不到或无法读取权限列表文件 Access.list，不能设置操作权限。"));
    }
}

void UserRightsWindow::tickOperationRights()
{
    if (!m_savePermissions)
        return;
    // Reached only when the tree has entries. A failed read disables the tree and takes it out of
    // the save.
    const Lookup<QString> text = LoadPermissionText(gConnection, m_employeeCode);
    if (text.isFailed()) {
        ShowQueryError(text.words());
        leaveOut(ui.树型框1, QStringLiteral("操作权限"));
        m_savePermissions = false;
        return;
    }
    // The stored text is a list of codes separated by '$'. For example, "$12$5" splits into "",
    // "12" and "5", and ticks items 12 and 5.
    for (qint64 code : storedValues(text.valueOr(QString()).split(QLatin1Char('$')))) {
        QTreeWidgetItem* item = findItem(ui.树型框1, code);
        if (!item)
            continue;
        item->setCheckState(0, Qt::Checked);
        // A heading shows that something under it is granted; an entry
        // with a code of its own is ticked only when that code is held.
        QTreeWidgetItem* parent = item->parent();
        // A parent with value 0 is a heading or the root. Its tick is only for display:
        // tickedValues with minValue 1 never saves it.
        if (parent && itemValue(parent) == 0)
            parent->setCheckState(0, Qt::Checked);
    }
}

void UserRightsWindow::LoadUserRights()
{
    m_loading = true;

    // The && runs the tick step only when the fill succeeded. Either step failing leaves the asset
    // part out of the save.
    m_saveAssetViews =
        fillViewTree(ui.树型框2, QStringLiteral("公司部门"), OrganisationTreeSql(), 30000, 19, 9, 10) &&
        tickStored(ui.树型框2, LoadAssetViewDepartments(gConnection, m_employeeCode));
    // Expands the items at positions 2, 1 and 0 in tree order.
    for (int position : {2, 1, 0})
        expandItemAt(ui.树型框2, position);
    if (!m_saveAssetViews)
        leaveOut(ui.树型框2, QStringLiteral("固定资产查看权限"));

    m_saveWarehouseViews = fillViewTree(ui.树型框3, QStringLiteral("仓库权限"), WarehouseTreeSql(), 50000, 7, 10, 7) &&
                           tickStored(ui.树型框3, LoadWarehouseViews(gConnection, m_employeeCode));
    if (!m_saveWarehouseViews)
        leaveOut(ui.树型框3, QStringLiteral("仓库查看权限"));

    // The goods tree is only filled here. Its stored categories arrive together with the search
    // flag in one row, read below.
    m_saveGoodsViews = fillViewTree(ui.树型框4, QStringLiteral("物品类别"), TopGoodsCategoryTreeSql(), 10000, 1, 0, 4);
    if (m_saveGoodsViews) {
        const Lookup<GoodsViewRights> goods = LoadGoodsViewRights(gConnection, m_employeeCode);
        // On a failed read the default rights stand in only to fill the variable. The search box
        // keeps its state, and tickStored reports the carried failure.
        const GoodsViewRights rights = goods.valueOr(GoodsViewRights());
        if (!goods.isFailed())
            ui.Chk_允许搜索->setChecked(rights.searchHidden);
        // For example, the categories "3,7" tick items 3 and 7. An empty text splits into one
        // empty piece, which ticks nothing.
        m_saveGoodsViews = tickStored(ui.树型框4, goods.isFailed() ? Lookup<QStringList>::carried(goods)
                                                                   : Lookup<QStringList>::found(
                                                                         rights.categories.split(QLatin1Char(','))));
    }
    if (!m_saveGoodsViews) {
        ui.Chk_允许搜索->setEnabled(false);
        leaveOut(ui.树型框4, QStringLiteral("商品分类查看权限"));
    }

    m_loading = false;
}

void UserRightsWindow::leaveOut(QWidget* part, const QString& title)
{
    // The part is disabled, so the user cannot tick what will not be written.
    part->setEnabled(false);
    Runtime::instance().message(title + QStringLiteral("未能读取，保存设置时保持原样。"));
}

void UserRightsWindow::cascadeCheck(QTreeWidgetItem* item)
{
    // Any change made while loading, or during this cascade, is ignored. This skips the ticks set
    // during loading, and it also stops each descendant's own itemChanged from starting a second
    // cascade.
    if (m_loading)
        return;
    m_loading = true;  // the descendants' own change signals do nothing more
    const Qt::CheckState state = item->checkState(0);
    // An explicit stack walks every level below the item, so the state reaches grandchildren as
    // well as children.
    QList<QTreeWidgetItem*> pending{item};
    while (!pending.isEmpty()) {
        QTreeWidgetItem* next = pending.takeLast();
        for (int i = 0; i < next->childCount(); ++i) {
            next->child(i)->setCheckState(0, state);
            pending << next->child(i);
        }
    }
    m_loading = false;
}

void UserRightsWindow::SaveUserRights()
{
    Runtime& rt = Runtime::instance();
    // Without a handed-over code there is nothing to write, and nothing is saved.
    if (m_employeeCode.isEmpty()) {
        rt.message(QStringLiteral("出错了！"));
        return;
    }
    UserRightsChange change;
    if (m_savePermissions)
        change.permissionText = tickedValues(ui.树型框1, 1).join(QLatin1Char('$'));
    if (m_saveAssetViews)
        change.assetDepartments = tickedValues(ui.树型框2, 1);
    if (m_saveWarehouseViews)
        change.warehouses = tickedValues(ui.树型框3, 1);
    if (m_saveGoodsViews)
        change.goods = GoodsViewRights{tickedValues(ui.树型框4, 0, true).join(QLatin1Char(',')),
                                       ui.Chk_允许搜索->isChecked()};

    const WriteResult result = WriteUserRights(gConnection, m_employeeCode, m_employeeName, change);
    // On failure the message is shown, and none of the steps that follow a save run.
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }

    // The asset list follows the new department rights, keeping its place.
    gAssetListKeepPlace = 1;
    // The notice is announced and the log written only after a stored save.
    rt.announce(kRightsChangedNotice);
    ShowWriteResult(result);
    WriteSystemLog(QStringLiteral("设置了用户权限:") + m_employeeName);
}
