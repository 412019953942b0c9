/*
 * Shows a frameless modal picker over one tree, the asset or goods category tree or the company
 * and department tree, chosen by the request's mode. The constructor claims the pending picker
 * request (callback context, mode, single flag); onCreate then fills the tree and wires the
 * signals. A double-click hands back one node's number and name. Confirm hands back the current
 * node in single mode; otherwise the tree is checkable, a tick spreads to the node's sub-tree, and
 * every ticked node is returned as two comma-joined strings.
 */
#include "masterdata/TreePickerWindow.h"

#include "core/Fillers.h"
#include "core/Globals.h"
#include "masterdata/CategoryData.h"
#include "masterdata/MasterTrees.h"
#include "masterdata/OrganisationData.h"
#include "masterdata/PickerRequest.h"

#include <QMouseEvent>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include <optional>

WB_REGISTER_WINDOW(TreePickerWindow);

// The callback, opener, mode and single flag travel as a PickerRequest that the constructor claims
// by the window name.
int OpenTreePicker(int mode, bool single, PickerContext::Callback callback, WindowBase* opener)
{
    return OpenPickerModal(QStringLiteral("TreePickerWindow"), PickerRequest{std::move(callback), opener, mode, single});
}

TreePickerWindow::TreePickerWindow() : WindowBase(QStringLiteral("TreePickerWindow"))
{
    setupForm(ui);
    form()->setWindowFlag(Qt::FramelessWindowHint);
    // With no pending request, m_mode and m_single keep their initial values and m_context stays
    // unset, so no pick is ever handed back.
    if (const std::optional<PickerRequest> request = TakePickerRequest(windowName(), m_context, this)) {
        m_mode = request->mode;
        m_single = request->single;
    }
}

void TreePickerWindow::onCreate()
{
    m_painter.AttachCanvas(ui.画板);
    m_painter.PaintButton(ui.Button_关闭);
    m_painter.PaintButton(ui.Button_确认);
    fillTree();
    connect(ui.树型框1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { itemPicked(item); });
    connect(ui.树型框1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { checkChanged(item); });
    connect(ui.Button_确认, &QPushButton::clicked, this, &TreePickerWindow::confirm);
    connect(ui.Button_关闭, &QPushButton::clicked, this, [this] { close(); });
    ui.外形框4->installEventFilter(this);
    ui.标签8->installEventFilter(this);
}

void TreePickerWindow::fillTree()
{
    QString heading;
    QString query;
    switch (m_mode) {
    case TreePickAssetCategories:
        heading = QStringLiteral("资产类别");
        query = GoodsCategoryTreeSql();
        break;
    case TreePickOrganisation:
        heading = QStringLiteral("公司部门");
        query = OrganisationTreeSql();
        break;
    case TreePickGoodsCategories:
        heading = QStringLiteral("物品类别");
        query = GoodsCategoryTreeSql();
        break;
    // Any other mode leaves an empty tree and the heading untouched.
    default:
        ui.树型框1->clear();
        return;
    }
    ui.标签8->setText(heading);
    // Every category shows: choosing is not restricted by a right.
    QTreeWidgetItem* root = FillTreeUnderRoot(gConnection, ui.树型框1, heading, query);
    if (!m_single)
        MakeTreeCheckable(ui.树型框1);
    if (root)
        root->setExpanded(true);
}

// No item, the root, or the unknown group directly under the root all map to number "0" with the
// given root name; any other node yields its stored number and its text.
QPair<QString, QString> TreePickerWindow::choiceOf(const QTreeWidgetItem* item, const QString& rootName) const
{
    if (!item || !item->parent() ||
        (!item->parent()->parent() && item->data(0, Qt::UserRole).toInt() == kUnknownGroupData))
        return {QStringLiteral("0"), rootName};
    return {item->data(0, Qt::UserRole).toString(), item->text(0)};
}

void TreePickerWindow::itemPicked(QTreeWidgetItem* item)
{
    if (!m_context.isSet())
        return;
    // A double-click picks a single node even when the tree is checkable.
    const QPair<QString, QString> choice = choiceOf(item, QStringLiteral("[系统大类]"));
    m_context.pick(QStringList{choice.first, choice.second});
    close();
}

// Nodes come in tree order: ticked nodes 12 "A" and 7 "B" give "'12','7'" and "A,B", and nothing
// ticked gives two empty strings.
QPair<QString, QString> TreePickerWindow::ReturnTreeChoice() const
{
    QStringList numbers;
    QStringList names;
    for (QTreeWidgetItemIterator it(ui.树型框1); *it; ++it) {
        const QTreeWidgetItem* item = *it;
        if (!item->parent() || item->checkState(0) != Qt::Checked)
            continue;
        // The group of rows without a parent is no row itself.
        if (!item->parent()->parent() && item->data(0, Qt::UserRole).toInt() == kUnknownGroupData)
            continue;
        numbers << QLatin1Char('\'') + item->data(0, Qt::UserRole).toString() + QLatin1Char('\'');
        names << item->text(0);
    }
    return {numbers.join(QLatin1Char(',')), names.join(QLatin1Char(','))};
}

void TreePickerWindow::confirm()
{
    if (m_context.isSet()) {
        // In single mode the heading is the root name, so with no current item the opener gets "0"
        // and the heading.
        const QPair<QString, QString> choice =
            m_single ? choiceOf(ui.树型框1->currentItem(), ui.标签8->text()) : ReturnTreeChoice();
        m_context.pick(QStringList{choice.first, choice.second});
    }
    // The window closes whether or not anything was handed back.
    close();
}

void TreePickerWindow::checkChanged(QTreeWidgetItem* item)
{
    if (m_single || m_propagating || !item)
        return;
    // A node's tick goes to its whole sub-tree.
    m_propagating = true;
    CheckSubtree(item);
    m_propagating = false;
}

bool TreePickerWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The window has no caption: its frame and heading move it instead.
    if ((watched == ui.外形框4 || watched == ui.标签8) && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (QWindow* handle = form()->windowHandle())
            handle->startSystemMove();
        // Returning true consumes the press, so the frame and heading take no other action on it.
        return true;
    }
    return WindowBase::eventFilter(watched, event);
}
