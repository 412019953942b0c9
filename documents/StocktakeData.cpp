#include "documents/StocktakeData.h"

#include "core/Numbering.h"
#include "core/Stock.h"
#include "core/TypedFigures.h"
#include "core/WriteResult.h"
#include "database/StockPosting.h"
#include "documents/DocumentGone.h"
#include "documents/DocumentKinds.h"
#include "masterdata/MasterDataSql.h"
#include "masterdata/ReferenceChecks.h"
#include "platform/data/MoneyColumns.h"
#include "platform/data/SqlDialect.h"
#include "platform/text/NumberText.h"

#include <QHash>

namespace {

const QString kCountHeader = QStringLiteral("盘点数量");
const QString kPriceHeader = QStringLiteral("平均单价");

// A typed or listed figure is read as its column keeps it (TypedMoney); a
// text that is no number never comes this far, CountRefusal refuses it.
// A price as a posting takes it, as stored: 0 when empty.
QVariant PriceOrZero(const QString& text) { return TypedMoneyOrZero(text).toParameter(); }

// The message and, on a line of its own, the reason (none when empty).
QString WithReasonBelow(const QString& message, const QString& reason)
{
    return reason.isEmpty() ? message : message + QStringLiteral("\n") + reason;
}

QString WithServerText(const QString& message, const ConnectionObject& connection)
{
    return WithReasonBelow(message, connection.firstErrorText());
}

// Whether two numbers as the result shows them are the same.
bool SameNumber(const QString& a, const QString& b)
{
    return TypedMoneyOrZero(a) == TypedMoneyOrZero(b);
}

QString BatchName(const QString& name, const QString& batch)
{
    // The batch without 发票号 is the goods' own: its name alone.
    return batch.isEmpty() ? name : name + QLatin1Char(':') + batch;
}

QString BatchName(const StocktakeResultRow& r) { return BatchName(r.name, r.batch); }

// Where a figure of a count's row comes from, which decides what is judged.
enum class FigureSource {
    Count,       // 盘点数量, typed
    TypedPrice,  // 平均单价 typed for goods without stock
    Listed,      // the listing's 数量, 成本 and a batch's own 平均单价
};

QString FigureRefusal(const QString& name, const QString& batch, const QString& header, const QString& text,
                      FigureSource source, const SqlDialect& dialect)
{
    // The words are made only for a refusal: a count of many rows says
    // nothing of most of them.
    const auto what = [&] { return QStringLiteral("物品'") + BatchName(name, batch) + QStringLiteral("'的") + header; };
    const auto refused = [&](const QString& reason) {
        return what() + QStringLiteral("“") + text.trimmed() + QStringLiteral("”") + reason;
    };
    const TypedFigure figure = ReadTypedFigure(text, dialect);
    if (figure.fault == TypedFigure::TooLarge)
        return FigureTooLargeMessage(what(), text, dialect);
    if (source == FigureSource::Listed || figure.isEmpty())
        return QString();
    if (figure.fault == TypedFigure::NoNumber)
        return refused(QStringLiteral("不是数字！"));
    const QString negative = QStringLiteral("不能为负数！");
    if (figure.value->isNegative())
        return refused(negative);
    if (!figure.value->isZero())
        return QString();
    // 0 at the four places kept: as typed, "-0.00001" is negative and
    // "0.00004" a count of something that would be stored as none.
    const Decimal typed = Decimal::fromTyped(text).value_or(Decimal());
    if (typed.isNegative())
        return refused(negative);
    if (source == FigureSource::Count && !typed.isZero())
        return refused(QStringLiteral("按四位小数保存为0，将盘亏该批全部库存！"));
    return QString();
}

// Whether the row's price is one the user may have typed: only goods
// without stock in the listing take a typed price.
bool PriceIsTyped(const StocktakeRow& r) { return r.quantity.trimmed().isEmpty(); }

// The rows of two results that differ (by goods and batch, the difference
// and the price), named; empty when the results are the same.
QStringList ChangedRows(const std::vector<StocktakeResultRow>& shown, const std::vector<StocktakeResultRow>& now)
{
    const auto keyOf = [](const StocktakeResultRow& r) { return r.goods + QChar(0) + r.batch; };
    QHash<QString, const StocktakeResultRow*> before;
    for (const StocktakeResultRow& r : shown)
        before.insert(keyOf(r), &r);
    QStringList changed;
    for (const StocktakeResultRow& r : now) {
        const StocktakeResultRow* was = before.take(keyOf(r));
        if (!was || !SameNumber(was->difference, r.difference) || !SameNumber(was->price, r.price))
            changed << BatchName(r);
    }
    for (const StocktakeResultRow& r : shown)
        if (before.contains(keyOf(r)))
            changed << BatchName(r);  // no difference any more
    return changed;
}

// Refuses the save of a parked count whose result is stored already (its
// number is that document's 原单号), with the parked count locked so that
// two desks saving it at once are served one after the other. Passed when
// it may be saved.
Check ParkedCountRefusal(ConnectionObject& connection, const QString& parked)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(QStringLiteral("SELECT 编号 FROM 临时盘点单据 WHERE 编号 = ?") + connection.dialect().forUpdate(),
                 {parked}))
        return Check::failedOn(connection);
    if (!rs.hasRow())
        return Check::refused(ParkedCountGoneMessage(parked));
    if (!rs.open(QStringLiteral("SELECT 编号 FROM 库单信息 WHERE 单据类型 = ? AND 原单号 = ? ORDER BY ID LIMIT 1"),
                 {KindCode(DocumentKind::Stocktake), parked}))
        return Check::failedOn(connection);
    if (rs.hasRow())
        return Check::refused(QStringLiteral("暂存盘点") + parked + QStringLiteral("的盘点结果已经保存为盘点单") +
                              rs.text(0) + QStringLiteral("，不能再次保存！"));
    return Check::passed();
}

