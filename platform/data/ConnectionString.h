#pragma once
// Connection strings ("Password=...;User ID=...;Initial Catalog=...;
// Data Source=...") and the file of the embedded database.

#include <QString>

// The pieces of a connection string the data layer uses.
struct ConnectionSettings {
    QString dataSource;
    QString userId;
    QString password;
    QString catalog;
    bool integratedSecurity = false;

    // Keys are matched without regard to case; values may be quoted with
    // "..." or '...' (a doubled quote inside stands for one).
    static ConnectionSettings parse(const QString& connectionString);
    // ".", "" and "(local)" in any case (an instance name after "\\" and a
    // port do not matter), and 127.0.0.1 / localhost with integrated
    // security, are the embedded database.
    bool isLocal() const;

    // The server of dataSource: "host", "host,port", "host:port",
    // "[v6 address]:port"; an instance name after a backslash is ignored.
    QString host() const;
    // 0 when no port is given, -1 when the port is not a number.
    int port() const;

    // value written so that parse() reads it back unchanged (quoted when it
    // holds ";", quotes or outer spaces).
    static QString quoteValue(const QString& value);
};

// The file of the embedded database <program dir>/DataBase/<catalog>.db.
// Empty (with the reason in *error) when the catalog is not a plain file
// name.
QString LocalDatabasePath(const QString& catalog, QString* error = nullptr);
