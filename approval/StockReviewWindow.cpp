/*
 * Shows a stored stock document for review and approval. A window for each qualifying kind is
 * registered at start-up from the document-kind table. onCreate reads the handed-over number, lays
 * out the controls from the kind's row, and loads the header once. It then decides once whether
 * the lines may be corrected, and fills the header, lines and warehouses. Corrections change only
 * the grid and the header boxes; correction() gathers them into a ReviewCorrection, which
 * approve() checks and then passes to ApproveReviewedDocument as a callback. When approval or
 * rejection reports the document settled, settle() disables what no longer applies, and a
 * successful approval closes the window.
 */
#include "approval/StockReviewWindow.h"

#include "approval/Approval.h"
#include "approval/ApprovalHandOver.h"
#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "core/PrintGrid.h"
#include "core/Settings.h"
#include "documents/DocumentLines.h"
#include "documents/EntryHeader.h"
#include "masterdata/Pickers.h"
#include "platform/text/Paths.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

namespace {

using K = DocumentKind;

// The review grid's columns: no row number, the goods number first.
namespace Col {
// Quantity, Price and Amount feed the totals and the line amounts; columns 0 to 3 of a new line
// are copied from the first four picked texts in takePicked.
inline constexpr int Code = 0;
inline constexpr int Name = 1;
inline constexpr int Quantity = 4;
inline constexpr int Price = 5;
inline constexpr int Amount = 6;
inline constexpr int Batch = 7;        // issue layout
// Column 7 has two meanings: a sale's batch or a receipt's note. correction() and takePicked
// choose by kind, so both constants must keep pointing at the same column.
inline constexpr int ReceiptNote = 7;  // receipt and purchase layouts
inline constexpr int IssueNote = 8;
}  // namespace Col

// Runs once during static initialisation. Each kind that uses the stock entry window and has a
// non-empty review window name gets a factory building a window for that kind, with the kind
// captured by value; the bool only forces the lambda to run.
const bool kRegistered = [] {
    for (const DocumentKindInfo& info : DocumentKindTable())
        if (UsesStockEntryWindow(info) && *info.review.windowName) {
            const K kind = info.kind;
            Runtime::instance().registerWindow(QString::fromUtf8(info.review.windowName),
                                               [kind] { return new StockReviewWindow(kind); });
        }
    return true;
}();

// The kinds whose waiting step may let its approvers correct the lines.
bool isEditingKind(K kind) { return *DocumentKindInfoOf(kind).review.editToken != 0; }

// Splits the picker's text at index 8; only a sale's new line uses the second piece, as its note.
const QString kExtraSeparator = QStringLiteral("{$分隔符}");

}  // namespace

// The window name and m_info come from the same table row, so the name matches the one kRegistered
// registered for this kind.
StockReviewWindow::StockReviewWindow(DocumentKind kind)
    : WindowBase(QString::fromUtf8(DocumentKindInfoOf(kind).review.windowName)), m_kind(kind),
      m_info(DocumentKindInfoOf(kind))
{
    setupForm(ui);
    form()->setObjectName(windowName());
}

