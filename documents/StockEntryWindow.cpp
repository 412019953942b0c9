/*
 * One window class serves every document kind whose table entry uses the stock-entry shape. A
 * static initializer registers one factory per kind under that kind's window name. The kind's
 * table entry then decides which header controls show, the line style, the money format, the party
 * choice, the cash fields and the printing. onCreate checks the right, lays out the header, draws
 * the number and wires the grid. onFirstActivate fills the combos. Lines come from the goods
 * picker, a source document or handed-over documents, and draft() gathers everything for
 * RunDocumentSave.
 */
#include "documents/StockEntryWindow.h"

#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/PrintGrid.h"
#include "documents/DocumentHandOver.h"
#include "documents/EntryHeader.h"
#include "documents/StockEntryData.h"
#include "masterdata/Pickers.h"
#include "platform/data/MoneyColumns.h"
#include "platform/text/Paths.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>

namespace {

using K = DocumentKind;

// The entry windows this shape serves, each under its own name.
const bool kRegistered = [] {
    // Runs once while the translation unit is initialised. The bool only exists to make the lambda
    // run.
    for (const DocumentKindInfo& info : DocumentKindTable())
        if (UsesStockEntryWindow(info)) {
            // The kind is captured by value, so each registered factory builds a window of its own
            // kind.
            const K kind = info.kind;
            Runtime::instance().registerWindow(QString::fromUtf8(info.windowName),
                                               [kind] { return new StockEntryWindow(kind); });
        }
    return true;
}();

// The numeric columns of a line.
bool isNumberColumn(int col)
{
    // Only these columns go through Decimal when stored rows are copied in showLines.
    return col == LineCol::Quantity || col == LineCol::Price || col == LineCol::Amount || col == LineCol::Stock;
}

}  // namespace

StockEntryWindow::StockEntryWindow(DocumentKind kind)
    : WindowBase(QString::fromUtf8(DocumentKindInfoOf(kind).windowName)), m_kind(kind),
      m_info(DocumentKindInfoOf(kind))
{
    setupForm(ui);
    // Each kind's form gets its own object name, the same name it was registered under.
    form()->setObjectName(windowName());
}

