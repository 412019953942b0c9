/*
 * Builds the SQL the review windows read documents with, and writes the corrections of an editable
 * review. headerSql joins the common header columns to the columns and joins of a kind; readHeader
 * then reads every ReviewHeader field by name, so a column the kind's query lacks stays empty.
 * OpenReviewLines chooses the line query and columns per kind. WriteReviewCorrection runs inside
 * the caller's transaction in a fixed order: check, lock the document row and compare its state
 * and flow, read the companies its stored lines were booked under, hold the referenced rows,
 * update the header, then delete and reinsert every line.
 */
#include "approval/ReviewData.h"

#include "core/DataAccess.h"
#include "core/TypedFigures.h"
#include "documents/DocumentLines.h"
#include "documents/DocumentSave.h"
#include "masterdata/ReferenceChecks.h"
#include "platform/data/MoneyColumns.h"
#include "platform/data/SqlDialect.h"
#include "platform/text/Decimal.h"

#include <QDateTime>
#include <QHash>

namespace {

using K = DocumentKind;

// The joins every header shares: the handler and the warehouse.
const char* const kHandlerAndWarehouse =
    " FROM 库单信息 LEFT JOIN 员工信息 ON 库单信息.经手人 = 员工信息.编号"
    " LEFT JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号";
// The partner, and the receiving employee as 收货人信息.
const char* const kParties =
    " LEFT JOIN 供应商信息 ON 库单信息.供应商编号 = 供应商信息.编号"
    " LEFT JOIN 员工信息 AS 收货人信息 ON 库单信息.申请人 = 收货人信息.编号";
// The single placeholder binds the document number in every header query.
const char* const kByNumber = " WHERE 库单信息.编号 = ?";

// Every kind starts from both the handler and warehouse joins and the party joins. Kinds not
// listed get only the common columns. The production receipt replaces the joins entirely, so its
// query has no 供应商信息 or 收货人信息 to name.
QString headerSql(K kind)
{
    const QString common = QStringLiteral(
        "SELECT 员工信息.名称 AS 经手人, 库单信息.编号 AS 编号, 库单信息.用户时间 AS 用户时间, 库单信息.备注 AS 备注, "
        "库单信息.仓库编号 AS 仓库编号, 仓库信息.名称 AS 仓库名称, 库单信息.状态 AS 状态");
    QString fields;
    QString joins = QString::fromUtf8(kHandlerAndWarehouse) + QString::fromUtf8(kParties);
    switch (kind) {
    case K::OtherReceipt:
        fields = QStringLiteral(", 供应商信息.名称 AS 供应商, 库单信息.方式 AS 方式, 库单信息.发票号 AS 发票号");
        break;
    case K::OtherIssue:
        fields = QStringLiteral(", 库单信息.方式 AS 方式, COALESCE(收货人信息.名称, 供应商信息.名称) AS 对方");
        break;
    case K::Transfer:
    case K::GoodsCollection:
        fields = QStringLiteral(", 库单信息.收货仓编号 AS 收货仓编号, 收货仓库.名称 AS 收货仓名称");
        // A second alias of 仓库信息 gives the receiving warehouse its own name beside the source
        // warehouse.
        joins += QStringLiteral(" LEFT JOIN 仓库信息 AS 收货仓库 ON 库单信息.收货仓编号 = 收货仓库.编号");
        break;
    case K::PurchaseReceipt:
        fields = QStringLiteral(", 供应商信息.名称 AS 供应商, 供应商信息.编号 AS 供应商编号, 库单信息.发票号 AS 发票号, "
                                "库单信息.现付金额 AS 现付金额");
        break;
    case K::SalesReturn:
        // The partner first, then the employee.
        fields = QStringLiteral(", COALESCE(供应商信息.名称, 收货人信息.名称) AS 对方, 库单信息.原单号 AS 原单号");
        break;
    case K::SalesIssue:
        fields = QStringLiteral(", 收货人信息.名称 AS 申请人, 收货人信息.编号 AS 申请人编号, 供应商信息.名称 AS 合作伙伴, "
                                "供应商信息.编号 AS 合作伙伴编号, 库单信息.现付金额 AS 现付金额");
        break;
    case K::PurchaseReturn:
    case K::MaterialIssue:
    case K::LossReport:
        fields = QStringLiteral(", COALESCE(收货人信息.名称, 供应商信息.名称) AS 对方, 库单信息.原单号 AS 原单号");
        break;
    case K::ProductionReceipt:
        // A document whose handler or warehouse is gone shows no header.
        joins = QStringLiteral(" FROM 库单信息 INNER JOIN 员工信息 ON 库单信息.经手人 = 员工信息.编号"
                               " INNER JOIN 仓库信息 ON 库单信息.仓库编号 = 仓库信息.编号");
        break;
    default:
        break;
    }
    return common + fields + joins + QString::fromUtf8(kByNumber);
}

// Checking fieldIndex first lets readHeader ask for every column whatever the kind's query
// selected; an absent column reads as an empty text.
QString field(const RecordsetObject& rs, const char* name)
{
    const QString n = QString::fromUtf8(name);
    return rs.fieldIndex(n) < 0 ? QString() : rs.text(n);
}

QDate dateOf(const QString& text)
{
    // Only the first ten characters are parsed, so a stored value with a time after the date still
    // gives the date. A text not in yyyy-MM-dd form gives an invalid QDate.
    return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

// Lets an empty field be bound as SQL NULL instead of an empty string.
QVariant nullIfEmpty(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }


bool isPurchase(const ReviewCorrection& c) { return c.kind == K::PurchaseReceipt; }

// A line's goods and batch, as the companies of the stored lines are found by.
QString lineKey(const QString& goods, const QString& batch) { return goods.trimmed() + QChar(0) + batch; }

// The companies (店面编号) the document's lines were saved for, read inside
// the caller's transaction with the document locked: by goods and batch,
// and the document's own (its first line's, or its handler's when it has
// no line; found false when it has neither). False when a query failed.
struct LineCompanies {
    QHash<QString, QString> byLine;
    QString document;
    bool found = false;
};
// One recordset serves both queries. The lines come in ID order. Only when there is no line does
// the second query look for the handler's company; with no handler row that query returns nothing,
// and found stays false.
bool readLineCompanies(ConnectionObject& connection, const QString& number, LineCompanies* companies)
{
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(QStringLiteral("SELECT 店面编号, 商品编号, 发票号 FROM 库房明细 WHERE 单据编号 = ? ORDER BY ID"), {number}))
        return false;
    for (rs.moveFirst(); rs.hasRow(); rs.moveNext()) {
        // byLine is empty only before the first insert, so the document's company is the first
        // stored line's.
        if (companies->byLine.isEmpty())
            companies->document = rs.text(0);
        const QString key = lineKey(rs.text(1), rs.text(2));
        // When one goods-and-batch pair was stored on several lines, the company of the earliest
        // line wins.
        if (!companies->byLine.contains(key))
            companies->byLine.insert(key, rs.text(0));
    }
    companies->found = !companies->byLine.isEmpty();
    if (companies->found)
        return true;
    if (!rs.open(QStringLiteral("SELECT 员工信息.店面编号 FROM 库单信息 INNER JOIN 员工信息 ON 员工信息.编号 = 库单信息.经手人 "
                                "WHERE 库单信息.编号 = ?"),
                 {number}))
        return false;
    companies->found = rs.hasRow();
    companies->document = companies->found ? rs.text(0) : QString();
    return true;
}

// A correction is worded as its kind's entry save words it; a kind without
// save texts of its own is told as an issue.
const DocumentSaveTexts& saveTexts(const ReviewCorrection& c)
{
    // Falls back to the sales issue texts when the kind has none of its own.
    const DocumentSaveTexts* texts = DocumentKindInfoOf(c.kind).save;
    return texts ? *texts : *DocumentKindInfoOf(K::SalesIssue).save;
}

QString headerFailure(const ReviewCorrection& c) { return QString::fromUtf8(saveTexts(c).headerFailed); }

QString lineFailure(const ReviewCorrection& c, const QString& name)
{
    const DocumentSaveTexts& texts = saveTexts(c);
    const bool in = DocumentKindInfoOf(c.kind).effect == StockEffect::In;
    // The in or out wording follows the kind's stock effect, then the trimmed line name and a
    // closing quote are appended.
    return QString::fromUtf8(in ? texts.lineInFailed : texts.lineOutFailed) + name + QStringLiteral("'出错！");
}

// The header as the query of its kind reads it.
ReviewHeader readHeader(RecordsetObject& rs)
{
    ReviewHeader h;
    h.number = field(rs, "编号");
    h.handler = field(rs, "经手人");
    h.date = dateOf(field(rs, "用户时间"));
    h.remark = field(rs, "备注");
    h.warehouse = field(rs, "仓库编号");
    h.warehouseName = field(rs, "仓库名称");
    h.targetWarehouse = field(rs, "收货仓编号");
    h.targetWarehouseName = field(rs, "收货仓名称");
    h.supplier = field(rs, "供应商");
    h.supplierCode = field(rs, "供应商编号");
    h.party = field(rs, "对方");
    h.applicant = field(rs, "申请人");
    h.applicantCode = field(rs, "申请人编号");
    h.partner = field(rs, "合作伙伴");
    h.partnerCode = field(rs, "合作伙伴编号");
    h.method = field(rs, "方式");
    h.invoice = field(rs, "发票号");
    h.original = field(rs, "原单号");
    h.cash = field(rs, "现付金额");
    bool ok = false;
    const int state = field(rs, "状态").toInt(&ok);
    // A missing or non-numeric 状态 gives -1 rather than 0, which matches DocumentState::Unprocessed
    // elsewhere.
    h.state = ok ? state : -1;
    return h;
}

}  // namespace

