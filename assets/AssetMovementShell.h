#pragma once
// What the six asset movement windows share.
//
// The full layout (lending, returning, transfer, clearing): a tab control
// 资产信息夹 with the pages "主资产" (the asset's fields and those of the
// movement) and "附属资产" (the asset's accessories in a read-only grid over
// 外形框5), and three picture buttons painted on the hidden board 画板1: the
// action button (Button_保存 or Button_清理), Button_离开 and
// Button_打印凭证. A window of this layout derives from AssetMovementWindow:
//
//   class AssetTransferWindow : public AssetMovementWindow {
//       Q_OBJECT
//   public:
//       AssetTransferWindow() : AssetMovementWindow(QStringLiteral("AssetTransferWindow"))
//       {
//           // The form, and the common controls found in it by their names.
//           setupMovementForm(ui);
//           // The asset the window acts on (the return window sets it once
//           // it has read its loan).
//           setAssetNumber(handOver<AssetHandOver>().assetNumber);
//       }
//   protected:
//       void onCreate() override
//       {
//           AssetMovementWindow::onCreate();  // recordset, painted buttons,
//                                             // 离开, the page change
//           connect(ui.Button_保存, &QPushButton::clicked, this, ...);
//           wirePersonPicker(ui.Button_选择人员, ui.Edit_转交人员, ui.Edit_转入部门);
//           wireDepartmentPicker(ui.Button_选择部门1, ui.Edit_转入部门, ui.Edit_转交人员);
//       }
//       void onFirstActivate() override
//       {
//           FillComboFromTable(ui.CB_转入地点, ...);  // combos of its own
//           AssetMovementWindow::onFirstActivate();   // CB_使用情况 and
//           // CB_存放地点 when present, the accessory grid, then
//           // loadMovementSubject(): by default the asset of assetNumber()
//       }
//       void onDestroy() override
//       {
//           AssetMovementWindow::onDestroy();  // closes the accessory recordset
//           Runtime::instance().handOver<AssetHandOver>().assetNumber.clear();
//       }
//   private:
//       Ui::AssetTransferWindow ui;
//   };
//
// The accessory page is read the first time it is shown (and again on each
// visit while the asset has none), for assetNumber(). A window whose
// subject is not an asset of its own (the return window: a loan) overrides
// loadMovementSubject(), fills the boxes itself and calls setAssetNumber().
//
// The summary layout (deletion, repair): a heading, six asset fields and
// the fields of the action, no tabs; the window derives from
// AssetSummaryWindow, which loads the asset when the window is made.
//
// Boxes that show a person or a department keep the name as their text and
// the number in their tag (assets/AssetForm.h: ControlTag, SetControlTag).

#include "assets/AssetBoxes.h"
#include "assets/AssetHandOver.h"
#include "core/widgets/ButtonPainter.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/report/Report.h"
#include "platform/runtime/WindowRuntime.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTabWidget>

#include <functional>

// ---------------------------------------------------------------- full layout

// The controls every full-layout window has, and those only some have
// (null where the window has none).
struct MovementControls {
    // The asset's boxes (AssetBoxes.h): its number, name, model, supplier,
    // dates, unit, figures, its person and department (Edit_使用人员 /
    // Edit_使用部门, or Edit_借出人员 / Edit_借出部门 in the loan and return
    // windows), CB_使用情况 (not in the return window) and CB_存放地点 (the
    // transfer window).
    AssetBoxes asset;
    QPlainTextEdit* remark = nullptr;   // Edit_备注, multi-line (the asset's remark at first)
    QTabWidget* tabs = nullptr;         // 资产信息夹
    QWidget* accessoryFrame = nullptr;  // 外形框5
    QAbstractButton* actionButton = nullptr;  // Button_保存 / Button_清理
    QAbstractButton* leaveButton = nullptr;   // Button_离开
    QAbstractButton* printButton = nullptr;   // Button_打印凭证
    QWidget* canvas = nullptr;                // 画板1
};

// Finds the common controls in a window's compiled form by their names
// (after its setupUi). The action button is Button_清理 where the form has
// one, else Button_保存.
template <class Ui>
MovementControls MovementControlsOf(Ui& ui)
{
    MovementControls c;
    c.asset = AssetBoxesOf(ui);
    c.remark = ui.Edit_备注;
    c.tabs = ui.资产信息夹;
    c.accessoryFrame = ui.外形框5;
    if constexpr (requires { ui.Button_清理; })
        c.actionButton = ui.Button_清理;
    else
        c.actionButton = ui.Button_保存;
    c.leaveButton = ui.Button_离开;
    c.printButton = ui.Button_打印凭证;
    c.canvas = ui.画板1;
    return c;
}

// The base of the loan, return, transfer and clearing windows.
class AssetMovementWindow : public WindowBase {
    Q_OBJECT
public:
    // The asset the window acts on; its accessories fill the page "附属资产".
    QString assetNumber() const { return m_assetNumber; }
    GridObject& accessoryGrid() { return m_accessoryGrid; }
    const MovementControls& movementControls() const { return m_controls; }

    // Fills the boxes of the asset from the database (ShowAssetInBoxes: the
    // asset boxes, the asset's person and department, CB_使用情况 and
    // CB_存放地点 by the numbers they carry, CB_供应商's text) and the remark
    // with the asset's. False when no asset has that number: the boxes stay
    // as they are. A query that fails is shown with the database's text
    // (false).
    bool loadAssetForMovement(const QString& number);
    // The page-changed handler of 资产信息夹: on the page "附属资产" reads the
    // accessories of assetNumber() unless the grid already holds rows. A
    // query that fails is shown with the database's text.
    void loadMovementAccessories(int page);

protected:
    explicit AssetMovementWindow(const QString& windowName);

