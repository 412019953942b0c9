// The PostgreSQL dialect's scripts from outside the program, judged and run
// by the server, never by a reader of ours. The server's parser splits a
// script into its statements: Parse requests of the unnamed statement read a
// text and run nothing (ParseQuestions). Then every statement is judged
// before any runs, by PL/pgSQL's EXECUTE inside a function declared STABLE
// (kCreateJudge): there the server refuses transaction control and COPY to
// or from the client as it meets them, whatever their words, and refuses
// every other command but a query as not read-only, before it runs; a
// query, which would run there, is never handed to it. A script judged to
// run goes whole to PL/pgSQL's EXECUTE (kRunGuarded), which hands it to the
// server's own parser (SPI): every statement is read before any runs, then
// each is analysed and run in turn, so that one may use a table the one
// before it made. A procedure or DO block that would commit is refused by
// the server as it runs (invalid transaction termination, 2D000). The
// script travels as a bound value, never spliced into a statement.

#include "platform/data/PostgresDialect.h"
#include "platform/data/RowStore.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>
#include <vector>

namespace {

// Runs the text in warebook.script through EXECUTE. A refusal of
// transaction control (which judging has already found, unless a new kind
// of statement brings one) is told from any other feature the server lacks
// by its words, which EXECUTE of a COMMIT gives here and now (in the
// server's language), and raised as invalid transaction termination, as the
// server raises a procedure's COMMIT.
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

// Judges statements (a JSON array of their texts) without running any, and
// answers with the number of the first refused (counted from 1) and what it
// is ("transaction", "copy"), or NULL. Declared STABLE, so that EXECUTE
// runs a command only when it is a query and refuses every other as not
// read-only before it runs. Before that it refuses transaction control and
// COPY to or from the client, with words told apart by those it gives for
// a COMMIT and for a COPY FROM STDIN of our own here and now. A query would
// run: a statement goes to EXECUTE on its own only when the server's parser
// cannot read "PREPARE warebook_judged AS" before it (PREPARE takes every
// query and nothing else); that PREPARE is itself refused as not
// read-only, so it prepares nothing. Neither text can run anything else:
// the statement is one as the server's parser cut it, and whatever EXECUTE
// meets first (the PREPARE, or a command that is no query) is refused
// before it runs, which ends that EXECUTE.
const QString kCreateJudge = QStringLiteral(R"SQL(CREATE FUNCTION pg_temp.warebook_judge(statements json) RETURNS text
LANGUAGE plpgsql STABLE AS $warebook$
DECLARE
  statement text;
  at bigint;
  said text;
  state text;
  transaction_refusal text;
  copy_refusal text;
BEGIN
  BEGIN
    EXECUTE 'COMMIT';
  EXCEPTION WHEN OTHERS THEN
    GET STACKED DIAGNOSTICS transaction_refusal = MESSAGE_TEXT;
  END;
  BEGIN
    EXECUTE 'COPY pg_catalog.pg_class FROM STDIN';
  EXCEPTION WHEN OTHERS THEN
    GET STACKED DIAGNOSTICS copy_refusal = MESSAGE_TEXT;
  END;
  FOR at, statement IN SELECT ordinality, value FROM json_array_elements_text(statements) WITH ORDINALITY LOOP
    state := NULL;
    BEGIN
      EXECUTE 'PREPARE warebook_judged AS ' || statement;
    EXCEPTION WHEN OTHERS THEN
      GET STACKED DIAGNOSTICS state = RETURNED_SQLSTATE;
    END;
    CONTINUE WHEN state IS DISTINCT FROM '42601';
    BEGIN
      EXECUTE statement;
    EXCEPTION WHEN OTHERS THEN
      GET STACKED DIAGNOSTICS said = MESSAGE_TEXT;
      IF said = transaction_refusal THEN
        RETURN at || ' transaction';
      ELSIF said = copy_refusal THEN
        RETURN at || ' copy';
      END IF;
    END;
  END LOOP;
  RETURN NULL;
END
$warebook$)SQL");

// The SQLSTATE of a refusal met as a script runs: invalid transaction
// termination.
const QString kRefusedState = QStringLiteral("2D000");

// Runs a statement without values; false with the server's text.
bool exec(const QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = datalayer::errorTextOf(q.lastError());
    return false;
}

// The first value of a statement's first row, as text; nullopt with the
// server's text when it failed.
std::optional<QString> firstValue(const QSqlDatabase& db, const QString& sql, const QVariantList& params,
                                  QString* error)
{
    QStringList names;
    RowStore rows;
    const std::optional<bool> ok = postgresdialect::readRows(db, sql, params, &names, &rows, error, nullptr);
    if (!ok) {
        *error = kServerUnreachableMessage;  // busy with another result, or gone
        return std::nullopt;
    }
    if (!*ok)
        return std::nullopt;
    return rows.rowCount() > 0 ? rows.value(0, 0).toString() : QString();
}

// The script a later kRunGuarded runs, as a variable that ends with the
// transaction (or the savepoint) it was set in.
bool setScript(const QSqlDatabase& db, const QString& script, QString* error)
{
    return firstValue(db, QStringLiteral("SELECT set_config('warebook.script', ?, true) AS v"), {script}, error)
        .has_value();
}

// The index in text of the character at a position the server gives
// (counted from 1, in characters, not in halves of one).
qsizetype indexOfPosition(const QString& text, qsizetype position)
{
    qsizetype i = 0;
    for (qsizetype passed = 0; i < text.size() && passed < position - 1; ++passed)
        i += text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    return i;
}

// "LINE n: " and the start of the text's line that holds the character at
// index, as the server's own texts point at a line.
QString lineAt(const QString& text, qsizetype index)
{
    const datalayer::ScriptLine line = datalayer::scriptLineAt(text, index, 100);
    return QStringLiteral("LINE %1: %2").arg(line.number).arg(line.text);
}

// What the server said of a failed request.
struct ServerError {
    QString severity, message, detail, hint, state, context;
    int position = -1;  // in the text of the request, counted from 1
    int internalPosition = -1;  // in the text of internalQuery
    QByteArray internalQuery;

