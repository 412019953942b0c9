/*
 * Generates a large, repeatable data set into an empty database. GenerateData checks that the
 * target tables are empty, then runs the generators inside one RunInTransaction call, each drawing
 * from a Dice seeded from options.seed, so a given seed replays the same sequence of choices.
 * Every generator queues rows into BulkInserter objects, which pack many rows into each INSERT
 * (multi-row VALUES, or on PostgreSQL unnest over array parameters) and must be flushed at the
 * end. Codes come from indexes through the Generated*Code functions, so documents, approvals and
 * assets name goods, staff and departments without reading them back; only readStaff reloads the
 * stored staff for the asset steps.
 */
#include "database/GeneratedData.h"

#include "database/Schema.h"
#include "platform/data/SqlDialect.h"
#include "platform/data/Transaction.h"
#include "platform/text/Md5Digest.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <random>

namespace {

// Bound values a statement: Qt's SQLite driver looks up each parameter's
// name by a linear search, so far longer statements get slower per row.
constexpr int kValuesPerStatement = 400;

// Builds one INSERT with `rows` copies of the placeholder tuple, e.g. table t, columns a,b and
// rows 2 give "INSERT INTO t (a,b) VALUES (?,?),(?,?)"; the placeholders bind in row-major order,
// matching how BulkInserter appends whole rows to m_values.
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
    // Seeds a std::mt19937. The whole output depends on the order in which the dice are thrown, so
    // an added or removed call shifts every later draw from the same Dice.
    explicit Dice(quint32 seed) : m_engine(seed) {}
    // 0 .. n-1
    int below(int n) { return n <= 1 ? 0 : int(m_engine() % quint32(n)); }
    // Inclusive at both ends: between(2, 5) is 2 + below(4), one of 2, 3, 4 or 5.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // A money amount with two decimals in [lo, hi].
    double money(int lo, int hi) { return double(between(lo * 100, hi * 100)) / 100.0; }
    // Picks one entry of a constant string table with a single throw and converts it from UTF-8; N
    // comes from the array type, so the tables need no separate counts.
    template <size_t N>
    QString pick(const char* const (&list)[N])
    {
        return QString::fromUtf8(list[below(int(N))]);
    }

private:
    // The standard fixes mt19937's output for a given seed, so the same seed gives the same draws
    // with any standard library.
    std::mt19937 m_engine;
};

// Characters joined by makeName into brand, category, maker and street names; pick draws uniformly
// over them.
const char* const kNameChars[] = {
    "金", "银", "华", "新", "宏", "达", "丰", "盛", "源", "恒", "泰", "安", "康", "美", "佳", "顺", "鑫", "利",
    "通", "德", "天", "龙", "凤", "海", "山", "河", "东", "西", "南", "北", "中", "星", "光", "明", "清", "雅",
    "兴", "隆", "昌", "荣", "福", "寿", "喜", "乐", "和", "平", "长", "久", "春", "秋"};
// Goods kinds appended to a brand to make goods and package names.
const char* const kGoodsKinds[] = {"纸巾", "洗衣粉", "牙膏", "香皂", "毛巾", "食用油", "大米", "面粉", "酱油",
                                   "醋", "茶叶", "饼干", "矿泉水", "果汁", "啤酒", "电池", "灯泡", "插座",
                                   "胶带", "文件夹", "签字笔", "笔记本", "打印纸", "墨盒", "螺丝", "扳手",
                                   "手套", "口罩", "拖把", "垃圾袋"};
const char* const kUnits[] = {"个", "件", "箱", "包", "瓶", "袋", "盒", "支", "卷", "把", "套", "桶"};
const char* const kSpecs[] = {"500ml", "1L", "250g", "1kg", "5kg", "12支装", "24瓶/箱", "A4", "10m", "大号",
                              "中号", "小号", "标准装", "家庭装"};
// Used as goods origin, partner city and the 籍贯信息 list, which generateBaseLists numbers from
// 110001.
const char* const kPlaces[] = {"北京", "上海", "广东", "浙江", "江苏", "山东", "四川", "湖北", "福建", "河南"};
// Surnames that start staff names and partner contacts.
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙", "马", "朱"};
// Positions drawn for every employee but the administrator, who gets 系统管理员.
const char* const kPositions[] = {"仓管员", "采购员", "销售员", "会计", "出纳", "主管", "经理"};

// A date and time bound as the data layer stores it. Kept in UTC so that
// neither making it nor writing it as text asks the C library for the local
// time zone, which it does for every local value (and a QDate is written as
// a local midnight): that took much of the generator's time.
QDateTime stamp(const QDate& date, const QTime& time = QTime(0, 0)) { return QDateTime(date, time, Qt::UTC); }

// Draws the length first, then that many characters, so makeName(dice, 2, 3) throws the dice three
// or four times.
QString makeName(Dice& dice, int minChars, int maxChars)
{
    QString s;
    const int n = dice.between(minChars, maxChars);
    for (int i = 0; i < n; ++i)
        s += dice.pick(kNameChars);
    return s;
}

const char* const kEducations[] = {"博士", "硕士", "本科", "大专", "高中"};
// Written in this order as 使用情况 from 50001 by generateBaseLists; generateAssets stores 50001 + its
// usage index, so the index chosen there meets the matching name.
const char* const kAssetStates[] = {"在用", "闲置", "维修", "报废"};
const char* const kAssetKinds[] = {"办公设备", "电子设备", "运输工具", "房屋建筑", "机器设备"};
// Numbered from 70001 the same way; generateAssets stores 70001 + its source index.
const char* const kAssetSources[] = {"购入", "捐赠", "调入", "自建"};
const char* const kPartnerKinds[] = {"商贸有限公司", "五金厂", "贸易公司", "实业有限公司", "批发部", "科技有限公司"};
// Names of the first four partner groups; later groups are named 往来N组.
const char* const kPartnerGroups[] = {"供应商", "客户", "外协单位", "其他往来"};
// One 操作方式 row: inbound becomes 类型 and preset becomes 预置.
struct MethodRow {
    const char* name;
    int inbound;
    int preset;
};
// 采购入库 and 领用出库 are the presets the program relies on.
const MethodRow kMethods[] = {{"采购入库", 1, 1}, {"领用出库", 0, 1}, {"其他入库", 1, 0}, {"其他出库", 0, 0},
                              {"销售出库", 0, 0}, {"调拨入库", 1, 0}, {"调拨出库", 0, 0}, {"退货入库", 1, 0}};

// A choice among n ranked items where item i is taken with weight 1/(i+1)
// (Zipf's law): a few suppliers deliver most of a warehouse's purchases.
// Integer weights, so that the choice is the same on every machine; one
// throw of the dice per choice, like a plain one, so that every later throw
// stays as it was.
class RankedChoice {
public:
    // Stores running totals of the weights kScale / (i + 1), each at least 1: for n = 3 they are
    // 65536, 98304 and 120149, so rank 0 takes about 55 in 100 picks.
    explicit RankedChoice(int n)
    {
        // A negative n reserves nothing and the loop adds no weights, leaving the choice empty.
        m_upTo.reserve(size_t(std::max(0, n)));
        qint64 total = 0;
        for (int i = 0; i < n; ++i)
            m_upTo.push_back(total += std::max<qint64>(1, kScale / (i + 1)));
    }
    // Throws once below the grand total and finds the first running total above the roll: with the
    // totals above, a roll of 70000 lands on rank 1 because 98304 is the first total greater than
    // it. With no weights it returns 0 without a throw.
    int pick(Dice& dice) const
    {
        if (m_upTo.empty())
            return 0;
        // The totals stay below 2^31 for any count of partners one can hold.
        const qint64 roll = dice.below(int(m_upTo.back()));
        // upper_bound rather than lower_bound, because a roll equal to a running total belongs to
        // the next rank: roll 65536 gives rank 1.
        return int(std::upper_bound(m_upTo.begin(), m_upTo.end(), roll) - m_upTo.begin());
    }

private:
    // 2^16: ranks up to 65535 get their own integer weight, and for later ranks the quotient is 0
    // and the max holds it at 1.
    static constexpr qint64 kScale = 1 << 16;
    std::vector<qint64> m_upTo;  // the running totals of the weights
};

// Local short names for the public code functions defined further down.
QString categoryCode(int index) { return GeneratedCategoryCode(index); }
QString departmentCode(int index) { return GeneratedDepartmentCode(index); }
QString staffCode(int index) { return GeneratedStaffCode(index); }

// The company a department belongs to, up its tree.
int companyOfDepartment(const GenerateOptions& o, int index)
{
    // The first `companies` departments belong to the company of the same index; every later index
    // walks to its parent (index - companies) / 2, the rule GeneratedDepartmentParent uses. With 2
    // companies, department 7 goes to 2, then to 0, so it belongs to company 0.
    const int companies = std::max(1, o.companies);
    while (index >= companies)
        index = (index - companies) / 2;
    return index;
}

// Codes and names of a small list, numbered from `first`.
template <size_t N>
bool insertNamedList(ConnectionObject& db, const char* table, int first, const char* const (&names)[N])
{
    // Codes start at `first` and count up in array order, e.g. kUnits from 40001, so the order of
    // each list decides which code each name gets.
    BulkInserter list(db, QString::fromUtf8(table), {QStringLiteral("编号"), QStringLiteral("名称")});
    for (size_t i = 0; i < N; ++i)
        if (!list.add({QString::number(first + int(i)), QString::fromUtf8(names[i])}))
            return false;
    return list.flush();
}

// Returns "$" followed by each chosen code and a "$", e.g. "$3$17$" for codes 3 and 17. With all
// set the || skips the throw, so the administrator's row consumes no dice here while every other
// employee consumes 300 throws.
QString permissionCodes(Dice& dice, bool all)
{
    QString s = QStringLiteral("$");
    for (int code = 1; code <= 300; ++code)
        if (all || dice.below(3) == 0)
            s += QString::number(code) + QLatin1Char('$');
    return s;
}

