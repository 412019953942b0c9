#include "documents/DocumentSave.h"

#include "core/DataAccess.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/Stock.h"
#include "core/TypedFigures.h"
#include "core/WriteResult.h"
#include "database/StockPosting.h"
#include "documents/DocumentGone.h"
#include "documents/DocumentLines.h"
#include "masterdata/ReferenceChecks.h"
#include "platform/data/MoneyColumns.h"
#include "platform/runtime/WindowRuntime.h"

#include <QDateTime>

namespace {

// The kind's save texts; the kinds saved elsewhere speak as the issue.
const DocumentSaveTexts& textsOf(DocumentKind kind)
{
    const DocumentSaveTexts* texts = DocumentKindInfoOf(kind).save;
    return texts ? *texts : *DocumentKindInfoOf(DocumentKind::OtherIssue).save;
}

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

bool savedHere(DocumentKind kind)
{
    const DocumentKindInfo* info = FindDocumentKind(KindCode(kind));
    return info && info->save;
}

// An empty text is stored as NULL; a kept empty text as '' (never a null
// QString, which would bind NULL).
QVariant nullIfEmpty(const QString& value) { return value.isEmpty() ? QVariant() : QVariant(value); }
QVariant keptText(const QString& value) { return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value); }

bool chosen(const QString& code) { return !code.trimmed().isEmpty() && code != QLatin1String("-1"); }

// The lines that are stored: those before the first one without a name.
std::vector<const DocumentLine*> storedLines(const std::vector<DocumentLine>& lines)
{
    std::vector<const DocumentLine*> kept;
    for (const DocumentLine& line : lines) {
        if (line.name.trimmed().isEmpty())
            break;
        kept.push_back(&line);
    }
    return kept;
}

bool hasParty(DocumentKind kind) { return DocumentKindInfoOf(kind).party != PartyChoice::None; }

// Whether the party is always a partner (the supplier).
bool hasSupplier(DocumentKind kind)
{
    const PartyChoice party = DocumentKindInfoOf(kind).party;
    return party == PartyChoice::SupplierList || party == PartyChoice::SupplierPicker;
}

// The partner the header stores in 供应商编号: the supplier, or a party
// chosen among the partners; empty when there is none.
QString partnerOf(const DocumentDraft& draft)
{
    if (hasSupplier(draft.kind))
        return draft.party;
    if (hasParty(draft.kind) && draft.partyKind != ReceiverKind::Employee)
        return draft.party;
    return QString();
}

const QString kNotAPartner = QStringLiteral("所选合作伙伴无效，请重新选择！");

QString namelessLineRefusal(const std::vector<DocumentLine>& lines)
{
    QStringList names;
    names.reserve(qsizetype(lines.size()));
    for (const DocumentLine& line : lines)
        names << line.name;
    return NamelessLineRefusal(names);
}

QString lineRefusal(const std::vector<DocumentLine>& lines, const SqlDialect& dialect)
{
    int row = 0;
    for (const DocumentLine* line : storedLines(lines)) {
        ++row;
        QString refusal = LineQuantityRefusal(row, line->name, line->quantity, dialect);
        if (refusal.isEmpty())
            refusal = LinePriceRefusal(row, line->name, line->price, dialect);
        if (refusal.isEmpty())
            refusal = LineAmountRefusal(row, line->name, line->quantity, line->price, dialect);
        if (!refusal.isEmpty())
            return refusal;
    }
    return QString();
}

// The cash paid and 记账 of a document with cash fields: numbers the
// database keeps (an empty text is 0).
QString cashRefusal(const DocumentDraft& draft, const SqlDialect& dialect)
{
    for (const auto& [label, typed] : {std::pair{QStringLiteral("现金付款"), draft.cash},
                                       std::pair{QStringLiteral("记账"), draft.account}}) {
        if (typed.trimmed().isEmpty())
            continue;
        const TypedFigure figure = ReadTypedFigure(typed, dialect);
        if (figure.fault == TypedFigure::TooLarge)
            return FigureTooLargeMessage(label, typed, dialect);
        if (figure.fault == TypedFigure::NoNumber)
            return label + QStringLiteral("“") + typed + QStringLiteral("”无效：") + label + QStringLiteral("必须是数字！");
    }
    return QString();
}

// The price a line stores: the assembly stores the number (0 for empty),
// the other kinds NULL for an empty price.
QVariant storedPrice(DocumentKind kind, const QString& typed)
{
    const std::optional<Decimal> price = TypedMoney(typed);
    if (kind == DocumentKind::Assembly)
        return price.value_or(Decimal()).toParameter();
    return price ? price->toParameter() : QVariant();
}

