// The staff and organisation SQL below the windows: the database's f_GetPy
// against the program's initials routine, the delete checks of a
// department, and the panel's number and age texts.
#include "support/TestDatabase.h"

#include "core/Pinyin.h"
#include "core/TextHelpers.h"
#include "masterdata/OrganisationData.h"
#include "masterdata/StaffData.h"
#include "support/QtPrinters.h"

#include <ostream>

namespace {

class StaffDataTest : public TestDatabase {
protected:
    QVariant databaseInitials(const QVariant& name)
    {
        RecordsetObject rs;
        rs.setActiveConnection(db);
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT f_GetPy(?) AS py"), {name})) << db.firstErrorText().toStdString();
        return rs.hasRow() ? rs.value(0) : QVariant(QStringLiteral("<no row>"));
    }
};

TEST_F(StaffDataTest, DatabaseInitialsAreTheProgramsOwn)
{
    const char* names[] = {"张三", "  长城 ", "中国 ABC1", "爱心", "ＡＢＣ　１２", "鑫淼", "O'Brien ,,%_", "", "   ",
                           "重庆\t", "€¥£"};
    for (const char* n : names) {
        const QString name = QString::fromUtf8(n);
        EXPECT_EQ(databaseInitials(name).toString(), PinyinInitials(name)) << n;
    }
    // Every 7th character of the basic plane, in one text.
    QString sweep;
    for (char32_t u = 0x21; u <= 0xFFFF; u += 7)
        if (u < 0xD800 || u > 0xDFFF)
            sweep += QChar{char16_t(u)};
    EXPECT_EQ(databaseInitials(sweep).toString(), PinyinInitials(sweep));
    EXPECT_TRUE(databaseInitials(QVariant(QMetaType(QMetaType::QString))).isNull());
}

TEST_F(StaffDataTest, SearchFindsTypedSignsAsTyped)
{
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
    run(QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('31', '甲', '21'), ('32', '乙', '31'), "
                       "('33', '丙', '21')"));
    run(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 上级, 离职) VALUES ('1', '张三', '33', 1)"));
    const struct {
        const char* code;
        bool stored;
        const char* message;
    } deletes[] = {
        {"31", false, "该分类下仍有下级部门不允许删除！请重新选择。"},
        {"33", false, "该分类下仍有员人不允许删除！请重新选择。"},
        {"39", false, "分类删除失败，请重试。\r\n该部门已不存在。"},
        {"32", true, "分类删除成功。"},
        {"31", true, "分类删除成功。"},
    };
    for (const auto& d : deletes) {
        const WriteResult result = DeleteDepartment(db, QString::fromUtf8(d.code), QStringLiteral("部门"));
        EXPECT_EQ(result.stored, d.stored) << d.code;
        EXPECT_EQ(result.message, QString::fromUtf8(d.message)) << d.code;
    }
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(StaffDataTest, ChangingAnEmployeeThatIsGoneIsNoSuccess)
{
    EmployeeRecord e;
    e.code = QStringLiteral("1000099");
    e.name = QStringLiteral("无人");
    const WriteResult result = UpdateEmployee(db, e);
    EXPECT_FALSE(result.stored);
    EXPECT_EQ(result.message, QStringLiteral("员工信息修改失败！\r\n该员工已不存在。"));
    EXPECT_FALSE(db.inTransaction());
}

TEST(StaffPanelTexts, MoneyFieldsAndAge)
{
    const struct {
        const char* text;
        bool ok;
        QVariant value;
    } money[] = {{"", true, QVariant()},       {"  ", true, QVariant()}, {" 12.5 ", true, 12.5},
                 {"-3", true, -3.0},           {"1e3", true, 1000.0},    {"12元", false, QVariant()},
                 {"1,,2", false, QVariant()},  {"inf", false, QVariant()}, {"'", false, QVariant()}};
    for (const auto& m : money) {
        bool ok = !m.ok;
        const QVariant v = MoneyFieldValue(QString::fromUtf8(m.text), &ok);
        EXPECT_EQ(ok, m.ok) << m.text;
        EXPECT_EQ(v.isNull(), m.value.isNull()) << m.text;
        if (!m.value.isNull()) {
            EXPECT_DOUBLE_EQ(v.toDouble(), m.value.toDouble()) << m.text;
        }
    }
    const QDate today(2026, 3, 4);
    EXPECT_EQ(AgeText(QDate(), today), QString());
    EXPECT_EQ(AgeText(QDate(1990, 3, 31), today), QStringLiteral("36"));  // months count, days do not
    EXPECT_EQ(AgeText(QDate(1990, 4, 1), today), QStringLiteral("35"));
}

}  // namespace
