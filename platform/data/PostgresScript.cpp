// The PostgreSQL dialect's scripts from outside the program: split and
// judged on the desk by PostgreSQL's own parser and scanner, built as a
// library (libpg_query: PostgreSQL 15's grammar and scanner), then run by
// the server. Nothing is asked of the server to judge a script.
//
// The parser cuts a script into its statements where it reads them to end.
// A transaction statement of any kind (TransactionStmt) and COPY to or from
// the client (CopyStmt without a file: STDIN, STDOUT) are refused by the
// node the parser makes of them, before anything is sent. Only statements
// that begin with one of the words those two begin with in the grammar are
// handed to the parser on their own for their node: no other statement can
// be either. A script the parser cannot read (a grammar newer than 15, or a
// real syntax error) is cut by the library's scanner at every ";" outside
// parentheses, and each statement is judged by its node where the parser
// reads it alone, else by its leading keywords (the same refusals); a
// backslash the scanner meets outside every quote and comment is psql's
// command. What the server then cannot read fails as its syntax error.
//
// A script judged to run goes whole to PL/pgSQL's EXECUTE (kRunGuarded),
// which hands it to the server's own parser (SPI): every statement is read
// before any runs, then each is analysed and run in turn, so that one may
// use a table the one before it made. A procedure or DO block that would
// commit is refused by the server as it runs (invalid transaction
// termination, 2D000). The script travels as a bound value, never spliced
// into a statement.

#include "platform/data/PostgresDialect.h"
#include "platform/data/RowStore.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <pg_query.h>

#include <algorithm>
#include <vector>

namespace {

// Runs the text in warebook.script through EXECUTE. A refusal of
// transaction control (which judging has already found, unless a procedure
// or a DO block brings one) is told from any other feature the server lacks
// by its words, which EXECUTE of a COMMIT gives here and now (in the
// server's language), and raised as invalid transaction termination, as the
// server raises a procedure's COMMIT. Errors caught inside the block are
// not written to the server's log: a script that runs leaves no ERROR line
// there.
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

// The SQLSTATE of a refusal met as a script runs: invalid transaction
// termination.
const QString kRefusedState = QStringLiteral("2D000");

// The script a later kRunGuarded runs, as a variable that ends with the
// transaction (or the savepoint) it was set in.
bool setScript(const QSqlDatabase& db, const QString& script, QString* error)
{
    QStringList names;
    RowStore rows;
    const std::optional<bool> ok = postgresdialect::readRows(
        db, QStringLiteral("SELECT set_config('warebook.script', ?, true) AS v"), {script}, &names, &rows, error, nullptr);
    if (!ok)
        *error = kServerUnreachableMessage;  // busy with another result, or gone
    return ok.value_or(false);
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

// The server's words for a script that failed as it ran: message, detail
// and hint, the script's line the server points at, the SQLSTATE last, as
// the data layer's texts end. Not its context, which would repeat the whole
// script, but for a refusal met as the script ran: that names where (a
// procedure's own line, its context's first).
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
    if (position > 0 && PQresultErrorField(r, PG_DIAG_INTERNAL_QUERY) == script.toUtf8()) {
        const datalayer::ScriptLine line = datalayer::scriptLineAt(script, indexOfPosition(script, position), 100);
        text += QStringLiteral("\nLINE %1: %2").arg(line.number).arg(line.text);
    }
    text += QStringLiteral("(%1)").arg(state);
    if (state == kRefusedState) {
        const QString where = field(PG_DIAG_CONTEXT).section(QLatin1Char('\n'), 0, 0);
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
        *refused = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_SQLSTATE)) == kRefusedState;
    }
    PQclear(r);
    return ok;
}

// --- The library's scanner

// A token as the scanner reads it: where it stands in the text (bytes of
// UTF-8), what it is (the library's Token enumeration), and whether it is
// one of the grammar's keywords (a name in quotes never is).
struct Token {
    int start = 0;
    int end = 0;
    int kind = 0;
    bool keyword = false;
};