Lookup<ReviewHeader> LoadReviewHeader(ConnectionObject& connection, DocumentKind kind, const QString& number)
{
    return LookUpRow(connection, headerSql(kind), {number}, readHeader);
}

bool OpenReviewLines(RecordsetObject& lines, DocumentKind kind, const QString& number, const QString& sourceWarehouse,
                     ReviewLinePart part)
{
    const QString goods = QStringLiteral("SELECT 库房明细.商品编号 AS 编号, 商品信息.名称 AS 名称, 商品信息.规格 AS 规格, "
                                         "商品信息.单位 AS 单位, ");
    const QString receipt = QStringLiteral("库房明细.数量 AS 数量, 库房明细.单价 AS 单价, "
                                           "库房明细.数量 * 库房明细.单价 AS 金额, 库房明细.摘要 AS 摘要");
    const QString issue = QStringLiteral("ABS(库房明细.数量) AS 数量, 库房明细.单价 AS 单价, "
                                         "ABS(库房明细.数量) * 库房明细.单价 AS 金额, 库房明细.发票号 AS 发票号, "
                                         "库房明细.摘要 AS 摘要");
    // Lines whose goods row is gone are left out, except where a document
    // moves between warehouses or is assembled.
    const QString inner = QStringLiteral(" FROM 库房明细 INNER JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号");
    const QString outer = QStringLiteral(" FROM 库房明细 LEFT JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号");
    const QString order = QStringLiteral(" ORDER BY 库房明细.ID");
    const QString byNumber = QStringLiteral(" WHERE 库房明细.单据编号 = ?");

    // The part is consulted only for assembly. There, every part other than Products, All
    // included, opens the materials: the negative lines shown through ABS.
    switch (kind) {
    case K::Assembly:
        if (part == ReviewLinePart::Products)
            return lines.open(goods + receipt + outer + byNumber + QStringLiteral(" AND 库房明细.数量 > 0") + order,
                              {number});
        return lines.open(goods + issue + outer + byNumber + QStringLiteral(" AND 库房明细.数量 < 0") + order, {number});
    case K::Transfer:
    case K::GoodsCollection:
        // Each line is stored for both warehouses; the source's rows list it once.
        return lines.open(goods + issue + outer + byNumber + QStringLiteral(" AND 库房明细.仓库编号 = ?") + order,
                          {number, sourceWarehouse});
    case K::OtherReceipt:
    case K::SalesReturn:
    case K::ProductionReceipt:
        return lines.open(goods + receipt + inner + byNumber + order, {number});
    case K::PurchaseReceipt:
        // 原有数量 repeats the stored 数量, so the grid keeps the quantity as loaded beside the one the
        // user edits.
        return lines.open(goods + receipt + QStringLiteral(", 库房明细.数量 AS 原有数量") + inner + byNumber + order,
                          {number});
    default:
        // Every other kind is read as an issue: quantities shown positive, and lines whose goods
        // are gone left out.
        return lines.open(goods + issue + inner + byNumber + order, {number});
    }
}

