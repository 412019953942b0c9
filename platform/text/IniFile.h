#pragma once
// Plain INI files ("[section]" lines and "key=value" lines) as the program
// keeps them in its directory (showtime.ini). The file text is GBK with
// "\r\n" line ends; section and key names match without regard to letter
// case, names and values are trimmed, a value in matching quotes loses the
// quotes, lines starting with ";" are comments. Writing changes only the
// one line (or adds the section or key) and keeps the rest of the file.

#include <QString>

// The value of key in section, or defaultValue when the file, the section
// or the key is missing.
QString ReadIniString(const QString& path, const QString& section, const QString& key,
                      const QString& defaultValue = QString());

// Sets key in section to value, creating the file, the section or the key
// as needed. False when the file cannot be written.
bool WriteIniString(const QString& path, const QString& section, const QString& key,
                    const QString& value);
