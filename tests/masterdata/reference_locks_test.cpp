// A write that checks that nothing names a row and then deletes or moves it,
// against a write that names that row; and a change against an addition of
// a value that must stay unique (a staff number, a goods name): one after
// the other (both engines) and started at the same moment on two desks
// (PostgreSQL, where only row locks keep them apart; SQLite's BEGIN
// IMMEDIATE serialises writers). In every order one of them is refused (or,
// where the delete takes the references with it or the reference follows a
// changed flow, both hold), nothing is left naming a row that is gone, and
// no value that must stay unique is stored twice.
#include "masterdata/MasterDataTest.h"

#include "approval/Approval.h"
#include "approval/FlowData.h"
#include "approval/ReviewData.h"
#include "assets/AssetCardData.h"
#include "documents/DocumentSave.h"
#include "masterdata/BaseData.h"
#include "masterdata/CategoryData.h"
#include "masterdata/GoodsData.h"
#include "masterdata/OrganisationData.h"
#include "masterdata/PartnerData.h"
#include "masterdata/StaffData.h"
#include "support/DocumentDrafts.h"
#include "system/RightsData.h"

#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// What a write came to: stored, or the reason it gave.
struct Outcome {
    bool stored = false;
    QString message;
};

// One side of a pair: the write (on the desk's connection, with the round's
// rows), and the table whose change it makes last, where a test's lock
// keeps it waiting with everything else it takes already held.
struct Side {
    const char* pausedAt;
    std::function<Outcome(ConnectionObject&, int round)> write;
};

// A write that deletes or moves a row, a write that names it, and what
// each of them does when it comes second.
struct Pair {
    const char* what;
    std::function<void(int round)> setUp;
    Side removal;
    Side reference;
    bool removalRefusedWhenSecond = true;    // false: it takes the references with it
    bool referenceRefusedWhenSecond = true;  // false: it follows what the removal left
    const char* refusal = "已不存在";          // in the reference's message when refused
};

// Rows naming a row that is gone, by kind: none must be found.
const struct {
    const char* what;
    const char* sql;
} kBreaches[] = {
    {"员工的部门", "SELECT COUNT(*) FROM 员工信息 WHERE COALESCE(上级, '') <> '' "
              "AND 上级 NOT IN (SELECT 编号 FROM 部门信息) AND 上级 NOT IN (SELECT 编号 FROM 公司信息)"},
    {"员工的公司", "SELECT COUNT(*) FROM 员工信息 WHERE COALESCE(店面编号, '') <> '' "
              "AND 店面编号 NOT IN (SELECT 编号 FROM 公司信息)"},
    {"部门的上级", "SELECT COUNT(*) FROM 部门信息 WHERE 上级 NOT IN (SELECT 编号 FROM 部门信息) "
              "AND 上级 NOT IN (SELECT 编号 FROM 公司信息)"},
    {"物品的分类", "SELECT COUNT(*) FROM 商品信息 WHERE COALESCE(隐藏, 0) = 0 AND COALESCE(上级, '0') NOT IN ('0', '') "
              "AND 上级 NOT IN (SELECT 编号 FROM 商品信息 WHERE 级别 = 0)"},
    {"分类成环", "SELECT COUNT(*) FROM 商品信息 a JOIN 商品信息 b ON a.上级 = b.编号 AND b.上级 = a.编号 "
             "WHERE a.级别 = 0 AND b.级别 = 0"},
    {"包裹的物品", "SELECT COUNT(*) FROM 包裹信息 WHERE 物品编号 NOT IN (SELECT 编号 FROM 商品信息)"},
    {"单据行", "SELECT COUNT(*) FROM 库房明细 WHERE 商品编号 NOT IN (SELECT 编号 FROM 商品信息) "
            "OR 仓库编号 NOT IN (SELECT 编号 FROM 仓库信息) "
            "OR (COALESCE(店面编号, '') <> '' AND 店面编号 NOT IN (SELECT 编号 FROM 公司信息))"},
    {"库存", "SELECT COUNT(*) FROM 库存信息 WHERE 商品编号 NOT IN (SELECT 编号 FROM 商品信息) "
           "OR 仓库编号 NOT IN (SELECT 编号 FROM 仓库信息) OR 公司编号 NOT IN (SELECT 编号 FROM 公司信息)"},
    {"单据", "SELECT COUNT(*) FROM 库单信息 WHERE 仓库编号 NOT IN (SELECT 编号 FROM 仓库信息) "
           "OR (COALESCE(收货仓编号, '') <> '' AND 收货仓编号 NOT IN (SELECT 编号 FROM 仓库信息)) "
           "OR (COALESCE(供应商编号, '') <> '' AND 供应商编号 NOT IN (SELECT 编号 FROM 供应商信息)) "
           "OR (单据类型 IN (1, 2) AND 方式 NOT IN (SELECT 名称 FROM 操作方式))"},
    {"仓库权限", "SELECT COUNT(*) FROM 仓库查看权限 WHERE 仓库编号 NOT IN (SELECT 编号 FROM 仓库信息)"},
    {"固定资产", "SELECT COUNT(*) FROM 固定资产 WHERE 物品编号 NOT IN (SELECT 编号 FROM 商品信息) "
             "OR (COALESCE(存放地点编号, '') <> '' AND 存放地点编号 NOT IN (SELECT 编号 FROM 仓库信息)) "
             "OR (COALESCE(使用情况编号, '') <> '' AND 使用情况编号 NOT IN (SELECT 编号 FROM 使用情况))"},
    {"工号重复", "SELECT COUNT(*) FROM (SELECT 工号 FROM 员工信息 WHERE 工号 IS NOT NULL GROUP BY 工号 "
              "HAVING COUNT(*) > 1) t"},
    {"物品重名", "SELECT COUNT(*) FROM (SELECT 名称 FROM 商品信息 WHERE 隐藏 = 0 GROUP BY 名称, COALESCE(规格, '') "
              "HAVING COUNT(*) > 1) t"},
    {"待审单据的流程", "SELECT COUNT(*) FROM 库单信息 d WHERE d.状态 = 0 AND COALESCE(d.流程类型, '0') NOT IN ('0', '') "
                "AND NOT EXISTS (SELECT 1 FROM 流程控制 s WHERE s.新流程类型 = d.流程类型 AND s.审批员编号 = d.流程)"},
};

