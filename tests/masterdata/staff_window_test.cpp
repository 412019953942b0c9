// The staff window: its lists and search, the edit panel's add and change
// with their refusals, the field lists, deleting accounts, and the staff and
// organisation pickers.
#include "StaffFixture.h"

#include "core/DataAccess.h"
#include "masterdata/MasterDataHandOver.h"
#include "platform/text/Md5Digest.h"

#include <QCheckBox>

namespace {

// Drives the staff window through its controls against a fixture database. Message boxes are
// recorded by the driver, which is given its answers in advance. The fixture helpers select a node
// and press add, press save, choose two rows and delete them, count staff rows, and add a trigger
// that makes one kind of statement fail for one name. The tests cover what each node and the
// search list, what the edit panel shows and stores, the refusals at add, change and delete,
// failed writes that leave panel and database as they were, and pickers that hand a chosen row or
// node to a callback and close.
class StaffWindowTest : public StaffFixture {
protected:
    // Fills the panel of a new employee under the node and saves it.
    void fillNew(StaffWindow* w, const QString& node, const QString& jobNumber, const QString& name)
    {
        // fillNew does not save. Callers queue the answer to the question asked after a successful
        // add and then call save.
        selectNode(w, node);
        toolbar(w, QStringLiteral("添加员工"));
        edit(w, "Edit_工号")->setText(jobNumber);
        edit(w, "Edit_姓名")->setText(name);
    }
    void save(StaffWindow* w) { w->control<QPushButton>(QStringLiteral("Button_保存"))->click(); }
    // Deletes 张三 and 赵六, chosen together in the list, answering yes to
    // the question: the message said after it.
    RecordedMessage deleteTwoAccounts(StaffWindow* w)
    {
        // setRow makes 张三 the current row, and the two select calls put both rows in the
        // selection, so the delete covers two accounts.
        GridObject& g = w->grid();
        g.setRow(rowOf(w, QStringLiteral("张三")));
        g.select(rowOf(w, QStringLiteral("张三")));
        g.select(rowOf(w, QStringLiteral("赵六")));
        // IDYES answers the confirmation and IDOK the message after it. messages[1] is that second
        // message; if the count is wrong, an empty RecordedMessage is returned so the caller's
        // checks fail without indexing past the end.
        driver.answerMessages({IDYES, IDOK});
        toolbar(w, QStringLiteral("删除资料"));
        EXPECT_EQ(driver.messages.size(), 2u);
        return driver.messages.size() == 2u ? driver.messages[1] : RecordedMessage();
    }
    int staffCount() { return count(QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息")); }
    // A statement on 员工信息 of that kind fails for a row named name.
    void refuseName(const char* event, const QString& name)
    {
        // The name is pasted into the trigger's condition, so it must hold no single quote.
        const QString when = QStringLiteral("NEW.名称 = '%1'").arg(name);
        // PostgreSQL needs a trigger function that raises 拒绝. SQLite raises the same text with
        // RAISE(ABORT) inside the trigger body.
        if (isPostgres()) {
            run(QStringLiteral("CREATE FUNCTION refuse_name() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$BEGIN RAISE EXCEPTION '拒绝'; END$$"));
            run(QStringLiteral("CREATE TRIGGER 拒绝 BEFORE %1 ON 员工信息 FOR EACH ROW WHEN (%2) "
                               "EXECUTE FUNCTION refuse_name()")
                    .arg(QString::fromUtf8(event), when));
        } else {
            run(QStringLiteral("CREATE TRIGGER 拒绝 BEFORE %1 ON 员工信息 WHEN %2 BEGIN SELECT RAISE(ABORT, '拒绝'); END")
                    .arg(QString::fromUtf8(event), when));
        }
    }
};

TEST_F(StaffWindowTest, ListsOfNodesDepartedStaffAndTheSearch)
{
    StaffWindow* w = openStaff();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->form()->windowTitle(), QStringLiteral("员工管理"));
    // Visible columns only; the numbers and the unit are hidden.
    QStringList visible;
    // Header texts are taken from row 0 of the grid, and hidden columns are skipped.
    for (int c = 0; c < w->grid().cols(); ++c)
        if (!w->grid().colHidden(c))
            visible << w->grid().textMatrix(0, c);
    EXPECT_EQ(visible, QString("工号|名称|性别|年龄|身份证|电话|职位").split('|'));

    const struct {
        const char* node;
        QStringList names;
    } nodes[] = {
        {"所有公司", {"仓管员", "张三", "赵六"}},  // admin, the departed and 离职 NULL left out
        {"演示公司", {"张三"}},                    // the company's own staff, not its departments'
        {"仓储部", {"仓管员"}},
        {"销售部", {}},
        {"门店", {"赵六"}},
        {"未知分类", {}},
    };
    // Selecting each node in turn reloads the list, and the names are compared in grid order.
    for (const auto& n : nodes) {
        selectNode(w, QString::fromUtf8(n.node));
        EXPECT_EQ(names(w), n.names) << n.node;
    }
    // The departed-staff button lists only 李四, who has 离职 set and appears in no node list above.
    toolbar(w, QStringLiteral("离职员工"));
    EXPECT_EQ(names(w), QStringList{QStringLiteral("李四")});

    // Two names with LIKE signs, plus 张山, whose 级别 2 keeps it out of every search result below.
    run(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 级别, 离职) VALUES ('1000007', '百分%号', 1, 0), "
                       "('1000008', '下_划', 1, 0), ('1000009', '张山', 2, 0)"));
    const struct {
        const char* typed;
        QStringList names;
    } searches[] = {
        {"", {"admin", "仓管员", "张三", "王五", "赵六", "百分%号", "下_划"}},  // admin and 离职 NULL found
        {"zs", {"张三"}},  // 张山 has 级别 2
        {"ZS", {"张三"}},
        {"张", {"张三", "赵六"}},  // initials: 张 and 赵 both give z
        {"w", {"王五"}},
        {"%", {"百分%号"}},
        {"_", {"下_划"}},
        {"',,", {}},
    };
    // The search follows the box's text-change signal, so each case only sets the text.
    QLineEdit* search = edit(w, "Edit_搜索");
    for (const auto& s : searches) {
        search->setText(QString::fromUtf8(s.typed));
        if (search->text().isEmpty())  // no change signal for an empty box: type and clear
            search->setText(QStringLiteral("x")), search->clear();
        EXPECT_EQ(names(w), s.names) << s.typed;
    }
}

