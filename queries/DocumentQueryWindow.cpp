/*
 * Collects a kind group, a warehouse and a date range, writes them into the criteria of the list's
 * mode, then brings that list up and closes itself. The mode is read once from the query hand-over
 * at creation. Any list already open is refreshed so it reads the new criteria.
 */
#include "queries/DocumentQueryWindow.h"

#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Globals.h"
#include "queries/DocumentListWindow.h"
#include "queries/DocumentQueryData.h"
#include "queries/QueryHandOver.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>

WB_REGISTER_WINDOW(DocumentQueryWindow);

DocumentQueryWindow::DocumentQueryWindow() : WindowBase(QStringLiteral("DocumentQueryWindow"))
{
    setupForm(ui);
}

void DocumentQueryWindow::onCreate()
{
    // Any query mode other than Mine's value opens the whole list.
    const bool mine = handOver<QueryHandOver>().queryMode == static_cast<int>(DocListMode::Mine);
    m_mode = mine ? DocListMode::Mine : DocListMode::All;

    // The data numbers are the group numbers that groupSelect and groupKinds accept. The first
    // item is preselected, so a group is always chosen.
    const std::pair<const char*, int> groups[] = {{"入库单据", 1}, {"出库单据", 2}, {"装拆单据", 3},
                                                  {"调拨单据", 5}, {"盘点单据", 6}, {"报损单报", 14}};
    for (const auto& [text, data] : groups)
        ui.CB_单据类型->addItem(QString::fromUtf8(text), data);
    ui.CB_单据类型->setCurrentIndex(0);

    const BoundQuery warehouses = VisibleWarehousesQuery(gCurrentUser.Employee.code);
    FillComboFromTable(ui.CB_仓库, warehouses.sql, true, warehouses.values);
    // The data -1 matches the "-1" default of DocListCriteria.warehouse, which means every
    // warehouse the user may see.
    ui.CB_仓库->insertItem(0, QStringLiteral("所有仓库"), -1);
    ui.CB_仓库->setCurrentIndex(0);

    const QDate today = Runtime::instance().today();
    // The default range runs from the first of the current month to today.
    ui.Time_开始时间->setDate(QDate(today.year(), today.month(), 1));
    ui.Time_结束时间->setDate(today);

    connect(ui.Button_查询, &QPushButton::clicked, this, [this] { runQuery(); });
    connect(ui.Button_关闭, &QPushButton::clicked, this, [this] { close(); });
}

void DocumentQueryWindow::runQuery()
{
    const DocListMode mode = m_mode;
    // Writes through the reference, so the list, its state tree and its 查找单据 all see these values.
    DocListCriteria& criteria = DocListCriteriaOf(mode);
    criteria.start = ui.Time_开始时间->date();
    criteria.end = ui.Time_结束时间->date();
    criteria.warehouse = ChosenComboCode(ui.CB_仓库);
    const QVariant group = ui.CB_单据类型->currentData();
    criteria.kindGroup = group.isValid() ? group.toInt() : -1;

    const QString range = criteria.start.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ")
                          + criteria.end.toString(QStringLiteral("yyyy-MM-dd"));
    const QString listName = mode == DocListMode::Mine ? QStringLiteral("MyDocumentsWindow")
                                                        : QStringLiteral("DocumentListWindow");
    Runtime& rt = Runtime::instance();
    // An open list is refreshed before openOnce is called, so it does not keep showing the
    // previous criteria.
    if (auto* open = qobject_cast<DocumentListWindow*>(rt.findWindow(listName)))
        open->refresh();
    WriteSystemLog(mode == DocListMode::Mine
                       ? QStringLiteral("查看私人单据:") + range
                       : QStringLiteral("查看") + ui.CB_仓库->currentText() + ui.CB_单据类型->currentText()
                             + QStringLiteral("单据:") + range);
    rt.openOnce(listName);
    // Closes only after the criteria, log entry and list opening are done.
    close();
}