// One 库房明细 row as it is stored and posted.
struct StockRow {
    QString company;
    QString warehouse;
    QString goods;
    Decimal quantity;  // signed
    QVariant price;
    QVariant note;
    QVariant batch;       // 发票号 as stored
    QString name;         // for the messages
};

const QString kInsertLine = QStringLiteral(
    "INSERT INTO 库房明细 (店面编号, 仓库编号, 单据编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, 操作日期, 发票号) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)");

// The failure texts of a posting: the save's, or the approval's, which
// speak of every leaving row alike and name the batch of a short one.
enum class Posting { Save, Approval };

QString postOutFailedText(DocumentKind kind, Posting posting)
{
    return posting == Posting::Approval ? QStringLiteral("更新物品库存信息出错:'") : text(textsOf(kind).postOutFailed);
}

QString postInFailedText(DocumentKind kind, Posting posting)
{
    const DocumentSaveTexts& t = textsOf(kind);
    return text(posting == Posting::Approval && t.approvalPostInFailed ? t.approvalPostInFailed : t.postInFailed);
}

// The batch a row moves: produced goods enter the empty batch; their
// 发票号 holds the production date.
QString postedBatch(DocumentKind kind, const StockRow& row)
{
    return !row.quantity.isNegative() && DocumentKindInfoOf(kind).extra == HeaderExtra::ProductionDate
               ? QString()
               : VariantToText(row.batch);
}

// The failure of a row's posting that went wrong, with the server's text.
QString postFailure(ConnectionObject& connection, DocumentKind kind, const StockRow& row, Posting posting)
{
    return WithReason(FailureNamingGoods(row.quantity.isNegative() ? postOutFailedText(kind, posting)
                                                              : postInFailedText(kind, posting),
                                             row.name),
                          connection);
}

// Posts one row by the kind's rule; an empty text when posted, otherwise
// the message of the failure.
QString postRow(ConnectionObject& connection, DocumentKind kind, const StockRow& row, Posting posting)
{
    const bool out = row.quantity.isNegative();
    const QString batch = postedBatch(kind, row);
    const QVariant price = row.price.isNull() ? Decimal().toParameter() : row.price;
    const int result = UpdateStock(connection, out ? QStringLiteral("OUT") : QStringLiteral("IN"), row.company,
                                   row.warehouse, row.goods, batch, row.quantity.abs().toParameter(), price);
    if (result == StockPostFailed)
        return postFailure(connection, kind, row, posting);
    if (result == StockShort && out)
        return kind == DocumentKind::Assembly && posting == Posting::Save
                   ? row.name + QStringLiteral(":库存不足!")
                   : row.name + QLatin1Char(':') + batch + QStringLiteral("库存不足!");
    if (result == StockBeyondLargest)
        return BeyondLargestStockText(connection, row.name, batch);
    return QString();
}

StockKey stockKeyOf(DocumentKind kind, const StockRow& row)
{
    return {row.company, row.warehouse, row.goods, postedBatch(kind, row)};
}

// The rows in the order of their stock keys (rows of one batch in their
// own order).
std::vector<const StockRow*> inKeyOrder(DocumentKind kind, const std::vector<StockRow>& rows)
{
    std::vector<const StockRow*> ordered;
    for (const StockRow& row : rows)
        ordered.push_back(&row);
    SortByStockKey(ordered, [kind](const StockRow* row) { return stockKeyOf(kind, *row); });
    return ordered;
}

// Holds the batches the rows post to (HoldStockKeys), so that desks
// posting to one batch queue here; the failure's message, worded as the
// posting of the first of them, or an empty text.
QString holdBatches(ConnectionObject& connection, DocumentKind kind, const std::vector<StockRow>& rows,
                    Posting posting)
{
    std::vector<StockKey> keys;
    keys.reserve(rows.size());
    for (const StockRow& row : rows)
        keys.push_back(stockKeyOf(kind, row));
    if (rows.empty() || HoldStockKeys(connection, std::move(keys)))
        return QString();
    return postFailure(connection, kind, *inKeyOrder(kind, rows).front(), posting);
}