// A desk of its own: a thread with a connection of its own that runs the
// tasks it is handed, one at a time, for as long as the object lives.
class Desk {
public:
    explicit Desk(std::function<ConnectionObject()> open) : m_thread([this, open] { serve(open); }) {}
    ~Desk()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    void start(std::function<void(ConnectionObject&)> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_task = std::move(task);
            m_done = false;
        }
        m_changed.notify_all();
    }
    bool done()
    {
        std::lock_guard lock(m_mutex);
        return m_done;
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_done; });
    }

private:
    void serve(const std::function<ConnectionObject()>& open)
    {
        ConnectionObject connection = open();
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_closing || m_task; });
            if (!m_task)
                return;
            const auto task = std::move(m_task);
            m_task = nullptr;
            lock.unlock();
            task(connection);
            lock.lock();
            m_done = true;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void(ConnectionObject&)> m_task;
    bool m_done = true;
    bool m_closing = false;
    std::thread m_thread;  // last: it starts once the rest is made
};

class ReferenceLocks : public MasterDataTest {
protected:
    ConnectionObject m_holder;
    ConnectionObject m_watcher;
    std::unique_ptr<Desk> m_desks[2];

    // The kinds of breach found, empty when none is.
    QStringList breaches()
    {
        QStringList found;
        for (const auto& b : kBreaches)
            if (count(QString::fromUtf8(b.sql)) != 0)
                found << QString::fromUtf8(b.what);
        return found;
    }