void StockReviewWindow::onCreate()
{
    // Read once at creation: openReviewWindow sets the number just before openWindow, and the
    // window never reads it again.
    m_number = handOver<ApprovalHandOver>().documentNumber;
    form()->setWindowTitle(QString::fromUtf8(m_info.windowTitle));
    ui.标签7->setText(QString::fromUtf8(m_info.titleLabel));
    ui.Label_仓库->setText(QString::fromUtf8(m_info.warehouseLabel));
    // Must run before fillHeader, which writes into the m_partyBox chosen here.
    arrangeControls();

    // Pane order is fixed: updateTotals writes panes 1 and 2, and statusPane reads them by index.
    for (const char* text : {"统计", "数量:", "金额:"}) {
        auto* pane = new QLabel(QString::fromUtf8(text), ui.状态条1);
        pane->setMinimumWidth(120);
        ui.状态条1->addWidget(pane);
        m_panes << pane;
    }

    // Nothing checks that the document exists: a missing one shows empty.
    // A look-up that failed is said, and leaves the document read-only.
    const Lookup<ReviewHeader> header = LoadReviewHeader(gConnection, m_kind, m_number);
    if (header.isFailed())
        ShowQueryError(header.words());
    m_headerFound = header.isFound();
    m_header = header.valueOr(ReviewHeader());

    // The step the document waits at decides, once, whether it may be
    // corrected; a document no longer waiting never may.
    const QString token = EditTokenOf(m_kind);
    // Only kinds with an edit token and an existing document ask the flow; m_loadedFlow keeps the
    // flow as loaded and travels in correction(). Example: the token is in the flow but the state
    // is not Unprocessed, so the document stays read-only.
    if (!token.isEmpty() && m_headerFound) {
        const Lookup<bool> stepMayEdit = FlowContainsToken(gConnection, m_number, token, &m_loadedFlow);
        if (stepMayEdit.isFailed())
            ShowQueryError(stepMayEdit.words());
        m_editable = stepMayEdit.valueOr(false) && m_header.state == int(DocumentState::Unprocessed);
    }
    // Order matters: bindLines passes m_header.warehouse to OpenReviewLines, and fillWarehouses
    // places the header's warehouse ahead of the granted ones.
    fillHeader();
    bindLines();
    fillWarehouses();

    // A purchase receipt loses 审核 and 拒批 in any state but Unprocessed; a sales issue loses 审核, 添加
    // and 删除 only when Processed.
    if (m_kind == K::PurchaseReceipt && m_header.state != int(DocumentState::Unprocessed)) {
        ui.Button_审核->setEnabled(false);
        ui.Button_拒批->setEnabled(false);
    }
    if (m_kind == K::SalesIssue && m_header.state == int(DocumentState::Processed)) {
        ui.Button_审核->setEnabled(false);
        ui.Button_添加->setEnabled(false);
        ui.Button_删除->setEnabled(false);
    }
    // Nothing of a processed or rejected purchase or sale can be saved any more.
    if (isEditingKind(m_kind) && m_header.state != int(DocumentState::Unprocessed))
        closeToChanges();
    // Also needed when closeToChanges was skipped: with m_editable false, the remark and date
    // become read-only for every kind.
    lockUnsavedHeader();

    connect(ui.Button_打印, &QPushButton::clicked, this, [this] { print(); });
    // A view-only window has no approve or reject handler; its 保存, captioned 确定, only closes.
    if (viewOnly()) {
        connect(ui.Button_保存, &QPushButton::clicked, this, [this] { close(); });
    } else {
        // Kinds that approve on save route 保存 (captioned 审核 by arrangeControls) to approve().
        QPushButton* approveButton = m_info.review.approvesOnSave ? ui.Button_保存 : ui.Button_审核;
        connect(approveButton, &QPushButton::clicked, this, [this] { approve(); });
        connect(ui.Button_拒批, &QPushButton::clicked, this, [this] { reject(); });
    }
    // Connected only for editing kinds; addGoods and deleteLine still return early once m_editable
    // is false.
    if (isEditingKind(m_kind)) {
        connect(ui.Button_添加, &QPushButton::clicked, this, [this] { addGoods(); });
        connect(ui.Button_删除, &QPushButton::clicked, this, [this] { deleteLine(); });
    }
    if (isEditingKind(m_kind) && m_info.party == PartyChoice::SupplierPicker)
        connect(ui.Button_选择供应商, &QPushButton::clicked, this, [this] { pickParty(ReceiverKind::Partner); });
    if (isEditingKind(m_kind) && m_info.party == PartyChoice::Receiver) {
        m_menu = MakeReceiverMenu(form(), ui.Button_选择收货方, m_partyBox,
                                  [this](ReceiverKind kind) { pickParty(kind); });
        // activated fires only on user choice, so the programmatic selections in fillWarehouses
        // leave m_warehouse at the header's value until the user picks.
        connect(ui.CB_仓库, qOverload<int>(&QComboBox::activated), this,
                [this](int index) { m_warehouse = ui.CB_仓库->itemData(index).toString(); });
    }
}

