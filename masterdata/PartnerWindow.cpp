/*
 * Shows the partner groups in a tree and the partners in a grid fed by the recordset m_list.
 * Tool-bar captions are matched as text in PartnerToolbarClick, which sends each to its handler.
 * When opened through OpenPartnerPicker, the window carries a PickerContext: a double-click then
 * hands the row to the callback and closes. Without one, a double-click opens the editor. Every
 * write goes through the PartnerData functions; only once it is stored does the grid or tree
 * change in place and a system log line follow. Grid row 0 is the header, so data rows start at 1.
 */
#include "masterdata/PartnerWindow.h"

#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/PartnerData.h"
#include "masterdata/PartnerEditWindow.h"
#include "masterdata/PickerRequest.h"

#include <QAction>
#include <QToolBar>
#include <QTreeWidget>

#include <optional>

WB_REGISTER_WINDOW(PartnerWindow);

namespace {
const QString kEditorOpen = QStringLiteral("正在修改或添加供应商,请处理完后再操作!");

// The goods a partner bought or supplied, in the goods-flow query.
void openGoodsFlowQuery(const QString& code, const QString& name, PartnerHistoryMode mode)
{
    Runtime& rt = Runtime::instance();
    MasterDataHandOver& h = rt.handOver<MasterDataHandOver>();
    h.partnerCode = code;
    h.partnerName = name;
    h.partnerHistoryMode = mode;
    rt.openModal(QStringLiteral("GoodsFlowQueryWindow"));
}
}  // namespace

WindowBase* OpenPartnerPicker(PickerContext::Callback callback, WindowBase* opener)
{
    return OpenPickerWindow(QStringLiteral("PartnerWindow"), PickerRequest{std::move(callback), opener});
}

PartnerWindow::PartnerWindow() : WindowBase(QStringLiteral("PartnerWindow"))
{
    setupForm(ui);
    // This must run in the constructor, while OpenPickerWindow's scope still holds the request for
    // this window name.
    TakePickerRequest(windowName(), m_context, this);
}

void PartnerWindow::onCreate()
{
    // Empty strings become separators. The captions are compared literally in PartnerToolbarClick,
    // so renaming a button means changing both places.
    const QStringList buttons = {QStringLiteral("添加分类"), QStringLiteral("修改分类"), QStringLiteral("删除分类"), QString(),
                                 QStringLiteral("添加"),     QStringLiteral("修改"),     QStringLiteral("删除"),     QString(),
                                 QStringLiteral("打印"),     QString(),                 QStringLiteral("进货记录"),
                                 QStringLiteral("销售记录"), QString(),                 QStringLiteral("退出")};
    for (const QString& caption : buttons) {
        if (caption.isEmpty())
            ui.工具条1->addSeparator();
        else
            connect(ui.工具条1->addAction(caption), &QAction::triggered, this,
                    [this, caption] { PartnerToolbarClick(caption); });
    }
    connect(ui.树型框1, &QTreeWidget::itemDoubleClicked, this, [this] { treeDoubleClicked(); });
    ui.分隔条1->setSizes({200, 587});

    m_list.setActiveConnection(gConnection);
    SetupGrid(form(), m_grid, ui.外形框1, 0);
    // 编号 is hidden again after each refresh because the data source sets up the columns again. The
    // value is still read through cell(0).
    m_grid.events().afterDataRefresh = [this] {
        const int col = m_grid.colByHeader(QStringLiteral("编号"));
        if (col >= 0)
            m_grid.setColHidden(col, true);
    };
    // The grid double-click behaves differently in picker mode, so it goes through PickPartner.
    m_grid.events().dblClick = [this] { PickPartner(); };
    m_grid.setAutoResize(true);
    m_grid.setBackColorAlternate(16644855);
    m_grid.setExtendLastCol(true);
    loadList();
    m_grid.setRow(0);

    // The root item has no parent, and the group items carry their codes under Qt::UserRole.
    // treeDoubleClicked, addGroup, renameGroup and deleteGroup rely on both.
    if (QTreeWidgetItem* root = FillTreeUnderRoot(gConnection, ui.树型框1, QStringLiteral("所有伙伴"), PartnerGroupTreeSql()))
        root->setExpanded(true);
}