    // The sessions of this database waiting for a lock; -1 when the query fails.
    static int lockWaiters(ConnectionObject& watcher)
    {
        RecordsetObject rs;
        rs.setActiveConnection(watcher);
        if (!rs.open(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                                    "AND datname = current_database()")))
            return -1;
        return rs.value(0).toInt();
    }

    // Two desks at the same moment: `first` is held back at its last change
    // (a SHARE lock of the test on that table) with everything else it takes
    // held, `second` starts and either ends or waits as well, and then
    // `first` is let go.
    std::pair<Outcome, Outcome> atOnce(const Side& first, const Side& second, int round)
    {
        Outcome one, two;
        EXPECT_TRUE(m_holder.beginTrans());
        EXPECT_TRUE(m_holder.execute(QStringLiteral("LOCK TABLE %1 IN SHARE MODE").arg(QString::fromUtf8(first.pausedAt))))
            << m_holder.firstErrorText().toStdString();
        m_desks[0]->start([&](ConnectionObject& c) { one = first.write(c, round); });
        EXPECT_TRUE(WaitForALockWaiter(m_watcher)) << "the first desk never reached its change";
        m_desks[1]->start([&](ConnectionObject& c) { two = second.write(c, round); });
        for (int i = 0; i < 3000 && !m_desks[1]->done() && lockWaiters(m_watcher) < 2; ++i)
            QThread::msleep(5);
        EXPECT_TRUE(m_holder.rollbackTrans());
        m_desks[0]->wait();
        m_desks[1]->wait();
        return {one, two};
    }
    // The connections of atOnce: the test's lock, the look at the server's
    // sessions, and the two desks.
    void openDesks()
    {
        m_holder = openSecondConnection();
        m_watcher = openSecondConnection();
        for (auto& desk : m_desks)
            desk = std::make_unique<Desk>([this] { return openSecondConnection(); });
    }
    void TearDown() override
    {
        for (auto& desk : m_desks)
            desk.reset();
        m_holder = ConnectionObject();
        m_watcher = ConnectionObject();
        MasterDataTest::TearDown();
    }

    // One after the other on the test's connection.
    std::pair<Outcome, Outcome> inTurn(const Side& first, const Side& second, int round)
    {
        const Outcome one = first.write(db, round);
        return {one, second.write(db, round)};
    }

    // Both orders of every pair, their rows made anew for each run.
    void runPairs(const std::function<std::pair<Outcome, Outcome>(const Side&, const Side&, int)>& run, int firstRound)
    {
        ASSERT_EQ(breaches(), QStringList()) << "the demo database names rows that are gone";
        const QList<Pair> all = pairs();
        for (qsizetype i = 0; i < all.size(); ++i) {
            const Pair& p = all[i];
            for (const bool removalFirst : {true, false}) {
                const int round = firstRound + 2 * int(i) + (removalFirst ? 0 : 1);
                SCOPED_TRACE(std::string(p.what) + (removalFirst ? ", removal first" : ", reference first"));
                p.setUp(round);
                if (HasFatalFailure())
                    return;
                const Side& first = removalFirst ? p.removal : p.reference;
                const Side& second = removalFirst ? p.reference : p.removal;
                const auto [one, two] = run(first, second, round);
                EXPECT_TRUE(one.stored) << one.message.toStdString();
                const bool secondRefused = removalFirst ? p.referenceRefusedWhenSecond : p.removalRefusedWhenSecond;
                EXPECT_EQ(two.stored, !secondRefused) << two.message.toStdString();
                if (removalFirst && !two.stored) {
                    EXPECT_TRUE(two.message.contains(QString::fromUtf8(p.refusal))) << two.message.toStdString();
                }
                EXPECT_EQ(breaches(), QStringList());
            }
        }
    }

    // The rows of a round: numbers no demo row has, one set for each run.
    static QString code(const char* stem, int round)
    {
        return QString::fromUtf8(stem) + QStringLiteral("%1").arg(round, 3, 10, QLatin1Char('0'));
    }

    static Outcome outcome(const WriteResult& r) { return {r.stored, r.message}; }

    static Outcome saveEmployee(ConnectionObject& c, const QString& name, const QString& unit, const QString& company)
    {
        EmployeeRecord e;
        e.name = name;
        e.jobNumber = name;
        e.unitCode = unit;
        return outcome(InsertEmployee(c, e, company, QStringLiteral("x")));
    }

    // A receipt of one BG13000004 (or goods) by the administrator, without
    // a department, so that no flow holds it.
    static DocumentDraft receipt(DocumentKind kind, const QString& number, const QString& goods = "BG13000004")
    {
        DocumentDraft d = drafttest::draftOf(kind, number, {drafttest::line("", "签字笔", "1", "")});
        d.lines[0].goods = goods;
        d.party = QStringLiteral("150003");
        d.operationKey = QStringLiteral("160003");
        d.operationName = QStringLiteral("其他入库");
        return d;
    }
    static Outcome store(ConnectionObject& c, const DocumentDraft& d, const QString& company = "20001",
                         const QString& department = QString())
    {
        const DocumentSaveResult r = StoreDocument(c, d, {{QStringLiteral("1000001"), department, QString()}, company});
        return {r.stored, r.message};
    }

    static Outcome saveAsset(ConnectionObject& c, const QString& number, const QString& goods,
                             const QString& usage = QString())
    {
        AssetCardSave save;
        save.asset.assetNumber = number;
        save.asset.goodsNumber = goods;
        save.asset.quantity = QStringLiteral("1");
        save.asset.department = QStringLiteral("30001");
        save.asset.usageState = usage;
        return outcome(StoreAssetCard(c, save));
    }

    // A purchase receipt SP<round> of 3 无线鼠标 into 主仓库 from 华东五金有限公司,
    // waiting for the administrator at a step that lets him correct it.
    void pendingPurchase(int round)
    {
        const QString number = code("SP99", round);
        const QString flow = QStringLiteral("{1000001$}{1*}");
        run(QStringLiteral("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 供应商编号, 操作时间, 用户时间, 发票号, 单据类型, "
                           "状态, 流程, 流程类型) VALUES (?, '1000002', '80001', '150003', ?, ?, 'FP-9', 7, 0, ?, ?)"),
            {number, QDateTime(QDate(2026, 3, 8), QTime(9, 0)), QDateTime(QDate(2026, 3, 7), QTime(0, 0)), flow,
             code("LC", round)});
        run(QStringLiteral("INSERT INTO 流程控制 (编号, 名称, 审批员编号, 新流程类型) VALUES (?, ?, ?, ?)"),
            {code("LCKZ98", round), number, flow, code("LC", round)});
        run(QStringLiteral("INSERT INTO 库房明细 (店面编号, 仓库编号, 单据编号, 商品编号, 数量, 单价, 状态, 单据类型, 操作日期, "
                           "发票号) VALUES ('20001', '80001', ?, '13000006', 3, 75, 0, 7, ?, 'FP-9')"),
            {number, QDateTime(QDate(2026, 3, 8), QTime(9, 0))});
    }
    // The administrator's last approval of SP<round> with his corrections:
    // the change made to the purchase as its review loaded it.
    static Outcome approveCorrected(ConnectionObject& c, int round,
                                    const std::function<void(ReviewCorrection&)>& change)
    {
        ReviewCorrection correction;
        correction.kind = DocumentKind::PurchaseReceipt;
        correction.number = code("SP99", round);
        correction.loadedFlow = QStringLiteral("{1000001$}{1*}");
        correction.warehouse = QStringLiteral("80001");
        correction.supplier = QStringLiteral("150003");
        correction.invoice = QStringLiteral("FP-9");
        correction.lines = {{QStringLiteral("13000006"), QStringLiteral("无线鼠标"), QStringLiteral("3"),
                             QStringLiteral("75"), {}, {}}};
        change(correction);
        const ApprovalResult r = ApproveDocument(
            c, DocumentKind::PurchaseReceipt, correction.number, {{QStringLiteral("1000001"), QString(), QString()},
                                                                 QStringLiteral("20001")},
            [correction](ConnectionObject& connection) { return WriteReviewCorrection(connection, correction); });
        return {r.stored, r.message};
    }

    // An employee of 20001 (number code, empty for a new one) with the
    // staff number of the round.
    static EmployeeRecord numbered(const QString& employee, const QString& name, int round)
    {
        EmployeeRecord e;
        e.code = employee;
        e.name = name;
        e.jobNumber = code("工号", round);
        e.unitCode = QStringLiteral("20001");
        return e;
    }
    // A goods item of 螺丝 (13000002) with the name of the round.
    static GoodsValues sameName(const QString& goods, int round)
    {
        GoodsValues v;
        v.code = goods;
        v.name = code("同名", round);
        v.category = QStringLiteral("13000002");
        return v;
    }

    static Outcome removeBaseEntry(ConnectionObject& c, const char* table, const QString& code, const QString& name)
    {
        return outcome(RemoveBaseEntries(c, QString::fromUtf8(table), {{code, name}}));
    }

    // A named flow FL<round> of one step naming 仓管员, binding department
    // 399<round> to purchase receipts, as the administrator's save finds it.
    NamedFlow flow(int round, const QString& tokens)
    {
        NamedFlow f;
        f.flowType = code("FL", round);
        f.name = f.flowType;
        f.kind = KindCode(DocumentKind::PurchaseReceipt);
        f.boxes = {{QStringLiteral("审批"), tokens}};
        f.departments = {code("399", round)};
        return f;
    }

    QList<Pair> pairs()
    {
        const auto unit = [this](const char* table, const char* stem) {
            return [this, table, stem](int round) {
                run(QStringLiteral("INSERT INTO %1 (编号, 名称, 上级) VALUES (?, ?, '20001')").arg(QString::fromUtf8(table)),
                    {code(stem, round), code(stem, round)});
            };
        };
        const auto category = [this](int round) {
            run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 上级, 级别) VALUES (?, ?, '0', 0)"),
                {code("13990", round), code("分类", round)});
        };
        const auto goods = [this](int round) {
            run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 上级, 级别, 隐藏) VALUES (?, ?, '13000002', 1, 0)"),
                {code("13991", round), code("物品", round)});
        };
        const auto warehouse = [this](int round) {
            run(QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES (?, ?)"), {code("8990", round), code("库", round)});
        };
        const auto partner = [this](int round) {
            run(QStringLiteral("INSERT INTO 供应商信息 (编号, 名称, 上级, 级别) VALUES (?, ?, '150001', 1)"),
                {code("1599", round), code("伙伴", round)});
        };
        // A row of the kind (goods, warehouse, partner) and a purchase
        // waiting to be corrected to name it.
        const auto forCorrection = [this](const std::function<void(int)>& row) {
            return [this, row](int round) {
                row(round);
                pendingPurchase(round);
            };
        };
        const auto correctTo = [](const std::function<void(ReviewCorrection&, int)>& change) {
            return Side{"库单信息", [change](ConnectionObject& c, int round) {
                            return approveCorrected(c, round, [&](ReviewCorrection& r) { change(r, round); });
                        }};
        };
        const auto boundFlow = [this, unit](int round) {
            unit("部门信息", "399")(round);
            run(QStringLiteral("INSERT INTO 流程控制 (编号, 名称, 审批员名称, 审批员编号, 新流程类型) VALUES (?, ?, '审批', "
                               "'{1000002$}', ?)"),
                {code("LCKZ99", round), code("FL", round), code("FL", round)});
            run(QStringLiteral("INSERT INTO 流程绑定 (流程类型, 部门编号, 单据类型) VALUES (?, ?, 7)"),
                {code("FL", round), code("399", round)});
        };
        const auto flowDocument = [](ConnectionObject& c, int round) {
            return store(c, receipt(DocumentKind::PurchaseReceipt, code("CG99", round)), "20001", code("399", round));
        };
        const Side deleteDepartment{"部门信息", [](ConnectionObject& c, int round) {
                                        return outcome(DeleteDepartment(c, code("399", round), code("399", round)));
                                    }};
        const Side deleteCompany{"公司信息", [](ConnectionObject& c, int round) {
                                     return outcome(DeleteCompanies(c, {{code("299", round), code("公司", round)}}));
                                 }};
        const Side deleteCategory{"商品信息", [](ConnectionObject& c, int round) {
                                      return outcome(DeleteCategory(c, code("13990", round), code("分类", round)));
                                  }};
        const Side deleteGoods{"商品信息", [](ConnectionObject& c, int round) {
                                   const GoodsRemovalResult r = RemoveGoods(c, {{code("13991", round), QString(), "1"}});
                                   return Outcome{r.stored && r.removals.front() == GoodsRemoval::Deleted, r.message};
                               }};
        const Side deletePartner{"供应商信息", [](ConnectionObject& c, int round) {
                                     return outcome(DeletePartner(c, code("1599", round), code("伙伴", round)));
                                 }};
        const Side deleteWarehouse{"仓库信息", [](ConnectionObject& c, int round) {
                                       return removeBaseEntry(c, "仓库信息", code("8990", round), code("库", round));
                                   }};
        const auto addPackage = [](const QString& category, const QString& goods) {
            return [category, goods](ConnectionObject& c, int round) {
                GoodsValues header;
                header.name = code("包裹", round);
                header.category = category.isEmpty() ? code("13990", round) : category;
                return outcome(StorePackage(c, header, {{goods.isEmpty() ? code("13991", round) : goods, 1, {}}}));
            };
        };

        return {
            {"部门 × 新员工", unit("部门信息", "399"), deleteDepartment,
             {"员工信息", [](ConnectionObject& c, int round) {
                  return saveEmployee(c, code("新员工", round), code("399", round), QStringLiteral("20001"));
              }}},
            {"部门 × 员工调入",
             [this, unit](int round) {
                 unit("部门信息", "399")(round);
                 run(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 工号, 级别, 上级, 店面编号) VALUES (?, ?, ?, 1, '20001', "
                                    "'20001')"),
                     {code("199", round), code("调入", round), code("调入", round)});
             },
             deleteDepartment,
             {"员工信息", [](ConnectionObject& c, int round) {
                  EmployeeRecord e;
                  e.code = code("199", round);
                  e.name = code("调入", round);
                  e.jobNumber = e.name;
                  e.unitCode = code("399", round);
                  return outcome(UpdateEmployee(c, e));
              }}},
            {"部门 × 下级部门", unit("部门信息", "399"), deleteDepartment,
             {"部门信息", [](ConnectionObject& c, int round) {
                  return outcome(AddCompanyOrDepartment(c, code("下级", round), code("399", round)));
              }}},
            {"公司 × 新员工",
             [this](int round) {
                 run(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES (?, ?)"), {code("299", round), code("公司", round)});
             },
             deleteCompany,
             {"员工信息", [](ConnectionObject& c, int round) {
                  return saveEmployee(c, code("公司员工", round), code("299", round), code("299", round));
              }}},
            // A purchase waits for approval: its lines name the company
            // until it is posted under it.
            {"公司 × 待审单据",
             [this, boundFlow](int round) {
                 run(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES (?, ?)"), {code("299", round), code("公司", round)});
                 boundFlow(round);
             },
             deleteCompany,
             {"库单信息", [](ConnectionObject& c, int round) {
                  return store(c, receipt(DocumentKind::PurchaseReceipt, code("GD99", round)), code("299", round),
                               code("399", round));
              }}},
            {"公司 × 单据的库存",
             [this](int round) {
                 run(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES (?, ?)"), {code("299", round), code("公司", round)});
             },
             deleteCompany,
             {"库单信息", [](ConnectionObject& c, int round) {
                  return store(c, receipt(DocumentKind::OtherReceipt, code("GS99", round)), code("299", round));
              }}},
            {"分类 × 新物品", category, deleteCategory,
             {"商品信息", [](ConnectionObject& c, int round) {
                  GoodsValues v;
                  v.code = code("13992", round);
                  v.name = code("新物品", round);
                  v.category = code("13990", round);
                  return outcome(InsertGoodsRow(c, v));
              }}},
            {"分类 × 新包裹", category, deleteCategory, {"商品信息", addPackage(QString(), "13000006")}},
            {"分类 × 下级分类", category, deleteCategory,
             {"商品信息", [](ConnectionObject& c, int round) {
                  return outcome(AddCategory(c, {QString(), code("下级分类", round), code("13990", round), {}, false, {}}));
              }}},
            {"分类 × 互相移入", [category, this](int round) {
                 category(round);
                 run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 上级, 级别) VALUES (?, ?, '0', 0)"),
                     {code("13993", round), code("另一分类", round)});
             },
             {"商品信息", [](ConnectionObject& c, int round) {
                  return outcome(
                      ChangeCategory(c, {code("13990", round), code("分类", round), code("13993", round), {}, false, {}}));
              }},
             {"商品信息", [](ConnectionObject& c, int round) {
                  return outcome(
                      ChangeCategory(c, {code("13993", round), code("另一分类", round), code("13990", round), {}, false, {}}));
              }},
             true, true, "不能把分类移到它自己或它的下级分类之下"},
            {"物品 × 单据行", goods, deleteGoods,
             {"库单信息", [](ConnectionObject& c, int round) {
                  return store(c, receipt(DocumentKind::OtherReceipt, code("WP99", round), code("13991", round)));
              }}},
            {"物品 × 包裹内容", goods, deleteGoods, {"商品信息", addPackage(QStringLiteral("13000002"), QString())}},
            {"物品 × 固定资产", goods, deleteGoods,
             {"固定资产", [](ConnectionObject& c, int round) {
                  return saveAsset(c, code("ZC99", round), code("13991", round));
              }}},
            {"物品 × 审批修改", forCorrection(goods), deleteGoods,
             correctTo([](ReviewCorrection& r, int round) {
                 r.lines.push_back({code("13991", round), code("物品", round), QStringLiteral("2"),
                                    QStringLiteral("5"), {}, {}});
             })},
            {"合作伙伴 × 单据", partner, deletePartner,
             {"库单信息", [](ConnectionObject& c, int round) {
                  DocumentDraft d = receipt(DocumentKind::PurchaseReceipt, code("HB99", round));
                  d.party = code("1599", round);
                  return store(c, d);
              }},
             true, true, "所选合作伙伴无效"},
            {"合作伙伴 × 审批修改", forCorrection(partner), deletePartner,
             correctTo([](ReviewCorrection& r, int round) { r.supplier = code("1599", round); }), true, true,
             "所选合作伙伴无效"},
            {"仓库 × 审批修改", forCorrection(warehouse), deleteWarehouse,
             correctTo([](ReviewCorrection& r, int round) { r.warehouse = code("8990", round); })},
            {"仓库 × 单据", warehouse, deleteWarehouse,
             {"库单信息", [](ConnectionObject& c, int round) {
                  DocumentDraft d = receipt(DocumentKind::OtherReceipt, code("CK99", round));
                  d.warehouse = code("8990", round);
                  return store(c, d);
              }}},
            {"仓库 × 查看权限", warehouse, deleteWarehouse,
             {"仓库查看权限", [](ConnectionObject& c, int round) {
                  UserRightsChange change;
                  change.warehouses = QStringList{QStringLiteral("80001"), code("8990", round)};
                  return outcome(WriteUserRights(c, QStringLiteral("1000002"), QStringLiteral("仓管员"), change));
              }},
             false},
            {"操作方式 × 单据",
             [this](int round) {
                 run(QStringLiteral("INSERT INTO 操作方式 (编号, 名称, 类型) VALUES (?, ?, 1)"),
                     {code("1699", round), code("方式", round)});
             },
             {"操作方式", [](ConnectionObject& c, int round) { return removeBaseEntry(c, "操作方式", code("1699", round), code("方式", round)); }},
             {"库单信息", [](ConnectionObject& c, int round) {
                  DocumentDraft d = receipt(DocumentKind::OtherReceipt, code("FS99", round));
                  d.operationKey = code("1699", round);
                  d.operationName = code("方式", round);
                  return store(c, d);
              }}},
            {"使用情况 × 固定资产",
             [this](int round) {
                 run(QStringLiteral("INSERT INTO 使用情况 (编号, 名称) VALUES (?, ?)"), {code("599", round), code("情况", round)});
             },
             {"使用情况", [](ConnectionObject& c, int round) { return removeBaseEntry(c, "使用情况", code("599", round), code("情况", round)); }},
             {"固定资产", [](ConnectionObject& c, int round) {
                  return saveAsset(c, code("ZS99", round), QStringLiteral("13000006"), code("599", round));
              }}},
            // An employee given a staff number that an employee being added
            // takes: the change is the "removal", the addition the
            // "reference".
            {"工号 × 新员工",
             [this](int round) {
                 run(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 工号, 级别, 上级, 店面编号) VALUES (?, ?, ?, 1, '20001', "
                                    "'20001')"),
                     {code("198", round), code("改号", round), code("改号", round)});
             },
             {"员工信息", [](ConnectionObject& c, int round) {
                  return outcome(UpdateEmployee(c, numbered(code("198", round), code("改号", round), round)));
              }},
             {"员工信息", [](ConnectionObject& c, int round) {
                  return outcome(InsertEmployee(c, numbered(QString(), code("新号", round), round),
                                                QStringLiteral("20001"), QStringLiteral("x")));
              }},
             true, true, "已经存在"},
            // A goods item renamed to the name of one being added.
            {"物品改名 × 新物品", goods,
             {"商品信息", [](ConnectionObject& c, int round) {
                  return outcome(UpdateGoodsRow(c, sameName(code("13991", round), round)));
              }},
             {"商品信息", [](ConnectionObject& c, int round) {
                  return outcome(InsertGoodsRow(c, sameName(code("13992", round), round)));
              }},
             true, true, "已经存在"},
            {"流程修改 × 待审单据", boundFlow,
             {"流程控制", [this](ConnectionObject& c, int round) {
                  const FlowWriteResult r = StoreNamedFlow(c, flow(round, QStringLiteral("{1000003$}")),
                                                           DuplicateChoice::NotAsked, QDate(2026, 12, 1), {});
                  return Outcome{r.stored, r.message};
              }},
             {"库单信息", flowDocument}, true, false},
            {"流程删除 × 待审单据", boundFlow,
             {"流程控制", [](ConnectionObject& c, int round) {
                  const FlowWriteResult r = DeleteNamedFlows(c, {{code("FL", round), code("FL", round)}}, {});
                  return Outcome{r.stored, r.message};
              }},
             {"库单信息", flowDocument}, true, false},
        };
    }
};