// Writes companies, departments and warehouses named 第N分公司, 第N部门 and 第N仓库 with N = index + 1.
// Departments take their parent from GeneratedDepartmentParent, so the first ones sit under
// companies and the rest under earlier departments. Uses no dice.
bool generateOrganisation(ConnectionObject& db, const GenerateOptions& o)
{
    BulkInserter companies(db, QStringLiteral("公司信息"), {QStringLiteral("编号"), QStringLiteral("名称")});
    for (int i = 0; i < o.companies; ++i)
        if (!companies.add({GeneratedCompanyCode(i), QStringLiteral("第%1分公司").arg(i + 1)}))
            return false;
    BulkInserter departments(db, QStringLiteral("部门信息"),
                             {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("上级")});
    for (int i = 0; i < o.departments; ++i)
        if (!departments.add({departmentCode(i), QStringLiteral("第%1部门").arg(i + 1), GeneratedDepartmentParent(o, i)}))
            return false;
    BulkInserter warehouses(db, QStringLiteral("仓库信息"), {QStringLiteral("编号"), QStringLiteral("名称")});
    for (int i = 0; i < o.warehouses; ++i)
        if (!warehouses.add({GeneratedWarehouseCode(i), QStringLiteral("第%1仓库").arg(i + 1)}))
            return false;
    // Each table keeps its own buffer, so all three flushes must run before the rows are complete;
    // && stops at the first failed write.
    return companies.flush() && departments.flush() && warehouses.flush();
}

// Writes the categories first and the goods after them through one 商品信息 inserter, so category rows
// always reach the table before the goods that name them.
bool generateGoods(ConnectionObject& db, const GenerateOptions& o, Dice& dice)
{
    BulkInserter goods(db, QStringLiteral("商品信息"),
                       {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("简称"), QStringLiteral("级别"),
                        QStringLiteral("上级"), QStringLiteral("规格"), QStringLiteral("单位"), QStringLiteral("单价"),
                        QStringLiteral("产地"), QStringLiteral("隐藏"), QStringLiteral("备注"), QStringLiteral("上限"),
                        QStringLiteral("下限")});
    // One category per started thousand goods: 2500 goods give 3 categories.
    const int categories = GeneratedCategoryCount(o);
    for (int i = 0; i < categories; ++i) {
        // The category's name doubles as its 简称.
        const QString name = makeName(dice, 2, 3) + QStringLiteral("类");
        if (!goods.add({categoryCode(i), name, name, 0, GeneratedCategoryParent(o, i), QVariant(), QVariant(), QVariant(),
                        QVariant(), 0, QVariant(), QVariant(), QVariant()}))
            return false;
    }
    // Goods i goes under category i / 1000, so goods 0 to 999 fill the first category and goods
    // 2499 lands in the third.
    for (int i = 0; i < o.goods; ++i) {
        const QString kind = dice.pick(kGoodsKinds);
        const QString brand = makeName(dice, 2, 3);
        // 下限 lies between 0 and 50 and 上限 is that plus 100 to 1000, so 上限 always exceeds 下限 by at
        // least 100.
        const double lower = dice.between(0, 50);
        // The 简称 is the brand's first character plus the kind. About 1 in 50 goods is hidden and 1
        // in 10 gets a remark; a braced list evaluates its elements left to right, so the draws
        // happen in column order.
        if (!goods.add({GeneratedGoodsCode(i), brand + kind, brand.left(1) + kind, 1, categoryCode(i / 1000),
                        dice.pick(kSpecs), dice.pick(kUnits), dice.money(1, 999), dice.pick(kPlaces),
                        dice.below(50) == 0 ? 1 : 0,
                        dice.below(10) == 0 ? QVariant(QStringLiteral("备注") + makeName(dice, 4, 8)) : QVariant(),
                        lower + dice.between(100, 1000), lower}))
            return false;
    }
    return goods.flush();
}

// Writes o.batches stock rows, cycling through the goods so that goods i % o.goods gets batch i,
// with company and warehouse drawn for each. Nothing is written without goods or batches, which
// also keeps the modulo from dividing by zero.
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

// Grants each top-level category (parent "0") with a chance of one in two and returns them as
// ",code,code". The result may be empty, and there is one throw per top-level category only,
// because && skips the throw for the others.
QString someTopCategories(const GenerateOptions& o, Dice& dice)
{
    QString granted;
    const int categories = GeneratedCategoryCount(o);
    for (int c = 0; c < categories; ++c)
        if (GeneratedCategoryParent(o, c) == QLatin1String("0") && dice.below(2) == 0)
            granted += QLatin1Char(',') + categoryCode(c);
    return granted;
}

bool generateStaff(ConnectionObject& db, const GenerateOptions& o, Dice& dice)
{
    BulkInserter staff(db, QStringLiteral("员工信息"),
                       {QStringLiteral("编号"), QStringLiteral("工号"), QStringLiteral("名称"), QStringLiteral("级别"),
                        QStringLiteral("上级"), QStringLiteral("职位"), QStringLiteral("离职"),
                        QStringLiteral("店面编号"), QStringLiteral("性别"), QStringLiteral("电话"),
                        QStringLiteral("部门"), QStringLiteral("允许登录"), QStringLiteral("密码"),
                        QStringLiteral("权限"), QStringLiteral("可搜隐藏商品"), QStringLiteral("商品权限")});
    // The administrator sees every category, the others some of the
    // top-level ones (the catalogue grants by top-level category).
    const int categories = GeneratedCategoryCount(o);
    // A leading-comma list of every category code, e.g. ",13000001,13000002", the same form the
    // demo data writes into 商品权限.
    QString everyCategory;
    for (int c = 0; c < categories; ++c)
        everyCategory += QLatin1Char(',') + categoryCode(c);
    // 仓库查看权限 rows are queued in a second inserter alongside the staff.
    BulkInserter rights(db, QStringLiteral("仓库查看权限"), {QStringLiteral("仓库编号"), QStringLiteral("员工编号")});
    // The digests are computed once and reused, since all staff but the administrator share one
    // password.
    const QString adminDigest = PasswordDigest(QString::fromUtf8(kGeneratedAdminPassword));
    const QString staffDigest = PasswordDigest(QString::fromUtf8(kGeneratedStaffPassword));
    // Names are login names, one employee each: a name drawn again takes
    // the employee's place as well (the draws stay as they were).
    QSet<QString> names;
    // Index 0 is the administrator. Later steps derive staff codes from these indexes
    // (GeneratedBusyApprover, GeneratedAssetViewer) or rely on the administrator being stored
    // first (readStaff, generateAssetGrants).
    for (int i = 0; i < o.staff; ++i) {
        const bool admin = i == 0;
        // The department is drawn first, and the company is the one that department belongs to, so
        // 店面编号 and 部门 agree.
        const int dept = dice.below(o.departments);
        const QString company = GeneratedCompanyCode(companyOfDepartment(o, dept));
        // The administrator's name is fixed and costs no throws.
        QString name = admin ? QString::fromUtf8(kGeneratedAdmin) : dice.pick(kSurnames) + makeName(dice, 1, 2);
        // A repeated name gets the employee's index appended, e.g. a second 王金 drawn at index 7
        // becomes 王金7.
        if (names.contains(name))
            name += QString::number(i);
        names.insert(name);
        // 上级 and 部门 both hold the department code, which generateApprovals reads back as the busy
        // approver's department. 工号 counts from 100001, and 可搜隐藏商品 is 1 only for the
        // administrator.
        if (!staff.add({staffCode(i), QStringLiteral("%1").arg(100001 + i), name, 1,
                        departmentCode(dept), admin ? QStringLiteral("系统管理员") : dice.pick(kPositions), 0, company,
                        dice.below(2), QStringLiteral("138%1").arg(dice.between(0, 99999999), 8, 10, QLatin1Char('0')),
                        departmentCode(dept), 1, admin ? adminDigest : staffDigest, permissionCodes(dice, admin),
                        admin ? 1 : 0, admin ? everyCategory : someTopCategories(o, dice)}))
            return false;
        // The administrator sees every warehouse; each other employee sees each warehouse with a
        // chance of one in two, and || skips that throw for the administrator.
        for (int w = 0; w < o.warehouses; ++w)
            if ((admin || dice.below(2) == 0) && !rights.add({GeneratedWarehouseCode(w), staffCode(i)}))
                return false;
    }
    return staff.flush() && rights.flush();
}


// Packages (级别 2) in the categories, each with 2 to 5 distinct goods items.
bool generatePackages(ConnectionObject& db, const GenerateOptions& o, Dice& dice)
{
    // Nothing to write without packages or goods to put in them; the guard also keeps the modulo
    // below from dividing by zero.
    if (o.goods <= 0 || o.packages <= 0)
        return true;
    // Package headers go into 商品信息 with 级别 2 through an inserter of their own with fewer columns,
    // each under a randomly drawn category.
    BulkInserter headers(db, QStringLiteral("商品信息"),
                         {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("简称"), QStringLiteral("级别"),
                          QStringLiteral("上级"), QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("隐藏"),
                          QStringLiteral("备注")});
    BulkInserter lines(db, QStringLiteral("包裹信息"),
                       {QStringLiteral("包裹编号"), QStringLiteral("物品编号"), QStringLiteral("数量"),
                        QStringLiteral("摘要")});
    const int categories = GeneratedCategoryCount(o);
    for (int i = 0; i < o.packages; ++i) {
        const QString code = GeneratedPackageCode(i);
        const QString name = makeName(dice, 2, 2) + dice.pick(kGoodsKinds) + QStringLiteral("套装");
        // The 简称 is the first three characters of the name.
        if (!headers.add({code, name, name.left(3), 2, categoryCode(dice.below(categories)), QStringLiteral("套"),
                          dice.money(10, 999), 0, QVariant()}))
            return false;
        // count is at most o.goods, so a package never asks for more distinct items than there are
        // goods.
        const int count = std::min(o.goods, dice.between(2, 5));
        const int first = dice.below(o.goods);
        // step is at most o.goods / count, so (count - 1) × step stays below o.goods and the items
        // first + k × step never meet even when they wrap: with 10 goods, count 4, first 8 and
        // step 2 the items are 8, 0, 2 and 4.
        const int step = 1 + dice.below(std::max(1, o.goods / count));
        for (int k = 0; k < count; ++k) {
            // One line in five gets half a unit and the remark 半份; the others get a whole 1 to 10.
            const double quantity = dice.below(5) == 0 ? 0.5 : double(dice.between(1, 10));
            if (!lines.add({code, GeneratedGoodsCode((first + k * step) % o.goods), quantity,
                            quantity < 1 ? QVariant(QStringLiteral("半份")) : QVariant()}))
                return false;
        }
    }
    return headers.flush() && lines.flush();
}