// The values of the library's Token enumeration (pg_query.proto) read here:
// single characters are their own code.
constexpr int kOpenParenthesis = '(';
constexpr int kCloseParenthesis = ')';
constexpr int kSemicolon = ';';
constexpr int kBackslash = '\\';
constexpr int kStringConstant = 261;      // SCONST
constexpr int kUnicodeStringConstant = 262;  // USCONST
constexpr int kLineComment = 275;  // SQL_COMMENT
constexpr int kBlockComment = 276;  // C_COMMENT

bool isComment(const Token& t)
{
    return t.kind == kLineComment || t.kind == kBlockComment;
}

// The scanner answers in protobuf's wire format (a ScanResult message, its
// tokens each a ScanToken), of which only varints and nested messages are
// read here: four numbers of each token. A reader of that much is a few
// lines, where protobuf-c's would bring its headers and a second copy of
// the runtime the library already holds within.
class WireReader {
public:
    WireReader(const char* data, size_t size)
        : m_p(reinterpret_cast<const uchar*>(data)), m_end(m_p + size)
    {
    }

    // The next field: its number, and its value (a varint's, or a nested
    // message in *inner); false at the end, or at bytes that are no field.
    bool next(int* number, quint64* value, WireReader* inner)
    {
        quint64 key = 0;
        if (m_p >= m_end || !varint(&key))
            return false;
        *number = int(key >> 3);
        *value = 0;
        switch (key & 7) {
        case 0:
            return varint(value);
        case 1:
            return skip(8);
        case 2: {
            quint64 size = 0;
            if (!varint(&size) || size > quint64(m_end - m_p))
                return false;
            *inner = WireReader(reinterpret_cast<const char*>(m_p), size);
            m_p += size;
            return true;
        }
        case 5:
            return skip(4);
        default:
            return false;
        }
    }

private:
    bool varint(quint64* v)
    {
        *v = 0;
        for (int shift = 0; m_p < m_end && shift < 64; shift += 7) {
            const uchar b = *m_p++;
            *v |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool skip(size_t n)
    {
        if (n > size_t(m_end - m_p))
            return false;
        m_p += n;
        return true;
    }

    const uchar* m_p;
    const uchar* m_end;
};

std::vector<Token> tokensOf(const PgQueryProtobuf& answer)
{
    std::vector<Token> tokens;
    WireReader result(answer.data, answer.len);
    int number = 0;
    quint64 value = 0;
    WireReader message(nullptr, 0);
    while (result.next(&number, &value, &message)) {
        if (number != 2)  // ScanResult.tokens
            continue;
        Token t;
        WireReader field(nullptr, 0);
        while (message.next(&number, &value, &field)) {
            if (number == 1)
                t.start = int(value);
            else if (number == 2)
                t.end = int(value);
            else if (number == 4)
                t.kind = int(value);
            else if (number == 5)
                t.keyword = value != 0;  // KeywordKind: NO_KEYWORD is 0
        }
        tokens.push_back(t);
    }
    return tokens;
}

// The byte of UTF-8 text where its character at a position the library
// gives (counted from 1, in characters) begins.
qsizetype byteOfPosition(const QByteArray& text, int position)
{
    qsizetype i = 0;
    for (int passed = 0; i < text.size() && passed < position - 1; ++passed) {
        ++i;
        while (i < text.size() && (uchar(text.at(i)) & 0xC0) == 0x80)
            ++i;
    }
    return i;
}

// The scanner's tokens of text (UTF-8). Where the scanner stops at a token
// it cannot read (a quote, a comment or a quoted name left open, a number
// with letters after it), the tokens before it, and in *stoppedAt the byte
// where that token starts; else *stoppedAt is -1.
std::vector<Token> scan(QByteArray text, qsizetype* stoppedAt)
{
    *stoppedAt = -1;
    for (;;) {
        const PgQueryScanResult r = pg_query_scan(text.constData());
        if (!r.error) {
            std::vector<Token> tokens = tokensOf(r.pbuf);
            pg_query_free_scan_result(r);
            return tokens;
        }
        const qsizetype at = r.error->cursorpos > 0 ? byteOfPosition(text, r.error->cursorpos) : 0;
        pg_query_free_scan_result(r);
        if (at <= 0 || at >= text.size()) {
            *stoppedAt = 0;
            return {};
        }
        // What comes before the token it stopped at reads as before.
        *stoppedAt = at;
        text.truncate(at);
    }
}

// The first `wanted` tokens of bytes [from, to) of text that are no
// comment. The scanner reads a growing start of the statement, not all of
// it: a statement's first words are found at about the cost of reading
// them.
std::vector<Token> leadingTokens(const QByteArray& text, qsizetype from, qsizetype to, size_t wanted)
{
    std::vector<Token> found;
    for (qsizetype length = std::min<qsizetype>(to - from, 16);; length = std::min(to - from, length * 4)) {
        // Cut between characters, never inside one.
        qsizetype cut = length;
        while (cut > 0 && cut < to - from && (uchar(text.at(from + cut)) & 0xC0) == 0x80)
            --cut;
        qsizetype stoppedAt = -1;
        const std::vector<Token> tokens = scan(text.sliced(from, cut), &stoppedAt);
        // A token that reaches the end of a start cut short may go on past
        // it; before where the scanner stopped, every token is whole.
        const bool cutShort = cut < to - from && stoppedAt < 0;
        found.clear();
        for (const Token& t : tokens) {
            if (found.size() == wanted || (cutShort && t.end >= cut))
                break;
            if (!isComment(t))
                found.push_back({int(t.start + from), int(t.end + from), t.kind, t.keyword});
        }
        if (found.size() == wanted || length == to - from)
            return found;
    }
}

// --- Statements judged

// A statement as a cut gives it: bytes [from, to) of the script's UTF-8,
// without the ";" that ends it.
struct Statement {
    qsizetype from = 0;
    qsizetype to = 0;
};

// What a statement is found to be: Runs, or a refusal and its kind as the
// user reads it ("PREPARE TRANSACTION", "COPY … TO STDOUT").
struct Verdict {
    ScriptJudgement::Verdict verdict = ScriptJudgement::Verdict::Runs;
    QString kind;
};

bool isWord(const QByteArray& text, const Token* t, const char* word)
{
    return t && t->keyword && text.sliced(t->start, t->end - t->start).compare(word, Qt::CaseInsensitive) == 0;
}

// The words a transaction statement or COPY begins with in the grammar
// (TransactionStmt, TransactionStmtLegacy, CopyStmt); no other statement
// begins with one.
bool beginsLikeARefusal(const QByteArray& text, const Token& first)
{
    for (const char* word :
         {"ABORT", "BEGIN", "COMMIT", "COPY", "END", "PREPARE", "RELEASE", "ROLLBACK", "SAVEPOINT", "START"})
        if (isWord(text, &first, word))
            return true;
    return false;
}

Verdict copyToClient(bool from)
{
    return {ScriptJudgement::Verdict::PsqlCopy, from ? kScriptCopyFromClient : kScriptCopyToClient};
}

// A statement judged by the node the parser makes of it alone; nullopt when
// the parser cannot read it.
std::optional<Verdict> verdictOfNode(const QByteArray& statement)
{
    const PgQueryParseResult r = pg_query_parse(statement.constData());
    std::optional<Verdict> verdict;
    if (!r.error) {
        const QJsonArray stmts = QJsonDocument::fromJson(r.parse_tree).object().value(QLatin1String("stmts")).toArray();
        const QJsonObject node = stmts.size() == 1 ? stmts.at(0).toObject().value(QLatin1String("stmt")).toObject()
                                                   : QJsonObject();
        if (node.contains(QLatin1String("TransactionStmt"))) {
            static const QHash<QString, QString> kinds = {
                {QStringLiteral("TRANS_STMT_BEGIN"), QStringLiteral("BEGIN")},
                {QStringLiteral("TRANS_STMT_START"), QStringLiteral("START TRANSACTION")},
                {QStringLiteral("TRANS_STMT_COMMIT"), QStringLiteral("COMMIT")},
                {QStringLiteral("TRANS_STMT_ROLLBACK"), QStringLiteral("ROLLBACK")},
                {QStringLiteral("TRANS_STMT_SAVEPOINT"), QStringLiteral("SAVEPOINT")},
                {QStringLiteral("TRANS_STMT_RELEASE"), QStringLiteral("RELEASE SAVEPOINT")},
                {QStringLiteral("TRANS_STMT_ROLLBACK_TO"), QStringLiteral("ROLLBACK TO SAVEPOINT")},
                {QStringLiteral("TRANS_STMT_PREPARE"), QStringLiteral("PREPARE TRANSACTION")},
                {QStringLiteral("TRANS_STMT_COMMIT_PREPARED"), QStringLiteral("COMMIT PREPARED")},
                {QStringLiteral("TRANS_STMT_ROLLBACK_PREPARED"), QStringLiteral("ROLLBACK PREPARED")},
            };
            const QString kind =
                node.value(QLatin1String("TransactionStmt")).toObject().value(QLatin1String("kind")).toString();
            verdict = Verdict{ScriptJudgement::Verdict::ControlsTransaction, kinds.value(kind)};
        } else if (node.contains(QLatin1String("CopyStmt"))) {
            const QJsonObject copy = node.value(QLatin1String("CopyStmt")).toObject();
            verdict = copy.contains(QLatin1String("filename"))
                          ? Verdict()
                          : copyToClient(copy.value(QLatin1String("is_from")).toBool());
        } else if (stmts.size() == 1) {
            verdict = Verdict();
        }
    }
    pg_query_free_parse_result(r);
    return verdict;
}

// A statement the parser cannot read, judged by its leading keywords as the
// grammar begins the refused statements: a transaction statement by its
// first word (PREPARE only before TRANSACTION and a string), COPY by STDIN
// or STDOUT outside parentheses. tokens: the statement's, comments left out.
Verdict verdictOfKeywords(const QByteArray& text, const std::vector<Token>& tokens)
{
    const auto at = [&](size_t i) { return i < tokens.size() ? &tokens[i] : nullptr; };
    const auto refused = [](const char* kind) {
        return Verdict{ScriptJudgement::Verdict::ControlsTransaction, QString::fromLatin1(kind)};
    };
    const Token* first = at(0);
    if (isWord(text, first, "BEGIN"))
        return refused("BEGIN");
    if (isWord(text, first, "START"))
        return refused("START TRANSACTION");
    if (isWord(text, first, "COMMIT"))
        return refused(isWord(text, at(1), "PREPARED") ? "COMMIT PREPARED" : "COMMIT");
    if (isWord(text, first, "END"))
        return refused("COMMIT");
    if (isWord(text, first, "ABORT"))
        return refused("ROLLBACK");
    if (isWord(text, first, "ROLLBACK")) {
        if (isWord(text, at(1), "PREPARED"))
            return refused("ROLLBACK PREPARED");
        for (size_t i = 1; i < 3; ++i)
            if (isWord(text, at(i), "TO"))
                return refused("ROLLBACK TO SAVEPOINT");
        return refused("ROLLBACK");
    }
    if (isWord(text, first, "SAVEPOINT"))
        return refused("SAVEPOINT");
    if (isWord(text, first, "RELEASE"))
        return refused("RELEASE SAVEPOINT");
    if (isWord(text, first, "PREPARE") && isWord(text, at(1), "TRANSACTION") && at(2)
        && (at(2)->kind == kStringConstant || at(2)->kind == kUnicodeStringConstant))
        return refused("PREPARE TRANSACTION");
    if (isWord(text, first, "COPY")) {
        int depth = 0;
        bool from = true;
        for (const Token& t : tokens) {
            depth += t.kind == kOpenParenthesis ? 1 : t.kind == kCloseParenthesis ? -1 : 0;
            if (depth != 0)
                continue;
            if (isWord(text, &t, "FROM") || isWord(text, &t, "TO"))
                from = isWord(text, &t, "FROM");
            else if (isWord(text, &t, "STDIN") || isWord(text, &t, "STDOUT"))
                return copyToClient(from);
        }
    }
    return Verdict();
}

// One statement of text judged: by its node, or by its keywords where the
// parser cannot read it alone. tokens: its tokens when the scanner has read
// them already (comments left out), else null.
Verdict judgeStatement(const QByteArray& text, const Statement& s, const std::vector<Token>* tokens)
{
    const std::vector<Token> leading = tokens ? std::vector<Token>() : leadingTokens(text, s.from, s.to, 1);
    const std::vector<Token>& words = tokens ? *tokens : leading;
    if (words.empty() || !beginsLikeARefusal(text, words.front()))
        return Verdict();
    if (const std::optional<Verdict> v = verdictOfNode(text.sliced(s.from, s.to - s.from)))
        return *v;
    if (tokens)
        return verdictOfKeywords(text, *tokens);
    // Read whole, for a COPY's STDIN or STDOUT.
    qsizetype stoppedAt = -1;
    std::vector<Token> all;
    for (const Token& t : scan(text.sliced(s.from, s.to - s.from), &stoppedAt))
        if (!isComment(t))
            all.push_back({int(t.start + s.from), int(t.end + s.from), t.kind, t.keyword});
    return verdictOfKeywords(text, all);
}

// Indexes into the script (QString) of byte offsets into its UTF-8, asked
// mostly in increasing order.
class ScriptIndex {
public:
    explicit ScriptIndex(const QByteArray& utf8) : m_utf8(utf8) {}

    qsizetype of(qsizetype byte)
    {
        if (byte < m_byte)
            m_byte = m_index = 0;
        while (m_byte < byte && m_byte < m_utf8.size()) {
            const uchar c = uchar(m_utf8.at(m_byte));
            const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            m_byte += length;
            m_index += length == 4 ? 2 : 1;  // beyond the BMP: two halves
        }
        return m_index;
    }

private:
    const QByteArray& m_utf8;
    qsizetype m_byte = 0;
    qsizetype m_index = 0;
};

// The statements of text (a part of a script: bytes [from, to)) as the
// parser cuts it, at their places in the script; nullopt when the parser
// cannot read it.
std::optional<std::vector<Statement>> parserStatements(const QByteArray& text, qsizetype from, qsizetype to)
{
    const QByteArray part = text.sliced(from, to - from);
    const PgQuerySplitResult r = pg_query_split_with_parser(part.constData());
    std::optional<std::vector<Statement>> statements;
    if (!r.error) {
        statements.emplace();
        for (int i = 0; i < r.n_stmts; ++i) {
            const qsizetype start = r.stmts[i]->stmt_location;
            const qsizetype end = r.stmts[i]->stmt_len > 0 ? start + r.stmts[i]->stmt_len : part.size();
            statements->push_back({from + start, from + std::min(end, part.size())});
        }
    }
    pg_query_free_split_result(r);
    return statements;
}

// The statements of a script as the parser cuts it; nullopt when the
// parser cannot read it. A long script is read in parts of about a
// megabyte (the parser's tree of ten megabytes at once takes some hundred
// megabytes of fresh memory, which costs more than the reading): a part
// ends at a ";" at the end of a line where the parser, reading the part,
// finds its last statement ended by that ";". The parser reads the text
// before such a ";" alike whatever follows it (a ";" in a quote, a block
// comment, a body of statements or parentheses leaves the part unreadable;
// one in a line comment ends no statement), so the parts' statements are
// the script's. Where a part is not so ended, a longer one is read.
std::optional<std::vector<Statement>> parserStatements(const QByteArray& text)
{
    constexpr qsizetype kPart = 1 << 20;
    // The first ";" at the end of a line from `at` on; the text's end when
    // there is none.
    const auto lineEndingSemicolon = [&](qsizetype at) {
        for (qsizetype i = text.indexOf(';', at); i >= 0; i = text.indexOf(';', i + 1)) {
            const qsizetype next = i + 1 < text.size() && text.at(i + 1) == '\r' ? i + 2 : i + 1;
            if (next < text.size() && text.at(next) == '\n')
                return i + 1;
        }
        return text.size();
    };
    std::vector<Statement> statements;
    for (qsizetype from = 0, wanted = kPart; from < text.size();) {
        const qsizetype to = text.size() - from > wanted ? lineEndingSemicolon(from + wanted) : text.size();
        const std::optional<std::vector<Statement>> part = parserStatements(text, from, to);
        if (to == text.size() && !part)
            return std::nullopt;
        if (part && (to == text.size() || (!part->empty() && part->back().to == to - 1))) {
            statements.insert(statements.end(), part->begin(), part->end());
            from = to;
            wanted = kPart;
        } else {
            wanted *= 2;
        }
    }
    return statements;
}

}  // namespace

namespace postgresdialect {

ScriptJudgement judgeScript(const QSqlDatabase&, const QString& script)
{
    ScriptJudgement j;
    const QByteArray text = script.toUtf8();
    ScriptIndex index(text);
    const auto refuse = [&](const Statement& s, const Verdict& v) {
        j.verdict = v.verdict;
        j.kind = v.kind;
        j.at = index.of(s.from);
        j.statement = script.sliced(j.at, index.of(s.to) - j.at);
        return j;
    };
    if (const std::optional<std::vector<Statement>> statements = parserStatements(text)) {
        for (const Statement& s : *statements)
            if (const Verdict v = judgeStatement(text, s, nullptr); v.verdict != ScriptJudgement::Verdict::Runs)
                return refuse(s, v);
        return j;
    }
    // The parser cannot read it: the scanner cuts it at every ";" outside
    // parentheses, up to where the scanner itself stops (what comes after
    // that is the server's to read). psql's commands are found where the
    // scanner meets a backslash, which stands outside every quote, comment
    // and quoted name it reads whole: no statement takes one.
    qsizetype stoppedAt = -1;
    const std::vector<Token> tokens = scan(text, &stoppedAt);
    Statement s;
    std::vector<Token> words;
    int depth = 0;
    for (size_t i = 0; i <= tokens.size(); ++i) {
        const Token* t = i < tokens.size() ? &tokens[i] : nullptr;
        if (t && t->kind == kBackslash) {
            j.verdict = ScriptJudgement::Verdict::PsqlCommand;
            j.at = index.of(t->start);
            return j;
        }
        if (t && (t->kind != kSemicolon || depth != 0)) {
            depth += t->kind == kOpenParenthesis ? 1 : t->kind == kCloseParenthesis ? -1 : 0;
            if (!isComment(*t))
                words.push_back(*t);
            continue;
        }
        s.to = t ? t->start : stoppedAt >= 0 ? stoppedAt : text.size();
        if (const Verdict v = judgeStatement(text, s, &words); v.verdict != ScriptJudgement::Verdict::Runs)
            return refuse(s, v);
        if (t)
            s.from = t->end;
        words.clear();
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

std::optional<bool> endsStatement(const QSqlDatabase&, const QString& text, QString*)
{
    // The ";" must be a token of its own, outside parentheses: not in a
    // quote, a comment or a quoted name.
    const QByteArray sql = text.toUtf8() + ';';
    qsizetype stoppedAt = -1;
    const std::vector<Token> tokens = scan(sql, &stoppedAt);
    if (stoppedAt >= 0 || tokens.empty() || tokens.back().kind != kSemicolon || tokens.back().start != sql.size() - 1)
        return false;
    int depth = 0;
    for (const Token& t : tokens)
        depth += t.kind == kOpenParenthesis ? 1 : t.kind == kCloseParenthesis ? -1 : 0;
    if (depth != 0)
        return false;
    // Nor inside a body of statements (BEGIN ATOMIC … END), which the
    // parser finds unfinished at the end of the text. A text it stops in
    // before that (a newer grammar, or an error) is judged by the scanner.
    const PgQuerySplitResult r = pg_query_split_with_parser(sql.constData());
    const bool unfinished =
        r.error && r.error->cursorpos > std::count_if(sql.cbegin(), sql.cend(), [](char c) { return (uchar(c) & 0xC0) != 0x80; });
    pg_query_free_split_result(r);
    return !unfinished;
}

}  // namespace postgresdialect

namespace datalayer {

QString copyKindOf(const QString& statement)
{
    const QByteArray text = statement.toUtf8();
    qsizetype stoppedAt = -1;
    std::vector<Token> words;
    for (const Token& t : scan(text, &stoppedAt))
        if (!isComment(t))
            words.push_back(t);
    const Verdict v = judgeStatement(text, {0, text.size()}, &words);
    return v.verdict == ScriptJudgement::Verdict::PsqlCopy ? v.kind : kScriptCopyFromClient;
}

}  // namespace datalayer
