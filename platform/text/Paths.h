#pragma once
#include <QString>

// The program directory: WAREBOOK_HOME when set, else the executable's folder.
QString ProgramDir();
// A file of the program directory; the path may be written with "\" as the
// program's routines write it ("\Client.dat", "\Font\x.TTF").
QString ProgramPath(const QString& relative);
// Turns "\" into "/".
QString NormalizePath(const QString& path);

// The longest start of text whose file name takes at most maxBytes bytes
// (UTF-8, as names are written on the disk), cut between two characters,
// never inside one.
QString CutToNameBytes(const QString& text, qsizetype maxBytes);
// The name as it is when it takes at most maxBytes bytes; otherwise cut at
// the end of its stem (CutToNameBytes), its extension (".pdf") kept, unless
// that takes more than half of the room.
QString FitFileName(const QString& name, qsizetype maxBytes);
