#include "masterdata/DictionaryDialog.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Numbering.h"
#include "core/PluginHost.h"
#include "core/Rights.h"
#include "masterdata/BaseData.h"

#include <optional>

struct DictionaryDialogDef {
    const char* window;
    const char* title;
    const char* label;
    const char* hint;
    const char* table;
    const char* prefix;  // of new numbers; null for an edit dialog
    const char* failure;
    const char* logPhrase;
    bool logsOldName = false;  // the log line names the old and the new name
};

namespace {
const QString kStockModes = QStringLiteral("操作方式");
const QString kWarehouses = QStringLiteral("仓库信息");
const QString kWarehousePlugin = QStringLiteral("\\Frandol.dll");

const DictionaryDialogDef kDialogs[] = {
    {"AddStockModeWindow", "添加进出库方式", "方式名:", "提示：添加新的进出库操作方式", "操作方式", "16",
     "新操作方式增加失败！请重试", "添加新操作方式:"},
    {"EditStockModeWindow", "修改进出库操作方式", "方式名:", "提示：将修改指定的进出库操作方式", "操作方式", nullptr,
     "修改进出库操作方式失败！", "修改操作方式:", true},
    {"AddAssetCategoryWindow", "添加资产类别", "类别名:", "提示:添加新的资产类别", "资产类别", "6",
     "新资产类别增加失败！请重试", "添加新的资产类别:"},
    {"EditAssetCategoryWindow", "修改资产类别", "类别名:", "提示：将修改指定的固定资产类别", "资产类别", nullptr,
     "修改资产类别失败！", "修改资产类别:"},
    {"AddAssetSourceWindow", "添加资产来源", "来源名:", "提示:添加新的固定资产来源", "资产来源", "7",
     "新资产来源增加失败！请重试", "添加新的资产来源信息:"},
    {"EditAssetSourceWindow", "修改资产来源", "来源名:", "提示：将修改指定的固定资产来源", "资产来源", nullptr,
     "修改资产来源失败！", "修改资产来源:"},
    {"AddUsageStateWindow", "添加使用状态", "新名称:", "提示：固定资产使用情况", "使用情况", "5",
     "新产资使用情况增加失败！请重试", "添加新的固定资产使用情况:"},
    {"EditUsageStateWindow", "修改使用状态", "新名称:", "提示：固定资产使用情况", "使用情况", nullptr,
     "产资使用情况修改失败！", "修改产资使用情况:"},
    {"AddWarehouseWindow", "添加仓库", "仓库名:", "提示：固定资产与低耗品的存放地点", "仓库信息", "8",
     "新存放地点增加失败！请重试", "添加新仓库:"},
    {"EditWarehouseWindow", "修改存放地点", "仓库名:", "提示：将修改指定的存放地点/仓库", "仓库信息", nullptr,
     "修改存放地点失败！", "修改存放地点:", true},
    {"AddUnitWindow", "添加单位", "单位名:", "提示：固定资产与低耗品共同使用", "单位信息", "4", "新单位增加失败！请重试",
     "添加新单位:"},
    {"EditUnitWindow", "修改单位", "单位名:", "提示：固定资产与低耗品共同使用", "单位信息", nullptr, "单位修改失败！",
     "修改物品单位信息:", true},
    {"AddJobTitleWindow", "添加职务", "职务名:", "提示：添加新的员工职务信息", "职务信息", "9",
     "新职务信息增加失败！请重试", "添加新的职务:"},
    {"EditJobTitleWindow", "修改职务", "职务名:", "提示：将修改指定的职务名称", "职务信息", nullptr, "职务信息修改失败！",
     "修改职务信息:"},
    {"AddNativePlaceWindow", "添加籍贯信息", "籍贯名:", "提示:添加新的籍贯信息", "籍贯信息", "11",
     "新籍贯信息增加失败！请重试", "添加新的籍贯:"},
    {"EditNativePlaceWindow", "修改籍贯信息", "籍贯名:", "提示：将修改指定的籍贯名称", "籍贯信息", nullptr,
     "修改籍贯信息失败！", "修改籍贯信息"},
    {"AddEducationWindow", "添加学历信息", "学历名:", "提示:添加新的学历信息", "学历信息", "10",
     "新学历信息增加失败！请重试", "添加新的学历信息:"},
    {"EditEducationWindow", "修改学历信息", "学历名:", "提示：将修改指定的学历名称", "学历信息", nullptr,
     "修改学历信息失败！", "修改学历信息:"},
};

const bool kRegistered = [] {
    for (const DictionaryDialogDef& def : kDialogs)
        Runtime::instance().registerWindow(QString::fromUtf8(def.window),
                                           [&def]() -> WindowBase* { return new DictionaryDialog(def); });
    return true;
}();

std::optional<DictionaryRequest>& pendingRequest()
{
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
    pendingRequest() = std::move(request);
    const int result = Runtime::instance().openModal(windowName);
    pendingRequest().reset();
    return result;
}

DictionaryDialog::DictionaryDialog(const DictionaryDialogDef& def) : WindowBase(text(def.window)), m_def(def)
{
    setupForm(ui);
    form()->setObjectName(text(def.window));
    if (pendingRequest()) {
        m_request = std::move(*pendingRequest());
        pendingRequest().reset();
    }
}

void DictionaryDialog::onCreate()
{
    const bool adding = m_def.prefix != nullptr;
    const QString table = text(m_def.table);
    form()->setWindowTitle(text(m_def.title));
    ui.标签2->setText(text(m_def.label));
    ui.标签1->setText(text(m_def.hint));
    ui.按钮1->setText(adding ? QStringLiteral("确认添加") : QStringLiteral("确认修改"));
    ui.Chk_入库操作->setVisible(table == kStockModes);
    ui.按钮3->setVisible(!adding && table == kWarehouses);
    if (!adding) {
        ui.编辑框1->setText(m_request.name);
        ui.Chk_入库操作->setChecked(m_request.direction == 1);
    }
    connect(ui.按钮1, &QPushButton::clicked, this, [this, adding, table] {
        if (!adding)
            RenameDictionaryEntry();
        else if (table == kWarehouses)
            AddWarehouse();
        else
            AddDictionaryEntry();
    });
    connect(ui.按钮2, &QPushButton::clicked, this, [this] { close(); });
    connect(ui.按钮3, &QPushButton::clicked, this, &DictionaryDialog::ChangeWarehouseGrants);
}

int DictionaryDialog::direction() const
{
    return text(m_def.table) == kStockModes && ui.Chk_入库操作->isChecked() ? 1 : 0;
}

void DictionaryDialog::AddDictionaryEntry()
{
    const QString name = ui.编辑框1->text().trimmed();
    if (name.isEmpty()) {
        close();
        return;
    }
    const QString table = text(m_def.table);
    const std::optional<QString> code =
        MakeNewNumber(gConnection, table, text(m_def.prefix), 4, true, table, true, QStringLiteral("编号"));
    if (!code || !InsertBaseEntry(gConnection, table, *code, name, direction())) {
        Runtime::instance().message(text(m_def.failure), MB_OK);
        return;
    }
    if (m_request.stored)
        m_request.stored(*code, name, direction());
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
    const WarehouseAddResult added = AddWarehouseEntry(gConnection, text(m_def.prefix), name, text(m_def.failure));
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
    close();
    if (!granted.stored) {
        ShowWriteResult(granted);
        return;
    }
    if (!everyone) {
        CodeNamePair warehouse{added.code, name};
        CallPlugin(kWarehousePlugin, &warehouse);
    }
}

void DictionaryDialog::RenameDictionaryEntry()
{
    const QString name = ui.编辑框1->text();
    const int dir = direction();
    if (!RenameBaseEntry(gConnection, text(m_def.table), m_request.code, name, dir)) {
        Runtime::instance().message(text(m_def.failure), MB_ICONINFORMATION);
        return;
    }
    const QString old = m_request.name;
    if (m_request.stored)
        m_request.stored(m_request.code, name, dir);
    WriteSystemLog(text(m_def.logPhrase) + (m_def.logsOldName ? old + QStringLiteral("->") : QString()) + name);
    close();
}

void DictionaryDialog::ChangeWarehouseGrants()
{
    if (!CheckPermission(Right::GrantWarehouses))
        return;
    CodeNamePair warehouse{m_request.code, ui.编辑框1->text()};
    CallPlugin(kWarehousePlugin, &warehouse);
}
