#include "assets/DepreciationData.h"

#include "core/DataAccess.h"
#include "platform/data/SqlDialect.h"
#include "platform/text/Decimal.h"

#include <QHash>
#include <QTime>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

BoundQuery QueryDepreciation(const DepreciationFilter& filter)
{
    QStringList conditions;
    QVariantList values;
    auto period = [&](const char* column, const std::optional<DepreciationPeriod>& p) {
        if (!p)
            return;
        conditions << QString::fromUtf8(column) + QStringLiteral(" BETWEEN ? AND ?");
        values << QDateTime(p->start, QTime(0, 0)) << QDateTime(p->end, QTime(23, 59, 59));
    };
    auto anyOf = [&](const char* column, const QStringList& codes) {
        if (codes.isEmpty())
            return;
        conditions << QStringLiteral("%1 IN (%2)").arg(QString::fromUtf8(column), SqlPlaceholders(codes.size()));
        for (const QString& code : codes)
            values << code;
    };
    period("登记日期", filter.registered);
    period("入账日期", filter.booked);
    anyOf("部门编号", filter.departments);
    anyOf("类别编号", filter.categories);
    if (conditions.isEmpty())
        return {};
    return {QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")), values};
}

BoundQuery DepreciationListQuery(const DepreciationFilter& filter)
{
    const BoundQuery where = QueryDepreciation(filter);
    return {QStringLiteral("SELECT * FROM 折旧查询") + where.sql + QStringLiteral(" ORDER BY 资产编号"), where.values};
}

namespace {

// A whole number of any size with its sign: the fractions of the rule kept
// exact over a common denominator, which for 双倍余额递减法 holds n to the
// power of the years and outgrows any machine word.
class Whole {
public:
    Whole(__int128 value = 0)
    {
        m_negative = value < 0;
        for (auto rest = m_negative ? -static_cast<unsigned __int128>(value) : static_cast<unsigned __int128>(value);
             rest != 0; rest >>= 64)
            m_limbs.push_back(static_cast<quint64>(rest));
    }

    friend Whole operator*(const Whole& a, const Whole& b)
    {
        Whole out;
        if (a.m_limbs.empty() || b.m_limbs.empty())
            return out;
        out.m_limbs.assign(a.m_limbs.size() + b.m_limbs.size(), 0);
        for (std::size_t i = 0; i < a.m_limbs.size(); ++i) {
            unsigned __int128 carry = 0;
            for (std::size_t j = 0; j < b.m_limbs.size(); ++j) {
                carry += static_cast<unsigned __int128>(a.m_limbs[i]) * b.m_limbs[j] + out.m_limbs[i + j];
                out.m_limbs[i + j] = static_cast<quint64>(carry);
                carry >>= 64;
            }
            out.m_limbs[i + b.m_limbs.size()] = static_cast<quint64>(carry);
        }
        out.m_negative = a.m_negative != b.m_negative;
        out.trim();
        return out;
    }
    friend Whole operator+(Whole a, const Whole& b)
    {
        if (a.m_negative == b.m_negative) {
            a.addMagnitude(b);
        } else if (a.compareMagnitude(b) >= 0) {
            a.subtractMagnitude(b);
        } else {
            Whole larger = b;
            larger.subtractMagnitude(a);
            a = std::move(larger);
        }
        a.trim();
        return a;
    }
    Whole operator-() const
    {
        Whole out = *this;
        out.m_negative = !m_negative && !m_limbs.empty();
        return out;
    }
    friend Whole operator-(const Whole& a, const Whole& b) { return a + -b; }
    friend bool operator<(const Whole& a, const Whole& b)
    {
        if (a.m_negative != b.m_negative)
            return a.m_negative;
        const int c = a.compareMagnitude(b);
        return a.m_negative ? c > 0 : c < 0;
    }

    // The quotient by a positive denominator rounded half away from zero,
    // floor((2|x| + d) / 2d), by long division one bit at a time: at most 63
    // steps, each a shift, a comparison and a subtraction. The quotient
    // must fit in 63 bits (a figure in cents does: below 2^58).
    qint64 roundedQuotient(const Whole& denominator) const
    {
        Whole rest = *this;
        rest.m_negative = false;
        rest = rest * 2 + denominator;
        const Whole bottom = denominator * 2;
        quint64 q = 0;
        for (int bit = std::min(62, rest.bitLength() - bottom.bitLength()); bit >= 0; --bit) {
            const Whole part = bottom.shiftedLeft(bit);
            if (rest.compareMagnitude(part) >= 0) {
                rest.subtractMagnitude(part);
                rest.trim();
                q |= quint64(1) << bit;
            }
        }
        return m_negative ? -qint64(q) : qint64(q);
    }

private:
    int bitLength() const
    {
        if (m_limbs.empty())
            return 0;
        return int(m_limbs.size()) * 64 - std::countl_zero(m_limbs.back());
    }
    Whole shiftedLeft(int bits) const
    {
        Whole out;
        if (m_limbs.empty())
            return out;
        out.m_limbs.assign(m_limbs.size() + 1, 0);
        for (std::size_t i = 0; i < m_limbs.size(); ++i) {
            out.m_limbs[i] |= m_limbs[i] << bits;
            if (bits != 0)
                out.m_limbs[i + 1] = m_limbs[i] >> (64 - bits);
        }
        out.trim();
        return out;
    }
    int compareMagnitude(const Whole& other) const
    {
        if (m_limbs.size() != other.m_limbs.size())
            return m_limbs.size() < other.m_limbs.size() ? -1 : 1;
        for (std::size_t i = m_limbs.size(); i-- > 0;)
            if (m_limbs[i] != other.m_limbs[i])
                return m_limbs[i] < other.m_limbs[i] ? -1 : 1;
        return 0;
    }
    void addMagnitude(const Whole& other)
    {
        if (m_limbs.size() < other.m_limbs.size())
            m_limbs.resize(other.m_limbs.size(), 0);
        unsigned __int128 carry = 0;
        for (std::size_t i = 0; i < m_limbs.size(); ++i) {
            carry += m_limbs[i];
            if (i < other.m_limbs.size())
                carry += other.m_limbs[i];
            m_limbs[i] = static_cast<quint64>(carry);
            carry >>= 64;
        }
        if (carry != 0)
            m_limbs.push_back(static_cast<quint64>(carry));
    }
    // |this| -= |other|, where |this| >= |other|.
    void subtractMagnitude(const Whole& other)
    {
        quint64 borrow = 0;
        for (std::size_t i = 0; i < m_limbs.size(); ++i) {
            const unsigned __int128 take =
                static_cast<unsigned __int128>(i < other.m_limbs.size() ? other.m_limbs[i] : 0) + borrow;
            borrow = take > m_limbs[i] ? 1 : 0;
            m_limbs[i] = static_cast<quint64>(m_limbs[i] - take);
        }
    }
    void trim()
    {
        while (!m_limbs.empty() && m_limbs.back() == 0)
            m_limbs.pop_back();
        if (m_limbs.empty())
            m_negative = false;
    }

    bool m_negative = false;
    std::vector<quint64> m_limbs;  // the magnitude, least significant first
};

// x to the power e by squaring: about log2(e) products.
Whole power(qint64 x, qint64 e)
{
    Whole out(1);
    Whole base(x);
    for (; e > 0; e >>= 1) {
        if (e & 1)
            out = out * base;
        if (e > 1)
            base = base * base;
    }
    return out;
}

constexpr int kUnitsPerYuan = 10000;  // the money columns' four places
constexpr int kUnitsPerCent = kUnitsPerYuan / 100;
constexpr __int128 kUnitsBeyond = __int128(1000000000000000LL) * kUnitsPerYuan;  // NUMERIC(19,4): below 1e15

// An amount in units as a NUMERIC(19,4) column holds it: rounded half away
// from zero at the fourth place. Text (PostgreSQL's NUMERIC as the server
// writes it) is read exactly; a floating value (SQLite's REAL) by its
// shortest decimal, the one that reads back as it (0.35 is 0.35, not
// 0.34999…). NULL is 0; nullopt for what is no number or at or beyond 1e15.
std::optional<__int128> amountUnits(const QVariant& value)
{
    if (value.isNull())
        return 0;
    const int type = value.typeId();
    const std::optional<Decimal> amount = type == QMetaType::Double || type == QMetaType::Float
                                              ? Decimal::fromShortestDouble(value.toDouble())
                                              : Decimal::fromText(value.toString());
    const std::optional<__int128> units = amount ? amount->toUnits(4) : std::nullopt;
    if (!units || *units >= kUnitsBeyond || *units <= -kUnitsBeyond)
        return std::nullopt;
    return units;
}

// Units or cents as exact decimal text with `places` places, trailing
// zeros past `least` left out.
QString unitsText(__int128 value, int places, int least)
{
    return Decimal::fromUnits(value, places).toText(least);
}

}  // namespace

DepreciationFigures ComputeDepreciation(const DepreciationBasis& basis, const QDate& asOf)
{
    DepreciationFigures figures;
    const std::optional<__int128> total = amountUnits(basis.total);
    const std::optional<__int128> residual = amountUnits(basis.residual);
    figures.net = total ? static_cast<double>(*total) / kUnitsPerYuan : basis.total.toDouble();
    figures.monthText = figures.accumulatedText = QStringLiteral("0.00");
    figures.netText = total ? unitsText(*total, 4, 2) : basis.total.toString();
    bool isMethod = false;
    const int method = basis.method.isNull() ? 0 : basis.method.toInt(&isMethod);
    const double life = basis.life.isNull() ? 0 : basis.life.toDouble();
    // Whole years; a life past 1e15 years is as long as one of 1e15.
    const qint64 n = life >= 1 ? static_cast<qint64>(std::floor(std::min(life, 1e15))) : 0;
    // Dates as the columns' text writes them (years 1 to 9999): the powers
    // of 双倍余额递减法 grow with the years passed, so those stay bounded.
    auto written = [](const QDate& d) { return d.isValid() && d.year() >= 1 && d.year() <= 9999; };
    if (!isMethod || method < 1 || method > 3 || n < 1 || !total || !residual || *total <= *residual ||
        !written(basis.booked) || !written(asOf))
        return figures;
    // The month boundaries passed since the month of entry, the life at most.
    const qint64 elapsed = (asOf.year() * 12LL + asOf.month()) - (basis.booked.year() * 12LL + basis.booked.month());
    if (elapsed <= 0)
        return figures;
    const qint64 k1 = std::min(elapsed, 12 * n);
    const qint64 k0 = std::min(elapsed - 1, 12 * n);

    // sum(k) / Q is what k months have taken, in units, before the cap at
    // C − S; Q is common to the two months asked.
    const Whole C(*total);
    const Whole S(*residual);
    const Whole D = C - S;
    Whole Q;
    std::function<Whole(qint64)> sum;
    if (method == 1) {
        // 平均年限法: (C − S) · k / 12n.
        Q = Whole(12) * n;
        sum = [&](qint64 k) { return D * k; };
    } else if (method == 2) {
        // 年数总和法, after y years and r months:
        // (C − S) · (12yn − 6y(y − 1) + (n − y)r) / 6n(n + 1).
        Q = Whole(6) * n * (n + 1);
        sum = [&](qint64 k) {
            const qint64 y = k / 12;
            const qint64 r = k % 12;
            return D * (Whole(12) * y * n - Whole(6) * y * (y - 1) + Whole(n - y) * r);
        };
    } else {
        // 双倍余额递减法: the s years before the last two each take 2/n of
        // the value at their start; the last two (L years: the whole life
        // of one or two) share what is left above S. Q = 12L · n^t, where t
        // is as many years as the two months need.
        const qint64 s = n > 2 ? n - 2 : 0;
        const qint64 L = n > 1 ? 2 : 1;
        const qint64 t = std::min(s, k1 / 12 + 1);
        Q = Whole(12 * L) * power(n, t);
        sum = [&, s, L, t](qint64 k) {
            const qint64 y = k / 12;
            const qint64 r = k % 12;
            if (y < s) {
                // C · (1 − ((n − 2)/n)^y · (6n − r) / 6n)
                return C * Q - C * Whole(2 * L) * power(n - 2, y) * (6 * n - r) * power(n, t - y - 1);
            }
            // The value V = C((n − 2)/n)^s at the start of the last years
            // (here t = s): C − V + (V − S)(k − 12s) / 12L, which stays at
            // or above C − S when V is below S.
            const Whole CP = C * power(n - 2, s);
            const Whole SM = S * power(n, s);
            if (CP < SM)
                return D * Q;
            return Whole(12 * L) * (C * power(n, s) - CP) + (CP - SM) * (k - 12 * s);
        };
    }
    const Whole whole = D * Q;
    auto capped = [&](qint64 k) {
        const Whole taken = sum(k);
        return taken < Whole() ? Whole() : whole < taken ? whole : taken;
    };
    const Whole now = capped(k1);
    const Whole cents = Q * kUnitsPerCent;
    figures.months = int(k1);
    figures.accumulatedCents = now.roundedQuotient(cents);
    figures.monthCents = (now - capped(k0)).roundedQuotient(cents);
    const __int128 net = *total - __int128(figures.accumulatedCents) * kUnitsPerCent;
    figures.net = static_cast<double>(net) / kUnitsPerYuan;
    figures.monthText = unitsText(figures.monthCents, 2, 2);
    figures.accumulatedText = unitsText(figures.accumulatedCents, 2, 2);
    figures.netText = unitsText(net, 4, 2);
    return figures;
}

namespace {

QDate dateOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    return value.toDate();
}

}  // namespace