Lookup<QString> LoadDocumentFlow(ConnectionObject& connection, const QString& number)
{
    return LookUpRow(connection, QStringLiteral("SELECT 流程 FROM 库单信息 WHERE 编号 = ?"), {number},
                     [](RecordsetObject& rs) { return rs.text(0); });
}

Lookup<int> LoadDocumentState(ConnectionObject& connection, const QString& number)
{
    return LookUpRow(connection, QStringLiteral("SELECT 状态 FROM 库单信息 WHERE 编号 = ?"), {number},
                     [](RecordsetObject& rs) { return rs.value(0).toInt(); });
}

Lookup<bool> FlowContainsToken(ConnectionObject& connection, const QString& number, const QString& token,
                               QString* flow)
{
    const Lookup<QString> text = LoadDocumentFlow(connection, number);
    // *flow is written even when the document is missing; it is then empty.
    if (flow)
        *flow = text.valueOr(QString());
    if (!text.isFound())
        return Lookup<bool>::carried(text);
    // An empty token always answers false, so a kind without an edit token never allows
    // corrections.
    return Lookup<bool>::found(!token.isEmpty() && text.value().contains(token, Qt::CaseSensitive));
}

QString EditTokenOf(DocumentKind kind) { return QString::fromUtf8(DocumentKindInfoOf(kind).review.editToken); }

