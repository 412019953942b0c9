// The staff and organisation SQL below the windows: the database's f_GetPy
// against the program's initials routine, the delete checks of a
// department, names stored once however many desks store them, and the
// panel's number and age texts.
#include "support/TestDatabase.h"

#include "core/Pinyin.h"
#include "core/TextHelpers.h"
#include "masterdata/OrganisationData.h"
#include "masterdata/StaffData.h"
#include "platform/data/SqlDialect.h"
#include "support/QtPrinters.h"

#include <mutex>
#include <ostream>
#include <thread>

namespace {

// Checks the staff and organisation data routines directly against a test database, with no window
// involved. The fixture adds company 21 and one employee of it (code 1000090) to rename. Its save
// helper either inserts a new employee of that company or renames that row, on whichever
// connection it is given. Its other helper asks the database's f_GetPy for a text's initials. The
// tests compare those initials with PinyinInitials, search with LIKE signs, delete departments in
// an order that reaches each refusal, race two connections saving one name or staff number, and
// read money and age texts.
class StaffDataTest : public TestDatabase {
protected:
    // A company 21 for new employees, and one employee, 老员工 (1000090,
    // staff number 900090), to be renamed.
    void addCompanyAndEmployee()
    {
        // Both 上级 and 店面编号 of the employee point at company 21, so saves through save() attach to
        // a company that exists in the table.
        run(QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES ('21', '总公司')"));
        run(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 工号, 级别, 上级, 店面编号) "
                           "VALUES ('1000090', '老员工', '900090', 1, '21', '21')"));
    }
    // A new employee of company 21 added, or 1000090 renamed, on the connection.
    static WriteResult save(ConnectionObject& connection, bool rename, const QString& name, const QString& jobNumber)
    {
        // Only name, staff number and unit are set; every other field keeps EmployeeRecord's
        // default.
        EmployeeRecord e;
        e.name = name;
        e.jobNumber = jobNumber;
        e.unitCode = QStringLiteral("21");
        // A new employee needs no code here: InsertEmployee is given company 21 and "x". A rename
        // instead names the existing row by its code, set below.
        if (!rename)
            return InsertEmployee(connection, e, QStringLiteral("21"), QStringLiteral("x"));
        e.code = QStringLiteral("1000090");
        return UpdateEmployee(connection, e);
    }

    // Binds the value as a parameter so the database function itself does the work. A missing row
    // yields the marker text <no row>, so the comparison fails visibly instead of passing as an
    // empty result.
    QVariant databaseInitials(const QVariant& name)
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        // EXPECT rather than ASSERT, so one failing name does not stop the loop over the others.
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT f_GetPy(?) AS py"), {name})) << db.firstErrorText().toStdString();
        return rs.hasRow() ? rs.value(0) : QVariant(QStringLiteral("<no row>"));
    }
};

TEST_F(StaffDataTest, DatabaseInitialsAreTheProgramsOwn)
{
    // Covers spaces around text, Latin letters and digits, full-width letters and an ideographic
    // space, quotes and LIKE signs, an empty and an all-blank text, a tab and currency signs.
    const char* names[] = {"张三", "  长城 ", "中国 ABC1", "爱心", "ＡＢＣ　１２", "鑫淼", "O'Brien ,,%_", "", "   ",
                           "重庆\t", "€¥£"};
    for (const char* n : names) {
        const QString name = QString::fromUtf8(n);
        EXPECT_EQ(databaseInitials(name).toString(), PinyinInitials(name)) << n;
    }
    // Every 7th character of the basic plane, in one text.
    QString sweep;
    // From 0x21 to 0xFFFF in steps of 7 gives 9,358 code units. Those in the surrogate range
    // 0xD800–0xDFFF are skipped, because a lone surrogate is no valid character. The result is a
    // text of roughly 9,000 characters.
    for (char32_t u = 0x21; u <= 0xFFFF; u += 7)
        if (u < 0xD800 || u > 0xDFFF)
            sweep += QChar{char16_t(u)};
    EXPECT_EQ(databaseInitials(sweep).toString(), PinyinInitials(sweep));
    // A null QString variant must come back from f_GetPy as SQL NULL, not as an empty text.
    EXPECT_TRUE(databaseInitials(QVariant(QMetaType(QMetaType::QString))).isNull());
}

