// The script runner: scripts of several statements, separated by ";" at the
// end of a statement or by lines that hold only GO.

#include "platform/data/DataLayer.h"

namespace {

bool isGoLine(const QString& script, int lineStart, int* lineEnd)
{
    int end = script.indexOf(QLatin1Char('\n'), lineStart);
    if (end < 0)
        end = script.size();
    *lineEnd = end;
    return QStringView(script).mid(lineStart, end - lineStart).trimmed().compare(QLatin1String("GO"),
                                                                                   Qt::CaseInsensitive)
        == 0;
}

}  // namespace

QStringList SplitSqlScript(const QString& script)
{
    QStringList out;
    QString current;
    bool significant = false;  // current holds more than blanks and comments
    auto finish = [&] {
        if (significant)
            out << current.trimmed();
        current.clear();
        significant = false;
    };

    enum State { Normal, SingleQuote, DoubleQuote, LineComment, BlockComment };
    State state = Normal;
    const int n = script.size();
    bool atLineStart = true;
    for (int i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < n ? script.at(i + 1) : QChar();

        if (state == Normal && atLineStart) {
            int lineEnd = 0;
            if (isGoLine(script, i, &lineEnd)) {
                finish();
                i = lineEnd;  // the newline itself (or the end)
                atLineStart = true;
                continue;
            }
        }
        atLineStart = c == QLatin1Char('\n');

        switch (state) {
        case Normal:
            if (c == QLatin1Char(';')) {
                finish();
                continue;
            }
            if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
                state = LineComment;
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                state = BlockComment;
                current += c;
                current += next;
                ++i;
                continue;
            } else if (c == QLatin1Char('\'')) {
                state = SingleQuote;
                significant = true;
            } else if (c == QLatin1Char('"')) {
                state = DoubleQuote;
                significant = true;
            } else if (!c.isSpace()) {
                significant = true;
            }
            break;
        case SingleQuote:
            if (c == QLatin1Char('\''))
                state = Normal;  // a doubled quote reopens at once
            break;
        case DoubleQuote:
            if (c == QLatin1Char('"'))
                state = Normal;
            break;
        case LineComment:
            if (c == QLatin1Char('\n'))
                state = Normal;
            break;
        case BlockComment:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                current += c;
                current += next;
                ++i;
                state = Normal;
                continue;
            }
            break;
        }
        current += c;
    }
    finish();
    return out;
}

bool RunSqlScript(ConnectionObject& connection, const QString& script, bool stopOnError, QStringList* errors)
{
    bool allOk = true;
    for (const QString& statement : SplitSqlScript(script)) {
        if (connection.execute(statement))
            continue;
        allOk = false;
        if (errors)
            errors->append(connection.firstErrorText());
        if (stopOnError)
            break;
    }
    return allOk;
}