// Partner groups (级别 0, 上级 "0") and the partners in them (级别 1).
bool generatePartners(ConnectionObject& db, const GenerateOptions& o, Dice& dice)
{
    // Partners are made only when there is a group to hold them.
    const int groups = std::max(0, o.partnerGroups);
    const int partners = groups > 0 ? std::max(0, o.partners) : 0;
    BulkInserter rows(db, QStringLiteral("供应商信息"),
                      {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("简称"), QStringLiteral("联系人"),
                       QStringLiteral("手机"), QStringLiteral("电话"), QStringLiteral("地址"), QStringLiteral("上级"),
                       QStringLiteral("级别")});
    // Group names come from kPartnerGroups while they last, then 往来N组 with N = index + 1: group
    // index 4 is 往来5组.
    const int groupNames = int(std::size(kPartnerGroups));
    for (int g = 0; g < groups; ++g) {
        const QString name = g < groupNames ? QString::fromUtf8(kPartnerGroups[g]) : QStringLiteral("往来%1组").arg(g + 1);
        // Groups take the first codes from 150001, with 上级 "0" and 级别 0.
        if (!rows.add({GeneratedPartnerCode(g), name, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                       QStringLiteral("0"), 0}))
            return false;
    }
    // Partner p takes the code after all groups, 150001 + groups + p, and belongs to group p %
    // groups: with 4 groups, partner 5 is 150010 under 150002.
    for (int p = 0; p < partners; ++p) {
        const QString place = dice.pick(kPlaces);
        const QString brand = makeName(dice, 2, 3);
        if (!rows.add({GeneratedPartnerCode(groups + p), place + brand + dice.pick(kPartnerKinds), brand,
                       dice.pick(kSurnames) + (dice.below(2) ? QStringLiteral("经理") : QStringLiteral("先生")),
                       QStringLiteral("139%1").arg(dice.between(0, 99999999), 8, 10, QLatin1Char('0')),
                       QStringLiteral("0%1-%2").arg(dice.between(10, 99)).arg(dice.between(1000000, 9999999)),
                       place + QStringLiteral("市") + makeName(dice, 2, 2) + QStringLiteral("路%1号").arg(dice.between(1, 999)),
                       GeneratedPartnerCode(p % groups), 1}))
            return false;
    }
    return rows.flush();
}

// The small lists the master-data windows keep, and the stock movement
// methods.
// The stock documents of three years: every saved kind, mostly processed,
// some waiting for approval, rejected or marked processed by the server.
// Numbers take the entry windows' prefixes and a tail counted per kind and
// day, so they are unique however many documents a day gets.
bool generateDocuments(ConnectionObject& db, const GenerateOptions& o, Dice& dice)
{
    // Needs lines to write and goods to put on them.
    if (o.documentLines <= 0 || o.goods <= 0)
        return true;
    // One saved document kind: code is the 单据类型 value, prefix starts its numbers and method fills
    // 方式.
    struct Kind {
        int code;
        const char* prefix;
        const char* method;
        int sign;  // +1 receipt, -1 issue, 0 two warehouses, 2 assembly
    };
    // 方式 as the entry windows store it: the kind's own text, or for the
    // other receipts and issues an 操作方式 of the base list (kMethods).
    static const Kind kinds[] = {{1, "RKD", "其他入库", 1},   {2, "CKD", "其他出库", -1},  {3, "ZCD", "拆装单", 2},
                                 {5, "DBD", "调拨单", 0},     {7, "CGD", "采购入库", 1},   {8, "XTD", "销售退货单", 1},
                                 {9, "XSD", "销售出库", -1},  {10, "CTD", "采购退货", -1}, {11, "SCD", "生产入库单", 1},
                                 {12, "LLD", "生产领料", -1}, {13, "LHD", "领货单", 0},    {14, "BSD", "报损", -1}};
    // The documents span 2024-01-01 to 2026-12-31, 1096 days with the leap day.
    const QDate first(2024, 1, 1);
    const int days = int(first.daysTo(QDate(2026, 12, 31))) + 1;
    BulkInserter headers(db, QStringLiteral("库单信息"),
                         {QStringLiteral("编号"), QStringLiteral("经手人"), QStringLiteral("仓库编号"),
                          QStringLiteral("收货仓编号"), QStringLiteral("供应商编号"), QStringLiteral("备注"),
                          QStringLiteral("操作时间"), QStringLiteral("用户时间"), QStringLiteral("单据类型"),
                          QStringLiteral("状态"), QStringLiteral("流程"), QStringLiteral("方式"),
                          QStringLiteral("流程类型"), QStringLiteral("现付金额"), QStringLiteral("记账")});
    BulkInserter lines(db, QStringLiteral("库房明细"),
                       {QStringLiteral("店面编号"), QStringLiteral("仓库编号"), QStringLiteral("单据编号"),
                        QStringLiteral("商品编号"), QStringLiteral("数量"), QStringLiteral("单价"),
                        QStringLiteral("摘要"), QStringLiteral("状态"), QStringLiteral("单据类型"),
                        QStringLiteral("操作日期"), QStringLiteral("发票号")});
    // Partners are made only inside groups.
    const int partners = o.partnerGroups > 0 ? o.partners : 0;
    const RankedChoice suppliers(partners);
    // Per-kind counters for the current day, reset whenever the day changes; each gives the
    // three-digit tail of a number.
    std::vector<int> perDay(std::size(kinds), 0);
    int day = -1;
    int written = 0;
    // Each pass writes one header and its lines; written counts lines, so the loop ends with
    // exactly o.documentLines lines.
    while (written < o.documentLines) {
        // The rows written so far date the document, so the three years
        // fill evenly whatever the count.
        const int thisDay = int(qint64(written) * days / o.documentLines);
        if (thisDay != day) {
            std::fill(perDay.begin(), perDay.end(), 0);
            day = thisDay;
        }
        const QDate date = first.addDays(day);
        const int left = o.documentLines - written;
        int k = dice.below(int(std::size(kinds)));
        // A two-warehouse kind writes two lines per item, so with one line left kind index 1, the
        // plain issue, is used instead.
        if (kinds[k].sign == 0 && left < 2)
            k = 1;  // no room for a pair of rows
        const Kind& kind = kinds[k];
        // Number = prefix, yyMMdd and the kind's counter of the day, e.g. the first purchase of
        // 2024-01-01 is CGD240101000; past 999 the tail grows to four digits.
        const QString number = QString::fromLatin1(kind.prefix) + date.toString(QStringLiteral("yyMMdd"))
                               + QStringLiteral("%1").arg(perDay[k]++, 3, 10, QLatin1Char('0'));
        const int roll = dice.below(100);
        // A loss report never waits for approval.
        const int state = kind.code == 14 ? 1 : roll < 85 ? 1 : roll < 93 ? 0 : roll < 97 ? 2 : 3;
        const QString company = GeneratedCompanyCode(dice.below(o.companies));
        const QString warehouse = GeneratedWarehouseCode(dice.below(o.warehouses));
        const QString target = GeneratedWarehouseCode(dice.below(o.warehouses));
        // A time between 08:00:00 and 17:59:59 of the document's day, kept in UTC through stamp.
        const QDateTime when = stamp(date, QTime(8, 0).addSecs(dice.below(10 * 3600)));
        // A partner of the groups' members (the groups come first), the
        // purchases and their returns mostly from a few suppliers.
        const QVariant partner =
            partners > 0 && kind.sign != 0 && kind.sign != 2
                ? QVariant(GeneratedPartnerCode(o.partnerGroups + (kind.code == 7 || kind.code == 10
                                                                       ? suppliers.pick(dice)
                                                                       : dice.below(partners))))
                : QVariant();
        // The first thirteen columns; 现付金额 and 记账 are appended once the lines are summed. Only
        // waiting documents (state 0) get a flow: 流程 names staff 0 as {code$} and 流程类型 is "1". The
        // target is kept only for two-warehouse kinds, though its throw happens for every
        // document.
        QVariantList header = {number, GeneratedStaffCode(dice.below(std::max(1, o.staff))), warehouse,
                               kind.sign == 0 ? QVariant(target) : QVariant(), partner, QVariant(), when, stamp(date),
                               kind.code, state,
                               state == 0 ? QVariant(QStringLiteral("{%1$}").arg(GeneratedStaffCode(0))) : QVariant(),
                               QString::fromUtf8(kind.method), state == 0 ? QVariant(QStringLiteral("1")) : QVariant()};
        // The lines' amounts in whole cents: a document saved with nothing
        // paid in cash books its whole amount (记账); transfers, collections
        // and assemblies carry no money.
        qint64 cents = 0;
        // Capped by the lines still to write, halved for paired kinds, so written never passes
        // o.documentLines.
        const int count = std::min(dice.between(1, 19), kind.sign == 0 ? left / 2 : left);
        for (int i = 0; i < count; ++i) {
            const QString goods = GeneratedGoodsCode(dice.below(o.goods));
            const double quantity = double(dice.between(1, 50));
            const double price = dice.money(1, 999);
            // Sums in integer cents: a price of 12.34 on 3 units adds 1234 × 3 = 3702, so the
            // total gathers no rounding error.
            cents += qRound64(price * 100) * qint64(quantity);
            // Names one of the generated stock batches by its FP number; with no batches it still
            // names FP00000001.
            const QString batch = QStringLiteral("FP%1").arg(dice.below(std::max(1, o.batches)) + 1, 8, 10,
                                                             QLatin1Char('0'));
            // The last line of an assembly is its product.
            const int sign = kind.sign == 1 || (kind.sign == 2 && i == count - 1 && count > 1) ? 1 : -1;
            // Counts the line before queuing it and stamps it with the document's company, number,
            // kind and time.
            const auto add = [&](const QString& where, double signedQuantity, const QVariant& invoice) {
                ++written;
                return lines.add({company, where, number, goods, signedQuantity, price, QVariant(), 0, kind.code,
                                  when, invoice});
            };
            // Every kind writes a line at the source warehouse with its sign applied; an
            // assembly's product line carries no invoice.
            if (!add(warehouse, sign * quantity, sign > 0 && kind.sign == 2 ? QVariant() : QVariant(batch)))
                return false;
            // Two-warehouse kinds add the matching positive line at the target, so each item nets
            // to zero across the pair.
            if (kind.sign == 0 && !add(target, quantity, batch))
                return false;
        }
        // Only receipts and issues carry money: 现付金额 0 and 记账 the summed cents divided by 100;
        // other kinds leave both NULL.
        const bool money = kind.sign == 1 || kind.sign == -1;
        header << (money ? QVariant(0.0) : QVariant()) << (money ? QVariant(double(cents) / 100.0) : QVariant());
        if (!headers.add(header))
            return false;
    }
    // Lines and headers fill separate inserters that write whenever their own batch is full, so
    // lines can reach the table before their header; both are complete only after these flushes.
    return headers.flush() && lines.flush();
}

