#include "database/GeneratedData.h"

#include "platform/text/Md5Digest.h"

#include <random>

namespace {

// Bound values a statement: Qt's SQLite driver looks up each parameter's
// name by a linear search, so far longer statements get slower per row.
constexpr int kValuesPerStatement = 400;

QString insertStatement(const QString& table, const QStringList& columns, int rows)
{
    const QString tuple = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))
                          + QLatin1Char(')');
    return QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QLatin1Char(',')))
           + QStringList(rows, tuple).join(QLatin1Char(','));
}

// The deterministic source of every choice the generator makes.
class Dice {
public:
    explicit Dice(quint32 seed) : m_engine(seed) {}
    // 0 .. n-1
    int below(int n) { return n <= 1 ? 0 : int(m_engine() % quint32(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // A money amount with two decimals in [lo, hi].
    double money(int lo, int hi) { return double(between(lo * 100, hi * 100)) / 100.0; }
    template <size_t N>
    QString pick(const char* const (&list)[N])
    {
        return QString::fromUtf8(list[below(int(N))]);
    }

private:
    std::mt19937 m_engine;
};

const char* const kNameChars[] = {
    "金", "银", "华", "新", "宏", "达", "丰", "盛", "源", "恒", "泰", "安", "康", "美", "佳", "顺", "鑫", "利",
    "通", "德", "天", "龙", "凤", "海", "山", "河", "东", "西", "南", "北", "中", "星", "光", "明", "清", "雅",
    "兴", "隆", "昌", "荣", "福", "寿", "喜", "乐", "和", "平", "长", "久", "春", "秋"};
const char* const kGoodsKinds[] = {"纸巾", "洗衣粉", "牙膏", "香皂", "毛巾", "食用油", "大米", "面粉", "酱油",
                                   "醋", "茶叶", "饼干", "矿泉水", "果汁", "啤酒", "电池", "灯泡", "插座",
                                   "胶带", "文件夹", "签字笔", "笔记本", "打印纸", "墨盒", "螺丝", "扳手",
                                   "手套", "口罩", "拖把", "垃圾袋"};
const char* const kUnits[] = {"个", "件", "箱", "包", "瓶", "袋", "盒", "支", "卷", "把", "套", "桶"};
const char* const kSpecs[] = {"500ml", "1L", "250g", "1kg", "5kg", "12支装", "24瓶/箱", "A4", "10m", "大号",
                              "中号", "小号", "标准装", "家庭装"};
const char* const kPlaces[] = {"北京", "上海", "广东", "浙江", "江苏", "山东", "四川", "湖北", "福建", "河南"};
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙", "马", "朱"};
const char* const kPositions[] = {"仓管员", "采购员", "销售员", "会计", "出纳", "主管", "经理"};

QString makeName(Dice& dice, int minChars, int maxChars)
{
    QString s;
    const int n = dice.between(minChars, maxChars);
    for (int i = 0; i < n; ++i)
        s += dice.pick(kNameChars);
    return s;
}

QString categoryCode(int index) { return QStringLiteral("L%1").arg(index + 1, 4, 10, QLatin1Char('0')); }
QString departmentCode(int index) { return QStringLiteral("3%1").arg(index + 1, 4, 10, QLatin1Char('0')); }
QString staffCode(int index) { return QStringLiteral("1%1").arg(index + 1, 6, 10, QLatin1Char('0')); }

QString permissionCodes(Dice& dice, bool all)
{
    QString s = QStringLiteral("$");
    for (int code = 1; code <= 300; ++code)
        if (all || dice.below(3) == 0)
            s += QString::number(code) + QLatin1Char('$');
    return s;
}

bool generateOrganisation(ConnectionObject& db, const GenerateOptions& o)
{
    BulkInserter companies(db, QStringLiteral("公司信息"), {QStringLiteral("编号"), QStringLiteral("名称")});
    for (int i = 0; i < o.companies; ++i)
        if (!companies.add({GeneratedCompanyCode(i), QStringLiteral("第%1分公司").arg(i + 1)}))
            return false;
    BulkInserter departments(db, QStringLiteral("部门信息"),
                             {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("上级")});
    for (int i = 0; i < o.departments; ++i)
        if (!departments.add({departmentCode(i), QStringLiteral("第%1部门").arg(i + 1),
                              GeneratedCompanyCode(i % std::max(1, o.companies))}))
            return false;
    BulkInserter warehouses(db, QStringLiteral("仓库信息"), {QStringLiteral("编号"), QStringLiteral("名称")});
    for (int i = 0; i < o.warehouses; ++i)
        if (!warehouses.add({GeneratedWarehouseCode(i), QStringLiteral("第%1仓库").arg(i + 1)}))
            return false;
    return companies.flush() && departments.flush() && warehouses.flush();
}

bool generateGoods(ConnectionObject& db, const GenerateOptions& o, Dice& dice)
{
    BulkInserter goods(db, QStringLiteral("商品信息"),
                       {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("简称"), QStringLiteral("级别"),
                        QStringLiteral("上级"), QStringLiteral("规格"), QStringLiteral("单位"), QStringLiteral("单价"),
                        QStringLiteral("产地"), QStringLiteral("隐藏"), QStringLiteral("备注"), QStringLiteral("上限"),
                        QStringLiteral("下限")});
    const int categories = o.goods > 0 ? (o.goods + 999) / 1000 : 0;
    for (int i = 0; i < categories; ++i) {
        const QString name = makeName(dice, 2, 3) + QStringLiteral("类");
        if (!goods.add({categoryCode(i), name, name, 0, QStringLiteral(""), QVariant(), QVariant(), QVariant(),
                        QVariant(), 0, QVariant(), QVariant(), QVariant()}))
            return false;
    }
    for (int i = 0; i < o.goods; ++i) {
        const QString kind = dice.pick(kGoodsKinds);
        const QString brand = makeName(dice, 2, 3);
        const double lower = dice.between(0, 50);
        if (!goods.add({GeneratedGoodsCode(i), brand + kind, brand.left(1) + kind, 1, categoryCode(i / 1000),
                        dice.pick(kSpecs), dice.pick(kUnits), dice.money(1, 999), dice.pick(kPlaces),
                        dice.below(50) == 0 ? 1 : 0,
                        dice.below(10) == 0 ? QVariant(QStringLiteral("备注") + makeName(dice, 4, 8)) : QVariant(),
                        lower + dice.between(100, 1000), lower}))
            return false;
    }
    return goods.flush();
}

bool generateBatches(ConnectionObject& db, const GenerateOptions& o, Dice& dice)
{
    if (o.goods <= 0 || o.batches <= 0)
        return true;
    BulkInserter stock(db, QStringLiteral("库存信息"),
                       {QStringLiteral("公司编号"), QStringLiteral("仓库编号"), QStringLiteral("商品编号"),
                        QStringLiteral("发票号"), QStringLiteral("数量"), QStringLiteral("单价")});
    for (int i = 0; i < o.batches; ++i) {
        // Every batch has an invoice number of its own, so the key stays unique.
        if (!stock.add({GeneratedCompanyCode(dice.below(o.companies)), GeneratedWarehouseCode(dice.below(o.warehouses)),
                        GeneratedGoodsCode(i % o.goods), QStringLiteral("FP%1").arg(i + 1, 8, 10, QLatin1Char('0')),
                        double(dice.between(1, 2000)), dice.money(1, 999)}))
            return false;
    }
    return stock.flush();
}

bool generateStaff(ConnectionObject& db, const GenerateOptions& o, Dice& dice)
{
    BulkInserter staff(db, QStringLiteral("员工信息"),
                       {QStringLiteral("编号"), QStringLiteral("工号"), QStringLiteral("名称"), QStringLiteral("级别"),
                        QStringLiteral("上级"), QStringLiteral("职位"), QStringLiteral("离职"),
                        QStringLiteral("店面编号"), QStringLiteral("性别"), QStringLiteral("电话"),
                        QStringLiteral("部门"), QStringLiteral("允许登录"), QStringLiteral("密码"),
                        QStringLiteral("权限"), QStringLiteral("可搜隐藏商品")});
    BulkInserter rights(db, QStringLiteral("仓库查看权限"), {QStringLiteral("仓库编号"), QStringLiteral("员工编号")});
    const QString adminDigest = PasswordDigest(QString::fromUtf8(kGeneratedAdminPassword));
    const QString staffDigest = PasswordDigest(QString::fromUtf8(kGeneratedStaffPassword));
    for (int i = 0; i < o.staff; ++i) {
        const bool admin = i == 0;
        const int dept = dice.below(o.departments);
        const QString company = GeneratedCompanyCode(dept % std::max(1, o.companies));
        if (!staff.add({staffCode(i), QStringLiteral("%1").arg(100001 + i),
                        admin ? QString::fromUtf8(kGeneratedAdmin) : dice.pick(kSurnames) + makeName(dice, 1, 2), 1,
                        departmentCode(dept), admin ? QStringLiteral("系统管理员") : dice.pick(kPositions), 0, company,
                        dice.below(2), QStringLiteral("138%1").arg(dice.between(0, 99999999), 8, 10, QLatin1Char('0')),
                        departmentCode(dept), 1, admin ? adminDigest : staffDigest, permissionCodes(dice, admin),
                        admin ? 1 : 0}))
            return false;
        for (int w = 0; w < o.warehouses; ++w)
            if ((admin || dice.below(2) == 0) && !rights.add({GeneratedWarehouseCode(w), staffCode(i)}))
                return false;
    }
    return staff.flush() && rights.flush();
}

}  // namespace

QString GeneratedGoodsCode(int index) { return QStringLiteral("G%1").arg(index + 1, 7, 10, QLatin1Char('0')); }
QString GeneratedCompanyCode(int index) { return QStringLiteral("2%1").arg(index + 1, 4, 10, QLatin1Char('0')); }
QString GeneratedWarehouseCode(int index) { return QStringLiteral("8%1").arg(index + 1, 4, 10, QLatin1Char('0')); }

BulkInserter::BulkInserter(ConnectionObject& connection, const QString& table, const QStringList& columns)
    : m_connection(connection), m_table(table), m_columns(columns),
      m_rowsPerStatement(std::max(1, kValuesPerStatement / int(std::max<qsizetype>(1, columns.size()))))
{
    m_fullStatement = insertStatement(table, columns, m_rowsPerStatement);
    m_values.reserve(m_rowsPerStatement * columns.size());
}

bool BulkInserter::add(const QVariantList& row)
{
    if (row.size() != m_columns.size()) {
        m_connection.setErrorText(QStringLiteral("%1: a row of %2 values for %3 columns")
                                      .arg(m_table).arg(row.size()).arg(m_columns.size()));
        return false;
    }
    m_values += row;
    if (++m_rows < m_rowsPerStatement)
        return true;
    const bool ok = m_connection.execute(m_fullStatement, m_values);
    m_values.clear();
    m_rows = 0;
    return ok;
}

bool BulkInserter::flush()
{
    if (m_rows == 0)
        return true;
    const bool ok = m_connection.execute(insertStatement(m_table, m_columns, m_rows), m_values);
    m_values.clear();
    m_rows = 0;
    return ok;
}

bool GenerateData(ConnectionObject& db, const GenerateOptions& options, QString* error)
{
    GenerateOptions o = options;
    o.companies = std::max(1, o.companies);
    o.warehouses = std::max(1, o.warehouses);
    o.departments = std::max(1, o.departments);
    auto failed = [&]() {
        const QString why = db.firstErrorText();
        if (db.inTransaction())
            db.rollbackTrans();
        if (error)
            *error = why;
        return false;
    };
    if (o.goods < 0 || o.batches < 0 || o.staff < 0) {
        db.setErrorText(QStringLiteral("The counts cannot be negative"));
        return failed();
    }
    RecordsetObject rs;
    rs.setActiveConnection(db);
    if (!rs.open(QStringLiteral("SELECT (SELECT COUNT(*) FROM 商品信息) + (SELECT COUNT(*) FROM 员工信息) "
                                "+ (SELECT COUNT(*) FROM 库存信息) AS n")))
        return failed();
    if (rs.value(0).toLongLong() != 0) {
        db.setErrorText(QStringLiteral("The database already holds goods, staff or stock"));
        return failed();
    }
    rs.close();
    Dice dice(o.seed);
    if (!db.beginTrans() || !generateOrganisation(db, o) || !generateGoods(db, o, dice)
        || !generateBatches(db, o, dice) || !generateStaff(db, o, dice))
        return failed();
    if (!db.commitTrans())
        return failed();
    return true;
}