// The count with the stock on hand of every counted batch, each batch read
// and locked in the order of the keys. A batch not there yet that gains is
// made, empty, through 更新库存, so that it is locked as well. false when a
// statement failed.
bool CountAtTheStockOnHand(ConnectionObject& connection, const StocktakeDocument& document,
                           std::vector<StocktakeRow>* count)
{
    *count = document.count;
    std::vector<size_t> counted;  // the rows ComputeStocktakeResult looks at
    for (size_t i = 0; i < count->size(); ++i) {
        const StocktakeRow& r = (*count)[i];
        if (r.counted.trimmed().isEmpty())
            continue;
        if (r.goods.isEmpty())
            break;
        counted.push_back(i);
    }
    const auto keyOf = [&](size_t i) {
        return StockKey{document.company, document.warehouse, (*count)[i].goods, (*count)[i].batch};
    };
    SortByStockKey(counted, keyOf);
    for (const size_t i : counted) {
        StocktakeRow& r = (*count)[i];
        std::optional<StockHeld> held = LockStockRow(connection, keyOf(i));
        if (held && !held->exists && TypedMoneyOrZero(r.counted) > Decimal()) {
            if (UpdateStock(connection, QStringLiteral("IN"), document.company, document.warehouse, r.goods, r.batch,
                            0, PriceOrZero(r.price)) == StockPostFailed)
                return false;
            held = LockStockRow(connection, keyOf(i));
        }
        if (!held)
            return false;
        // Whole, as kept: a count equal to the stock is no difference, and a
        // gain comes in at the batch's own price, which then stays as it is.
        r.quantity = held->exists ? held->quantity.toText() : QString();
        // An empty batch takes the price typed or listed; one that holds
        // stock keeps its own.
        if (held->exists && !held->quantity.isNegative() && !held->quantity.isZero())
            r.price = held->price.toText();
    }
    return true;
}

// A save refused with the message; current: the differences the stock on
// hand gives now.
StocktakeSaveResult refusedSave(const QString& message,
                                std::optional<std::vector<StocktakeResultRow>> current = std::nullopt)
{
    StocktakeSaveResult result;
    result.refuse(message);
    result.current = std::move(current);
    return result;
}

// A save failed with the message.
StocktakeSaveResult failedSave(const QString& message)
{
    StocktakeSaveResult result;
    result.message = message;
    return result;
}

