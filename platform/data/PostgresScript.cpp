// The PostgreSQL dialect's scripts from outside the program. The server
// reads them, in one pass: the whole script goes to PL/pgSQL's EXECUTE,
// which hands it to the server's own parser (SPI). That parser reads every
// statement of the script before any runs, so a script it cannot read (a
// syntax error, a statement it does not implement) runs nothing; then each
// statement is analysed and run in turn, so that one may use a table the
// one before it made. Transaction control is refused as the server meets it
// ("EXECUTE of transaction commands is not implemented"), and a procedure
// or DO block that would commit is refused by the server as well (invalid
// transaction termination, 2D000). The script travels as a bound value,
// set as a variable of the transaction, never spliced into a statement.

#include "platform/data/PostgresDialect.h"
#include "platform/data/RowStore.h"

#include <cstdlib>
#include <vector>

namespace {

// Runs the text in warebook.script through EXECUTE. The refusal of
// transaction control is told from any other feature the server lacks (a
// CREATE ASSERTION) by its words, which EXECUTE of a COMMIT gives here and
// now (in the server's language), and raised as invalid transaction
// termination.
const QString kRunGuarded = QStringLiteral(R"SQL(DO $warebook$
DECLARE
  said text;
  refusal text;
BEGIN
  EXECUTE current_setting('warebook.script');
EXCEPTION WHEN feature_not_supported THEN
  GET STACKED DIAGNOSTICS said = MESSAGE_TEXT;
  BEGIN
    EXECUTE 'COMMIT';
  EXCEPTION WHEN feature_not_supported THEN
    GET STACKED DIAGNOSTICS refusal = MESSAGE_TEXT;
  END;
  IF said = refusal THEN
    RAISE EXCEPTION USING ERRCODE = 'invalid_transaction_termination', MESSAGE = said;
  END IF;
  RAISE;
END
$warebook$)SQL");

// The SQLSTATE that ends the error text of a refusal.
const QString kRefusedState = QStringLiteral("(2D000)");

// Runs a statement without values; false with the server's text.
bool exec(const QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = datalayer::errorTextOf(q.lastError());
    return false;
}

// The script a later kRunGuarded runs, as a variable that ends with the
// transaction (or the savepoint) it was set in.
bool setScript(const QSqlDatabase& db, const QString& script, QString* error)
{
    QStringList names;
    RowStore rows;
    const std::optional<bool> ok =
        postgresdialect::readRows(db, QStringLiteral("SELECT set_config('warebook.script', ?, true) AS v"),
                                  {script}, &names, &rows, error, nullptr);
    if (!ok)
        *error = kServerUnreachableMessage;
    return ok.value_or(false);
}

// The line of text (counted from 1) that holds the character at a
// position the server gives (counted from 1, in characters), with the
// start of that line's text.
QString lineAt(const QString& text, int position)
{
    int line = 1;
    qsizetype lineStart = 0;
    int characters = 0;
    for (qsizetype i = 0; i < text.size() && characters < position - 1; ++i) {
        if (text.at(i).isLowSurrogate())
            continue;  // the second half of one character
        ++characters;
        if (text.at(i) == QLatin1Char('\n')) {
            ++line;
            lineStart = i + 1;
        }
    }
    qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
    if (lineEnd < 0)
        lineEnd = text.size();
    QString shown = text.sliced(lineStart, lineEnd - lineStart).trimmed();
    if (shown.size() > 100)
        shown = shown.left(100) + QStringLiteral("…");
    return QStringLiteral("LINE %1: %2").arg(line).arg(shown);
}

// The server's words for a script that failed: its message, detail and
// hint, the script's line it points at, and the SQLSTATE last, as the data
// layer's texts end. Not its context, which would repeat the whole script.
QString scriptErrorText(PGconn* c, const PGresult* r, const QString& script)
{
    const auto field = [r](int code) { return QString::fromUtf8(PQresultErrorField(r, code)); };
    const QString state = field(PG_DIAG_SQLSTATE);
    if (state.isEmpty())
        return QString::fromUtf8(PQerrorMessage(c)).trimmed();  // no answer: the session broke
    QString text = field(PG_DIAG_SEVERITY) + QStringLiteral(":  ") + field(PG_DIAG_MESSAGE_PRIMARY);
    if (const QString detail = field(PG_DIAG_MESSAGE_DETAIL); !detail.isEmpty())
        text += QStringLiteral("\nDETAIL:  ") + detail;
    if (const QString hint = field(PG_DIAG_MESSAGE_HINT); !hint.isEmpty())
        text += QStringLiteral("\nHINT:  ") + hint;
    const int position = field(PG_DIAG_INTERNAL_POSITION).toInt();
    if (position > 0 && PQresultErrorField(r, PG_DIAG_INTERNAL_QUERY) == script.toUtf8())
        text += QLatin1Char('\n') + lineAt(script, position);
    return text + QStringLiteral("(%1)").arg(state);
}

// Runs one text of SQL from outside through kRunGuarded; false with the
// server's text, *refused set when the server refused transaction control.
bool runGuarded(const QSqlDatabase& db, const QString& script, bool* refused, QString* error)
{
    *refused = false;
    if (!setScript(db, script, error))
        return false;
    PGconn* c = postgresdialect::pgHandleOf(db);
    if (!c) {
        *error = kServerUnreachableMessage;
        return false;
    }
    PGresult* r = PQexec(c, kRunGuarded.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) {
        *error = scriptErrorText(c, r, script);
        *refused = error->endsWith(kRefusedState);
    }
    PQclear(r);
    return ok;
}

// Questions to the server's parser alone: a Parse request of the unnamed
// statement reads its text and runs nothing. Inside a transaction each
// question stands under a savepoint, since a failed Parse aborts it.
class ParseQuestions {
public:
    explicit ParseQuestions(PGconn* c) : m_c(c)
    {
        m_inTransaction = c && PQtransactionStatus(c) == PQTRANS_INTRANS;
        if (m_inTransaction)
            m_ready = command("SAVEPOINT warebook_parse");
        else
            m_ready = c && PQtransactionStatus(c) == PQTRANS_IDLE;
    }
    ~ParseQuestions()
    {
        if (m_ready && m_inTransaction)
            command("RELEASE SAVEPOINT warebook_parse");
    }
    ParseQuestions(const ParseQuestions&) = delete;
    ParseQuestions& operator=(const ParseQuestions&) = delete;