// Posts the rows in the order of their stock keys, so that two desks never
// take the same batches crosswise; the first failure's message, or an
// empty text.
QString postRows(ConnectionObject& connection, DocumentKind kind, const std::vector<StockRow>& rows,
                 Posting posting)
{
    for (const StockRow* row : inKeyOrder(kind, rows)) {
        const QString failure = postRow(connection, kind, *row, posting);
        if (!failure.isEmpty())
            return failure;
    }
    return QString();
}

// Stores a row; the failure's message or an empty text.
QString storeRow(ConnectionObject& connection, DocumentKind kind, const QString& number, const QDateTime& when,
                 const StockRow& row)
{
    if (!connection.execute(kInsertLine, {nullIfEmpty(row.company), nullIfEmpty(row.warehouse), number,
                                          nullIfEmpty(row.goods), row.quantity.toParameter(), row.price, row.note, KindCode(kind),
                                          when, row.batch})) {
        const DocumentSaveTexts& t = textsOf(kind);
        return WithReason(text(row.quantity.isNegative() ? t.lineOutFailed : t.lineInFailed) + row.name
                                  + QStringLiteral("'出错！"),
                              connection);
    }
    return QString();
}

// The rows of a draft in the order they are stored.
std::vector<StockRow> rowsOf(const DocumentDraft& draft, const QString& company)
{
    const DocumentKindInfo& info = DocumentKindInfoOf(draft.kind);
    const DocumentKind kind = draft.kind;
    std::vector<StockRow> rows;
    const auto base = [&](const DocumentLine& line, int sign) {
        StockRow row;
        row.company = company;
        row.warehouse = draft.warehouse;
        row.goods = line.goods;
        const Decimal quantity = TypedMoneyOrZero(line.quantity);
        row.quantity = sign < 0 ? -quantity : quantity;
        row.price = storedPrice(kind, line.price);
        row.note = nullIfEmpty(line.note);
        row.name = line.name.trimmed();
        return row;
    };
    for (const DocumentLine* line : storedLines(draft.lines)) {
        switch (info.effect) {
        case StockEffect::In: {
            StockRow row = base(*line, 1);
            if (info.extra == HeaderExtra::SourceDocument)
                row.batch = nullIfEmpty(draft.original);
            else if (info.extra == HeaderExtra::ProductionDate)
                row.batch = draft.productionDate.toString(QStringLiteral("yyyy-MM-dd"));
            else
                row.batch = nullIfEmpty(draft.invoice);
            rows.push_back(row);
            break;
        }
        case StockEffect::OutAndIn: {
            StockRow leaving = base(*line, -1);
            leaving.batch = nullIfEmpty(line->batch);
            StockRow entering = leaving;
            entering.warehouse = draft.targetWarehouse;
            entering.quantity = -leaving.quantity;
            rows.push_back(leaving);
            rows.push_back(entering);
            break;
        }
        default: {  // Out, and an assembly's materials
            StockRow row = base(*line, -1);
            row.batch = nullIfEmpty(line->batch);
            rows.push_back(row);
            break;
        }
        }
    }
    if (kind == DocumentKind::Assembly)
        for (const DocumentLine* line : storedLines(draft.products)) {
            StockRow row = base(*line, 1);
            row.note = keptText(line->note);  // a product's empty note stays an empty text
            rows.push_back(row);
        }
    return rows;
}

