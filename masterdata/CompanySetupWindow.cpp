/*
 * Shows the companies in a tickable list, one row each with its position, name and code. Adding
 * and renaming open a modal dialog and then re-read only that one company's name. Deleting
 * collects the ticked rows, deletes them in one DeleteCompanies call, and removes the rows from
 * the list only once that has been stored.
 */
#include "masterdata/CompanySetupWindow.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/OrganisationData.h"

WB_REGISTER_WINDOW(CompanySetupWindow);

namespace {
// Column indexes of the list. The position column carries the tick box.
enum ListColumn { CompanyColPosition = 0, CompanyColName = 1, CompanyColCode = 2 };
}

CompanySetupWindow::CompanySetupWindow() : WindowBase(QStringLiteral("CompanySetupWindow"))
{
    setupForm(ui);
}

void CompanySetupWindow::onCreate()
{
    connect(ui.Button_增加, &QPushButton::clicked, this, &CompanySetupWindow::addCompany);
    connect(ui.Button_修改, &QPushButton::clicked, this, &CompanySetupWindow::renameCompany);
    connect(ui.Button_删除, &QPushButton::clicked, this, &CompanySetupWindow::deleteCheckedCompanies);
    fillCompanyList();
}

void CompanySetupWindow::fillCompanyList()
{
    // The list is cleared first, so a failed look-up leaves it empty after its error has been
    // shown.
    ui.超级列表框1->clear();
    const Lookup<QList<CompanyRow>> companies = ListCompanies(gConnection);
    if (!FoundOrShown(companies))
        return;
    for (const CompanyRow& c : companies.value())
        appendRow(c.code, c.name);
}

void CompanySetupWindow::appendRow(const QString& code, const QString& name)
{
    auto* item = new QTreeWidgetItem(
        QStringList{QString::number(ui.超级列表框1->topLevelItemCount() + 1), name, code});
    item->setCheckState(CompanyColPosition, Qt::Unchecked);
    ui.超级列表框1->addTopLevelItem(item);
}

void CompanySetupWindow::addCompany()
{
    // The dialog's result is the new company's number (0: none added).
    const int added = Runtime::instance().openModal(QStringLiteral("AddCompanyWindow"));
    if (added <= 0)
        return;
    const QString code = QString::number(added);
    // When the name look-up fails or finds nothing, no row is appended.
    if (const Lookup<QString> name = CompanyName(gConnection, code); name.isFound())
        appendRow(code, name.value());
}

void CompanySetupWindow::renameCompany()
{
    Runtime& rt = Runtime::instance();
    QTreeWidgetItem* item = ui.超级列表框1->currentItem();
    // The current item may exist without being selected, so both are checked.
    if (!item || !item->isSelected()) {
        rt.message(QStringLiteral("请先选中要修改的店面项"), MB_ICONINFORMATION);
        return;
    }
    const QString code = item->text(CompanyColCode);
    // The code goes through the hand-over before the modal opens, for the rename dialog to read.
    rt.handOver<MasterDataHandOver>().orgCode = code;
    // Only a result of 1 counts as renamed. Any other result leaves the row as it was.
    if (rt.openModal(QStringLiteral("RenameCompanyWindow")) != 1)
        return;
    if (const Lookup<QString> name = CompanyName(gConnection, code); name.isFound())
        item->setText(CompanyColName, name.value());
}

void CompanySetupWindow::deleteCheckedCompanies()
{
    Runtime& rt = Runtime::instance();
    QList<QTreeWidgetItem*> checked;
    QList<CompanyRow> companies;
    // Rows and their code and name pairs are gathered in the same order, one pair per ticked row.
    for (int i = 0; i < ui.超级列表框1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ui.超级列表框1->topLevelItem(i);
        if (item->checkState(CompanyColPosition) == Qt::Checked) {
            checked << item;
            companies << CompanyRow{item->text(CompanyColCode), item->text(CompanyColName)};
        }
    }
    if (checked.isEmpty()) {
        rt.message(QStringLiteral("请先勾选要删除的公司！"), MB_ICONINFORMATION);
        return;
    }
    if (rt.message(QStringLiteral("确定要删除被勾选的公司吗？"), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    // On failure no row is removed and no log line is written.
    const WriteResult result = DeleteCompanies(gConnection, companies);
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }
    // Taken off from the last row up, each with its log line.
    for (auto it = checked.rbegin(); it != checked.rend(); ++it) {
        WriteSystemLog(QStringLiteral("删除公司:") + (*it)->text(CompanyColName));
        delete *it;
    }
}
