#pragma once
// The tree of operation rights, read from Access.list in the program
// directory (GBK, one entry per line):
//   ">title"        a heading under the root (no code); it becomes the parent
//   "\code.title"   an entry under the item added last, which becomes the parent
//   "/code.title"   an entry under the grandparent of the item added last,
//                   which becomes the parent
//   "code.title"    an entry under the current parent
// Text after a second "." is ignored; a line without "." is skipped. Entries
// before the first heading hang under the root.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

class QTreeWidgetItem;

// Where the program keeps the list.
QString AccessListPath();

// Copies the list that came with the program (in folder, normally the
// executable's) into the program directory when that has none. True when
// the program directory has the list afterwards.
bool InstallAccessList(const QString& folder);

// The lines of the list, line ends removed; nullopt when the file cannot be
// opened or is longer than kAccessListMaxBytes (a damaged file).
std::optional<QStringList> ReadAccessList(const QString& path);
inline constexpr qint64 kAccessListMaxBytes = 1024 * 1024;

// Adds the entries of the lines under root. Every item carries its code in
// Qt::UserRole (0 for headings) and a check box, unticked. Each entry's
// parent is expanded. Returns the number of entries with a code.
int AddAccessListItems(QTreeWidgetItem* root, const QStringList& lines);