TEST_F(StaffWindowTest, ClickingARowShowsTheEmployee)
{
    // One row gets a sex code, a date-time birthday, a decimal wage, a job and a phone with commas
    // and %, so each kind of field is shown.
    run(QStringLiteral("UPDATE 员工信息 SET 性别 = 1, 生日 = ?, 基本工资 = 3500.5, 职位 = '会计', 电话 = ',,%' "
                       "WHERE 编号 = '1000006'"),
        {QDateTime(QDate(1990, 5, 6), QTime())});
    StaffWindow* w = openStaff();
    clickRow(w, rowOf(w, QStringLiteral("赵六")));
    // Sex code 1 is shown as 男, the birthday as yyyy-MM-dd, 3500.5 without trailing zeros, and an
    // unset 福利 as empty.
    const struct {
        const char* edit;
        const char* text;
    } shown[] = {{"Edit_姓名", "赵六"}, {"Edit_工号", "900006"}, {"Edit_部门", "门店"},   {"Edit_性别", "男"},
                 {"Edit_生日", "1990-05-06"}, {"Edit_基本工资", "3500.5"}, {"Edit_福利", ""},
                 {"Edit_职位", "会计"}, {"Edit_电话", ",,%"}};
    for (const auto& s : shown)
        EXPECT_EQ(edit(w, s.edit)->text(), QString::fromUtf8(s.text)) << s.edit;
    EXPECT_TRUE(w->control<QCheckBox>(QStringLiteral("Chk_允许登录"))->isChecked());
    // Once a row is chosen the button reads 修改, so pressing it changes that row instead of adding
    // one.
    EXPECT_EQ(w->control<QPushButton>(QStringLiteral("Button_保存"))->text(), QStringLiteral("修改"));

    // The header row is no employee.
    gridtest::click(w->grid().widget()->horizontalHeader()->viewport(), QPoint(5, 5));
    // A click on the header leaves the panel on the last employee chosen.
    EXPECT_EQ(edit(w, "Edit_姓名")->text(), QStringLiteral("赵六"));
}

