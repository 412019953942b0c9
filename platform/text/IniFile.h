#pragma once
// Plain INI files ("[section]" lines and "key=value" lines) as the program
// keeps them in its directory (showtime.ini). The file text is GBK with
// "\r\n" line ends; section and key names match without regard to letter
// case, names and values are trimmed, a value in matching quotes loses the
// quotes, lines starting with ";" are comments. Writing changes only the
// one line (or adds the section or key) and keeps the rest of the file. A
// file longer than kIniFileMaxBytes is damaged: it reads as missing, and
// the next write starts it anew.

#include <QList>
#include <QString>

#include <utility>

inline constexpr qint64 kIniFileMaxBytes = 1024 * 1024;

// The value of key in section, or defaultValue when the file, the section
// or the key is missing.
QString ReadIniString(const QString& path, const QString& section, const QString& key,
                      const QString& defaultValue = QString());

// Sets key in section to value, creating the file, the section or the key
// as needed. The file is replaced whole (platform/text/FileWriter.h): false,
// with the reason in *error, when it cannot be written, and the old file
// stays as it was.
bool WriteIniString(const QString& path, const QString& section, const QString& key,
                    const QString& value, QString* error = nullptr);
// The same for several keys of one section, in one write of the file.
bool WriteIniStrings(const QString& path, const QString& section,
                     const QList<std::pair<QString, QString>>& values, QString* error = nullptr);