void StockEntryWindow::onCreate()
{
    // The window moves stock: it asks for its right whoever opened it. A
    // refused opening takes no number and leaves no pre-fill behind.
    if (!MayEnterDocument(m_kind)) {
        takePreloadDocuments();
        close();
        return;
    }
    // All captions come from the kind's table entry, so one form serves every kind.
    form()->setWindowTitle(QString::fromUtf8(m_info.windowTitle));
    ui.标签7->setText(QString::fromUtf8(m_info.titleLabel));
    ui.Label_仓库->setText(QString::fromUtf8(m_info.warehouseLabel));
    arrangeControls();

    // The production date starts at today; it is shown only for kinds whose extra field is the
    // production date.
    ui.Time_生产日期->setDate(Runtime::instance().today());
    // Without a number the document cannot be stored.
    if (!StartEntryHeader(m_kind, ui.Time_日期, ui.Edit_单号, ui.Edit_经手人, m_info.remembersDate))
        ui.Button_保存->setEnabled(false);

    // A loss report keeps the grid's plain number format.
    SetupDocumentLineGrid(m_grid, ui.外形框1, m_info.style, m_info.moneyFormat);
    // AllowLineEdit decides which columns take typing. A figure that AcceptLineFigure refuses
    // cancels the edit.
    m_grid.events().beforeEdit = [this](int, int col, bool& cancel) { cancel = !AllowLineEdit(m_grid, col); };
    m_grid.events().validateEdit = [this](int row, int col, QString& text, bool& cancel) {
        cancel = !AcceptLineFigure(m_grid, row, col, text);
    };
    // Issue lines are checked against the stock column, other styles recompute their amount.
    // Totals are refreshed only when the helper reports a change.
    m_grid.events().afterEdit = [this](int row, int col) {
        const bool changed = m_info.style == LineStyle::Issue
                                 ? CheckLineAgainstStock(m_grid, row, col, m_info.moneyFormat)
                                 : ComputeLineAmount(m_grid, row, col);
        if (changed)
            updateDocumentTotals();
    };
    m_grid.events().afterDataRefresh = [this] { NormaliseBoundGrid(m_grid); };

    // m_panes keeps the three labels in this order. updateDocumentTotals writes to entries 1 and
    // 2, so they must exist before any lines arrive.
    for (const char* text : {"统计", "数量:", "金额:"}) {
        auto* pane = new QLabel(QString::fromUtf8(text), ui.状态条1);
        pane->setMinimumWidth(120);
        ui.状态条1->addWidget(pane);
        m_panes << pane;
    }


    connect(ui.Button_添加, &QPushButton::clicked, this, [this] { addGoods(); });
    connect(ui.Button_删除, &QPushButton::clicked, this, [this] { deleteLine(); });
    connect(ui.Button_打印, &QPushButton::clicked, this, [this] { print(); });
    connect(ui.Button_保存, &QPushButton::clicked, this, [this] { save(); });
    connect(ui.Edit_现金付款, &QLineEdit::textChanged, this, [this] { cashChanged(); });
    // m_partyBox was set by arrangeControls above, so layout must come before this wiring.
    if (m_info.party == PartyChoice::Receiver) {
        m_menu = MakeReceiverMenu(form(), ui.Button_选择收货方, m_partyBox,
                                  [this](ReceiverKind kind) { pickParty(kind); });
    }
    if (m_info.party == PartyChoice::SupplierPicker)
        connect(ui.Button_选择供应商, &QPushButton::clicked, this, [this] { pickParty(ReceiverKind::Partner); });
    // Only kinds that read a source document give m_lines a connection here; typing the number and
    // pressing Enter loads its lines.
    if (m_info.extra == HeaderExtra::SourceDocument) {
        m_lines.setActiveConnection(gConnection);
        connect(ui.Edit_原单号, &QLineEdit::returnPressed, this, [this] { loadOriginalDocLines(); });
    }
    // Comes last because showLines resets the grid and writes the status panes, both set up above.
    takePreload();
}

void StockEntryWindow::arrangeControls()
{
    // The control beside Label_对方 (the party, or the receiving warehouse)
    // and its caption.
    QWidget* side = *m_info.partyBox ? form()->findChild<QWidget*>(QString::fromUtf8(m_info.partyBox)) : nullptr;
    m_partyBox = qobject_cast<QLineEdit*>(side);
    // At most one of the six controls is visible: the one named for the kind.
    for (QWidget* w : std::initializer_list<QWidget*>{ui.CB_供应商, ui.CB_收货仓, ui.Edit_收货方, ui.Edit_退货方,
                                                      ui.Edit_供货方, ui.Edit_供应商})
        w->setVisible(w == side);
    ui.Button_选择收货方->setVisible(m_info.party == PartyChoice::Receiver);
    ui.Button_选择供应商->setVisible(m_info.party == PartyChoice::SupplierPicker);
    if (side)
        ui.Label_对方->setText(QString::fromUtf8(m_info.partyLabel));
    ui.Label_对方->setVisible(side != nullptr);

    // The field beside the party: the method, the source document or the
    // production date.
    SetHeaderExtra(m_info, ui.Label_附加, ui.CB_方式, ui.Edit_原单号, ui.Time_生产日期);

    ui.Label_发票号->setVisible(m_info.invoice);
    ui.Edit_发票号->setVisible(m_info.invoice);
    // Without an invoice field, the remark stretches to the right edge of the number box. With
    // one, it is 100 pixels wide to leave room for the invoice.
    if (!m_info.invoice)
        ui.Edit_备注->resize(ui.Edit_单号->geometry().right() - ui.Edit_备注->x() + 1, ui.Edit_备注->height());
    else
        ui.Edit_备注->resize(100, ui.Edit_备注->height());

    for (QWidget* w : std::initializer_list<QWidget*>{ui.Label_现金付款, ui.Edit_现金付款, ui.Label_记账, ui.Edit_记账})
        w->setVisible(hasCash());
    // An empty numberLabel keeps the form's own caption.
    if (*m_info.numberLabel)
        ui.Label_单号->setText(QString::fromUtf8(m_info.numberLabel));
    // The number is drawn by StartEntryHeader and is never typed.
    ui.Edit_单号->setReadOnly(true);
}

