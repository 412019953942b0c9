// The script runner: SQL from outside the program, split and judged by the
// engine that runs it (SqlDialect::judgeScript, then runScript), with lines
// holding only GO as further separators.

#include "platform/data/DataLayerPrivate.h"

#include <algorithm>

namespace {

bool isGoLine(QStringView line)
{
    return line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0;
}

// A piece of a script between GO lines: where it starts, and its text.
struct Piece {
    qsizetype start = 0;
    QString text;
};

// The pieces of a script: a GO line separates where the text before it,
// ended by ";", ends a statement to the engine. Elsewhere (in a quote, a
// comment, a body) it stays in the text, where the engine judges it with
// the rest. Blank pieces are left out. False with the reason recorded on
// the connection when the engine could not be asked.
bool piecesOf(ConnectionObject::Impl& d, const QString& script, std::vector<Piece>* pieces)
{
    const auto add = [&](qsizetype from, qsizetype to) {
        if (!QStringView(script).sliced(from, to - from).trimmed().isEmpty())
            pieces->push_back({from, script.sliced(from, to - from)});
    };
    qsizetype pieceStart = 0;
    for (qsizetype lineStart = 0; lineStart <= script.size();) {
        qsizetype lineEnd = script.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = script.size();
        if (isGoLine(QStringView(script).sliced(lineStart, lineEnd - lineStart))) {
            QString error;
            const std::optional<bool> ends =
                d.dialect().endsStatement(d.db(), script.sliced(pieceStart, lineStart - pieceStart), &error);
            if (!ends) {
                d.fail(error);
                return false;
            }
            if (*ends) {
                add(pieceStart, lineStart);
                pieceStart = std::min(lineEnd + 1, script.size());
            }
        }
        lineStart = lineEnd + 1;
    }
    add(pieceStart, script.size());
    return true;
}

// Where the first line of sql holding more than blanks and comments
// begins, past the comments before it; -1 when there is none.
qsizetype firstSqlLineStart(const QString& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        if (sql.at(i).isSpace()) {
            ++i;
        } else if (QStringView(sql).sliced(i).startsWith(u"--")) {
            i = sql.indexOf(QLatin1Char('\n'), i);
            if (i < 0)
                return -1;
        } else if (QStringView(sql).sliced(i).startsWith(u"/*")) {
            i = sql.indexOf(QLatin1String("*/"), i + 2);
            if (i < 0)
                return -1;
            i += 2;
        } else {
            return i;
        }
    }
    return -1;
}

// How a refused statement is named: its first line of SQL, without a ";"
// at its end. A statement that goes on past that line is named whole: "…"
// after it, and its kind where the line does not begin with that (a
// "prepare" whose TRANSACTION is on the next line).
QString statementName(const QString& statement, const QString& kind)
{
    QString name = FirstSqlLine(statement);
    if (name.endsWith(QLatin1Char(';')))
        name = name.chopped(1).trimmed();
    const qsizetype lineEnd = statement.indexOf(QLatin1Char('\n'), firstSqlLineStart(statement));
    if (lineEnd < 0 || firstSqlLineStart(statement.sliced(lineEnd)) < 0)
        return name;
    const QString words = name.simplified();
    name += QStringLiteral(" …");
    if (!kind.isEmpty() && !words.startsWith(kind, Qt::CaseInsensitive))
        name += QStringLiteral("，即") + kind;
    return name;
}

// What the user reads when the engine judged a piece of the script (which
// starts at `start` in it) not to run.
QString judgementText(const ScriptJudgement& j, const QString& script, qsizetype start)
{
    using Verdict = ScriptJudgement::Verdict;
    // psql's input is named by its line: its number in the script and its
    // text, from where the engine met it (a COPY named by the engine's cut
    // of the statement: its first line of SQL).
    const auto line = [&](const QString& message, const QString& kind = QString()) {
        qsizetype at = start + j.at;
        if (!j.statement.isEmpty() && firstSqlLineStart(j.statement) >= 0)
            at += firstSqlLineStart(j.statement);
        const datalayer::ScriptLine shown = datalayer::scriptLineAt(script, at, 60);
        return kind.isEmpty() ? message.arg(shown.number).arg(shown.text)
                              : message.arg(QString::number(shown.number), shown.text, kind);
    };
    switch (j.verdict) {
    case Verdict::Runs:
        break;
    case Verdict::ControlsTransaction:
        return kScriptControlsTransactionMessage.arg(statementName(j.statement, j.kind));
    case Verdict::AttachesFile:
        return kScriptAttachesMessage.arg(statementName(j.statement, j.kind));
    case Verdict::SetsProcess:
        return kScriptSetsProcessMessage.arg(statementName(j.statement, j.kind));
    case Verdict::PsqlCommand:
        return line(kScriptPsqlCommandMessage);
    case Verdict::PsqlCopy:
        return line(kScriptPsqlCopyMessage, j.kind.isEmpty() ? datalayer::copyKindOf(j.statement) : j.kind);
    case Verdict::Fails:
        return j.error;
    }
    return QString();
}

