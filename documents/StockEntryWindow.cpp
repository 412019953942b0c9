#include "documents/StockEntryWindow.h"

#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "core/PrintGrid.h"
#include "documents/EntryHeader.h"
#include "documents/StockEntryData.h"
#include "masterdata/Pickers.h"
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

#include <algorithm>
#include <cmath>

namespace {

using K = DocumentKind;

// The entry windows this shape serves, each under its own name.
const bool kRegistered = [] {
    for (K kind : {K::OtherReceipt, K::OtherIssue, K::Transfer, K::PurchaseReceipt, K::SalesReturn, K::SalesIssue,
                   K::PurchaseReturn, K::ProductionReceipt, K::MaterialIssue, K::GoodsCollection, K::LossReport})
        Runtime::instance().registerWindow(QString::fromUtf8(DocumentKindInfoOf(kind).windowName),
                                           [kind] { return new StockEntryWindow(kind); });
    return true;
}();

bool isOneOf(K kind, std::initializer_list<K> kinds) { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); }

// Kinds whose party is an employee or a partner, chosen from the menu.
bool hasReceiverMenu(K kind) { return isOneOf(kind, {K::OtherIssue, K::SalesReturn, K::SalesIssue, K::PurchaseReturn, K::MaterialIssue}); }
bool hasTargetWarehouse(K kind) { return isOneOf(kind, {K::Transfer, K::GoodsCollection}); }
bool looksUpSource(K kind) { return isOneOf(kind, {K::SalesReturn, K::PurchaseReturn}); }

// The kinds an opener may pre-fill, and where their query is handed over.
QString HandOver::*preloadMember(K kind)
{
    switch (kind) {
    case K::OtherIssue:
        return &HandOver::otherIssuePreloadSql;
    case K::SalesIssue:
        return &HandOver::salesIssuePreloadSql;
    case K::PurchaseReturn:
        return &HandOver::purchaseReturnPreloadSql;
    case K::MaterialIssue:
        return &HandOver::materialIssuePreloadSql;
    default:
        return nullptr;
    }
}

// The numeric columns of a line: shown in their shortest form.
bool isNumberColumn(int col)
{
    return col == LineCol::Quantity || col == LineCol::Price || col == LineCol::Amount || col == LineCol::Stock;
}

}  // namespace

StockEntryWindow::StockEntryWindow(DocumentKind kind)
    : WindowBase(QString::fromUtf8(DocumentKindInfoOf(kind).windowName)), m_kind(kind),
      m_info(DocumentKindInfoOf(kind))
{
    setupForm(ui);
    form()->setObjectName(windowName());
}

void StockEntryWindow::onCreate()
{
    // The window moves stock: it asks for its right whoever opened it. A
    // refused opening takes no number and leaves no pre-fill behind.
    if (!MayEnterDocument(m_kind)) {
        if (QString HandOver::*member = preloadMember(m_kind))
            (Runtime::instance().handOver().*member).clear();
        close();
        return;
    }
    form()->setWindowTitle(QString::fromUtf8(m_info.windowTitle));
    ui.标签7->setText(QString::fromUtf8(m_info.titleLabel));
    ui.Label_仓库->setText(QString::fromUtf8(m_info.warehouseLabel));
    arrangeControls();

    ui.Time_生产日期->setDate(Runtime::instance().today());
    // Without a number the document cannot be stored.
    if (!StartEntryHeader(m_kind, ui.Time_日期, ui.Edit_单号, ui.Edit_经手人,
                          !isOneOf(m_kind, {K::Transfer, K::LossReport})))
        ui.Button_保存->setEnabled(false);

    // A loss report keeps the grid's plain number format.
    SetupDocumentLineGrid(m_grid, ui.外形框1, m_info.style, m_kind != K::LossReport);
    m_grid.events().beforeEdit = [this](int, int col, bool& cancel) { cancel = !AllowLineEdit(m_grid, col); };
    m_grid.events().afterEdit = [this](int row, int col) {
        const bool changed = m_info.style == LineStyle::Issue
                                 ? CheckLineAgainstStock(m_grid, row, col, m_kind != K::LossReport)
                                 : ComputeLineAmount(m_grid, row, col);
        if (changed)
            updateDocumentTotals();
    };
    m_grid.events().afterDataRefresh = [this] { NormaliseBoundGrid(m_grid); };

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
    if (hasReceiverMenu(m_kind)) {
        m_menu = MakeReceiverMenu(form(), ui.Button_选择收货方, m_partyBox,
                                  [this](ReceiverKind kind) { pickParty(kind); });
    }
    if (m_kind == K::PurchaseReceipt)
        connect(ui.Button_选择供应商, &QPushButton::clicked, this, [this] { pickParty(ReceiverKind::Partner); });
    if (looksUpSource(m_kind)) {
        m_lines.setActiveConnection(gConnection);
        connect(ui.Edit_原单号, &QLineEdit::returnPressed, this, [this] { loadOriginalDocLines(); });
    }
    takePreload();
}