void StockReviewWindow::arrangeControls()
{
    // The second header row: the control beside Label_对方 (the party, or
    // the receiving warehouse) and the field beside Label_附加.
    const char* sideName = m_info.review.partyBox;
    // An empty partyBox name means no side control: every listed box is hidden and Label_对方 is
    // cleared and hidden.
    QWidget* side = *sideName ? form()->findChild<QWidget*>(QString::fromUtf8(sideName)) : nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{ui.CB_供应商, ui.CB_收货仓, ui.Edit_收货人, ui.Edit_供应商, ui.Edit_退货方,
                                                      ui.Edit_收货方, ui.Edit_供货方, ui.Edit_领料方})
        w->setVisible(w == side);
    ui.Label_对方->setText(side ? QString::fromUtf8(m_info.partyLabel) : QString());
    ui.Label_对方->setVisible(side != nullptr);
    ui.Label_附加->clear();
    SetHeaderExtra(m_info, ui.Label_附加, ui.CB_方式, ui.Edit_原单号, ui.Time_生产日期);
    // Null when the side control is a combo box (CB_供应商, CB_收货仓) or absent; later code checks
    // m_partyBox before most uses.
    m_partyBox = qobject_cast<QLineEdit*>(side);
    const bool editing = isEditingKind(m_kind);
    ui.Button_选择供应商->setVisible(editing && m_info.party == PartyChoice::SupplierPicker);
    ui.Button_选择收货方->setVisible(editing && m_info.party == PartyChoice::Receiver);

    // Only receipts carry a document-wide invoice; elsewhere the remark takes the row.
    const bool invoice = m_info.invoice;
    ui.Label_发票号->setVisible(invoice);
    ui.Edit_发票号->setVisible(invoice);
    // Example: with an invoice, the remark ends 12 px left of the invoice label; without one, it
    // ends at the number box's right edge. The +1 is needed because QRect::right() is x + width -
    // 1.
    const int remarkRight = invoice ? ui.Label_发票号->x() - 12 : ui.Edit_单号->geometry().right();
    ui.Edit_备注->resize(remarkRight - ui.Edit_备注->x() + 1, ui.Edit_备注->height());
    if (*m_info.numberLabel)
        ui.Label_单号->setText(QString::fromUtf8(m_info.numberLabel));

    // The cash boxes carry the amounts on account; they are never shown.
    for (QWidget* w : std::initializer_list<QWidget*>{ui.Label_现金付款, ui.Edit_现金付款, ui.Label_记账, ui.Edit_记账})
        w->setVisible(false);

    ui.Button_添加->setVisible(editing);
    ui.Button_删除->setVisible(editing);
    // A view-only window closes with 确定; one kind approves with 保存, captioned 审核.
    const bool onSave = viewOnly() || m_info.review.approvesOnSave;
    ui.Button_审核->setVisible(!onSave);
    ui.Button_拒批->setVisible(!viewOnly());
    ui.Button_保存->setVisible(onSave);
    ui.Button_保存->setText(viewOnly() ? QStringLiteral("确定") : QStringLiteral("审核"));

    // fillWarehouses may disable this later for a purchase receipt with no granted warehouses, and
    // closeToChanges does for editing kinds.
    ui.CB_仓库->setEnabled(m_info.review.warehouseEnabled);
    ui.CB_方式->setEnabled(false);
    ui.CB_供应商->setEnabled(false);
    ui.CB_收货仓->setEnabled(false);
    ui.Time_日期->setEnabled(m_info.review.dateEnabled);
}

