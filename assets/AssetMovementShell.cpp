/*
 * Shared parts of the asset movement windows. The full-layout base greys the asset boxes and
 * paints and wires its buttons when created. On first activation it fills its combos, sets up the
 * accessory grid and loads the subject. The "附属资产" page reads the accessories only when shown. The
 * summary base closes at once without an asset number and otherwise loads the asset into its
 * boxes. The free helpers put picker results into person and department boxes and preview a
 * voucher.
 */
#include "assets/AssetMovementShell.h"

#include "assets/AssetCardData.h"
#include "assets/AssetForm.h"
#include "assets/AssetItems.h"
#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "core/PrintGrid.h"
#include "masterdata/Pickers.h"
#include "platform/text/Paths.h"

#include <QComboBox>
#include <QPalette>

namespace {

// The boxes the loader fills are grey, the entries white.
const QColor kAssetBoxColor(236, 236, 236);

void greyBox(QWidget* box)
{
    // A combo box shows the colour only in its entry, and the style keeps a
    // combo box's picture under its palette's identity: a palette of its own
    // would leave new pictures behind at every open.
    if (auto* combo = qobject_cast<QComboBox*>(box))
        box = combo->lineEdit();
    // A combo box that is not editable has no line edit, so it stays ungreyed. A null box from a
    // form without that control is skipped, because qobject_cast passes null through.
    if (!box)
        return;
    // Changing only Base on a copy of the widget's own palette keeps its other colours; Base is
    // the background of text entries.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, kAssetBoxColor);
    box->setPalette(palette);
}

}  // namespace

// ---------------------------------------------------------------- helpers

void SetPickedPerson(QLineEdit* person, QLineEdit* department, const QStringList& texts)
{
    // QStringList::value gives an empty string past the end, so a list shorter than four entries
    // empties the missing boxes instead of failing.
    SetBoxValue(person, texts.value(0), texts.value(1));
    if (department)
        SetBoxValue(department, texts.value(2), texts.value(3));
}

void SetPickedDepartment(QLineEdit* department, QLineEdit* person, const QStringList& texts)
{
    // The new number is compared with the department box's current tag. Picking the same
    // department again keeps the person; picking another one empties the person before the
    // department changes.
    const QString code = texts.value(0);
    // The person picked before belongs to the department left.
    if (person && code != ControlTag(department))
        SetBoxValue(person, QString(), QString());
    SetBoxValue(department, code, texts.value(1));
}

void PaintMovementButtons(ButtonPainter& painter, QWidget* canvas, const QList<QAbstractButton*>& buttons)
{
    // Null buttons are skipped, because a form may lack the print or help button. Each caption is
    // the button's "tag" property.
    painter.AttachCanvas(canvas);
    for (QAbstractButton* button : buttons)
        if (button)
            painter.PaintButton(button, button->property("tag").toString(), ButtonColors::Olive());
}

bool PreviewMovementVoucher(ReportObject& report, const QString& templateFile,
                            const QList<QPair<QString, QString>>& parameters)
{
    Runtime& rt = Runtime::instance();
    // A fresh report object makes sure no parameters or rows from an earlier preview carry over.
    report = ReportObject();
    const QString path = ProgramPath(QStringLiteral("Reports/") + templateFile);
    // A load failure returns false with no message shown here.
    if (!LoadReportTemplate(report, path))
        return false;
    for (const auto& [name, value] : parameters)
        report.setParameter(name, value);
    report.setConnection(gConnection);
    // The parameters and connection must be set before process(), which reads the rows. If it
    // fails, the report's own error text is shown.
    if (!report.process()) {
        rt.message(QStringLiteral("报表数据读取失败：") + report.lastError(), MB_ICONWARNING);
        return false;
    }
    report.printPreview(true);
    return true;
}

// ---------------------------------------------------------------- full layout

AssetMovementWindow::AssetMovementWindow(const QString& windowName) : WindowBase(windowName) {}

void AssetMovementWindow::onCreate()
{
    // The recordset is bound before anything can open it, which happens on the first visit to the
    // accessory page.
    m_accessoryRecordset.setActiveConnection(gConnection);
    const MovementControls& c = m_controls;
    const AssetBoxes& a = c.asset;
    // The casts give the initializer list a single element type for boxes of different widget
    // types.
    for (QWidget* box : {static_cast<QWidget*>(a.number), static_cast<QWidget*>(a.name),
                         static_cast<QWidget*>(a.model), static_cast<QWidget*>(a.supplier),
                         static_cast<QWidget*>(a.productionDate), static_cast<QWidget*>(a.warrantyDate),
                         static_cast<QWidget*>(a.unit), static_cast<QWidget*>(a.quantity),
                         static_cast<QWidget*>(a.unitPrice), static_cast<QWidget*>(a.total),
                         static_cast<QWidget*>(a.person), static_cast<QWidget*>(a.department)})
        greyBox(box);
    PaintMovementButtons(m_buttonPainter, c.canvas, {c.actionButton, c.leaveButton, c.printButton});
    if (c.leaveButton)
        connect(c.leaveButton, &QAbstractButton::clicked, this, [this] { close(); });
    if (c.tabs)
        connect(c.tabs, &QTabWidget::currentChanged, this, &AssetMovementWindow::loadMovementAccessories);
}