void PartnerWindow::onDestroy()
{
    m_list.close();
}

void PartnerWindow::loadList()
{
    listPartners(QString());
}

// An empty group lists every partner with no bound value; a group binds its code to the one
// placeholder. If the open fails, the error is shown and the grid is still bound to m_list.
void PartnerWindow::listPartners(const QString& group)
{
    m_grid.clear();
    if (!m_list.open(PartnerListSql(!group.isEmpty()), group.isEmpty() ? QVariantList() : QVariantList{group}))
        ShowQueryError(gConnection);
    m_grid.setDataSource(m_list);
}

void PartnerWindow::treeDoubleClicked()
{
    const QTreeWidgetItem* node = ui.树型框1->currentItem();
    if (!node)
        return;
    // A group lists only the partners directly in it.
    listPartners(node->parent() ? node->data(0, Qt::UserRole).toString() : QString());
}

QString PartnerWindow::cell(int col) const
{
    // Reads from the grid's current row, not the row under the mouse.
    return m_grid.textMatrix(m_grid.row(), col);
}

void PartnerWindow::PickPartner()
{
    // Both the row under the mouse and the current row must be data rows, so a double-click on
    // header row 0 does nothing.
    if (m_grid.mouseRow() < 1 || m_grid.row() < 1)
        return;
    if (m_context.isSet()) {
        m_context.pick(QStringList{cell(0), cell(1), QString(), QString()});
        close();
        return;
    }
    openEditor(cell(0));
}

void PartnerWindow::openEditor(const QString& code)
{
    Runtime& rt = Runtime::instance();
    // Only one editor is allowed at a time. A second request shows kEditorOpen and brings the open
    // editor forward without changing it.
    if (rt.isOpen(QStringLiteral("PartnerEditWindow"))) {
        rt.message(kEditorOpen, MB_ICONINFORMATION);
        rt.bringToFront(QStringLiteral("PartnerEditWindow"));
        return;
    }
    OpenPartnerEditor(code);
}

void PartnerWindow::PartnerToolbarClick(const QString& caption)
{
    // The row is read once, and only 修改 uses it. Row 0, the header, opens nothing.
    const int row = m_grid.row();
    if (caption == QStringLiteral("添加")) {
        openEditor(QString());
    } else if (caption == QStringLiteral("修改")) {
        if (row > 0)
            openEditor(cell(0));
    } else if (caption == QStringLiteral("删除")) {
        deletePartner();
    } else if (caption == QStringLiteral("进货记录")) {
        showHistory(PartnerHistoryMode::Purchases);
    } else if (caption == QStringLiteral("销售记录")) {
        showHistory(PartnerHistoryMode::Sales);
    } else if (caption == QStringLiteral("添加分类")) {
        addGroup();
    } else if (caption == QStringLiteral("修改分类")) {
        renameGroup();
    } else if (caption == QStringLiteral("删除分类")) {
        deleteGroup();
    } else if (caption == QStringLiteral("退出")) {
        close();
    }
}