    // What the parser makes of a text cut short: the text before a cut,
    // ended there by ";".
    struct Answer {
        bool ends = false;  // the ";" ends a statement: outside every quote, comment and body
        bool blank = false;  // and the text holds no statement (blanks and comments only)
        // Where the parser stopped when it does not end one: inside a
        // quote, a comment or a name in quotes it is where that began, the
        // same for every cut until it closes.
        int stoppedAt = -1;
    };

    // nullopt with the reason in *error when the server could not be asked.
    std::optional<Answer> ask(const QString& text, QString* error)
    {
        // After a first statement of its own, the text is never analysed
        // (nothing is looked up in the catalog): the parser reads it and
        // answers that it will not prepare several statements at once.
        const QByteArray utf8 = QByteArrayLiteral("SELECT;\n") + text.toUtf8() + ';';
        Result b;
        if (!parse(utf8, &b, error))
            return std::nullopt;
        Answer answer;
        if (b.ok) {
            answer.ends = answer.blank = true;
        } else if (b.state != "42601") {
            // Not a syntax error: the parser read a whole statement there
            // and refused what it is (CREATE ASSERTION, ...).
            answer.ends = true;
        } else if (b.position >= 0) {
            answer.stoppedAt = b.position;
        } else {
            // Several statements, read whole: the ";" may still lie in a
            // comment to the end of the line, which would hide a quote
            // after it too; only a ";" that ends a statement leaves that
            // quote open where the parser meets it.
            if (m_openQuote.isEmpty()) {
                Result bare;
                if (!parse(QByteArrayLiteral("'"), &bare, error))
                    return std::nullopt;
                m_openQuote = bare.message;
            }
            Result a;
            if (!parse(utf8 + '\'', &a, error))
                return std::nullopt;
            answer.ends = !a.ok && a.message == m_openQuote;
        }
        return answer;
    }

private:
    struct Result {
        bool ok = false;
        QByteArray state;
        QByteArray message;
        int position = -1;
    };