// The work of a save inside its transaction: written when everything went
// through (the caller commits).
StocktakeSaveResult SaveInTransaction(ConnectionObject& connection, const StocktakeDocument& document)
{
    const auto failure = [&](const QString& message) { return failedSave(WithServerText(message, connection)); };
    if (!document.parked.isEmpty()) {
        const Check parked = ParkedCountRefusal(connection, document.parked);
        if (parked.isFailed())
            return failedSave(WithReasonBelow(QStringLiteral("保存库单信息出错！"), parked.words()));
        if (parked.isRefused())
            return refusedSave(parked.words());
    }
    // The company, warehouse and goods counted are held against a delete
    // on another desk.
    QStringList goods, names;
    for (const StocktakeRow& r : document.count) {
        if (r.counted.trimmed().isEmpty())
            continue;
        if (r.goods.isEmpty())
            break;
        goods << r.goods;
        names << r.name;
    }
    const Check gone = HoldStockReferences(connection, document.company, {document.warehouse}, goods, names);
    if (gone.isFailed())
        return failedSave(WithReasonBelow(QStringLiteral("保存库单信息出错！"), gone.words()));
    if (gone.isRefused())
        return refusedSave(gone.words());
    std::vector<StocktakeRow> count;
    if (!CountAtTheStockOnHand(connection, document, &count))
        return failure(QStringLiteral("保存库单信息出错！"));
    std::vector<StocktakeResultRow> rows = ComputeStocktakeResult(count);
    const QStringList changed = ChangedRows(document.rows, rows);
    if (!changed.isEmpty())
        return refusedSave(QStringLiteral("盘点后库存已有变动，盘盈盘亏已按现有库存重新计算，请核对后再保存！\n") +
                            changed.join(QStringLiteral("、")),
                        std::move(rows));

    const QDateTime now = document.time;
    const DocumentKindInfo& kind = DocumentKindInfoOf(DocumentKind::Stocktake);
    if (!connection.execute(QStringLiteral("INSERT INTO 库单信息 (编号, 经手人, 审核人, 仓库编号, 申请人, 备注, 操作时间, "
                                           "用户时间, 现付金额, 记账, 单据类型, 状态, 方式, 原单号) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?)"),
                            {document.number, document.user, document.user, document.warehouse, document.company,
                             QStringLiteral("仓库盘点"), now, document.date, KindCode(DocumentKind::Stocktake),
                             int(DocumentState::Processed), QString::fromUtf8(kind.method),
                             TextOrNull(document.parked)}))
        return failure(QStringLiteral("保存库单信息出错！"));

    // The lines in the order shown; their postings in the order of the batches.
    const QString line = QStringLiteral(
        "INSERT INTO 库房明细 (店面编号, 仓库编号, 单据编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, 操作日期, 发票号) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)");
    std::vector<const StocktakeResultRow*> stored;
    for (const StocktakeResultRow& r : rows) {
        if (r.name.trimmed().isEmpty())
            break;
        // The line and the posting name the batch and the company that
        // holds it: the company counted.
        if (!connection.execute(line, {document.company, document.warehouse, document.number, r.goods,
                                       TypedMoneyOrZero(r.difference).toParameter(), TypedMoneyParameter(r.price),
                                       TextOrNull(r.note), KindCode(DocumentKind::Stocktake), now, r.batch}))
            return failure(QStringLiteral("保存出库商品信息'") + r.name + QStringLiteral("'出错！"));
        stored.push_back(&r);
    }
    SortByStockKey(stored, [&](const StocktakeResultRow* r) {
        return StockKey{document.company, document.warehouse, r->goods, r->batch};
    });
    for (const StocktakeResultRow* r : stored) {
        const Decimal difference = TypedMoneyOrZero(r->difference);
        const QVariant price = PriceOrZero(r->price);
        if (difference.isNegative()) {
            const int posted = UpdateStock(connection, QStringLiteral("OUT"), document.company, document.warehouse,
                                           r->goods, r->batch, (-difference).toParameter(), price);
            if (posted == StockPostFailed)
                return failure(FailureNamingGoods(QStringLiteral("更新物品库存信息出错:'"), r->name));
            if (posted == StockShort)
                return refusedSave(r->name + QStringLiteral(":") + r->batch + QStringLiteral("库存不足!"));
        } else {
            const int posted = UpdateStock(connection, QStringLiteral("IN"), document.company, document.warehouse,
                                           r->goods, r->batch, difference.toParameter(), price);
            if (posted == StockPostFailed)
                return failure(QStringLiteral("更新商品信息库存信息出错:") + r->name);
            if (posted == StockBeyondLargest)
                return refusedSave(BeyondLargestStockText(connection, r->name, r->batch));
        }
    }
    StocktakeSaveResult done;
    done.written = true;  // for the caller's transaction to commit
    done.message = QStringLiteral("盘点单据保存成功！");
    return done;
}

}  // namespace

