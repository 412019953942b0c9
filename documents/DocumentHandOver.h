#pragma once
// The values an opener hands to an entry window, as
// masterdata/MasterDataHandOver.h says.

#include <QStringList>

struct DocumentHandOver {
    // The stored documents whose lines pre-fill the next entry window of
    // the kind (the window empties both as it takes them).
    int preloadKind = 0;
    QStringList preloadDocuments;
};
