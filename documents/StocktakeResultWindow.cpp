/*
 * Shows the gains and losses worked out from a count that the stocktaking window hands over, and
 * saves them as one stocktake document. onCreate computes the result rows and fills the grid
 * through showRows. save checks the right and the count's completeness, draws a document number
 * once, asks for confirmation, stamps the server time and writes. A refused write may return fresh
 * rows, which replace the shown ones. The count's two callbacks tell the caller about a drawn
 * number and a saved result.
 */
#include "documents/StocktakeResultWindow.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/GridSetup.h"
#include "core/PrintGrid.h"
#include "documents/DocumentKinds.h"

WB_REGISTER_WINDOW(StocktakeResultWindow);

namespace {
const QString kIncomplete = QStringLiteral("出错啦，单据信息不全，请重试或者管理员联系！");
}  // namespace

// Without a count the warehouse and company are empty, so save stops at its completeness check.
StocktakeResultWindow::StocktakeResultWindow() : StocktakeResultWindow(StocktakeCount{}) {}

StocktakeResultWindow::StocktakeResultWindow(StocktakeCount count)
    : WindowBase(QStringLiteral("StocktakeResultWindow")), m_count(std::move(count))
{
    setupForm(ui);
}

void StocktakeResultWindow::onCreate()
{
    m_painter.AttachCanvas(ui.画板);
    for (QPushButton* b : {ui.Button_保存, ui.Button_取消, ui.Button_打印})
        m_painter.PaintButton(b);
    SetupEditGrid(m_grid, ui.外形框1);
    m_grid.setEditable(flexEDNone);
    // The columns come from StocktakeResultHeaders while showRows fills cells by position, so the
    // header order must match the order of the cells array.
    const QStringList headers = StocktakeResultHeaders();
    m_grid.setFormatString(headers.join(QLatin1Char('|')));

    m_rows = ComputeStocktakeResult(m_count.rows);
    showRows();
    // Goods numbers and batches are codes, left-aligned even when digits.
    for (const QString& code : {QStringLiteral("编号"), QStringLiteral("发票号")})
        m_grid.setColAlignment(m_grid.colByHeader(code), flexAlignLeftCenter);
    m_grid.autoSize(0, m_grid.cols() - 1);

    connect(ui.Button_保存, &QPushButton::clicked, this, &StocktakeResultWindow::save);
    connect(ui.Button_打印, &QPushButton::clicked, this, &StocktakeResultWindow::print);
    connect(ui.Button_取消, &QPushButton::clicked, this, [this] { close(); });
}

void StocktakeResultWindow::showRows()
{
    // Keeping only the header row lets a second call, after a refused save, replace the rows
    // instead of adding to them.
    m_grid.setRows(1);
    for (const StocktakeResultRow& r : m_rows) {
        const int row = m_grid.rows();
        m_grid.setRows(row + 1);
        const QString cells[] = {r.goods, r.name, r.spec, r.unit, r.price, r.amount, r.batch, r.difference, r.note};
        for (int c = 0; c < int(std::size(cells)); ++c)
            m_grid.setTextMatrix(row, c, cells[c]);
    }
}

void StocktakeResultWindow::save()
{
    Runtime& rt = Runtime::instance();
    // The right may have been taken away since the stocktake opened.
    if (!MayEnterDocument(DocumentKind::Stocktake))
        return;
    if (gCurrentUser.Employee.code.isEmpty() || m_count.warehouse.isEmpty() || m_count.company.isEmpty() ||
        m_rows.empty()) {
        rt.message(kIncomplete);
        return;
    }
    // The number is drawn once and kept through failed or declined saves,
    // so that retrying does not use up the series.
    if (m_count.number.isEmpty()) {
        const Lookup<QString> number = DrawDocumentNumber(DocumentKind::Stocktake, rt.today());
        if (!number.isFound() || number.value().isEmpty()) {
            rt.message(kIncomplete + QStringLiteral("\n") + number.words());
            return;
        }
        m_count.number = number.value();
        // The caller keeps the drawn number and passes it back on the next opening, so a retry in
        // a new result window reuses it too.
        if (m_count.numberDrawn)
            m_count.numberDrawn(m_count.number);
    }
    if (rt.message(QStringLiteral("请确认本次盘点是否正确,继续请点击是。"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const Lookup<QString> now = GetServerTime();
    // A failed time lookup yields an empty text, which parses to an invalid time and stops the
    // save.
    const QDateTime time = QDateTime::fromString(now.valueOr(QString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid()) {
        rt.message(kIncomplete + QStringLiteral("\n") + now.words());
        return;
    }
    const StocktakeDocument document{m_count.number, gCurrentUser.Employee.code, m_count.company, m_count.warehouse,
                                     rt.today(), time, m_rows, m_count.rows, m_count.parked};
    const StocktakeSaveResult result = SaveStocktakeDocument(gConnection, document);
    if (!result.stored) {
        // The stock moved since the differences were worked out: the ones
        // it gives now are shown, for the next 保存 to confirm.
        if (result.current) {
            m_rows = *result.current;
            showRows();
        }
        ShowWriteResult(result);
        return;
    }
    WriteSystemLog(QStringLiteral("保存盘点") + m_count.number);
    // An empty number tells the caller the drawn number is used, so the next count draws a fresh
    // one; saved marks the caller's listing as saved.
    if (m_count.numberDrawn)
        m_count.numberDrawn(QString());
    if (m_count.saved)
        m_count.saved();
    ShowWriteResult(result);
    close();
}

void StocktakeResultWindow::print()
{
    PrintGrid(m_grid, QStringLiteral("库存盘点总汇表"), QStringLiteral("盘点仓库:") + m_count.warehouse, false, true);
}