// Approval flows of two and three steps, bound to every department for
// some document kinds, and the waiting documents of those kinds moved onto
// them: each waits at one step, most of them at a step that names the busy
// approver, by his own token or by his department's. The rest wait at
// position steps. Chosen by the document's ID, so the same rows come out on
// both engines without a row-by-row pass.
bool generateApprovals(ConnectionObject& db, const GenerateOptions& o)
{
    // Nothing to route without staff or documents.
    if (o.staff <= 0 || o.documentLines <= 0)
        return true;
    RecordsetObject rs;
    rs.setActiveConnection(db);
    const QString busy = GeneratedBusyApprover(o);
    // Reads the busy approver's 上级, which generateStaff set to that employee's department code.
    if (!rs.open(QStringLiteral("SELECT 上级 FROM 员工信息 WHERE 编号 = ?"), {busy}))
        return false;
    const QString busyDepartment = rs.text(0);
    rs.close();
    struct Flow {
        QString type;          // 新流程类型
        QStringList steps;     // the token text of each step
        QList<int> kinds;      // the document kinds bound to it
    };
    // The busy approver's own token, {code$}, the form generateDocuments already writes into the
    // 流程 of waiting documents.
    const QString own = QLatin1Char('{') + busy + QStringLiteral("$}");
    // The first flow has two steps for kinds 7 and 9; the second has three steps for kinds 1, 2, 5
    // and 13, its middle step naming the busy approver's department and its last the approver's
    // own token joined with {经理$}.
    const Flow flows[] = {
        {QStringLiteral("20260101001"), {QStringLiteral("{仓管员#}"), own}, {7, 9}},
        {QStringLiteral("20260101002"),
         {QStringLiteral("{主管#}"), QLatin1Char('{') + busyDepartment + QStringLiteral("$}"), own + QStringLiteral("{经理$}")},
         {1, 2, 5, 13}},
    };
    BulkInserter steps(db, QStringLiteral("流程控制"),
                       {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("审批员名称"),
                        QStringLiteral("审批员编号"), QStringLiteral("流程类型"), QStringLiteral("新流程类型")});
    BulkInserter bindings(db, QStringLiteral("流程绑定"),
                          {QStringLiteral("流程类型"), QStringLiteral("部门编号"), QStringLiteral("单据类型"),
                           QStringLiteral("隐性绑定")});
    // Step rows are numbered LCKZ20260101001 upward across both flows, five in all.
    int stepNumber = 0;
    for (const Flow& flow : flows) {
        // 审批员名称 and 审批员编号 both take the step's token text; 流程类型 is 0 and 新流程类型 the flow's type.
        for (qsizetype i = 0; i < flow.steps.size(); ++i)
            if (!steps.add({QStringLiteral("LCKZ20260101%1").arg(++stepNumber, 3, 10, QLatin1Char('0')),
                            QStringLiteral("第%1步").arg(i + 1), flow.steps.at(i), flow.steps.at(i), 0, flow.type}))
                return false;
        // Each flow is bound to every department for each of its kinds, with 隐性绑定 0.
        for (int d = 0; d < o.departments; ++d)
            for (int kind : flow.kinds)
                if (!bindings.add({flow.type, departmentCode(d), kind, 0}))
                    return false;
    }
    // The steps and bindings are written before the documents are pointed at them.
    if (!steps.flush() || !bindings.flush())
        return false;
    // Two of every three waiting documents wait at a step naming the busy
    // approver.
    for (const Flow& flow : flows) {
        QStringList kinds;
        for (int kind : flow.kinds)
            kinds << QString::number(kind);
        const int n = int(flow.steps.size());
        // ID % 3 splits a flow's waiting documents into three groups: group 0 waits at the first
        // step, groups 1 and 2 at min(i, n - 1). For the two-step flow both go to step 1, the
        // approver's own token; for the three-step flow they go to the department step and to the
        // own-token step.
        for (int i = 0; i < 3; ++i) {
            const int step = i == 0 ? 0 : std::min(i, n - 1);
            // Only rows with 状态 0 and one of the flow's kinds change; the statement runs in the
            // database, so no rows are read back.
            if (!db.execute(QStringLiteral("UPDATE 库单信息 SET 流程 = ?, 流程类型 = ? WHERE 状态 = 0 "
                                           "AND 单据类型 IN (%1) AND ID % 3 = ?")
                                .arg(kinds.join(QLatin1Char(','))),
                            {flow.steps.at(step), flow.type, i}))
                return false;
        }
    }
    return true;
}

// Writes the eight movement methods from 160001, then the named lists; generateAssets relies on
// 使用情况 and 资产来源 being numbered from 50001 and 70001 in the order of kAssetStates and
// kAssetSources.
bool generateBaseLists(ConnectionObject& db)
{
    BulkInserter methods(db, QStringLiteral("操作方式"),
                         {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("预置")});
    for (size_t i = 0; i < std::size(kMethods); ++i)
        if (!methods.add({QString::number(160001 + int(i)), QString::fromUtf8(kMethods[i].name), kMethods[i].inbound,
                          kMethods[i].preset}))
            return false;
    const char* const duties[] = {"系统管理员", "仓管员", "采购员", "销售员", "会计", "出纳", "主管", "经理"};
    // methods is flushed first; each named list flushes on its own inside insertNamedList, and the
    // chain stops at the first failure.
    return methods.flush() && insertNamedList(db, "单位信息", 40001, kUnits)
           && insertNamedList(db, "职务信息", 90001, duties) && insertNamedList(db, "学历信息", 100001, kEducations)
           && insertNamedList(db, "籍贯信息", 110001, kPlaces) && insertNamedList(db, "使用情况", 50001, kAssetStates)
           && insertNamedList(db, "资产类别", 60001, kAssetKinds) && insertNamedList(db, "资产来源", 70001, kAssetSources);
}

// ---- Fixed assets ----

const char* const kAssetSpecs[] = {"标准型", "豪华型", "i5/16G/512G", "i7/32G/1T", "A3幅面", "1.5匹", "3匹",
                                   "5吨", "45座", "220V/2kW", "380V/15kW", "120平方米", "27英寸", "双门"};
const char* const kMakerKinds[] = {"电子有限公司", "机械厂", "科技股份有限公司", "电器有限公司", "汽车制造厂", "建设集团"};
// Written to 全局定义 as ZDY0000001 to ZDY0000004 in this order; cases 0 to 3 in generateAssets fill
// their values by the same index.
const char* const kGlobalFields[] = {"资产标签号", "合同编号", "维保单位", "财务卡片号"};
const char* const kOwnItems[] = {"序列号", "保修电话", "IP地址", "车牌号", "房产证号", "安装位置"};
const char* const kRepairReasons[] = {"无法开机", "屏幕损坏", "异响", "漏油", "配件老化", "例行保养", "电路故障"};
const char* const kClearingWays[] = {"出售", "盘亏", "报废", "清理残值"};
const char* const kClearingReasons[] = {"已到使用年限", "损坏无法修复", "技术淘汰", "盘点缺失"};
const char* const kLoanRemarks[] = {"项目使用", "临时借用", "展会使用", "培训使用"};
// Expected useful lives drawn for 预计使用年限.
const int kUsefulYears[] = {3, 5, 8, 10, 20};
// Picture notes chosen by the asset's position, not by the dice.
const char* const kPictureNotes[] = {"正面照", "铭牌", "侧面照", "安装位置"};