namespace {

const QString kTotal = QStringLiteral("资产总价");
const QString kResidual = QStringLiteral("净残值");

// Whether a double read from a money column may have lost digits: below
// 1e11 every four-place decimal has at most fifteen significant digits and
// its double reads back as it.
bool mayBeInexact(const QVariant& v)
{
    return v.typeId() == QMetaType::Double && std::abs(v.toDouble()) >= 1e11;
}

// The amounts of the assets named, as decimal text the engine writes them
// (PostgreSQL's NUMERIC whole; SQLite's REAL with fifteen digits), by
// 资产编号. A text is kept only where it reads back as the very double
// the list read, so a row changed in between, or a text shorter than its
// double, leaves that double as it was read.
bool readAmountTexts(ConnectionObject& db, const QStringList& numbers, QHash<QString, QStringList>* texts)
{
    const SqlDialect& sql = db.dialect();
    constexpr qsizetype kChunk = 500;
    for (qsizetype from = 0; from < numbers.size(); from += kChunk) {
        const QStringList part = numbers.mid(from, kChunk);
        RecordsetObject rs;
        rs.setActiveConnection(db);
        if (!rs.open(QStringLiteral("SELECT 资产编号, %1 AS 总价文本, %2 AS 残值文本 FROM 固定资产 WHERE 资产编号 IN (%3)")
                         .arg(sql.toText(kTotal), sql.toText(kResidual), SqlPlaceholders(part.size())),
                     QVariantList(part.begin(), part.end())))
            return false;
        for (; !rs.eof(); rs.moveNext())
            texts->insert(rs.text(0), {rs.text(1), rs.text(2)});
    }
    return true;
}

// The exact form of an amount the list read as `read`: the engine's text
// when it is the same number, else the double's own.
QVariant exactAmount(const QVariant& read, const QString& text)
{
    bool ok = false;
    const double fromText = text.toDouble(&ok);
    return ok && fromText == read.toDouble() ? QVariant(text) : read;
}

}  // namespace

