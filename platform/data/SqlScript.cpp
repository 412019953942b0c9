// The script runner: SQL from outside the program, split and judged by the
// engine that runs it (SqlDialect::runScript), with lines holding only GO
// as further separators.

#include "platform/data/DataLayerPrivate.h"

#include <algorithm>

namespace {

bool isGoLine(QStringView line)
{
    return line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0;
}

// Runs one piece of a script (no GO line in it that separates); false with
// the reason recorded on the connection.
bool runPiece(ConnectionObject::Impl& d, const QString& piece)
{
    if (piece.trimmed().isEmpty())
        return true;
    QString refused, error;
    if (d.dialect().runScript(d.db(), piece, &refused, &error))
        return true;
    if (refused.isEmpty()) {
        d.fail(error);
        return false;
    }
    QString statement = FirstSqlLine(refused);
    if (statement.endsWith(QLatin1Char(';')))
        statement = statement.chopped(1).trimmed();
    d.fail(error.arg(statement));
    return false;
}

// Runs the script piece by piece: a GO line separates where the text
// before it, ended by ";", ends a statement to the engine. Elsewhere (in a
// quote, a comment, a body) it stays in the text, where the engine judges
// it with the rest.
bool runPieces(ConnectionObject::Impl& d, const QString& script)
{
    qsizetype pieceStart = 0;
    for (qsizetype lineStart = 0; lineStart <= script.size();) {
        qsizetype lineEnd = script.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = script.size();
        if (isGoLine(QStringView(script).sliced(lineStart, lineEnd - lineStart))) {
            const QString before = script.sliced(pieceStart, lineStart - pieceStart);
            QString error;
            const std::optional<bool> ends = d.dialect().endsStatement(d.db(), before, &error);
            if (!ends) {
                d.fail(error);
                return false;
            }
            if (*ends) {
                if (!runPiece(d, before))
                    return false;
                pieceStart = std::min(lineEnd + 1, script.size());
            }
        }
        lineStart = lineEnd + 1;
    }
    return runPiece(d, script.sliced(pieceStart));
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
        return connection.tolerant([&] { return runPieces(d, script); });
    if (!connection.beginTrans())
        return false;
    if (!runPieces(d, script)) {
        const QString why = connection.firstErrorText();
        const FailureKind kind = connection.lastFailure();
        connection.rollbackTrans();
        d.error = why;
        d.failureKind = kind;
        return false;
    }
    return connection.commitTrans();
}

QString FirstSqlLine(const QString& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        if (sql.at(i).isSpace()) {
            ++i;
        } else if (QStringView(sql).sliced(i).startsWith(u"--")) {
            i = sql.indexOf(QLatin1Char('\n'), i);
            if (i < 0)
                return QString();
        } else if (QStringView(sql).sliced(i).startsWith(u"/*")) {
            i = sql.indexOf(QLatin1String("*/"), i + 2);
            if (i < 0)
                return QString();
            i += 2;
        } else {
            break;
        }
    }
    qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
    if (end < 0)
        end = n;
    return sql.sliced(i, end - i).trimmed();
}