// The header's values, in the column order of kInsertHeader.
const QString kInsertHeader = QStringLiteral(
    "INSERT INTO 库单信息 (编号, 经手人, 审核人, 仓库编号, 收货仓编号, 申请人, 供应商编号, 备注, 操作时间, 用户时间, "
    "现付金额, 记账, 发票号, 单据类型, 状态, 流程, 方式, 流程类型, 原单号, 生产日期) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

QVariantList headerValues(const DocumentDraft& draft, const DocumentAuthor& author, const QDateTime& when,
                          const std::optional<std::pair<QString, QString>>& approval)
{
    const DocumentKindInfo& info = DocumentKindInfoOf(draft.kind);
    const DocumentKind kind = draft.kind;
    const bool assembly = kind == DocumentKind::Assembly;
    const bool twoWarehouses = info.effect == StockEffect::OutAndIn;
    const bool money = !assembly && !twoWarehouses;

    QVariant applicant, supplier;
    if (hasSupplier(kind))
        supplier = nullIfEmpty(draft.party);
    else if (hasParty(kind))
        (draft.partyKind == ReceiverKind::Employee ? applicant : supplier) = nullIfEmpty(draft.party);

    QVariant invoice, original, produced;
    if (info.invoice)
        invoice = nullIfEmpty(draft.invoice);
    if (info.extra == HeaderExtra::SourceDocument)
        original = nullIfEmpty(draft.original);
    if (info.extra == HeaderExtra::ProductionDate)
        produced = draft.productionDate;

    const QString method =
        info.flowKey == FlowKey::Operation ? draft.operationName : QString::fromUtf8(info.method);
    return {draft.number,
            author.user.employee,
            assembly ? keptText(QString()) : QVariant(),  // 审核人
            draft.warehouse,
            twoWarehouses ? QVariant(draft.targetWarehouse) : QVariant(),
            applicant,
            supplier,
            assembly ? keptText(draft.remark) : nullIfEmpty(draft.remark),
            when,
            draft.date,
            money ? LineFigure(draft.cash).toParameter() : QVariant(),
            money ? LineFigure(draft.account).toParameter() : QVariant(),
            invoice,
            KindCode(kind),
            approval ? 0 : 1,
            approval ? QVariant(approval->second) : QVariant(),  // 流程: the approver
            nullIfEmpty(method),
            approval ? QVariant(approval->first) : QVariant(),  // 流程类型
            original,
            produced};
}

// A document of that number is stored already: this save stored nothing.
QString numberTakenMessage(const QString& number)
{
    return QStringLiteral("单据%1已经存在,本次没有保存。该单据可能已经保存过了,请先查看单据%1!").arg(number);
}

DocumentSaveResult failed(const QString& message)
{
    DocumentSaveResult result;
    result.message = message;
    return result;
}

DocumentSaveResult refused(const QString& message)
{
    DocumentSaveResult result;
    result.refuse(message);
    return result;
}

// Written inside the transaction, for it to commit.
DocumentSaveResult done(bool pending, const QString& message)
{
    DocumentSaveResult result;
    result.written = true;
    result.pending = pending;
    result.message = message;
    return result;
}

// Holds what the document names (company, warehouses, goods, a stock
// method) and its author's department: passed when all are there, refused
// naming what is gone, failed when a look-up failed.
Check holdReferences(ConnectionObject& connection, const DocumentDraft& draft, const DocumentAuthor& author,
                     const std::vector<StockRow>& rows)
{
    QStringList warehouses, goods, names;
    for (const StockRow& row : rows) {
        warehouses << row.warehouse;
        goods << row.goods;
        names << row.name;
    }
    warehouses << draft.warehouse;
    // The department is only held: a flow's change takes its units' rows
    // first, so that the flow looked up after this is the one its waiting
    // documents are counted by.
    const Check gone =
        HoldStockReferences(connection, author.company, warehouses, goods, names, {author.user.department});
    if (gone.hasPassed() && DocumentKindInfoOf(draft.kind).flowKey == FlowKey::Operation)
        return HoldMasterRows(connection, MasterRow::StockMode, {draft.operationKey}, {draft.operationName});
    return gone;
}

// The work of a save inside its transaction: written when every statement
// and posting went through (the caller commits).
DocumentSaveResult storeInTransaction(ConnectionObject& connection, const DocumentDraft& draft,
                                      const DocumentAuthor& author)
{
    const DocumentKindInfo& info = DocumentKindInfoOf(draft.kind);
    const DocumentSaveTexts& t = textsOf(draft.kind);

    // A save tried again under its number after a reply that never came may
    // find the document stored: said so, instead of the key's clash.
    const Lookup<qint64> sameNumber =
        QueryCount(connection, QStringLiteral("SELECT COUNT(*) AS n FROM 库单信息 WHERE 编号 = ?"), {draft.number});
    if (!sameNumber.isFound())
        return failed(WithReason(text(t.headerFailed), sameNumber.words()));
    if (sameNumber.value() > 0)
        return refused(numberTakenMessage(draft.number));

    // The partner may have gone, or been made a group, since it was chosen.
    const Check partner = CheckDocumentPartner(connection, draft);
    if (partner.isFailed())
        return failed(WithReason(kPartnerLookupFailed, partner.words()));
    if (partner.isRefused())
        return refused(partner.words());

    // What it names is held against a delete on another desk, and its
    // author's department against a change of the flow bound to it.
    const std::vector<StockRow> rows = rowsOf(draft, author.company);
    const Check held = holdReferences(connection, draft, author, rows);
    if (held.isFailed())
        return failed(WithReason(text(t.headerFailed), held.words()));
    if (held.isRefused())
        return refused(held.words());

    const Lookup<QString> now = GetServerTime(connection);
    const QDateTime when = QDateTime::fromString(now.valueOr(QString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid())
        return failed(WithReason(text(t.headerFailed), now.words()));

    // The approval flow: (flow type, approver) when approval applies. A
    // failed look-up stops the save; it never lets the document through
    // unapproved.
    std::optional<std::pair<QString, QString>> approval;
    if (info.flowKey != FlowKey::Never) {
        const int key = info.flowKey == FlowKey::Operation ? draft.operationKey.toInt() : KindCode(draft.kind);
        const Lookup<QString> flow = FindFlowType(connection, author.user.department, key);
        const Lookup<QString> approver = flow.isFound() ? FindApprover(connection, author.user, flow.value())
                                                        : Lookup<QString>::carried(flow);
        if (!approver.isFound())
            return failed(WithReason(QStringLiteral("读取审批流程出错！"), approver.words()));
        if (approver.value() != kNoApprovalNeeded)
            approval = std::make_pair(flow.value(), approver.value());
    }

    // A document posted now queues for its batches before its header and
    // lines, behind the desks posting to the same batches (HoldStockKeys).
    if (!approval) {
        const QString failure = holdBatches(connection, draft.kind, rows, Posting::Save);
        if (!failure.isEmpty())
            return failed(failure);
    }

    if (!connection.execute(kInsertHeader, headerValues(draft, author, when, approval)))
        return failed(WithReason(text(t.headerFailed), connection));

    // The lines in the order of the grid; their postings in the order of
    // their batches.
    for (const StockRow& row : rows) {
        const QString failure = storeRow(connection, draft.kind, draft.number, when, row);
        if (!failure.isEmpty())
            return failed(failure);
    }
    if (!approval) {
        const QString failure = postRows(connection, draft.kind, rows, Posting::Save);
        if (!failure.isEmpty())
            return failed(failure);
    }
    return done(approval.has_value(), text(approval ? t.pending : t.success));
}

}  // namespace

DocumentAuthor CurrentDocumentAuthor() { return {CurrentFlowUser(), gCurrentUser.Company.code}; }

QString CheckDocumentDraft(const DocumentDraft& draft, const DocumentAuthor& author, const SqlDialect& dialect)
{
    if (!savedHere(draft.kind))
        return QStringLiteral("此类单据不能在这里保存！");
    const DocumentKindInfo& info = DocumentKindInfoOf(draft.kind);
    const DocumentKind kind = draft.kind;
    bool complete = !draft.number.trimmed().isEmpty() && !author.user.employee.isEmpty()
                    && chosen(draft.warehouse) && !draft.lines.empty();
    if (info.effect == StockEffect::OutAndIn)
        complete = complete && chosen(draft.targetWarehouse);
    if (kind == DocumentKind::Assembly)
        complete = complete && !draft.products.empty();
    if (info.flowKey == FlowKey::Operation)
        complete = complete && chosen(draft.operationKey);
    if (hasParty(kind))
        complete = complete && chosen(draft.party);
    if (!complete)
        return text(textsOf(kind).incomplete);
    // The lines stored are then every line shown.
    QString refusal = namelessLineRefusal(draft.lines);
    if (refusal.isEmpty() && kind == DocumentKind::Assembly)
        refusal = namelessLineRefusal(draft.products);
    if (refusal.isEmpty())
        refusal = lineRefusal(draft.lines, dialect);
    if (refusal.isEmpty() && kind == DocumentKind::Assembly)
        refusal = lineRefusal(draft.products, dialect);
    if (refusal.isEmpty() && info.effect != StockEffect::OutAndIn && kind != DocumentKind::Assembly)
        refusal = cashRefusal(draft, dialect);
    return refusal;
}

QString NamelessLineRefusal(const QStringList& names)
{
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].trimmed().isEmpty())
            return QStringLiteral("第%1行的物品没有名称，请先在物品信息中填写名称！").arg(i + 1);
    return QString();
}

