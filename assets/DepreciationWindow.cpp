#include "assets/DepreciationWindow.h"

#include "assets/AssetForm.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/PrintGrid.h"
#include "masterdata/Pickers.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Paths.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>

#include <algorithm>

WB_REGISTER_WINDOW(DepreciationWindow);

namespace {
const QString kStandardLayout = QStringLiteral("\\Reports\\Zhejiu.grf");
const QString kSavedLayout = QStringLiteral("\\Reports\\Zhejiu2.grf");
const QString kExportFile = QStringLiteral("\\固定资产折旧表细表.xls");
}  // namespace

DepreciationWindow::DepreciationWindow() : WindowBase(QStringLiteral("DepreciationWindow"))
{
    setupForm(ui);
}

void DepreciationWindow::onCreate()
{
    const QDate today = Runtime::instance().today();
    for (QDateEdit* start : {ui.Time_登记日期开始, ui.Time_入账日期开始})
        start->setDate(QDate(today.year(), today.month(), 1));
    for (QDateEdit* end : {ui.Time_登记日期结束, ui.Time_入账日期结束})
        end->setDate(today);
    ui.状态条1->addWidget(new QLabel(QStringLiteral("统计"), ui.状态条1));

    m_painter.AttachCanvas(ui.画板);
    for (QPushButton* b : {ui.Cbutton_查询, ui.Cbutton_设置可视列, ui.Cbutton_打印, ui.Cbutton_导出, ui.Cbutton_帮助})
        m_painter.PaintButton(b);

    connect(ui.Cbutton_查询, &QPushButton::clicked, this, &DepreciationWindow::RunDepreciationQuery);
    connect(ui.Cbutton_设置可视列, &QPushButton::clicked, this, &DepreciationWindow::SaveDepreciationLayout);
    connect(ui.Cbutton_打印, &QPushButton::clicked, this, [this] {
        if (sayNoTemplate())
            return;
        m_report.printPreview(false);
    });
    connect(ui.Cbutton_导出, &QPushButton::clicked, this, &DepreciationWindow::exportList);
    connect(ui.Button_选择部门, &QPushButton::clicked, this, [this] {
        OpenTreePicker(TreePickOrganisation, false, [this](const QStringList& t) { TakePickedDepartments(t); }, this);
    });
    connect(ui.Button_选择类别, &QPushButton::clicked, this, [this] {
        OpenTreePicker(TreePickAssetCategories, false, [this](const QStringList& t) { TakePickedCategories(t); },
                       this);
    });
    // 帮助 has no action.

    ShowDepreciationReport();
    form()->installEventFilter(this);
    layoutControls();
}

void DepreciationWindow::ShowDepreciationReport()
{
    m_viewer.create(ui.外形框1, 0, 0, ui.外形框1->width(), ui.外形框1->height());
    // The saved layout, unless it cannot be read, else the standard one. A
    // template that cannot be read is said on the status bar, as the stock
    // status says its own: a saved layout (the standard one stands in), or
    // both (the list has no columns, and 打印, 导出 and 设置可视列 say why).
    const QString saved = ProgramPath(kSavedLayout);
    const QString standard = ProgramPath(kStandardLayout);
    QStringList unread;
    bool loaded = false;
    if (QFileInfo::exists(saved)) {
        loaded = m_report.loadFromFile(saved);
        if (!loaded)
            unread << ReportTemplateUnreadStatus(saved, m_report.lastError());
    }
    if (!loaded && !m_report.loadFromFile(standard)) {
        unread << ReportTemplateUnreadStatus(standard, m_report.lastError());
        m_noTemplate = ReportTemplateNotLoadedMessage(standard, m_report.lastError());
    }
    if (!unread.isEmpty())
        ui.状态条1->showMessage(unread.join(QStringLiteral("；")));
    // The window reads the rows and adds the figures (ReadDepreciationRows):
    // the report shows the rows it is given. The standard layout, which has
    // a query, lists every asset until the first 查询; the saved layout has
    // none and lists nothing until then.
    ReportDetail& detail = m_report.definition().detail;
    if (!detail.query.trimmed().isEmpty())
        m_query = DepreciationListQuery({});
    detail.query.clear();
    detail.fitText = true;
    m_viewer.setReport(m_report);
    m_viewer.setBackgroundColor(QColor(0x80, 0x80, 0x80));
    m_viewer.setResortable(true);
    m_viewer.setColumnMove(false);
    listRows();
}

