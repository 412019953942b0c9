/*
 * Collects a period, a company and a log kind into the shared LastAssetLogQuery, then has
 * AssetLogWindow list it and closes. The log window reads that shared query whenever it lists.
 */
#include "assets/AssetLogQueryWindow.h"

#include "assets/AssetHandOver.h"
#include "assets/AssetLogData.h"
#include "assets/AssetLogWindow.h"
#include "core/DataAccess.h"
#include "core/Fillers.h"

WB_REGISTER_WINDOW(AssetLogQueryWindow);

AssetLogQueryWindow::AssetLogQueryWindow() : WindowBase(QStringLiteral("AssetLogQueryWindow"))
{
    setupForm(ui);
}

void AssetLogQueryWindow::onCreate()
{
    Runtime& rt = Runtime::instance();
    FillComboFromTable(ui.CB_公司, QStringLiteral("公司信息"), false);
    // Prepended with -1 as its data, the company value AssetLogPeriod treats as all companies.
    ui.CB_公司->insertItem(0, QStringLiteral("所有公司"), -1);
    ui.CB_公司->setCurrentIndex(0);

    const QDate today = rt.today();
    // The period starts on the first of the current month and ends today.
    ui.Time_开始时间->setDate(QDate(today.year(), today.month(), 1));
    ui.Time_结束时间->setDate(today);

    const QStringList& kinds = AssetLogKindNames();
    for (int i = 0; i < kinds.size(); ++i)
        ui.CB_日志类型->addItem(kinds[i], i + 1);
    selectLogKind(handOver<AssetHandOver>().logQueryKind);

    connect(ui.Button_查询, &QPushButton::clicked, this, &AssetLogQueryWindow::runQuery);
    connect(ui.Button_关闭, &QPushButton::clicked, this, [this] { close(); });
}

void AssetLogQueryWindow::selectLogKind(int kind)
{
    // Kind 3 selects index 2. A kind of 0, or one past the list, clears the selection, which
    // runQuery then stores as kind 0.
    ui.CB_日志类型->setCurrentIndex(kind >= 1 && kind <= ui.CB_日志类型->count() ? kind - 1 : -1);
}

void AssetLogQueryWindow::runQuery()
{
    Runtime& rt = Runtime::instance();
    AssetLogQuery& query = LastAssetLogQuery();
    query.period.start = ui.Time_开始时间->date();
    query.period.end = ui.Time_结束时间->date();
    query.period.company = ChosenComboCode(ui.CB_公司);
    query.kind = ui.CB_日志类型->currentIndex() < 0 ? 0 : ui.CB_日志类型->currentData().toInt();

    // The shared query is filled first because the requery reads it. A log window not yet open
    // lists that query in its onCreate.
    if (auto* open = qobject_cast<AssetLogWindow*>(rt.findWindow(QStringLiteral("AssetLogWindow"))))
        open->RequeryAssetLog();
    rt.openOnce(QStringLiteral("AssetLogWindow"));
    WriteSystemLog(QStringLiteral("查看了固定资产操作日志"));
    close();
}
