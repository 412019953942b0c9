#pragma once
// The values an opener hands to a query window, as
// masterdata/MasterDataHandOver.h says; the goods item or partner a flow or
// history is about is handed there, since master-data windows open them.

#include <QDate>
#include <QStringList>

struct QueryHandOver {
    int queryMode = 0;              // the DocListMode of a document query window
    QStringList summaryDocuments;   // the documents a goods summary covers
    QDate periodStart;              // the period a goods flow or a partner's history covers
    QDate periodEnd;
};
