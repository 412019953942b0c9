#pragma once
// The values an opener hands to the window it opens. The opener sets them on
// the runtime just before it opens the window; the window gets a copy when
// it is made (WindowBase::handOver()), so a later opening does not change
// what an open window works on.

#include <QString>

struct HandOver {
    int documentKind = 0;    // the document kind of a flow window
    int queryMode = 0;       // the mode of a document query window
    QString documentNumber;  // the document a review window shows
    QString preloadSql;      // the query whose rows pre-fill an issue entry window
    QString goodsId;         // the goods item whose movements are queried
    QString employeeCode;    // the employee whose rights are edited
    QString employeeName;
    QString goodsCode;          // the goods item or package an editor changes ("" for a new one)
    QString goodsCategoryCode;  // the category of a new goods item or package
    QString goodsCategoryName;
    int newCategoryParent = 0;  // the category a new category goes under (0 the top level)
    QString editCategoryId;     // the category a category dialog changes
};