bool DepreciationWindow::listRows()
{
    m_report.clearRecords();
    const Lookup<std::vector<QVariantMap>> rows = m_query.sql.trimmed().isEmpty()
                                                      ? Lookup<std::vector<QVariantMap>>::found({})
                                                      : ReadDepreciationRows(gConnection, m_query);
    for (const QVariantMap& row : rows.valueOr({}))
        m_report.appendRecord(row);
    m_report.process();
    m_viewer.quickRefresh();
    m_viewer.resizeColumnToFitText();
    return FoundOrShown(rows);
}

DepreciationFilter DepreciationWindow::currentFilter() const
{
    DepreciationFilter f;
    if (ui.Chk_登记日期->isChecked())
        f.registered = DepreciationPeriod{ui.Time_登记日期开始->date(), ui.Time_登记日期结束->date()};
    if (ui.Chk_入账日期->isChecked())
        f.booked = DepreciationPeriod{ui.Time_入账日期开始->date(), ui.Time_入账日期结束->date()};
    if (ui.Chk_使用部门->isChecked())
        f.departments = CodesOfTag(ControlTag(ui.Edit_使用部门));
    if (ui.Chk_资产类别->isChecked())
        f.categories = CodesOfTag(ControlTag(ui.Edit_资产类别));
    return f;
}

void DepreciationWindow::RunDepreciationQuery()
{
    WriteSystemLog(QStringLiteral("查看固定资产折旧"));
    m_query = DepreciationListQuery(currentFilter());
    listRows();
}

bool DepreciationWindow::sayNoTemplate()
{
    if (m_noTemplate.isEmpty())
        return false;
    Runtime::instance().message(m_noTemplate);
    return true;
}

void DepreciationWindow::SaveDepreciationLayout()
{
    // Without a template a layout of no columns would be saved, and stand
    // in the standard one's way from then on.
    if (sayNoTemplate() || !m_viewer.showColumnVisibleDialog())
        return;
    m_viewer.postColumnLayout();
    m_viewer.quickRefresh();
    m_viewer.resizeColumnToFitText();
    // The saved layout holds neither the statement nor a connection (the
    // report has neither: the window reads the rows).
    const QString path = ProgramPath(kSavedLayout);
    if (!m_report.saveToFile(path))
        Runtime::instance().message(FileNotSavedMessage(path, m_report.lastError()), MB_ICONWARNING);
}

void DepreciationWindow::exportList()
{
    if (sayNoTemplate())
        return;
    m_report.exportDirect(ReportExportType::Excel, ProgramPath(kExportFile), true, true);
}

void DepreciationWindow::TakePickedDepartments(const QStringList& texts)
{
    SetControlTag(ui.Edit_使用部门, texts.value(0));
    ui.Edit_使用部门->setText(texts.value(1));
}

void DepreciationWindow::TakePickedCategories(const QStringList& texts)
{
    SetControlTag(ui.Edit_资产类别, texts.value(0));
    ui.Edit_资产类别->setText(texts.value(1));
}

bool DepreciationWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form() && event->type() == QEvent::Resize)
        layoutControls();
    return WindowBase::eventFilter(watched, event);
}

void DepreciationWindow::layoutControls()
{
    const int w = form()->width();
    const int h = form()->height();
    const int barHeight = ui.状态条1->height();
    ui.状态条1->setGeometry(0, h - barHeight, w, barHeight);
    ui.标签5->move(w - ui.标签5->width() - 10, ui.标签5->y());
    ui.分组框5->move(ui.标签5->x(), ui.分组框5->y());
    ui.Cbutton_查询->move(ui.分组框5->x() + (ui.分组框5->width() - ui.Cbutton_查询->width()) / 2,
                          ui.Cbutton_查询->y());
    const int buttonsTop = ui.状态条1->y() - 33;
    ui.Cbutton_帮助->move(ui.Cbutton_帮助->x(), buttonsTop);
    ui.Cbutton_导出->move(w - ui.Cbutton_导出->width() - 10, buttonsTop);
    ui.Cbutton_打印->move(ui.Cbutton_导出->x() - 15 - ui.Cbutton_打印->width(), buttonsTop);
    ui.Cbutton_设置可视列->move(ui.Cbutton_打印->x() - 15 - ui.Cbutton_设置可视列->width(), buttonsTop);
    ui.外形框1->resize(std::max(10, w - ui.外形框1->x() - 10),
                       std::max(10, h - ui.外形框1->y() - barHeight - 40));
    m_viewer.move(0, 0, ui.外形框1->width(), ui.外形框1->height());
}
