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

namespace {

// The first words of a statement, in capitals, after blanks and comments.
QStringList leadingWords(const QString& statement, int count)
{
    QStringList words;
    const qsizetype n = statement.size();
    qsizetype i = 0;
    while (i < n && words.size() < count) {
        const QChar c = statement.at(i);
        const QChar next = i + 1 < n ? statement.at(i + 1) : QChar();
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && statement.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            // PostgreSQL nests block comments; a nested one ends no sooner.
            int depth = 0;
            do {
                if (statement.mid(i, 2) == QLatin1String("/*")) {
                    ++depth;
                    i += 2;
                } else if (statement.mid(i, 2) == QLatin1String("*/")) {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            } while (i < n && depth > 0);
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = i;
            while (i < n && (statement.at(i).isLetterOrNumber() || statement.at(i) == QLatin1Char('_')))
                ++i;
            words << statement.mid(start, i - start).toUpper();
        } else {
            break;
        }
    }
    return words;
}

}  // namespace

bool EndsOrBeginsTransaction(const QString& statement)
{
    const QStringList words = leadingWords(statement, 2);
    if (words.isEmpty())
        return false;
    // ROLLBACK TO and RELEASE would reach the runner's own savepoints,
    // and a SAVEPOINT left open would take the work with it when undone.
    static const QStringList kControl = {QStringLiteral("BEGIN"),    QStringLiteral("START"),
                                         QStringLiteral("COMMIT"),   QStringLiteral("END"),
                                         QStringLiteral("ROLLBACK"), QStringLiteral("ABORT"),
                                         QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE")};
    if (kControl.contains(words.first()))
        return true;
    // PREPARE TRANSACTION hands the transaction over for a later COMMIT
    // PREPARED; a plain PREPARE only names a statement.
    return words.first() == QLatin1String("PREPARE") && words.value(1) == QLatin1String("TRANSACTION");
}

bool RunSqlScript(ConnectionObject& connection, const QString& script, bool stopOnError, QStringList* errors)
{
    const QStringList statements = SplitSqlScript(script);
    // Inside the caller's transaction the script's work stands or falls with
    // it: a statement that would end it (and commit what came before) or
    // begin another is refused, before anything of the script runs.
    if (connection.inTransaction()) {
        for (const QString& statement : statements) {
            if (!EndsOrBeginsTransaction(statement))
                continue;
            const QString why = kScriptControlsTransactionMessage.arg(
                statement.section(QLatin1Char('\n'), 0, 0).trimmed());
            connection.setErrorText(why);
            if (errors)
                errors->append(why);
            return false;
        }
    }
    bool allOk = true;
    for (const QString& statement : statements) {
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