TEST_F(StaffWindowTest, NewEmployeeTakesTheUnitTheCompanyAndTheDefaultPassword)
{
    StaffWindow* w = openStaff();
    // The login checkbox's label must not show the default password.
    EXPECT_FALSE(w->control<QCheckBox>(QStringLiteral("Chk_允许登录"))->text().contains(QStringLiteral("527")));
    // The name holds a quote, commas, % and _, and the phone holds two quotes, so both must be
    // bound and stored exactly as typed.
    fillNew(w, QStringLiteral("门店"), QStringLiteral("200001"), QStringLiteral("O'Brien ,,%_"));
    EXPECT_EQ(edit(w, "Edit_部门")->text(), QStringLiteral("门店"));
    edit(w, "Edit_电话")->setText(QStringLiteral("''"));
    // Spaces around the wage are accepted and dropped.
    edit(w, "Edit_基本工资")->setText(QStringLiteral(" 3500.5 "));
    // IDNO declines the offer to assign rights now, so the save asks exactly one question.
    driver.answerMessages({IDNO});
    save(w);
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text, QStringLiteral("添加完毕,新增账号没有权限将不能操作软件,是否立即分配权限？"));
    EXPECT_EQ(driver.messages[0].title, QStringLiteral("提示"));

    RecordsetObject rs;
    rs.setActiveConnection(db);
    ASSERT_TRUE(rs.open(QStringLiteral("SELECT 编号, 上级, 部门, 店面编号, 级别, 密码, 允许登录, 电话, 基本工资, 福利, 职位, "
                                       "性别, 生日 FROM 员工信息 WHERE 名称 = ?"),
                        {QStringLiteral("O'Brien ,,%_")}));
    ASSERT_TRUE(rs.hasRow());
    // The code is generated: 7 characters starting with 1, like 1000003.
    EXPECT_TRUE(rs.text(QStringLiteral("编号")).startsWith(QLatin1Char('1')));
    EXPECT_EQ(rs.text(QStringLiteral("编号")).size(), 7);
    // 上级 and 部门 are both the chosen department 门店 (30003).
    EXPECT_EQ(rs.text(QStringLiteral("上级")), QStringLiteral("30003"));
    EXPECT_EQ(rs.text(QStringLiteral("部门")), QStringLiteral("30003"));
    EXPECT_EQ(rs.text(QStringLiteral("店面编号")), QStringLiteral("20002"));  // the company of 门店
    EXPECT_EQ(rs.text(QStringLiteral("级别")), QStringLiteral("1"));
    EXPECT_EQ(rs.text(QStringLiteral("密码")), PasswordDigest(QStringLiteral("527")));
    // A new account starts with 允许登录 0, and its password is stored as the digest of the default.
    EXPECT_EQ(rs.text(QStringLiteral("允许登录")), QStringLiteral("0"));
    EXPECT_EQ(rs.text(QStringLiteral("电话")), QStringLiteral("''"));
    EXPECT_DOUBLE_EQ(rs.value(QStringLiteral("基本工资")).toDouble(), 3500.5);
    // Empty panel fields are stored as NULL, not as empty text.
    for (const char* empty : {"福利", "职位", "性别", "生日"})
        EXPECT_TRUE(rs.value(QString::fromUtf8(empty)).isNull()) << empty;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 = ?"),
                    {QStringLiteral("添加了新账号:O'Brien ,,%_")}),
              1);
    // The new row is added at the end of the grid; column 2 holds the name and column 9 the unit.
    const int row = w->grid().rows() - 1;
    EXPECT_EQ(w->grid().textMatrix(row, 2), QStringLiteral("O'Brien ,,%_"));
    EXPECT_EQ(w->grid().textMatrix(row, 9), QStringLiteral("门店"));
    // The new employee is now the selected one: saving again changes him.
    EXPECT_EQ(w->control<QPushButton>(QStringLiteral("Button_保存"))->text(), QStringLiteral("修改"));
}

TEST_F(StaffWindowTest, NewAccountPasswordIsASetting)
{
    // The new-account password is read from the environment, and the variable is removed after the
    // save so later tests get the default.
    qputenv("WAREBOOK_NEW_ACCOUNT_PASSWORD", "s3cret");
    StaffWindow* w = openStaff();
    fillNew(w, QStringLiteral("演示公司"), QStringLiteral("200002"), QStringLiteral("钱七"));
    driver.answerMessages({IDNO});
    save(w);
    qunsetenv("WAREBOOK_NEW_ACCOUNT_PASSWORD");
    EXPECT_EQ(scalar(QStringLiteral("SELECT 密码 FROM 员工信息 WHERE 名称 = '钱七'")), PasswordDigest(QStringLiteral("s3cret")));
    // 演示公司 is itself a company, so 店面编号 is that company's own code, 20001.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 店面编号 FROM 员工信息 WHERE 名称 = '钱七'")), QStringLiteral("20001"));
}

