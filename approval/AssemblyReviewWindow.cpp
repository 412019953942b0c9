/*
 * Shows a stored assembly document for review, with its header, a materials grid and a products
 * grid, all read-only, and offers approve and reject. The document number comes from the
 * ApprovalHandOver. Approving sends no corrections. A committed approval closes the window, and a
 * document that waits for no one any more disables both buttons through settle().
 */
#include "approval/AssemblyReviewWindow.h"

#include "approval/Approval.h"
#include "approval/ApprovalHandOver.h"
#include "approval/ReviewData.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "documents/DocumentLines.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

WB_REGISTER_WINDOW(AssemblyReviewWindow);

AssemblyReviewWindow::AssemblyReviewWindow() : WindowBase(QStringLiteral("AssemblyReviewWindow"))
{
    setupForm(ui);
}

void AssemblyReviewWindow::onCreate()
{
    m_number = handOver<ApprovalHandOver>().documentNumber;
    form()->setWindowTitle(QStringLiteral("物品装拆"));
    ui.状态条1->addWidget(new QLabel(QStringLiteral("统计"), ui.状态条1));

    // Nothing checks that the document exists: a missing one shows empty;
    // a look-up that failed is said.
    const Lookup<ReviewHeader> header = LoadReviewHeader(gConnection, DocumentKind::Assembly, m_number);
    if (header.isFailed())
        ShowQueryError(header.words());
    if (header.isFound()) {
        const ReviewHeader& h = header.value();
        ui.Edit_经手人->setText(h.handler);
        ui.Edit_单号->setText(h.number);
        ui.Edit_备注->setText(h.remark);
        if (h.date.isValid())
            ui.Time_日期->setDate(h.date);
        // The combo holds only the document's own warehouse: its name is shown and its code kept
        // as the item data.
        ui.CB_仓库->addItem(h.warehouseName, h.warehouse);
        ui.CB_仓库->setCurrentIndex(0);
    }
    // Approving writes nothing of the header: nothing typed there would be kept.
    ui.Edit_备注->setReadOnly(true);
    ui.Time_日期->setReadOnly(true);
    bind(m_materials, m_materialLines, ui.外形框3, false);
    bind(m_products, m_productLines, ui.外形框4, true);

    // Closes on a stored approval; otherwise a settled document only disables the buttons, so the
    // window stays open showing the outcome.
    connect(ui.Button_审核, &QPushButton::clicked, this, [this] {
        bool settled = false;
        if (ApproveReviewedDocument(DocumentKind::Assembly, m_number, {}, &settled))
            close();
        else if (settled)
            settle();
    });
    connect(ui.Button_拒批, &QPushButton::clicked, this, [this] {
        bool settled = false;
        // The returned answer is not needed here; only settled decides whether the buttons close.
        RejectDocument(m_number, &settled);
        if (settled)
            settle();
    });
}

void AssemblyReviewWindow::settle()
{
    // The document waits for no one any more: neither button applies.
    ui.Button_审核->setEnabled(false);
    ui.Button_拒批->setEnabled(false);
}

void AssemblyReviewWindow::bind(GridObject& grid, RecordsetObject& lines, QWidget* placeholder, bool products)
{
    SetupGrid(placeholder, grid, placeholder, 0);
    grid.setExtendLastCol(true);
    grid.setEditable(flexEDNone);
    // Each grid formats itself when its lines arrive.
    grid.events().afterDataRefresh = [&grid] {
        NormaliseBoundGrid(grid);
        SetMoneyColumnFormat(grid, 2, true);
    };
    lines.setActiveConnection(gConnection);
    // If the lines cannot be opened, the grid gets no data source and stays empty.
    if (OpenReviewLines(lines, DocumentKind::Assembly, m_number, QString(),
                        products ? ReviewLinePart::Products : ReviewLinePart::Materials))
        grid.setDataSource(lines);
}

void AssemblyReviewWindow::onDestroy()
{
    // Both recordsets are closed when the window is destroyed.
    m_materialLines.close();
    m_productLines.close();
}
