// Every stock row recomputed. A seeded mix of receipts, issues, transfers,
// assemblies, approvals, rejections, reversals, deletions and stocktakes,
// with figures of four and five places from 0.0001 to about a million and
// issues beyond the stock, runs through the program's own writes; after
// each operation every row of 库存信息 is compared, digit for digit, with a
// small model of the stock that the test keeps itself, in whole
// ten-thousandths:
// - a typed figure counts at four places, rounded half away from zero; a
//   quantity that is 0 there is refused, and so is a line whose amount
//   (quantity x price as stored) is past the largest figure the engine keeps;
// - IN to a batch holding stock averages the price, (held x price + moved x
//   price) / (held + moved), rounded half away from zero at four places; IN
//   to an empty or new batch takes the movement's price; OUT leaves the
//   price; OUT beyond the batch refuses the whole document;
// - an IN that would carry the batch's quantity, or its amount, past the
//   largest figure the engine keeps refuses the whole document;
// - a document waiting for approval moves nothing until its last approval;
//   reversal and deletion give back what it moved, last line first: what
//   left comes back at the line's price, what entered leaves again;
// - a stocktake posts the difference between the count (at four places)
//   and the stock on hand at the batch's price; a batch not there yet that
//   is counted above 0 is made at the price typed; a count that is not 0
//   but is 0 at four places refuses the whole stocktake.
#include "approval/ApprovalFixture.h"

#include "approval/Approval.h"
#include "documents/StocktakeData.h"

#include <QTextStream>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

using namespace approvaltest;
using K = DocumentKind;

namespace {

// Ten-thousandths: the four places every quantity and price keeps.
using Units = __int128;
constexpr Units kPlace = 10000;

Units abs128(Units v) { return v < 0 ? -v : v; }

// num / den rounded half away from zero (den > 0).
Units roundedQuotient(Units num, Units den)
{
    Units q = num / den;
    const Units r = num % den;
    if (2 * abs128(r) >= den)
        q += num < 0 ? -1 : 1;
    return q;
}

Units pow10(int n)
{
    Units p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Whole units of 10^-places as plain text: "-12.3405", without trailing
// zeros unless all places are kept ("12.34050").
QString unitsText(Units units, int places = 4, bool allPlaces = false)
{
    const bool negative = units < 0;
    Units v = abs128(units);
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(v % 10)));
        v /= 10;
    } while (v > 0);
    while (int(digits.size()) <= places)
        digits.insert(digits.begin(), '0');
    std::string whole = digits.substr(0, digits.size() - size_t(places));
    std::string fraction = digits.substr(digits.size() - size_t(places));
    while (!allPlaces && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    QString text = QString::fromStdString(whole);
    if (!fraction.empty())
        text += QLatin1Char('.') + QString::fromStdString(fraction);
    return negative && units != 0 ? QLatin1Char('-') + text : text;
}

// The largest figure each engine keeps in a quantity or price column.
Units largestOf(bool postgres)
{
    // PostgreSQL's NUMERIC(19,4): 999999999999999.9999; SQLite's REAL, read
    // by fifteen digits: 99999999999.9999.
    return pow10(postgres ? 19 : 15) - 1;
}

// A pseudo-random sequence of its own (splitmix64), the same everywhere.
class Dice {
public:
    explicit Dice(uint64_t seed) : m_state(seed) {}
    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % uint64_t(n)); }
    bool chance(int percent) { return below(100) < percent; }
    // Uniform in [lo, hi].
    Units between(Units lo, Units hi) { return lo + Units(next() % uint64_t(hi - lo + 1)); }
    template <typename T>
    const T& pick(const std::vector<T>& from) { return from[size_t(below(int(from.size())))]; }

private:
    uint64_t m_state;
};

// A figure as typed and what it counts for at four places.
struct Figure {
    QString text;
    Units stored = 0;
};

Figure figureOf(Units units, int places)
{
    return {unitsText(units, places, true), places == 4 ? units : roundedQuotient(units, 10)};
}