void StockEntryWindow::arrangeControls()
{
    // The party box of each kind and its caption.
    struct Party {
        K kind;
        QLineEdit* Ui::StockEntryWindow::*box;
        const char* caption;
    };
    using U = Ui::StockEntryWindow;
    static const Party parties[] = {
        {K::OtherIssue, &U::Edit_收货方, "收货方："},     {K::SalesIssue, &U::Edit_收货方, "客  户："},
        {K::MaterialIssue, &U::Edit_收货方, "领料方："},  {K::SalesReturn, &U::Edit_退货方, "客  户："},
        {K::PurchaseReturn, &U::Edit_供货方, "供应商："}, {K::PurchaseReceipt, &U::Edit_供应商, "供应商："},
    };
    Party party{m_kind, nullptr, ""};
    for (const Party& p : parties)
        if (p.kind == m_kind)
            party = p;
    m_partyBox = party.box ? ui.*party.box : nullptr;
    for (QLineEdit* box : {ui.Edit_收货方, ui.Edit_退货方, ui.Edit_供货方, ui.Edit_供应商})
        box->setVisible(box == m_partyBox);
    ui.Button_选择收货方->setVisible(hasReceiverMenu(m_kind));
    ui.Button_选择供应商->setVisible(m_kind == K::PurchaseReceipt);
    ui.CB_供应商->setVisible(m_kind == K::OtherReceipt);
    ui.CB_收货仓->setVisible(hasTargetWarehouse(m_kind));
    if (m_partyBox)
        ui.Label_对方->setText(QString::fromUtf8(party.caption));
    else if (m_kind == K::OtherReceipt)
        ui.Label_对方->setText(QStringLiteral("供应商："));
    else if (hasTargetWarehouse(m_kind))
        ui.Label_对方->setText(QStringLiteral("收货仓："));
    ui.Label_对方->setVisible(m_partyBox || m_kind == K::OtherReceipt || hasTargetWarehouse(m_kind));

    // The field beside the party: the method, the source document or the
    // production date.
    QWidget* extra = nullptr;
    if (isOneOf(m_kind, {K::OtherReceipt, K::OtherIssue})) {
        extra = ui.CB_方式;
        ui.Label_附加->setText(QStringLiteral("方  式："));
    } else if (looksUpSource(m_kind)) {
        extra = ui.Edit_原单号;
        ui.Label_附加->setText(QStringLiteral("原单号："));
    } else if (m_kind == K::ProductionReceipt) {
        extra = ui.Time_生产日期;
        ui.Label_附加->setText(QStringLiteral("生产日期："));
    }
    for (QWidget* w : std::initializer_list<QWidget*>{ui.CB_方式, ui.Edit_原单号, ui.Time_生产日期})
        w->setVisible(w == extra);
    ui.Label_附加->setVisible(extra != nullptr);

    const bool invoice = isOneOf(m_kind, {K::OtherReceipt, K::PurchaseReceipt});
    ui.Label_发票号->setVisible(invoice);
    ui.Edit_发票号->setVisible(invoice);
    if (!invoice)
        ui.Edit_备注->resize(ui.Edit_单号->geometry().right() - ui.Edit_备注->x() + 1, ui.Edit_备注->height());
    else
        ui.Edit_备注->resize(100, ui.Edit_备注->height());

    for (QWidget* w : std::initializer_list<QWidget*>{ui.Label_现金付款, ui.Edit_现金付款, ui.Label_记账, ui.Edit_记账})
        w->setVisible(hasCash());
    if (m_kind == K::ProductionReceipt)
        ui.Label_单号->setText(QStringLiteral("单 据 号："));
    ui.Edit_单号->setReadOnly(true);
}