// Refusals come in a fixed order: completeness, the cash text, nameless goods, each line's
// quantity, price and amount in grid order, then the header totals. A purchase needs no receiver,
// and a warehouse of "-1" counts as none. Cash typed as a text that does not parse gives the
// completeness message.
QString CheckReviewCorrection(const ReviewCorrection& c, const SqlDialect& dialect)
{
    const QString incomplete = QString::fromUtf8(saveTexts(c).incomplete);
    const bool noWarehouse = c.warehouse.trimmed().isEmpty() || c.warehouse == u"-1";
    const bool noReceiver = !isPurchase(c) && c.supplier.isEmpty() && c.applicant.isEmpty();
    if (c.number.isEmpty() || noWarehouse || c.lines.empty() || noReceiver)
        return incomplete;
    if (!c.cash.trimmed().isEmpty() && !Decimal::fromTyped(c.cash))
        return incomplete;
    QStringList names;
    for (const ReviewLine& line : c.lines)
        names << line.name;
    if (const QString nameless = NamelessLineRefusal(names); !nameless.isEmpty())
        return nameless;
    Decimal amount;
    int row = 0;
    for (const ReviewLine& line : c.lines) {
        ++row;
        QString refusal = LineQuantityRefusal(row, line.name, line.quantity, dialect);
        if (refusal.isEmpty())
            refusal = LinePriceRefusal(row, line.name, line.price, dialect, PriceRule::AtLeastZero);
        if (refusal.isEmpty())
            refusal = LineAmountRefusal(row, line.name, line.quantity, line.price, dialect);
        if (!refusal.isEmpty())
            return refusal;
        // Sums Σ quantity × price for the header's total. Lines of 2 × 3.5 and 1 × 4 give 11.
        amount += LineFigure(line.quantity) * LineFigure(line.price);
    }
    // The cash paid and what is booked from it, as the header stores them.
    if (!MoneyFits(LineFigure(c.cash), dialect))
        return FigureTooLargeMessage(QStringLiteral("现金付款"), c.cash, dialect);
    // Booked is the total less the cash and may be negative. With a total of 11 and cash of 5, 6
    // must fit the money column.
    if (const Decimal booked = amount - LineFigure(c.cash); !MoneyFits(booked, dialect))
        return FigureTooLargeMessage(QStringLiteral("记账"), MoneyAsStored(booked).toText(), dialect);
    return QString();
}