// The cash fields exist on every kind except OutAndIn. arrangeControls, updateDocumentTotals and
// draft rely on this.
bool StockEntryWindow::hasCash() const { return m_info.effect != StockEffect::OutAndIn; }

QStringList StockEntryWindow::takePreloadDocuments()
{
    // The documents pre-fill this opening only.
    DocumentHandOver& handed = Runtime::instance().handOver<DocumentHandOver>();
    // Numbers handed over for another kind stay untouched for that kind's window. Clearing them
    // makes a hand-over fill only one opening.
    if (!m_info.takesPreload || handed.preloadKind != KindCode(m_kind))
        return {};
    const QStringList numbers = handed.preloadDocuments;
    handed.preloadDocuments.clear();
    handed.preloadKind = 0;
    return numbers;
}

void StockEntryWindow::takePreload()
{
    const QStringList numbers = takePreloadDocuments();
    if (numbers.isEmpty())
        return;
    // Set here because only source-document kinds set the connection in onCreate. When the open
    // returns false the grid keeps its empty set-up.
    m_lines.setActiveConnection(gConnection);
    if (OpenPreloadLines(m_lines, numbers))
        showLines(m_lines);
}

void StockEntryWindow::onFirstActivate()
{
    // Filled on first activation, not at creation.
    FillGrantedWarehouses(ui.CB_仓库);
    if (m_info.party == PartyChoice::SupplierList)
        FillComboFromTable(ui.CB_供应商, PartnerChoicesSql(), true);
    // The receipt methods are those of direction 1, the issue methods of 0.
    if (m_info.extra == HeaderExtra::Method)
        FillComboFromTable(ui.CB_方式, OperationMethodsSql(), true, {m_info.effect == StockEffect::In ? 1 : 0});
    if (m_info.effect == StockEffect::OutAndIn)
        FillComboFromTable(ui.CB_收货仓, QStringLiteral("仓库信息"), false);
}

void StockEntryWindow::onDestroy()
{
    // Releases the record set that holds the loaded lines.
    m_lines.close();
}

QString StockEntryWindow::statusPane(int index) const
{
    // An index outside the panes yields an empty text.
    return index >= 0 && index < m_panes.size() ? m_panes[index]->text() : QString();
}

void StockEntryWindow::updateDocumentTotals()
{
    const LineTotals totals = SumDocumentLines(m_grid);
    // The booked amount follows the totals only where cash fields exist.
    if (hasCash())
        ui.Edit_记账->setText(BookedAmountText(totals, ui.Edit_现金付款->text()));
    m_panes[1]->setText(QuantityTotalText(totals));
    m_panes[2]->setText(AmountTotalText(totals));
}

void StockEntryWindow::cashChanged()
{
    const LineTotals totals = SumDocumentLines(m_grid);
    // Cash below 0, or on a document of no amount, as the column keeps them.
    if (LineFigure(ui.Edit_现金付款->text()).isNegative() || MoneyAsStored(totals.amount).isZero()) {
        // Writing "0" raises textChanged again. This check ends that second run; for example,
        // typing -5 becomes 0, the handler reruns, sees "0" and returns.
        if (ui.Edit_现金付款->text() == u"0")
            return;
        ui.Edit_现金付款->setText(QStringLiteral("0"));  // runs this handler again
        return;
    }
    ui.Edit_记账->setText(BookedAmountText(totals, ui.Edit_现金付款->text()));
}