    // Builds the form and finds the common controls (call it in the
    // constructor, in place of setupForm). showsKeeper: the department box
    // shows who keeps the asset, a department or else a company
    // (AssetBoxes::showsKeeper).
    template <class Ui>
    void setupMovementForm(Ui& ui, bool showsKeeper = false)
    {
        setupForm(ui);
        m_controls = MovementControlsOf(ui);
        m_controls.asset.showsKeeper = showsKeeper;
    }
    void setAssetNumber(const QString& number) { m_assetNumber = number; }

    // Creation: the accessory recordset on the program's connection, the
    // asset boxes greyed, the three picture buttons painted on 画板1,
    // Button_离开 closes, the page change reads the accessories.
    void onCreate() override;
    // First activation: CB_使用情况 from 使用情况 and CB_存放地点 from
    // 仓库信息 (where the window has them), the accessory grid over 外形框5,
    // then loadMovementSubject().
    void onFirstActivate() override;
    // Closes the accessory recordset.
    void onDestroy() override;
    // Loads what the window shows; by default the asset of assetNumber().
    virtual void loadMovementSubject();

    // Wires a picker button: the employee picker (StaffWindow) opens
    // without waiting, and the employee picked goes into person (tag =
    // number, text = name) and, when department is given, the employee's
    // department (or company) into department. Nothing happens when the
    // window has closed before the pick.
    void wirePersonPicker(QAbstractButton* button, QLineEdit* person, QLineEdit* department = nullptr);
    // Wires a picker button to the organisation picker (StaffWindow's
    // tree): the company or department picked goes into department; when
    // it differs from the one there, person is emptied (the person picked
    // before belonged to the department left).
    void wireDepartmentPicker(QAbstractButton* button, QLineEdit* department, QLineEdit* person);

private:
    // The after-refresh format of the accessory grid: 编号 and 物品编号
    // hidden, the date columns 1080 twips, plain number formats.
    void setUpAccessoryGrid();

    MovementControls m_controls;
    QString m_assetNumber;
    GridObject m_accessoryGrid;
    RecordsetObject m_accessoryRecordset;
    ButtonPainter m_buttonPainter;
    bool m_gridCreated = false;
};

// The picker call-backs' common steps (also for windows that open a
// picker their own way), texts in the order the pickers hand them.
// An employee: person gets (number, name); department, when given, the
// employee's department (or company) number and name.
void SetPickedPerson(QLineEdit* person, QLineEdit* department, const QStringList& texts);
// A company or department (number, name): a different one empties person.
void SetPickedDepartment(QLineEdit* department, QLineEdit* person, const QStringList& texts);

// Paints the picture buttons of a movement window on its board, each with
// its tag text ("保存", "离开", ...) as caption, in the fixed-asset colours.
void PaintMovementButtons(ButtonPainter& painter, QWidget* canvas, const QList<QAbstractButton*>& buttons);

// Loads the voucher template (a file name under Reports/ of the program
// directory), sets the parameters the template has, reads its rows on the
// program's connection and shows the print preview (modal). A template
// that cannot be loaded or read is said in a message box; false then.
bool PreviewMovementVoucher(ReportObject& report, const QString& templateFile,
                            const QList<QPair<QString, QString>>& parameters);

// ---------------------------------------------------------------- summary layout

// The controls of the delete and repair windows: the asset's boxes
// (Edit_资产编号, Edit_资产名称, Edit_规格, Edit_使用部门 showing who keeps
// the asset, Edit_入账日期, Edit_过期日期) and the buttons.
struct SummaryControls {
    AssetBoxes asset;
    QAbstractButton* actionButton = nullptr;  // Button_删除 / Button_保存
    QAbstractButton* leaveButton = nullptr;   // Button_离开
    QAbstractButton* helpButton = nullptr;    // Button_帮助 (no action)
    QWidget* canvas = nullptr;                // 画板1
};

// The action button is Button_删除 where the form has one, else Button_保存.
template <class Ui>
SummaryControls SummaryControlsOf(Ui& ui)
{
    SummaryControls c;
    c.asset = AssetBoxesOf(ui);
    c.asset.showsKeeper = true;
    c.asset.tagsGoods = false;
    if constexpr (requires { ui.Button_删除; })
        c.actionButton = ui.Button_删除;
    else
        c.actionButton = ui.Button_保存;
    c.leaveButton = ui.Button_离开;
    c.helpButton = ui.Button_帮助;
    c.canvas = ui.画板1;
    return c;
}

// The base of the delete and repair windows. Creation closes the window
// at once when no asset was handed over, paints the buttons, wires
// Button_离开 and loads the asset (department: a department's or else a
// company's name, its number in the tag).
class AssetSummaryWindow : public WindowBase {
    Q_OBJECT
public:
    QString assetNumber() const { return m_assetNumber; }

protected:
    explicit AssetSummaryWindow(const QString& windowName);

    template <class Ui>
    void setupSummaryForm(Ui& ui)
    {
        setupForm(ui);
        m_controls = SummaryControlsOf(ui);
    }
    void setAssetNumber(const QString& number) { m_assetNumber = number; }

    // A subclass calls it first and returns when isClosed().
    void onCreate() override;

private:
    SummaryControls m_controls;
    QString m_assetNumber;
    ButtonPainter m_buttonPainter;
};
