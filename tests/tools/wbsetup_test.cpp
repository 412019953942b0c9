// wbsetup puts the report templates and the detail report plug-ins into the
// program directory it prepares, from its own folder: a template there is
// kept, a plug-in of another build replaced; what its folder lacks is
// named, and a file it cannot write fails it.
#include "support/TextTestSupport.h"
#include "support/UnprivilegedProgram.h"
#include "tools/wbsetup/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the build's wbsetup on the program directory of the test; its exit
// code, with what it said on stderr.
int runWbsetup(const QStringList& arguments, QString* said)
{
    QProcess tool;
    tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/wbsetup"), arguments);
    const QString ended = WaitForChild(tool, 120000);
    *said = ended.isEmpty() ? QString::fromUtf8(tool.readAllStandardError()) : ended;
    return ended.isEmpty() ? tool.exitCode() : -1;
}

TEST(WbsetupProgramFiles, DemoInstallsTheTemplatesAndPluginsAndASecondRunKeepsAnEditedTemplate)
{
    const QDir bin(QCoreApplication::applicationDirPath());
    const QStringList templates = QDir(bin.filePath(QStringLiteral("Reports"))).entryList(QDir::Files);
    ASSERT_TRUE(templates.contains(QStringLiteral("Stock_I.grf"))) << "the build's Reports/ is missing";
    ScopedProgramHome home;
    QString said;
    ASSERT_EQ(runWbsetup({QStringLiteral("demo")}, &said), 0) << said.toStdString();
    EXPECT_EQ(said, QString());
    for (const QString& name : templates)
        EXPECT_EQ(home.read(QStringLiteral("Reports/") + name), bytesOf(bin.filePath(QStringLiteral("Reports/") + name)))
            << name.toStdString();
    for (const DeliveredPlugin& plugin : kDeliveredPlugins) {
        const QString file = QString::fromUtf8(plugin.file);
        const QByteArray built = bytesOf(bin.filePath(file));
        ASSERT_FALSE(built.isEmpty()) << plugin.file;
        EXPECT_EQ(home.read(file), built) << plugin.file;
    }

    // The report designer saved a template; the plug-in is of another build.
    const QByteArray edited = "edited in the designer";
    home.write(QStringLiteral("Reports/Stock_I.grf"), edited);
    home.write(QStringLiteral("libVelquin.so"), "an older build");
    ASSERT_EQ(runWbsetup({QStringLiteral("demo")}, &said), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(home.path(QStringLiteral("Reports/Stock_I.grf")) + QStringLiteral(" differs")))
        << said.toStdString();
    EXPECT_EQ(home.read(QStringLiteral("Reports/Stock_I.grf")), edited);
    EXPECT_EQ(home.read(QStringLiteral("libVelquin.so")), bytesOf(bin.filePath(QStringLiteral("libVelquin.so"))));
}

TEST(WbsetupProgramFiles, AFolderWithoutThemNamesEachAndCopiesNothing)
{
    QTemporaryDir from;
    QTemporaryDir to;
    QStringList notes;
    EXPECT_TRUE(InstallProgramFiles(from.path(), to.path(), &notes));
    ASSERT_EQ(notes.size(), 3) << notes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(notes[0].startsWith(from.filePath(QStringLiteral("Reports")) + QStringLiteral(" is missing")));
    EXPECT_TRUE(notes[1].startsWith(from.filePath(QStringLiteral("libVelquin.so")) + QStringLiteral(" is missing")));
    EXPECT_TRUE(notes[1].contains(QStringLiteral("物品入库明细表")));
    EXPECT_TRUE(notes[2].contains(QStringLiteral("物品出库明细表")));
    EXPECT_TRUE(QDir(to.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // A program directory that is wbsetup's own folder copies nothing and
    // still names what it lacks.
    notes.clear();
    EXPECT_TRUE(InstallProgramFiles(from.path(), from.path() + QStringLiteral("/."), &notes));
    EXPECT_EQ(notes.size(), 3);
}

TEST(WbsetupProgramFiles, AFileThatCannotBeWrittenFailsAndTheRestIsInstalled)
{
    QTemporaryDir from;
    QTemporaryDir to;
    ASSERT_TRUE(QDir(from.path()).mkpath(QStringLiteral("Reports")));
    QFile(from.filePath(QStringLiteral("Reports/Card.grf"))).open(QIODevice::WriteOnly);
    for (const DeliveredPlugin& plugin : kDeliveredPlugins) {
        QFile library(from.filePath(QString::fromUtf8(plugin.file)));
        ASSERT_TRUE(library.open(QIODevice::WriteOnly));
        library.write(plugin.file);
    }
    // A folder stands where the templates' folder and a plug-in belong.
    ASSERT_TRUE(QFile(to.filePath(QStringLiteral("Reports"))).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir(to.path()).mkpath(QStringLiteral("libVelquin.so")));

    QStringList notes;
    EXPECT_FALSE(InstallProgramFiles(from.path(), to.path(), &notes));
    ASSERT_EQ(notes.size(), 2) << notes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(notes[0].contains(to.filePath(QStringLiteral("Reports")))) << notes[0].toStdString();
    EXPECT_TRUE(notes[1].startsWith(to.filePath(QStringLiteral("libVelquin.so")) + QStringLiteral(" could not be written")))
        << notes[1].toStdString();
    EXPECT_EQ(bytesOf(to.filePath(QStringLiteral("libDastrow.so"))), QByteArray("libDastrow.so"));
}

}  // namespace
