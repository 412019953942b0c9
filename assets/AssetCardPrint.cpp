#include "assets/AssetCardPrint.h"

#include "assets/AssetListData.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/PrintGrid.h"
#include "platform/runtime/WindowRuntime.h"
#include "platform/text/Paths.h"

ReportObject gAssetCardReport;

namespace {

void printCards(int kind, const QString& sql, const QVariantList& values)
{
    Runtime& rt = Runtime::instance();
    gAssetCardReport = ReportObject();
    ReportObject& report = gAssetCardReport;
    const QString path = AssetCardTemplatePath(kind);
    if (path.isEmpty())
        return;
    if (!LoadReportTemplate(report, path))
        return;
    report.setParameter(QStringLiteral("单位名称"), AssetCardOrganisation());
    // The cards are read on the program's own connection: no connection
    // text (and no password) is handed to the report.
    report.setConnection(gConnection);
    report.setQuery(sql, values);
    // A failed query is said, and shows no preview of empty cards.
    if (!report.process()) {
        rt.message(QStringLiteral("报表数据读取失败：") + report.lastError(), MB_ICONWARNING);
        return;
    }
    report.printPreview(true);
}

}  // namespace

QString AssetCardTemplatePath(int kind)
{
    switch (kind) {
    case AssetCardLarge:
        return ProgramPath(QStringLiteral("Reports/Card.grf"));
    case AssetCardSmall:
        return ProgramPath(QStringLiteral("Reports/Cardmini.grf"));
    default:
        return QString();
    }
}

QString AssetCardOrganisation()
{
    const QString name = qEnvironmentVariable("WAREBOOK_ORGANISATION").trimmed();
    return name.isEmpty() ? QStringLiteral("本单位") : name;
}

void PrintAssetCards(int kind)
{
    printCards(kind, AssetCardSelectSql(), {});
}

void PrintSelectedAssetCards(int kind, const QStringList& assetNumbers)
{
    if (assetNumbers.isEmpty())
        return;
    // The cards come in the order the rows were selected, on both engines.
    QVariantList values;
    QString order = QStringLiteral(" ORDER BY CASE 固定资产.资产编号");
    for (int i = 0; i < assetNumbers.size(); ++i) {
        values << assetNumbers[i];
        order += QStringLiteral(" WHEN ? THEN %1").arg(i);
    }
    values += values;
    order += QStringLiteral(" END");
    printCards(kind,
               AssetCardSelectSql() + QStringLiteral(" WHERE 固定资产.资产编号 IN (") +
                   SqlPlaceholders(assetNumbers.size()) + QLatin1Char(')') + order,
               values);
}
