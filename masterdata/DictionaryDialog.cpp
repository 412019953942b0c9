/*
 * One class serves the add and edit dialogs of every base-data list. Each BaseDataKinds row with a
 * table registers two window names at start-up, and each factory makes a DictionaryDialog bound to
 * that kind and mode. The opener's DictionaryRequest reaches the constructor through one static
 * slot: OpenDictionaryDialog fills it, opens the window modally and clears it, and the constructor
 * moves it out. onCreate words the form from the kind's dialog definition and routes the confirm
 * button to adding, adding a warehouse or renaming. A stored entry is reported through the
 * request's stored callback, logged, and the dialog closes.
 */
#include "masterdata/DictionaryDialog.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/PluginHost.h"
#include "core/Rights.h"
#include "masterdata/BaseData.h"

#include <optional>

namespace {
// Plugin handed a warehouse's code and name when its grants are to be set.
const QString kWarehousePlugin = QStringLiteral("\\Frandol.dll");

// Each list's two dialogs, under the names its row gives them.
const bool kRegistered = [] {
    for (const BaseDataKindInfo& kind : BaseDataKinds()) {
        if (kind.table.isEmpty())
            continue;
        for (const bool adding : {true, false})
            Runtime::instance().registerWindow(QString::fromUtf8(adding ? kind.add.window : kind.edit.window),
                                               [&kind, adding]() -> WindowBase* {
                                                   return new DictionaryDialog(kind, adding);
                                               });
    }
    return true;
}();

std::optional<DictionaryRequest>& pendingRequest()
{
    // A function-local static: one slot shared by every dialog, holding at most one request at a
    // time.
    static std::optional<DictionaryRequest> request;
    return request;
}

QString text(const char* s)
{
    return QString::fromUtf8(s);
}
}  // namespace

int OpenDictionaryDialog(const QString& windowName, DictionaryRequest request)
{
    // Filled before openModal so that the constructor finds it when the window is made.
    pendingRequest() = std::move(request);
    const int result = Runtime::instance().openModal(windowName);
    // Cleared afterwards, so a dialog made later without OpenDictionaryDialog starts with an empty
    // request.
    pendingRequest().reset();
    return result;
}

DictionaryDialog::DictionaryDialog(const BaseDataKindInfo& kind, bool adding)
    : WindowBase(text(adding ? kind.add.window : kind.edit.window)), m_kind(kind), m_def(adding ? kind.add : kind.edit),
      m_adding(adding)
{
    setupForm(ui);
    form()->setObjectName(text(m_def.window));
    // With no pending request, m_request keeps its defaults: empty code and name, direction 0 and
    // no callback.
    if (pendingRequest()) {
        m_request = std::move(*pendingRequest());
        pendingRequest().reset();
    }
}

void DictionaryDialog::onCreate()
{
    const bool adding = m_adding;
    const BaseDataKind item = m_kind.item;
    form()->setWindowTitle(text(m_def.title));
    ui.标签2->setText(text(m_def.label));
    ui.标签1->setText(text(m_def.hint));
    ui.按钮1->setText(adding ? QStringLiteral("确认添加") : QStringLiteral("确认修改"));
    // The inbound box is shown only for stock methods.
    ui.Chk_入库操作->setVisible(item == BaseDataStockModes);
    // The grants button is shown only when editing a warehouse.
    ui.按钮3->setVisible(!adding && item == BaseDataWarehouses);
    if (!adding) {
        ui.编辑框1->setText(m_request.name);
        ui.Chk_入库操作->setChecked(m_request.direction == 1);
    }
    connect(ui.按钮1, &QPushButton::clicked, this, [this, adding, item] {
        if (!adding)
            RenameDictionaryEntry();
        else if (item == BaseDataWarehouses)
            AddWarehouse();
        else
            AddDictionaryEntry();
    });
    connect(ui.按钮2, &QPushButton::clicked, this, [this] { close(); });
    connect(ui.按钮3, &QPushButton::clicked, this, &DictionaryDialog::ChangeWarehouseGrants);
}

int DictionaryDialog::direction() const
{
    // Kinds other than stock methods always give 0, as does an unticked box.
    return m_kind.item == BaseDataStockModes && ui.Chk_入库操作->isChecked() ? 1 : 0;
}

void DictionaryDialog::AddDictionaryEntry()
{
    const QString name = ui.编辑框1->text().trimmed();
    // An empty or all-blank name closes the dialog without storing anything.
    if (name.isEmpty()) {
        close();
        return;
    }
    const BaseEntryAddResult added =
        AddBaseEntry(gConnection, m_kind.table, m_kind.prefix, name, text(m_def.failure), direction());
    if (!added.stored) {
        ShowWriteResult(added);
        return;
    }
    // The callback is optional. Without one, the opener learns nothing of the new entry.
    if (m_request.stored)
        m_request.stored(added.code, name, direction());
    WriteSystemLog(text(m_def.logPhrase) + name);
    close();
}

void DictionaryDialog::AddWarehouse()
{
    Runtime& rt = Runtime::instance();
    const QString name = ui.编辑框1->text().trimmed();
    if (name.isEmpty()) {
        close();
        return;
    }
    const BaseEntryAddResult added = AddBaseEntry(gConnection, m_kind.table, m_kind.prefix, name, text(m_def.failure));
    if (!added.stored) {
        ShowWriteResult(added);
        return;
    }
    if (m_request.stored)
        m_request.stored(added.code, name, 0);
    WriteSystemLog(text(m_def.logPhrase) + name);
    // Asked once the warehouse is stored; the grants are a transaction of
    // their own, whose failure leaves the warehouse in place.
    const bool everyone =
        rt.message(QStringLiteral("添加仓库成功,是否分配授权到所有员工？"), MB_YESNO | MB_ICONQUESTION) == IDYES;
    const WriteResult granted =
        GrantWarehouse(gConnection, added.code, name, everyone ? QString() : gCurrentUser.Employee.code);
    // The dialog closes before a failed grant is shown.
    close();
    if (!granted.stored) {
        ShowWriteResult(granted);
        return;
    }
    // The plugin is called with the new warehouse only when it was granted to the current employee
    // alone.
    if (!everyone) {
        CodeNamePair warehouse{added.code, name};
        CallPlugin(kWarehousePlugin, &warehouse);
    }
}

void DictionaryDialog::RenameDictionaryEntry()
{
    const QString name = ui.编辑框1->text();
    const int dir = direction();
    const WriteResult renamed = RenameBaseEntry(gConnection, m_kind.table, m_request.code, name, dir, text(m_def.failure));
    if (!renamed.stored) {
        ShowWriteResult(renamed);
        return;
    }
    const QString old = m_request.name;
    if (m_request.stored)
        m_request.stored(m_request.code, name, dir);
    // With the definition's logsOldName set, renaming A to B logs the phrase followed by "A->B";
    // otherwise only "B".
    WriteSystemLog(text(m_def.logPhrase) + (m_def.logsOldName ? old + QStringLiteral("->") : QString()) + name);
    close();
}

void DictionaryDialog::ChangeWarehouseGrants()
{
    // Without the grant right nothing happens; CheckPermission decides and answers the user.
    if (!CheckPermission(Right::GrantWarehouses))
        return;
    CodeNamePair warehouse{m_request.code, ui.编辑框1->text()};
    CallPlugin(kWarehousePlugin, &warehouse);
}