// The assets' pictures: a few small JPEG images (a few KB each), made once
// and the same in every run, each of its own colours over a little noise.
std::vector<QByteArray> pictureImages()
{
    // Six images built from fixed numbers only, with no Dice, so they are the same for every seed
    // and take no throws.
    std::vector<QByteArray> images;
    for (int k = 0; k < 6; ++k) {
        QImage image(120, 90, QImage::Format_RGB32);
        // Each image's noise starts from its own seed, 12345 + k × 7919.
        quint32 noise = 12345u + quint32(k) * 7919u;
        for (int y = 0; y < image.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // A linear congruential step modulo 2^32; the top four bits (noise >> 28, 0 to 15)
                // shift the colours a little.
                noise = noise * 1664525u + 1013904223u;
                const int n = int(noise >> 28);
                // Red follows x, green y and blue x + y, each offset by k so the six images differ
                // in colour; & 255 wraps each channel.
                line[x] = qRgb((x * 2 + k * 40 + n) & 255, (y * 2 + k * 70 + n) & 255, (x + y + k * 90) & 255);
            }
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // PNG where the JPEG writer is missing: the card shows either.
        if (!image.save(&buffer, "JPG", 75)) {
            buffer.seek(0);
            bytes.clear();
            image.save(&buffer, "PNG");
        }
        // The bytes are stored later as a picture's 图片数据.
        images.push_back(bytes);
    }
    return images;
}

// The three stored columns the asset steps need for each employee.
struct StaffRow {
    QString code, name, department;
};

// The generated staff as stored, in ID order: the assets' users sit in the
// department that uses the asset.
bool readStaff(ConnectionObject& db, std::vector<StaffRow>* staff)
{
    RecordsetObject rs;
    rs.setActiveConnection(db);
    // ORDER BY ID returns the staff in insertion order, so index 0 is the administrator
    // generateStaff writes first; generateAssetGrants treats index 0 that way.
    if (!rs.open(QStringLiteral("SELECT 编号, 名称, 部门 FROM 员工信息 ORDER BY ID")))
        return false;
    // Appends to the caller's vector; an empty table leaves it empty and still returns true.
    for (rs.moveFirst(); rs.hasRow(); rs.moveNext())
        staff->push_back({rs.text(0), rs.text(1), rs.text(2)});
    return true;
}

// Names rebuilt from the index in the form generateOrganisation writes, so the logs can show them
// without a query.
QString companyName(int index) { return QStringLiteral("第%1分公司").arg(index + 1); }
QString departmentName(int index) { return QStringLiteral("第%1部门").arg(index + 1); }
QString warehouseName(int index) { return QStringLiteral("第%1仓库").arg(index + 1); }

// Who may see which assets (资产查看权限, by department or company code): the
// administrator every company and department, the asset viewer of the
// benchmark a fixed set, the others their own department and now and then
// their company or another department.
bool generateAssetGrants(ConnectionObject& db, const GenerateOptions& o, const std::vector<StaffRow>& staff, Dice& dice)
{
    // One inserter for all staff; each row pairs a company or department code with the employee's
    // code.
    BulkInserter grants(db, QStringLiteral("资产查看权限"), {QStringLiteral("部门编号"), QStringLiteral("员工编号")});
    const QString viewer = GeneratedAssetViewer(o);
    for (size_t i = 0; i < staff.size(); ++i) {
        const StaffRow& s = staff[i];
        QStringList codes;
        // Index 0, the first stored employee, gets every company and every department.
        if (i == 0) {
            for (int c = 0; c < o.companies; ++c)
                codes << GeneratedCompanyCode(c);
            for (int d = 0; d < o.departments; ++d)
                codes << departmentCode(d);
        } else if (s.code == viewer) {
            codes << GeneratedCompanyCode(0);
            for (int d = 1; d < o.departments; d += 2)
                if (companyOfDepartment(o, d) != 0)
                    codes << departmentCode(d);
        } else {
            codes << s.department;
            // Recovers the department index from its code: 30005 → "0005" → 5 → index 4. A code
            // that does not parse gives -1, which blocks the company grant.
            const int own = int(s.department.mid(1).toInt()) - 1;
            // A company grant with a chance of one in three; the throw comes first, so it happens
            // even when own is negative.
            if (dice.below(3) == 0 && own >= 0)
                codes << GeneratedCompanyCode(companyOfDepartment(o, own));
            // Every other department with a chance of one in five, one throw per other department.
            for (int d = 0; d < o.departments; ++d)
                if (departmentCode(d) != s.department && dice.below(5) == 0)
                    codes << departmentCode(d);
        }
        for (const QString& code : codes)
            if (!grants.add({code, s.code}))
                return false;
    }
    return grants.flush();
}