// 0.0001 to about a million, with four or five places (five often ending
// in 5: an exact half at the fourth place).
Figure randomFigure(Dice& dice)
{
    const int places = dice.chance(40) ? 5 : 4;
    const int magnitude = dice.below(10) + (places - 4);  // 10^magnitude units of the last place
    Units units = dice.between(pow10(magnitude), pow10(magnitude + 1) - 1);
    if (places == 5 && dice.chance(50))
        units = units / 10 * 10 + 5;
    return figureOf(units, places);
}

// ---------------------------------------------------------------- the model

using Key = std::tuple<QString, QString, QString>;  // warehouse, goods, batch (the company is one)

QString keyText(const Key& k)
{
    const auto& [warehouse, goods, batch] = k;
    return warehouse + QLatin1Char('/') + goods + QLatin1Char('/') +
           (batch.isEmpty() ? QStringLiteral("(空批次)") : batch);
}

struct Held {
    Units quantity = 0;
    Units price = 0;
};

// One movement of a batch: quantity signed (IN above 0), price at four places.
struct Move {
    Key key;
    Units quantity = 0;
    Units price = 0;
};

class StockModel {
public:
    explicit StockModel(Units largest) : m_largest(largest) {}

    // The moves in their order, all or none; the reason when none.
    bool post(const std::vector<Move>& moves, QString* why)
    {
        std::map<Key, Held> rows = m_rows;
        for (const Move& m : moves) {
            auto it = rows.find(m.key);
            if (m.quantity < 0) {
                const Units out = -m.quantity;
                if (it == rows.end() || it->second.quantity < out) {
                    *why = QStringLiteral("库存不足: ") + keyText(m.key) + QStringLiteral(" 有 ") +
                           (it == rows.end() ? QStringLiteral("(无)") : unitsText(it->second.quantity)) +
                           QStringLiteral("，出 ") + unitsText(out);
                    return false;
                }
                it->second.quantity -= out;
                continue;
            }
            const Held held = it == rows.end() ? Held{0, m.price} : it->second;
            Held now{held.quantity + m.quantity, held.price};
            if (m.quantity != 0)
                now.price = held.quantity <= 0 ? m.price
                                               : roundedQuotient(held.quantity * held.price + m.quantity * m.price,
                                                                 held.quantity + m.quantity);
            const Units amount = roundedQuotient(now.quantity * now.price, kPlace);
            if (abs128(now.quantity) > m_largest || abs128(amount) > m_largest) {
                *why = QStringLiteral("超出最大值: ") + keyText(m.key) + QStringLiteral(" ") + unitsText(now.quantity) +
                       QStringLiteral(" x ") + unitsText(now.price);
                return false;
            }
            rows[m.key] = now;
        }
        m_rows = std::move(rows);
        return true;
    }

    const std::map<Key, Held>& rows() const { return m_rows; }
    std::optional<Held> at(const Key& k) const
    {
        const auto it = m_rows.find(k);
        return it == m_rows.end() ? std::nullopt : std::optional<Held>(it->second);
    }

private:
    Units m_largest;
    std::map<Key, Held> m_rows;
};

// What gives back a document's moves: last first, each the other way.
std::vector<Move> givenBack(const std::vector<Move>& moves)
{
    std::vector<Move> back;
    for (auto it = moves.rbegin(); it != moves.rend(); ++it)
        if (it->quantity != 0)
            back.push_back({it->key, -it->quantity, it->price});
    return back;
}

// ---------------------------------------------------------------- the run

const std::vector<QString> kBatches{QStringLiteral("B1"), QStringLiteral("B2"), QString()};
struct Goods {
    const char* code;
    const char* name;
};
const std::vector<Goods> kGoods{{"G1", "甲"}, {"G2", "乙"}, {"G3", "丙"}};

enum class State { Waiting = 0, Processed = 1, Rejected = 2, Reversed = 3 };

struct ModelDocument {
    K kind;
    State state;
    std::vector<const Person*> steps;  // the approvers still to come, in order
    std::vector<Move> moves;           // as stored and posted, in line order
};

