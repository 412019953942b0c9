#include "assets/DepreciationData.h"

#include "core/DataAccess.h"
#include "platform/data/SqlDialect.h"
#include "platform/text/Decimal.h"

#include <QTime>

#include <algorithm>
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

Decimal whole(qint64 value) { return Decimal::fromUnits(value, 0); }

Decimal power(qint64 base, qint64 exponent) { return Decimal::power(whole(base), exponent); }

// An amount as a NUMERIC(19,4) column holds it: rounded half away from zero
// at the fourth place. Text (PostgreSQL's NUMERIC as the server writes it)
// is read exactly; a floating value (SQLite's REAL) as every figure is read
// (Decimal::fromVariant). NULL is 0; none for what is no number or at or
// beyond 1e15.
std::optional<Decimal> columnAmount(const QVariant& value)
{
    if (value.isNull())
        return Decimal();
    const std::optional<Decimal> amount = Decimal::fromVariant(value);
    if (!amount)
        return std::nullopt;
    static const Decimal beyond = Decimal::fromUnits(1000000000000000LL, 0);
    const Decimal held = amount->roundedTo(4);
    if (held.abs() >= beyond)
        return std::nullopt;
    return held;
}

}  // namespace

DepreciationFigures ComputeDepreciation(const DepreciationBasis& basis, const QDate& asOf)
{
    DepreciationFigures figures;
    const std::optional<Decimal> total = columnAmount(basis.total);
    const std::optional<Decimal> residual = columnAmount(basis.residual);
    figures.net = total;
    bool isMethod = false;
    const int method = basis.method.isNull() ? 0 : basis.method.toInt(&isMethod);
    // The life is a count of years, no money: its whole years are all it gives.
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

    // sum(k) / Q is what k months have taken before the cap at C − S; Q is
    // common to the two months asked, so every fraction stays exact until
    // the one division of each figure.
    const Decimal& C = *total;
    const Decimal& S = *residual;
    const Decimal D = C - S;
    Decimal Q;
    std::function<Decimal(qint64)> sum;
    if (method == 1) {
        // 平均年限法: (C − S) · k / 12n.
        Q = whole(12) * whole(n);
        sum = [&](qint64 k) { return D * whole(k); };
    } else if (method == 2) {
        // 年数总和法, after y years and r months:
        // (C − S) · (12yn − 6y(y − 1) + (n − y)r) / 6n(n + 1).
        Q = whole(6) * whole(n) * whole(n + 1);
        sum = [&](qint64 k) {
            const qint64 y = k / 12;
            const qint64 r = k % 12;
            return D * (whole(12) * whole(y) * whole(n) - whole(6) * whole(y) * whole(y - 1) + whole(n - y) * whole(r));
        };
    } else {
        // 双倍余额递减法: the s years before the last two each take 2/n of
        // the value at their start; the last two (L years: the whole life
        // of one or two) share what is left above S. Q = 12L · n^t, where t
        // is as many years as the two months need.
        const qint64 s = n > 2 ? n - 2 : 0;
        const qint64 L = n > 1 ? 2 : 1;
        const qint64 t = std::min(s, k1 / 12 + 1);
        Q = whole(12 * L) * power(n, t);
        sum = [&, s, L, t](qint64 k) {
            const qint64 y = k / 12;
            const qint64 r = k % 12;
            if (y < s) {
                // C · (1 − ((n − 2)/n)^y · (6n − r) / 6n)
                return C * Q - C * whole(2 * L) * power(n - 2, y) * whole(6 * n - r) * power(n, t - y - 1);
            }
            // The value V = C((n − 2)/n)^s at the start of the last years
            // (here t = s): C − V + (V − S)(k − 12s) / 12L, which stays at
            // or above C − S when V is below S.
            const Decimal CP = C * power(n - 2, s);
            const Decimal SM = S * power(n, s);
            if (CP < SM)
                return D * Q;
            return whole(12 * L) * (C * power(n, s) - CP) + (CP - SM) * whole(k - 12 * s);
        };
    }
    const Decimal all = D * Q;
    auto capped = [&](qint64 k) {
        const Decimal taken = sum(k);
        return taken.isNegative() ? Decimal() : all < taken ? all : taken;
    };
    const Decimal now = capped(k1);
    figures.months = int(k1);
    figures.accumulated = *now.roundedQuotient(Q, 2);
    figures.month = *(now - capped(k0)).roundedQuotient(Q, 2);
    figures.net = C - figures.accumulated;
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

}  // namespace

Lookup<std::vector<QVariantMap>> ReadDepreciationRows(ConnectionObject& db, const BoundQuery& query)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(query.sql, query.values))
        return Lookup<std::vector<QVariantMap>>::failedOn(db);
    std::vector<QVariantMap> rows;
    const QStringList fields = rs.fieldNames();
    const int totalField = rs.fieldIndex(kTotal);
    const int residualField = rs.fieldIndex(kResidual);
    for (; !rs.eof(); rs.moveNext()) {
        QVariantMap row;
        for (int i = 0; i < fields.size(); ++i)
            row.insert(fields[i], rs.value(i));
        // The amounts exactly (a NUMERIC's cents past a double's kept).
        const auto exact = [&rs, &row](int field, const QString& name) {
            const std::optional<Decimal> d = field < 0 ? std::nullopt : rs.decimal(field);
            return d ? QVariant(d->toText()) : row.value(name);
        };
        const QVariant total = exact(totalField, kTotal);
        const QVariant residual = exact(residualField, kResidual);
        const DepreciationFigures f =
            ComputeDepreciation({row.value(QStringLiteral("折旧方式编号")), total, residual,
                                 row.value(QStringLiteral("预计使用年限")), dateOf(row.value(QStringLiteral("入账日期")))},
                                dateOf(row.value(QStringLiteral("计算日期"))));
        // The amounts as decimal text, which the report prints as written:
        // to the columns' four places where they hold them.
        for (const auto& [name, amount] : {std::pair{kTotal, total}, std::pair{kResidual, residual}}) {
            const std::optional<Decimal> held = columnAmount(amount);
            if (!amount.isNull())
                row.insert(name, held ? QVariant(held->toText(2)) : amount);
        }
        row.insert(QStringLiteral("已提月数"), f.months);
        row.insert(QStringLiteral("月折旧额"), f.month.toText(2));
        row.insert(QStringLiteral("累计折旧"), f.accumulated.toText(2));
        row.insert(QStringLiteral("净值"), f.net ? f.net->toText(2) : total.toString());
        rows.push_back(std::move(row));
    }
    return Lookup<std::vector<QVariantMap>>::found(std::move(rows));
}