TEST_F(StaffDataTest, SearchFindsTypedSignsAsTyped)
{
    // Each name holds one of %, _ or \, which a LIKE search would take as a pattern sign unless it
    // is escaped.
    run(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 级别, 离职) VALUES ('1', '百分%号', 1, 0), ('2', '下_划', 1, 0), "
                       "('3', '反\\斜', 1, 0), ('4', '张三', 1, 0)"));
    const struct {
        const char* typed;
        int found;
    } cases[] = {{"%", 1}, {"_", 1}, {"\\", 1}, {"", 4}, {"ZS", 1}, {"z s", 0}};
    for (const auto& c : cases) {
        RecordsetObject rs;
        ASSERT_TRUE(OpenStaffList(db, rs, StaffList::Search, QString::fromUtf8(c.typed)))
            << db.firstErrorText().toStdString();
        EXPECT_EQ(rs.recordCount(), c.found) << c.typed;
    }
    EXPECT_EQ(LikeContainsPattern(QStringLiteral("a%b_c\\")), QStringLiteral("%a\\%b\\_c\\\\%"));
}

TEST_F(StaffDataTest, DepartmentDeleteChecksInsideItsTransaction)
{
    // 32 sits under 31, while 33 has no child department.
    run(QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('31', '甲', '21'), ('32', '乙', '31'), "
                       "('33', '丙', '21')"));
    // The only employee of 33 has left (离职 1), yet the delete of 33 is still refused below, so
    // departed staff count.
    run(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 上级, 离职) VALUES ('1', '张三', '33', 1)"));
    // The order matters. 31 is refused while 32 is still under it, then deleted once 32 has gone.
    // 39 names no department at all. Each refused delete leaves its row for the cases after it.
    const struct {
        const char* code;
        bool stored;
        const char* message;
    } deletes[] = {
        {"31", false, "该分类下仍有下级部门不允许删除！请重新选择。"},
        {"33", false, "该分类下仍有员人不允许删除！请重新选择。"},
        {"39", false, "该部门已不存在。"},
        {"32", true, "分类删除成功。"},
        {"31", true, "分类删除成功。"},
    };
    for (const auto& d : deletes) {
        const WriteResult result = DeleteDepartment(db, QString::fromUtf8(d.code), QStringLiteral("部门"));
        EXPECT_EQ(result.stored, d.stored) << d.code;
        EXPECT_EQ(result.message, QString::fromUtf8(d.message)) << d.code;
    }
    // No delete, whether refused or done, may leave a transaction open on the shared connection.
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(StaffDataTest, ChangingAnEmployeeThatIsGoneIsNoSuccess)
{
    // The test expects code 1000099 to name no row, so the update changes nothing and must not be
    // reported as stored.
    EmployeeRecord e;
    e.code = QStringLiteral("1000099");
    e.name = QStringLiteral("无人");
    const WriteResult result = UpdateEmployee(db, e);
    EXPECT_FALSE(result.stored);
    EXPECT_EQ(result.message, QStringLiteral("该员工已不存在。"));
    EXPECT_FALSE(db.inTransaction());
}

