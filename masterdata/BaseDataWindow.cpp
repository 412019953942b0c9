/*
 * Runs the base-data window: a group bar of the kinds, a grid showing the chosen list, and the
 * company and department tree on another page. The constructor takes the kind from the hand-over.
 * When the window is opened as a picker, it switches to departments and keeps the callback in
 * m_context. The add, edit and delete buttons go through listedKind and the kind's right before
 * opening its dictionary dialog or deleting the ticked rows. Dialog callbacks patch the grid in
 * place rather than reloading it.
 */
#include "masterdata/BaseDataWindow.h"

#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "masterdata/BaseData.h"
#include "masterdata/DictionaryDialog.h"
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/MasterTrees.h"
#include "masterdata/PickerRequest.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cmath>
#include <optional>

WB_REGISTER_WINDOW(BaseDataWindow);

namespace {
bool ticked(const GridObject& grid, int row)
{
    // A tick reads as -1 in the grid; the tolerance absorbs floating error, and every other value
    // counts as unticked.
    return std::abs(grid.valueMatrix(row, 0) + 1.0) < 1e-7;
}
}  // namespace

WindowBase* OpenDepartmentPicker(int mode, PickerContext::Callback callback, WindowBase* opener)
{
    // Opens this window by name, with the request left for the constructor's TakePickerRequest.
    return OpenPickerWindow(QStringLiteral("BaseDataWindow"), PickerRequest{std::move(callback), opener, mode});
}

BaseDataWindow::BaseDataWindow() : WindowBase(QStringLiteral("BaseDataWindow"))
{
    setupForm(ui);
    m_kind = handOver<MasterDataHandOver>().baseDataKind;
    // A pending picker request overrides the hand-over kind: the window then always shows
    // departments, in the requested mode.
    if (const std::optional<PickerRequest> request = TakePickerRequest(windowName(), m_context, this)) {
        m_pickMode = request->mode;
        m_kind = BaseDataDepartments;
    }
}

void BaseDataWindow::onCreate()
{
    ui.分组栏目->setGeometry(1, 1, ui.外形框2->width() - 2, ui.外形框2->height() - 2);
    m_bar.AttachCanvases(ui.分组栏目);
    QList<GroupBarItem> items;
    for (const BaseDataKindInfo& kind : BaseDataKinds()) {
        GroupBarItem item;
        item.caption = kind.caption;
        // Ids start at 10000: kind 1 gets "10000" and kind 10 gets "10009".
        item.id = QString::number(10000 + kind.item - 1);
        items << item;
    }
    m_bar.SetItems(items);
    m_bar.setPressHandler([this](int x, int y) { ShowBaseDataKind(x, y); });

    m_list.setActiveConnection(gConnection);
    SetupEditGrid(m_grid, ui.外形框_表格);
    // Runs after each reload, so every list shows its tick column as booleans.
    m_grid.events().afterDataRefresh = [this] {
        if (m_grid.cols() > 0)
            m_grid.setColDataType(0, flexDTBoolean);
        m_grid.setRow(0);
    };
    // Only the tick column is changed in place.
    m_grid.events().beforeEdit = [](int, int col, bool& cancel) { cancel = col != 0; };
    m_grid.events().afterEdit = [this](int row, int col) { tickChanged(row, col); };

    connect(ui.Button_增加, &QPushButton::clicked, this, &BaseDataWindow::DispatchBaseDataAdd);
    connect(ui.Button_修改, &QPushButton::clicked, this, &BaseDataWindow::DispatchBaseDataEdit);
    connect(ui.Button_删除, &QPushButton::clicked, this, &BaseDataWindow::DispatchBaseDataDelete);
    connect(ui.树型框1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { PickDepartmentNode(item); });

    ui.选择夹1->setCurrentIndex(0);
    // Only a kind from 1 to the number of kinds is shown at once; 0 leaves the bar unselected.
    if (m_kind >= 1 && m_kind <= BaseDataKinds().size())
        showKind(m_kind);
}

void BaseDataWindow::onFirstActivate()
{
    m_painter.AttachCanvas(ui.按钮缓冲板);
    for (QPushButton* button : {ui.Button_公司部门_增加, ui.Button_公司部门_修改, ui.Button_公司部门_删除, ui.Button_公司部门_帮助,
                                ui.Button_增加, ui.Button_修改, ui.Button_删除, ui.Button_帮助})
        m_painter.PaintButton(button);
}