void StockEntryWindow::addGoods()
{
    const PickRule rule = PickRuleOf(m_kind);
    // Each pick is appended under the kind's pick rule, and the totals are refreshed after every
    // pick.
    AddGoodsToDocument(this, NoWarehouseMessage(m_kind), ChosenComboCode(ui.CB_仓库), [this, rule](const QStringList& texts) {
        AppendPickedGoods(m_grid, rule, texts);
        updateDocumentTotals();
    });
}

void StockEntryWindow::deleteLine()
{
    // Totals change only when a line was really removed.
    if (DeleteCurrentLine(m_grid))
        updateDocumentTotals();
}

void StockEntryWindow::pickParty(ReceiverKind kind)
{
    // The kind goes with the pick: a picker closed without a choice leaves
    // the party as it was.
    auto take = [this, kind](const QStringList& texts) { takeParty(texts, kind); };
    if (kind == ReceiverKind::Employee)
        OpenStaffPicker(StaffPickEmployee, take, this);
    else
        OpenPartnerPicker(take, this);
}

void StockEntryWindow::takeParty(const QStringList& texts, ReceiverKind kind)
{
    // Kinds without a party box ignore picks. Otherwise the code and kind are kept together,
    // because draft() stores the code rather than the shown name.
    if (!m_partyBox)
        return;
    m_partyCode = texts.value(0);
    m_partyKind = kind;
    m_partyBox->setText(texts.value(1));
}

void StockEntryWindow::loadOriginalDocLines()
{
    const QString number = ui.Edit_原单号->text();
    // A failed look-up shows its error and leaves grid and header untouched.
    const Lookup<SourceDocumentHeader> header = LoadSourceDocumentHeader(gConnection, number);
    if (header.isFailed()) {
        ShowQueryError(header.words());
        return;
    }
    if (header.isFound()) {
        const SourceDocumentHeader& found = header.value();
        if (found.partyKind != ReceiverKind::Unset)
            takeParty({found.partyCode, found.partyName}, found.partyKind);
        // The warehouse is selected only when the stored 仓库编号 parses as an integer. It is chosen
        // before the lines open, so the stock subquery reads the source document's warehouse.
        bool isNumber = false;
        const qint64 warehouse = found.warehouse.toLongLong(&isNumber);
        if (isNumber)
            SelectComboItemByData(ui.CB_仓库, warehouse);
    }
    // Each look-up replaces the lines; an unknown number leaves none.
    m_lines.close();
    // An unknown number leaves an empty grid with zero totals.
    if (header.isNone()) {
        ResetDocumentLineGrid(m_grid, m_info.style, true);
        updateDocumentTotals();
        return;
    }
    // Stock is counted for the current user's company.
    if (!OpenSourceDocumentLines(m_lines, m_info.style, number, ChosenComboCode(ui.CB_仓库), gCurrentUser.Company.code)) {
        ShowQueryError(gConnection);
        return;
    }
    showLines(m_lines);
}

void StockEntryWindow::showLines(RecordsetObject& lines)
{
    // The rows are copied into the window's own layout, so they are edited,
    // deleted and saved like picked lines.
    ResetDocumentLineGrid(m_grid, m_info.style, m_info.moneyFormat);
    for (const QVariantList& values : lines.rows()) {
        const int row = m_grid.rows();
        m_grid.setRows(row + 1);
        for (int col = 0; col < m_grid.cols() && col < values.size(); ++col) {
            // Figures whole, as they were stored.
            const std::optional<Decimal> figure =
                isNumberColumn(col) ? Decimal::fromVariant(values[col]) : std::optional<Decimal>();
            // A number column whose value is not a figure falls back to the variant's text.
            m_grid.setTextMatrix(row, col, figure ? figure->toText() : VariantToText(values[col]));
        }
    }
    NormaliseBoundGrid(m_grid);
    // Replaces the constant 行号 of 1 with the real row numbers.
    RenumberGridRows(m_grid);
    updateDocumentTotals();
}

