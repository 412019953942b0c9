// The PostgreSQL dialect's scripts from outside the program. The server
// reads them: its own parser cuts a script into statements, and inside a
// transaction each statement runs through PL/pgSQL's EXECUTE, which refuses
// transaction control ("EXECUTE of transaction commands is not
// implemented") as the server reads the statement. A procedure or DO block
// that would commit is refused by the server as well (invalid transaction
// termination, 2D000). The script travels as a bound value, set as a
// variable of the session, never spliced into a statement.

#include "platform/data/PostgresDialect.h"
#include "platform/data/RowStore.h"

namespace {

// Cuts the script in warebook.script into the statements the server reads
// (warebook.statements, a text array; those of only blanks and comments
// left out), and says in warebook.ends whether the script, ended by ";",
// ends a statement. Nothing of the script runs: each try hands the parser
// the text up to a ";" followed by a probe, which the parser itself
// refuses ("CREATE ASSERTION is not yet implemented") as soon as it has
// read it, so only where the text before it ended a statement; anywhere
// else (inside a quote, a comment, a body, a statement) the parser fails
// sooner, and the probe's tail leaves every quote and comment it could
// fall into unterminated, so that no text ever parses whole and runs.
const QString kSplitScript = QStringLiteral(R"SQL(DO $warebook$
DECLARE
  probe constant text := 'CREATE ASSERTION warebook CHECK (true);' || chr(10) || '''"*/ /*';
  marker text;
  pieces constant text[] := string_to_array(current_setting('warebook.script'), ';');
  n constant int := coalesce(array_length(pieces, 1), 0);
  statements text[] := '{}';
  reading text := '';
  said text;
  state text;
  ends boolean := n = 0;
BEGIN
  BEGIN
    EXECUTE probe;
  EXCEPTION WHEN feature_not_supported THEN
    GET STACKED DIAGNOSTICS marker = MESSAGE_TEXT;
  END;
  FOR i IN 1 .. n LOOP
    reading := reading || pieces[i];
    BEGIN
      EXECUTE reading || ';' || probe;
      RAISE EXCEPTION 'parsed whole';
    EXCEPTION WHEN OTHERS THEN
      GET STACKED DIAGNOSTICS said = MESSAGE_TEXT, state = RETURNED_SQLSTATE;
    END;
    ends := state = '0A000' AND said = marker;
    IF i < n AND NOT ends THEN
      reading := reading || ';';
      CONTINUE;
    END IF;
    BEGIN
      EXECUTE reading || chr(10) || probe;
      RAISE EXCEPTION 'parsed whole';
    EXCEPTION WHEN OTHERS THEN
      GET STACKED DIAGNOSTICS said = MESSAGE_TEXT, state = RETURNED_SQLSTATE;
    END;
    IF NOT (state = '0A000' AND said = marker) THEN
      statements := statements || (reading || CASE WHEN i < n THEN ';' ELSE '' END);
    END IF;
    reading := '';
  END LOOP;
  PERFORM set_config('warebook.statements', statements::text, false);
  PERFORM set_config('warebook.ends', ends::text, false);
END
$warebook$)SQL");

// Runs the statement in warebook.statement through EXECUTE. The refusal
// of transaction control is told from any other feature the server lacks
// by its words, which EXECUTE of a COMMIT gives here and now (in the
// server's language), and raised as invalid transaction termination.
const QString kRunGuarded = QStringLiteral(R"SQL(DO $warebook$
DECLARE
  said text;
  refusal text;
BEGIN
  EXECUTE current_setting('warebook.statement');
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

// Runs a query with bound values straight through libpq; its first column
// goes to *column when asked.
bool query(const QSqlDatabase& db, const QString& sql, const QVariantList& params, QString* error,
           QStringList* column = nullptr)
{
    QStringList names;
    RowStore rows;
    const std::optional<bool> ok = postgresdialect::readRows(db, sql, params, &names, &rows, error, nullptr);
    if (!ok) {
        *error = kServerUnreachableMessage;
        return false;
    }
    if (*ok && column)
        for (int r = 0; r < rows.rowCount(); ++r)
            *column << rows.value(r, 0).toString();
    return *ok;
}

bool setVariable(const QSqlDatabase& db, const char* name, const QString& value, QString* error)
{
    return query(db, QStringLiteral("SELECT set_config(?, ?, false) AS v"),
                 {QString::fromLatin1(name), value}, error);
}

// The script cut by the server (kSplitScript): its statements and whether
// it, ended by ";", ends a statement. The variables are emptied again.
bool split(const QSqlDatabase& db, const QString& script, QStringList* statements, bool* ends, QString* error)
{
    QStringList endsText;
    if (!setVariable(db, "warebook.script", script, error) || !exec(db, kSplitScript, error)
        || !query(db,
                  QStringLiteral("SELECT s FROM unnest(CAST(current_setting('warebook.statements') AS text[])) "
                                 "WITH ORDINALITY AS u(s, n) ORDER BY n"),
                  {}, error, statements)
        || !query(db, QStringLiteral("SELECT current_setting('warebook.ends') AS e"), {}, error, &endsText))
        return false;
    *ends = endsText.value(0) == QLatin1String("true");
    return query(db,
                 QStringLiteral("SELECT set_config('warebook.script', '', false) AS a, "
                                "set_config('warebook.statements', '', false) AS b"),
                 {}, error);
}

}  // namespace

namespace postgresdialect {

bool runScript(const QSqlDatabase& db, const QString& script, bool guarded, QString* refused, QString* error)
{
    QStringList statements;
    bool ends = false;
    if (!split(db, script, &statements, &ends, error))
        return false;
    bool ok = true;
    for (const QString& statement : std::as_const(statements)) {
        if (!guarded) {
            ok = exec(db, statement, error);
        } else if (!setVariable(db, "warebook.statement", statement, error)) {
            ok = false;
        } else if (!exec(db, kRunGuarded, error)) {
            ok = false;
            if (error->endsWith(kRefusedState)) {
                *refused = statement;
                error->clear();
            }
        }
        if (!ok)
            break;
    }
    if (ok && guarded)
        ok = setVariable(db, "warebook.statement", QString(), error);
    PGconn* c = pgHandleOf(db);
    if (!guarded && c && PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) != PQTRANS_IDLE) {
        // The script began a transaction and did not end it.
        QString ignored;
        exec(db, QStringLiteral("ROLLBACK"), &ignored);
        if (ok)
            *error = kScriptLeftTransactionOpenMessage;
        ok = false;
    }
    return ok;
}

std::optional<bool> endsStatement(const QSqlDatabase& db, const QString& text, QString* error)
{
    QStringList statements;
    bool ends = false;
    if (!split(db, text, &statements, &ends, error))
        return std::nullopt;
    return ends;
}

}  // namespace postgresdialect