QString StocktakeListingSql(const StocktakeListing& listing, QVariantList* values)
{
    values->clear();
    QString sql;
    QString categoryColumn;
    if (!listing.fullCount) {
        // Straight from the stock on hand, limited in the WHERE clause.
        QStringList where;
        if (!listing.warehouse.isEmpty()) {
            where << QStringLiteral("仓库编号 = ?");
            values->append(listing.warehouse);
        }
        if (!listing.company.isEmpty()) {
            where << QStringLiteral("公司编号 = ?");
            values->append(listing.company);
        }
        if (!listing.categories.isEmpty()) {
            where << QStringLiteral("上级 IN (%1)").arg(SqlPlaceholders(int(listing.categories.size())));
            for (const QString& c : listing.categories)
                values->append(c);
        }
        const QString condition = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        if (listing.merged)
            sql = QStringLiteral(
                      "SELECT 物品编号, 物品名称, 规格, 单位, SUM(数量) AS 数量, "
                      "CASE WHEN SUM(数量) = 0 THEN 0 ELSE SUM(数量 * 平均单价) / SUM(数量) END AS 平均单价, "
                      "SUM(数量 * 平均单价) AS 成本, '' AS 盘点数量, '' AS 摘要 FROM 库存状况%1 "
                      "GROUP BY 物品编号, 物品名称, 规格, 单位 ORDER BY 物品编号")
                      .arg(condition);
        else
            sql = QStringLiteral(
                      "SELECT 物品编号, 物品名称, 规格, 单位, 数量, 平均单价, 数量 * 平均单价 AS 成本, 发票号, "
                      "'' AS 盘点数量, '' AS 摘要 FROM 库存状况%1 ORDER BY 物品编号, 发票号")
                      .arg(condition);
        return sql;
    }

    // Every goods item; the warehouse and company limit the stock joined
    // to it, so that items without stock there still show, with empty
    // 数量, 平均单价 and 成本.
    QString join = QStringLiteral("LEFT JOIN 库存状况 v ON v.物品编号 = g.编号");
    if (!listing.warehouse.isEmpty()) {
        join += QStringLiteral(" AND v.仓库编号 = ?");
        values->append(listing.warehouse);
    }
    if (!listing.company.isEmpty()) {
        join += QStringLiteral(" AND v.公司编号 = ?");
        values->append(listing.company);
    }
    QString where = QStringLiteral("g.级别 = 1");
    if (!listing.categories.isEmpty()) {
        where += QStringLiteral(" AND g.上级 IN (%1)").arg(SqlPlaceholders(int(listing.categories.size())));
        for (const QString& c : listing.categories)
            values->append(c);
    }
    if (listing.merged)
        return QStringLiteral(
                   "SELECT g.编号 AS 物品编号, g.名称 AS 物品名称, g.规格 AS 规格, g.单位 AS 单位, "
                   "SUM(v.数量) AS 数量, "
                   "CASE WHEN SUM(v.数量) = 0 THEN 0 ELSE SUM(v.数量 * v.平均单价) / SUM(v.数量) END AS 平均单价, "
                   "SUM(v.数量 * v.平均单价) AS 成本, '' AS 盘点数量 FROM 商品信息 g %1 WHERE %2 "
                   "GROUP BY g.编号, g.名称, g.规格, g.单位 ORDER BY g.编号")
            .arg(join, where);
    return QStringLiteral(
               "SELECT g.编号 AS 物品编号, g.名称 AS 物品名称, g.规格 AS 规格, g.单位 AS 单位, v.数量 AS 数量, "
               "v.平均单价 AS 平均单价, v.数量 * v.平均单价 AS 成本, v.发票号 AS 发票号, '' AS 盘点数量 "
               "FROM 商品信息 g %1 WHERE %2 ORDER BY g.编号, v.发票号")
        .arg(join, where);
}

bool OpenStocktakeListing(RecordsetObject& recordset, const StocktakeListing& listing)
{
    QVariantList values;
    const QString sql = StocktakeListingSql(listing, &values);
    return recordset.open(sql, values);
}

QStringList StocktakeRowHeaders()
{
    return {QStringLiteral("物品编号"), QStringLiteral("物品名称"), QStringLiteral("规格"),
            QStringLiteral("单位"),     QStringLiteral("数量"),     QStringLiteral("平均单价"),
            QStringLiteral("成本"),     QStringLiteral("发票号"),   QStringLiteral("盘点数量"),
            QStringLiteral("摘要")};
}

