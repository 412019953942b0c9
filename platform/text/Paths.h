#pragma once
#include <QString>

// The program directory: WAREBOOK_HOME when set, else the executable's folder.
QString ProgramDir();
// A file of the program directory; the path may be written with "\" as the
// program's routines write it ("\Client.dat", "\Font\x.TTF").
QString ProgramPath(const QString& relative);
// Turns "\" into "/".
QString NormalizePath(const QString& path);
