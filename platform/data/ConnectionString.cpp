// Connection strings: "Provider=...;Password=...;User ID=...;Initial
// Catalog=...;Data Source=..." read into their pieces, and the file of the
// embedded database.

#include "platform/data/ConnectionString.h"

#include "platform/text/Paths.h"

namespace {

// Key::None stands for any key the data layer does not use (for example "Provider"); setSetting
// ignores it, so such a piece is read past and dropped.
enum class Key { None, Password, UserId, Catalog, DataSource, Integrated };

Key keyOf(const QString& rawKey)
{
    // simplified() trims the key and collapses inner runs of blanks, and toLower() drops case, so
    // " User   ID" matches "user id".
    const QString k = rawKey.simplified().toLower();
    if (k == QLatin1String("password") || k == QLatin1String("pwd"))
        return Key::Password;
    if (k == QLatin1String("user id") || k == QLatin1String("uid") || k == QLatin1String("user"))
        return Key::UserId;
    if (k == QLatin1String("initial catalog") || k == QLatin1String("database"))
        return Key::Catalog;
    if (k == QLatin1String("data source") || k == QLatin1String("server") || k == QLatin1String("address")
        || k == QLatin1String("addr") || k == QLatin1String("network address"))
        return Key::DataSource;
    if (k == QLatin1String("integrated security") || k == QLatin1String("trusted_connection"))
        return Key::Integrated;
    return Key::None;
}

// Only "sspi", "true" and "yes" count as on. Any other word, "false" included, gives false, so a
// later "Integrated Security=no" clears an earlier "=SSPI".
bool isTrueWord(const QString& v)
{
    const QString t = v.trimmed().toLower();
    return t == QLatin1String("sspi") || t == QLatin1String("true") || t == QLatin1String("yes");
}

// Splits the data source into host and port text (instance dropped).
void splitDataSource(const QString& dataSource, QString* host, QString* port)
{
    QString ds = dataSource.trimmed();
    // The steps run in a fixed order. Take "tcp:srv\SQL,1433": the prefix goes, giving
    // "srv\SQL,1433". The comma then gives port "1433" and "srv\SQL". The backslash then leaves
    // host "srv".
    if (ds.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        ds = ds.mid(4);
    QString p;
    const int comma = ds.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        p = ds.mid(comma + 1).trimmed();
        ds = ds.left(comma);
    }
    const int slash = ds.indexOf(QLatin1Char('\\'));
    if (slash >= 0)
        ds = ds.left(slash);
    ds = ds.trimmed();
    // The colon forms are tried only when no comma gave a port. "[::1]:5432" gives host "::1" and
    // port "5432". A bare "::1" has more than one colon, so it stays whole as the host with no
    // port.
    if (p.isEmpty()) {
        if (ds.startsWith(QLatin1Char('['))) {
            const int close = ds.indexOf(QLatin1Char(']'));
            // Without a closing "]" the text is kept as it is, "[" included, and no port is read.
            if (close > 0) {
                const QString rest = ds.mid(close + 1);
                if (rest.startsWith(QLatin1Char(':')))
                    p = rest.mid(1).trimmed();
                ds = ds.mid(1, close - 1);
            }
        } else if (ds.count(QLatin1Char(':')) == 1) {
            const int colon = ds.indexOf(QLatin1Char(':'));
            p = ds.mid(colon + 1).trimmed();
            ds = ds.left(colon).trimmed();
        }
    }
    if (host)
        *host = ds;
    if (port)
        *port = p;
}

}  // namespace