    bool command(const char* sql)
    {
        PGresult* r = PQexec(m_c, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    }

    bool parse(const QByteArray& sql, Result* result, QString* error)
    {
        if (!m_ready) {
            *error = m_c ? QString::fromUtf8(PQerrorMessage(m_c)).trimmed() : kServerUnreachableMessage;
            if (error->isEmpty())
                *error = QStringLiteral("The script cannot be read here: the transaction has failed");
            return false;
        }
        PGresult* r = PQprepare(m_c, "", sql.constData(), 0, nullptr);
        const ExecStatusType status = PQresultStatus(r);
        result->ok = status == PGRES_COMMAND_OK;
        if (!result->ok) {
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            const char* message = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
            const char* position = PQresultErrorField(r, PG_DIAG_STATEMENT_POSITION);
            result->state = state;
            result->message = message;
            result->position = position ? atoi(position) : -1;
        }
        PQclear(r);
        if (!result->ok && result->state.isEmpty()) {
            // No answer of the parser: the session broke.
            *error = QString::fromUtf8(PQerrorMessage(m_c)).trimmed();
            m_ready = false;
            return false;
        }
        if (!result->ok && m_inTransaction && !command("ROLLBACK TO SAVEPOINT warebook_parse")) {
            *error = QString::fromUtf8(PQerrorMessage(m_c)).trimmed();
            m_ready = false;
            return false;
        }
        return true;
    }

    PGconn* m_c;
    bool m_inTransaction = false;
    bool m_ready = false;
    QByteArray m_openQuote;  // the parser's words for a quote left open at the end
};

// The statements of a script as the server's parser cuts it, each without
// the ";" that ends it, blank ones left out. Every ";" is asked about in
// turn; one the parser stops before for a quote, a comment or a quoted
// name begun earlier (the same place for each) stands in that quote, as
// every ";" after it does until the quote closes, so those are passed over
// by halving instead of one by one.
std::optional<QStringList> statementsOf(ParseQuestions& parser, const QString& script, QString* error)
{
    std::vector<qsizetype> cuts;
    for (qsizetype i = 0; i < script.size(); ++i)
        if (script.at(i) == QLatin1Char(';'))
            cuts.push_back(i);
    QStringList statements;
    qsizetype start = 0;
    const auto ask = [&](size_t cut) { return parser.ask(script.sliced(start, cuts[cut] - start), error); };
    // The answer for the cut about to be asked when the search past a
    // quote has already had it.
    std::optional<ParseQuestions::Answer> known;
    for (size_t i = 0; i < cuts.size();) {
        const std::optional<ParseQuestions::Answer> answer = known ? known : ask(i);
        known.reset();
        if (!answer)
            return std::nullopt;
        if (answer->ends) {
            if (!answer->blank)
                statements << script.sliced(start, cuts[i] - start);
            start = cuts[i] + 1;
            ++i;
            continue;
        }
        if (answer->stoppedAt < 0) {
            ++i;
            continue;
        }
        // The first cut past the quote: ahead in doubling steps, then halved.
        const auto past = [&](const ParseQuestions::Answer& a) {
            return a.ends || a.stoppedAt != answer->stoppedAt;
        };
        size_t inside = i, beyond = cuts.size();
        for (size_t step = 1; inside + step < cuts.size(); step *= 2) {
            const std::optional<ParseQuestions::Answer> further = ask(inside + step);
            if (!further)
                return std::nullopt;
            if (past(*further)) {
                beyond = inside + step;
                known = further;
                break;
            }
            inside += step;
        }
        while (beyond - inside > 1) {
            const size_t middle = inside + (beyond - inside) / 2;
            const std::optional<ParseQuestions::Answer> further = ask(middle);
            if (!further)
                return std::nullopt;
            if (past(*further)) {
                beyond = middle;
                known = further;
            } else {
                inside = middle;
            }
        }
        i = beyond;
    }
    const QString rest = script.sliced(start);
    const std::optional<ParseQuestions::Answer> last = parser.ask(rest, error);
    if (!last)
        return std::nullopt;
    if (!last->blank)
        statements << rest;
    return statements;
}

// The statement a refused script was refused for. The server does not say
// which it was; it is found only now, by running the script once more,
// statement by statement as the server cuts it, until one is refused. What
// that run did is undone with the rest of the script (the caller's
// savepoint), as the first run's was. Empty when it cannot be told.
QString refusedStatement(const QSqlDatabase& db, const QString& script)
{
    QString error;
    std::optional<QStringList> statements;
    {
        ParseQuestions parser(postgresdialect::pgHandleOf(db));
        statements = statementsOf(parser, script, &error);
    }
    if (!statements)
        return QString();
    for (const QString& statement : std::as_const(*statements)) {
        bool refused = false;
        if (!runGuarded(db, statement, &refused, &error))
            return refused ? statement : QString();
    }
    return QString();
}

}  // namespace

namespace postgresdialect {

bool runScript(const QSqlDatabase& db, const QString& script, QString* refused, QString* error)
{
    PGconn* c = pgHandleOf(db);
    if (!c || PQtransactionStatus(c) != PQTRANS_INTRANS) {
        *error = QStringLiteral("A script runs inside a transaction");
        return false;
    }
    // The refused run is undone before its statement is looked for.
    if (!exec(db, QStringLiteral("SAVEPOINT warebook_script"), error))
        return false;
    bool wasRefused = false;
    if (runGuarded(db, script, &wasRefused, error))
        return exec(db, QStringLiteral("RELEASE SAVEPOINT warebook_script"), error);
    if (!wasRefused)
        return false;
    QString ignored;
    if (exec(db, QStringLiteral("ROLLBACK TO SAVEPOINT warebook_script"), &ignored)) {
        *refused = refusedStatement(db, script);
        exec(db, QStringLiteral("ROLLBACK TO SAVEPOINT warebook_script"), &ignored);
    }
    // Said with the script's own first statement when the second run did
    // not meet the refusal again.
    if (refused->isEmpty())
        *refused = script;
    *error = kScriptControlsTransactionMessage;
    return false;
}

std::optional<bool> endsStatement(const QSqlDatabase& db, const QString& text, QString* error)
{
    ParseQuestions parser(pgHandleOf(db));
    const std::optional<ParseQuestions::Answer> answer = parser.ask(text, error);
    if (!answer)
        return std::nullopt;
    return answer->ends;
}

}  // namespace postgresdialect