bool StockEntryWindow::hasCash() const { return !hasTargetWarehouse(m_kind); }

void StockEntryWindow::takePreload()
{
    QString HandOver::*member = preloadMember(m_kind);
    if (!member)
        return;
    // The query pre-fills this opening only.
    m_preloadSql = handOver().*member;
    (Runtime::instance().handOver().*member).clear();
    if (m_preloadSql.isEmpty())
        return;
    m_lines.setActiveConnection(gConnection);
    if (m_lines.open(m_preloadSql, handOver().preloadValues))
        showLines(m_lines);
}

void StockEntryWindow::onFirstActivate()
{
    FillGrantedWarehouses(ui.CB_仓库);
    if (m_kind == K::OtherIssue)
        FillComboFromTable(ui.CB_方式, OperationMethodsSql(), true, {0});
    if (m_kind == K::OtherReceipt) {
        FillComboFromTable(ui.CB_供应商, PartnerChoicesSql(), true);
        FillComboFromTable(ui.CB_方式, OperationMethodsSql(), true, {1});
    }
    if (hasTargetWarehouse(m_kind))
        FillComboFromTable(ui.CB_收货仓, QStringLiteral("仓库信息"), false);
}

void StockEntryWindow::onDestroy()
{
    m_preloadSql.clear();
    m_lines.close();
}

QString StockEntryWindow::statusPane(int index) const
{
    return index >= 0 && index < m_panes.size() ? m_panes[index]->text() : QString();
}

void StockEntryWindow::updateDocumentTotals()
{
    const LineTotals totals = SumDocumentLines(m_grid);
    if (hasCash())
        ui.Edit_记账->setText(LineNumberText(totals.amount - LineTextNumber(ui.Edit_现金付款->text())));
    m_panes[1]->setText(QuantityTotalText(totals));
    m_panes[2]->setText(AmountTotalText(totals));
}

void StockEntryWindow::cashChanged()
{
    const LineTotals totals = SumDocumentLines(m_grid);
    const double cash = LineTextNumber(ui.Edit_现金付款->text());
    if (cash < -1e-7 || std::fabs(totals.amount) <= 1e-7) {
        if (ui.Edit_现金付款->text() == u"0")
            return;
        ui.Edit_现金付款->setText(QStringLiteral("0"));  // runs this handler again
        return;
    }
    ui.Edit_记账->setText(LineNumberText(totals.amount - cash));
}

void StockEntryWindow::addGoods()
{
    const PickRule rule = PickRuleOf(m_kind);
    AddGoodsToDocument(this, NoWarehouseMessage(m_kind), ChosenComboCode(ui.CB_仓库), [this, rule](const QStringList& texts) {
        AppendPickedGoods(m_grid, rule, texts);
        updateDocumentTotals();
    });
}

void StockEntryWindow::deleteLine()
{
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
    if (!m_partyBox)
        return;
    m_partyCode = texts.value(0);
    m_partyKind = kind;
    m_partyBox->setText(texts.value(1));
}