void StockEntryWindow::print()
{
    // A non-empty report file prints through the report, with title, number, date, party and
    // company as its parameters.
    if (*m_info.reportFile) {
        const ReportFileParameters parameters = {
            QString::fromUtf8(m_info.reportTitle), ui.Edit_单号->text(),
            ui.Time_日期->date().toString(QStringLiteral("yyyy-MM-dd")), m_partyBox->text(),
            gCurrentUser.Company.name};
        PrintReportFile(m_grid, ProgramPath(QString::fromUtf8(m_info.reportFile)), parameters, true);
        return;
    }
    // A document of an operation prints under the operation's name.
    const bool method = m_info.extra == HeaderExtra::Method;
    // Otherwise the grid itself is printed under the title.
    PrintGrid(m_grid, method ? ui.CB_方式->currentText() : ui.标签7->text(), QString(), false, true);
}

DocumentDraft StockEntryWindow::draft() const
{
    DocumentDraft d;
    d.kind = m_kind;
    d.number = ui.Edit_单号->text();
    d.warehouse = ChosenComboCode(ui.CB_仓库);
    const bool twoWarehouses = m_info.effect == StockEffect::OutAndIn;
    // "-1" stands for an unused warehouse or operation, as it does in ChosenWarehouse.
    d.targetWarehouse = twoWarehouses ? ChosenComboCode(ui.CB_收货仓) : QStringLiteral("-1");
    // A supplier list takes the combo's code. A supplier picker always yields a partner, and a
    // receiver keeps the kind it was picked as.
    if (m_info.party == PartyChoice::SupplierList) {
        d.party = ChosenComboCode(ui.CB_供应商);
        d.partyKind = ReceiverKind::Partner;
    } else if (m_partyBox) {
        d.party = m_partyCode;
        d.partyKind = m_info.party == PartyChoice::SupplierPicker ? ReceiverKind::Partner : m_partyKind;
    }
    const bool method = m_info.extra == HeaderExtra::Method;
    d.operationKey = method ? ChosenComboCode(ui.CB_方式) : QStringLiteral("-1");
    if (method)
        d.operationName = ui.CB_方式->currentText();
    d.remark = ui.Edit_备注->text();
    d.date = ui.Time_日期->date();
    if (m_info.extra == HeaderExtra::ProductionDate)
        d.productionDate = ui.Time_生产日期->date();
    if (hasCash()) {
        d.cash = ui.Edit_现金付款->text();
        d.account = ui.Edit_记账->text();
    }
    if (m_info.invoice)
        d.invoice = ui.Edit_发票号->text();
    if (m_info.extra == HeaderExtra::SourceDocument)
        d.original = ui.Edit_原单号->text();
    // Row 0 is the header. Every later row is taken, and the note column depends on the style.
    const int note = LineNoteColumn(m_info.style);
    for (int row = 1; row < m_grid.rows(); ++row) {
        DocumentLine line;
        line.goods = m_grid.textMatrix(row, LineCol::Code);
        line.name = m_grid.textMatrix(row, LineCol::Name);
        line.quantity = m_grid.figureText(row, LineCol::Quantity);
        line.price = m_grid.figureText(row, LineCol::Price);
        if (m_info.style == LineStyle::Issue)
            line.batch = m_grid.textMatrix(row, LineCol::Batch);
        line.note = m_grid.textMatrix(row, note);
        d.lines.push_back(line);
    }
    return d;
}

void StockEntryWindow::save()
{
    // The right may have been taken away since the window opened.
    if (MayEnterDocument(m_kind) && RunDocumentSave(draft()))
        close();
}

bool StockEntryWindow::onMayClose()
{
    // A close asks first once any line exists below the header row.
    return MayDiscardLines(m_grid.rows() > 1);
}
