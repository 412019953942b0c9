// Test entry: a QApplication on the offscreen platform, then GoogleTest.
#include "platform/runtime/WindowRuntime.h"
#include "support/ChildEntry.h"

#include <QApplication>
#include <QMap>
#include <gtest/gtest.h>

namespace {

// A test may put stand-ins in place of registered windows (to see what an
// opener hands over); the register comes back as it was after every test,
// so that the next test of the same program opens the real windows.
class WindowRegisterKeeper : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        Runtime& rt = Runtime::instance();
        m_kept.clear();
        for (const QString& name : rt.windowClasses())
            m_kept.insert(name, rt.windowFactory(name));
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        Runtime& rt = Runtime::instance();
        for (const QString& name : rt.windowClasses())
            if (!m_kept.contains(name))
                rt.registerWindow(name, {});
        for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it)
            rt.registerWindow(it.key(), it.value());
    }
    QMap<QString, WindowFactory> m_kept;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    if (!SelectChildEntry())
        return 1;
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new WindowRegisterKeeper);
    return RUN_ALL_TESTS();
}