void AssetMovementWindow::onFirstActivate()
{
    if (m_controls.asset.usage)
        FillComboFromTable(m_controls.asset.usage, QStringLiteral("使用情况"), false);
    if (m_controls.asset.place)
        FillComboFromTable(m_controls.asset.place, QStringLiteral("仓库信息"), false);
    // The grid is set up before the subject is loaded. The page handler also calls this, and
    // m_gridCreated makes the setup run only once, whichever call comes first.
    setUpAccessoryGrid();
    loadMovementSubject();
}

void AssetMovementWindow::onDestroy()
{
    m_accessoryRecordset.close();
}

void AssetMovementWindow::loadMovementSubject()
{
    loadAssetForMovement(m_assetNumber);
}

void AssetMovementWindow::setUpAccessoryGrid()
{
    if (m_gridCreated || !m_controls.accessoryFrame)
        return;
    // The flag is set before setup, so the grid is created at most once even if SetupGrid fails.
    m_gridCreated = true;
    SetupGrid(m_controls.accessoryFrame, m_accessoryGrid, m_controls.accessoryFrame, 0);
    // The card's accessory grid format (hidden numbers, date widths, plain
    // money formats), read-only here.
    SetUpAccessoryGrid(m_accessoryGrid);
    // Clearing the card's edit handlers and setting flexEDNone make the grid read-only in these
    // windows.
    m_accessoryGrid.events().beforeEdit = nullptr;
    m_accessoryGrid.events().afterEdit = nullptr;
    m_accessoryGrid.setExtendLastCol(true);
    m_accessoryGrid.setEditable(flexEDNone);
}

bool AssetMovementWindow::loadAssetForMovement(const QString& number)
{
    const Lookup<AssetRecord> asset = LoadAssetIntoBoxes(m_controls.asset, number);
    if (!asset.isFound())
        return false;
    // The remark is replaced only when the asset was found; otherwise the boxes and remark keep
    // what they held.
    m_controls.remark->setPlainText(asset.value().remark);
    return true;
}

void AssetMovementWindow::loadMovementAccessories(int page)
{
    // The tab is matched by its text, so the order of the pages does not matter.
    if (!m_controls.tabs || m_controls.tabs->tabText(page) != QStringLiteral("附属资产"))
        return;
    setUpAccessoryGrid();
    // Read when first shown; an asset without accessories is asked again.
    if (m_accessoryGrid.rows() > 1)
        return;
    // The asset number is bound as a parameter. On failure the database error is shown and the
    // grid keeps what it had.
    if (!m_accessoryRecordset.open(AccessoryListSql(), {m_assetNumber})) {
        ShowQueryError(gConnection);
        return;
    }
    m_accessoryGrid.setDataSource(m_accessoryRecordset);
    m_accessoryGrid.setRow(0);
}

void AssetMovementWindow::wirePersonPicker(QAbstractButton* button, QLineEdit* person, QLineEdit* department)
{
    // The picker opens with this window as its owner. Its callback captures only the box pointers.
    connect(button, &QAbstractButton::clicked, this, [this, person, department] {
        OpenStaffPicker(
            StaffPickEmployee,
            [person, department](const QStringList& texts) { SetPickedPerson(person, department, texts); }, this);
    });
}

void AssetMovementWindow::wireDepartmentPicker(QAbstractButton* button, QLineEdit* department, QLineEdit* person)
{
    connect(button, &QAbstractButton::clicked, this, [this, department, person] {
        OpenStaffPicker(
            StaffPickOrganisation,
            [department, person](const QStringList& texts) { SetPickedDepartment(department, person, texts); }, this);
    });
}

// ---------------------------------------------------------------- summary layout

AssetSummaryWindow::AssetSummaryWindow(const QString& windowName) : WindowBase(windowName) {}

void AssetSummaryWindow::onCreate()
{
    // Closing here does not stop the subclass's onCreate, which must check isClosed() itself.
    if (m_assetNumber.isEmpty()) {
        close();
        return;
    }
    const SummaryControls& c = m_controls;
    const AssetBoxes& a = c.asset;
    // Only these six boxes are greyed; the action's fields stay white.
    for (QLineEdit* box : {a.number, a.name, a.model, a.department, a.bookingDate, a.warrantyDate})
        greyBox(box);
    PaintMovementButtons(m_buttonPainter, c.canvas, {c.actionButton, c.leaveButton, c.helpButton});
    if (c.leaveButton)
        connect(c.leaveButton, &QAbstractButton::clicked, this, [this] { close(); });
    // An asset that is not there leaves the boxes empty.
    (void)LoadAssetIntoBoxes(a, m_assetNumber);
}
