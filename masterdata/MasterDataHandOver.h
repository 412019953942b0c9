#pragma once
// The values an opener hands to a master-data window, or to a window above
// that a master-data window opens (the goods flow of a goods item or a
// partner, a partner's history, an employee's rights). The opener sets them
// with Runtime::handOver<MasterDataHandOver>() just before it opens the
// window, which reads the copy it took when it was made
// (WindowBase::handOver<MasterDataHandOver>(); how they travel:
// platform/runtime/HandOverCarrier.h). ResetGlobals() empties them.

#include <QString>

// What a partner's history lists.
enum class PartnerHistoryMode { Purchases = 0, Sales = 1 };

struct MasterDataHandOver {
    int baseDataKind = 0;    // the base-data list shown first (1 to 10; 0: none)
    QString goodsId;         // the goods item whose movements are queried
    // The partner whose goods flow or history is queried, and which of its
    // dealings.
    QString partnerCode;
    QString partnerName;
    PartnerHistoryMode partnerHistoryMode = PartnerHistoryMode::Purchases;
    QString employeeCode;    // the employee whose rights are edited
    QString employeeName;
    int newCategoryParent = 0;  // the category a new category goes under (0: top level)
    QString editCategoryId;     // the category being changed
    int newOrgParent = 0;    // the node a new department goes under; 0 adds a company
    QString orgCode;         // the company or department a dialog renames
    QString goodsCode;          // the goods item or package an editor changes ("" for a new one)
    QString goodsCategoryCode;  // the category of a new goods item or package
    QString goodsCategoryName;
};