// Judges every piece of the script, then runs them: nothing runs unless
// the engine judged all of it to run. False with the reason recorded on
// the connection.
bool judgeAndRun(ConnectionObject::Impl& d, const QString& script)
{
    std::vector<Piece> pieces;
    if (!piecesOf(d, script, &pieces))
        return false;
    for (const Piece& piece : pieces) {
        const ScriptJudgement j = d.dialect().judgeScript(d.db(), piece.text);
        if (j.verdict != ScriptJudgement::Verdict::Runs) {
            d.fail(judgementText(j, script, piece.start));
            return false;
        }
    }
    for (const Piece& piece : pieces) {
        QString error;
        if (!d.dialect().runScript(d.db(), piece.text, &error)) {
            d.fail(error);
            return false;
        }
    }
    return true;
}

}  // namespace

bool RunSqlScript(ConnectionObject& connection, const QString& script)
{
    ConnectionObject::Impl& d = *connection.impl();
    if (!d.readyForStatement())
        return false;
    // The engines read a NUL as the end of the text: what follows it would
    // be dropped unseen.
    if (script.contains(QChar(0))) {
        d.fail(kScriptHoldsNulMessage);
        return false;
    }
    if (d.session.inTransaction())
        return connection.tolerant([&] { return judgeAndRun(d, script); });
    if (!connection.beginTrans())
        return false;
    if (!judgeAndRun(d, script)) {
        const QString why = connection.firstErrorText();
        const FailureKind kind = connection.lastFailure();
        connection.rollbackTrans();
        d.error = why;
        d.failureKind = kind;
        return false;
    }
    return connection.commitTrans();
}

void CloseScriptSession(ConnectionObject& connection)
{
    const QString discard = connection.dialect().discardSessionStatement();
    if (connection.isOpen() && !connection.inTransaction() && !discard.isEmpty())
        connection.execute(discard);
    connection.close();
}

bool ReadyScriptSession(ConnectionObject& connection, const QString& connectionString)
{
    if (connection.isOpen()) {
        const QString empty = connection.dialect().emptySessionStatement();
        if (!connection.inTransaction() && !empty.isEmpty() && connection.execute(empty))
            return true;
        CloseScriptSession(connection);
    }
    return connection.open(connectionString);
}

std::optional<bool> WritesRefused(ConnectionObject& connection)
{
    const QString query = connection.dialect().writesRefusedQuery();
    if (query.isEmpty())
        return false;
    RecordsetObject rs;
    rs.setActiveConnection(connection);
    if (!rs.open(query) || !rs.hasRow())
        return std::nullopt;
    return rs.value(0).toInt() == 1;
}

QString FirstSqlLine(const QString& sql)
{
    const qsizetype start = firstSqlLineStart(sql);
    if (start < 0)
        return QString();
    qsizetype end = sql.indexOf(QLatin1Char('\n'), start);
    if (end < 0)
        end = sql.size();
    return sql.sliced(start, end - start).trimmed();
}

namespace datalayer {

ScriptLine scriptLineAt(const QString& script, qsizetype index, qsizetype shown)
{
    index = std::clamp<qsizetype>(index, 0, script.size());
    const qsizetype from = index == 0 ? 0 : script.lastIndexOf(QLatin1Char('\n'), index - 1) + 1;
    qsizetype to = script.indexOf(QLatin1Char('\n'), from);
    if (to < 0)
        to = script.size();
    ScriptLine line;
    line.number = int(QStringView(script).left(from).count(QLatin1Char('\n'))) + 1;
    line.text = script.sliced(from, to - from).trimmed();
    if (line.text.size() > shown)
        line.text = line.text.left(shown) + QStringLiteral("…");
    return line;
}

}  // namespace datalayer