// The assets and everything that hangs on them. Registered in date order,
// numbered as the card numbers them (GDZC, the year, a tail counted per
// year), so the number series (编号尾号) can go on from the last tail given.
// Most are in use; about 2 in 100 await review, 1 in 100 was deleted and
// 6 in 100 were cleared. A quarter have accessories, more than half custom
// values, about one in eight was transferred, one in twelve repaired and
// one in twenty-five lent out (most of those loans returned).
bool generateAssets(ConnectionObject& db, const GenerateOptions& o, const std::vector<StaffRow>& staff, Dice& dice)
{
    // With no assets nothing at all is written here, not even the global custom fields or the
    // number tails.
    if (o.assets <= 0)
        return true;
    // Registration dates spread over 2019-01-01 to 2026-12-31, 2922 days; capped keeps later event
    // dates from passing the end.
    const QDate first(2019, 1, 1), last(2026, 12, 31);
    const int days = int(first.daysTo(last)) + 1;
    const auto capped = [&](const QDate& d) { return std::min(d, last); };
    // Each call throws once, so every use of `at` shifts the draws after it.
    const auto at = [&](const QDate& d) { return stamp(d, QTime(8, 0).addSecs(dice.below(10 * 3600))); };

    // The staff of every department and company, by index into `staff`.
    std::vector<std::vector<int>> ofDepartment(o.departments), ofCompany(o.companies);
    // Indexes staff by department and by that department's company; a code that does not parse or
    // falls outside the department range is left out of both.
    for (size_t i = 0; i < staff.size(); ++i) {
        const int d = staff[i].department.mid(1).toInt() - 1;
        // The round-trip check makes sure the parsed index gives back exactly the stored code.
        if (d >= 0 && d < o.departments && staff[i].department == departmentCode(d)) {
            ofDepartment[d].push_back(int(i));
            ofCompany[companyOfDepartment(o, d)].push_back(int(i));
        }
    }
    // A uniformly drawn employee, or nullptr with no staff; nameOf and codeOf turn nullptr into an
    // empty name and a NULL code.
    const auto anyone = [&]() -> const StaffRow* {
        return staff.empty() ? nullptr : &staff[size_t(dice.below(int(staff.size())))];
    };
    const auto nameOf = [](const StaffRow* s) { return s ? s->name : QString(); };
    const auto codeOf = [](const StaffRow* s) { return s ? QVariant(s->code) : QVariant(); };
    // A random goods code, or NULL when there are no goods, in which case it throws nothing.
    const auto goodsOf = [&]() { return o.goods > 0 ? QVariant(GeneratedGoodsCode(dice.below(o.goods))) : QVariant(); };

    BulkInserter assets(db, QStringLiteral("固定资产"),
                        {QStringLiteral("资产编号"), QStringLiteral("公司编号"), QStringLiteral("状态"),
                         QStringLiteral("登记日期"), QStringLiteral("登记人员编号"), QStringLiteral("物品编号"),
                         QStringLiteral("资产规格"), QStringLiteral("生产厂家"), QStringLiteral("供应商"),
                         QStringLiteral("出厂日期"), QStringLiteral("资产数量"), QStringLiteral("资产单价"),
                         QStringLiteral("资产总价"), QStringLiteral("使用部门编号"), QStringLiteral("存放地点编号"),
                         QStringLiteral("使用人编号"), QStringLiteral("使用情况编号"), QStringLiteral("资产来源"),
                         QStringLiteral("入帐日期"), QStringLiteral("过保日期"), QStringLiteral("操作时间"),
                         QStringLiteral("预计使用年限"), QStringLiteral("折旧方式"), QStringLiteral("净残值"),
                         QStringLiteral("备注"), QStringLiteral("最后修改时间")});
    BulkInserter accessories(db, QStringLiteral("附属设备"),
                             {QStringLiteral("编号"), QStringLiteral("主资产编号"), QStringLiteral("物品编号"),
                              QStringLiteral("入帐日期"), QStringLiteral("数量"), QStringLiteral("单价"),
                              QStringLiteral("备注"), QStringLiteral("过保日期")});
    BulkInserter fields(db, QStringLiteral("全局定义"), {QStringLiteral("编号"), QStringLiteral("名称")});
    BulkInserter custom(db, QStringLiteral("自定数据"),
                        {QStringLiteral("资产编号"), QStringLiteral("自定编号"), QStringLiteral("自定名称"),
                         QStringLiteral("自定数据")});
    BulkInserter transfers(db, QStringLiteral("转移日志"),
                           {QStringLiteral("资产编号"), QStringLiteral("原使用人"), QStringLiteral("接收人员"),
                            QStringLiteral("原存放地点"), QStringLiteral("现存放地点"), QStringLiteral("原使用部门"),
                            QStringLiteral("现使用部门"), QStringLiteral("使用情况"), QStringLiteral("操作人员"),
                            QStringLiteral("操作时间"), QStringLiteral("备注")});
    BulkInserter repairs(db, QStringLiteral("维修信息"),
                         {QStringLiteral("资产编号"), QStringLiteral("修理日期"), QStringLiteral("修理原因"),
                          QStringLiteral("修理费用"), QStringLiteral("修理描述"), QStringLiteral("申请人"),
                          QStringLiteral("备注"), QStringLiteral("登记时间"), QStringLiteral("部门编号")});
    BulkInserter loans(db, QStringLiteral("资产借还信息"),
                       {QStringLiteral("编号"), QStringLiteral("资产编号"), QStringLiteral("借出日期"),
                        QStringLiteral("借出部门"), QStringLiteral("借出人"), QStringLiteral("批准人"),
                        QStringLiteral("拟还日期"), QStringLiteral("借用部门"), QStringLiteral("借用数量"),
                        QStringLiteral("借用人"), QStringLiteral("借出备注"), QStringLiteral("归还日期"),
                        QStringLiteral("归还人"), QStringLiteral("归还备注"), QStringLiteral("已还数量"),
                        QStringLiteral("是否归还")});
    BulkInserter returns(db, QStringLiteral("归还日志"),
                         {QStringLiteral("编号"), QStringLiteral("借据编号"), QStringLiteral("资产编号"),
                          QStringLiteral("归还数量"), QStringLiteral("归还人"), QStringLiteral("验收人"),
                          QStringLiteral("操作人员"), QStringLiteral("归还日期"), QStringLiteral("操作时间"),
                          QStringLiteral("备注")});
    BulkInserter clearings(db, QStringLiteral("清理日志"),
                           {QStringLiteral("资产编号"), QStringLiteral("操作人员"), QStringLiteral("操作日期"),
                            QStringLiteral("清理日期"), QStringLiteral("清理方式"), QStringLiteral("清理原因"),
                            QStringLiteral("清理人员")});
    BulkInserter pictures(db, QStringLiteral("图片信息"),
                          {QStringLiteral("图片编号"), QStringLiteral("资产编号"), QStringLiteral("图片说明"),
                           QStringLiteral("图片数据")});
    // Made once per run and shared by every picture row.
    const std::vector<QByteArray> images = pictureImages();
    int pictureTail = 0;
    BulkInserter deletions(db, QStringLiteral("删除日志"),
                           {QStringLiteral("资产编号"), QStringLiteral("操作人员"), QStringLiteral("删除日期"),
                            QStringLiteral("删除原因")});

    // The global custom fields take the first numbers of the custom-item
    // series; an asset's own items the following ones.
    int customTail = 0;
    // ZDY plus a seven-digit tail: tail 1 gives ZDY0000001.
    const auto customCode = [](int tail) { return QStringLiteral("ZDY%1").arg(tail, 7, 10, QLatin1Char('0')); };
    // The global fields take tails 1 to 4 before any asset's own items are numbered.
    for (const char* field : kGlobalFields)
        if (!fields.add({customCode(++customTail), QString::fromUtf8(field)}))
            return false;

    // The last tail of every number series used, by (key, prefix).
    std::map<std::pair<QString, QString>, int> series;
    // Bumps and returns the tail of one series; a new key starts from 0, so its first number ends
    // in 1.
    const auto nextTail = [&](const QString& key, const QString& prefix) { return ++series[{key, prefix}]; };
    int accessoryTail = 0;

    for (int i = 0; i < o.assets; ++i) {
        // Asset i is registered on day i × 2922 / o.assets, so the register fills the eight years
        // evenly in date order; with 2922 assets, one a day.
        const QDate registered = first.addDays(int(qint64(i) * days / o.assets));
        // The tail restarts each year: the first asset of 2019 is GDZC2019000001 and the first of
        // 2020 is GDZC2020000001.
        const QString prefix = QStringLiteral("GDZC%1").arg(registered.year());
        const QString number = prefix + QStringLiteral("%1").arg(nextTail(QStringLiteral("固定资产编号"), prefix), 6,
                                                                 10, QLatin1Char('0'));
        const QDateTime registeredAt = at(registered);

        // Used by a department, or by a whole company (one in ten).
        const bool companyWide = dice.below(10) == 0;
        // The department is drawn even for company-wide assets, so the number of throws does not
        // depend on that choice.
        const int department = dice.below(o.departments);
        const int company = companyWide ? dice.below(o.companies) : companyOfDepartment(o, department);
        const QString usedBy = companyWide ? GeneratedCompanyCode(company) : departmentCode(department);
        const QString usedByName = companyWide ? companyName(company) : departmentName(department);
        // people holds the staff of the using company or department; an empty list leaves the
        // asset without a user.
        const std::vector<int>& people = companyWide ? ofCompany[size_t(company)] : ofDepartment[size_t(department)];
        // A user in 8 of 10 cases when anyone is there; with an empty list neither throw happens.
        const StaffRow* user =
            !people.empty() && dice.below(10) < 8 ? &staff[size_t(people[size_t(dice.below(int(people.size())))])]
                                                  : nullptr;
        const int place = dice.below(o.warehouses);
        const StaffRow* registrar = anyone();

        const int roll = dice.below(100);
        // roll 0 to 1 gives state 0, 2 to 92 state 1, 93 state 2 and 94 to 99 state 3.
        const int state = roll < 2 ? 0 : roll < 93 ? 1 : roll < 94 ? 2 : 3;
        const int usageRoll = dice.below(100);
        // State 3 always gets usage 3, the fourth name of kAssetStates and code 50004; other
        // assets get usage 0 to 3 in 75, 13, 6 and 6 of 100.
        const int usage = state == 3 ? 3 : usageRoll < 75 ? 0 : usageRoll < 88 ? 1 : usageRoll < 94 ? 2 : 3;
        const int sourceRoll = dice.below(100);
        // Sources 0 to 3 in 80, 5, 10 and 5 of 100, stored as 70001 + source.
        const int source = sourceRoll < 80 ? 0 : sourceRoll < 85 ? 1 : sourceRoll < 95 ? 2 : 3;
        // 85 in 100 assets are single items, the rest 2 to 20.
        const double quantity = dice.below(100) < 85 ? 1.0 : double(dice.between(2, 20));
        const double price = dice.money(200, 50000);
        // Rounded to cents: 3 × 1234.57 = 3703.71.
        const double total = std::round(quantity * price * 100.0) / 100.0;
        const int methodRoll = dice.below(100);
        // 折旧方式 -1, 0, 1, 2 and 3 in 5, 10, 65, 10 and 10 of 100.
        const int method = methodRoll < 5 ? -1 : methodRoll < 15 ? 0 : methodRoll < 80 ? 1 : methodRoll < 90 ? 2 : 3;
        const QVariant goods = goodsOf();
        // Becomes the time of the last transfer when the asset was moved, and is written as
        // 最后修改时间.
        QDateTime lastChange = registeredAt;

        // Transfers: the asset came to where it is now through one to three
        // moves, each logged with the names shown at the time.
        if (dice.below(8) == 0) {
            const int moves = dice.between(1, 3);
            QDate when = registered;
            struct Where {
                QString user, place, department;
            };
            // path holds moves + 1 places: the drawn earlier ones and, last, the asset's current
            // user, place and department, so move m logs path[m] → path[m + 1].
            std::vector<Where> path;
            for (int m = 0; m < moves; ++m) {
                const int d = dice.below(o.departments);
                path.push_back({nameOf(anyone()), warehouseName(dice.below(o.warehouses)), departmentName(d)});
            }
            path.push_back({nameOf(user), warehouseName(place), usedByName});
            for (int m = 0; m < moves; ++m) {
                // Each move comes 30 to 400 days after the one before, capped at the end of the
                // span, so several moves can share the final date.
                when = capped(when.addDays(dice.between(30, 400)));
                lastChange = at(when);
                if (!transfers.add({number, path[size_t(m)].user, path[size_t(m + 1)].user, path[size_t(m)].place,
                                    path[size_t(m + 1)].place, path[size_t(m)].department,
                                    path[size_t(m + 1)].department, QString::fromUtf8(kAssetStates[usage]),
                                    nameOf(anyone()), lastChange,
                                    dice.below(3) == 0 ? QVariant(QStringLiteral("部门调整")) : QVariant()}))
                    return false;
            }
        }

        // Queued after the transfers so it can carry the last change time. 出厂日期 lies 30 to 720
        // days before registration and 过保日期 1 to 3 years after; 净残值 is 5% of the total rounded to
        // cents, so 1234.56 gives 61.73.
        if (!assets.add({number, GeneratedCompanyCode(company), state, registeredAt, codeOf(registrar), goods,
                         dice.pick(kAssetSpecs), makeName(dice, 2, 3) + dice.pick(kMakerKinds),
                         dice.pick(kPlaces) + makeName(dice, 2, 3) + dice.pick(kPartnerKinds),
                         stamp(registered.addDays(-dice.between(30, 720))), quantity, price, total, usedBy,
                         GeneratedWarehouseCode(place), codeOf(user), QString::number(50001 + usage),
                         QString::number(70001 + source), stamp(registered),
                         stamp(registered.addYears(dice.between(1, 3))),
                         registeredAt, kUsefulYears[dice.below(int(std::size(kUsefulYears)))], method,
                         std::round(total * 5.0) / 100.0,
                         dice.below(10) == 0 ? QVariant(QStringLiteral("备注") + makeName(dice, 4, 8)) : QVariant(),
                         lastChange}))
            return false;

        // Accessories: parts and add-ons, each a goods item of its own.
        if (dice.below(4) == 0) {
            // One to three accessories for a quarter of the assets, numbered FSZC plus a ten-digit
            // tail counted across all assets.
            const int count = dice.between(1, 3);
            for (int k = 0; k < count; ++k)
                if (!accessories.add({QStringLiteral("FSZC%1").arg(++accessoryTail, 10, 10, QLatin1Char('0')), number,
                                      goodsOf(), stamp(registered), double(dice.between(1, 4)), dice.money(10, 2000),
                                      dice.below(5) == 0 ? QVariant(QStringLiteral("随机附带")) : QVariant(),
                                      stamp(registered.addYears(1))}))
                    return false;
        }

        // Custom values: the global fields on most assets, some items of
        // the asset's own on a few.
        if (dice.below(10) < 6) {
            // For the 60 in 100 chosen assets, each global field is filled with a chance of one in
            // two; 自定编号 f + 1 matches that field's ZDY code written above.
            for (int f = 0; f < int(std::size(kGlobalFields)); ++f) {
                if (dice.below(2) != 0)
                    continue;
                QString value;
                switch (f) {
                // The tag number follows the asset's position: asset 0 gets BQ00000001.
                case 0: value = QStringLiteral("BQ%1").arg(i + 1, 8, 10, QLatin1Char('0')); break;
                case 1: value = QStringLiteral("HT%1-%2").arg(registered.year()).arg(dice.between(1, 999), 3, 10, QLatin1Char('0')); break;
                case 2: value = makeName(dice, 2, 3) + QStringLiteral("维保中心"); break;
                default: value = QStringLiteral("KP%1").arg(dice.between(1, 999999), 6, 10, QLatin1Char('0')); break;
                }
                if (!custom.add({number, customCode(f + 1), QString::fromUtf8(kGlobalFields[f]), value}))
                    return false;
            }
        }
        // One asset in twenty gets one or two items of its own, taken in turn from kOwnItems with
        // wrap-around and numbered after the global fields.
        if (dice.below(20) == 0) {
            const int count = dice.between(1, 2);
            const int firstItem = dice.below(int(std::size(kOwnItems)));
            for (int k = 0; k < count; ++k)
                if (!custom.add({number, customCode(++customTail),
                                 QString::fromUtf8(kOwnItems[(firstItem + k) % int(std::size(kOwnItems))]),
                                 makeName(dice, 2, 4) + QString::number(dice.between(100, 999))}))
                    return false;
        }

        // Pictures: one asset in fifty has one or two. Chosen by the
        // asset's place in the register, so the other rows stay as they are.
        if (i % 50 == 25 && !images.empty()) {
            // Assets 25, 125, 225 and so on get one picture, 75, 175 and so on two; image and note
            // follow i / 50, so asset 75 gets images 1 and 2.
            const int count = 1 + (i / 50) % 2;
            for (int k = 0; k < count; ++k) {
                const int which = (i / 50 + k) % int(images.size());
                // Picture codes are 12 plus an eight-digit tail counted over all assets.
                if (!pictures.add({QStringLiteral("12%1").arg(++pictureTail, 8, 10, QLatin1Char('0')), number,
                                   QString::fromUtf8(kPictureNotes[(i / 50 + k) % int(std::size(kPictureNotes))]),
                                   images[size_t(which)]}))
                    return false;
            }
        }

        // Repairs.
        if (dice.below(12) == 0) {
            const int count = dice.between(1, 2);
            for (int k = 0; k < count; ++k) {
                // Each repair falls 60 to 1000 days after registration, capped; the applicant is
                // the asset's user or, without one, any employee.
                const QDate when = capped(registered.addDays(dice.between(60, 1000)));
                const QString reason = dice.pick(kRepairReasons);
                if (!repairs.add({number, stamp(when), reason, dice.money(50, 3000), reason + QStringLiteral("，已修复"),
                                  user ? codeOf(user) : codeOf(anyone()), QVariant(), at(when), usedBy}))
                    return false;
            }
        }

        // Loans of assets in use, most of them returned.
        if (state <= 1 && dice.below(25) == 0) {
            // Only assets in state 0 or 1 are lent; a loan starts 10 to 900 days after
            // registration, capped.
            const QDate lent = capped(registered.addDays(dice.between(10, 900)));
            const QString day = lent.toString(QStringLiteral("yyyyMMdd"));
            const QString loanPrefix = QStringLiteral("ZCJY") + day;
            // Loan numbers count per day: the second loan of 2024-05-10 is ZCJY20240510002.
            const QString loan = loanPrefix + QStringLiteral("%1").arg(nextTail(QStringLiteral("借用编号"), loanPrefix),
                                                                       3, 10, QLatin1Char('0'));
            const QString borrower = nameOf(anyone());
            const QString lender = nameOf(user);
            const QDate back = lent.addDays(dice.between(3, 60));
            // A loan is returned only when the return date falls inside the span, and then in 85
            // of 100 cases; an open loan keeps NULL return fields and 已还数量 0.
            const bool returned = back <= last && dice.below(100) < 85;
            const QVariant approver = dice.below(2) == 0 ? QVariant(nameOf(anyone())) : QVariant();
            // 拟还日期 is drawn apart from the actual return date, 7 to 60 days after lending.
            if (!loans.add({loan, number, stamp(lent), usedByName, lender, approver, stamp(lent.addDays(dice.between(7, 60))),
                            departmentName(dice.below(o.departments)), 1.0, borrower, dice.pick(kLoanRemarks),
                            returned ? QVariant(stamp(back)) : QVariant(), returned ? QVariant(borrower) : QVariant(),
                            returned ? QVariant(QStringLiteral("完好")) : QVariant(), returned ? 1.0 : 0.0,
                            returned ? 1 : 0}))
                return false;
            if (returned) {
                const QString returnPrefix = QStringLiteral("ZCGH") + back.toString(QStringLiteral("yyyyMMdd"));
                // The return log counts per return day under prefix ZCGH and names the loan it
                // closes.
                if (!returns.add({returnPrefix + QStringLiteral("%1").arg(nextTail(QStringLiteral("归还编号"), returnPrefix),
                                                                          3, 10, QLatin1Char('0')),
                                  loan, number, 1.0, borrower, lender, nameOf(anyone()), stamp(back), at(back),
                                  QVariant()}))
                    return false;
            }
        }

        // The logs of cleared and deleted assets; their names are filled
        // in from the goods below.
        if (state == 3) {
            // A cleared asset gets a clearing log 365 to 2500 days after registration, capped.
            const QDate when = capped(registered.addDays(dice.between(365, 2500)));
            if (!clearings.add({number, nameOf(anyone()), stamp(when), at(when), dice.pick(kClearingWays),
                                dice.pick(kClearingReasons), nameOf(anyone())}))
                return false;
        } else if (state == 2) {
            // A deleted asset gets a deletion log 1 to 90 days after registration with the remark
            // 登记错误.
            const QDate when = capped(registered.addDays(dice.between(1, 90)));
            if (!deletions.add({number, nameOf(anyone()), at(when), QStringLiteral("登记错误")}))
                return false;
        }
    }
    // The three counters kept outside the map join it as series, so their last tails also reach
    // 编号尾号.
    series[{QStringLiteral("附属资产"), QStringLiteral("FSZC")}] = accessoryTail;
    series[{QStringLiteral("自定义编号"), QStringLiteral("ZDY")}] = customTail;
    series[{QStringLiteral("图片信息"), QStringLiteral("12")}] = pictureTail;
    BulkInserter tails(db, QStringLiteral("编号尾号"),
                       {QStringLiteral("编号类型"), QStringLiteral("编号序列"), QStringLiteral("尾号")});
    // Besides those, the map holds the per-year asset series and the per-day loan and return
    // series; only series that gave at least one number are written, each with its last tail.
    for (const auto& [key, tail] : series)
        if (tail > 0 && !tails.add({key.first, key.second, tail}))
            return false;
    // Every inserter is flushed before the UPDATE below, which reads the asset rows and changes
    // the log rows.
    if (!assets.flush() || !accessories.flush() || !fields.flush() || !custom.flush() || !transfers.flush()
        || !repairs.flush() || !loans.flush() || !returns.flush() || !clearings.flush() || !deletions.flush()
        || !pictures.flush()
        || !tails.flush())
        return false;
    // Fills 资产名称 of each clearing and deletion log from the goods of its asset; a log whose asset
    // has no matching goods row gets NULL from the empty subquery. %1 puts the log's table name in
    // both places.
    for (const char* log : {"清理日志", "删除日志"})
        if (!db.execute(QStringLiteral("UPDATE %1 SET 资产名称 = (SELECT 商品信息.名称 FROM 固定资产 JOIN 商品信息 "
                                       "ON 商品信息.编号 = 固定资产.物品编号 WHERE 固定资产.资产编号 = %1.资产编号)")
                            .arg(QString::fromUtf8(log))))
            return false;
    return true;
}
}  // namespace

