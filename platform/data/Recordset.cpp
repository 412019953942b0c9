// The recordset: every row of a query read into memory, walked row by row,
// and edited row by row over one table.

#include "platform/data/DataLayerPrivate.h"
#include "platform/data/RowStore.h"

#include "platform/text/NumberText.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>

#include <optional>

namespace datalayer {

// "yyyy-MM-dd HH:mm:ss" of a date and time, written digit by digit: the
// same text as QDateTime::toString gives with that format, which parses its
// format again for every value. Years outside 1..9999 go the long way.
std::optional<QString> plainDateTimeText(const QDate& date, const QTime& time)
{
    char16_t text[19];
    if (!writePlainDateTime(date, time, text))
        return std::nullopt;
    // The 19 UTF-16 units are exactly the length of "yyyy-MM-dd HH:mm:ss", so the QString is built
    // with an explicit length and no terminator is needed; char16_t and QChar have the same size,
    // which is what makes the cast work.
    return QString(reinterpret_cast<const QChar*>(text), 19);
}

}  // namespace datalayer

using datalayer::plainDateTimeText;

// Invalid and null values both give an empty string, so a NULL field and an empty text field read
// the same here.
QString VariantToText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberToText(value.toDouble());
    // Whole numbers written straight, not through the variant's conversion
    // table: the same text.
    case QMetaType::Int:
        return QString::number(value.toInt());
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toString();
    case QMetaType::Bool:
        // Written as "1" or "0" rather than through value.toString(), which would give "true" or
        // "false".
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        // An invalid date-time skips the digit-by-digit path and goes straight to
        // QDateTime::toString.
        if (dateTime.isValid())
            if (std::optional<QString> text = plainDateTimeText(dateTime.date(), dateTime.time()))
                return *std::move(text);
        return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        // A date is written as a date-time at midnight: its yyyy-MM-dd text followed by "
        // 00:00:00", whichever path writes it.
        if (std::optional<QString> text = plainDateTimeText(date, QTime(0, 0)))
            return *std::move(text);
        return date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

