/*
 * Edits one partner: onCreate loads it into the line edits, fieldsOf gathers them back into a
 * PartnerRecord, and save calls SavePartner. An empty m_code means a new partner is added;
 * otherwise the partner with that code is changed. The window is made by name with no arguments,
 * so OpenPartnerEditor passes the code through a static slot that the constructor takes. After
 * each stored save, any open PartnerWindow reloads its list and a system log line is written.
 */
#include "masterdata/PartnerEditWindow.h"

#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/Pinyin.h"
#include "masterdata/PartnerData.h"
#include "masterdata/PartnerWindow.h"

#include <optional>

WB_REGISTER_WINDOW(PartnerEditWindow);

namespace {
// A function-local static that holds a value only while OpenPartnerEditor's openWindow call runs.
std::optional<QString>& pendingCode()
{
    static std::optional<QString> code;
    return code;
}
}  // namespace

WindowBase* OpenPartnerEditor(const QString& code)
{
    pendingCode() = code;
    WindowBase* w = Runtime::instance().openWindow(QStringLiteral("PartnerEditWindow"));
    // The slot is cleared even if the constructor did not take it, so a window made later by name
    // starts empty and adds a new partner.
    pendingCode().reset();
    return w;
}

PartnerEditWindow::PartnerEditWindow() : WindowBase(QStringLiteral("PartnerEditWindow"))
{
    setupForm(ui);
    // The constructor runs inside openWindow, while the slot is still set.
    if (pendingCode()) {
        m_code = *pendingCode();
        pendingCode().reset();
    }
}

void PartnerEditWindow::onCreate()
{
    // 简称 follows 名称 on every change, including the setText in the loading code. That is why the
    // stored short name is set after the name there.
    connect(ui.Edit_名称, &QLineEdit::textChanged, this,
            [this](const QString& name) { ui.Edit_简称->setText(PinyinInitials(name)); });
    connect(ui.Button_确认, &QPushButton::clicked, this, [this] {
        if (save())
            close();
    });
    connect(ui.Button_应用, &QPushButton::clicked, this, [this] { save(); });
    connect(ui.Button_保存并添加, &QPushButton::clicked, this, &PartnerEditWindow::saveAndAddAnother);
    connect(ui.Button_取消, &QPushButton::clicked, this, [this] { close(); });

    // The group choices are filled before the partner is loaded, so SelectComboItemByData can find
    // the stored group.
    FillComboFromTable(gConnection, ui.CB_分类, PartnerGroupComboSql(), true);
    if (m_code.isEmpty())
        return;
    const Lookup<PartnerRecord> found = LoadPartner(gConnection, m_code);
    // When the partner is not found or the look-up fails, the fields stay empty.
    if (!FoundOrShown(found))
        return;
    const PartnerRecord& partner = found.value();
    ui.Edit_名称->setText(partner.name);
    ui.Edit_简称->setText(partner.shortName);
    ui.Edit_电话->setText(partner.phone);
    ui.Edit_手机->setText(partner.mobile);
    ui.Edit_传真->setText(partner.fax);
    ui.Edit_联系人->setText(partner.contact);
    ui.Edit_银行帐号->setText(partner.bankAccount);
    ui.Edit_税号->setText(partner.taxNumber);
    ui.Edit_地址->setText(partner.address);
    ui.Edit_备注->setText(partner.remark);
    ui.Edit_开户银行->setText(partner.bank);
    ui.Edit_组织机构代码证->setText(partner.orgCode);
    bool isNumber = false;
    const qint64 group = partner.group.toLongLong(&isNumber);
    // A group that is "-1", is not a number or is not among the choices leaves nothing selected.
    if (!isNumber || !SelectComboItemByData(ui.CB_分类, group))
        ui.CB_分类->setCurrentIndex(-1);
    form()->setWindowTitle(QStringLiteral("供应商信息"));
}

bool PartnerEditWindow::save()
{
    return m_code.isEmpty() ? InsertPartner() : UpdatePartner(m_code);
}

namespace {
PartnerRecord fieldsOf(const Ui::PartnerEditWindow& ui)
{
    PartnerRecord p;
    p.name = ui.Edit_名称->text();
    p.shortName = ui.Edit_简称->text();
    p.phone = ui.Edit_电话->text();
    p.mobile = ui.Edit_手机->text();
    p.fax = ui.Edit_传真->text();
    p.contact = ui.Edit_联系人->text();
    p.bankAccount = ui.Edit_银行帐号->text();
    p.taxNumber = ui.Edit_税号->text();
    p.address = ui.Edit_地址->text();
    p.remark = ui.Edit_备注->text();
    p.bank = ui.Edit_开户银行->text();
    p.orgCode = ui.Edit_组织机构代码证->text();
    p.group = ChosenComboCode(ui.CB_分类);
    return p;
}
}  // namespace

bool PartnerEditWindow::InsertPartner()
{
    const PartnerSaveResult result = SavePartner(gConnection, QString(), fieldsOf(ui));
    // The result is shown on both success and failure, since SavePartner sets the success text.
    ShowWriteResult(result);
    if (!result.stored)
        return false;
    // From now on the editor changes this partner: a second save must not
    // add it again.
    m_code = result.code;
    reloadPartnerList();
    WriteSystemLog(QStringLiteral("添加新的合作伙伴:") + result.name);
    return true;
}

bool PartnerEditWindow::UpdatePartner(const QString& code)
{
    const PartnerSaveResult result = SavePartner(gConnection, code, fieldsOf(ui));
    ShowWriteResult(result);
    if (!result.stored)
        return false;
    reloadPartnerList();
    WriteSystemLog(QStringLiteral("修改的合作伙伴信息:") + result.name);
    return true;
}

void PartnerEditWindow::saveAndAddAnother()
{
    if (!save())
        return;
    // Only these boxes are cleared, and the group choice stays for the next partner. Clearing 名称
    // also resets 简称 through textChanged.
    for (QLineEdit* box : {ui.Edit_简称, ui.Edit_地址, ui.Edit_传真, ui.Edit_税号, ui.Edit_备注, ui.Edit_电话, ui.Edit_手机,
                           ui.Edit_名称, ui.Edit_联系人, ui.Edit_银行帐号})
        box->clear();
    // With m_code empty, the next save adds a new partner instead of changing the one just saved.
    m_code.clear();
}

void PartnerEditWindow::reloadPartnerList()
{
    // The list reloads only if a PartnerWindow is open. Otherwise qobject_cast yields null and
    // nothing happens.
    if (auto* partners = qobject_cast<PartnerWindow*>(Runtime::instance().findWindow(QStringLiteral("PartnerWindow"))))
        partners->loadList();
}