void StockReviewWindow::fillHeader()
{
    const ReviewHeader& h = m_header;
    ui.Edit_经手人->setText(h.handler);
    ui.Edit_单号->setText(h.number);
    ui.Edit_备注->setText(h.remark);
    if (h.date.isValid())
        ui.Time_日期->setDate(h.date);
    m_warehouse = h.warehouse;
    const bool editing = isEditingKind(m_kind);
    // Editing kinds get their warehouse list from fillWarehouses instead, so adding it here would
    // duplicate it.
    if (!editing && m_headerFound) {
        ui.CB_仓库->addItem(h.warehouseName, h.warehouse);
        ui.CB_仓库->setCurrentIndex(0);
    }
    // Only a transfer (out and in) names a receiving warehouse.
    if (m_info.effect == StockEffect::OutAndIn && m_headerFound) {
        ui.CB_收货仓->addItem(h.targetWarehouseName, h.targetWarehouse);
        ui.CB_收货仓->setCurrentIndex(0);
    }
    if (m_info.party == PartyChoice::SupplierList) {
        ui.CB_供应商->addItem(h.supplier);
        ui.CB_供应商->setCurrentIndex(0);
    }
    if (m_info.extra == HeaderExtra::Method) {
        ui.CB_方式->addItem(h.method);
        ui.CB_方式->setCurrentIndex(0);
    }
    if (m_info.invoice)
        ui.Edit_发票号->setText(h.invoice);
    if (m_info.extra == HeaderExtra::SourceDocument)
        ui.Edit_原单号->setText(h.original);
    // Assumes the kind's partyBox names a QLineEdit; otherwise m_partyBox is null here.
    if (editing && m_info.party == PartyChoice::SupplierPicker) {
        m_partyCode = h.supplierCode;
        m_partyBox->setText(h.supplier);
    } else if (editing && m_info.party == PartyChoice::Receiver) {
        // An employee named as receiver comes before the partner.
        const bool employee = !h.applicantCode.isEmpty();
        m_receiverKind = employee ? ReceiverKind::Employee : ReceiverKind::Partner;
        m_partyCode = employee ? h.applicantCode : h.partnerCode;
        m_partyBox->setText(employee ? h.applicant : h.partner);
    } else if (m_partyBox) {
        m_partyBox->setText(h.party);
    }
    if (m_partyBox)
        m_partyBox->setCursorPosition(0);  // a long name shows its beginning
    if (editing)
        ui.Edit_现金付款->setText(h.cash);
}

void StockReviewWindow::fillWarehouses()
{
    // A sale lists the document's warehouse first, then the granted ones, and ends with index 0
    // when the document was found or -1 (nothing chosen) otherwise.
    if (m_kind == K::SalesIssue) {
        // The document's warehouse stays chosen until the user picks another.
        if (m_headerFound)
            ui.CB_仓库->addItem(m_header.warehouseName, m_header.warehouse);
        ui.CB_仓库->setCurrentIndex(ui.CB_仓库->count() - 1);
        FillGrantedWarehouses(ui.CB_仓库);
        ui.CB_仓库->setCurrentIndex(m_headerFound ? 0 : -1);
        return;
    }
    if (m_kind != K::PurchaseReceipt)
        return;
    FillGrantedWarehouses(ui.CB_仓库);
    // With no granted warehouse, the document's own is shown alone and locked, so the combo is
    // never empty.
    if (ui.CB_仓库->count() == 0) {
        ui.CB_仓库->addItem(m_header.warehouseName, CodeToItemData(m_header.warehouse));
        ui.CB_仓库->setEnabled(false);
    }
    // A document's warehouse the user may not see leaves none chosen.
    bool isNumber = false;
    // A non-numeric or empty code skips selection.
    const qint64 warehouse = m_header.warehouse.toLongLong(&isNumber);
    if (isNumber)
        SelectComboItemByData(ui.CB_仓库, warehouse);
}

QString StockReviewWindow::chosenWarehouse() const
{
    // Example: a sale whose header was not found and whose combo the user never used returns "-1".
    if (m_kind == K::SalesIssue)
        return m_warehouse.isEmpty() ? QStringLiteral("-1") : m_warehouse;
    if (m_kind == K::PurchaseReceipt)
        return ChosenComboCode(ui.CB_仓库);
    return m_warehouse;
}

