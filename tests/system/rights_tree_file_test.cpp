// The rights-tree file: its line format, its GBK text, and the list that
// comes with the program (every code the program checks, each once, all held
// by the demo administrator).

#include "core/DataAccess.h"
#include "platform/text/Gbk.h"
#include "support/ProgramFixture.h"
#include "support/TextTestSupport.h"
#include "system/AccessList.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// The tree as text: one "depth code title" per item below the root.
QStringList Outline(QTreeWidgetItem* root)
{
    QStringList lines;
    // The walk is a std::function so the lambda can call itself; it records each child before
    // descending into it, so lines come out in pre-order, and the root's direct children get depth
    // 1.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            // The code is read from Qt::UserRole, where headings and entries without a number read
            // back as 0, as with "1 0 >基础": a heading keeps its ">" in the title.
            lines << QStringLiteral("%1 %2 %3").arg(depth).arg(child->data(0, Qt::UserRole).toInt()).arg(child->text(0));
            walk(child, depth + 1);
        }
    };
    walk(root, 1);
    return lines;
}

TEST(RightsTreeFile, LinesBuildTheTree)
{
    // Each case pairs file lines with the expected outline and with the count AddAccessListItems
    // returns, which in these cases matches the lines that gave a numbered entry, so headings,
    // blank lines and "x.说明" add nothing to it.
    const struct {
        const char* what;
        QStringList lines;
        QStringList outline;
        int entries;
    } cases[] = {
        {"entries before any heading hang under the root",
         {QStringLiteral("1.操作方式"), QStringLiteral(">基础"), QStringLiteral("2.资产类别")},
         {QStringLiteral("1 1 操作方式"), QStringLiteral("1 0 >基础"), QStringLiteral("2 2 资产类别")},
         2},
        {"a backslash goes one level below the entry before; text after a second point is ignored",
         {QStringLiteral(">系统"), QStringLiteral("39.用户管理"), QStringLiteral("\\12.修改分类.其它.文字"),
          QStringLiteral("41.修改员工")},
         {QStringLiteral("1 0 >系统"), QStringLiteral("2 39 用户管理"), QStringLiteral("3 12 修改分类"),
          QStringLiteral("3 41 修改员工")},
         3},
        {"a slash goes back to the grandparent of the entry before",
         {QStringLiteral(">系统"), QStringLiteral("39.用户管理"), QStringLiteral("\\40.增加员工"),
          QStringLiteral("/43.设置公司"), QStringLiteral("44.部门设置")},
         {QStringLiteral("1 0 >系统"), QStringLiteral("2 39 用户管理"), QStringLiteral("3 40 增加员工"),
          QStringLiteral("2 43 设置公司"), QStringLiteral("2 44 部门设置")},
         4},
        {"a line without a point changes nothing",
         {QStringLiteral(">系统"), QStringLiteral("39.用户管理"), QString(), QStringLiteral("\\无点"),
          QStringLiteral("\\40.增加员工")},
         {QStringLiteral("1 0 >系统"), QStringLiteral("2 39 用户管理"), QStringLiteral("3 40 增加员工")},
         2},
        {"a slash at the top stays under the root",
         {QStringLiteral(">系统"), QStringLiteral("/7.物品单位")},
         {QStringLiteral("1 0 >系统"), QStringLiteral("1 7 物品单位")},
         1},
        {"an entry without a number grants nothing",
         {QStringLiteral("x.说明")},
         {QStringLiteral("1 0 说明")},
         0},
    };
    // SCOPED_TRACE tags any failure with the case's description, and each case builds a fresh tree
    // so items from one case cannot leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTreeWidget tree;
        auto* root = new QTreeWidgetItem(&tree, {QStringLiteral("公司")});
        EXPECT_EQ(AddAccessListItems(root, c.lines), c.entries);
        EXPECT_EQ(Outline(root), c.outline);
        // Every item but the root must come out unchecked, so building the tree grants nothing by
        // itself.
        for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
            if (*it != root) {
                EXPECT_EQ((*it)->checkState(0), Qt::Unchecked);
            }
        }
    }
}

