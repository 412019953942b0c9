// Rows of a report from a statement on the program's connection: waits for
// the data layer's implementation.
#include "platform/ReportImpl.h"

void ReportSetConnection(ReportObject::Impl& impl, const ConnectionObject&)
{
    impl.connection.reset();
    impl.processed = false;
}

bool ReportRunQuery(ReportObject::Impl& impl, const QString&, const QVariantList&)
{
    impl.lastError = QStringLiteral("the data layer is not available");
    return false;
}