Lookup<QStringList> RecentParkedCounts(ConnectionObject& connection)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(QStringLiteral("SELECT 编号 FROM 临时盘点单据 ORDER BY ID DESC LIMIT 13")))
        return Lookup<QStringList>::failedOn(connection);
    QStringList numbers;
    for (const QVariantList& row : rs.rows())
        numbers << VariantToText(row.value(0));
    return Lookup<QStringList>::found(numbers);
}

Lookup<ParkedCount> FindParkedCount(ConnectionObject& connection, const QString& number)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(QStringLiteral("SELECT 公司编号, 仓库编号, 合并 FROM 临时盘点单据 WHERE 编号 = ?"), {number}))
        return Lookup<ParkedCount>::failedOn(connection);
    if (rs.rows().empty())
        return Lookup<ParkedCount>::none();
    const QVariantList& row = rs.rows().front();
    return Lookup<ParkedCount>::found(
        ParkedCount{VariantToText(row.value(0)), VariantToText(row.value(1)), row.value(2).toInt() == 1});
}

bool OpenParkedCountRows(RecordsetObject& recordset, const QString& number)
{
    return recordset.open(QStringLiteral("SELECT 物品编号, 物品名称, 规格, 单位, 数量, 平均单价, 成本, 发票号, 盘点数量, 摘要 "
                                         "FROM 临时盘点明细 WHERE 编号 = ? ORDER BY ID"),
                          {number});
}