namespace {

// Reads a result through Qt SQL into the row store. The query asked for
// NUMERIC as its text, which is kept beside its double as the direct read
// path keeps it: money read this way is as exact as money read the other.
bool readQtRows(QSqlQuery& q, QStringList* names, RowStore* rows)
{
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    // One flag per column, marking columns Qt reports as Double; with HighPrecision these arrive
    // as text.
    std::vector<bool> numeric(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        *names << rec.fieldName(i);
        numeric[size_t(i)] = rec.field(i).metaType().id() == QMetaType::Double;
    }
    rows->setColumnCount(n);
    while (q.next()) {
        rows->beginRow();
        for (int i = 0; i < n; ++i) {
            // Checked before value() so that NULL is stored as addNull and not as an empty value.
            if (q.isNull(i)) {
                rows->addNull();
                continue;
            }
            const QVariant v = q.value(i);
            // Only the text of a Double column goes through addNumeric, which keeps both the text
            // and its double; "12.30" keeps that text beside 12.3. toLatin1 is enough because the
            // text is made of digits, a sign and a point.
            if (numeric[size_t(i)] && v.metaType().id() == QMetaType::QString) {
                const QByteArray text = v.toString().toLatin1();
                rows->addNumeric(text.toDouble(), text.constData(), text.size());
            } else
                rows->addValue(v);
        }
        rows->endRow();
    }
    // The rows have been stored by this point, but an error during fetching still makes the whole
    // read fail.
    return !q.lastError().isValid();
}

// The table of a "SELECT ... FROM table [alias] [WHERE ...]" statement; empty
// when the statement reads more than one table.
QString singleTableOf(const QString& sql)
{
    // Group 1 is the first token after the first FROM; it stops at whitespace, a comma, a
    // semicolon or a parenthesis. Group 2 is everything after it. For "SELECT a FROM t x WHERE b =
    // 1" the table is "t" and the rest is " x WHERE b = 1".
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*SELECT\s.*?\bFROM\s+([^\s,;()]+)(.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(sql);
    if (!m.hasMatch())
        return QString();
    static const QRegularExpression clauseEnd(QStringLiteral(R"(\b(WHERE|ORDER|GROUP|HAVING|LIMIT|UNION)\b)"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression join(QStringLiteral(R"(\bJOIN\b)"), QRegularExpression::CaseInsensitiveOption);
    QString rest = m.captured(2);
    const QRegularExpressionMatch end = clauseEnd.match(rest);
    // The FROM part runs up to the first clause keyword, so only a comma or JOIN before WHERE,
    // ORDER and the like counts as a second table.
    const QString fromPart = end.hasMatch() ? rest.left(end.capturedStart()) : rest;
    if (fromPart.contains(QLatin1Char(',')) || join.match(fromPart).hasMatch()
        || rest.contains(QLatin1String("UNION"), Qt::CaseInsensitive))
        return QString();
    QString table = m.captured(1);
    // A double-quoted name loses its quotes: "\"T\"" becomes T.
    if (table.size() >= 2 && table.startsWith(QLatin1Char('"')) && table.endsWith(QLatin1Char('"')))
        table = table.mid(1, table.size() - 2);
    return table;
}

}  // namespace

// Copies of a RecordsetObject share one Impl through d, so every copy sees the same position, edit
// and rows.
struct RecordsetObject::Impl {
    ConnectionObject conn;
    bool open = false;
    QString sql;
    QStringList names;
    // Shared with the grids bound to the recordset: copied before the
    // recordset changes a row while a grid still holds it.
    std::shared_ptr<RowStore> store = std::make_shared<RowStore>();
    mutable std::vector<QVariantList> rowList;  // rows(), made when asked
    mutable bool rowListValid = false;
    // -1 is before the first row (BOF) and count() is past the last row (EOF); moves keep pos
    // within -1..count().
    int pos = -1;
    // Where the values of the current row start, found once for the row.
    mutable std::vector<const char*> cells;
    mutable int cellsRow = -1;
    // Adding builds a new row and Editing changes the current one. In both, editRow holds the
    // whole row and changed holds one flag per column.
    enum { None, Adding, Editing } edit = None;
    QVariantList editRow;
    QList<bool> changed;

    int count() const { return store->rowCount(); }
    // Copy-on-write: when a grid also holds the store, it is copied first so the grid's rows stay
    // as they were. Both caches are dropped because the rows may be about to change.
    RowStore& writableStore()
    {
        if (store.use_count() > 1)
            store = std::make_shared<RowStore>(*store);
        rowListValid = false;
        cellsRow = -1;
        return *store;
    }
    bool onRow() const { return open && pos >= 0 && pos < count(); }

    // An exact match comes first, then the first case-insensitive one, so "id" finds a column
    // "ID".
    int indexOf(const QString& name) const
    {
        int i = names.indexOf(name);
        if (i >= 0)
            return i;
        for (int k = 0; k < names.size(); ++k)
            if (names.at(k).compare(name, Qt::CaseInsensitive) == 0)
                return k;
        return -1;
    }

    QVariant at(int index) const
    {
        if (index < 0 || index >= names.size())
            return QVariant();
        // While a row is being added or edited, reads come from editRow, so they see values not
        // yet written.
        if (edit != None)
            return editRow.value(index);
        if (!onRow())
            return QVariant();
        // Cell starts are found once per row and reused by later reads of the same row.
        if (cellsRow != pos) {
            cells.resize(size_t(store->columnCount()));
            store->cellsOf(pos, cells.data());
            cellsRow = pos;
        }
        return store->valueAt(cells[size_t(index)]);
    }

    // Writes a row being edited before the recordset moves away from it.
    // False when it could not be written: the edit is dropped (update()
    // ends it either way) and the reason stays in firstErrorText().
    bool finishEdit(RecordsetObject& self) { return edit == None || self.update(); }

    bool insertRow(const QString& table, const QStringList& cols, const QVariantList& values, QVariantList row);
    bool updateRow(const QString& table, const QStringList& cols, QVariantList values, const QVariantList& row);
};

bool RecordsetObject::Impl::insertRow(const QString& table, const QStringList& cols, const QVariantList& values,
                                      QVariantList row)
{
    // With no changed columns the row is inserted with DEFAULT VALUES. Otherwise there is one
    // placeholder per column: columns a and b give "INSERT INTO t (a, b) VALUES (?, ?)".
    QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                 : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(table, cols.join(QStringLiteral(", ")),
                                            QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    // With an ID column, the new ID is asked back and put into the stored row, because updateRow
    // finds rows by ID.
    const int idIndex = indexOf(QStringLiteral("ID"));
    if (idIndex >= 0)
        sql += QStringLiteral(" RETURNING ID");
    ConnectionObject::Impl& c = *conn.impl();
    std::optional<QVariant> newId;
    // The statement runs inside the connection's mended; a false result ends the insert with
    // nothing appended to the store.
    if (!c.mended(sql, [&] {
            QSqlQuery q(c.db());
            if (!c.run(q, sql, values))
                return false;
            if (idIndex >= 0 && q.next())
                newId = q.value(0);
            return true;
        }))
        return false;
    if (newId)
        row[idIndex] = *newId;
    // The new row goes at the end whatever the query's order was, and the position moves onto it.
    writableStore().appendRow(row);
    pos = count() - 1;
    return true;
}

bool RecordsetObject::Impl::updateRow(const QString& table, const QStringList& cols, QVariantList values,
                                      const QVariantList& row)
{
    // With no changed columns nothing is written and the stored row stays as it was.
    if (cols.isEmpty())
        return true;
    const int idIndex = indexOf(QStringLiteral("ID"));
    if (idIndex < 0 || !row.at(idIndex).isValid() || row.at(idIndex).isNull()) {
        conn.setErrorText(QStringLiteral("The row cannot be updated: the recordset has no ID of it"));
        return false;
    }
    QStringList sets;
    for (const QString& col : cols)
        sets << col + QStringLiteral(" = ?");
    // The ID is appended last so it binds to the WHERE placeholder, after the SET placeholders.
    values << row.at(idIndex);
    qint64 affected = 0;
    if (!conn.execute(QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(table, sets.join(QStringLiteral(", "))),
                      values, &affected))
        return false;
    // Any count other than exactly one row, whether none or several, is reported as a failure.
    if (affected != 1) {
        conn.setErrorText(QStringLiteral("The row to update was not found"));
        return false;
    }
    // The stored row is replaced with the whole edited row only when the position is on a row.
    if (pos >= 0 && pos < count())
        writableStore().replaceRow(pos, row);
    return true;
}

RecordsetObject::RecordsetObject() : d(std::make_shared<Impl>()) {}
RecordsetObject::~RecordsetObject() = default;
RecordsetObject::RecordsetObject(const RecordsetObject&) = default;
RecordsetObject& RecordsetObject::operator=(const RecordsetObject&) = default;

void RecordsetObject::setActiveConnection(const ConnectionObject& connection) { d->conn = connection; }
ConnectionObject RecordsetObject::activeConnection() const { return d->conn; }

bool RecordsetObject::open(const QString& sql, const QVariantList& params)
{
    // Closing first means a failed open leaves the recordset closed, with no rows.
    close();
    ConnectionObject::Impl& c = *d->conn.impl();
    QStringList names;
    std::shared_ptr<RowStore> rows;
    QVariantList bound;
    bound.reserve(params.size());
    for (const QVariant& p : params)
        bound << c.dialect().bindValue(p);
    const bool read = c.mended(sql, [&] {
        // Reset at the start of the lambda so that any repeated run starts from empty instead of
        // appending to an earlier partial read.
        names.clear();
        rows = std::make_shared<RowStore>();
        QString why;
        // nullopt means the dialect has no direct read and the Qt SQL path below is used. The
        // direct path takes the dialect-bound values, while the Qt path takes the raw params.
        if (const std::optional<bool> direct = c.dialect().readRows(c.db(), sql, bound, &names, rows.get(), &why)) {
            if (!*direct) {
                c.fail(why);
                return false;
            }
            c.error.clear();
            c.failureKind = FailureKind::None;
            return true;
        }
        QSqlQuery q(c.db());
        // HighPrecision makes Qt hand NUMERIC over as text, which readQtRows keeps exact.
        if (!c.run(q, sql, params, QSql::HighPrecision))
            return false;
        if (!readQtRows(q, &names, rows.get())) {
            c.fail(datalayer::errorTextOf(q.lastError()));
            return false;
        }
        return true;
    });
    if (!read)
        return false;
    rows->squeeze();
    d->sql = sql;
    d->names = names;
    d->store = std::move(rows);
    d->rowListValid = false;
    d->cellsRow = -1;
    // The position starts on the first row, or at -1 when the result is empty.
    d->pos = d->count() == 0 ? -1 : 0;
    d->open = true;
    return true;
}

void RecordsetObject::close()
{
    d->open = false;
    d->sql.clear();
    d->names.clear();
    // A fresh store replaces the old one instead of clearing it, so grids still holding the old
    // store keep their rows. A pending edit is dropped without being written.
    d->store = std::make_shared<RowStore>();
    d->cellsRow = -1;
    d->rowList.clear();
    d->rowListValid = false;
    d->pos = -1;
    d->edit = Impl::None;
    d->editRow.clear();
    d->changed.clear();
}

int RecordsetObject::state() const { return d->open ? 1 : 0; }

bool RecordsetObject::bof() const
{
    // While a row is being added, neither BOF nor EOF holds, so a loop over the recordset does not
    // end on the new row.
    if (d->edit == Impl::Adding)
        return false;
    return !d->open || d->count() == 0 || d->pos < 0;
}

bool RecordsetObject::eof() const
{
    if (d->edit == Impl::Adding)
        return false;
    return !d->open || d->count() == 0 || d->pos >= d->count();
}

bool RecordsetObject::moveFirst()
{
    // Every move writes the pending edit first and returns whether that write succeeded; the move
    // happens even when it failed.
    const bool written = d->finishEdit(*this);
    d->pos = d->count() == 0 ? -1 : 0;
    return written;
}

bool RecordsetObject::moveNext()
{
    const bool written = d->finishEdit(*this);
    if (d->pos < d->count())
        ++d->pos;
    return written;
}

bool RecordsetObject::movePrevious()
{
    const bool written = d->finishEdit(*this);
    if (d->pos >= 0)
        --d->pos;
    return written;
}

bool RecordsetObject::moveLast()
{
    const bool written = d->finishEdit(*this);
    d->pos = d->count() == 0 ? -1 : d->count() - 1;
    return written;
}

int RecordsetObject::recordCount() const { return d->open ? d->count() : 0; }

int RecordsetObject::absolutePosition() const { return d->onRow() ? d->pos : -1; }

bool RecordsetObject::setAbsolutePosition(int row)
{
    const bool written = d->finishEdit(*this);
    if (row < 0)
        d->pos = -1;
    else
        d->pos = qMin(row, d->count());
    return written;
}

int RecordsetObject::fieldCount() const { return int(d->names.size()); }
QString RecordsetObject::fieldName(int index) const { return d->names.value(index); }
int RecordsetObject::fieldIndex(const QString& name) const { return d->indexOf(name); }

QVariant RecordsetObject::value(const QString& name) const { return d->at(d->indexOf(name)); }
QVariant RecordsetObject::value(int index) const
{
    // The usual read: another value of the row whose values were found
    // already (cellsRow is reset whenever the row or the store changes).
    const Impl& i = *d;
    // A negative index turns into a huge size_t and fails this check, so it falls through to at(),
    // which returns an invalid value.
    if (i.cellsRow >= 0 && i.cellsRow == i.pos && i.edit == Impl::None && size_t(index) < i.cells.size())
        return i.store->valueAt(i.cells[size_t(index)]);
    return i.at(index);
}

std::optional<Decimal> RecordsetObject::decimal(int index) const
{
    const Impl& i = *d;
    const QVariant v = value(index);
    if (i.edit == Impl::None && v.isValid()) {
        // value() found the row's cells.
        if (std::optional<Decimal> exact = i.store->numericOf(i.cells[size_t(index)]))
            return exact;
    }
    return Decimal::fromVariant(v);
}

QString RecordsetObject::text(const QString& name) const { return VariantToText(value(name)); }
QString RecordsetObject::text(int index) const { return VariantToText(value(index)); }

void RecordsetObject::setValue(const QString& name, const QVariant& value)
{
    const int i = d->indexOf(name);
    if (i < 0) {
        d->conn.setErrorText(QStringLiteral("The recordset has no field \"%1\"").arg(name));
        return;
    }
    // The first setValue on a row starts an edit from a copy of the current row. During addNew the
    // values go into the new row. Errors only set the connection's error text.
    if (d->edit == Impl::None) {
        if (!d->onRow()) {
            d->conn.setErrorText(QStringLiteral("The recordset has no current row"));
            return;
        }
        d->edit = Impl::Editing;
        d->editRow = d->store->row(d->pos);
        d->changed = QList<bool>(d->names.size(), false);
    }
    d->editRow[i] = value;
    d->changed[i] = true;
}

bool RecordsetObject::addNew()
{
    if (!d->open) {
        d->conn.setErrorText(QStringLiteral("The recordset is not open"));
        return false;
    }
    const bool written = d->finishEdit(*this);
    d->edit = Impl::Adding;
    // The new row starts with all values invalid, and columns never set are left out of the
    // INSERT.
    d->editRow = QVariantList(d->names.size());
    d->changed = QList<bool>(d->names.size(), false);
    return written;
}

bool RecordsetObject::update()
{
    if (d->edit == Impl::None)
        return true;
    const auto mode = d->edit;
    const QVariantList row = d->editRow;
    const QList<bool> changed = d->changed;
    // The edit ends here, written or not: a failed one is not tried again
    // at the next move.
    d->edit = Impl::None;
    d->editRow.clear();
    d->changed.clear();

    // The table is found again from the SQL text at each update; a join, a list of tables or a
    // UNION makes the update fail.
    const QString table = singleTableOf(d->sql);
    if (table.isEmpty()) {
        d->conn.setErrorText(QStringLiteral("Only a recordset over one table can be updated"));
        return false;
    }
    QStringList cols;
    QVariantList values;
    // Only changed columns go into the statement, each in column order with its value.
    for (int i = 0; i < d->names.size(); ++i)
        if (changed.value(i)) {
            cols << d->names.at(i);
            values << row.at(i);
        }
    return mode == Impl::Adding ? d->insertRow(table, cols, values, row) : d->updateRow(table, cols, values, row);
}

const std::vector<QVariantList>& RecordsetObject::rows() const
{
    // The list is built from the store only when asked. Opening, closing and any change made
    // through writableStore invalidate it, so the reference returned stays good only until the
    // next such change.
    if (!d->rowListValid) {
        d->rowList.clear();
        d->rowList.reserve(size_t(d->count()));
        for (int r = 0; r < d->count(); ++r)
            d->rowList.push_back(d->store->row(r));
        d->rowListValid = true;
    }
    return d->rowList;
}

// The caller shares the store. A later change made through the recordset copies it first, so the
// caller's rows do not change under it.
std::shared_ptr<const RowStore> RecordsetObject::rowStore() const { return d->store; }
QStringList RecordsetObject::fieldNames() const { return d->names; }
