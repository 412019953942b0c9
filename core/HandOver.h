#pragma once
// The values an opener hands to the window it opens. The opener sets them on
// the runtime (Runtime::handOver()) just before it opens the window; the
// window gets a copy when it is made (WindowBase::handOver()), so a later
// opening does not change what an open window works on. The runtime carries
// the struct without knowing it; ResetGlobals() empties it.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

// What a partner's history lists (its queryMode).
enum class PartnerHistoryMode { Purchases = 0, Sales = 1 };

struct HandOver {
    int documentKind = 0;    // the document kind of a flow window
    int queryMode = 0;       // the mode of a document query window or a partner's history
    int baseDataKind = 0;    // the base-data list shown first (1 to 10; 0: none)
    QString documentNumber;  // the document a review window shows
    QString flowType;        // the named flow a flow window edits ("" for a new one)
    // The stored documents whose lines pre-fill the next entry window of
    // the kind (the window empties both as it takes them).
    int preloadKind = 0;
    QStringList preloadDocuments;
    QStringList summaryDocuments;  // the documents a goods summary covers
    QString goodsId;         // the goods item whose movements are queried
    QString employeeCode;    // the employee whose rights are edited
    QString employeeName;
    int newCategoryParent = 0;  // the category a new category goes under (0: top level)
    QString editCategoryId;     // the category being changed
    QString partnerCode;        // the partner whose goods flow is queried
    QString partnerName;
    QDate periodStart;          // the period a goods flow or a partner's history covers
    QDate periodEnd;
    int newOrgParent = 0;    // the node a new department goes under; 0 adds a company
    QString orgCode;         // the company or department a dialog renames
    QString goodsCode;          // the goods item or package an editor changes ("" for a new one)
    QString goodsCategoryCode;  // the category of a new goods item or package
    QString goodsCategoryName;
    // The fixed-asset windows: the asset a card shows ("" for a new one)
    // and whether it opens as a copy of it; the asset a movement window
    // works on, with its name and its row in the asset list where the
    // list removes that row afterwards; the loan a return settles; the log
    // an asset-log window shows.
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