    static ServerError of(const PGresult* r)
    {
        const auto field = [r](int code) { return QString::fromUtf8(PQresultErrorField(r, code)); };
        ServerError e;
        e.severity = field(PG_DIAG_SEVERITY);
        e.message = field(PG_DIAG_MESSAGE_PRIMARY);
        e.detail = field(PG_DIAG_MESSAGE_DETAIL);
        e.hint = field(PG_DIAG_MESSAGE_HINT);
        e.state = field(PG_DIAG_SQLSTATE);
        e.context = field(PG_DIAG_CONTEXT);
        if (const char* p = PQresultErrorField(r, PG_DIAG_STATEMENT_POSITION))
            e.position = atoi(p);
        if (const char* p = PQresultErrorField(r, PG_DIAG_INTERNAL_POSITION)) {
            e.internalPosition = atoi(p);
            e.internalQuery = PQresultErrorField(r, PG_DIAG_INTERNAL_QUERY);
        }
        return e;
    }

    // Its words as the data layer's texts give them: message, detail and
    // hint, then the script's line at index (when not negative), the
    // SQLSTATE last. Not its context, which would repeat the whole script.
    QString text(const QString& script, qsizetype index) const
    {
        QString t = severity + QStringLiteral(":  ") + message;
        if (!detail.isEmpty())
            t += QStringLiteral("\nDETAIL:  ") + detail;
        if (!hint.isEmpty())
            t += QStringLiteral("\nHINT:  ") + hint;
        if (index >= 0)
            t += QLatin1Char('\n') + lineAt(script, index);
        return t + QStringLiteral("(%1)").arg(state);
    }
};

// The server's words for a script that failed as it ran, with the script's
// line the server points at.
QString scriptErrorText(PGconn* c, const PGresult* r, const QString& script)
{
    const ServerError e = ServerError::of(r);
    if (e.state.isEmpty())
        return QString::fromUtf8(PQerrorMessage(c)).trimmed();  // no answer: the session broke
    const bool inScript = e.internalPosition > 0 && e.internalQuery == script.toUtf8();
    QString text = e.text(script, inScript ? indexOfPosition(script, e.internalPosition) : -1);
    // A refusal met as the script ran names where: a procedure's own line
    // (its context's first), never the script's text.
    if (e.state == kRefusedState) {
        const QString where = e.context.section(QLatin1Char('\n'), 0, 0);
        if (!where.isEmpty() && !where.startsWith(QLatin1String("SQL statement"))
            && !where.contains(QLatin1String("inline_code_block")))
            text += QStringLiteral("\nCONTEXT:  ") + where;
    }
    return text;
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
        *refused = ServerError::of(r).state == kRefusedState;
    }
    PQclear(r);
    return ok;
}