TEST_F(ReferenceLocks, OneAfterTheOtherTheSecondIsRefusedAndNothingNamesAGoneRow)
{
    runPairs([this](const Side& first, const Side& second, int round) { return inTurn(first, second, round); }, 0);
}

TEST_F(ReferenceLocks, TwoDesksAtOnceNeverStoreBoth)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite serialises writers at BEGIN IMMEDIATE; the server's row locks are tested here";
    openDesks();
    runPairs([this](const Side& first, const Side& second, int round) { return atOnce(first, second, round); }, 100);
}

// A partner documents name is refused at once, even while a save for it on
// another desk holds it: saves for a partner hold it one after another, and
// a delete that waited for their lock first would wait as long as they keep
// coming, only to be refused then.
TEST_F(ReferenceLocks, APartnerInUseIsRefusedWithoutWaitingForTheSavesThatHoldIt)
{
    const QString partner = code("1599", 300);
    run(QStringLiteral("INSERT INTO 供应商信息 (编号, 名称, 上级, 级别) VALUES (?, ?, '150001', 1)"),
        {partner, code("伙伴", 300)});
    DocumentDraft used = receipt(DocumentKind::PurchaseReceipt, code("HB99", 300));
    used.party = partner;
    const Outcome saved = store(db, used);
    ASSERT_TRUE(saved.stored) << saved.message.toStdString();

    ConnectionObject desk = openSecondConnection();
    ASSERT_TRUE(desk.beginTrans()) << desk.firstErrorText().toStdString();
    const Check held = HoldDocumentPartner(desk, partner);
    ASSERT_TRUE(held.hasPassed()) << held.words().toStdString();
    // A wait for the desk would end in a failure soon, long before the
    // server ends the desk's idle transaction.
    ConnectionObject remover = isPostgres() ? openSecondConnectionWaitingAtMost(1000) : db;
    const WriteResult removal = DeletePartner(remover, partner, code("伙伴", 300));
    EXPECT_EQ(removal.outcome(), WriteResult::Outcome::Refused) << removal.message.toStdString();
    EXPECT_TRUE(removal.message.contains(kPartnerInUseMessage)) << removal.message.toStdString();
    EXPECT_TRUE(desk.rollbackTrans());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 供应商信息 WHERE 编号 = ?"), {partner}), 1);
}