Check HoldDocumentPartner(ConnectionObject& connection, const QString& partner)
{
    if (partner.isEmpty())
        return Check::passed();
    return LockRows(connection, QStringLiteral("供应商信息"), {partner}, RowLock::KeyShare,
                    RowsGone::refused(kNotAPartner), QStringLiteral("级别 = 1"));
}

Check CheckDocumentPartner(ConnectionObject& connection, const DocumentDraft& draft)
{
    return HoldDocumentPartner(connection, partnerOf(draft));
}

DocumentSaveResult StoreDocument(ConnectionObject& connection, const DocumentDraft& draft,
                                 const DocumentAuthor& author)
{
    const QString refusal = CheckDocumentDraft(draft, author, connection.dialect());
    if (!refusal.isEmpty())
        return refused(refusal);
    // Nothing is asked inside the transaction: a save that met another
    // desk's locks runs again, from the start.
    DocumentSaveResult result;
    if (CommitWrittenWork(connection, result, [&] { return storeInTransaction(connection, draft, author); }))
        return result;
    // BEGIN or COMMIT failed.
    return failed(WriteFailureMessage(connection, WithReason(text(textsOf(draft.kind).headerFailed), connection),
                                      DocumentToCheck(draft.number)));
}

DocumentSaveResult PostStoredDocument(ConnectionObject& connection, const QString& number)
{
    const Lookup<int> kind = LookUpRow(connection, QStringLiteral("SELECT 单据类型 FROM 库单信息 WHERE 编号 = ?"),
                                       {number}, [](RecordsetObject& rs) { return rs.value(0).toInt(); });
    if (kind.isFailed())
        return failed(WithReason(kDocumentReadFailed, kind.words()));
    const DocumentKindInfo* info = kind.isFound() ? FindDocumentKind(kind.value()) : nullptr;
    if (!info)
        return refused(DocumentGoneMessage(number));
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(QStringLiteral("SELECT d.店面编号 AS 店面编号, d.仓库编号 AS 仓库编号, d.商品编号 AS 商品编号, "
                                "d.数量 AS 数量, d.单价 AS 单价, d.发票号 AS 发票号, "
                                "COALESCE(g.名称, d.商品编号) AS 名称, g.编号 AS 商品 "
                                "FROM 库房明细 d LEFT JOIN 商品信息 g ON g.编号 = d.商品编号 "
                                "WHERE d.单据编号 = ? ORDER BY d.ID"),
                 {number}))
        return failed(WithReason(kDocumentReadFailed, connection));
    std::vector<StockRow> rows;
    for (rs.moveFirst(); rs.hasRow(); rs.moveNext()) {
        StockRow row;
        row.company = rs.text(0);
        row.warehouse = rs.text(1);
        row.goods = rs.text(2);
        row.quantity = rs.decimal(3).value_or(Decimal());
        row.price = rs.value(4).isNull() ? QVariant() : rs.decimal(4).value_or(Decimal()).toParameter();
        row.batch = rs.value(5);
        row.name = rs.text(6);
        // A line whose goods item is gone is a fault, never a line skipped.
        if (rs.value(7).isNull())
            return failed(FailureNamingGoods(row.quantity.isNegative() ? postOutFailedText(info->kind, Posting::Approval)
                                                              : postInFailedText(info->kind, Posting::Approval),
                                             row.goods)
                          + QStringLiteral("\r\n商品信息中没有此商品"));
        rows.push_back(row);
    }
    QString failure = holdBatches(connection, info->kind, rows, Posting::Approval);
    if (failure.isEmpty())
        failure = postRows(connection, info->kind, rows, Posting::Approval);
    if (!failure.isEmpty())
        return failed(failure);
    return done(false, QString());
}