void StockReviewWindow::bindLines()
{
    SetupGrid(ui.外形框1, m_grid, ui.外形框1, 0);
    m_grid.setExtendLastCol(true);
    // Edits are possible only when the step allows corrections; beforeEdit checks again per cell.
    m_grid.setEditable(m_editable ? flexEDKbdMouse : flexEDNone);
    m_grid.events().afterDataRefresh = [this] { linesRefreshed(); };
    m_grid.events().beforeEdit = [this](int, int col, bool& cancel) { beforeEdit(col, cancel); };
    m_grid.events().validateEdit = [this](int row, int col, QString& text, bool& cancel) {
        // An entry AcceptLineFigure refuses is cancelled, so a price must be at least zero.
        cancel = !AcceptLineFigure(m_grid, row, col, text, {Col::Name, Col::Quantity, Col::Price, PriceRule::AtLeastZero});
    };
    m_grid.events().afterEdit = [this](int row, int col) { afterEdit(row, col); };
    m_lines.setActiveConnection(gConnection);
    // A query that fails leaves the grid with its header row only.
    if (OpenReviewLines(m_lines, m_kind, m_number, m_header.warehouse))
        m_grid.setDataSource(m_lines);
    // Corrections change the grid's own rows, never the recordset.
    if (m_editable)
        m_grid.clearDataSource();
}

void StockReviewWindow::linesRefreshed()
{
    const QString hidden = QString::fromUtf8(m_info.review.hiddenColumn);
    for (int c = 0; c < m_grid.cols(); ++c) {
        const QString header = m_grid.textMatrix(0, c);
        // Columns are matched by header text, not position; purchase receipts also hide 商品编号 and
        // 标记.
        if (header == hidden || (m_kind == K::PurchaseReceipt && (header == u"商品编号" || header == u"标记")))
            m_grid.setColHidden(c, true);
    }
    NormaliseBoundGrid(m_grid);
    if (m_info.review.moneyFormat)
        SetMoneyColumnFormat(m_grid, 2, true);
    // A view-only window shows no totals.
    if (!viewOnly())
        updateTotals();
}

void StockReviewWindow::updateTotals()
{
    // A transfer has no booked amount, so only the status panes change for it.
    const LineTotals totals = SumDocumentLines(m_grid, Col::Quantity, Col::Amount);
    if (m_info.effect != StockEffect::OutAndIn)
        ui.Edit_记账->setText(BookedAmountText(totals, ui.Edit_现金付款->text()));
    m_panes[1]->setText(QuantityTotalText(totals));
    m_panes[2]->setText(AmountTotalText(totals));
}

QString StockReviewWindow::statusPane(int index) const
{
    // An index outside the panes gives empty text rather than failing.
    return index >= 0 && index < m_panes.size() ? m_panes[index]->text() : QString();
}

void StockReviewWindow::beforeEdit(int col, bool& cancel) const
{
    // Both the window-wide flag and the per-column rule must allow the edit.
    cancel = !m_editable || !AllowLineEdit(m_grid, col);
}

void StockReviewWindow::afterEdit(int row, int col)
{
    // Only quantity and price feed the amount; editing another column just refreshes the totals.
    if (col == Col::Quantity || col == Col::Price)
        m_grid.setTextMatrix(row, Col::Amount,
                             LineAmountText(m_grid.figureText(row, Col::Price), m_grid.figureText(row, Col::Quantity)));
    updateTotals();
}

void StockReviewWindow::addGoods()
{
    if (!m_editable)
        return;
    // The sales picker offers the stock batches of the chosen warehouse; the
    // purchase picker the whole catalogue at its prices.
    const bool sales = m_kind == K::SalesIssue;
    // Only sales pass a no-warehouse message; the picker gets the chosen warehouse, possibly "-1"
    // for a sale.
    AddGoodsToDocument(this, sales ? NoWarehouseMessage(K::SalesIssue) : QString(), chosenWarehouse(),
                       [this](const QStringList& texts) { takePicked(texts); });
}