std::optional<std::vector<QVariantMap>> ReadDepreciationRows(ConnectionObject& db, const BoundQuery& query)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(query.sql, query.values))
        return std::nullopt;
    std::vector<QVariantMap> rows;
    const QStringList fields = rs.fieldNames();
    QStringList inexact;  // 资产编号 of amounts a double may not hold
    for (; !rs.eof(); rs.moveNext()) {
        QVariantMap row;
        for (int i = 0; i < fields.size(); ++i)
            row.insert(fields[i], rs.value(i));
        if (mayBeInexact(row.value(kTotal)) || mayBeInexact(row.value(kResidual)))
            inexact << row.value(QStringLiteral("资产编号")).toString();
        rows.push_back(std::move(row));
    }
    QHash<QString, QStringList> texts;
    if (!inexact.isEmpty() && !readAmountTexts(db, inexact, &texts))
        return std::nullopt;
    for (QVariantMap& row : rows) {
        const auto text = texts.constFind(row.value(QStringLiteral("资产编号")).toString());
        if (text != texts.constEnd()) {
            row.insert(kTotal, exactAmount(row.value(kTotal), text->value(0)));
            row.insert(kResidual, exactAmount(row.value(kResidual), text->value(1)));
        }
        const DepreciationFigures f =
            ComputeDepreciation({row.value(QStringLiteral("折旧方式编号")), row.value(kTotal), row.value(kResidual),
                                 row.value(QStringLiteral("预计使用年限")), dateOf(row.value(QStringLiteral("入账日期")))},
                                dateOf(row.value(QStringLiteral("计算日期"))));
        // The amounts as decimal text, which the report prints as written.
        for (const QString& amount : {kTotal, kResidual}) {
            if (const std::optional<__int128> units = amountUnits(row.value(amount)); units && !row.value(amount).isNull())
                row.insert(amount, unitsText(*units, 4, 2));
        }
        row.insert(QStringLiteral("已提月数"), f.months);
        row.insert(QStringLiteral("月折旧额"), f.monthText);
        row.insert(QStringLiteral("累计折旧"), f.accumulatedText);
        row.insert(QStringLiteral("净值"), f.netText);
    }
    return rows;
}
