#pragma once
// A program of the build run by a user whom the modes of files and folders
// hold back, for the tests of what such a user is told.
//
// A user who is no root runs it as himself. Root passes every mode, so for
// root the child drops to "nobody" before the program starts. A checkout may
// lie where nobody can enter (a clone in /root, mode 700), so for root the
// program, and the libraries it loads from folders nobody can read (the
// build's own, found through its RUNPATH), are first copied into folder(), a
// temporary folder nobody can enter and read that lives as long as the
// object. What the program works on (its program directory) belongs under
// folder() too, or anywhere else reach() allows.
//
//     UnprivilegedProgram tool(QCoreApplication::applicationDirPath() + "/Dbmount");
//     if (!tool.problem().isEmpty())
//         GTEST_SKIP() << tool.problem().toStdString();
//     QProcess p;
//     tool.start(p, {});
//     const QString ended = WaitForChild(p, 60000);
//     ASSERT_TRUE(ended.isEmpty()) << ended.toStdString();

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <sys/types.h>

class UnprivilegedProgram {
public:
    // The exit code of a child that could not become the other user; it says
    // so on stderr too.
    static constexpr int kCannotBecomeUser = 126;

    explicit UnprivilegedProgram(const QString& program);

    // Empty when the program can be started as the user; otherwise why not,
    // in words.
    QString problem() const { return m_problem; }
    // The user the program runs as.
    QString user() const { return m_user; }
    // A folder the user can enter and read, removed with the object.
    QString folder() const;
    // Whether the user may reach the path with the access() mode (R_OK,
    // W_OK, X_OK; every folder above it must let him through).
    bool reach(const QString& path, int mode) const;

    // Starts the program as the user with the process's environment, or
    // the system's when it has none; HOME becomes folder() for another user.
    void start(QProcess& p, const QStringList& arguments) const;

private:
    bool copyProgram(const QString& program);

    QString m_user;
    bool m_other = false;  // a user other than this process's
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_program;
    QString m_problem;
};

// Waits at most ms for a child to end. Empty when it ended by itself (its
// exit code tells the rest); otherwise what happened, in words: it could
// not start and why, it crashed, or it still ran when the time was up,
// each with what it wrote on stderr.
QString WaitForChild(QProcess& p, int ms);