void StockReviewWindow::takePicked(const QStringList& texts)
{
    const bool sales = m_kind == K::SalesIssue;
    // Picked texts by index: 0 code, 4 price, 6 batch, 7 quantity, 8 extras.
    const QString code = texts.value(0);
    const QString price = texts.value(4);
    const QString batch = texts.value(6);
    const QString quantity = texts.value(7);
    // The same goods (and for a sale the same batch) merge into the existing line. Example: a line
    // with 3 and a pick of 2 become 5, repriced at the picked price. An empty picked quantity on a
    // match changes nothing.
    for (int row = 1; row < m_grid.rows(); ++row) {
        if (m_grid.textMatrix(row, Col::Code).trimmed() != code ||
            (sales && m_grid.textMatrix(row, Col::Batch) != batch))
            continue;
        if (quantity.isEmpty())
            return;
        const Decimal total = LineFigure(m_grid.figureText(row, Col::Quantity)) + LineFigure(quantity);
        m_grid.setTextMatrix(row, Col::Quantity, total.toText());
        m_grid.setTextMatrix(row, Col::Amount, LineAmountText(price, m_grid.figureText(row, Col::Quantity)));
        updateTotals();
        return;
    }
    // No match found: a new line is appended after the last one.
    const int row = m_grid.rows();
    m_grid.setRows(row + 1);
    for (int c = 0; c < 4; ++c)
        m_grid.setTextMatrix(row, c, texts.value(c));
    m_grid.setTextMatrix(row, Col::Quantity, quantity);
    m_grid.setTextMatrix(row, Col::Price, price);
    if (sales) {
        m_grid.setTextMatrix(row, Col::Batch, batch);
        const QStringList extra = texts.value(8).split(kExtraSeparator);
        // Fewer than two pieces leave the note empty.
        if (extra.size() >= 2)
            m_grid.setTextMatrix(row, Col::IssueNote, extra[1]);
    }
    // Without a quantity, the amount stays empty and the totals are not redone.
    if (!quantity.isEmpty()) {
        m_grid.setTextMatrix(row, Col::Amount, LineAmountText(price, quantity));
        updateTotals();
    }
}

