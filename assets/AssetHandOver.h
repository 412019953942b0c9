#pragma once
// The values an opener hands to a fixed-asset window, as
// masterdata/MasterDataHandOver.h says.

#include <QString>

struct AssetHandOver {
    // The asset a card shows ("" for a new one) and whether it opens as a
    // copy of it; the asset a movement window works on, with its name and
    // its row in the asset list where the list removes that row afterwards;
    // the loan a return settles; the log an asset-log window shows.
    QString assetNumber;
    bool assetCopyMode = false;
    QString assetName;
    int assetListRow = 0;
    QString loanNumber;
    int logQueryKind = 0;
    // The picture window: 1 add, 0 replace, with the description it starts with.
    int pictureMode = 0;
    QString pictureDescription;
};