void BaseDataWindow::onDestroy()
{
    m_list.close();
    m_bar.ResetSelection();
    // The kind asked for served this opening only.
    Runtime::instance().handOver<MasterDataHandOver>().baseDataKind = 0;
}

void BaseDataWindow::showKind(int item)
{
    // The bar draws only the row it selects: the one selected before goes
    // back to rest first.
    if (m_bar.selectedIndex() > 0 && m_bar.selectedIndex() != item)
        m_bar.SelectItem(std::nullopt, false);
    m_bar.SelectItem(item);
    const GroupBarRect rect = m_bar.SelectedItemRect();
    // Pressing one pixel inside the selected item reuses the press path, so both routes show a
    // kind the same way.
    ShowBaseDataKind(rect.left + 1, rect.top + 1);
}

void BaseDataWindow::ShowBaseDataKind(int x, int y)
{
    m_bar.HitTest(x, y);
    const BaseDataKindInfo* kind = FindBaseDataKind(m_bar.SelectedCaption());
    if (!kind)
        return;
    // Disabled while loading and enabled again at the end, whichever branch ran.
    ui.选择夹1->setEnabled(false);
    if (kind->table.isEmpty()) {
        ui.标签14->setText(kind->heading);
        FillOrganisationTree(gConnection, ui.树型框1);
        ui.选择夹1->setCurrentIndex(1);
    } else {
        ui.Label_基础提示->setText(kind->heading);
        m_grid.clear();
        // m_listKind records which kind the grid really holds. A failed open sets it to 0, so the
        // buttons do nothing on an empty or stale grid.
        if (m_list.open(BaseListSql(kind->table))) {
            m_listKind = kind->item;
        } else {
            m_listKind = 0;
            ShowQueryError(gConnection);
        }
        m_grid.setDataSource(m_list);
        // Sizes columns 0 to 2, or fewer when the grid has fewer columns.
        m_grid.autoSize(0, qMin(2, m_grid.cols() - 1));
        ui.选择夹1->setCurrentIndex(2);
    }
    ui.选择夹1->setEnabled(true);
}

void BaseDataWindow::PickDepartmentNode(QTreeWidgetItem* item)
{
    if (!m_context.isSet() || m_kind != BaseDataDepartments || !item)
        return;
    // An unknown group is a second-level node whose data is kUnknownGroupData; neither it nor a
    // root node can be picked.
    const bool unknownGroup =
        item->parent() && !item->parent()->parent() && item->data(0, Qt::UserRole).toInt() == kUnknownGroupData;
    if (!item->parent() || unknownGroup) {
        Runtime::instance().message(QStringLiteral("请选择公司或部门！"), MB_ICONINFORMATION);
        return;
    }
    QString numbers = item->data(0, Qt::UserRole).toString();
    // The numbers of all descendants follow, joined by '|'. Node 3 with child 5 (which has child
    // 8) and child 6 gives "3|5|8|6".
    if (m_pickMode == DepartmentPickWithSubtree) {
        QList<QTreeWidgetItem*> pending;
        // Depth first, in tree order.
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.prepend(item->child(i));
        while (!pending.isEmpty()) {
            QTreeWidgetItem* node = pending.takeFirst();
            numbers += QLatin1Char('|') + node->data(0, Qt::UserRole).toString();
            for (int i = node->childCount() - 1; i >= 0; --i)
                pending.prepend(node->child(i));
        }
    }
    // The callback receives the numbers text and the node's caption.
    m_context.pick(QStringList{numbers, item->text(0)});
    close();
}

const BaseDataKindInfo* BaseDataWindow::listedKind() const
{
    const BaseDataKindInfo* kind = FindBaseDataKind(m_bar.SelectedCaption());
    // Answers only while the grid still holds the kind selected on the bar and that kind has a
    // table.
    if (!kind || kind->table.isEmpty() || kind->item != m_listKind)
        return nullptr;
    return kind;
}

int BaseDataWindow::nameColumn() const
{
    return m_listKind == BaseDataStockModes ? 3 : 2;
}