// The approval flows bound to the clerk's department: who approves, step by step.
struct Flow {
    K kind;
    std::vector<QString> tokens;
    std::vector<const Person*> approvers;
};
const std::vector<Flow> kFlows{
    {K::PurchaseReceipt, {QStringLiteral("{经理#}"), QStringLiteral("{1000004$}")}, {&kManager, &kDirector}},
    {K::SalesIssue, {QStringLiteral("{经理#}")}, {&kManager}},
    {K::Transfer, {QStringLiteral("{30002$}")}, {&kOtherManager}},
    {K::Assembly, {QStringLiteral("{1000004$}")}, {&kDirector}},
};

class StockRecomputation : public ApprovalTest, public ::testing::WithParamInterface<uint64_t> {
protected:
    void SetUp() override
    {
        ApprovalTest::SetUp();
        if (HasFatalFailure())
            return;
        run(QStringLiteral("DELETE FROM 库存信息"));
        for (const Flow& f : kFlows)
            bindFlow(f.kind, QStringLiteral("F%1").arg(KindCode(f.kind)),
                     QStringList(f.tokens.begin(), f.tokens.end()));
    }

    // Every row of 库存信息: key -> "quantity @ price" as the recordset's decimal() reads them.
    std::map<Key, QString> storedRows()
    {
        std::map<Key, QString> rows;
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT 公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价 FROM 库存信息")))
            << db.firstErrorText().toStdString();
        for (rs.moveFirst(); rs.hasRow(); rs.moveNext()) {
            const auto text = [&](int i) {
                const std::optional<Decimal> d = rs.decimal(i);
                return d ? d->toText() : QStringLiteral("(非数字 %1)").arg(rs.text(i));
            };
            const QString company = rs.text(0) == kCompany ? QString() : QStringLiteral(" 公司") + rs.text(0);
            rows[{rs.text(1), rs.text(2), rs.text(3)}] = text(4) + QStringLiteral(" @ ") + text(5) + company;
        }
        return rows;
    }

    static QString modelText(const Held& h)
    {
        return unitsText(h.quantity) + QStringLiteral(" @ ") + unitsText(h.price);
    }

    // The rows that differ, one line each; empty when every row agrees.
    QStringList differences(const StockModel& model, std::vector<Key>* keys)
    {
        const std::map<Key, QString> stored = storedRows();
        QStringList out;
        std::set<Key> all;
        for (const auto& [k, v] : stored)
            all.insert(k);
        for (const auto& [k, v] : model.rows())
            all.insert(k);
        for (const Key& k : all) {
            const auto s = stored.find(k);
            const std::optional<Held> m = model.at(k);
            const QString expected = m ? modelText(*m) : QStringLiteral("(无此行)");
            const QString found = s == stored.end() ? QStringLiteral("(无此行)") : s->second;
            if (expected != found) {
                out << keyText(k) + QStringLiteral(": 应为 ") + expected + QStringLiteral("，实为 ") + found;
                keys->push_back(k);
            }
        }
        return out;
    }
};

// One operation as the log tells it, with the batches it touched.
struct Logged {
    QString text;
    std::set<Key> keys;
};

QString movesText(const std::vector<Move>& moves)
{
    QStringList parts;
    for (const Move& m : moves)
        parts << keyText(m.key) + QLatin1Char(' ') + (m.quantity >= 0 ? QStringLiteral("+") : QString()) +
                     unitsText(m.quantity) + QStringLiteral(" @ ") + unitsText(m.price);
    return parts.join(QStringLiteral("; "));
}

QString linesText(const std::vector<DocumentLine>& lines)
{
    QStringList parts;
    for (const DocumentLine& l : lines)
        parts << l.goods + QLatin1Char('[') + l.batch + QStringLiteral("] \"") + l.quantity +
                     QStringLiteral("\" @ \"") + l.price + QLatin1Char('"');
    return parts.join(QStringLiteral(", "));
}

