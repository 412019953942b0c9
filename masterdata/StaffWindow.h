#pragma once

#include "core/Globals.h"
#include "core/widgets/ButtonPainter.h"
#include "masterdata/Pickers.h"
#include "masterdata/StaffData.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/Picker.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_StaffWindow.h"

class QTreeWidgetItem;

// The staff of every company and department: the organisation tree, the
// staff list of the chosen unit, the edit panel of one employee, and the
// organisation commands of the tool bar. Opened as a staff picker it hands a
// double-clicked employee to the routine; as an organisation picker, a
// double-clicked company or department.
class StaffWindow : public WindowBase {
    Q_OBJECT
public:
    StaffWindow();

    // The staff grid (tests drive it).
    GridObject& grid() { return m_grid; }

protected:
    void onCreate() override;
    void onFirstActivate() override;
    void onDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lists
    void loadList(StaffList list, const QString& argument, bool autoResize);
    void listStaffOfNode(QTreeWidgetItem* item);
    void searchStaff(const QString& text);
    void formatGrid();

    // Employees
    void showEmployee();
    void pickStaff();
    void pickOrgNode(QTreeWidgetItem* item);
    void newEmployeeForm();
    void saveEmployee();
    void insertEmployee();
    void updateEmployee();
    // The right, the unit (a new employee's) and the name and staff number,
    // then the panel read; false after the message that stopped it.
    bool checkPanel(const QString& right, bool needsUnit, EmployeeRecord* employee);
    bool readPanel(EmployeeRecord* employee);
    void fillPanel(const EmployeeRecord& employee);
    void putGridRow(int row, const EmployeeRecord& employee);
    void openEmployeeRights();
    // The rights window for the selected employee.
    void openRightsWindow();
    void newJobNumber();
    void deleteEmployees();
    void setInsertMode(bool insert);

    // The edit boxes that a list or a date box stands in for.
    void beginFieldEdit(QLineEdit* edit);
    void endFieldEdit(QWidget* partner);

    // Tool bar and organisation
    void toolbarClick(const QString& caption);
    void addOrgUnit();
    void renameOrgUnit();
    void deleteDepartment();

    // The current tree node unless it is the root (or none is current).
    QTreeWidgetItem* currentNode() const;
    QTreeWidgetItem* rootNode() const;
    QTreeWidgetItem* nodeOfCode(const QString& code) const;
    static QString codeOf(const QTreeWidgetItem* item);
    static bool inUnknownGroup(const QTreeWidgetItem* item);
    void setNodeIcons(QTreeWidgetItem* item);
    // True while the window picks that kind for an opener.
    bool picks(StaffPickerMode mode) const { return m_pickMode == mode && m_picker.isSet(); }

    Ui::StaffWindow ui;
    GridObject m_grid;
    RecordsetObject m_list;
    PickerContext m_picker;
    int m_pickMode = 0;  // a StaffPickerMode while the window picks
    ButtonPainter m_painter;
    QString m_company;      // the company of the unit last chosen
    QString m_unitCode;     // the number of the unit Edit_部门 shows
    bool m_insertMode = true;
    CodeNamePair m_selected;  // the employee last clicked or added
};