// A removal of goods takes its rows in the order of their numbers, as every
// writer takes rows, whatever order they were selected in: held up at the
// later one by another desk, it holds the earlier one already.
TEST_F(ReferenceLocks, ARemovalLocksItsRowsInTheOrderOfTheirNumbers)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite serialises writers at BEGIN IMMEDIATE; the server's row locks are tested here";
    for (const char* goods : {"13991001", "13991002"})
        run(QStringLiteral("INSERT INTO 商品信息 (编号, 名称, 上级, 级别, 隐藏) VALUES (?, ?, '13000002', 1, 0)"),
            {QString::fromUtf8(goods), QString::fromUtf8(goods)});
    const auto lockOne = [](ConnectionObject& c, const char* goods) {
        return LockRows(c, QStringLiteral("商品信息"), {QString::fromUtf8(goods)}, RowLock::Update,
                        RowsGone::listedIn())
            .hasPassed();
    };
    ConnectionObject holder = openSecondConnection();
    ASSERT_TRUE(holder.beginTrans());
    ASSERT_TRUE(lockOne(holder, "13991002"));
    GoodsRemovalResult removal;
    bool earlierHeld = false;
    whileAnotherDeskWaits(
        [&] {
            ConnectionObject mine = openSecondConnection();
            removal = RemoveGoods(mine, {{QStringLiteral("13991002"), QString(), "1"},
                                         {QStringLiteral("13991001"), QString(), "1"}});
        },
        [&] {
            // A lock that would have to wait gives up after a moment
            // (lock_timeout): the probe never waits for the removal.
            ConnectionObject probe = openSecondConnection();
            EXPECT_TRUE(probe.beginTrans());
            EXPECT_TRUE(probe.execute(QStringLiteral("SET LOCAL lock_timeout = '200ms'")));
            earlierHeld = !lockOne(probe, "13991001") && probe.firstErrorText().contains(QStringLiteral("55P03"));
            probe.rollbackTrans();
            return holder.rollbackTrans();
        });
    EXPECT_TRUE(earlierHeld) << "the removal took the rows in the order they were selected";
    EXPECT_TRUE(removal.stored) << removal.message.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 商品信息 WHERE 编号 IN ('13991001', '13991002')")), 0);
}

}  // namespace