TEST_F(StaffWindowTest, NewEmployeeRefusals)
{
    // One refusal per case: no real unit, a blank name, no staff number, a taken name (even a
    // departed one's), a taken staff number, a wage that is no number, and a department with no
    // company.
    const struct {
        const char* node;
        const char* jobNumber;
        const char* name;
        const char* wage;
        const char* message;
    } cases[] = {
        {"所有公司", "200001", "钱七", "", "请先选择员工所在的门店或部门！"},
        {"门店", "200001", "  ", "", "请认真填写员工信息！"},
        {"门店", "", "钱七", "", "请认真填写员工信息！"},
        {"门店", "200001", "李四", "", "员工或工号已经存在，请不要重复添加。"},  // departed staff count
        {"门店", "900006", "钱七", "", "员工或工号已经存在，请不要重复添加。"},
        {"门店", "200001", "钱七", "12元", "基本工资必须填写数字！"},
        // A department whose company is missing gives no company to store.
        {"外包", "200001", "钱七", "", "该部门不属于任何公司（未知分类），请选择一个真实的公司或部门！"},
    };
    StaffWindow* w = openStaff();
    const int before = staffCount();
    for (const auto& c : cases) {
        selectNode(w, QString::fromUtf8(c.node));
        w->control<QPushButton>(QStringLiteral("Button_新增"))->click();
        edit(w, "Edit_工号")->setText(QString::fromUtf8(c.jobNumber));
        edit(w, "Edit_姓名")->setText(QString::fromUtf8(c.name));
        edit(w, "Edit_基本工资")->setText(QString::fromUtf8(c.wage));
        // Cleared for each case, so only the message of this save is compared.
        driver.messages.clear();
        driver.answerMessages({IDOK});
        save(w);
        EXPECT_EQ(driver.messageTexts(), QStringList{QString::fromUtf8(c.message)}) << c.name;
        // No refused save may add a row.
        EXPECT_EQ(staffCount(), before) << c.name;
    }
}

TEST_F(StaffWindowTest, FailedInsertStaysANewEmployee)
{
    refuseName("INSERT", QStringLiteral("钱七"));
    StaffWindow* w = openStaff();
    fillNew(w, QStringLiteral("门店"), QStringLiteral("200001"), QStringLiteral("钱七"));
    driver.answerMessages({IDOK});
    save(w);
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_TRUE(driver.messages[0].text.startsWith(QStringLiteral("员工添加失败！"))) << driver.messages[0].text.toStdString();
    // A failed insert is shown with the warning icon.
    EXPECT_EQ(driver.messages[0].style, MB_ICONWARNING);
    // The button still reads 保存, so the panel stays a new employee after the failure.
    EXPECT_EQ(w->control<QPushButton>(QStringLiteral("Button_保存"))->text(), QStringLiteral("保存"));
    // No log line is written for an add that failed.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 LIKE '添加了新账号%'")), 0);

    // The next press adds again (never "changes" a row that is not there).
    edit(w, "Edit_姓名")->setText(QStringLiteral("钱八"));
    // 钱八 is outside the trigger's condition, so this add goes through and asks the rights
    // question.
    driver.messages.clear();
    driver.answerMessages({IDNO});
    save(w);
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("添加完毕,新增账号没有权限将不能操作软件,是否立即分配权限？")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息 WHERE 名称 = '钱八'")), 1);
}

TEST_F(StaffWindowTest, ChangingAnEmployee)
{
    StaffWindow* w = openStaff();
    // 张三 is 1000003, staff number 900003, attached directly to company 20001.
    clickRow(w, rowOf(w, QStringLiteral("张三")));

    // Names are login names: another employee's name is refused.
    edit(w, "Edit_姓名")->setText(QStringLiteral("李四"));
    driver.answerMessages({IDOK});
    save(w);
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("员工“李四”已经存在，请不要使用重复的员工姓名。")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 FROM 员工信息 WHERE 编号 = '1000003'")), QStringLiteral("张三"));

    // So is another employee's staff number, as when one is added.
    edit(w, "Edit_姓名")->setText(QStringLiteral("张三"));
    // 900006 is 赵六's staff number.
    edit(w, "Edit_工号")->setText(QStringLiteral("900006"));
    driver.messages.clear();
    driver.answerMessages({IDOK});
    save(w);
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("工号“900006”已经存在，请不要使用重复的工号。")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT 工号 FROM 员工信息 WHERE 编号 = '1000003'")), QStringLiteral("900003"));

    // The staff number 900006 from above is still in the box, yet 福利 is refused first, so the
    // money check comes before the staff-number check.
    edit(w, "Edit_姓名")->setText(QStringLiteral("张三丰"));
    edit(w, "Edit_电话")->setText(QStringLiteral("',,%_"));
    edit(w, "Edit_福利")->setText(QStringLiteral("abc"));
    driver.messages.clear();
    driver.answerMessages({IDOK});
    save(w);
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("福利必须填写数字！")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 FROM 员工信息 WHERE 编号 = '1000003'")), QStringLiteral("张三"));

    edit(w, "Edit_福利")->clear();
    // His own staff number is restored and 福利 cleared, so this save passes every check.
    edit(w, "Edit_工号")->setText(QStringLiteral("900003"));
    driver.messages.clear();
    driver.answerMessages({IDOK});
    save(w);
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("员工信息修改完毕！")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT 名称 FROM 员工信息 WHERE 编号 = '1000003'")), QStringLiteral("张三丰"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT 电话 FROM 员工信息 WHERE 编号 = '1000003'")), QStringLiteral("',,%_"));
    // The cleared 福利 is stored as NULL, and unit and company both stay 20001.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息 WHERE 编号 = '1000003' AND 福利 IS NULL "
                                   "AND 店面编号 = '20001' AND 上级 = '20001'")),
              1);
    // Column 6 of the grid is the phone.
    EXPECT_EQ(w->grid().textMatrix(rowOf(w, QStringLiteral("张三丰")), 6), QStringLiteral("',,%_"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 = '修改了账号信息:张三丰'")), 1);

    // Departed: the row leaves the list.
    w->control<QCheckBox>(QStringLiteral("Chk_离职"))->setChecked(true);
    driver.messages.clear();
    driver.answerMessages({IDOK});
    save(w);
    // rowOf gives -1 when the name is no longer listed.
    EXPECT_EQ(rowOf(w, QStringLiteral("张三丰")), -1);

    // Someone else deleted him: the change is not reported as done.
    run(QStringLiteral("DELETE FROM 员工信息 WHERE 编号 = '1000003'"));
    driver.messages.clear();
    driver.answerMessages({IDOK});
    save(w);
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("该员工已不存在。")});
}

