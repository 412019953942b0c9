#pragma once
// The SQL of the goods-category dialogs. Categories are the 商品信息 rows of
// 级别 0; 上级 holds the parent's 编号, "0" at the top level.

#include "core/WriteResult.h"
#include "platform/data/DataLayer.h"
#include "platform/data/Lookup.h"

#include <QString>

struct CategoryRecord {
    QString name;
    QString parentCode;  // "0" at the top level
    QString parentName;  // empty at the top level or when the parent is gone
    QString prefix;
};

// The category's name, parent and prefix; none when there is no such
// category.
Lookup<CategoryRecord> LoadCategory(ConnectionObject& connection, const QString& code);

// The category tree, read by the trees' fillers: 编号, 上级 and 名称 of every
// category in the order they were made.
QString GoodsCategoryTreeSql();

// Stores a new category; an empty prefix is stored as NULL.
bool InsertCategory(ConnectionObject& connection, const QString& code, const QString& name, const QString& parent,
                    const QString& prefix);

// Inside a write's transaction, changes a category's name, parent and
// prefix. False when the statement fails, or did not change exactly one
// row: result refused then (RowGoneMessage).
bool UpdateCategory(ConnectionObject& connection, const QString& code, const QString& name, const QString& parent,
                    const QString& prefix, WriteResult& result);

// Inside the transaction of a write about to store a goods item, package
// or category under the category ("" and "0" name none): holds it against
// its delete. Passed when it is held; refused with the words that name it
// when it is gone (ChosenRowGoneMessage); failed, with the reason, when the
// look-up failed.
Check HoldCategory(ConnectionObject& connection, const QString& category);

// Lets every employee see the category, or only the one given.
bool GrantCategory(ConnectionObject& connection, const QString& code, const QString& employee = QString());

// True when parent is the category itself or lies below it, so that the
// category cannot move there. Inside a transaction each category on the
// way up is held against a change by another desk (forKeyShare).
Lookup<bool> IsOwnOrDescendant(ConnectionObject& connection, const QString& code, const QString& parent);

// A category as its dialog stores it.
struct CategoryInput {
    QString code;    // the category changed; empty for a new one
    QString name;
    QString parent;  // "0" at the top level
    QString prefix;  // as given; empty is stored as NULL
    // Give the category to grantee (everyone when empty) as a new
    // top-level category is given.
    bool grant = false;
    QString grantee;
};

// What adding a category came to: its number, once stored.
using CategoryStoreResult = AddResult;

// Stores a new category under a number drawn from the series 商品信息
// ("13" and six digits) and, with grant, its grant, in one transaction run
// again after a clash with another desk; the parent is held against its
// delete first, and a parent gone refuses it (HoldCategory's words).
CategoryStoreResult AddCategory(ConnectionObject& connection, const CategoryInput& category);

// Changes the category (UpdateCategory) and, with grant, grants it, in one
// transaction run again after a clash with another desk. The category is
// locked and its new parent held first. Refused when the category is gone
// (RowGoneMessage), when the new parent is gone (HoldCategory's words), or
// is the category itself or lies below it.
WriteResult ChangeCategory(ConnectionObject& connection, const CategoryInput& category);
