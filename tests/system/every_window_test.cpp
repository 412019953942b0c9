// Opens every window the program registers, on the demo database after a
// login, headless: none may warn, show an unexpected message box or modal
// window (the strict driver fails the test then), and each form must carry
// its window's name and name its controls once, as tests find them by name.
// The list comes from the registry, so a new window is covered by itself.

#include "assets/AssetHandOver.h"
#include "core/Globals.h"
#include "support/ProgramFixture.h"
#include "support/WarningTrap.h"

#include <QSet>

namespace {

class EveryWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!HasFatalFailure())
            connectAndLogIn(QStringLiteral("admin"), QStringLiteral("admin"), true);
    }
};

TEST_F(EveryWindowTest, EachRegisteredWindowOpensCleanly)
{
    Runtime& rt = Runtime::instance();
    const QStringList names = rt.windowClasses();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        WarningTrap trap;
        // The windows that act on one asset close at once when none is handed over.
        rt.handOver<AssetHandOver>().assetNumber = QStringLiteral("GDZC2026000001");
        WindowBase* w = rt.openWindow(name);
        ASSERT_NE(w, nullptr);
        ProcessEvents();
        ASSERT_NE(w->form(), nullptr);
        EXPECT_EQ(w->windowName(), name);
        EXPECT_EQ(w->form()->objectName(), name) << "the .ui's top element is named otherwise";
        QSet<QString> seen;
        for (const QObject* child : w->form()->findChildren<QObject*>()) {
            const QString control = child->objectName();
            // Qt names the scroll buttons of every tab bar alike.
            if (control.isEmpty() || control.startsWith(QLatin1String("qt_"))
                || control == QLatin1String("ScrollLeftButton") || control == QLatin1String("ScrollRightButton"))
                continue;
            EXPECT_FALSE(seen.contains(control)) << "two controls named " << control.toStdString();
            seen.insert(control);
        }
        if (!w->isClosed())
            w->close();
        ProcessEvents();
        EXPECT_TRUE(trap.warnings().isEmpty()) << trap.warnings().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(driver.modalsOpened.isEmpty());
        driver.modalsOpened.clear();
        rt.resetEnded();  // a main window ends the program when it closes
    }
}

}  // namespace
