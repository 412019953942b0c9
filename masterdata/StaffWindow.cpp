/*
 * Runs the staff window. An organisation tree chooses which staff list fills the grid, alongside
 * the search box and the departed-staff button. Clicking a grid row loads that employee into the
 * edit panel and switches the save button to change mode. 新增 or 添加员工 clears the panel into insert
 * mode under the current unit. Saving checks and reads the panel, calls InsertEmployee or
 * UpdateEmployee, then mirrors the stored row in the grid. Sex, position, unit and birthday are
 * edited through partner widgets swapped in over their text boxes. Opened as a picker, a
 * double-click hands the chosen employee or unit to the caller and closes.
 */
#include "masterdata/StaffWindow.h"

#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/GridSetup.h"
#include "core/Numbering.h"
#include "core/Pictures.h"
#include "core/Rights.h"
#include "core/TypedFigures.h"
#include "core/widgets/ButtonPainter.h"
#include "masterdata/MasterDataHandOver.h"
#include "masterdata/MasterTrees.h"
#include "masterdata/OrganisationData.h"
#include "masterdata/PickerRequest.h"
#include "platform/text/Md5Digest.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyle>
#include <QTreeWidgetItemIterator>

WB_REGISTER_WINDOW(StaffWindow);

namespace {

// The money boxes of the panel, the fields their refusals name and the
// record's members they fill.
const struct {
    // Pointers to members of the form and of the record, so onCreate and readPanel walk the three
    // money boxes in one loop.
    QLineEdit* Ui::StaffWindow::*edit;
    const char* field;
    QVariant EmployeeRecord::*value;
} kMoneyBoxes[] = {{&Ui::StaffWindow::Edit_基本工资, "基本工资", &EmployeeRecord::wage},
                   {&Ui::StaffWindow::Edit_福利, "福利", &EmployeeRecord::welfare},
                   {&Ui::StaffWindow::Edit_补助, "补助", &EmployeeRecord::allowance}};

const QString kTip = QStringLiteral("提示");
// Shown by checkPanel when a new employee's unit has no known company.
const QString kNoCompanyMessage =
    QStringLiteral("该部门不属于任何公司（未知分类），请选择一个真实的公司或部门！");

// Grid columns of the staff lists.
enum StaffColumn {
    // These indices follow the column order of the staff lists' select, and putGridRow writes its
    // cells in the same order.
    StaffColCode = 0,
    StaffColJobNumber = 1,
    StaffColName = 2,
    StaffColSex = 3,
    StaffColAge = 4,
    StaffColIdCard = 5,
    StaffColPhone = 6,
    StaffColPosition = 7,
    StaffColUnitCode = 8,
    StaffColUnitName = 9,
};

// A null or missing sex gives an empty box; any non-zero value gives 男.
QString sexText(const QVariant& sex)
{
    if (!sex.isValid() || sex.isNull())
        return QString();
    return sex.toInt() != 0 ? QStringLiteral("男") : QStringLiteral("女");
}

// A null amount shows as an empty box rather than "0".
QString numberText(const QVariant& value)
{
    return value.isValid() && !value.isNull() ? VariantToText(value) : QString();
}

}  // namespace

// The request is queued under the window's name; the constructor takes it back through
// TakePickerRequest.
WindowBase* OpenStaffPicker(StaffPickerMode mode, PickerContext::Callback callback, WindowBase* opener)
{
    return OpenPickerWindow(QStringLiteral("StaffWindow"), PickerRequest{std::move(callback), opener, mode});
}

StaffWindow::StaffWindow() : WindowBase(QStringLiteral("StaffWindow"))
{
    setupForm(ui);
    // Without a waiting request for this window, m_pickMode is left as it was initialised.
    if (const std::optional<PickerRequest> request = TakePickerRequest(windowName(), m_picker, this))
        m_pickMode = request->mode;
}

