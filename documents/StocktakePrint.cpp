/*
 * Prints a stored stocktake document. One query, bound to the document number, returns its lines.
 * The lines are copied into a grid whose headers are also the field names read from each row. The
 * grid then goes to the shared grid print, with the warehouse's name as subtitle.
 */
#include "documents/StocktakePrint.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/PrintGrid.h"
#include "documents/StocktakeData.h"
#include "platform/report/ReportDefinition.h"

void PrintStocktakeHistory(const QString& number)
{
    RecordsetObject rs;
    rs.setActiveConnection(gConnection);
    if (!rs.open(StocktakeHistorySql(), {number})) {
        ShowQueryError(gConnection);
        return;
    }
    // The columns in print order with their widths in centimetres.
    const std::pair<const char*, double> columns[] = {
        {"编号", 1.5875},     {"名称", 1.5875},   {"规格", 0.9525},     {"单位", 0.9525}, {"平均单价", 1.905},
        {"盈亏金额", 2.2225}, {"发票号", 1.5875}, {"盈亏数量", 1.5875}, {"摘要", 2.0}};
    GridObject grid;
    grid.setCols(int(std::size(columns)));
    for (int c = 0; c < grid.cols(); ++c) {
        grid.setTextMatrix(0, c, QString::fromUtf8(columns[c].first));
        // Each width in report units is converted to pixels and multiplied by 15, the same factor
        // the stocktake window applies to its own column widths.
        grid.setColWidth(c, int(ReportUnitToPixels(columns[c].second) * 15));
    }
    QString warehouse;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const int row = grid.rows();
        grid.setRows(row + 1);
        for (int c = 0; c < grid.cols(); ++c)
            grid.setTextMatrix(row, c, rs.text(grid.textMatrix(0, c)));
        // The warehouse name is taken from the first row only; with no rows the subtitle ends
        // after its label.
        if (warehouse.isEmpty())
            warehouse = rs.text(QStringLiteral("仓库名称"));
    }
    PrintGrid(grid, QStringLiteral("库存盘点一览表（历史）"), QStringLiteral("盘点仓库:") + warehouse, false, true);
}