// A wage is read as typed, one way: the box says when it is left what the
// save refuses, in the same words; what is stored, at the four places the
// column keeps, is what the panel shows again.
TEST_F(StaffWindowTest, ATypedWageIsReadOneWayWhenItsBoxIsLeftAndAtTheSave)
{
    const QString largest = largestFigure();
    const QString past = pastTheLargest();
    const QString noNumber = QStringLiteral("基本工资必须填写数字！");
    // 0.12345 rounds to 0.1235, the four places the column keeps. Full-width digits, ideographic
    // spaces and the minus sign read as ASCII. The largest figure is kept digit for digit, and the
    // figure past it is refused in words.
    const struct {
        QString typed;
        QString refusal;  // "" when stored
        QString stored;   // 基本工资 stored and shown again
    } cases[] = {
        {QStringLiteral("inf"), noNumber, QString()},
        {QStringLiteral("１２ａ"), noNumber, QString()},
        {QStringLiteral("１２"), QString(), QStringLiteral("12")},
        {QStringLiteral("12abc"), noNumber, QString()},
        {QStringLiteral("　12　"), QString(), QStringLiteral("12")},
        {QStringLiteral("−5"), QString(), QStringLiteral("-5")},
        {QStringLiteral("0.12345"), QString(), QStringLiteral("0.1235")},
        {largest, QString(), largest},
        {past, tooLarge(QStringLiteral("基本工资"), past), QString()},
    };
    StaffWindow* w = openStaff();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The wage is reset to NULL each time, so a refused save shows as NULL and not as the
        // previous case's value.
        run(QStringLiteral("UPDATE 员工信息 SET 基本工资 = NULL WHERE 编号 = '1000003'"));
        clickRow(w, rowOf(w, QStringLiteral("张三")));
        // Types the text and leaves the box, then checks that the box says the same refusal the
        // save must give.
        expectSaidWhenLeft(w, "Edit_基本工资", c.typed, c.refusal);
        driver.answerMessages({IDOK});
        save(w);
        EXPECT_EQ(driver.messageTexts(), QStringList{c.refusal.isEmpty() ? QStringLiteral("员工信息修改完毕！") : c.refusal});
        RecordsetObject rs;
        rs.setActiveConnection(db);
        ASSERT_TRUE(rs.open(QStringLiteral("SELECT 基本工资 FROM 员工信息 WHERE 编号 = '1000003'")));
        // Read as a Decimal, not a double, so the largest figure's last digits are compared
        // exactly.
        const std::optional<Decimal> wage = rs.decimal(0);
        EXPECT_EQ(wage ? wage->toText() : QString(), c.stored);
        // Choosing the row again reloads the panel from the database, so the box shows what was
        // stored.
        clickRow(w, rowOf(w, QStringLiteral("张三")));
        EXPECT_EQ(edit(w, "Edit_基本工资")->text(), c.stored);
    }
}

