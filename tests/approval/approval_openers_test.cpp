// Opening a stored document in the review window of its kind: the window
// chosen by the kind text, the number handed over, an open review window
// kept on its document, the stocktake printed instead, and what the to-do
// list leaves alone.
#include "approval/ApprovalHandOver.h"
#include "support/ProgramFixture.h"
#include "support/TestDriver.h"

#include "approval/ReviewOpeners.h"
#include "core/Globals.h"
#include "platform/report/Report.h"

#include <QWidget>

namespace {

// Each kind text is paired with the window it must open. The texts 4 and 6 have no review window;
// 6 is printed as the stocktake report instead.
const char* const kKinds[][2] = {
    {"1", "OtherReceiptReviewWindow"},       {"2", "OtherIssueReviewWindow"},
    {"3", "AssemblyReviewWindow"},           {"5", "TransferReviewWindow"},
    {"7", "PurchaseReceiptReviewWindow"},    {"8", "SalesReturnReviewWindow"},
    {"9", "SalesIssueReviewWindow"},         {"10", "PurchaseReturnReviewWindow"},
    {"11", "ProductionReceiptReviewWindow"}, {"12", "MaterialIssueReviewWindow"},
    {"13", "GoodsCollectionReviewWindow"},   {"14", "LossReportViewWindow"},
};

// Stands in for a review window: keeps the number it was opened with.
class FakeReviewWindow : public WindowBase {
public:
    explicit FakeReviewWindow(const QString& name) : WindowBase(name) { adoptForm(new QWidget()); }
    QString number;

protected:
    // Reads the handover when the window is created, so number is whatever the opener put there
    // before creating it.
    void onCreate() override { number = handOver<ApprovalHandOver>().documentNumber; }
};

class ReviewOpeners : public ProgramConnectionTest {
protected:
    // Registers a fake under each window name so the openers create fakes. It also swaps the
    // report preview for one that only records titles; TearDown puts the previous handler back.
    void SetUp() override
    {
        ProgramConnectionTest::SetUp();
        // A fatal failure in the base setup stops here, before anything is registered.
        if (HasFatalFailure())
            return;
        for (const auto& k : kKinds) {
            const QString name = QString::fromLatin1(k[1]);
            Runtime::instance().registerWindow(name, [name] { return new FakeReviewWindow(name); });
        }
        m_oldPreview = ReportObject::SetPreviewHandler([this](ReportObject& r) { previews << r.title(); });
    }
    void TearDown() override
    {
        ReportObject::SetPreviewHandler(m_oldPreview);
        ProgramConnectionTest::TearDown();
    }
    static FakeReviewWindow* window(const char* name)
    {
        // Null when no window of that name is open or when it is not a fake.
        return dynamic_cast<FakeReviewWindow*>(Runtime::instance().findWindow(QString::fromLatin1(name)));
    }
    static int openCount()
    {
        int n = 0;
        // Counts only fakes, so other open windows do not affect the checks.
        for (WindowBase* w : Runtime::instance().openWindows())
            n += dynamic_cast<FakeReviewWindow*>(w) != nullptr;
        return n;
    }

    TestDriver driver;
    QStringList previews;
    ReportObject::PreviewHandler m_oldPreview;
};

}  // namespace

TEST(ReviewWindowName, IsChosenByTheExactKindText)
{
    // Only the exact text matches. A leading or trailing space, a leading zero, the unmapped 4 and
    // 6, 0, 15 and the empty text all give an empty name.
    for (const auto& k : kKinds)
        EXPECT_EQ(ReviewWindowName(QString::fromLatin1(k[0])), QString::fromLatin1(k[1])) << k[0];
    for (const char* none : {"4", "6", "0", "15", " 7", "07", "7 ", ""})
        EXPECT_TRUE(ReviewWindowName(QString::fromLatin1(none)).isEmpty()) << '"' << none << '"';
}