TEST(RightsTreeFile, ReadsGbkLinesAndTellsAMissingOrUnreadableFile)
{
    ScopedProgramHome home;
    QFile file(AccessListPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is written as GBK bytes with CRLF endings; the read must give back the decoded
    // lines without endings and without an empty line after the final CRLF.
    file.write(StringToGbk(QStringLiteral(">系统管理\r\n39.用户管理\r\n\\40.增加员工\r\n")));
    file.close();
    const auto lines = ReadAccessList(AccessListPath());
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, (QStringList{QStringLiteral(">系统管理"), QStringLiteral("39.用户管理"),
                                   QStringLiteral("\\40.增加员工")}));

    // Both a removed file and a folder standing at its path must make ReadAccessList return an
    // empty optional rather than lines.
    ASSERT_TRUE(QFile::remove(AccessListPath()));
    EXPECT_FALSE(ReadAccessList(AccessListPath()).has_value());
    ASSERT_TRUE(QDir().mkpath(AccessListPath()));  // a folder in its place cannot be read
    EXPECT_FALSE(ReadAccessList(AccessListPath()).has_value());
}

TEST(RightsTreeFile, WbsetupInstallsTheShippedListAndKeepsAnEditedOne)
{
    // The shipped list and the wbsetup tool are taken from the test binary's own folder.
    const QString bin = QCoreApplication::applicationDirPath();
    QFile shipped(bin + QStringLiteral("/Access.list"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray shippedBytes = shipped.readAll();
    {
        ScopedProgramHome home;
        QProcess tool;
        // Running wbsetup with "demo" in a fresh home must copy the shipped list byte for byte;
        // the two-minute wait bounds a hung tool, and stderr is printed if it exits nonzero.
        tool.start(bin + QStringLiteral("/wbsetup"), {QStringLiteral("demo")});
        ASSERT_TRUE(tool.waitForFinished(120000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        EXPECT_EQ(home.read(QStringLiteral("Access.list")), shippedBytes);
    }
    // A separate home with a list that differs from the shipped one: InstallAccessList must still
    // report success yet leave that list unchanged.
    ScopedProgramHome home;
    const QByteArray edited = StringToGbk(QStringLiteral(">自己的\r\n1.操作方式\r\n"));
    home.write(QStringLiteral("Access.list"), edited);
    EXPECT_TRUE(InstallAccessList(bin));
    EXPECT_EQ(home.read(QStringLiteral("Access.list")), edited);
}

class InstalledRightsTree : public ProgramTest {};

TEST_F(InstalledRightsTree, ListsEveryCheckedCodeOnceAndTheDemoAdministratorHoldsThemAll)
{
    // The connection lets HasPermission below look up the stored rights.
    connectProgram();
    const auto lines = ReadAccessList(AccessListPath());
    ASSERT_TRUE(lines.has_value());
    QTreeWidget tree;
    auto* root = new QTreeWidgetItem(&tree, {QStringLiteral("公司")});
    // The returned count is not checked here; only the items in the tree are used.
    AddAccessListItems(root, *lines);
    QList<int> codes;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        const int code = (*it)->data(0, Qt::UserRole).toInt();
        // Code 0 marks headings and unnumbered entries, so only positive codes are collected, and
        // each must carry a title.
        if (code > 0) {
            EXPECT_FALSE((*it)->text(0).isEmpty()) << code;
            codes << code;
        }
    }
    // A repeated code makes the set smaller than the list, e.g. 57 collected codes with one repeat
    // give a set of 56.
    const QSet<int> listed(codes.begin(), codes.end());
    EXPECT_EQ(listed.size(), codes.size()) << "a code listed twice";

    // The codes the program checks before it lets an action through.
    QSet<int> checked{1,  2,  3,  5,  6,  7,  8,  9,  10, 11, 12, 15, 18, 20, 22, 23, 24, 25, 27, 28, 29, 30,
                      31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 48, 49, 50, 51, 52, 53, 54,
                      55, 56, 57, 58, 59, 87, 88, 90, 91, 92, 94, 95, 96};
    // This fails both when a checked code is missing from the list and when the list has a code
    // the program never checks.
    EXPECT_EQ(listed, checked);

    // The user id queried here must hold every listed code, not just the checked ones.
    for (int code : codes)
        EXPECT_TRUE(HasPermission(QStringLiteral("1000001"), QString::number(code))) << code;
}

}  // namespace
