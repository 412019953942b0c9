#include "core/Globals.h"
#include "platform/runtime/WindowRuntime.h"

#include <gtest/gtest.h>

namespace {

TEST(Globals, OneCallPutsEveryGlobalBack)
{
    gEditionMode = 1;
    gLoginOk = true;
    gCurrentUser.Employee = {QStringLiteral("1000001"), QStringLiteral("admin")};
    gCurrentUser.Rights = QStringLiteral("$1$");
    gClientConfig.Server = QStringLiteral(".");
    gFixedCols = QStringLiteral("3");
    gGridColors.FontColor = 255;
    gStartupTimerId = 4;
    AppendWorkResult(QStringLiteral("2"));
    gHomeResults = QStringList{QStringLiteral("2")};
    HandOver& handOver = Runtime::instance().handOver();
    handOver.documentKind = 7;
    handOver.queryMode = 2;
    handOver.baseDataKind = 6;
    handOver.documentNumber = QStringLiteral("CG0001");
    handOver.preloadDocuments = QStringList{QStringLiteral("XSD0001")};
    handOver.goodsId = QStringLiteral("1001");
    handOver.employeeCode = QStringLiteral("1000002");

    ResetGlobals();

    EXPECT_EQ(gEditionMode, 2);
    EXPECT_FALSE(gLoginOk);
    EXPECT_TRUE(gCurrentUser.Employee.code.isEmpty());
    EXPECT_TRUE(gCurrentUser.Rights.isEmpty());
    EXPECT_TRUE(gClientConfig.Server.isEmpty());
    EXPECT_TRUE(gFixedCols.isEmpty());
    EXPECT_EQ(gGridColors.FontColor, 0);
    EXPECT_EQ(gStartupTimerId, 0);
    EXPECT_EQ(gWorkDone, 0);
    EXPECT_TRUE(gWorkResults.isEmpty());
    EXPECT_TRUE(gHomeResults.isEmpty());
    const HandOver& after = Runtime::instance().handOver();
    EXPECT_EQ(after.documentKind, 0);
    EXPECT_EQ(after.queryMode, 0);
    EXPECT_EQ(after.baseDataKind, 0);
    EXPECT_TRUE(after.documentNumber.isEmpty());
    EXPECT_TRUE(after.preloadDocuments.isEmpty());
    EXPECT_TRUE(after.goodsId.isEmpty());
    EXPECT_TRUE(after.employeeCode.isEmpty());
}

}  // namespace