TEST_F(StaffWindowTest, UnitListKeepsTheUnitWhenNothingIsChosen)
{
    StaffWindow* w = openStaff();
    clickRow(w, rowOf(w, QStringLiteral("张三")));  // attached to a company, which the list does not hold
    QLineEdit* unit = edit(w, "Edit_部门");
    auto* list = w->control<QComboBox>(QStringLiteral("组合框1"));
    // Pressing the unit box swaps it for the list. Nothing is current there, because his company
    // is not a list item.
    press(unit);
    EXPECT_TRUE(list->isVisibleTo(w->form()));
    EXPECT_FALSE(unit->isVisibleTo(w->form()));
    EXPECT_EQ(list->currentIndex(), -1);
    // Leaving the list without a choice brings back the box with its old text, and the save keeps
    // 上级 20001.
    loseFocus(list);
    EXPECT_TRUE(unit->isVisibleTo(w->form()));
    EXPECT_EQ(unit->text(), QStringLiteral("演示公司"));
    driver.answerMessages({IDOK});
    save(w);
    EXPECT_EQ(scalar(QStringLiteral("SELECT 上级 FROM 员工信息 WHERE 编号 = '1000003'")), QStringLiteral("20001"));

    // Choosing a department of another company moves him; his company stays.
    press(unit);
    const int index = list->findText(QStringLiteral("销售部"));
    ASSERT_GE(index, 0);
    list->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, so the test emits it as a user's choice would.
    emit list->activated(index);
    EXPECT_EQ(unit->text(), QStringLiteral("销售部"));
    driver.answerMessages({IDOK});
    save(w);
    // The concatenation compares both values at once: 上级 is 30002, the code of 销售部.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 上级 || '/' || 店面编号 FROM 员工信息 WHERE 编号 = '1000003'")),
              QStringLiteral("30002/20001"));
}

TEST_F(StaffWindowTest, BirthdayOfTodayIsLeftEmpty)
{
    // The driver's clock fixes today, so the box's starting date and the check for today do not
    // depend on the real date.
    driver.setNow(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
    StaffWindow* w = openStaff();
    QLineEdit* birthday = edit(w, "Edit_生日");
    auto* box = w->control<QDateEdit>(QStringLiteral("日期框1"));
    press(birthday);
    EXPECT_EQ(box->date(), QDate(2026, 3, 4));  // an empty field starts at today
    box->setDate(QDate(1990, 5, 6));
    loseFocus(box);
    EXPECT_EQ(birthday->text(), QStringLiteral("1990-05-06"));
    press(birthday);
    EXPECT_EQ(box->date(), QDate(1990, 5, 6));
    // Choosing today's date in the box leaves the field empty, as if no birthday had been given.
    box->setDate(QDate(2026, 3, 4));
    loseFocus(box);
    EXPECT_EQ(birthday->text(), QString());

    auto* sex = w->control<QComboBox>(QStringLiteral("组合框3"));
    press(edit(w, "Edit_性别"));
    // Choosing index 1 of the sex list shows 女 in the box.
    sex->setCurrentIndex(1);
    emit sex->activated(1);
    EXPECT_EQ(edit(w, "Edit_性别")->text(), QStringLiteral("女"));
}

TEST_F(StaffWindowTest, RightsButtonHandsTheSelectedEmployeeOver)
{
    StaffWindow* w = openStaff();
    w->control<QPushButton>(QStringLiteral("Button_权限设置"))->click();  // nobody selected: nothing
    clickRow(w, rowOf(w, QStringLiteral("赵六")));
    MasterDataHandOver seen;
    // onModal catches the rights window, reads the hand-over it was given and closes it, so the
    // modal call returns.
    driver.onModal(QStringLiteral("UserRightsWindow"), [&](WindowBase* rights) {
        seen = rights->handOver<MasterDataHandOver>();
        rights->close();
    });
    w->control<QPushButton>(QStringLiteral("Button_权限设置"))->click();
    // Only one rights window was opened, so the first click, with nobody selected, opened none.
    EXPECT_EQ(driver.modalsOpened, QStringList{QStringLiteral("UserRightsWindow")});
    EXPECT_EQ(seen.employeeCode, QStringLiteral("1000006"));
    EXPECT_EQ(seen.employeeName, QStringLiteral("赵六"));
}

TEST_F(StaffWindowTest, DeletingAccounts)
{
    // Each of the two accounts to be deleted gets one grant row, so the test can see the grants go
    // with them.
    run(QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000006')"));
    run(QStringLiteral("INSERT INTO 资产查看权限 (部门编号, 员工编号) VALUES ('20001', '1000003')"));
    StaffWindow* w = openStaff();
    GridObject& g = w->grid();

    driver.answerMessages({IDOK});
    toolbar(w, QStringLiteral("删除资料"));
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("请先选择员工！")});

    g.setRow(rowOf(w, QStringLiteral("张三")));
    g.select(rowOf(w, QStringLiteral("张三")));
    g.select(rowOf(w, QStringLiteral("赵六")));
    driver.messages.clear();
    // IDNO keeps all 6 staff rows.
    driver.answerMessages({IDNO});
    toolbar(w, QStringLiteral("删除资料"));
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("是否删除选中的2个账号信息？")});
    EXPECT_EQ(staffCount(), 6);

    driver.messages.clear();
    driver.answerMessages({IDYES});
    toolbar(w, QStringLiteral("删除资料"));
    // After the delete only 仓管员 is left in the list.
    EXPECT_EQ(names(w), QStringList{QStringLiteral("仓管员")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息 WHERE 编号 IN ('1000003', '1000006')")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 仓库查看权限 WHERE 员工编号 = '1000006'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 资产查看权限 WHERE 员工编号 = '1000003'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 IN ('删除了账号:张三', '删除了账号:赵六')")),
              2);
}