TEST_P(StockRecomputation, EveryStockRowAgreesWithTheExactRecomputation)
{
    const uint64_t seed = GetParam();
    Dice dice(seed);
    StockModel model(largestOf(isPostgres()));
    std::map<QString, ModelDocument> docs;  // by number
    std::vector<Logged> log;
    std::map<std::string, std::pair<int, int>> tally;  // what -> (kept, refused) by the model
    int pendingSaves = 0;
    int numbers = 0;
    const auto newNumber = [&] { return QStringLiteral("D%1").arg(++numbers, 4, 10, QLatin1Char('0')); };
    constexpr int kOperations = 250;

    const auto flowOf = [](K kind) -> const Flow* {
        for (const Flow& f : kFlows)
            if (f.kind == kind)
                return &f;
        return nullptr;
    };
    const auto goodsName = [](const QString& code) {
        for (const Goods& g : kGoods)
            if (code == QString::fromUtf8(g.code))
                return QString::fromUtf8(g.name);
        return QString();
    };
    const auto heldAt = [&](const Key& k) { return model.at(k).value_or(Held{}).quantity; };
    // A line's amount, quantity x price as stored (eight places), rounded
    // half away from zero at four, past the largest figure.
    const Units largest = largestOf(isPostgres());
    const auto pastLargest = [largest](const Figure& q, const Figure& p) {
        const Units product = abs128(q.stored * p.stored);
        return (product + 5000) / 10000 > largest;
    };

    // A quantity to take from a batch: part of it, all of it, a hair above
    // or below it, or any figure.
    const auto issueQuantity = [&](const Key& k) -> Figure {
        const Units held = heldAt(k);
        if (held <= 0 || dice.chance(20))
            return randomFigure(dice);
        switch (dice.below(6)) {
        case 0: return figureOf(dice.between(1, held), 4);
        case 1: return figureOf(dice.between(5, held * 10), 5);
        case 2: return figureOf(held, 4);                // all of it
        case 3: return figureOf(held * 10 + 5, 5);       // rounds above it: short
        case 4: return figureOf(held * 10 + 4, 5);       // rounds to all of it
        default: return figureOf(held + 1, 4);           // one place beyond: short
        }
    };
    // Now and then a quantity that is 0 at four places.
    const auto maybeTiny = [&](Figure f) {
        if (dice.chance(1))
            return figureOf(dice.between(1, 4), 5);
        return f;
    };
    const auto price = [&](const Key& k, bool issue) -> Figure {
        if (issue && dice.chance(40)) {
            if (const std::optional<Held> h = model.at(k))
                return figureOf(h->price, 4);  // as the line shows the batch's price
        }
        if (issue && dice.chance(15))
            return {QString(), 0};  // no price: 0
        return randomFigure(dice);
    };
    // A batch of the goods in the warehouse, mostly one that holds stock.
    const auto someBatch = [&](const QString& warehouse, const QString& goods) {
        std::vector<QString> holding;
        for (const QString& b : kBatches)
            if (heldAt({warehouse, goods, b}) > 0)
                holding.push_back(b);
        return !holding.empty() && !dice.chance(10) ? dice.pick(holding) : dice.pick(kBatches);
    };

    for (int op = 1; op <= kOperations; ++op) {
        Logged entry;
        const char* what = "";
        bool expectedStored = false;
        bool expectedPending = false;
        bool checkPending = false;
        QString expectedWhy;
        WriteResult result;
        bool pending = false;

        // Waiting and other stored documents to act on.
        std::vector<QString> waiting, stored;
        for (const auto& [n, d] : docs) {
            stored.push_back(n);
            if (d.state == State::Waiting)
                waiting.push_back(n);
        }

        const int roll = dice.below(100);
        if (roll < 58) {
            // ------------------------------------------------ a document
            static const std::vector<K> kinds{K::OtherReceipt, K::PurchaseReceipt, K::PurchaseReceipt,
                                              K::SalesReturn,  K::ProductionReceipt, K::OtherIssue,
                                              K::SalesIssue,   K::SalesIssue,    K::PurchaseReturn,
                                              K::MaterialIssue, K::LossReport,   K::Transfer,
                                              K::Transfer,     K::GoodsCollection, K::Assembly};
            const K kind = dice.pick(kinds);
            what = "单据";
            const QString number = newNumber();
            const DocumentKindInfo& info = DocumentKindInfoOf(kind);
            DocumentDraft draft = draftOf(kind, number);
            draft.warehouse = dice.pick(std::vector<QString>{kSource, kTarget});
            const QString other = draft.warehouse == kSource ? kTarget : kSource;
            draft.targetWarehouse = dice.chance(80) ? other : draft.warehouse;
            draft.invoice = dice.pick(kBatches);
            draft.original = dice.pick(kBatches);
            draft.lines.clear();
            draft.products.clear();
            std::vector<Move> moves;
            bool zero = false;
            bool amountPast = false;
            const int lines = 1 + dice.below(3);
            for (int i = 0; i < lines; ++i) {
                const Goods& g = dice.pick(kGoods);
                const QString goods = QString::fromUtf8(g.code);
                if (info.effect == StockEffect::In) {
                    const QString batch = info.extra == HeaderExtra::ProductionDate ? QString()
                                          : info.extra == HeaderExtra::SourceDocument ? draft.original
                                                                                      : draft.invoice;
                    const Key k{draft.warehouse, goods, batch};
                    const Figure q = maybeTiny(randomFigure(dice));
                    const Figure p = price(k, false);
                    draft.lines.push_back({goods, QString::fromUtf8(g.name), q.text, p.text, QString(), QString()});
                    moves.push_back({k, q.stored, p.stored});
                    zero = zero || q.stored == 0;
                    amountPast = amountPast || pastLargest(q, p);
                } else {
                    const QString batch = someBatch(draft.warehouse, goods);
                    const Key k{draft.warehouse, goods, batch};
                    const Figure q = maybeTiny(issueQuantity(k));
                    const Figure p = price(k, true);
                    draft.lines.push_back({goods, QString::fromUtf8(g.name), q.text, p.text, batch, QString()});
                    moves.push_back({k, -q.stored, p.stored});
                    if (info.effect == StockEffect::OutAndIn)
                        moves.push_back({{draft.targetWarehouse, goods, batch}, q.stored, p.stored});
                    zero = zero || q.stored == 0;
                    amountPast = amountPast || pastLargest(q, p);
                }
            }
            if (kind == K::Assembly) {
                const Goods& g = dice.pick(kGoods);
                const QString goods = QString::fromUtf8(g.code);
                const Key k{draft.warehouse, goods, QString()};
                const Figure q = maybeTiny(randomFigure(dice));
                const Figure p = price(k, false);
                draft.products.push_back({goods, QString::fromUtf8(g.name), q.text, p.text, QString(), QString()});
                moves.push_back({k, q.stored, p.stored});
                zero = zero || q.stored == 0;
                amountPast = amountPast || pastLargest(q, p);
            }
            const Flow* flow = flowOf(kind);
            entry.text = QStringLiteral("%1 %2 仓库%3%4: %5 (%6)")
                             .arg(QString::fromUtf8(info.name), number, draft.warehouse,
                                  info.effect == StockEffect::OutAndIn ? QStringLiteral("->") + draft.targetWarehouse
                                                                       : QString(),
                                  linesText(draft.lines) +
                                      (draft.products.empty() ? QString()
                                                              : QStringLiteral(" => ") + linesText(draft.products)),
                                  movesText(moves));
            for (const Move& m : moves)
                entry.keys.insert(m.key);

            if (zero) {
                expectedWhy = QStringLiteral("数量为0，拒绝");
            } else if (amountPast) {
                expectedWhy = QStringLiteral("金额太大，拒绝");
            } else if (flow) {
                expectedStored = true;
                expectedPending = true;
                docs[number] = {kind, State::Waiting, flow->approvers, moves};
            } else if (model.post(moves, &expectedWhy)) {
                expectedStored = true;
                docs[number] = {kind, State::Processed, {}, moves};
            }
            const DocumentSaveResult saved = StoreDocument(db, draft, authorOf(kClerk));
            result = saved;
            pending = saved.pending;
            checkPending = true;
        } else if (roll < 70 && !waiting.empty()) {
            // ------------------------------------------------ an approval
            const QString n = dice.pick(waiting);
            ModelDocument& d = docs[n];
            const Person* approver = d.steps.front();
            what = "审核";
            entry.text = QStringLiteral("审核 %1 by %2").arg(n, QString::fromUtf8(approver->code));
            for (const Move& m : d.moves)
                entry.keys.insert(m.key);
            if (d.steps.size() > 1) {
                expectedStored = true;
                d.steps.erase(d.steps.begin());
            } else if (model.post(d.moves, &expectedWhy)) {
                expectedStored = true;
                d.steps.clear();
                d.state = State::Processed;
            }
            result = ApproveDocument(db, d.kind, n, authorOf(*approver));
        } else if (roll < 73 && !waiting.empty()) {
            // ------------------------------------------------ a rejection
            const QString n = dice.pick(waiting);
            ModelDocument& d = docs[n];
            what = "拒批";
            entry.text = QStringLiteral("拒批 %1").arg(n);
            expectedStored = true;
            d.state = State::Rejected;
            result = RejectStoredDocument(db, n, flowUser(*d.steps.front()));
        } else if (roll < 83 && !stored.empty()) {
            // ------------------------------------------------ a reversal
            const QString n = dice.pick(stored);
            ModelDocument& d = docs[n];
            what = "反冲";
            entry.text = QStringLiteral("反冲 %1 (状态%2): %3").arg(n).arg(int(d.state)).arg(movesText(givenBack(d.moves)));
            for (const Move& m : d.moves)
                entry.keys.insert(m.key);
            if (d.state != State::Processed)
                expectedWhy = QStringLiteral("未处理的单据不反冲");
            else if (model.post(givenBack(d.moves), &expectedWhy)) {
                expectedStored = true;
                d.state = State::Reversed;
            }
            result = ReverseStoredDocument(db, n);
        } else if (roll < 88 && !stored.empty()) {
            // ------------------------------------------------ a deletion
            const QString n = dice.pick(stored);
            const ModelDocument& d = docs[n];
            what = "删除";
            entry.text = QStringLiteral("删除 %1 (状态%2)").arg(n).arg(int(d.state));
            for (const Move& m : d.moves)
                entry.keys.insert(m.key);
            if (d.state != State::Processed || model.post(givenBack(d.moves), &expectedWhy)) {
                expectedStored = true;
                docs.erase(n);
            }
            result = DeleteStoredDocument(db, n);
        } else {
            // ------------------------------------------------ a stocktake
            const QString warehouse = dice.pick(std::vector<QString>{kSource, kTarget});
            const std::map<Key, QString> listed = storedRows();
            StocktakeDocument doc;
            doc.user = QString::fromUtf8(kClerk.code);
            doc.company = kCompany;
            doc.warehouse = warehouse;
            doc.date = QDate(2026, 12, 1);
            doc.time = QDateTime(doc.date, QTime(9, 0));
            std::vector<Move> moves;
            QStringList counted;
            bool writesOff = false;  // a count that is not 0 but is 0 at four places
            for (const Goods& g : kGoods)
                for (const QString& b : kBatches) {
                    if (!dice.chance(35))
                        continue;
                    const Key k{warehouse, QString::fromUtf8(g.code), b};
                    const std::optional<Held> held = model.at(k);
                    if (!held && !dice.chance(30))
                        continue;
                    // The listing's quantity and price, as the program reads them.
                    RecordsetObject rs;
                    rs.setActiveConnection(db);
                    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 数量, 单价 FROM 库存信息 WHERE 公司编号 = ? AND 仓库编号 = ? "
                                                       "AND 商品编号 = ? AND 发票号 = ?"),
                                        {kCompany, warehouse, QString::fromUtf8(g.code), b}));
                    const QString listedQuantity = rs.hasRow() ? rs.decimal(0).value_or(Decimal()).toText() : QString();
                    QString listedPrice = rs.hasRow() ? rs.decimal(1).value_or(Decimal()).toText() : QString();
                    Figure count;
                    const Units q = held ? held->quantity : 0;
                    switch (dice.below(8)) {
                    case 0: count = figureOf(0, 4); break;                      // all lost
                    case 1: count = figureOf(q * 10 - 5, 5); break;             // rounds to the stock on hand
                    case 2: count = figureOf(q * 10 + 5, 5); break;             // rounds one place above
                    case 3: count = figureOf(q * 10 + 4, 5); break;             // rounds to the stock on hand
                    case 4: count = figureOf(q + dice.between(1, 99999), 4); break;
                    default: count = randomFigure(dice); break;
                    }
                    if (count.stored < 0 || count.text.startsWith(QLatin1Char('-')))
                        count = figureOf(0, 4);
                    // A batch without stock takes the price typed.
                    Figure typed{listedPrice, held ? held->price : 0};
                    if (q <= 0 && dice.chance(60))
                        typed = randomFigure(dice);
                    doc.count.push_back({std::get<1>(k), goodsName(std::get<1>(k)), {}, {},
                                         listedQuantity, typed.text, {}, b, count.text, {}});
                    counted << keyText(k) + QStringLiteral(" 盘 \"") + count.text + QStringLiteral("\" 价 \"") +
                                   typed.text + QLatin1Char('"');
                    entry.keys.insert(k);
                    writesOff = writesOff || (count.stored == 0 && !Decimal::fromText(count.text)->isZero());
                    const Units difference = count.stored - q;
                    if (difference == 0 || (!held && count.stored <= 0))
                        continue;
                    moves.push_back({k, difference, q > 0 ? held->price : typed.stored});
                }
            if (doc.count.empty())
                continue;
            doc.number = newNumber();
            what = "盘点";
            doc.rows = ComputeStocktakeResult(doc.count);
            entry.text = QStringLiteral("盘点 %1 仓库%2: %3 (%4)")
                             .arg(doc.number, warehouse, counted.join(QStringLiteral("; ")), movesText(moves));
            if (writesOff) {
                expectedWhy = QStringLiteral("盘点数量在四位小数为0，拒绝");
            } else if (model.post(moves, &expectedWhy)) {
                expectedStored = true;
                docs[doc.number] = {K::Stocktake, State::Processed, {}, moves};
            }
            result = SaveStocktakeDocument(db, doc);
        }
        if (entry.text.isEmpty())
            continue;  // nothing to act on yet
        entry.text = QStringLiteral("#%1 ").arg(op) + entry.text + QStringLiteral(" -> 模型: ") +
                     (expectedStored ? (expectedPending ? QStringLiteral("待审批") : QStringLiteral("保存"))
                                     : QStringLiteral("拒绝 (") + expectedWhy + QLatin1Char(')')) +
                     QStringLiteral("; 程序: ") +
                     (result.stored ? (pending ? QStringLiteral("待审批") : QStringLiteral("保存"))
                                    : QStringLiteral("未保存 (") + result.message + QLatin1Char(')'));
        log.push_back(entry);
        auto& [kept, refused] = tally[what];
        ++(expectedStored ? kept : refused);
        pendingSaves += expectedPending ? 1 : 0;

        std::vector<Key> differing;
        QStringList found = differences(model, &differing);
        const bool outcomeDiffers = result.stored != expectedStored || (checkPending && pending != expectedPending);
        if (!outcomeDiffers && found.isEmpty())
            continue;
        // The history of the batches that disagree, then the operation itself.
        QString history;
        QTextStream out(&history);
        for (const Logged& l : log)
            if (&l == &log.back() || std::any_of(differing.begin(), differing.end(),
                                                 [&](const Key& k) { return l.keys.count(k) > 0; }))
                out << "  " << l.text << "\n";
        ADD_FAILURE() << "seed " << seed << ", " << (isPostgres() ? "PostgreSQL" : "SQLite")
                      << ": operation #" << op << " is the first to disagree"
                      << (outcomeDiffers ? " (its outcome)" : "") << "\n"
                      << found.join(QLatin1Char('\n')).toStdString() << "\nThe operations on those batches:\n"
                      << history.toStdString();
        return;
    }
    // The run went every way: saves kept, waiting and refused, approvals,
    // reversals, deletions and stocktakes that moved stock.
    for (const char* w : {"单据", "审核", "反冲", "删除", "盘点"})
        EXPECT_GT(tally[w].first, 0) << w;
    EXPECT_GT(tally["单据"].second, 0);
    EXPECT_GT(pendingSaves, 0);
    EXPECT_GT(model.rows().size(), 9u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, StockRecomputation, ::testing::Values(uint64_t(56), uint64_t(1006), uint64_t(90210)));

}  // namespace
