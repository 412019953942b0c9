/*
 * Reads the rights list, copies it into the program directory when it is missing there, and builds
 * the check-box tree from its lines. ReadAccessList turns the file's bytes into GBK-decoded lines.
 * AddAccessListItems walks those lines once, keeping two cursors, the current parent and the item
 * added last, and each line's prefix moves them. Both reads stop at kAccessListMaxBytes.
 */
#include "system/AccessList.h"

#include "platform/text/FileReader.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Gbk.h"
#include "platform/text/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidgetItem>

namespace {
// Every tree item is made here, so each one carries its code in Qt::UserRole and starts unticked;
// the parent item takes ownership of it.
QTreeWidgetItem* newCheckItem(QTreeWidgetItem* parent, const QString& title, int code)
{
    auto* item = new QTreeWidgetItem(parent, {title});
    item->setData(0, Qt::UserRole, code);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    return item;
}
}  // namespace

QString AccessListPath()
{
    return ProgramPath(QStringLiteral("\\Access.list"));
}

bool InstallAccessList(const QString& folder)
{
    const QString target = AccessListPath();
    // An existing list is never overwritten, so a list already in the program directory is kept;
    // the copy is made only when none is there.
    if (QFileInfo::exists(target))
        return true;
    QByteArray bytes;
    return ReadFileWithin(QDir(folder).filePath(QStringLiteral("Access.list")), kAccessListMaxBytes, &bytes) ==
               FileReadResult::Read &&
           WriteFileWhole(target, bytes);
}

std::optional<QStringList> ReadAccessList(const QString& path)
{
    QByteArray bytes;
    if (ReadFileWithin(path, kAccessListMaxBytes, &bytes) != FileReadResult::Read)
        return std::nullopt;
    QStringList lines;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines << GbkToString(line);
    }
    // A file that ends in a newline splits into one empty piece after it, and only that piece is
    // dropped; a file of a single empty line keeps that line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();  // the end of the last line
    return lines;
}

int AddAccessListItems(QTreeWidgetItem* root, const QStringList& lines)
{
    QTreeWidgetItem* parent = root;
    QTreeWidgetItem* last = root;
    int entries = 0;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('>'))) {
            last = parent = newCheckItem(root, line, 0);
            continue;
        }
        QString body = line;
        QTreeWidgetItem* under = parent;
        if (line.startsWith(QLatin1Char('\\'))) {
            body = line.mid(1);
            under = last;
        } else if (line.startsWith(QLatin1Char('/'))) {
            body = line.mid(1);
            // This is the grandparent of the item added last. For an entry under a heading under
            // the root it is the root. When last is a heading or the root itself there is no
            // grandparent, and the root is used.
            QTreeWidgetItem* up = last->parent() ? last->parent()->parent() : nullptr;
            under = up ? up : root;  // never above the root
        }
        const QStringList parts = body.split(QLatin1Char('.'));
        if (parts.size() < 2)
            continue;
        // A code that is not a number becomes 0, which adds the item but does not count it. For
        // example, "12.Print" gives code 12 and title Print, while "x.Print" gives code 0.
        const int code = parts[0].trimmed().toInt();
        last = newCheckItem(under, parts[1], code);
        parent = under;
        parent->setExpanded(true);
        if (code > 0)
            ++entries;
    }
    return entries;
}