// G plus seven digits from 1: index 0 is G0000001.
QString GeneratedGoodsCode(int index) { return QStringLiteral("G%1").arg(index + 1, 7, 10, QLatin1Char('0')); }
// 2 plus four digits: index 0 is 20001.
QString GeneratedCompanyCode(int index) { return QStringLiteral("2%1").arg(index + 1, 4, 10, QLatin1Char('0')); }
// 8 plus four digits: index 0 is 80001.
QString GeneratedWarehouseCode(int index) { return QStringLiteral("8%1").arg(index + 1, 4, 10, QLatin1Char('0')); }
// Categories count from 13000001 with no prefix.
QString GeneratedCategoryCode(int index) { return QString::number(13000001 + index); }
// P plus seven digits, apart from the G codes of the goods.
QString GeneratedPackageCode(int index) { return QStringLiteral("P%1").arg(index + 1, 7, 10, QLatin1Char('0')); }
// 3 plus four digits: index 4 is 30005.
QString GeneratedDepartmentCode(int index) { return QStringLiteral("3%1").arg(index + 1, 4, 10, QLatin1Char('0')); }
// 1 plus six digits: index 0 is 1000001.
QString GeneratedStaffCode(int index) { return QStringLiteral("1%1").arg(index + 1, 6, 10, QLatin1Char('0')); }
// Groups and partners share one series from 150001.
QString GeneratedPartnerCode(int index) { return QString::number(150001 + index); }
// Staff index 1 when there are at least two employees, otherwise index 0.
QString GeneratedBusyApprover(const GenerateOptions& options) { return GeneratedStaffCode(options.staff > 1 ? 1 : 0); }

QString GeneratedAssetViewer(const GenerateOptions& options)
{
    // Staff index 2 with more than two employees, otherwise the last one, or index 0 when there is
    // none.
    return GeneratedStaffCode(options.staff > 2 ? 2 : std::max(0, options.staff - 1));
}

