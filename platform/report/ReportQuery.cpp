// Rows of a report from a statement on the program's connection.
#include "platform/report/ReportImpl.h"

// Holds its own copy of the connection. Clearing processed makes currentRows() fall back to the
// fed rows until the next process().
void ReportSetConnection(ReportObject::Impl& impl, const ConnectionObject& connection)
{
    impl.connection = std::make_shared<ConnectionObject>(connection);
    impl.processed = false;
}

// The rows stay in the recordset's row store and are shared, not copied into maps.
// queryColumnIndex maps each field name to its column.
bool ReportRunQuery(ReportObject::Impl& impl, const QString& sql, const QVariantList& params)
{
    RecordsetObject rs;
    rs.setActiveConnection(*impl.connection);
    if (!rs.open(sql, params)) {
        impl.lastError = impl.connection->firstErrorText();
        return false;
    }
    impl.queryColumns = rs.fieldNames();
    for (int i = 0; i < impl.queryColumns.size(); ++i)
        impl.queryColumnIndex.insert(impl.queryColumns[i], i);
    impl.queryRows = rs.rowStore();
    rs.close();
    return true;
}