// Two desks store an employee at the same moment, each on its own
// connection: of two that share a name or a staff number one is stored and
// the other is told the duplicate test's message.
TEST_F(StaffDataTest, TwoDesksStoringOneNameAtOnceStoreItOnce)
{
    addCompanyAndEmployee();
    const QString added = QStringLiteral("员工或工号已经存在，请不要重复添加。");
    struct Save {
        bool rename;
        const char* name;
        const char* jobNumber;
    };
    const struct {
        const char* what;
        // One save per desk: desk 0 uses saves[0] and desk 1 uses saves[1].
        Save saves[2];
        const char* sharedColumn;  // the column whose value only one row may have
    } cases[] = {
        {"one name", {{false, "张三", "100001"}, {false, "张三", "100002"}}, "名称"},
        {"one staff number", {{false, "李四", "100003"}, {false, "王五", "100003"}}, "工号"},
        {"a rename to a name being added", {{false, "赵六", "100004"}, {true, "赵六", "900090"}}, "名称"},
        {"a staff number changed to one being added", {{false, "吴十", "100005"}, {true, "郑一", "100005"}}, "工号"},
    };
    // Several rounds give the two threads more chances to interleave in different ways.
    constexpr int kRounds = 4;
    for (const auto& c : cases)
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(round));
            // The round number is appended, so 张三 becomes 张三2 in round 2 and no round meets
            // another round's rows.
            const auto valueOf = [&](const char* text) { return QString::fromUtf8(text) + QString::number(round); };
            std::mutex lock;
            WriteResult results[2];
            // Each desk runs the lambda on its own thread with its own connection. Results are
            // written under the mutex, and errors collects whatever the threads report.
            const QStringList errors = desksAtOnce(2, [&](int desk, ConnectionObject& mine) {
                const Save& s = c.saves[desk];
                const WriteResult r = save(mine, s.rename, valueOf(s.name), valueOf(s.jobNumber));
                std::lock_guard<std::mutex> g(lock);
                results[desk] = r;
            });
            ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
            // EXPECT_NE on the two flags means exactly one of the two saves was stored.
            EXPECT_NE(results[0].stored, results[1].stored) << results[0].message.toStdString() << " / "
                                                            << results[1].message.toStdString();
            const bool byName = QString::fromUtf8(c.sharedColumn) == QStringLiteral("名称");
            for (int desk = 0; desk < 2; ++desk)
                if (!results[desk].stored) {
                    const Save& s = c.saves[desk];
                    // The loser's expected words depend on what it did: an insert gets the shared
                    // duplicate message, while a rename names the taken name or staff number.
                    EXPECT_EQ(results[desk].message,
                              !s.rename ? added
                              : byName  ? QStringLiteral("员工“%1”已经存在，请不要使用重复的员工姓名。").arg(valueOf(s.name))
                                        : QStringLiteral("工号“%1”已经存在，请不要使用重复的工号。").arg(valueOf(s.jobNumber)));
                }
            const Save& first = c.saves[0];
            const QString shared = byName ? valueOf(first.name) : valueOf(first.jobNumber);
            // Whatever the interleaving, the shared value sits in one row only. It is taken from
            // saves[0], which is always the insert; in round 0 of the third case that value is
            // 赵六0.
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM 员工信息 WHERE %1 = ?").arg(QString::fromUtf8(c.sharedColumn)),
                            {shared})
                          .toInt(),
                      1);
        }
}

// A name or staff number that a writer outside the program (no lock
// taken) stored while the save was under way: the save meets the UNIQUE
// index and is told the duplicate test's message, never the server's.
TEST_F(StaffDataTest, ANameStoredMeanwhileByAnotherWriterIsToldAsTaken)
{
    // On SQLite a second writer waits at BEGIN IMMEDIATE, so the case this test builds cannot
    // arise there.
    if (!isPostgres())
        GTEST_SKIP() << "SQLite serialises writers at BEGIN IMMEDIATE: no other writer's row comes between";
    addCompanyAndEmployee();
    const struct {
        bool rename;
        const char* name;       // the save's
        const char* jobNumber;  // the save's
        const char* theirs;     // the name the other writer stores with the save's staff number; none: the save's name
        const char* message;
    } cases[] = {
        {false, "孙七", "800001", nullptr, "员工或工号已经存在，请不要重复添加。"},
        {true, "周八", "800002", nullptr, "员工“周八”已经存在，请不要使用重复的员工姓名。"},
        {false, "吴九", "800003", "冯九", "员工或工号已经存在，请不要重复添加。"},
        {true, "陈十", "800004", "褚十", "工号“800004”已经存在，请不要使用重复的工号。"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString jobNumber = QString::fromUtf8(c.jobNumber);
        const QString column = c.theirs ? QStringLiteral("工号") : QStringLiteral("名称");
        // The other writer opens a transaction and inserts without committing, so its row stays
        // invisible to other connections until the commit.
        ConnectionObject other = openSecondConnection();
        ASSERT_TRUE(other.beginTrans());
        // ++n gives each case its own code, such as 1000091 for the first. With theirs null, the
        // other row carries the save's name and no staff number. With theirs set, it carries
        // another name and the save's staff number.
        ASSERT_TRUE(other.execute(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 工号, 级别) VALUES (?, ?, ?, 1)"),
                                  {QStringLiteral("100009%1").arg(++n),
                                   c.theirs ? QString::fromUtf8(c.theirs) : name,
                                   c.theirs ? QVariant(jobNumber) : QVariant()}))
            << other.firstErrorText().toStdString();
        WriteResult result;
        // The save runs on a fresh connection of its own. The other writer's commit is passed as
        // the second step, so its row is still uncommitted when the save starts.
        whileAnotherDeskWaits(
            [&] {
                ConnectionObject mine = openSecondConnection();
                result = save(mine, c.rename, name, jobNumber);
            },
            [&] { return other.commitTrans(); });
        EXPECT_FALSE(result.stored);
        EXPECT_EQ(result.message, QString::fromUtf8(c.message));
        // Counts by staff number when theirs is set and by name otherwise, so it always counts the
        // value the two writers share.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM 员工信息 WHERE %1 = ?").arg(column),
                        {c.theirs ? jobNumber : name})
                      .toInt(),
                  1);
    }
    // Both renames aim at 1000090 and both are refused, so its name must still be 老员工.
    EXPECT_EQ(value(QStringLiteral("SELECT 名称 FROM 员工信息 WHERE 编号 = '1000090'")).toString(), QStringLiteral("老员工"));
}