TEST_F(ReviewOpeners, EachKindOpensItsWindowWithTheNumber)
{
    for (const auto& k : kKinds) {
        SCOPED_TRACE(k[0]);
        const QString number = QStringLiteral("N%1").arg(QString::fromLatin1(k[0]));
        OpenDocForAudit(QString::fromLatin1(k[0]), number);
        FakeReviewWindow* w = window(k[1]);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->number, number);
        // The runtime's handover keeps the last number given.
        EXPECT_EQ(Runtime::instance().handOver<ApprovalHandOver>().documentNumber, number);
    }
    // All twelve windows stay open at once, and no message is shown.
    EXPECT_EQ(openCount(), int(std::size(kKinds)));
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(ReviewOpeners, AnOpenReviewWindowKeepsItsDocument)
{
    OpenDocForAudit(QStringLiteral("7"), QStringLiteral("CGD1"));
    driver.answerMessages({IDOK});
    // A second document of a kind whose review window is open is refused with an information box;
    // neither the window nor the handover changes.
    OpenDocForAudit(QStringLiteral("7"), QStringLiteral("CGD2"));
    EXPECT_EQ(driver.messageTexts(), QStringList{QStringLiteral("正在查看其它单据,请处理完后再操作!")});
    EXPECT_EQ(driver.messages.at(0).style, MB_ICONINFORMATION);
    EXPECT_EQ(window("PurchaseReceiptReviewWindow")->number, "CGD1");
    EXPECT_EQ(Runtime::instance().handOver<ApprovalHandOver>().documentNumber, "CGD1");
    EXPECT_EQ(openCount(), 1);

    // The to-do list is refused the same way; another kind's window opens.
    driver.answerMessages({IDOK});
    // The to-do opener is refused for that kind too, which gives the second message, while a
    // different kind still opens.
    OpenPendingDocumentOf(QStringLiteral("7"), QStringLiteral("CGD3"));
    EXPECT_EQ(window("PurchaseReceiptReviewWindow")->number, "CGD1");
    OpenPendingDocumentOf(QStringLiteral("9"), QStringLiteral("XSD1"));
    EXPECT_EQ(window("SalesIssueReviewWindow")->number, "XSD1");
    EXPECT_EQ(driver.messages.size(), 2u);

    // Once closed, the next document opens.
    window("PurchaseReceiptReviewWindow")->close();
    // Lets the close finish before the window is opened again.
    ProcessEvents();
    OpenDocForAudit(QStringLiteral("7"), QStringLiteral("CGD4"));
    EXPECT_EQ(window("PurchaseReceiptReviewWindow")->number, "CGD4");
}

TEST_F(ReviewOpeners, WhatTheListsOpenAndWhatTheyLeaveAlone)
{
    struct Case {
        const char* kind;
        bool fromLists;  // OpenDocForAudit opens a window
        bool fromToDo;   // OpenPendingDocumentOf does
    } cases[] = {
        {"1", true, true},   {"13", true, true}, {"14", true, false}, {"4", false, false},
        {"6", false, false}, {" 7", false, false}, {"07", false, false}, {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString kind = QString::fromLatin1(c.kind);
        // Each kind is opened from the lists and then from the to-do list, with all windows closed
        // in between, so each count starts from zero.
        OpenDocForAudit(kind, QStringLiteral("L1"));
        EXPECT_EQ(openCount(), c.fromLists ? 1 : 0);
        Runtime::instance().closeAll();
        ProcessEvents();
        OpenPendingDocumentOf(kind, QStringLiteral("T1"));
        EXPECT_EQ(openCount(), c.fromToDo ? 1 : 0);
        Runtime::instance().closeAll();
        ProcessEvents();
    }
    EXPECT_TRUE(driver.messages.empty());
    // The stocktake came up as its report, from the document lists only.
    EXPECT_EQ(previews, QStringList{QStringLiteral("库存盘点一览表（历史）")});
}

TEST_F(ReviewOpeners, AStocktakeIsPrintedEvenWhileReviewWindowsAreOpen)
{
    // The stocktake text 6 skips the one-window check: no message, one fake still open, and the
    // handover still CGD1.
    OpenDocForAudit(QStringLiteral("7"), QStringLiteral("CGD1"));
    OpenDocForAudit(QStringLiteral("6"), QStringLiteral("PDD1"));
    EXPECT_EQ(previews, QStringList{QStringLiteral("库存盘点一览表（历史）")});
    EXPECT_EQ(openCount(), 1);
    EXPECT_EQ(Runtime::instance().handOver<ApprovalHandOver>().documentNumber, "CGD1");
    EXPECT_TRUE(driver.messages.empty());
}
