#pragma once
// The values an opener hands to a review or flow window, as
// masterdata/MasterDataHandOver.h says.

#include <QString>

struct ApprovalHandOver {
    int documentKind = 0;    // the document kind of a flow window
    QString documentNumber;  // the document a review window shows
    QString flowType;        // the named flow a flow window edits ("" for a new one)
};