TEST_F(StaffWindowTest, DeletingRefusals)
{
    StaffWindow* w = openStaff();
    GridObject& g = w->grid();
    // The signed-in account.
    edit(w, "Edit_搜索")->setText(QStringLiteral("a"));
    ASSERT_EQ(names(w), QStringList{QStringLiteral("admin")});
    g.setRow(1);
    g.select(1);
    driver.answerMessages({IDOK});
    toolbar(w, QStringLiteral("删除资料"));
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("不能删除当前登录的账号“admin”！")});

    // Without the right to change staff.
    run(QStringLiteral("UPDATE 员工信息 SET 权限 = '$40$' WHERE 名称 = 'admin'"));
    driver.messages.clear();
    driver.answerMessages({IDOK});
    toolbar(w, QStringLiteral("删除资料"));
    EXPECT_EQ(driver.messageTexts(), QStringList{kNoPermissionMessage});
    EXPECT_EQ(staffCount(), 6);
}

TEST_F(StaffWindowTest, FailedDeleteKeepsEveryRowAndLogsNothing)
{
    run(QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000006')"));
    // A trigger makes every delete from 仓库查看权限 fail. The grant row of 赵六 makes the two-account
    // delete reach it, and the test expects every staff row kept and no log line written.
    if (isPostgres()) {
        run(QStringLiteral("CREATE FUNCTION refuse_delete() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$BEGIN RAISE EXCEPTION '拒绝删除'; END$$"));
        run(QStringLiteral("CREATE TRIGGER 拒绝 BEFORE DELETE ON 仓库查看权限 FOR EACH ROW EXECUTE FUNCTION refuse_delete()"));
    } else {
        run(QStringLiteral("CREATE TRIGGER 拒绝 BEFORE DELETE ON 仓库查看权限 BEGIN SELECT RAISE(ABORT, '拒绝删除'); END"));
    }
    StaffWindow* w = openStaff();
    const RecordedMessage said = deleteTwoAccounts(w);
    EXPECT_TRUE(said.text.startsWith(QStringLiteral("账号删除失败！"))) << said.text.toStdString();
    // The failure message carries the trigger's own text after its opening words.
    EXPECT_TRUE(said.text.contains(QStringLiteral("拒绝删除")));
    EXPECT_EQ(names(w), (QStringList{QStringLiteral("仓管员"), QStringLiteral("张三"), QStringLiteral("赵六")}));
    EXPECT_EQ(staffCount(), 6);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 LIKE '删除了账号%'")), 0);
}

// Another desk deleted one of the accounts after the list was read: the
// other goes with its grants and its log line, the one gone is named
// (information icon), and both rows leave the list.
TEST_F(StaffWindowTest, AnAccountDeletedMeanwhileIsNamedAndTheOthersGo)
{
    // Only 张三 gets a grant row here, to check it goes with him.
    run(QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000003')"));
    StaffWindow* w = openStaff();
    {
        // The second connection is closed at the end of this block, before the window acts.
        ConnectionObject other = openSecondConnection();
        ASSERT_TRUE(other.execute(QStringLiteral("DELETE FROM 员工信息 WHERE 名称 = '赵六'")))
            << other.firstErrorText().toStdString();
    }
    // The list was read before the other desk's delete, so 赵六 can still be chosen.
    const RecordedMessage said = deleteTwoAccounts(w);
    EXPECT_EQ(said.text, QStringLiteral("员工“赵六”已不存在。"));
    // The account already gone is reported with the information icon, not as a failure.
    EXPECT_EQ(said.style, MB_ICONINFORMATION);
    EXPECT_EQ(names(w), QStringList{QStringLiteral("仓管员")});
    // 6 rows less 赵六, deleted by the other desk, and 张三, deleted here, leaves 4.
    EXPECT_EQ(staffCount(), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 员工信息 WHERE 名称 = '张三'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 仓库查看权限 WHERE 员工编号 = '1000003'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 = '删除了账号:张三'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM 系统日志 WHERE 操作事件 LIKE '删除了账号%'")), 1);
    // gConnection is the connection the window uses; no transaction may be left open on it.
    EXPECT_FALSE(gConnection.inTransaction());
}

// ---------------------------------------------------------------- pickers

TEST_F(StaffWindowTest, StaffPickerHandsTheRowAndCloses)
{
    StaffWindow* opener = openStaff();
    QList<QStringList> picked;
    // Given a callback, openStaffPicker opens a second window that picks, separate from the
    // opener.
    StaffWindow* picker =
        openStaffPicker(StaffPickEmployee, [&](const QStringList& texts) { picked << texts; }, opener);
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(picker, opener);

    // The picker took the routine: a plain window beside it does not pick,
    // and it opens and closes without touching the picker.
    StaffWindow* plain = openStaff();
    // Double-clicking a row in a plain window picks nothing and leaves it open.
    doubleClickRow(plain, rowOf(plain, QStringLiteral("赵六")));
    EXPECT_FALSE(plain->isClosed());
    plain->close();

    // A double-click on the header hands nothing and keeps the picker open.
    gridtest::doubleClick(picker->grid().widget()->horizontalHeader()->viewport(), QPoint(5, 5));
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_FALSE(picker->isClosed());

    doubleClickRow(picker, rowOf(picker, QStringLiteral("赵六")));
    // The handed texts are the code, the name, the unit's code and the unit's name.
    EXPECT_EQ(picked, (QList<QStringList>{{QStringLiteral("1000006"), QStringLiteral("赵六"), QStringLiteral("30003"),
                                           QStringLiteral("门店")}}));
    EXPECT_TRUE(picker->isClosed());

    // A company as the unit.
    picker = openStaffPicker(StaffPickEmployee, [&](const QStringList& texts) { picked << texts; }, opener);
    ASSERT_NE(picker, nullptr);
    doubleClickRow(picker, rowOf(picker, QStringLiteral("张三")));
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[1], (QStringList{QStringLiteral("1000003"), QStringLiteral("张三"), QStringLiteral("20001"),
                                      QStringLiteral("演示公司")}));
}

TEST_F(StaffWindowTest, PickerNeverCallsAClosedOpener)
{
    StaffWindow* opener = openStaff();
    int calls = 0;
    StaffWindow* picker = openStaffPicker(StaffPickEmployee, [&](const QStringList&) { ++calls; }, opener);
    ASSERT_NE(picker, nullptr);
    // With the opener closed, the picked row reaches no callback.
    opener->close();
    doubleClickRow(picker, rowOf(picker, QStringLiteral("张三")));
    EXPECT_EQ(calls, 0);
}

TEST_F(StaffWindowTest, OrganisationPickerHandsTheNode)
{
    StaffWindow* opener = openStaff();
    QList<QStringList> picked;
    StaffWindow* picker =
        openStaffPicker(StaffPickOrganisation, [&](const QStringList& texts) { picked << texts; }, opener);
    ASSERT_NE(picker, nullptr);
    // 所有公司 and 未知分类 are no real unit, so double-clicking them hands nothing and the picker stays
    // open.
    for (const char* none : {"所有公司", "未知分类"}) {
        doubleClickNode(picker, QString::fromUtf8(none));
        EXPECT_TRUE(picked.isEmpty()) << none;
        EXPECT_FALSE(picker->isClosed()) << none;
    }
    doubleClickNode(picker, QStringLiteral("门店"));
    // The organisation picker hands the node's code and name, then closes.
    EXPECT_EQ(picked, (QList<QStringList>{{QStringLiteral("30003"), QStringLiteral("门店")}}));
    EXPECT_TRUE(picker->isClosed());

    // Without a routine the tree only lists.
    StaffWindow* plain = openStaff();
    // Double-clicking a node in a plain window keeps it open and adds nothing to picked.
    doubleClickNode(plain, QStringLiteral("分公司"));
    EXPECT_FALSE(plain->isClosed());
    EXPECT_EQ(picked.size(), 1);
}

TEST_F(StaffWindowTest, EachPickerKindAnswersOnlyItsOwnGesture)
{
    // A staff picker ignores the tree; an organisation picker ignores the list.
    for (StaffPickerMode mode : {StaffPickEmployee, StaffPickOrganisation}) {
        int calls = 0;
        // Opened with no opener window, each picker still gets its callback.
        StaffWindow* picker = openStaffPicker(mode, [&](const QStringList&) { ++calls; }, nullptr);
        ASSERT_NE(picker, nullptr);
        if (mode == StaffPickEmployee)
            doubleClickNode(picker, QStringLiteral("门店"));
        else
            doubleClickRow(picker, rowOf(picker, QStringLiteral("张三")));
        // Streaming mode shows which kind of picker failed.
        EXPECT_EQ(calls, 0) << mode;
        EXPECT_FALSE(picker->isClosed()) << mode;
        picker->close();
    }
}

}  // namespace
