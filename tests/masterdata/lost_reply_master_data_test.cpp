// Staff, organisation and rights writes whose COMMIT reply is lost while the
// server cannot be asked what became of it, on PostgreSQL through the fault
// proxy: the message says the outcome is unknown and names the record to
// check, never "not saved" for work that the server has in fact stored.
#include "masterdata/MasterDataTest.h"
#include "support/FaultProxyTesting.h"

#include "core/WriteResult.h"
#include "masterdata/OrganisationData.h"
#include "masterdata/StaffData.h"
#include "system/RightsData.h"

#include <functional>

namespace {

using Fault = PgFaultProxy::CommitFault;

class LostReplyMasterData : public ThroughFaultProxy<MasterDataTest> {};

TEST_F(LostReplyMasterData, AnOutcomeTheServerCannotTellNamesTheRecord)
{
    run(QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('39901', '待删部门', '20001')"));
    const Lookup<EmployeeRecord> loaded = LoadEmployee(db, QStringLiteral("1000002"));
    ASSERT_TRUE(loaded.isFound()) << loaded.words().toStdString();
    EmployeeRecord keeper = loaded.value();
    keeper.phone = QStringLiteral("13800000000");
    UserRightsChange rights;
    rights.permissionText = QStringLiteral("1$50");

    const struct {
        const char* what;
        std::function<WriteResult(ConnectionObject&)> write;
        const char* toCheck;
        const char* stored;  // counts 1 once the server has the work
    } cases[] = {
        {"staff save", [&](ConnectionObject& c) { return WriteResult(UpdateEmployee(c, keeper)); }, "仓管员",
         "SELECT COUNT(*) FROM 员工信息 WHERE 编号 = '1000002' AND 电话 = '13800000000'"},
        {"company added", [](ConnectionObject& c) { return WriteResult(AddCompany(c, QStringLiteral("北方公司"))); },
         "北方公司", "SELECT COUNT(*) FROM 公司信息 WHERE 名称 = '北方公司'"},
        {"department renamed",
         [](ConnectionObject& c) { return RenameDepartment(c, QStringLiteral("30001"), QStringLiteral("库房部")); },
         "库房部", "SELECT COUNT(*) FROM 部门信息 WHERE 编号 = '30001' AND 名称 = '库房部'"},
        {"department deleted",
         [](ConnectionObject& c) { return DeleteDepartment(c, QStringLiteral("39901"), QStringLiteral("待删部门")); },
         "待删部门", "SELECT 1 - COUNT(*) FROM 部门信息 WHERE 编号 = '39901'"},
        {"rights", [&](ConnectionObject& c) { return WriteUserRights(c, keeper.code, keeper.name, rights); }, "仓管员",
         "SELECT COUNT(*) FROM 员工信息 WHERE 编号 = '1000002' AND 权限 = '1$50'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        proxy().setRefusingSessions(true);
        proxy().failNextCommit(Fault::DropAfterCommit);
        const WriteResult result = c.write(gConnection);
        // The server reachable again: the desk takes a new session before
        // the next case refuses new ones.
        proxy().setRefusingSessions(false);
        proxy().endSessions();
        EXPECT_TRUE(gConnection.execute(QStringLiteral("SELECT 1"))) << gConnection.firstErrorText().toStdString();
        EXPECT_FALSE(result.stored);
        EXPECT_TRUE(result.message.startsWith(OutcomeUnknownMessage(RecordToCheck(QString::fromUtf8(c.toCheck)))))
            << result.message.toStdString();
        EXPECT_FALSE(gConnection.inTransaction());
        EXPECT_EQ(count(QString::fromUtf8(c.stored)), 1);
    }
    EXPECT_EQ(proxy().faultsDone(), int(std::size(cases)));
}

}  // namespace
