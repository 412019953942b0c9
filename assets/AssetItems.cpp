/*
 * Builds the queries behind an asset's accessory, custom-item and history grids, gives the two
 * editable grids their behaviour through event routines, and writes their pending rows. Each data
 * row carries its pending change as row data (a GridRowState): the grid events and the date box
 * mark rows as the user edits, adds or deletes. The save routines read those marks and write in
 * grid order inside the caller's transaction, or inside SaveAssetItemTab's own. After a save
 * holds, MarkRowsUnchanged clears the marks, so the same rows are not written twice.
 */
#include "assets/AssetItems.h"

#include "assets/AssetCardData.h"
#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Numbering.h"
#include "core/TypedFigures.h"
#include "masterdata/PickerRequest.h"
#include "masterdata/ReferenceChecks.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/GridObject.h"

#include <QDateEdit>
#include <QTableView>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

#include <optional>

namespace {

// Dates and date columns are 1080 twips wide, enough for "yyyy-MM-dd".
constexpr int kDateColumnWidth = 1080;
// A double-click this close to the grid's top edge is on the header band.
constexpr int kHeaderBandPixels = 25;

// Indexed by AccessoryColumn, so its order must match that enum; it supplies the headers of a grid
// that has none and the column names in refusals.
const QString kAccessoryHeaders[AccessoryColumnCount] = {
    QStringLiteral("编号"),     QStringLiteral("物品编号"), QStringLiteral("名称"),     QStringLiteral("规格"),
    QStringLiteral("单位"),     QStringLiteral("单价"),     QStringLiteral("数量"),     QStringLiteral("入帐日期"),
    QStringLiteral("过保日期"), QStringLiteral("备注"),
};

bool isDateHeader(const QString& header)
{
    return header == u"入帐日期" || header == u"过保日期";
}

// A row with no row data reads as 0 (QVariant::toInt on an invalid value), that is RowUnchanged.
int rowState(const GridObject& grid, int row)
{
    return grid.rowData(row).toInt();
}

// An edit of a stored row makes it RowModified; an added row stays added.
void markEdited(GridObject& grid, int row)
{
    // Row 0 holds the headers; RowAdded and RowDeleted marks are kept, so an added row is still
    // inserted and a deleted one still deleted.
    if (row >= 1 && rowState(grid, row) == RowUnchanged)
        grid.setRowData(row, RowModified);
}

// Removes every "$" and "Currency" from the column formats, so money
// columns show plain numbers.
void plainMoneyFormats(GridObject& grid)
{
    // Removes from a copy of each column's format and writes it back only when it held "$" or
    // "Currency".
    for (int c = 0; c < grid.cols(); ++c) {
        QString format = grid.colFormat(c);
        if (format.contains(QLatin1Char('$')) || format.contains(QLatin1String("Currency")))
            grid.setColFormat(c, format.remove(QLatin1Char('$')).remove(QStringLiteral("Currency")));
    }
}

void hideColumnsHeaded(GridObject& grid, std::initializer_list<QString> headers)
{
    // Compares against row 0; when two columns share a listed header, both are hidden.
    for (int c = 0; c < grid.cols(); ++c)
        for (const QString& header : headers)
            if (grid.textMatrix(0, c) == header)
                grid.setColHidden(c, true);
}

// An empty text is stored as NULL.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// An empty text is stored as an empty text, never NULL.
QVariant textOrEmpty(const QString& text)
{
    return text.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// Why an accessory's quantity or price cannot be stored, in the card's
// words: a text that is no number, or a figure past the engine's largest.
// The grid refuses the edit with them, the save refuses the row.
QString accessoryFigureRefusal(const GridObject& grid, int row, int col, const SqlDialect& dialect)
{
    // An empty text means the figure can be stored; readAccessoryRows and the edit check both
    // treat any other text as the refusal to show.
    return AssetFigureRefusal(kAccessoryHeaders[col], ReadGridFigure(grid, row, col, dialect), grid.textMatrix(row, col),
                              dialect);
}

// The quantity or price as it is stored (accessoryFigureRefusal passed): an
// empty one is NULL in an added row, 0 in a changed one.
QVariant storedFigure(const GridObject& grid, int row, int col, int state, const SqlDialect& dialect)
{
    // An empty quantity in a RowAdded row binds NULL; in a RowModified row, value_or(Decimal())
    // binds the zero figure instead.
    const std::optional<Decimal> figure = ReadGridFigure(grid, row, col, dialect).value;
    if (!figure && state == RowAdded)
        return QVariant();
    return figure.value_or(Decimal()).toParameter();
}

// The values of one accessory row, ready to bind.
struct AccessoryValues {
    QString number;
    QVariant goods;
    QVariant booked;
    QVariant quantity;
    QVariant price;
    QVariant remark;
    QVariant warranty;
};

// The rows a save will write, read and checked before the first statement:
// false, result refused, when a date is no date or a figure cannot be
// stored.
bool readAccessoryRows(const SqlDialect& dialect, const GridObject& grid, QList<QPair<int, AccessoryValues>>* rows,
                       WriteResult& result)
{
    // Records the refusal in result and returns its value, so each check can end the read with a
    // single return.
    const auto refuse = [&](const QString& words) {
        return result.refuse(kAccessoriesSaveFailed + words, WriteResult::Tone::Warning);
    };
    // Starts below the header row; RowUnchanged rows and any unknown mark are left out of the
    // save.
    for (int r = 1; r < grid.rows(); ++r) {
        const int state = rowState(grid, r);
        if (state != RowAdded && state != RowModified && state != RowDeleted)
            continue;
        AccessoryValues v;
        v.number = grid.textMatrix(r, AccessoryNumberCol);
        // A deleted row keeps only its number, because the DELETE binds just the asset and the
        // number; its dates and figures are not checked.
        if (state != RowDeleted) {
            const std::optional<QVariant> booked = TypedDateValue(grid.textMatrix(r, AccessoryBookedCol));
            const std::optional<QVariant> warranty = TypedDateValue(grid.textMatrix(r, AccessoryWarrantyCol));
            if (!booked || !warranty) {
                // When both dates are bad, 入帐日期 is named, since booked is tested first.
                const int col = booked ? AccessoryWarrantyCol : AccessoryBookedCol;
                return refuse(QStringLiteral("%1 \"%2\" 不是有效的日期").arg(kAccessoryHeaders[col], grid.textMatrix(r, col)));
            }
            v.goods = textOrNull(grid.textMatrix(r, AccessoryGoodsCol));
            v.booked = *booked;
            v.warranty = *warranty;
            // Quantity is checked before price, so a row with both bad reports the quantity.
            for (const int col : {AccessoryQuantityCol, AccessoryPriceCol}) {
                const QString refusal = accessoryFigureRefusal(grid, r, col, dialect);
                if (!refusal.isEmpty())
                    return refuse(refusal);
            }
            v.quantity = storedFigure(grid, r, AccessoryQuantityCol, state, dialect);
            v.price = storedFigure(grid, r, AccessoryPriceCol, state, dialect);
            v.remark = textOrNull(grid.textMatrix(r, AccessoryRemarkCol));
        }
        // The rows keep grid order, which is the order SaveAssetAccessories writes them in.
        rows->append({state, v});
    }
    return true;
}

}  // namespace

// The dates come through the dialect as text; the INNER JOIN drops accessories without a goods
// row, and ORDER BY ID keeps the rows in stored order.
QString AccessoryListSql()
{
    const SqlDialect& dialect = gConnection.dialect();
    return QStringLiteral("SELECT 附属设备.编号, 附属设备.物品编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, "
                          "附属设备.单价, 附属设备.数量, ")
           + dialect.dateText(QStringLiteral("附属设备.入帐日期")) + QStringLiteral(" AS 入帐日期, ")
           + dialect.dateText(QStringLiteral("附属设备.过保日期"))
           + QStringLiteral(" AS 过保日期, 附属设备.备注 FROM 附属设备 INNER JOIN 商品信息 ON 附属设备.物品编号 = 商品信息.编号 "
                            "WHERE 附属设备.主资产编号 = ? ORDER BY 附属设备.ID");
}

// COALESCE gives an asset's item the global field's name, so both halves group into one line. MAX
// prefers the asset's content over the global half's ''.
QString CustomItemListSql()
{
    // Every global field once (重复编号 1 without a value of the asset, 2
    // with one) and the asset's own items (1).
    return QStringLiteral(
        "SELECT 项目编号, 项目名称, MAX(项目内容) AS 项目内容, COUNT(项目编号) AS 重复编号 FROM "
        "(SELECT 编号 AS 项目编号, 名称 AS 项目名称, '' AS 项目内容 FROM 全局定义 "
        "UNION ALL SELECT 自定数据.自定编号 AS 项目编号, COALESCE(全局定义.名称, 自定数据.自定名称) AS 项目名称, "
        "自定数据.自定数据 AS 项目内容 FROM 自定数据 LEFT OUTER JOIN 全局定义 ON 自定数据.自定编号 = 全局定义.编号 "
        "WHERE 自定数据.资产编号 = ?) AS 自定信息 GROUP BY 项目编号, 项目名称 ORDER BY 项目编号");
}

QString RepairTabSql()
{
    return QStringLiteral("SELECT ") + gConnection.dialect().dateText(QStringLiteral("维修信息.修理日期"))
           + QStringLiteral(" AS 修理日期, 维修信息.修理原因, 维修信息.修理费用, 维修信息.修理描述, 员工信息.名称 AS 申请人, "
                            "维修信息.备注 FROM 维修信息 LEFT OUTER JOIN 员工信息 ON 维修信息.申请人 = 员工信息.编号 "
                            "WHERE 维修信息.资产编号 = ? ORDER BY 维修信息.ID");
}

QString TransferTabSql()
{
    return QStringLiteral("SELECT 原使用人, 接收人员, 原存放地点, 现存放地点, 原使用部门, 现使用部门, 使用情况, 操作人员, ")
           + gConnection.dialect().dateTimeText(QStringLiteral("操作时间"))
           + QStringLiteral(" AS 操作时间, 备注 FROM 转移日志 WHERE 资产编号 = ? ORDER BY ID");
}

// Every date comes through the dialect as text; 备注 shows the return remark when there is one and
// the loan remark otherwise.
QString LoanTabSql()
{
    const SqlDialect& dialect = gConnection.dialect();
    return QStringLiteral("SELECT 编号, 资产编号, ") + dialect.dateText(QStringLiteral("借出日期"))
           + QStringLiteral(" AS 借出日期, 借出部门, 借出人, 批准人, ") + dialect.dateText(QStringLiteral("拟还日期"))
           + QStringLiteral(" AS 拟还日期, 借用部门, 借用数量, 借用人, ") + dialect.dateText(QStringLiteral("归还日期"))
           + QStringLiteral(" AS 归还日期, 归还人, COALESCE(归还备注, 借出备注) AS 备注 FROM 资产借还信息 "
                            "WHERE 资产编号 = ? ORDER BY ID");
}

// The lambdas capture the grid's address, so the grid must live as long as its events. Name, spec
// and unit come from the goods item and stay read-only.
void SetUpAccessoryGrid(GridObject& grid)
{
    GridEvents& events = grid.events();
    GridObject* g = &grid;
    events.afterDataRefresh = [g] {
        hideColumnsHeaded(*g, {QStringLiteral("编号"), QStringLiteral("物品编号")});
        for (int c = 0; c < g->cols(); ++c)
            if (isDateHeader(g->textMatrix(0, c)))
                g->setColWidth(c, kDateColumnWidth);
        plainMoneyFormats(*g);
    };
    events.beforeEdit = [g](int, int col, bool& cancel) {
        const QString header = g->textMatrix(0, col);
        cancel = !(header == u"单价" || header == u"数量" || isDateHeader(header) || header == u"备注");
    };
    // A quantity or price the save would refuse is refused as it is typed,
    // in the same words; one taken is held as it is stored ("1e2" is 100).
    events.validateEdit = [](int, int col, const QString& text, bool& cancel) {
        if (col != AccessoryQuantityCol && col != AccessoryPriceCol)
            return;
        const QString refusal = AssetFigureRefusal(kAccessoryHeaders[col], text, gConnection.dialect());
        if (refusal.isEmpty())
            return;
        cancel = true;
        Runtime::instance().message(refusal, MB_ICONWARNING);
    };
    // The row is marked before the figure is rewritten; a text ReadGridFigure cannot read is left
    // as typed.
    events.afterEdit = [g](int row, int col) {
        markEdited(*g, row);
        if (col != AccessoryQuantityCol && col != AccessoryPriceCol)
            return;
        if (const std::optional<Decimal> figure = ReadGridFigure(*g, row, col, gConnection.dialect()).value)
            g->setTextMatrix(row, col, figure->toText());
    };
}

void SetUpCustomGrid(GridObject& grid)
{
    GridEvents& events = grid.events();
    GridObject* g = &grid;
    events.afterDataRefresh = [g] { hideColumnsHeaded(*g, {QStringLiteral("项目编号"), QStringLiteral("重复编号")}); };
    // Only 项目内容 may be edited; the number and name come from the global field or CustomItemWindow.
    events.beforeEdit = [g](int, int col, bool& cancel) { cancel = g->textMatrix(0, col) != u"项目内容"; };
    // Every stored row (loaded, or added and saved since) becomes
    // RowModified; a row added in the window stays RowAdded.
    events.afterEdit = [g](int row, int) { markEdited(*g, row); };
}

bool ShowAccessoryDateBox(GridObject& grid, QDateEdit* box)
{
    const int row = grid.row();
    const int col = grid.col();
    // The last mouse position, not the cell, decides the header case: any double-click within 25
    // pixels of the grid's top is ignored, as is row 0 and any column that is not a date.
    if (!box || !grid.hasView() || grid.lastMousePos().y() <= kHeaderBandPixels || row < 1
        || !isDateHeader(grid.textMatrix(0, col)))
        return false;
    const QRect cell = grid.cellRect(row, col);
    // A cell with an empty rectangle gets no box.
    if (cell.isEmpty())
        return false;
    QWidget* view = grid.widget();
    QWidget* parent = box->parentWidget();
    // The cell's corner is mapped from the view through the window into the box's own parent, so
    // the box may sit in any widget of that window.
    const QPoint topLeft = parent->mapFrom(view->window(), view->mapTo(view->window(), cell.topLeft()));
    box->setGeometry(topLeft.x() + 1, topLeft.y() + 1, cell.width(), std::max(cell.height(), box->sizeHint().height()));
    box->raise();
    box->show();
    box->setFocus();
    return true;
}

void TakeAccessoryDate(GridObject& grid, QDateEdit* box)
{
    const int row = grid.row();
    const int col = grid.col();
    // Outside a date cell of a data row, the box is only hidden and the grid keeps its text.
    if (row >= 1 && isDateHeader(grid.textMatrix(0, col))) {
        const QString text = box->date().toString(QStringLiteral("yyyy-MM-dd"));
        // The row is marked only when the text changes, so taking the same date again leaves a
        // RowUnchanged row unchanged.
        if (text != grid.textMatrix(row, col)) {
            grid.setTextMatrix(row, col, text);
            markEdited(grid, row);
        }
        grid.setColWidth(col, kDateColumnWidth);
    }
    box->hide();
}

namespace {

// The date box takes its date with Enter; losing the focus (other than to
// its own calendar) puts it away.
class DateBoxKeys : public QObject {
public:
    // Parented to the box, so the filter is deleted along with it.
    DateBoxKeys(QDateEdit* box, GridObject* grid) : QObject(box), m_grid(grid) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = static_cast<QDateEdit*>(watched);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter is consumed here and does not reach the box.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                TakeAccessoryDate(*m_grid, box);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut
                   && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            box->hide();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    GridObject* m_grid;
};

}  // namespace

// Assigns the grid's dblClick and afterRowColChange handlers, replacing any set before.
void AttachAccessoryDateBox(GridObject& grid, QDateEdit* box)
{
    box->hide();
    GridObject* g = &grid;
    GridEvents& events = grid.events();
    events.dblClick = [g, box] { ShowAccessoryDateBox(*g, box); };
    events.afterRowColChange = [box](int, int, int, int) { box->hide(); };
    // A day chosen in the calendar is taken at once; typing and the arrow
    // keys only change the box until Enter.
    box->setCalendarPopup(true);
    QObject::connect(box->calendarWidget(), &QCalendarWidget::clicked, box, [g, box](QDate date) {
        // A click in the calendar while the box is hidden changes nothing.
        if (box->isHidden())
            return;
        box->setDate(date);
        TakeAccessoryDate(*g, box);
    });
    new DateBoxKeys(box, g);
}

bool AppendPickedAccessory(GridObject& grid, const QStringList& picked)
{
    // The number is drawn before anything is appended, so a failed draw leaves the grid unchanged.
    const Lookup<QString> number = MakeNewNumber(QStringLiteral("附属资产"), QStringLiteral("FSZC"), 10, true,
                                                 QStringLiteral("附属设备"), true, QStringLiteral("编号"));
    if (!number.isFound()) {
        Runtime::instance().message(number.words(), MB_ICONWARNING);
        return false;
    }
    // A grid that never had its columns (no asset loaded yet) gets them.
    if (grid.cols() < AccessoryColumnCount) {
        grid.setCols(AccessoryColumnCount);
        for (int c = 0; c < AccessoryColumnCount; ++c)
            grid.setTextMatrix(0, c, kAccessoryHeaders[c]);
        grid.setColHidden(AccessoryNumberCol, true);
        grid.setColHidden(AccessoryGoodsCol, true);
    }
    const int row = grid.rows();
    grid.setRows(row + 1);
    grid.setTextMatrix(row, AccessoryNumberCol, number.value());
    // Picked values 0 to 4 fill the goods, name, spec, unit and price columns, value 7 the
    // quantity and value 8 the remark. Values 5 and 6 are not used, the dates stay empty, and a
    // missing value becomes empty text.
    for (int c = AccessoryGoodsCol; c <= AccessoryPriceCol; ++c)
        grid.setTextMatrix(row, c, picked.value(c - AccessoryGoodsCol));
    grid.setTextMatrix(row, AccessoryQuantityCol, picked.value(7));
    grid.setTextMatrix(row, AccessoryRemarkCol, picked.value(8));
    grid.setRowData(row, RowAdded);
    return true;
}

void AppendCustomItemRow(GridObject& grid, const QString& number, const QString& name, const QString& content)
{
    // Sets up headers for a grid that has none, as AppendPickedAccessory does.
    if (grid.cols() < CustomColumnCount) {
        grid.setCols(CustomColumnCount);
        const QString headers[CustomColumnCount] = {QStringLiteral("项目编号"), QStringLiteral("项目名称"),
                                                    QStringLiteral("项目内容"), QStringLiteral("重复编号")};
        for (int c = 0; c < CustomColumnCount; ++c)
            grid.setTextMatrix(0, c, headers[c]);
        grid.setColHidden(CustomNumberCol, true);
        grid.setColHidden(CustomSourcesCol, true);
    }
    const int row = grid.rows();
    grid.setRows(row + 1);
    grid.setTextMatrix(row, CustomNumberCol, number);
    grid.setTextMatrix(row, CustomNameCol, name);
    grid.setTextMatrix(row, CustomContentCol, content);
    // 重复编号 stays empty, so DeleteCustomItemRow removes this row outright instead of marking it.
    grid.setRowData(row, RowAdded);
}

void MarkAccessoryRowDeleted(GridObject& grid, int row)
{
    // Row 0 and rows past the end are ignored.
    if (row < 1 || row >= grid.rows())
        return;
    // The row is hidden, not removed, so the save can still delete it by its number.
    grid.setRowHidden(row, true);
    grid.setRowData(row, RowDeleted);
}

void DeleteCustomItemRow(GridObject& grid, int row)
{
    if (row < 1 || row >= grid.rows())
        return;
    // Loaded rows carry 重复编号 of 1 or more; a row added in the window has it empty, which reads as
    // 0, and has nothing stored to delete.
    if (grid.valueMatrix(row, CustomSourcesCol) > 0) {
        grid.setRowHidden(row, true);
        grid.setRowData(row, RowDeleted);
    } else {
        grid.removeItem(row);
    }
}

// Every row is read and checked before any statement, the goods are held next, then rows are
// written in grid order. A failed statement returns at once, leaving earlier writes to the
// caller's transaction.
bool SaveAssetAccessories(ConnectionObject& db, const QString& asset, const GridObject& grid, WriteResult& result)
{
    QList<QPair<int, AccessoryValues>> rows;
    if (!readAccessoryRows(db.dialect(), grid, &rows, result))
        return false;
    // The goods items the rows name are held against a delete on another desk.
    QStringList goods;
    for (const auto& [state, v] : rows)
        if (state != RowDeleted)
            goods << VariantToText(v.goods);
    const Check gone = HoldMasterRows(db, MasterRow::Goods, goods);
    // A goods item that is gone refuses the save; a look-up that failed is reported through heed
    // instead.
    if (gone.isRefused())
        return result.refuse(kAccessoriesSaveFailed + gone.words(), WriteResult::Tone::Warning);
    if (!result.heed(gone))
        return false;
    for (const auto& [state, v] : rows) {
        bool ok = true;
        // The added row binds its number and asset through textOrNull; updates and deletes are
        // matched on asset and number together.
        if (state == RowAdded)
            ok = db.execute(QStringLiteral("INSERT INTO 附属设备 (编号, 主资产编号, 物品编号, 入帐日期, 数量, 单价, 备注, 过保日期) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                            {textOrNull(v.number), textOrNull(asset), v.goods, v.booked, v.quantity, v.price, v.remark,
                             v.warranty});
        else if (state == RowModified)
            ok = db.execute(QStringLiteral("UPDATE 附属设备 SET 物品编号 = ?, 入帐日期 = ?, 数量 = ?, 单价 = ?, 备注 = ?, 过保日期 = ? "
                                           "WHERE 主资产编号 = ? AND 编号 = ?"),
                            {v.goods, v.booked, v.quantity, v.price, v.remark, v.warranty, asset, v.number});
        else
            ok = db.execute(QStringLiteral("DELETE FROM 附属设备 WHERE 主资产编号 = ? AND 编号 = ?"), {asset, v.number});
        if (!ok)
            return false;
    }
    return true;
}

bool SaveAssetCustomData(ConnectionObject& db, const QString& asset, const GridObject& grid, WriteResult& result)
{
    const QString insert =
        QStringLiteral("INSERT INTO 自定数据 (资产编号, 自定编号, 自定名称, 自定数据) VALUES (?, ?, ?, ?)");
    // No pre-read here: rows are written one by one in grid order, and the first failing statement
    // or count ends the save.
    for (int r = 1; r < grid.rows(); ++r) {
        const QString number = grid.textMatrix(r, CustomNumberCol);
        const QString name = grid.textMatrix(r, CustomNameCol);
        const QString content = grid.textMatrix(r, CustomContentCol);
        bool ok = true;
        switch (rowState(grid, r)) {
        case RowAdded:
            ok = db.execute(insert, {textOrNull(asset), textOrNull(number), textOrNull(name), textOrNull(content)});
            break;
        case RowModified: {
            // A RowModified line may be a global field the asset had no stored row for, so the
            // count chooses UPDATE or INSERT.
            const Lookup<qint64> stored = QueryCount(
                db, QStringLiteral("SELECT COUNT(*) AS 行数 FROM 自定数据 WHERE 资产编号 = ? AND 自定编号 = ?"), {asset, number});
            if (!result.heed(stored))
                return false;
            if (stored.value() > 0)
                ok = db.execute(QStringLiteral("UPDATE 自定数据 SET 自定数据 = ? WHERE 资产编号 = ? AND 自定编号 = ?"),
                                {textOrNull(content), asset, number});
            else  // a global field the asset had no value for; stored as typed
                ok = db.execute(insert, {textOrEmpty(asset), textOrEmpty(number), textOrEmpty(name), textOrEmpty(content)});
            break;
        }
        case RowDeleted:
            ok = db.execute(QStringLiteral("DELETE FROM 自定数据 WHERE 资产编号 = ? AND 自定编号 = ?"), {asset, number});
            break;
        default:
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

WriteResult SaveAssetItemTab(ConnectionObject& db, const QString& asset, const GridObject& grid, AssetItemsSave save,
                             const QString& failure)
{
    FailureWording wording{.failed = failure, .toCheck = AssetToCheck(asset), .tone = WriteResult::Tone::Warning};
    WriteResult result = CommitAssetWrite(db, wording, [&](WriteResult& work) {
        // && stops before save when the asset cannot be held, so nothing is written for an asset
        // no longer in use.
        return work.heed(HoldAssetInUse(db, asset, QStringLiteral("修改"), failure)) && save(db, asset, grid, work);
    });
    // The confirmation replaces the message only when the transaction stored.
    if (result.stored)
        result.message = QStringLiteral("保存成功!");
    return result;
}

void MarkRowsUnchanged(GridObject& grid)
{
    // Walks from the bottom, so removing a deleted row does not shift rows not yet visited: with
    // rows 2 and 3 deleted, 3 goes first and 2 is still at index 2.
    for (int r = grid.rows() - 1; r >= 1; --r) {
        if (rowState(grid, r) == RowDeleted)
            grid.removeItem(r);
        else
            grid.setRowData(r, RowUnchanged);
    }
}

void OpenCustomItemWindow(std::function<void(const QString&, const QString&, const QString&)> add, WindowBase* opener)
{
    PickerRequest request{[add = std::move(add)](const QStringList& item) {
                              // Item values 0, 1 and 2 become number, name and content; a missing
                              // one becomes empty text.
                              add(item.value(0), item.value(1), item.value(2));
                          },
                          opener};
    OpenPickerModal(QStringLiteral("CustomItemWindow"), std::move(request));
}

std::optional<QVariant> TypedDateValue(const QString& typed)
{
    // Surrounding blanks are dropped first, so a text of blanks alone binds NULL.
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return QVariant();
    // Each format is tried first as a date, then as a date and time; a text with a time matches
    // only the third format, and only its date is kept.
    for (const QString& format : {QStringLiteral("yyyy-M-d"), QStringLiteral("yyyy/M/d"), QStringLiteral("yyyy-M-d H:m:s")}) {
        const QDate date = QDate::fromString(text, format);
        if (date.isValid())
            return QVariant(date);
        const QDateTime when = QDateTime::fromString(text, format);
        if (when.isValid())
            return QVariant(when.date());
    }
    return std::nullopt;
}