bool RunDocumentSave(const DocumentDraft& draft)
{
    Runtime& runtime = Runtime::instance();
    const DocumentAuthor author = CurrentDocumentAuthor();
    const DocumentSaveTexts& t = textsOf(draft.kind);
    const auto ask = [&] {
        return runtime.message(text(t.confirm), MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    // The assembly asks before it checks; the other kinds check first.
    const bool asksFirst = draft.kind == DocumentKind::Assembly;
    if (asksFirst && !ask())
        return false;
    QString refusal = CheckDocumentDraft(draft, author, gConnection.dialect());
    if (refusal.isEmpty()) {
        const Check partner = CheckDocumentPartner(gConnection, draft);
        if (partner.isRefused())
            refusal = partner.words();
        else if (partner.isFailed())
            refusal = WithReason(kPartnerLookupFailed, partner.words());
    }
    if (!refusal.isEmpty()) {
        runtime.message(refusal, MB_ICONINFORMATION);
        return false;
    }
    if (!asksFirst && !ask())
        return false;

    const DocumentSaveResult result = StoreDocument(gConnection, draft, author);
    // The transaction has ended (committed or rolled back) before anything is shown.
    if (result.stored && DocumentKindInfoOf(draft.kind).savesDate)
        SaveLastDocDate(draft.date.startOfDay());
    ShowWriteResult(result);
    return result.stored;
}
