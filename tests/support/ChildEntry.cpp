/*
 * Keeps a name-to-entry map filled during static initialization by WB_CHILD_ENTRY, and in a child
 * process registers the entry named by the environment variable as the only GoogleTest test to
 * run; PrepareChildEntry sets up the parent's QProcess to relaunch this program with that
 * variable.
 */
#include "support/ChildEntry.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

struct Entry {
    void (*run)();
    const char* file;
    int line;
};

// A function-local static is built on first use, so registrations from other files' static
// initializers find the map ready whatever their order.
std::map<std::string, Entry>& entries()
{
    static std::map<std::string, Entry> all;
    return all;
}

class ChildEntryTest : public ::testing::Test {
public:
    explicit ChildEntryTest(void (*run)()) : m_run(run) {}
    void TestBody() override { m_run(); }

private:
    void (*m_run)();
};

}  // namespace

bool RegisterChildEntry(const char* name, void (*entry)(), const char* file, int line)
{
    // A repeated name replaces the earlier entry.
    entries()[name] = Entry{entry, file, line};
    return true;
}

bool SelectChildEntry()
{
    const QByteArray name = qgetenv(kChildEntryVariable);
    // Unset or empty means a normal run: no entry is registered.
    if (name.isEmpty())
        return true;
    const auto it = entries().find(name.toStdString());
    if (it == entries().end()) {
        std::fprintf(stderr, "This test program has no child entry %s\n", name.constData());
        return false;
    }
    const Entry entry = it->second;
    ::testing::RegisterTest("ChildEntry", it->first.c_str(), nullptr, nullptr, entry.file, entry.line,
                            [entry]() -> ::testing::Test* { return new ChildEntryTest(entry.run); });
    // The filter limits the run to this one test.
    GTEST_FLAG_SET(filter, "ChildEntry." + it->first);
    return true;
}

void PrepareChildEntry(QProcess& child, const QString& entry,
                       std::initializer_list<std::pair<QString, QString>> environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildEntryVariable), entry);
    for (const auto& [name, value] : environment)
        env.insert(name, value);
    child.setProcessEnvironment(env);
    child.setProgram(QCoreApplication::applicationFilePath());
    // No arguments: the child's test selection comes from SelectChildEntry, not from the parent's
    // flags.
    child.setArguments({});
}