void StockEntryWindow::loadOriginalDocLines()
{
    const QString number = ui.Edit_原单号->text();
    bool ok = true;
    const std::optional<SourceDocumentHeader> header = LoadSourceDocumentHeader(gConnection, number, &ok);
    if (!ok) {
        ShowQueryError(gConnection);
        return;
    }
    if (header) {
        if (header->partyKind != ReceiverKind::Unset)
            takeParty({header->partyCode, header->partyName}, header->partyKind);
        bool isNumber = false;
        const qint64 warehouse = header->warehouse.toLongLong(&isNumber);
        if (isNumber)
            SelectComboItemByData(ui.CB_仓库, warehouse);
    }
    // Each look-up replaces the lines; an unknown number leaves none.
    m_lines.close();
    if (!header) {
        ResetDocumentLineGrid(m_grid, m_info.style, true);
        updateDocumentTotals();
        return;
    }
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
    ResetDocumentLineGrid(m_grid, m_info.style, m_kind != K::LossReport);
    for (const QVariantList& values : lines.rows()) {
        const int row = m_grid.rows();
        m_grid.setRows(row + 1);
        for (int col = 0; col < m_grid.cols() && col < values.size(); ++col) {
            QString text = VariantToText(values[col]);
            if (isNumberColumn(col) && !text.isEmpty())
                text = LineNumberText(LineTextNumber(text));
            m_grid.setTextMatrix(row, col, text);
        }
    }
    NormaliseBoundGrid(m_grid);
    RenumberGridRows(m_grid);
    updateDocumentTotals();
}

void StockEntryWindow::print()
{
    switch (m_kind) {
    case K::OtherReceipt:
    case K::OtherIssue:
        PrintGrid(m_grid, ui.CB_方式->currentText(), QString(), false, true);
        return;
    case K::LossReport:
        PrintGrid(m_grid, QStringLiteral("报损单"), QString(), false, true);
        return;
    case K::PurchaseReceipt:
    case K::SalesReturn: {
        const bool purchase = m_kind == K::PurchaseReceipt;
        const ReportFileParameters parameters = {
            purchase ? QStringLiteral("收　货　单") : QStringLiteral("销售退货单"), ui.Edit_单号->text(),
            ui.Time_日期->date().toString(QStringLiteral("yyyy-MM-dd")), m_partyBox->text(),
            gCurrentUser.Company.name};
        PrintReportFile(m_grid, ProgramPath(purchase ? QStringLiteral("Reports/cg.grf") : QStringLiteral("Reports/XT.grf")),
                        parameters, true);
        return;
    }
    default:
        PrintGrid(m_grid, ui.标签7->text(), QString(), false, true);
        return;
    }
}

DocumentDraft StockEntryWindow::draft() const
{
    DocumentDraft d;
    d.kind = m_kind;
    d.number = ui.Edit_单号->text();
    d.warehouse = ChosenComboCode(ui.CB_仓库);
    d.targetWarehouse = hasTargetWarehouse(m_kind) ? ChosenComboCode(ui.CB_收货仓) : QStringLiteral("-1");
    if (m_kind == K::OtherReceipt) {
        d.party = ChosenComboCode(ui.CB_供应商);
        d.partyKind = ReceiverKind::Partner;
    } else if (m_partyBox) {
        d.party = m_partyCode;
        d.partyKind = m_kind == K::PurchaseReceipt ? ReceiverKind::Partner : m_partyKind;
    }
    d.operationKey = isOneOf(m_kind, {K::OtherReceipt, K::OtherIssue}) ? ChosenComboCode(ui.CB_方式) : QStringLiteral("-1");
    if (isOneOf(m_kind, {K::OtherReceipt, K::OtherIssue}))
        d.operationName = ui.CB_方式->currentText();
    d.remark = ui.Edit_备注->text();
    d.date = ui.Time_日期->date();
    if (m_kind == K::ProductionReceipt)
        d.productionDate = ui.Time_生产日期->date();
    if (hasCash()) {
        d.cash = ui.Edit_现金付款->text();
        d.account = ui.Edit_记账->text();
    }
    if (isOneOf(m_kind, {K::OtherReceipt, K::PurchaseReceipt}))
        d.invoice = ui.Edit_发票号->text();
    if (looksUpSource(m_kind))
        d.original = ui.Edit_原单号->text();
    const int note = LineNoteColumn(m_info.style);
    for (int row = 1; row < m_grid.rows(); ++row) {
        DocumentLine line;
        line.goods = m_grid.textMatrix(row, LineCol::Code);
        line.name = m_grid.textMatrix(row, LineCol::Name);
        line.quantity = m_grid.textMatrix(row, LineCol::Quantity);
        line.price = m_grid.textMatrix(row, LineCol::Price);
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
    return MayDiscardLines(m_grid.rows() > 1);
}
