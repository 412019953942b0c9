#pragma once
// Runs this test program again as a child process that runs only the tests
// the filter names, with extra environment variables, and waits for its end.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <initializer_list>
#include <utility>

#include <gtest/gtest.h>

inline void RunThisProgramAsChild(QProcess& child, const QString& filter,
                                  std::initializer_list<std::pair<QString, QString>> environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment)
        env.insert(name, value);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(120000));
}