// Questions to the server's parser alone: a Parse request of the unnamed
// statement reads its text and runs nothing. Inside a transaction the
// questions stand under a savepoint, which the first that fails aborts;
// the server still reads each text first (and answers a text it cannot
// read, or one of several statements, as before), and answers one whole
// statement only with the aborted transaction (25P02), which counts as
// read. The savepoint is rolled back when the questions are over.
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
        if (m_ready && m_inTransaction && command("ROLLBACK TO SAVEPOINT warebook_parse"))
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
        const QByteArray sql = question(text);
        Result b;
        if (!parse(sql, &b, error))
            return std::nullopt;
        if (!readWhole(b))
            return answerOf(b, nullptr);
        if (!knowOpenQuote(error))
            return std::nullopt;
        Result a;
        if (!parse(sql + '\'', &a, error))
            return std::nullopt;
        return answerOf(b, &a);
    }

    // ask() for several texts at once: both questions of each sent in one
    // exchange with the server (libpq's pipeline), the answers in order.
    std::optional<std::vector<Answer>> askAll(const QStringList& texts, QString* error)
    {
        if (!knowOpenQuote(error))
            return std::nullopt;
        std::vector<QByteArray> sqls;
        for (const QString& text : texts) {
            sqls.push_back(question(text));
            sqls.push_back(sqls.back() + '\'');
        }
        std::vector<Result> results;
        if (!parseAll(sqls, &results, error))
            return std::nullopt;
        std::vector<Answer> answers;
        for (size_t k = 0; k < results.size(); k += 2)
            answers.push_back(answerOf(results[k], &results[k + 1]));
        return answers;
    }

    // What the parser makes of a whole script (a line comment at its end
    // closed): read (blank, or several statements), or the first error it
    // meets. The error's position is an index into the script, or -1.
    struct Reading {
        bool read = false;
        ServerError error;
        qsizetype at = -1;
    };
    std::optional<Reading> read(const QString& script, QString* error)
    {
        Result r;
        if (!parse(kFirst + script.toUtf8() + "\n;", &r, error))
            return std::nullopt;
        Reading reading;
        reading.read = readWhole(r);
        if (!reading.read) {
            reading.error = r.error;
            if (r.error.position > kFirstCharacters)
                reading.at = indexOfPosition(script, r.error.position - kFirstCharacters);
        }
        return reading;
    }

private:
    struct Result {
        bool ok = false;
        ServerError error;
    };

    // After a first statement of its own, the text is never analysed
    // (nothing is looked up in the catalog): the parser reads it and
    // answers that it will not prepare several statements at once.
    static QByteArray question(const QString& text) { return kFirst + text.toUtf8() + ';'; }

    // The parser read the question whole: blank, or several statements.
    static bool readWhole(const Result& b)
    {
        return b.ok || (b.error.state == QLatin1String("42601") && b.error.position < 0);
    }

    // The answer from the question (b) and, when b was read whole, the same
    // question with a quote after its ";" (a).
    Answer answerOf(const Result& b, const Result* a) const
    {
        Answer answer;
        if (b.error.state != QLatin1String("42601") && !b.ok) {
            // Not a syntax error: the parser read a whole statement there
            // and refused what it is (CREATE ASSERTION, ...).
            answer.ends = true;
        } else if (!readWhole(b)) {
            answer.stoppedAt = b.error.position;
        } else {
            // Read whole: the ";" may still lie in a comment to the end of
            // the line, which would hide a quote after it too; only a ";"
            // that ends a statement leaves that quote open where the parser
            // meets it.
            answer.blank = b.ok;
            answer.ends = a && !a->ok && a->error.message == m_openQuote;
        }
        return answer;
    }

    // The parser's words for a quote left open at the end.
    bool knowOpenQuote(QString* error)
    {
        if (!m_openQuote.isEmpty())
            return true;
        Result bare;
        if (!parse(QByteArrayLiteral("'"), &bare, error))
            return false;
        m_openQuote = bare.error.message;
        return true;
    }

    // The statement of our own before the text asked about.
    static inline const QByteArray kFirst = QByteArrayLiteral("SELECT;\n");
    static constexpr int kFirstCharacters = 8;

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
        result->ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!result->ok)
            result->error = ServerError::of(r);
        PQclear(r);
        if (!result->ok && result->error.state.isEmpty()) {
            // No answer of the parser: the session broke.
            *error = QString::fromUtf8(PQerrorMessage(m_c)).trimmed();
            m_ready = false;
            return false;
        }
        // One whole statement, read, met by the aborted savepoint.
        if (!result->ok && m_inTransaction && result->error.state == QLatin1String("25P02"))
            result->ok = true;
        return true;
    }

    // parse() for each text, all sent before the first answer is read,
    // each followed by a Sync (a failed Parse then passes over nothing but
    // itself). libpq reads the answers as they come while it still sends,
    // so that neither side waits on the other.
    bool parseAll(const std::vector<QByteArray>& sqls, std::vector<Result>* results, QString* error)
    {
        if (!m_ready || PQenterPipelineMode(m_c) != 1) {
            for (const QByteArray& sql : sqls) {
                Result r;
                if (!parse(sql, &r, error))
                    return false;
                results->push_back(r);
            }
            return true;
        }
        bool ok = true;
        for (const QByteArray& sql : sqls)
            ok = ok && PQsendPrepare(m_c, "", sql.constData(), 0, nullptr) == 1 && PQpipelineSync(m_c) == 1;
        for (size_t k = 0; ok && k < sqls.size(); ++k) {
            PGresult* r = PQgetResult(m_c);
            const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
            Result one;
            one.ok = status == PGRES_COMMAND_OK;
            if (r && status == PGRES_FATAL_ERROR)
                one.error = ServerError::of(r);
            PQclear(r);
            ok = r && (one.ok || !one.error.state.isEmpty());
            // The end of the question's results, then its Sync.
            while (ok && (r = PQgetResult(m_c)) != nullptr) {
                ok = false;
                PQclear(r);
            }
            r = ok ? PQgetResult(m_c) : nullptr;
            ok = ok && r && PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (ok && !one.ok && m_inTransaction && one.error.state == QLatin1String("25P02"))
                one.ok = true;  // one whole statement, read, met by the aborted savepoint
            results->push_back(one);
        }
        if (!ok || PQexitPipelineMode(m_c) != 1) {
            // No answer of the parser: the session broke.
            *error = QString::fromUtf8(PQerrorMessage(m_c)).trimmed();
            if (error->isEmpty())
                *error = kServerUnreachableMessage;
            m_ready = false;
            return false;
        }
        return true;
    }

    PGconn* m_c;
    bool m_inTransaction = false;
    bool m_ready = false;
    QString m_openQuote;  // the parser's words for a quote left open at the end
};

