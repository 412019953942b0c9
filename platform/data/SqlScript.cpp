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

// Walks a script character by character, keeping track of quotes and
// comments, and cuts it into statements.
class ScriptSplitter {
public:
    explicit ScriptSplitter(const QString& script) : m_script(script) {}

    QStringList split()
    {
        const int n = m_script.size();
        bool atLineStart = true;
        for (int i = 0; i < n; ++i) {
            if (m_state == Normal && atLineStart) {
                int lineEnd = 0;
                if (isGoLine(m_script, i, &lineEnd)) {
                    finish();
                    i = lineEnd;  // the newline itself (or the end)
                    continue;
                }
            }
            atLineStart = m_script.at(i) == QLatin1Char('\n');
            i = m_state == Normal ? takeNormal(i) : takeQuotedOrComment(i);
        }
        finish();
        return m_out;
    }

private:
    enum State { Normal, SingleQuote, DoubleQuote, LineComment, BlockComment };

    QChar at(int i) const { return i < m_script.size() ? m_script.at(i) : QChar(); }

    void finish()
    {
        if (m_significant)
            m_out << m_current.trimmed();
        m_current.clear();
        m_significant = false;
    }

    // Takes the character at i outside quotes and comments; returns the
    // index of the last character taken.
    int takeNormal(int i)
    {
        const QChar c = at(i);
        const QChar next = at(i + 1);
        if (c == QLatin1Char(';')) {
            finish();
            return i;
        }
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            m_state = LineComment;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            m_state = BlockComment;
            m_current += c;
            m_current += next;
            return i + 1;
        } else if (c == QLatin1Char('\'')) {
            m_state = SingleQuote;
            m_significant = true;
        } else if (c == QLatin1Char('"')) {
            m_state = DoubleQuote;
            m_significant = true;
        } else if (!c.isSpace()) {
            m_significant = true;
        }
        m_current += c;
        return i;
    }

    // Takes the character at i inside quotes or a comment.
    int takeQuotedOrComment(int i)
    {
        const QChar c = at(i);
        switch (m_state) {
        case SingleQuote:
            if (c == QLatin1Char('\''))
                m_state = Normal;  // a doubled quote reopens at once
            break;
        case DoubleQuote:
            if (c == QLatin1Char('"'))
                m_state = Normal;
            break;
        case LineComment:
            if (c == QLatin1Char('\n'))
                m_state = Normal;
            break;
        case BlockComment:
            if (c == QLatin1Char('*') && at(i + 1) == QLatin1Char('/')) {
                m_current += c;
                m_current += at(i + 1);
                m_state = Normal;
                return i + 1;
            }
            break;
        case Normal:
            break;
        }
        m_current += c;
        return i;
    }

    const QString& m_script;
    QStringList m_out;
    QString m_current;
    bool m_significant = false;  // m_current holds more than blanks and comments
    State m_state = Normal;
};

}  // namespace

QStringList SplitSqlScript(const QString& script) { return ScriptSplitter(script).split(); }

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
