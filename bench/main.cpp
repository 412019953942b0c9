// Warebook's benchmarks; ./warebook.sh bench runs them. Google Benchmark's
// own options (--benchmark_filter=RecordsetOpen ...) work as usual.

#include "BenchSupport.h"

#include <QApplication>

void RegisterListBenchmarks();
void RegisterPostingBenchmarks();
void RegisterCatalogueBenchmarks();
void RegisterDocumentSaveBenchmarks();
void RegisterStocktakeBenchmarks();
void RegisterTodoBenchmarks();
void RegisterDocumentListBenchmarks();
void RegisterStockStatusBenchmarks();
void RegisterGoodsFlowBenchmarks();
void RegisterAssetBenchmarks();
void RegisterPartnerHistoryBenchmarks();
void RegisterDetailBenchmarks();
void RegisterApprovalBenchmarks();
void RegisterDeskClashBenchmarks();
void RegisterScriptBenchmarks();
void RegisterReportDesignerBenchmarks();
void RegisterHotRowBenchmarks();
void RegisterMasterDataSaveBenchmarks();

int main(int argc, char** argv)
{
    // Setting the variable only when it is unset lets a platform chosen by the caller win. It has
    // to be in the environment before QApplication is built, because Qt picks its platform then.
    // Offscreen lets the window benchmarks open widgets without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication takes argc by reference and strips the Qt options it recognises, so
    // RunBenchmarks receives only the rest. It must exist before any registered benchmark opens a
    // window.
    QApplication app(argc, argv);
    RegisterListBenchmarks();
    RegisterPostingBenchmarks();
    RegisterCatalogueBenchmarks();
    RegisterDocumentSaveBenchmarks();
    RegisterStocktakeBenchmarks();
    RegisterTodoBenchmarks();
    RegisterDocumentListBenchmarks();
    RegisterStockStatusBenchmarks();
    RegisterGoodsFlowBenchmarks();
    RegisterAssetBenchmarks();
    RegisterPartnerHistoryBenchmarks();
    RegisterDetailBenchmarks();
    RegisterApprovalBenchmarks();
    RegisterDeskClashBenchmarks();
    RegisterScriptBenchmarks();
    RegisterReportDesignerBenchmarks();
    RegisterHotRowBenchmarks();
    RegisterMasterDataSaveBenchmarks();
    return RunBenchmarks(argc, argv);
}