TEST(StaffPanelTexts, MoneyFieldsAndAge)
{
    // Texts that are empty or blank give NULL and are accepted. Full-width digits, ideographic
    // spaces and the minus sign U+2212 read as their ASCII forms. 0.00005 becomes 0.0001 at four
    // places. Letters, commas, a quote, inf and an exponent too large for a double are refused.
    const struct {
        const char* text;
        bool ok;
        QVariant value;
    } money[] = {{"", true, QVariant()},       {"  ", true, QVariant()}, {" 12.5 ", true, 12.5},
                 {"-3", true, -3.0},           {"1e3", true, 1000.0},    {"12元", false, QVariant()},
                 {"1,,2", false, QVariant()},  {"inf", false, QVariant()}, {"'", false, QVariant()},
                 {"１２", true, 12.0},         {"12abc", false, QVariant()}, {"　12　", true, 12.0},
                 {"１２ａ", false, QVariant()}, {"1e401", false, QVariant()},
                 {"−5", true, -5.0},           {"0.00005", true, 0.0001}};
    // Every text is checked under both dialects, which must agree on all of these cases.
    for (const SqlDialect* dialect : {&SqlDialect::sqlite(), &SqlDialect::postgres()}) {
        for (const auto& m : money) {
            // ok starts as the wrong answer, so the check shows that MoneyFieldValue sets it in
            // every case.
            bool ok = !m.ok;
            const QVariant v = MoneyFieldValue(QString::fromUtf8(m.text), *dialect, &ok);
            EXPECT_EQ(ok, m.ok) << m.text;
            EXPECT_EQ(v.isNull(), m.value.isNull()) << m.text;
            if (!m.value.isNull()) {
                EXPECT_DOUBLE_EQ(v.toDouble(), m.value.toDouble()) << m.text;
            }
            // MoneyFieldRefusal must be empty exactly when MoneyFieldValue accepts the text.
            EXPECT_EQ(MoneyFieldRefusal(QString::fromUtf8(m.text), QStringLiteral("福利"), *dialect).isEmpty(), m.ok)
                << m.text;
        }
    }
    EXPECT_EQ(MoneyFieldRefusal(QStringLiteral("12元"), QStringLiteral("福利"), SqlDialect::sqlite()),
              QStringLiteral("福利必须填写数字！"));
    // Every cent of a large amount (its double reads ...98) where the engine
    // keeps it; past SQLite's largest figure it is refused in words.
    bool ok = false;
    const QString large = QStringLiteral("99999999999999.99");
    // The PostgreSQL path keeps all 16 significant digits, giving back the typed text unchanged.
    EXPECT_EQ(MoneyFieldValue(large, SqlDialect::postgres(), &ok).toString(), large);
    EXPECT_TRUE(ok);
    // SQLite's largest exact figure, 99999999999.9999, is below this amount, so the value is NULL
    // and ok is false.
    EXPECT_TRUE(MoneyFieldValue(large, SqlDialect::sqlite(), &ok).isNull());
    EXPECT_FALSE(ok);
    // The refusal names the field, the typed text and the limit.
    EXPECT_EQ(MoneyFieldRefusal(large, QStringLiteral("基本工资"), SqlDialect::sqlite()),
              QStringLiteral("基本工资“99999999999999.99”太大，嵌入式数据库（SQLite）能准确保存的数量、单价和金额最大为"
                             "99999999999.9999！"));
    const QDate today(2026, 3, 4);
    // No birthday gives an empty text, not 0.
    EXPECT_EQ(AgeText(QDate(), today), QString());
    EXPECT_EQ(AgeText(QDate(1990, 3, 31), today), QStringLiteral("36"));  // months count, days do not
    // One day later moves the birth into the next month, which today's month has not reached, so
    // the age is one less than the line above.
    EXPECT_EQ(AgeText(QDate(1990, 4, 1), today), QStringLiteral("35"));
}

}  // namespace
