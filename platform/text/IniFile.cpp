/*
 * Reads and edits INI text kept in GBK by turning the file into a list of lines with every line
 * end made one break. A read walks the lines, tracking whether the last "[name]" line matched the
 * section, and returns the first matching key. A write applies each key in turn to one list, then
 * replaces the file whole with "\r\n" ends.
 */
#include "platform/text/IniFile.h"

#include "platform/text/FileReader.h"
#include "platform/text/FileWriter.h"
#include "platform/text/Gbk.h"

#include <QStringList>

#include <optional>

namespace {

// The lines of the file; none when it is missing, unreadable or longer
// than kIniFileMaxBytes (a damaged file: writing starts it anew).
QStringList readLines(const QString& path)
{
    QByteArray bytes;
    if (ReadFileWithin(path, kIniFileMaxBytes, &bytes) != FileReadResult::Read)
        return {};
    QString text = GbkToString(bytes);
    // "\r\n" goes first so that a pair becomes one break rather than two; a lone "\r" is turned
    // after.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line end leaves one empty string after the split; dropping it keeps each rewrite
    // from adding a blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The section name of a "[name]" line.
std::optional<QString> sectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    // Anything after the "]" is ignored: "[ Main ] x" names "Main".
    return t.mid(1, close - 1).trimmed();
}

// The key of a "key=value" line, and its value.
bool keyValueOf(const QString& line, QString& key, QString& value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    key = t.left(eq).trimmed();
    value = t.mid(eq + 1).trimmed();
    // Quotes go only when both ends match: "'a'" gives a, while "'a" and a lone quote stay as they
    // are.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return true;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString ReadIniString(const QString& path, const QString& section, const QString& key,
                      const QString& defaultValue)
{
    bool inSection = false;
    // Keys before any section line never match, since inSection starts false; a repeated section
    // name turns it on again.
    for (const QString& line : readLines(path)) {
        if (const auto name = sectionOf(line)) {
            inSection = sameName(*name, section.trimmed());
            continue;
        }
        QString k, v;
        if (inSection && keyValueOf(line, k, v) && sameName(k, key.trimmed()))
            return v;
    }
    return defaultValue;
}

bool WriteIniStrings(const QString& path, const QString& section,
                     const QList<std::pair<QString, QString>>& values, QString* error)
{
    QStringList lines = readLines(path);
    const QString sec = section.trimmed();
    for (const auto& [key, value] : values) {
        const QString name = key.trimmed();
        const QString entry = name + QLatin1Char('=') + value;

        // Found afresh for every key, since an earlier key may have inserted a line.
        qsizetype sectionLine = -1;
        qsizetype lastInSection = -1; // last non-empty line of the section
        qsizetype keyLine = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (const auto s = sectionOf(lines[i])) {
                // Only the first section of that name is edited; a later one with the same name is
                // never reached.
                if (sectionLine >= 0)
                    break; // past the end of our section
                if (sameName(*s, sec)) {
                    sectionLine = i;
                    lastInSection = i;
                }
                continue;
            }
            if (sectionLine < 0)
                continue;
            // Blank lines are not counted, so a new key goes after the section's last entry,
            // before the blank lines parting it from the next section.
            if (!lines[i].trimmed().isEmpty())
                lastInSection = i;
            QString k, v;
            if (keyValueOf(lines[i], k, v) && sameName(k, name)) {
                keyLine = i;
                break;
            }
        }

        if (keyLine >= 0) {
            lines[keyLine] = entry;
        } else if (sectionLine >= 0) {
            lines.insert(lastInSection + 1, entry);
        } else {
            // The appended section is found by the next key of the same call.
            lines << QLatin1Char('[') + sec + QLatin1Char(']') << entry;
        }
    }
    return WriteFileWhole(path, StringToGbk(lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")), error);
}

bool WriteIniString(const QString& path, const QString& section, const QString& key,
                    const QString& value, QString* error)
{
    return WriteIniStrings(path, section, {{key, value}}, error);
}