void StaffWindow::onCreate()
{
    FillOrganisationTree(gConnection, ui.树型框1);
    // Icons are set recursively from the root, so every node the fill added gets one.
    if (QTreeWidgetItem* root = rootNode())
        setNodeIcons(root);

    SetupGrid(form(), m_grid, ui.外形框_员工, 0);
    m_grid.setSelectionMode(flexSelectionListBox);
    m_grid.setForeColorSel(0);
    m_grid.setGridLinesFixed(flexGridDataGrid);
    m_grid.setGridLines(flexGridInset);
    m_grid.setExplorerBar(flexExSortShowAndMove);
    m_grid.setAppearance(2);
    m_grid.setBackColorAlternate(16644855);
    m_grid.setExtendLastCol(true);
    m_grid.setAllowUserResizing(flexResizeColumns);
    // A click shows the row's employee and a double-click picks it. Each data refresh re-hides the
    // code columns through formatGrid.
    m_grid.events().click = [this] { showEmployee(); };
    m_grid.events().dblClick = [this] { pickStaff(); };
    m_grid.events().afterDataRefresh = [this] { formatGrid(); };
    // The first list is all current staff, loaded without auto-resizing the columns.
    loadList(StaffList::All, QString(), false);

    connect(ui.树型框1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { listStaffOfNode(item); });
    connect(ui.树型框1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { pickOrgNode(item); });
    connect(ui.Edit_搜索, &QLineEdit::textChanged, this, &StaffWindow::searchStaff);
    connect(ui.Button_新增, &QPushButton::clicked, this, &StaffWindow::newEmployeeForm);
    connect(ui.Button_保存, &QPushButton::clicked, this, &StaffWindow::saveEmployee);
    connect(ui.Button_权限设置, &QPushButton::clicked, this, &StaffWindow::openEmployeeRights);
    // Toolbar actions are dispatched by their caption text, so a renamed action would no longer
    // reach toolbarClick.
    for (QAction* action : ui.工具条1->actions())
        if (!action->isSeparator())
            connect(action, &QAction::triggered, this, [this, action] { toolbarClick(action->text()); });

    // Four of these boxes open a partner widget on left click, and 工号 draws a new number on
    // double-click; both go through eventFilter.
    for (QLineEdit* edit : {ui.Edit_性别, ui.Edit_职位, ui.Edit_部门, ui.Edit_生日, ui.Edit_工号})
        edit->installEventFilter(this);
    // An amount the save would refuse is refused when its box is left.
    for (const auto& m : kMoneyBoxes)
        RefuseFigureAtEntry(
            ui.*m.edit,
            [field = QString::fromUtf8(m.field)](const QString& typed) {
                // The dialect is read when the box is left, not when the window opens.
                return MoneyFieldRefusal(typed, field, gConnection.dialect());
            },
            MB_ICONINFORMATION);
    // The partners' focus-out and key events also go through eventFilter, which ends their edit.
    for (QWidget* partner : std::initializer_list<QWidget*>{ui.组合框1, ui.组合框2, ui.组合框3, ui.日期框1})
        partner->installEventFilter(this);
    for (QComboBox* combo : {ui.组合框1, ui.组合框2, ui.组合框3})
        connect(combo, &QComboBox::activated, this, [this, combo] { endFieldEdit(combo); });
    connect(ui.日期框1->calendarWidget(), &QCalendarWidget::clicked, this, [this] { endFieldEdit(ui.日期框1); });

    ui.Edit_搜索->setFocus();
    for (QPushButton* b : {ui.Button_权限设置, ui.Button_新增, ui.Button_保存})
        m_painter.PaintButton(b, b->text(), ButtonColors::Flat());
    // The window opens ready to add, with the save button captioned 保存.
    setInsertMode(true);
}

void StaffWindow::onFirstActivate()
{
    // Each combo is cleared before it is filled from its table.
    ui.组合框1->clear();
    ui.组合框2->clear();
    FillComboFromTable(gConnection, ui.组合框1, QStringLiteral("部门信息"), false);
    FillComboFromTable(gConnection, ui.组合框2, QStringLiteral("职务信息"), false);
}

void StaffWindow::onDestroy()
{
    m_list.close();
}

bool StaffWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A left press on one of the four boxes swaps in its partner and is consumed, so the box
        // itself never takes the press.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            for (QLineEdit* edit : {ui.Edit_性别, ui.Edit_职位, ui.Edit_部门, ui.Edit_生日})
                if (watched == edit) {
                    beginFieldEdit(edit);
                    return true;
                }
        }
        break;
    case QEvent::MouseButtonDblClick:
        // The double-click is consumed after a new staff number is put into the box.
        if (watched == ui.Edit_工号) {
            newJobNumber();
            return true;
        }
        break;
    case QEvent::FocusOut:
        // The list's own pop-up takes the focus while the user chooses.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            for (QWidget* partner : std::initializer_list<QWidget*>{ui.组合框1, ui.组合框2, ui.组合框3, ui.日期框1})
                if (watched == partner)
                    endFieldEdit(partner);
        break;
    case QEvent::KeyPress:
        if (watched == ui.日期框1) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter in the date box commits the date as a calendar click does.
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                endFieldEdit(ui.日期框1);
        }
        break;
    default:
        break;
    }
    // Every event, consumed or not here, that is not returned above goes on to the base filter.
    return WindowBase::eventFilter(watched, event);
}