// How many questions go to the server in one exchange at most, and about
// how much text (characters).
constexpr qsizetype kQuestionsAtOnce = 64;
constexpr qsizetype kTextAtOnce = 256 * 1024;

// Where a statement stands in its script, without the ";" that ends it.
struct Span {
    qsizetype start = 0;
    qsizetype length = 0;
};

// The statements of a script as the server's parser cuts it, blank ones
// left out. Every ";" is asked about in turn; one the parser stops before
// for a quote, a comment or a quoted name begun earlier (the same place for
// each) stands in that quote, as every ";" after it does until the quote
// closes, so those are passed over by halving instead of one by one. From
// a text the parser cannot read on, the rest is one piece.
std::optional<std::vector<Span>> statementsOf(ParseQuestions& parser, const QString& script, QString* error)
{
    std::vector<qsizetype> cuts;
    for (qsizetype i = 0; i < script.size(); ++i)
        if (script.at(i) == QLatin1Char(';'))
            cuts.push_back(i);
    std::vector<Span> statements;
    qsizetype start = 0;
    const auto ask = [&](size_t cut) { return parser.ask(script.sliced(start, cuts[cut] - start), error); };
    // Most ";" end a statement: the cuts ahead are asked in batches (one
    // exchange with the server each), each as if the cut before it ended
    // one. An answer holds while the statement it was asked for starts
    // where the cut before it left off.
    std::vector<ParseQuestions::Answer> ahead;
    size_t aheadFrom = 0;
    qsizetype aheadStart = -1;  // where the statement of the first cut ahead starts
    const auto batch = [&](size_t cut) -> std::optional<ParseQuestions::Answer> {
        const bool held = cut >= aheadFrom && cut < aheadFrom + ahead.size() &&
                          start == (cut == aheadFrom ? aheadStart : cuts[cut - 1] + 1);
        if (!held) {
            aheadFrom = cut;
            aheadStart = start;
            QStringList texts;
            qsizetype characters = 0;
            for (size_t c = cut; c < cuts.size() && texts.size() < kQuestionsAtOnce && characters < kTextAtOnce; ++c) {
                const qsizetype from = c == cut ? start : cuts[c - 1] + 1;
                texts << script.sliced(from, cuts[c] - from);
                characters += cuts[c] - from;
            }
            std::optional<std::vector<ParseQuestions::Answer>> answers = parser.askAll(texts, error);
            if (!answers)
                return std::nullopt;
            ahead = std::move(*answers);
        }
        return ahead[cut - aheadFrom];
    };
    // The answer for the cut about to be asked when the search past a
    // quote has already had it.
    std::optional<ParseQuestions::Answer> known;
    for (size_t i = 0; i < cuts.size();) {
        const std::optional<ParseQuestions::Answer> answer = known ? known : batch(i);
        known.reset();
        if (!answer)
            return std::nullopt;
        if (answer->ends) {
            if (!answer->blank)
                statements.push_back({start, cuts[i] - start});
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
    const std::optional<ParseQuestions::Answer> last = parser.ask(script.sliced(start), error);
    if (!last)
        return std::nullopt;
    if (!last->blank)
        statements.push_back({start, script.size() - start});
    return statements;
}

// kCreateJudge's answer for the statements, under a savepoint that takes
// the function away again; nullopt with the server's text when it could
// not be asked.
std::optional<QString> judged(const QSqlDatabase& db, const QJsonArray& statements, QString* error)
{
    if (!exec(db, QStringLiteral("SAVEPOINT warebook_judge"), error))
        return std::nullopt;
    std::optional<QString> answer;
    if (exec(db, kCreateJudge, error))
        answer = firstValue(db, QStringLiteral("SELECT pg_temp.warebook_judge(CAST(? AS json)) AS v"),
                            {QString::fromUtf8(QJsonDocument(statements).toJson(QJsonDocument::Compact))}, error);
    QString ignored;
    if (exec(db, QStringLiteral("ROLLBACK TO SAVEPOINT warebook_judge"), answer ? error : &ignored))
        exec(db, QStringLiteral("RELEASE SAVEPOINT warebook_judge"), answer ? error : &ignored);
    else
        answer.reset();
    return answer;
}

}  // namespace

namespace postgresdialect {

ScriptJudgement judgeScript(const QSqlDatabase& db, const QString& script)
{
    ScriptJudgement j;
    const auto fails = [&j](const QString& why) {
        j.verdict = ScriptJudgement::Verdict::Fails;
        j.error = why;
        return j;
    };
    PGconn* c = pgHandleOf(db);
    if (!c || PQtransactionStatus(c) != PQTRANS_INTRANS)
        return fails(QStringLiteral("A script is judged inside a transaction"));
    QString error;
    ParseQuestions::Reading reading;
    std::vector<Span> statements;
    {
        ParseQuestions parser(c);
        const std::optional<ParseQuestions::Reading> read = parser.read(script, &error);
        if (!read)
            return fails(error);
        reading = *read;
        // A text the parser cannot read fails the script as it stands, but
        // the statements before it are judged first: a COPY from psql is
        // followed by its data, which is no SQL.
        if (!reading.read && reading.at < 0)
            return fails(reading.error.text(script, -1));
        const std::optional<std::vector<Span>> cut = statementsOf(parser, script, &error);
        if (!cut)
            return fails(error);
        statements = *cut;
    }
    QJsonArray texts;
    for (const Span& s : statements)
        if (reading.read || s.start + s.length < reading.at)
            texts.append(script.sliced(s.start, s.length));
    if (!texts.isEmpty()) {
        const std::optional<QString> answer = judged(db, texts, &error);
        if (!answer)
            return fails(error);
        if (!answer->isEmpty()) {
            const Span s = statements[size_t(answer->section(QLatin1Char(' '), 0, 0).toLongLong() - 1)];
            j.verdict = answer->endsWith(QLatin1String(" copy")) ? ScriptJudgement::Verdict::PsqlCopy
                                                                 : ScriptJudgement::Verdict::ControlsTransaction;
            j.at = s.start;
            j.statement = script.sliced(s.start, s.length);
            return j;
        }
    }
    if (!reading.read) {
        // psql's commands are found where the server's parser stopped,
        // never by looking for backslashes in the text: the server's lexer
        // reads a quote, an E'' string, a dollar quote, a quoted name or a
        // comment whole, backslashes and all, so a backslash it stops at
        // stands outside all of them, as a token of its own that no
        // statement takes. That is psql's command (\restrict, \connect,
        // \i, \gset, ...), not SQL. COPY from or to psql is the server's
        // own refusal of it (judged above), whatever its words.
        if (reading.at < script.size() && script.at(reading.at) == QLatin1Char('\\')) {
            j.verdict = ScriptJudgement::Verdict::PsqlCommand;
            j.at = reading.at;
            return j;
        }
        return fails(reading.error.text(script, reading.at));
    }
    return j;
}

bool runScript(const QSqlDatabase& db, const QString& script, QString* error)
{
    PGconn* c = pgHandleOf(db);
    if (!c || PQtransactionStatus(c) != PQTRANS_INTRANS) {
        *error = QStringLiteral("A script runs inside a transaction");
        return false;
    }
    bool refused = false;
    if (runGuarded(db, script, &refused, error))
        return true;
    if (refused)
        *error = kScriptEndedTransactionMessage.arg(*error);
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
