#include "documents/RequisitionEntryWindow.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/WriteResult.h"
#include "documents/DocumentLines.h"
#include "documents/EntryHeader.h"
#include "documents/RequisitionData.h"
#include "masterdata/GoodsForm.h"
#include "masterdata/Pickers.h"

#include <QLabel>

WB_REGISTER_WINDOW(RequisitionEntryWindow);

namespace {
void showFailure(const QString& message, const QString& error)
{
    Runtime::instance().message(error.isEmpty() ? message : message + QStringLiteral("\r\n") + error);
}
}  // namespace

RequisitionEntryWindow::RequisitionEntryWindow() : WindowBase(QStringLiteral("RequisitionEntryWindow"))
{
    setupForm(ui);
}

void RequisitionEntryWindow::onCreate()
{
    if (!StartEntryHeader(DocumentKind::Requisition, ui.Time_日期, ui.Edit_单号, ui.Edit_经手人))
        ui.Button_保存->setEnabled(false);
    SetupDocumentLineGrid(m_grid, ui.外形框1, LineStyle::Requisition);
    // Only the quantity and the note are typed; the price stays as picked.
    m_grid.events().beforeEdit = [this](int, int col, bool& cancel) {
        const QString header = m_grid.textMatrix(0, col);
        cancel = header != QStringLiteral("数量") && header != QStringLiteral("摘要");
    };
    // A quantity taken holds the figure the save stores; a text that is
    // none is left for the save to refuse.
    m_grid.events().validateEdit = [](int, int col, QString& text, bool&) {
        if (col == LineCol::Quantity)
            text = StoredFigureOf(text, gConnection.dialect());
    };

    // The applicant is the user until the staff picker names another.
    m_applicant = gCurrentUser.Employee.code;
    ui.Edit_申请人->setText(gCurrentUser.Employee.name);

    for (const char* pane : {"统计", "数量:", "金额:"})
        ui.状态条1->addWidget(new QLabel(QString::fromUtf8(pane), ui.状态条1));
    // The form keeps its print button where the other entry windows have
    // theirs, but these documents are not printed.
    ui.Button_打印->setEnabled(false);

    connect(ui.Button_选择人员, &QPushButton::clicked, this, [this] { chooseApplicant(); });
    connect(ui.Button_添加, &QPushButton::clicked, this, [this] { addGoods(); });
    connect(ui.Button_删除, &QPushButton::clicked, this, [this] { DeleteCurrentLine(m_grid); });
    connect(ui.Button_保存, &QPushButton::clicked, this, [this] { SubmitRequisition(); });
}

bool RequisitionEntryWindow::onMayClose()
{
    return MayDiscardLines(m_grid.rows() > 1);
}

void RequisitionEntryWindow::chooseApplicant()
{
    // Not modal: the routine is called only while this window is open.
    OpenStaffPicker(StaffPickEmployee, [this](const QStringList& texts) { TakePickedApplicant(texts); }, this);
}

void RequisitionEntryWindow::TakePickedApplicant(const QStringList& texts)
{
    m_applicant = texts.value(0);
    ui.Edit_申请人->setText(texts.value(1));
}

void RequisitionEntryWindow::addGoods()
{
    AddGoodsToDocument(this, QString(), QStringLiteral("-1"), [this](const QStringList& texts) {
        AppendPickedGoods(m_grid, PickRuleOf(DocumentKind::Requisition), texts);
    });
}

void RequisitionEntryWindow::SubmitRequisition()
{
    Runtime& rt = Runtime::instance();
    RequisitionHeader header;
    header.number = ui.Edit_单号->text().trimmed();
    header.handler = gCurrentUser.Employee.code.trimmed();
    header.applicant = m_applicant.trimmed();
    header.remark = ui.Edit_备注->text();
    header.date = ui.Time_日期->date();
    if (header.number.isEmpty() || header.handler.isEmpty() || header.applicant.isEmpty() || m_grid.rows() < 2) {
        rt.message(QStringLiteral("请完整填写申领单据信息！"));
        return;
    }

    // The lines up to the first one without a name; quantities and prices
    // are numbers or empty, checked before anything is stored.
    std::vector<RequisitionLine> lines;
    for (int row = 1; row < m_grid.rows(); ++row) {
        RequisitionLine line;
        line.name = m_grid.textMatrix(row, LineCol::Name).trimmed();
        if (line.name.isEmpty())
            break;
        line.goods = m_grid.textMatrix(row, LineCol::Code);
        line.note = m_grid.textMatrix(row, LineCol::RequisitionNote);
        const auto quantity =
            ReadNumberField(m_grid.textMatrix(row, LineCol::Quantity), QStringLiteral("第%1行的数量").arg(row));
        if (!quantity)
            return;
        const auto price =
            ReadNumberField(m_grid.textMatrix(row, LineCol::Price), QStringLiteral("第%1行的单价").arg(row));
        if (!price)
            return;
        line.quantity = *quantity;
        line.price = *price;
        lines.push_back(line);
    }

    if (rt.message(QStringLiteral("请确认本次申领物品是否正确,继续请点击是。"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    const Lookup<QString> now = GetServerTime();
    if (now.valueOr(QString()).isEmpty()) {
        showFailure(QStringLiteral("保存库单信息出错！"), now.words());
        return;
    }
    header.savedAt = QDateTime::fromString(now.value(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    const WriteResult result = InsertRequisition(gConnection, header, lines);
    if (!result.stored) {
        ShowWriteResult(result);
        return;
    }
    SaveLastDocDate(header.date.startOfDay());
    ShowWriteResult(result);
    close();
}