namespace {

// The value that starts at i (after "key="), quoted or plain; i ends at the
// ";" after it or at the end.
QString readValue(const QString& cs, int& i)
{
    const int n = cs.size();
    while (i < n && cs.at(i).isSpace() && cs.at(i) != QLatin1Char(';'))
        ++i;
    // In a quoted value a doubled quote stands for one: 'it''s' reads as it's. The other quote
    // sign is plain text. A quote that never closes takes the rest of the string.
    if (i < n && (cs.at(i) == QLatin1Char('"') || cs.at(i) == QLatin1Char('\''))) {
        QString value;
        const QChar q = cs.at(i++);
        while (i < n) {
            if (cs.at(i) == q) {
                if (i + 1 < n && cs.at(i + 1) == q) {
                    value += q;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            value += cs.at(i++);
        }
        // Anything between the closing quote and the ";" is dropped.
        while (i < n && cs.at(i) != QLatin1Char(';'))
            ++i;
        return value;
    }
    // A plain value runs to the next ";" and is trimmed, so it cannot hold ";" or outer blanks.
    // Such values need quoteValue.
    const int end = cs.indexOf(QLatin1Char(';'), i);
    const QString value = cs.mid(i, (end < 0 ? n : end) - i).trimmed();
    i = end < 0 ? n : end;
    return value;
}

void setSetting(ConnectionSettings& s, Key key, const QString& value)
{
    switch (key) {
    case Key::Password:
        s.password = value;
        break;
    case Key::UserId:
        s.userId = value;
        break;
    case Key::Catalog:
        s.catalog = value;
        break;
    case Key::DataSource:
        s.dataSource = value;
        break;
    case Key::Integrated:
        s.integratedSecurity = isTrueWord(value);
        break;
    case Key::None:
        break;
    }
}

}  // namespace

ConnectionSettings ConnectionSettings::parse(const QString& cs)
{
    ConnectionSettings s;
    const int n = cs.size();
    int i = 0;
    while (i < n) {
        while (i < n && (cs.at(i).isSpace() || cs.at(i) == QLatin1Char(';')))
            ++i;
        if (i >= n)
            break;
        const int eq = cs.indexOf(QLatin1Char('='), i);
        const int semi = cs.indexOf(QLatin1Char(';'), i);
        // A piece with no "=" before its ";" is skipped whole: in "abc;Pwd=x", "abc" is dropped
        // and "Pwd=x" is still read.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A piece without "=": nothing to take.
            i = semi < 0 ? n : semi + 1;
            continue;
        }
        // The key ends at the first "=", but the value may hold more: "Password=a=b" gives "a=b".
        // A key that comes twice keeps its last value.
        const Key key = keyOf(cs.mid(i, eq - i));
        i = eq + 1;
        setSetting(s, key, readValue(cs, i));
    }
    return s;
}

QString ConnectionSettings::host() const
{
    QString h;
    splitDataSource(dataSource, &h, nullptr);
    return h;
}

// Any port that does not read as 1..65535 gives -1. For example, "db,70000", "db,0" and "db,x" all
// give -1.
int ConnectionSettings::port() const
{
    QString p;
    splitDataSource(dataSource, nullptr, &p);
    if (p.isEmpty())
        return 0;
    bool ok = false;
    const int v = p.toInt(&ok);
    return ok && v > 0 && v < 65536 ? v : -1;
}

bool ConnectionSettings::isLocal() const
{
    const QString h = host().toLower();
    if (h.isEmpty() || h == QLatin1String(".") || h == QLatin1String("(local)"))
        return true;
    return integratedSecurity && (h == QLatin1String("127.0.0.1") || h == QLatin1String("localhost"));
}

QString ConnectionSettings::quoteValue(const QString& value)
{
    // Only double quotes are doubled. readValue closes a value only on its opening quote sign, so
    // "it's" comes back as it's.
    const bool needs = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('"'))
        || value.contains(QLatin1Char('\'')) || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needs)
        return value;
    QString v = value;
    v.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QString LocalDatabasePath(const QString& catalog, QString* error)
{
    const QString c = catalog.trimmed();
    // The checks keep the name a bare file name inside DataBase/. The name is trimmed, so " shop "
    // opens DataBase/shop.db, while the error text shows the name as given.
    const bool bad = c.isEmpty() || c.contains(QLatin1Char('/')) || c.contains(QLatin1Char('\\'))
        || c.contains(QLatin1String("..")) || c == QLatin1String(".") || c.contains(QChar(0));
    if (bad) {
        if (error)
            *error = QStringLiteral("Invalid database name for the local server: \"%1\" (a plain file name is needed)")
                         .arg(catalog);
        return QString();
    }
    return ProgramPath(QStringLiteral("DataBase/") + c + QStringLiteral(".db"));
}