// ---------------------------------------------------------------- lists

void StaffWindow::loadList(StaffList list, const QString& argument, bool autoResize)
{
    // When the list cannot be opened, the error is shown and the grid keeps its previous rows.
    if (!OpenStaffList(gConnection, m_list, list, argument)) {
        ShowQueryError(gConnection);
        return;
    }
    m_grid.clear();
    // Only tree and departed-list loads resize; the start-up and search loads keep the user's
    // column widths.
    if (autoResize)
        m_grid.setAutoResize(true);
    m_grid.setDataSource(m_list);
    // Row 0 is the header, so no employee row is left selected after a load.
    m_grid.setRow(0);
}

void StaffWindow::formatGrid()
{
    // Columns are hidden by header text, not index. They stay in the grid, because picks and the
    // delete read the codes and unit name from them.
    for (int c = 0; c < m_grid.cols(); ++c) {
        const QString header = m_grid.textMatrix(0, c);
        if (header == QStringLiteral("编号") || header == QStringLiteral("部门编号")
            || header == QStringLiteral("部门名称"))
            m_grid.setColHidden(c, true);
    }
    m_grid.setRow(0);
}

void StaffWindow::listStaffOfNode(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The root item stands for all units, so it shows the full current list.
    if (!item->parent()) {
        loadList(StaffList::All, QString(), true);
        return;
    }
    // The company is remembered from the node chosen, for a new employee's 店面编号. The list then
    // shows only staff attached to that node itself.
    m_company = CompanyOfNode(item);
    loadList(StaffList::OfUnit, codeOf(item), true);
}

void StaffWindow::searchStaff(const QString& text)
{
    // Runs on every change of the search text, reloading the grid each time.
    loadList(StaffList::Search, text, false);
}

// ---------------------------------------------------------------- employees

void StaffWindow::setInsertMode(bool insert)
{
    m_insertMode = insert;
    const QString caption = insert ? QStringLiteral("保存") : QStringLiteral("修改");
    ui.Button_保存->setText(caption);
    // The caption is stored in the "tag" property too, alongside the visible text.
    ui.Button_保存->setProperty("tag", caption);
    m_painter.PaintButton(ui.Button_保存, caption, ButtonColors::Flat());
}

void StaffWindow::showEmployee()
{
    // Clicks on the header row count for nothing.
    if (m_grid.mouseRow() < 1 || m_grid.row() < 1)
        return;
    const int row = m_grid.row();
    // The code and name are taken from the grid before loading, so updateEmployee and the rights
    // window work on this row's employee.
    m_selected = {m_grid.textMatrix(row, StaffColCode), m_grid.textMatrix(row, StaffColName)};
    setInsertMode(false);
    const Lookup<EmployeeRecord> employee = LoadEmployee(gConnection, m_selected.code);
    // A missing or failed employee is reported, and the panel keeps what it showed.
    if (FoundOrShown(employee))
        fillPanel(employee.value());
}

