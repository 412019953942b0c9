/*
 * Sets the program's global state and each subsystem's hand-over record to non-default values,
 * calls ResetGlobals once, and checks that every one is back at its starting value. The hand-over
 * records are reached through Runtime::instance().handOver<T>(), which returns a per-type record
 * whose changes persist between calls, so the reset has to reach those records too. The starting
 * value is not always zero: gEditionMode comes back as 2.
 */
#include "approval/ApprovalHandOver.h"
#include "assets/AssetHandOver.h"
#include "core/Globals.h"
#include "documents/DocumentHandOver.h"
#include "masterdata/MasterDataHandOver.h"
#include "platform/runtime/WindowRuntime.h"
#include "queries/QueryHandOver.h"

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
    // Within this test the work counters are set only through AppendWorkResult; both gWorkDone and
    // gWorkResults are checked after the reset.
    AppendWorkResult(QStringLiteral("2"));
    gHomeResults = QStringList{QStringLiteral("2")};
    // The hand-over values of every subsystem's windows.
    Runtime& rt = Runtime::instance();
    rt.handOver<ApprovalHandOver>().documentKind = 7;
    rt.handOver<QueryHandOver>().queryMode = 2;
    rt.handOver<MasterDataHandOver>().baseDataKind = 6;
    rt.handOver<ApprovalHandOver>().documentNumber = QStringLiteral("CG0001");
    rt.handOver<DocumentHandOver>().preloadDocuments = QStringList{QStringLiteral("XSD0001")};
    rt.handOver<MasterDataHandOver>().goodsId = QStringLiteral("1001");
    rt.handOver<MasterDataHandOver>().employeeCode = QStringLiteral("1000002");
    rt.handOver<AssetHandOver>().assetNumber = QStringLiteral("GDZC2026000001");

    ResetGlobals();

    // The reset restores 2, the starting value, rather than zeroing it.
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
    EXPECT_EQ(rt.handOver<ApprovalHandOver>().documentKind, 0);
    EXPECT_EQ(rt.handOver<QueryHandOver>().queryMode, 0);
    EXPECT_EQ(rt.handOver<MasterDataHandOver>().baseDataKind, 0);
    EXPECT_TRUE(rt.handOver<ApprovalHandOver>().documentNumber.isEmpty());
    EXPECT_TRUE(rt.handOver<DocumentHandOver>().preloadDocuments.isEmpty());
    EXPECT_TRUE(rt.handOver<MasterDataHandOver>().goodsId.isEmpty());
    EXPECT_TRUE(rt.handOver<MasterDataHandOver>().employeeCode.isEmpty());
    EXPECT_TRUE(rt.handOver<AssetHandOver>().assetNumber.isEmpty());
}

}  // namespace
