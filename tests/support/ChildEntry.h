#pragma once
// The part of a test that runs in a child process: a test of the same
// program starts the program again (RunThisProgramAsChild) with
// kChildEntryVariable naming the entry, and the child runs that entry and
// nothing else, as its one GoogleTest test, whose assertions decide the
// child's exit code. An entry is no test of the program's own: a normal run
// neither lists, counts, runs nor skips it.
//
//     WB_CHILD_ENTRY(FrozenDeskHoldsTheGoods)
//     {
//         ASSERT_TRUE(...);
//     }

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

inline constexpr char kChildEntryVariable[] = "WAREBOOK_TEST_CHILD";

// Called by WB_CHILD_ENTRY as the program starts.
bool RegisterChildEntry(const char* name, void (*entry)(), const char* file, int line);

#define WB_CHILD_ENTRY(name)                                                                              \
    static void wbChildEntry_##name();                                                                    \
    [[maybe_unused]] static const bool wbChildEntryRegistered_##name =                                    \
        RegisterChildEntry(#name, &wbChildEntry_##name, __FILE__, __LINE__);                              \
    static void wbChildEntry_##name()

// In main, after GoogleTest has read its arguments: in a child (the
// variable is set), makes the entry it names the one test to run. False,
// the reason said on stderr, when no entry has that name.
bool SelectChildEntry();

// Sets up child to run this test program's entry `entry` with extra
// environment variables; child.start() is left to the caller.
void PrepareChildEntry(QProcess& child, const QString& entry,
                       std::initializer_list<std::pair<QString, QString>> environment = {});

// Runs the entry in child and waits (two minutes at most) for its end.
inline void RunThisProgramAsChild(QProcess& child, const QString& entry,
                                  std::initializer_list<std::pair<QString, QString>> environment = {})
{
    PrepareChildEntry(child, entry, environment);
    child.start();
    ASSERT_TRUE(child.waitForStarted()) << child.errorString().toStdString();
    ASSERT_TRUE(child.waitForFinished(120000)) << "the child did not end";
}