void StaffWindow::fillPanel(const EmployeeRecord& e)
{
    ui.Edit_工号->setText(e.jobNumber);
    ui.Edit_姓名->setText(e.name);
    ui.Edit_部门->setText(e.unitName);
    // The unit's code lives here, not in a box: Edit_部门 shows only its name, and readPanel stores
    // this code.
    m_unitCode = e.unitCode;
    ui.Edit_职位->setText(e.position);
    ui.Edit_卡号->setText(e.cardNumber);
    ui.Edit_电话->setText(e.phone);
    ui.Edit_住址->setText(e.address);
    ui.Edit_籍贯->setText(e.nativePlace);
    ui.Edit_经验->setText(e.experience);
    ui.Edit_简介->setText(e.profile);
    ui.Edit_福利->setText(numberText(e.welfare));
    ui.Edit_补助->setText(numberText(e.allowance));
    ui.Edit_英文名->setText(e.englishName);
    ui.Edit_身份证->setText(e.idCard);
    ui.Edit_基本工资->setText(numberText(e.wage));
    ui.Edit_性别->setText(sexText(e.sex));
    ui.Edit_生日->setText(e.birthday.isValid() ? e.birthday.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    const QImage photo = DecodePicture(e.photo);
    // The picture is scaled to the label keeping its shape. When none decodes, the label is
    // cleared so a previous employee's photo does not remain.
    if (!photo.isNull())
        ui.Image_相片->setPixmap(QPixmap::fromImage(
            photo.scaled(ui.Image_相片->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    else
        ui.Image_相片->clear();
    ui.Chk_允许登录->setChecked(e.canLogIn);
    ui.Chk_离职->setChecked(e.departed);
}

void StaffWindow::pickStaff()
{
    // A double-click does nothing unless the window is a picker that picks employees.
    if (m_grid.mouseRow() < 1 || m_grid.row() < 1 || !picks(StaffPickEmployee))
        return;
    const int row = m_grid.row();
    // The code, name, unit code and unit name come from the row, including its hidden columns.
    m_picker.pick({m_grid.textMatrix(row, StaffColCode), m_grid.textMatrix(row, StaffColName),
                   m_grid.textMatrix(row, StaffColUnitCode), m_grid.textMatrix(row, StaffColUnitName)});
    close();
}

void StaffWindow::pickOrgNode(QTreeWidgetItem* item)
{
    // The root and the group of units without a parent are no unit.
    if (!item || !item->parent() || codeOf(item) == QString::number(kUnknownGroupData) ||
        !picks(StaffPickOrganisation))
        return;
    // A unit is handed over as its code and its shown name.
    m_picker.pick({codeOf(item), item->text(0)});
    close();
}

void StaffWindow::newEmployeeForm()
{
    for (QLineEdit* edit : {ui.Edit_工号, ui.Edit_姓名, ui.Edit_英文名, ui.Edit_卡号, ui.Edit_电话, ui.Edit_身份证,
                            ui.Edit_住址, ui.Edit_籍贯, ui.Edit_经验, ui.Edit_简介, ui.Edit_基本工资, ui.Edit_福利,
                            ui.Edit_补助, ui.Edit_部门, ui.Edit_职位, ui.Edit_性别, ui.Edit_生日, ui.Edit_类型})
        edit->clear();
    m_unitCode.clear();
    setInsertMode(true);
    QTreeWidgetItem* node = currentNode();
    // The current node becomes his unit unless it is the unknown group itself directly under the
    // root. Units under that group are let through here and refused by checkPanel when their
    // company is the group.
    if (node && !(node->parent() == rootNode() && codeOf(node) == QString::number(kUnknownGroupData))) {
        ui.Edit_部门->setText(node->text(0));
        m_unitCode = codeOf(node);
    }
}

void StaffWindow::saveEmployee()
{
    if (m_insertMode)
        insertEmployee();
    else
        updateEmployee();
}

// The checks run in order: the right, then (for an insert) a unit and a real company, then a
// non-blank name and staff number, and last the panel's figures.
bool StaffWindow::checkPanel(const QString& right, bool needsUnit, EmployeeRecord* e)
{
    Runtime& rt = Runtime::instance();
    if (!CheckPermission(right))
        return false;
    if (needsUnit && m_unitCode.isEmpty()) {
        rt.message(QStringLiteral("请先选择员工所在的门店或部门！"), MB_ICONINFORMATION);
        return false;
    }
    // A department whose company is missing hangs under "未知分类", whose
    // number is no company's: his documents would carry it as their company.
    if (needsUnit && (m_company.isEmpty() || m_company == QString::number(kUnknownGroupData))) {
        rt.message(kNoCompanyMessage, MB_ICONINFORMATION);
        return false;
    }
    // Spaces alone count as blank for both the name and the staff number.
    if (ui.Edit_姓名->text().trimmed().isEmpty() || ui.Edit_工号->text().trimmed().isEmpty()) {
        rt.message(QStringLiteral("请认真填写员工信息！"), MB_ICONINFORMATION);
        return false;
    }
    return readPanel(e);
}

bool StaffWindow::readPanel(EmployeeRecord* e)
{
    Runtime& rt = Runtime::instance();
    // The money boxes are read first. The first bad one is reported and focused, and nothing else
    // is read.
    for (const auto& m : kMoneyBoxes) {
        QLineEdit* edit = ui.*m.edit;
        bool ok = false;
        e->*m.value = MoneyFieldValue(edit->text(), gConnection.dialect(), &ok);
        if (!ok) {
            rt.message(MoneyFieldRefusal(edit->text(), QString::fromUtf8(m.field), gConnection.dialect()),
                       MB_ICONINFORMATION);
            edit->setFocus();
            return false;
        }
    }
    e->jobNumber = ui.Edit_工号->text();
    e->name = ui.Edit_姓名->text();
    e->englishName = ui.Edit_英文名->text();
    e->cardNumber = ui.Edit_卡号->text();
    e->phone = ui.Edit_电话->text();
    e->idCard = ui.Edit_身份证->text();
    e->address = ui.Edit_住址->text();
    e->nativePlace = ui.Edit_籍贯->text();
    e->experience = ui.Edit_经验->text();
    e->profile = ui.Edit_简介->text();
    e->position = ui.Edit_职位->text();
    // The unit is taken from m_unitCode; the name in the box is only for the grid row.
    e->unitCode = m_unitCode;
    e->unitName = ui.Edit_部门->text();
    const QString sex = ui.Edit_性别->text();
    // Only 男 and 女 map to a value; any other text stores NULL.
    e->sex = sex == QStringLiteral("男") ? QVariant(1) : sex == QStringLiteral("女") ? QVariant(0) : QVariant();
    // A blank or malformed date is invalid and is stored as NULL by the data layer.
    e->birthday = QDate::fromString(ui.Edit_生日->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
    e->departed = ui.Chk_离职->isChecked();
    e->canLogIn = ui.Chk_允许登录->isChecked();
    return true;
}

void StaffWindow::putGridRow(int row, const EmployeeRecord& e)
{
    // The sex cell holds 1 or 0 as the list query returns it, and the age follows AgeText from
    // today.
    const QString cells[] = {e.code,
                             e.jobNumber,
                             e.name,
                             e.sex.isNull() ? QString() : QString::number(e.sex.toInt()),
                             AgeText(e.birthday, Runtime::instance().today()),
                             e.idCard,
                             e.phone,
                             e.position,
                             e.unitCode,
                             e.unitName};
    for (int c = 0; c < int(std::size(cells)); ++c)
        m_grid.setTextMatrix(row, c, cells[c]);
}

void StaffWindow::insertEmployee()
{
    Runtime& rt = Runtime::instance();
    EmployeeRecord e;
    if (!checkPanel(Right::AddEmployee, true, &e))
        return;
    // The company is the one remembered from the tree, and the password stored is the digest of
    // the new-account password.
    const EmployeeSaveResult result = InsertEmployee(gConnection, e, m_company, PasswordDigest(NewAccountPassword()));
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }
    e.code = result.code;
    // A row is appended only when the grid has all ten staff columns, since putGridRow writes up
    // to 部门名称.
    if (m_grid.cols() > StaffColUnitName) {
        m_grid.setRows(m_grid.rows() + 1);
        putGridRow(m_grid.rows() - 1, e);
    }
    // The new employee becomes the selected one and the panel switches to change mode, so a second
    // save updates him instead of adding again.
    m_selected = {e.code, e.name};
    setInsertMode(false);
    WriteSystemLog(QStringLiteral("添加了新账号:") + e.name);
    const Check mayGrant = LookUpPermission(gCurrentUser.Employee.code, Right::SetRights);
    // Without the right to set rights the user is only told to ask an administrator; a failed
    // permission look-up is shown and ends here.
    if (mayGrant.isRefused()) {
        rt.message(QStringLiteral("添加完毕,请通知管理员给新增账户分配权限！"), MB_ICONINFORMATION, kTip);
        return;
    }
    if (!PassedOrShown(mayGrant))
        return;
    if (rt.message(QStringLiteral("添加完毕,新增账号没有权限将不能操作软件,是否立即分配权限？"),
                   MB_ICONQUESTION | MB_YESNO, kTip)
        == IDYES)
        openRightsWindow();
}

void StaffWindow::updateEmployee()
{
    EmployeeRecord e;
    if (!checkPanel(Right::EditEmployee, false, &e))
        return;
    // The code comes from the selected row, not from the panel.
    e.code = m_selected.code;
    const WriteResult result = UpdateEmployee(gConnection, e);
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }
    m_selected.name = e.name;
    const int row = m_grid.row();
    // The grid is touched only when its current row still holds this employee. A departed one is
    // removed from the grid; otherwise the row is rewritten.
    if (row >= 1 && m_grid.textMatrix(row, StaffColCode) == e.code) {
        if (e.departed)
            m_grid.removeItem(row);
        else
            putGridRow(row, e);
    }
    WriteSystemLog(QStringLiteral("修改了账号信息:") + e.name);
    // Shows the confirmation text UpdateEmployee set.
    ShowWriteResult(result);
}

void StaffWindow::openEmployeeRights()
{
    // Without the right, or with no employee selected, nothing opens.
    if (CheckPermission(Right::SetRights) && !m_selected.code.isEmpty())
        openRightsWindow();
}

void StaffWindow::openRightsWindow()
{
    Runtime& rt = Runtime::instance();
    // The rights window reads the employee from the hand-over.
    rt.handOver<MasterDataHandOver>().employeeCode = m_selected.code;
    rt.handOver<MasterDataHandOver>().employeeName = m_selected.name;
    rt.openModal(QStringLiteral("UserRightsWindow"));
}

void StaffWindow::newJobNumber()
{
    // A new number of the 员工工号 series, "1" and six digits, checked against 员工信息.工号.
    const Lookup<QString> number =
        MakeNewNumber(gConnection, QStringLiteral("员工工号"), QStringLiteral("1"), 6, true,
                      QStringLiteral("员工信息"), true, QStringLiteral("工号"));
    // When no number could be made, the reason is shown and the box keeps its text.
    if (!number.isFound()) {
        Runtime::instance().message(number.words(), MB_ICONWARNING);
        return;
    }
    ui.Edit_工号->setText(number.value());
}

void StaffWindow::deleteEmployees()
{
    Runtime& rt = Runtime::instance();
    if (!CheckPermission(Right::EditEmployee))
        return;
    if (m_grid.row() < 1) {
        rt.message(QStringLiteral("请先选择员工！"), MB_ICONINFORMATION);
        return;
    }
    // The selected rows are deleted; with none selected, the current row alone.
    QList<int> rows = m_grid.selectedRowList();
    if (rows.isEmpty())
        rows << m_grid.row();
    QList<CodeNamePair> employees;
    for (int row : rows) {
        const CodeNamePair e{m_grid.textMatrix(row, StaffColCode), m_grid.textMatrix(row, StaffColName)};
        // Naming the logged-in account anywhere in the selection stops the whole delete before
        // confirmation.
        if (e.code == gCurrentUser.Employee.code) {
            rt.message(QStringLiteral("不能删除当前登录的账号“%1”！").arg(e.name), MB_ICONINFORMATION);
            return;
        }
        employees << e;
    }
    if (rt.message(QStringLiteral("是否删除选中的%1个账号信息？").arg(employees.size()), MB_ICONQUESTION | MB_YESNO)
        != IDYES)
        return;
    // Stored, none of them is there any more: those another desk deleted
    // meanwhile go from the list too, and the result names them.
    const WriteResult result = DeleteEmployees(gConnection, employees);
    if (result.stored) {
        // Rows are removed from the highest down so that each index still points at its row. With
        // rows 3 and 5, removing 3 first would shift old row 5 to 4.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int row : rows)
            m_grid.removeItem(row);
        m_grid.setRow(0);
    }
    ShowWriteResult(result);
}

// ---------------------------------------------------------------- field editors

void StaffWindow::beginFieldEdit(QLineEdit* edit)
{
    QWidget* partner = nullptr;
    if (edit == ui.Edit_性别) {
        partner = ui.组合框3;
        // A sex not in the list leaves the combo without a selection.
        if (!SelectComboItemByText(ui.组合框3, edit->text()))
            ui.组合框3->setCurrentIndex(-1);
    } else if (edit == ui.Edit_职位) {
        partner = ui.组合框2;
        ui.组合框2->setEditText(edit->text());
    } else if (edit == ui.Edit_部门) {
        partner = ui.组合框1;
        // The unit combo is filled from 部门信息 only, so a company's code matches no item and nothing
        // stays selected.
        ui.组合框1->setCurrentIndex(-1);
        SelectComboItemByData(ui.组合框1, m_unitCode.toLongLong());
    } else if (edit == ui.Edit_生日) {
        partner = ui.日期框1;
        const QDate date = QDate::fromString(edit->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
        // A blank or unreadable birthday opens the date box on today.
        ui.日期框1->setDate(date.isValid() ? date : Runtime::instance().today());
    }
    if (!partner)
        return;
    // The text box is hidden and disabled while its partner, shown in its place, takes the focus.
    edit->hide();
    edit->setEnabled(false);
    partner->show();
    partner->setFocus();
}

void StaffWindow::endFieldEdit(QWidget* partner)
{
    // A choice can both activate the combo and move the focus away. The second call finds the
    // partner already hidden and returns here.
    if (!partner->isVisible())
        return;
    QLineEdit* edit = nullptr;
    if (partner == ui.组合框3) {
        edit = ui.Edit_性别;
        // With nothing selected, the sex box keeps its text.
        if (ui.组合框3->currentIndex() >= 0)
            edit->setText(ui.组合框3->currentText());
    } else if (partner == ui.组合框2) {
        edit = ui.Edit_职位;
        edit->setText(ui.组合框2->currentText());
    } else if (partner == ui.组合框1) {
        edit = ui.Edit_部门;
        // Nothing chosen (the unit is a company, or there was none): the
        // unit shown before stays.
        const int index = ui.组合框1->currentIndex();
        if (index >= 0) {
            m_unitCode = ui.组合框1->itemData(index).toString();
            edit->setText(ui.组合框1->itemText(index));
            // The company follows the newly chosen department through its node in the tree.
            m_company = CompanyOfNode(nodeOfCode(m_unitCode));
        }
    } else if (partner == ui.日期框1) {
        edit = ui.Edit_生日;
        const QDate date = ui.日期框1->date();
        // Today counts as no date: picking today, or leaving the box on its default, leaves the
        // birthday blank.
        edit->setText(date == Runtime::instance().today() ? QString() : date.toString(QStringLiteral("yyyy-MM-dd")));
    }
    if (!edit)
        return;
    partner->hide();
    edit->show();
    edit->setEnabled(true);
}

// ---------------------------------------------------------------- tool bar

void StaffWindow::toolbarClick(const QString& caption)
{
    Runtime& rt = Runtime::instance();
    if (caption == QStringLiteral("添加部门")) {
        addOrgUnit();
    } else if (caption == QStringLiteral("修改部门")) {
        renameOrgUnit();
    } else if (caption == QStringLiteral("删除部门")) {
        deleteDepartment();
    } else if (caption == QStringLiteral("设置公司")) {
        if (CheckPermission(Right::SetUpCompanies))
            rt.openModal(QStringLiteral("CompanySetupWindow"));
    } else if (caption == QStringLiteral("添加员工")) {
        // Adding needs a unit node chosen below the root.
        if (currentNode())
            newEmployeeForm();
        else
            rt.message(QStringLiteral("请选择公司!"), MB_ICONINFORMATION);
    } else if (caption == QStringLiteral("删除资料")) {
        deleteEmployees();
    } else if (caption == QStringLiteral("离职员工")) {
        loadList(StaffList::Departed, QString(), true);
    } else if (caption == QStringLiteral("退出")) {
        close();
    }
    // 修改资料 does nothing: an employee is changed by clicking his row and
    // pressing the save button.
}

void StaffWindow::addOrgUnit()
{
    Runtime& rt = Runtime::instance();
    if (!CheckPermission(Right::SetUpDepartments))
        return;
    QTreeWidgetItem* node = currentNode();
    // Nothing may be added under the unknown group or its units.
    if (inUnknownGroup(node)) {
        rt.message(QStringLiteral("本分类不能添加子类！"), MB_ICONINFORMATION);
        return;
    }
    const QString parent = node ? codeOf(node) : QString();
    // Without a node the dialog adds a company (parent 0); otherwise a department under the node.
    rt.handOver<MasterDataHandOver>().newOrgParent = node ? parent.toInt() : 0;
    // The dialog's result is the number of the row it added (0: none).
    const int added = rt.openModal(QStringLiteral("AddCompanyDepartmentWindow"));
    if (added <= 0)
        return;
    const QString code = QString::number(added);
    // The name is read back from the table the dialog wrote to. A failed read leaves the tree
    // unchanged.
    const Lookup<QString> name = node ? DepartmentName(gConnection, code) : CompanyName(gConnection, code);
    if (!name.isFound())
        return;
    auto* item = new QTreeWidgetItem(QStringList{name.value()});
    item->setData(0, Qt::UserRole, CodeToItemData(code));
    QTreeWidgetItem* under = node ? node : rootNode();
    if (!under)
        return;
    // A new company goes before the group of units without a parent.
    int at = under->childCount();
    if (!node && at > 0 && codeOf(under->child(at - 1)) == QString::number(kUnknownGroupData))
        --at;
    under->insertChild(at, item);
    // The new item's icon, and any children it has, follow its place in the tree.
    setNodeIcons(item);
    under->setExpanded(true);
}

void StaffWindow::renameOrgUnit()
{
    Runtime& rt = Runtime::instance();
    if (!CheckPermission(Right::SetUpDepartments))
        return;
    QTreeWidgetItem* node = currentNode();
    if (inUnknownGroup(node)) {
        rt.message(QStringLiteral("本分类不能修改子类！"), MB_ICONINFORMATION);
        return;
    }
    if (!node) {
        rt.message(QStringLiteral("请先选择想修改的公司或部门"), MB_ICONINFORMATION, kTip);
        return;
    }
    const QString code = codeOf(node);
    // The row's kind chooses which rename dialog opens and which table the new name is read from.
    const Lookup<bool> department = IsDepartment(gConnection, code);
    if (!FoundOrShown(department))
        return;
    rt.handOver<MasterDataHandOver>().orgCode = code;
    // Only result 1, a stored name, refreshes the node's text.
    if (rt.openModal(department.value() ? QStringLiteral("RenameDepartmentWindow") : QStringLiteral("RenameCompanyWindow"))
        != 1)
        return;
    const Lookup<QString> name = department.value() ? DepartmentName(gConnection, code) : CompanyName(gConnection, code);
    if (name.isFound())
        node->setText(0, name.value());
}

void StaffWindow::deleteDepartment()
{
    Runtime& rt = Runtime::instance();
    if (!CheckPermission(Right::SetUpDepartments))
        return;
    QTreeWidgetItem* node = currentNode();
    const QString code = node ? codeOf(node) : QString();
    if (!node || code == QString::number(kUnknownGroupData)) {
        rt.message(QStringLiteral("该分类不能删除！请重新选择。"), MB_ICONINFORMATION);
        return;
    }
    // A company hangs right under the root; companies are deleted in the
    // company settings, where their use is checked.
    if (node->parent() == rootNode()) {
        rt.message(QStringLiteral("公司不能在这里删除，请在“设置公司”中删除！"), MB_ICONINFORMATION);
        return;
    }
    // A department still in use is refused, with the reason shown, before the user is asked to
    // confirm.
    if (!PassedOrShown(DepartmentInUse(gConnection, code)))
        return;
    const QString name = node->text(0);
    if (rt.message(QStringLiteral("即将删除") + name + QStringLiteral("分类，请确认。"), MB_ICONQUESTION | MB_YESNO)
        != IDYES)
        return;
    const WriteResult result = DeleteDepartment(gConnection, code, name);
    if (result.stored) {
        // Deleting the item removes it from the tree. The log line follows only a stored delete.
        delete node;
        WriteSystemLog(QStringLiteral("删除部门:") + name);
    }
    ShowWriteResult(result);
}

// ---------------------------------------------------------------- tree

QTreeWidgetItem* StaffWindow::rootNode() const
{
    return ui.树型框1->topLevelItemCount() > 0 ? ui.树型框1->topLevelItem(0) : nullptr;
}

QTreeWidgetItem* StaffWindow::currentNode() const
{
    QTreeWidgetItem* item = ui.树型框1->currentItem();
    // The root stands for all units and is treated as no unit chosen.
    return item && item->parent() ? item : nullptr;
}

QTreeWidgetItem* StaffWindow::nodeOfCode(const QString& code) const
{
    // The first non-root node with that code is returned; the root is skipped because it carries
    // no unit.
    for (QTreeWidgetItemIterator it(ui.树型框1); *it; ++it)
        if ((*it)->parent() && codeOf(*it) == code)
            return *it;
    return nullptr;
}

QString StaffWindow::codeOf(const QTreeWidgetItem* item)
{
    // A node's code is its column-0 UserRole data; a null item gives an empty code.
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

// The group of units whose parent is missing, and the units right under it.
bool StaffWindow::inUnknownGroup(const QTreeWidgetItem* item)
{
    const QString unknown = QString::number(kUnknownGroupData);
    return item && (codeOf(item) == unknown || (item->parent() && codeOf(item->parent()) == unknown));
}

void StaffWindow::setNodeIcons(QTreeWidgetItem* item)
{
    // The tree's icon size, or the style's small icons when it gives none.
    const QTreeWidget* tree = item->treeWidget();
    QSize size = tree ? tree->iconSize() : QSize();
    if (!size.isValid()) {
        // The style's small-icon metric is taken for this tree when the tree gives no icon size.
        const int side = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
        size = QSize(side, side);
    }
    // The root gets a computer icon and every unit a folder icon, set down the whole subtree.
    item->setIcon(0, ButtonPainter::StandardPicture(item->parent() ? QStyle::SP_DirIcon : QStyle::SP_ComputerIcon, size));
    for (int i = 0; i < item->childCount(); ++i)
        setNodeIcons(item->child(i));
}