void BaseDataWindow::DispatchBaseDataAdd()
{
    const BaseDataKindInfo* kind = listedKind();
    if (!kind || !CheckPermission(kind->right))
        return;
    const int nameCol = nameColumn();
    const bool stockModes = kind->item == BaseDataStockModes;
    DictionaryRequest request;
    request.stored = [this, nameCol, stockModes](const QString& code, const QString& name, int direction) {
        // Appends the new entry as the last row. The direction is stored negated, so inbound 1
        // shows as -1, as the list's SQL gives it.
        const int row = m_grid.rows();
        m_grid.setRows(row + 1);
        m_grid.setTextMatrix(row, 1, code);
        if (stockModes)
            m_grid.setTextMatrix(row, 2, QString::number(-direction));
        m_grid.setTextMatrix(row, nameCol, name);
    };
    OpenDictionaryDialog(QString::fromUtf8(kind->add.window), std::move(request));
}

void BaseDataWindow::DispatchBaseDataEdit()
{
    const BaseDataKindInfo* kind = listedKind();
    if (!kind || !CheckPermission(kind->right))
        return;
    const int row = m_grid.row();
    // Rows below 1 hold no entry.
    if (row < 1)
        return;
    DictionaryRequest request;
    request.code = m_grid.textMatrix(row, 1);
    request.name = m_grid.textMatrix(row, nameColumn());
    if (kind->item == BaseDataStockModes) {
        // Presets cannot be renamed; a failed lookup is shown and stops the edit.
        const Lookup<bool> preset = IsPresetStockMode(gConnection, request.code);
        if (!FoundOrShown(preset))
            return;
        if (preset.value()) {
            Runtime::instance().message(QStringLiteral("该项为系统预置方案,不允许修改!"), MB_ICONINFORMATION);
            return;
        }
        // -1 in the 入库 column maps back to direction 1, and anything else maps to 0.
        request.direction = std::abs(m_grid.valueMatrix(row, 2) + 1.0) < 1e-7 ? 1 : 0;
    }
    const int nameCol = nameColumn();
    const bool stockModes = kind->item == BaseDataStockModes;
    request.stored = [this, row, nameCol, stockModes](const QString&, const QString& name, int direction) {
        if (stockModes)
            m_grid.setTextMatrix(row, 2, QString::number(-direction));
        m_grid.setTextMatrix(row, nameCol, name);
    };
    OpenDictionaryDialog(QString::fromUtf8(kind->edit.window), std::move(request));
}

void BaseDataWindow::DispatchBaseDataDelete()
{
    const BaseDataKindInfo* kind = listedKind();
    if (!kind || !CheckPermission(kind->right))
        return;
    DeleteBaseData(kind->table);
}

void BaseDataWindow::tickChanged(int row, int col)
{
    // Only ticking a stock method checks the preset flag; unticking, and ticks in other lists,
    // pass.
    if (col != 0 || m_listKind != BaseDataStockModes || !ticked(m_grid, row))
        return;
    const Lookup<bool> preset = IsPresetStockMode(gConnection, m_grid.textMatrix(row, 1));
    if (preset.isFound() && !preset.value())
        return;
    // The tick is undone both for a preset and when the lookup failed.
    m_grid.setValue(row, 0, 0);
    if (preset.isFailed())
        ShowQueryError(preset.words());
    else
        Runtime::instance().message(QStringLiteral("该项为系统预置方案,不允许删除!"), MB_ICONINFORMATION);
}

void BaseDataWindow::DeleteBaseData(const QString& table)
{
    if (Runtime::instance().message(QStringLiteral("确定要删除已经选中的数据吗？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QList<int> rows;
    QList<QPair<QString, QString>> entries;
    const int nameCol = nameColumn();
    // Rows are gathered from the bottom up, so removing them in that order keeps the remaining row
    // numbers valid.
    for (int row = m_grid.rows() - 1; row >= 1; --row) {
        if (!ticked(m_grid, row))
            continue;
        rows << row;
        entries << qMakePair(m_grid.textMatrix(row, 1), m_grid.textMatrix(row, nameCol));
    }
    if (rows.isEmpty())
        return;
    const WriteResult result = RemoveBaseEntries(gConnection, table, entries);
    // The grid loses the rows only when the delete was stored; the result is shown either way.
    if (result.stored)
        for (int row : rows)  // from the last row up
            m_grid.removeItem(row);
    ShowWriteResult(result);
}