AddResult ParkStocktake(ConnectionObject& connection, const QString& company, const QString& warehouse, bool merged,
                        const QDate& today, const std::vector<StocktakeRow>& rows)
{
    const auto refused = [](const QString& words) {
        AddResult result;
        result.refuse(words);
        return result;
    };
    const SqlDialect& dialect = connection.dialect();
    if (const QString refusal = CountRefusal(rows, dialect); !refusal.isEmpty())
        return refused(refusal);
    // The listed figures are kept too, as they are: a stock or cost past
    // the largest figure kept (a merged cost adds up several batches) is
    // said, not stored cut.
    for (const StocktakeRow& r : rows)
        for (const auto& [header, text] : {std::pair{QStringLiteral("数量"), r.quantity},
                                           std::pair{kPriceHeader, PriceIsTyped(r) ? QString() : r.price},
                                           std::pair{QStringLiteral("成本"), r.cost}})
            if (const QString refusal = FigureRefusal(r.name, r.batch, header, text, FigureSource::Listed, dialect);
                !refusal.isEmpty())
                return refused(refusal);
    const QString headerFailed = QStringLiteral("保存临时盘点信息出错！\n");
    // Each step names itself in the wording when it fails.
    FailureWording failure{headerFailed, QString()};
    AddResult result = AddNumberedRow(
        connection,
        {QStringLiteral("临时盘点单"), QStringLiteral("PDD") + today.toString(QStringLiteral("yyMMdd")), 3,
         QStringLiteral("临时盘点单据")},
        [&](const QString& number) {
            failure.toCheck = QStringLiteral("暂存盘点") + number;
            if (!connection.execute(
                    QStringLiteral("INSERT INTO 临时盘点单据 (编号, 公司编号, 仓库编号, 合并) VALUES (?, ?, ?, ?)"),
                    {number, TextOrNull(company), TextOrNull(warehouse), merged ? 1 : 0}))
                return false;
            const QString line = QStringLiteral(
                "INSERT INTO 临时盘点明细 (编号, 物品编号, 物品名称, 规格, 单位, 数量, 平均单价, 成本, 发票号, 盘点数量, 摘要) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            for (const StocktakeRow& r : rows)
                if (!connection.execute(line, {number, TextOrNull(r.goods), TextOrNull(r.name), TextOrNull(r.spec),
                                               TextOrNull(r.unit), TypedMoneyParameter(r.quantity),
                                               TypedMoneyParameter(r.price), TypedMoneyParameter(r.cost),
                                               TextOrNull(r.batch), TypedMoneyParameter(r.counted),
                                               TextOrNull(r.note)})) {
                    failure.failed = QStringLiteral("保存临时盘点商品信息'") + r.name + QStringLiteral("'出错！\n");
                    return false;
                }
            failure.failed = headerFailed;  // only the commit is left
            return true;
        },
        failure,
        [&](WriteResult&) {
            failure = {headerFailed, QString()};  // each try afresh
            return true;
        });
    if (result.stored)
        result.message = QStringLiteral("临时盘点单保存成功！");
    return result;
}

QString StocktakeFigureRefusal(const QString& name, const QString& batch, const QString& header, const QString& text,
                               const SqlDialect& dialect)
{
    const FigureSource source = header == kCountHeader   ? FigureSource::Count
                                : header == kPriceHeader ? FigureSource::TypedPrice
                                                         : FigureSource::Listed;
    return FigureRefusal(name, batch, header, text, source, dialect);
}

QString CountRefusal(const std::vector<StocktakeRow>& rows, const SqlDialect& dialect)
{
    for (const StocktakeRow& r : rows) {
        QString refusal = FigureRefusal(r.name, r.batch, kCountHeader, r.counted, FigureSource::Count, dialect);
        if (refusal.isEmpty() && PriceIsTyped(r))
            refusal = FigureRefusal(r.name, r.batch, kPriceHeader, r.price, FigureSource::TypedPrice, dialect);
        if (!refusal.isEmpty())
            return refusal;
    }
    return QString();
}

QStringList StocktakeResultHeaders()
{
    return {QStringLiteral("编号"),   QStringLiteral("名称"),     QStringLiteral("规格"),
            QStringLiteral("单位"),   QStringLiteral("平均单价"), QStringLiteral("盈亏金额"),
            QStringLiteral("发票号"), QStringLiteral("盈亏数量"), QStringLiteral("摘要")};
}

std::vector<StocktakeResultRow> ComputeStocktakeResult(const std::vector<StocktakeRow>& rows)
{
    std::vector<StocktakeResultRow> result;
    for (const StocktakeRow& r : rows) {
        if (r.counted.trimmed().isEmpty())
            continue;  // not counted
        if (r.goods.isEmpty())
            break;
        // Counted as recorded (10.0 against 10 too): no difference.
        const Decimal difference = TypedMoneyOrZero(r.counted) - TypedMoneyOrZero(r.quantity);
        if (difference.isZero())
            continue;
        // The gain or loss in money, exactly, at the price it is posted at.
        const std::optional<Decimal> price = TypedMoney(r.price);
        result.push_back({r.goods, r.name, r.spec, r.unit, price ? price->toText() : r.price,
                          (difference * price.value_or(Decimal())).toText(), r.batch, difference.toText(), r.note});
    }
    return result;
}

StocktakeSaveResult SaveStocktakeDocument(ConnectionObject& connection, const StocktakeDocument& document)
{
    // What the window let through is read again: a figure that is none,
    // or more than the database keeps, never counts as 0 or is cut.
    if (const QString refusal = CountRefusal(document.count, connection.dialect()); !refusal.isEmpty())
        return refusedSave(refusal);
    StocktakeSaveResult result;
    if (CommitWrittenWork(connection, result, [&] { return SaveInTransaction(connection, document); }))
        return result;
    // BEGIN or COMMIT failed.
    return failedSave(WriteFailureMessage(connection, WithServerText(QStringLiteral("保存库单信息出错！"), connection),
                                          DocumentToCheck(document.number)));
}

Lookup<std::vector<StocktakeHistoryItem>> RecentStocktakes(ConnectionObject& connection)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(QStringLiteral("SELECT 编号, 操作时间 FROM 库单信息 WHERE 单据类型 = ? "
                                "ORDER BY 操作时间 DESC, ID DESC LIMIT 13"),
                 {KindCode(DocumentKind::Stocktake)}))
        return Lookup<std::vector<StocktakeHistoryItem>>::failedOn(connection);
    std::vector<StocktakeHistoryItem> items;
    for (const QVariantList& row : rs.rows())
        items.push_back({VariantToText(row.value(0)), row.value(1).toDateTime()});
    return Lookup<std::vector<StocktakeHistoryItem>>::found(std::move(items));
}

QString StocktakeHistorySql()
{
    return QStringLiteral(
        "SELECT d.单据编号 AS 单据编号, g.名称 AS 名称, g.规格 AS 规格, g.单位 AS 单位, d.单价 AS 平均单价, "
        "d.单价 * d.数量 AS 盈亏金额, d.发票号 AS 发票号, d.数量 AS 盈亏数量, d.摘要 AS 摘要, d.商品编号 AS 编号, "
        "w.名称 AS 仓库名称 FROM 库房明细 d JOIN 商品信息 g ON g.编号 = d.商品编号 "
        "JOIN 仓库信息 w ON w.编号 = d.仓库编号 WHERE d.单据编号 = ? ORDER BY d.ID");
}