int GeneratedGlobalFieldCount() { return int(std::size(kGlobalFields)); }

// Rounds up: 1 to 1000 goods make 1 category and 1001 make 2; no goods, no categories.
int GeneratedCategoryCount(const GenerateOptions& o) { return o.goods > 0 ? (o.goods + 999) / 1000 : 0; }

QString GeneratedCategoryParent(const GenerateOptions& o, int index)
{
    // At least one top-level category: the first `tops` indexes have parent "0" and the rest hang
    // under (index - tops) / fanout. With 2 tops and fanout 3, index 5 goes under index 1, code
    // 13000002.
    const int tops = std::max(1, o.topCategories);
    if (index < tops)
        return QStringLiteral("0");
    return GeneratedCategoryCode((index - tops) / std::max(1, o.categoryFanout));
}

QString GeneratedDepartmentParent(const GenerateOptions& o, int index)
{
    // The first `companies` departments sit under the company of the same index; each later one
    // sits under department (index - companies) / 2, always a lower index, so the tree has no
    // cycles.
    const int companies = std::max(1, o.companies);
    if (index < companies)
        return GeneratedCompanyCode(index);
    return GeneratedDepartmentCode((index - companies) / 2);
}

namespace {

// Rows of one array-bound statement on PostgreSQL.
constexpr int kArrayRowsPerStatement = 5000;

// The value as an element of a PostgreSQL array literal: NULL bare, every
// other value double-quoted with its quotes and backslashes escaped.
void appendArrayElement(QString& array, const QVariant& value, const SqlDialect& dialect)
{
    // The array starts as "{", so more than one character means an element is already there and a
    // comma is due.
    if (array.size() > 1)
        array += QLatin1Char(',');
    // The dialect converts the value first; a NULL result becomes the bare word NULL.
    const QVariant bound = dialect.bindValue(value);
    if (bound.isNull()) {
        array += QLatin1String("NULL");
        return;
    }
    QString text = bound.toString();
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
    // doubled again: a"b becomes "a\"b".
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    array += QLatin1Char('"') + text + QLatin1Char('"');
}

// "INSERT INTO t (a, b) SELECT * FROM unnest(?::text[], ?::int[])" for the
// columns of a schema table; empty when a column is not in the schema.
QString arrayStatement(const SqlDialect& dialect, const QString& table, const QStringList& columns)
{
    // Only tables the schema defines can use arrays; for any other table this returns an empty
    // string and BulkInserter uses multi-row VALUES.
    const TableDef* def = FindTable(table);
    if (!def)
        return QString();
    QStringList arrays;
    for (const QString& column : columns) {
        // Column names compare without regard to case.
        const auto found = std::find_if(def->columns.begin(), def->columns.end(), [&](const ColumnDef& c) {
            return c.name.compare(column, Qt::CaseInsensitive) == 0;
        });
        // Identity and blob columns also make it return empty, which leaves that table on the
        // VALUES path.
        if (found == def->columns.end() || found->type == ColType::Identity || found->type == ColType::Blob)
            return QString();
        // Each column is bound as one array parameter cast to the column's SQL type, e.g.
        // ?::int[].
        arrays << QStringLiteral("?::%1[]").arg(dialect.columnType(found->type));
    }
    return QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3)")
        .arg(table, columns.join(QLatin1Char(',')), arrays.join(QLatin1Char(',')));
}

}  // namespace

// rowsPerStatement keeps each VALUES statement near 400 bound values: 13 columns give 30 rows and
// 390 values, and a row of more than 400 columns still gets 1 row.
BulkInserter::BulkInserter(ConnectionObject& connection, const QString& table, const QStringList& columns)
    : m_connection(connection), m_table(table), m_columns(columns),
      m_rowsPerStatement(std::max(1, kValuesPerStatement / int(std::max<qsizetype>(1, columns.size()))))
{
    // Array binding applies only to the dialect named postgres, and only when arrayStatement
    // accepts every column.
    if (connection.dialect().name() == QLatin1String("postgres"))
        m_fullStatement = arrayStatement(connection.dialect(), table, columns);
    m_arrays = !m_fullStatement.isEmpty();
    if (m_arrays) {
        // In array mode each statement takes 5000 rows, bound as one text array per column, so the
        // number of bound values does not grow with the rows.
        m_rowsPerStatement = kArrayRowsPerStatement;
        // One open array literal per column, closed in write.
        m_elements.assign(size_t(columns.size()), QStringLiteral("{"));
        return;
    }
    // The full-batch statement is built once; only the last, shorter batch needs a statement of
    // its own in flush.
    m_fullStatement = insertStatement(table, columns, m_rowsPerStatement);
    // Room for one full batch of values.
    m_values.reserve(m_rowsPerStatement * columns.size());
}

bool BulkInserter::add(const QVariantList& row)
{
    // A fault of the caller: the rows it would write were never built.
    if (row.size() != m_columns.size()) [[unlikely]]
        qFatal("BulkInserter: a row of %lld values for the %lld columns of %s", qlonglong(row.size()),
               qlonglong(m_columns.size()), qUtf8Printable(m_table));
    // Array mode spreads the row over the per-column literals; otherwise its values follow the
    // earlier rows' in row-major order.
    if (m_arrays) {
        for (qsizetype i = 0; i < row.size(); ++i)
            appendArrayElement(m_elements[size_t(i)], row.at(i), m_connection.dialect());
    } else {
        m_values += row;
    }
    // Writes as soon as a batch is full; until then the row sits only in memory, so a failure
    // shows up on a later add or on flush.
    if (++m_rows < m_rowsPerStatement)
        return true;
    return write(m_fullStatement);
}

bool BulkInserter::flush()
{
    // Nothing buffered: nothing to write, and success.
    if (m_rows == 0)
        return true;
    // A partial VALUES batch needs a statement sized to the rows held; the array statement takes
    // any number of rows.
    return write(m_arrays ? m_fullStatement : insertStatement(m_table, m_columns, m_rows));
}

bool BulkInserter::write(const QString& statement)
{
    // Closes each column's array with } and binds it as one value, then reopens the literal for
    // the next batch.
    if (m_arrays) {
        for (QString& array : m_elements) {
            m_values << QVariant(array + QLatin1Char('}'));
            array = QStringLiteral("{");
        }
    }
    // The buffer and row count are reset whatever the outcome, so the rows of a failed write are
    // dropped and the caller has to stop on false.
    const bool ok = m_connection.execute(statement, m_values);
    m_values.clear();
    m_rows = 0;
    return ok;
}

// Refuses negative counts and a database that already holds any of the generated kinds, then
// generates inside one RunInTransaction call and refreshes the statistics. Companies, warehouses
// and departments are raised to at least one, so each below() on them and each code function has a
// target.
bool GenerateData(ConnectionObject& db, const GenerateOptions& options, QString* error)
{
    // A copy, so the clamped counts never reach the caller.
    GenerateOptions o = options;
    o.companies = std::max(1, o.companies);
    o.warehouses = std::max(1, o.warehouses);
    o.departments = std::max(1, o.departments);
    // Not generated, for the reason given.
    auto failedFor = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Not generated: a statement failed.
    auto failed = [&]() { return failedFor(db.firstErrorText()); };
    if (o.goods < 0 || o.batches < 0 || o.staff < 0 || o.packages < 0 || o.partners < 0 || o.partnerGroups < 0
        || o.documentLines < 0 || o.assets < 0)
        return failedFor(QStringLiteral("The counts cannot be negative"));
    RecordsetObject rs;
    rs.setActiveConnection(db);
    // One query sums the row counts of six tables, and any total other than zero stops the run
    // before anything is written.
    if (!rs.open(QStringLiteral("SELECT (SELECT COUNT(*) FROM 商品信息) + (SELECT COUNT(*) FROM 员工信息) "
                                "+ (SELECT COUNT(*) FROM 库存信息) + (SELECT COUNT(*) FROM 供应商信息) "
                                "+ (SELECT COUNT(*) FROM 操作方式) + (SELECT COUNT(*) FROM 固定资产) AS n")))
        return failed();
    // Only a total of exactly zero lets generation go on.
    if (rs.value(0).toLongLong() != 0)
        return failedFor(
            QStringLiteral("The database already holds goods, staff, stock, partners, base lists or assets"));
    rs.close();
    // Rows are made in memory between the statements of one transaction.
    const LongRunningWork longWork(db);
    // The dice are created inside the lambda, so a retried transaction starts from the same seeds
    // and writes the same rows again.
    const bool made = RunInTransaction(db, [&] {
        // Each try draws the same rows: the dice start afresh.
        Dice dice(o.seed);
        // The newer kinds draw from dice of their own, so that the rows made
        // before them stay as they were.
        Dice packageDice(o.seed + 1), partnerDice(o.seed + 2), documentDice(o.seed + 3), grantDice(o.seed + 4),
            assetDice(o.seed + 5);
        // Filled by readStaff for the grant and asset steps, and made inside the lambda for the
        // same reason as the dice.
        std::vector<StaffRow> staff;
        // Order matters: the organisation comes before the goods, staff and documents that use its
        // codes; documents before approvals, which update them; staff are read back before grants
        // and assets. The && chain stops at the first step that fails.
        return generateOrganisation(db, o) && generateGoods(db, o, dice) && generateBatches(db, o, dice)
               && generateStaff(db, o, dice) && generatePackages(db, o, packageDice)
               && generatePartners(db, o, partnerDice) && generateBaseLists(db)
               && generateDocuments(db, o, documentDice) && generateApprovals(db, o) && readStaff(db, &staff)
               && generateAssetGrants(db, o, staff, grantDice) && generateAssets(db, o, staff, assetDice);
    });
    // The error text comes from the first failed statement on the connection.
    if (!made)
        return failed();
    // Rows made in bulk: the plans must know them.
    return RefreshStatistics(db, error);
}