void PartnerWindow::deletePartner()
{
    Runtime& rt = Runtime::instance();
    const int row = m_grid.row();
    // Row 0 is the header, so the current row must be 1 or more.
    if (row <= 0) {
        rt.message(QStringLiteral("请先选择合作伙伴！"), MB_ICONINFORMATION);
        return;
    }
    if (rt.message(QStringLiteral("是否删除该伙伴信息！"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const QString code = cell(0);
    const QString name = cell(1);
    // The in-use check is run here first so that a refusal or failure is shown before
    // DeletePartner, which checks again itself.
    if (!PassedOrShown(PartnerInUse(gConnection, code)))
        return;
    const WriteResult result = DeletePartner(gConnection, code, name);
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }
    // Only the grid row is removed; the list is not loaded again.
    m_grid.removeItem(row);
    WriteSystemLog(QStringLiteral("删除合作伙伴:") + name);
}

void PartnerWindow::showHistory(PartnerHistoryMode mode)
{
    if (m_grid.row() < 1) {
        Runtime::instance().message(QStringLiteral("请先选中想查看的供应商."), MB_ICONINFORMATION);
        return;
    }
    const QString code = cell(0);
    const QString name = cell(1);
    // The log text depends on the mode, and it is written before the query window opens.
    WriteSystemLog(mode == PartnerHistoryMode::Purchases ? QStringLiteral("查看") + name + QStringLiteral("的进货记录")
                             : QStringLiteral("查看销售给") + name + QStringLiteral("的记录"));
    openGoodsFlowQuery(code, name, mode);
}

void PartnerWindow::addGroup()
{
    Runtime& rt = Runtime::instance();
    // With nothing selected, the first top-level item, the root, is used.
    QTreeWidgetItem* node = ui.树型框1->currentItem();
    if (!node)
        node = ui.树型框1->topLevelItem(0);
    // Under the root the parent is "0"; under a group it is that group's code.
    const QString parent = node && node->parent() ? node->data(0, Qt::UserRole).toString() : QStringLiteral("0");
    bool ok = false;
    const QString name =
        rt.services().inputText(QStringLiteral("添加分类"), QStringLiteral("请输入新分类名称"), QString(), &ok).trimmed();
    if (!ok || name.isEmpty())
        return;
    const PartnerGroupAddResult added = AddPartnerGroup(gConnection, name, parent);
    if (!added.stored) {
        ShowWriteResult(added);
        return;
    }
    // node is null only when the tree has no items. The group is then stored but not shown.
    if (node) {
        auto* item = new QTreeWidgetItem(node, QStringList{name});
        // The new item stores its code under Qt::UserRole, where the other group methods read it.
        item->setData(0, Qt::UserRole, CodeToItemData(added.code));
        node->setExpanded(true);
    }
    WriteSystemLog(QStringLiteral("添加合作伙伴分类:") + name);
}

void PartnerWindow::renameGroup()
{
    Runtime& rt = Runtime::instance();
    QTreeWidgetItem* node = ui.树型框1->currentItem();
    // Both an empty selection and the root are refused, since only group items carry a code.
    if (!node || !node->parent()) {
        rt.message(QStringLiteral("请先选择要修改的分类"), MB_ICONINFORMATION);
        return;
    }
    const QString old = node->text(0);
    bool ok = false;
    const QString name = rt.services().inputText(QStringLiteral("修改分类"), QStringLiteral("请输入新分类名称"), old, &ok);
    // The name is tested after trimming but stored as typed.
    if (!ok || name.trimmed().isEmpty())
        return;
    const WriteResult renamed = RenamePartnerGroup(gConnection, node->data(0, Qt::UserRole).toString(), name);
    if (!renamed.stored) {
        ShowWriteResult(renamed);
        return;
    }
    WriteSystemLog(QStringLiteral("修改合作伙伴分类:") + old + QStringLiteral("->") + name);
    // The tree text changes only after the rename is stored.
    node->setText(0, name);
}

void PartnerWindow::deleteGroup()
{
    Runtime& rt = Runtime::instance();
    QTreeWidgetItem* node = ui.树型框1->currentItem();
    if (!node || !node->parent()) {
        rt.message(QStringLiteral("请先选择要删除的分类"), MB_ICONINFORMATION);
        return;
    }
    const QString name = node->text(0);
    if (rt.message(QStringLiteral("即将删除") + name + QStringLiteral("分类，请确认。"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const WriteResult deleted = DeletePartnerGroup(gConnection, node->data(0, Qt::UserRole).toString(), name);
    if (!deleted.stored) {
        ShowWriteResult(deleted);
        return;
    }
    // Deleting the QTreeWidgetItem removes it and its child items from the tree.
    delete node;
    WriteSystemLog(QStringLiteral("删除合作伙伴分类:") + name);
}
