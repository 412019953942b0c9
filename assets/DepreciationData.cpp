#include "assets/DepreciationData.h"

#include "core/DataAccess.h"

#include <QTime>

#include <algorithm>
#include <charconv>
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

    // The quotient by a positive denominator rounded half away from zero;
    // it must fit in 62 bits.
    qint64 roundedQuotient(const Whole& denominator) const
    {
        // floor((2|x| + d) / 2d): estimated in long double, then made exact.
        Whole x = *this;
        x.m_negative = false;
        const Whole top = x * 2 + denominator;
        const Whole bottom = denominator * 2;
        qint64 q = static_cast<qint64>(std::max<long double>(0, top.approximate() / bottom.approximate()));
        while (q > 0 && top < bottom * q)
            --q;
        while (!(top < bottom * (q + 1)))
            ++q;
        return m_negative ? -q : q;
    }

private:
    long double approximate() const
    {
        long double value = 0;
        for (auto limb = m_limbs.rbegin(); limb != m_limbs.rend(); ++limb)
            value = value * 18446744073709551616.0L + static_cast<long double>(*limb);
        return value;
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

Whole power(qint64 x, qint64 e)
{
    Whole out(1);
    for (qint64 i = 0; i < e; ++i)
        out = out * x;
    return out;
}

constexpr int kUnitsPerYuan = 10000;  // the money columns' four places
constexpr int kUnitsPerCent = kUnitsPerYuan / 100;

// An amount in units as a NUMERIC(19,4) column holds it: the shortest
// decimal that reads back as the double (SQLite's REAL 0.35 is 0.35, not
// 0.34999…), rounded half away from zero at the fourth place. NULL is 0;
// nullopt for what is no number or beyond 1e15.
std::optional<__int128> amountUnits(const QVariant& value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::abs(d) >= 1e15)
        return std::nullopt;
    // Room for the longest shortest form (5e-324 written out).
    char text[400];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, std::abs(d), std::chars_format::fixed);
    if (end.ec != std::errc())
        return std::nullopt;
    __int128 units = 0;  // up to 1e19: past 64 bits
    int places = -1;  // digits read after the point; -1 before it
    bool roundUp = false;
    for (const char* c = text; c != end.ptr; ++c) {
        if (*c == '.') {
            places = 0;
        } else if (places < 4) {
            units = units * 10 + (*c - '0');
            if (places >= 0)
                ++places;
        } else {
            roundUp = *c >= '5';
            break;
        }
    }
    for (places = std::max(places, 0); places < 4; ++places)
        units *= 10;
    if (roundUp)
        ++units;
    return d < 0 ? -units : units;
}

}  // namespace

DepreciationFigures ComputeDepreciation(const DepreciationBasis& basis, const QDate& asOf)
{
    DepreciationFigures figures;
    const std::optional<__int128> total = amountUnits(basis.total);
    const std::optional<__int128> residual = amountUnits(basis.residual);
    figures.net = total ? static_cast<double>(*total) / kUnitsPerYuan : basis.total.toDouble();
    bool isMethod = false;
    const int method = basis.method.isNull() ? 0 : basis.method.toInt(&isMethod);
    const double life = basis.life.isNull() ? 0 : basis.life.toDouble();
    // Whole years; a life past 1e15 years is as long as one of 1e15.
    const qint64 n = life >= 1 ? static_cast<qint64>(std::floor(std::min(life, 1e15))) : 0;
    if (!isMethod || method < 1 || method > 3 || n < 1 || !total || !residual || *total <= *residual ||
        !basis.booked.isValid() || !asOf.isValid())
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
    figures.net = static_cast<double>(*total - figures.accumulatedCents * kUnitsPerCent) / kUnitsPerYuan;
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

std::optional<std::vector<QVariantMap>> ReadDepreciationRows(ConnectionObject& db, const BoundQuery& query)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(query.sql, query.values))
        return std::nullopt;
    std::vector<QVariantMap> rows;
    const QStringList fields = rs.fieldNames();
    for (; !rs.eof(); rs.moveNext()) {
        QVariantMap row;
        for (int i = 0; i < fields.size(); ++i)
            row.insert(fields[i], rs.value(i));
        const DepreciationFigures f =
            ComputeDepreciation({rs.value(QStringLiteral("折旧方式编号")), rs.value(QStringLiteral("资产总价")),
                                 rs.value(QStringLiteral("净残值")), rs.value(QStringLiteral("预计使用年限")),
                                 dateOf(rs.value(QStringLiteral("入账日期")))},
                                dateOf(rs.value(QStringLiteral("计算日期"))));
        row.insert(QStringLiteral("已提月数"), f.months);
        row.insert(QStringLiteral("月折旧额"), double(f.monthCents) / 100);
        row.insert(QStringLiteral("累计折旧"), double(f.accumulatedCents) / 100);
        row.insert(QStringLiteral("净值"), f.net);
        rows.push_back(std::move(row));
    }
    return rows;
}