void StockReviewWindow::deleteLine()
{
    const int row = m_grid.row();
    // Row 0 is the header row, so only rows 1 to rows-1 can be deleted.
    if (!m_editable || row < 1 || row >= m_grid.rows())
        return;
    if (m_kind == K::SalesIssue &&
        Runtime::instance().message(QStringLiteral("是否要删除选中的项目"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_grid.removeItem(row);
    updateTotals();
}

void StockReviewWindow::pickParty(ReceiverKind kind)
{
    // The receiver's kind goes with the pick: a picker closed without a
    // choice leaves the receiver as it was.
    auto take = [this, kind](const QStringList& texts) {
        // A form without a party box ignores the pick.
        if (!m_partyBox)
            return;
        m_partyCode = texts.value(0);
        m_partyBox->setText(texts.value(1));
        m_partyBox->setCursorPosition(0);
        // Only a sale records the receiver's kind, which correction() uses to route the code.
        if (m_kind == K::SalesIssue)
            m_receiverKind = kind;
    };
    if (kind == ReceiverKind::Employee)
        OpenStaffPicker(StaffPickEmployee, take, this);
    else
        OpenPartnerPicker(take, this);
}

void StockReviewWindow::print()
{
    // No report file: the grid prints as it stands under the window's title label.
    if (!*m_info.reportFile) {
        PrintGrid(m_grid, ui.标签7->text(), QString(), false, true);
        return;
    }
    const ReportFileParameters parameters = {
        QString::fromUtf8(m_info.reportTitle), ui.Edit_单号->text(),
        ui.Time_日期->date().toString(QStringLiteral("yyyy-MM-dd")), m_partyBox->text(), gCurrentUser.Company.name};
    PrintReportFile(m_grid, ProgramPath(QString::fromUtf8(m_info.reportFile)), parameters, true);
}

ReviewCorrection StockReviewWindow::correction() const
{
    ReviewCorrection c;
    c.kind = m_kind;
    c.number = m_number;
    c.loadedFlow = m_loadedFlow;
    c.warehouse = chosenWarehouse();
    // For a sale, the code goes to applicant when the receiver is an employee and to supplier
    // otherwise, including when the kind is unset.
    if (m_kind == K::SalesIssue) {
        (m_receiverKind == ReceiverKind::Employee ? c.applicant : c.supplier) = m_partyCode;
    } else {
        c.supplier = m_partyCode;
        // The header's invoice, unchanged, because Edit_发票号 is always read-only.
        c.invoice = m_header.invoice;
    }
    c.remark = ui.Edit_备注->text();
    c.cash = ui.Edit_现金付款->text();
    // A sale's note sits in column 8, and a receipt's in column 7.
    const int note = m_kind == K::SalesIssue ? Col::IssueNote : Col::ReceiptNote;
    // Every line shown goes to the check: one without a name is refused
    // there, not dropped with the lines after it.
    for (int row = 1; row < m_grid.rows(); ++row) {
        ReviewLine line;
        line.name = m_grid.textMatrix(row, Col::Name);
        line.goods = m_grid.textMatrix(row, Col::Code);
        line.quantity = m_grid.figureText(row, Col::Quantity);
        line.price = m_grid.figureText(row, Col::Price);
        line.note = m_grid.textMatrix(row, note);
        if (m_kind == K::SalesIssue)
            line.batch = m_grid.textMatrix(row, Col::Batch);
        c.lines.push_back(line);
    }
    return c;
}

void StockReviewWindow::lockUnsavedHeader()
{
    // Only a correction writes the remark (and remembers a sale's date); no
    // review writes the invoice. What would be dropped is not typed at all.
    ui.Edit_备注->setReadOnly(!m_editable);
    ui.Time_日期->setReadOnly(!m_editable);
    // The invoice is never saved by a review, so it never takes typing.
    ui.Edit_发票号->setReadOnly(true);
}

void StockReviewWindow::closeToChanges()
{
    // Clearing the flag also makes beforeEdit, addGoods and deleteLine refuse.
    m_editable = false;
    m_grid.setEditable(flexEDNone);
    lockUnsavedHeader();
    for (QWidget* w : std::initializer_list<QWidget*>{ui.Button_添加, ui.Button_删除, ui.Button_选择供应商,
                                                      ui.Button_选择收货方})
        w->setEnabled(false);
    if (isEditingKind(m_kind))
        ui.CB_仓库->setEnabled(false);
}

void StockReviewWindow::settle()
{
    closeToChanges();
    for (QPushButton* b : {ui.Button_审核, ui.Button_拒批})
        b->setEnabled(false);
    // Kinds that approve on save use 保存 as their 审核, so it must go too.
    if (m_info.review.approvesOnSave)
        ui.Button_保存->setEnabled(false);  // its 审核
}

void StockReviewWindow::approve()
{
    // A document no longer waiting cannot be approved through an editing kind, even if the button
    // was left enabled.
    if (isEditingKind(m_kind) && m_header.state != int(DocumentState::Unprocessed))
        return;
    ReviewCorrections corrections;
    if (m_editable) {
        // Checked before the transaction, so that no message waits on a lock.
        const ReviewCorrection c = correction();
        const QString refusal = CheckReviewCorrection(c, gConnection.dialect());
        if (!refusal.isEmpty()) {
            Runtime::instance().message(refusal);
            return;
        }
        // The write runs later, inside the approval, with the connection ApproveReviewedDocument
        // supplies; a non-editable review passes no corrections.
        corrections = [c](ConnectionObject& connection) { return WriteReviewCorrection(connection, c); };
    }
    // Taken before the approval call; it is saved only after a successful approval of a corrected
    // sale.
    const QDate date = ui.Time_日期->date();
    bool settled = false;
    // On failure the window stays open; settled reports that the document no longer waits, and
    // only then are its actions disabled.
    if (!ApproveReviewedDocument(m_kind, m_number, corrections, &settled)) {
        if (settled)
            settle();
        return;
    }
    if (m_editable && m_kind == K::SalesIssue)
        SaveLastDocDate(date.startOfDay());
    close();
}

void StockReviewWindow::reject()
{
    // The window stays open on the document; what no longer applies closes.
    bool settled = false;
    // The result is not used; only settled decides what is disabled.
    RejectDocument(m_number, &settled);
    if (settled)
        settle();
}

void StockReviewWindow::onDestroy()
{
    // Releases the lines recordset opened in bindLines.
    m_lines.close();
}