WriteResult WriteReviewCorrection(ConnectionObject& connection, const ReviewCorrection& c)
{
    // A failed statement's reason goes under the step's words.
    const auto fail = [&connection](const QString& text) {
        // WithReason adds the connection's error text under the step's words.
        return WriteResult::failed(WithReason(text, connection));
    };
    const auto refuse = [](const QString& text) { return WriteResult::refused(text); };
    // The window checks before its transaction; a caller that did not is
    // refused here, before anything is written.
    if (const QString refusal = CheckReviewCorrection(c, connection.dialect()); !refusal.isEmpty())
        return refuse(refusal);
    // Locked before anything is read, so that a second approver's
    // corrections or approval wait for ours.
    RecordsetObject doc;
    doc.setActiveConnection(connection);
    // The dialect's forUpdate suffix locks the row for the rest of the caller's transaction.
    if (!doc.open(QStringLiteral("SELECT 状态, 流程 FROM 库单信息 WHERE 编号 = ?") + connection.dialect().forUpdate(),
                  {c.number}))
        return fail(headerFailure(c));
    const QString token = EditTokenOf(c.kind);
    // The correction is refused as no longer waiting in any of these cases: the row is gone, its
    // state has moved on, the stored flow differs from the one the window loaded because another
    // approver moved it, the kind has no edit token, or the loaded step lacks the token.
    if (!doc.hasRow() || doc.value(0).toInt() != int(DocumentState::Unprocessed) || doc.text(1) != c.loadedFlow ||
        token.isEmpty() || !c.loadedFlow.contains(token, Qt::CaseSensitive))
        return WriteResult::refused(kNotWaitingMessage, WriteResult::Tone::Information,
                                    WriteResult::Refusal::NotWaiting);
    // The document's recordset is closed before the line companies are read with a recordset of
    // their own.
    doc.close();
    LineCompanies companies;
    if (!readLineCompanies(connection, c.number, &companies))
        return fail(QStringLiteral("修改库单信息出错！"));
    // Nothing has been written yet, so this refusal leaves the document as it was.
    if (!companies.found)
        return refuse(QStringLiteral("单据") + c.number + QStringLiteral("既无明细也无经手人，无法确定它属于哪个公司！"));

    // What the corrections name is held against its delete on another desk,
    // as a document save holds it: the partner, then the companies the
    // lines are booked under, the warehouse and the goods. One gone
    // refuses them.
    const Check partner = HoldDocumentPartner(connection, c.supplier.trimmed());
    if (partner.isFailed())
        return WriteResult::failed(WithReason(kPartnerLookupFailed, partner.words()));
    if (partner.isRefused())
        return refuse(partner.words());
    QStringList goods, names, lineCompanies;
    for (const ReviewLine& line : c.lines) {
        goods << line.goods.trimmed();
        names << line.name;
    }
    // Only companies other than the document's own are passed as extra companies to hold. A
    // company repeated across lines is passed once for each line key it was stored under.
    for (const QString& company : companies.byLine)
        if (company != companies.document)
            lineCompanies << company;
    const Check gone = HoldStockReferences(connection, companies.document, {c.warehouse}, goods, names, lineCompanies);
    if (gone.isFailed())
        return WriteResult::failed(WithReason(QStringLiteral("修改库单信息出错！"), gone.words()));
    if (gone.isRefused())
        return refuse(gone.words());

    Decimal amount;
    for (const ReviewLine& line : c.lines)
        amount += LineFigure(line.quantity) * LineFigure(line.price);
    const Decimal cash = LineFigure(c.cash);
    // Recomputed the way CheckReviewCorrection computes it. A total of 7 with cash of 5 stores
    // 现付金额 5 and 记账 2.
    const Decimal booked = MoneyAsStored(amount - cash);

    const bool purchase = isPurchase(c);
    // The purchase form leaves 申请人 as stored; only the sales form writes the employee.
    const bool header =
        purchase ? connection.execute(QStringLiteral("UPDATE 库单信息 SET 仓库编号 = ?, 供应商编号 = ?, 备注 = ?, "
                                                     "现付金额 = ?, 记账 = ? WHERE 编号 = ?"),
                                      {nullIfEmpty(c.warehouse), nullIfEmpty(c.supplier), nullIfEmpty(c.remark), cash.toParameter(),
                                       booked.toParameter(), c.number})
                 : connection.execute(QStringLiteral("UPDATE 库单信息 SET 仓库编号 = ?, 申请人 = ?, 供应商编号 = ?, "
                                                     "备注 = ?, 现付金额 = ?, 记账 = ? WHERE 编号 = ?"),
                                      {nullIfEmpty(c.warehouse), nullIfEmpty(c.applicant), nullIfEmpty(c.supplier),
                                       nullIfEmpty(c.remark), cash.toParameter(), booked.toParameter(),
                                       c.number});
    if (!header)
        return fail(headerFailure(c));
    // Every stored line goes, and the grid's lines are written anew. A failure from here on leaves
    // the lines deleted, and the caller's transaction decides whether that stands.
    if (!connection.execute(QStringLiteral("DELETE FROM 库房明细 WHERE 单据编号 = ?"), {c.number}))
        return fail(QStringLiteral("修改库单信息出错！"));

    const Lookup<QString> now = GetServerTime(connection);
    // One server time stamps every inserted line. A time that is missing or not in this format
    // fails the write before any line is inserted.
    const QDateTime when = QDateTime::fromString(now.valueOr(QString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid())
        return WriteResult::failed(WithReason(QStringLiteral("修改库单信息出错！"), now.words()));
    for (const ReviewLine& line : c.lines) {
        const Decimal quantity = LineFigure(line.quantity);
        // A sale leaves the warehouse; a purchase's lines carry the document's invoice.
        const QString batch = purchase ? c.invoice : line.batch;
        // A line whose goods and batch match a stored line keeps that line's company. A new pair
        // takes the document's company.
        const QString company = companies.byLine.value(lineKey(line.goods, batch), companies.document);
        const QVariantList values{nullIfEmpty(company),
                                  nullIfEmpty(c.warehouse),
                                  c.number,
                                  line.goods.trimmed(),
                                  (purchase ? quantity : -quantity).toParameter(),
                                  LineFigure(line.price).toParameter(),
                                  nullIfEmpty(line.note),
                                  KindCode(c.kind),
                                  when,
                                  nullIfEmpty(batch)};
        if (!connection.execute(QStringLiteral("INSERT INTO 库房明细 (店面编号, 仓库编号, 单据编号, 商品编号, 数量, 单价, "
                                               "摘要, 状态, 单据类型, 操作日期, 发票号) "
                                               "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
                                values))
            return fail(lineFailure(c, line.name.trimmed()));
    }
    WriteResult written;
    // The write returns without committing; it only reports that every statement succeeded.
    written.written = true;  // the approval's transaction commits it, or not
    return written;
}
