#pragma once
// A realistic database of any size, for measuring the program on data of a
// warehouse's size: goods in a tree of categories, packages with their
// contents, stock batches, partners in groups, companies with a tree of
// departments, warehouses, staff placed in departments with rights and
// grants, the small base lists, stock documents with approval flows, and
// fixed assets with their accessories, custom items, pictures, logs and view
// grants.
//
// The same options always give the same rows (a fixed pseudo-random
// sequence, no clock), on either engine. Everything goes in through
// multi-row INSERTs in one transaction. More kinds of rows are added by
// giving GenerateOptions a count and GenerateData a step of its own.

#include "platform/data/DataLayer.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

struct GenerateOptions {
    int goods = 100000;    // goods items (级别 1), plus one category for every 1000
    int batches = 200000;  // rows of 库存信息
    int staff = 50;        // staff with logins and rights; the first is the administrator
    int companies = 3;
    int warehouses = 8;
    int departments = 6;   // the first `companies` under the companies, the rest under them
    int packages = 20;     // packages (级别 2) of 2 to 5 goods items each
    int partnerGroups = 4;
    int partners = 400;    // spread over the groups
    // The category tree: this many top-level categories, each category with
    // up to `categoryFanout` sub-categories, as many as the goods need.
    int topCategories = 8;
    int categoryFanout = 4;
    // Rows of 库房明细 in stock documents of every saved kind and state,
    // dated 2024-01-01 to 2026-12-31; the headers (库单信息) come with
    // them, about one for every ten rows.
    int documentLines = 1000000;
    // Fixed assets (固定资产) registered evenly from 2019-01-01 to
    // 2026-12-31, each on a goods item, used by a department or a whole
    // company, with their accessories, custom items (global and their own),
    // transfers, repairs, loans and returns, pictures (one asset in fifty)
    // and the logs of the cleared and deleted ones; the staff get their
    // asset view grants.
    int assets = 50000;
    quint32 seed = 20260101;
};

// The administrator's login and password of a generated database.
inline constexpr const char* kGeneratedAdmin = "admin";
inline constexpr const char* kGeneratedAdminPassword = "admin";
// The password of every other generated login.
inline constexpr const char* kGeneratedStaffPassword = "123456";

// The codes the generator gives (for readers of a generated database).
QString GeneratedGoodsCode(int index);      // 0-based goods item
QString GeneratedCompanyCode(int index);    // 0-based
QString GeneratedWarehouseCode(int index);  // 0-based
QString GeneratedCategoryCode(int index);   // 0-based
QString GeneratedPackageCode(int index);    // 0-based
QString GeneratedDepartmentCode(int index); // 0-based
QString GeneratedStaffCode(int index);      // 0-based; the administrator is 0
QString GeneratedPartnerCode(int index);    // 0-based, the groups first
// The staff member most waiting documents wait for: the steps of the
// generated two- and three-step approval flows name him by his own token
// and by his department's.
QString GeneratedBusyApprover(const GenerateOptions& options);
// How many categories the options give, and the parent of each: "0" for a
// top-level one, otherwise an earlier category's code.
int GeneratedCategoryCount(const GenerateOptions& options);
QString GeneratedCategoryParent(const GenerateOptions& options, int index);
// The parent of a department: a company's code for the first ones,
// otherwise an earlier department's code.
QString GeneratedDepartmentParent(const GenerateOptions& options, int index);

// The staff member whose asset list the benchmark reads: granted one whole
// company (by its code) and, by department, the odd-numbered departments of
// the other companies. Staff 2, or the last when there are fewer.
QString GeneratedAssetViewer(const GenerateOptions& options);
// The custom fields every asset shows (全局定义), in ID order.
int GeneratedGlobalFieldCount();

// Fills a database that has the schema and no master data, in one
// transaction run again after a clash with another session
// (RunInTransaction). False with the reason in *error; nothing is left
// behind then.
bool GenerateData(ConnectionObject& connection, const GenerateOptions& options, QString* error = nullptr);

// Rows inserted in groups: one INSERT with many VALUES tuples, which both
// engines take far faster than one statement a row. Values are bound. On
// PostgreSQL, for a table of the schema, each column's values go as one
// bound array (INSERT ... SELECT FROM unnest): the server spends far less
// on an array element than on a parameter of a VALUES list.
class BulkInserter {
public:
    BulkInserter(ConnectionObject& connection, const QString& table, const QStringList& columns);
    // Adds a row, as many values as columns (a row of another size is a
    // fault of the caller: the program ends); false when the statement of a
    // full group failed, as ConnectionObject::execute fails.
    bool add(const QVariantList& row);
    // Writes what is left; false on failure.
    bool flush();

private:
    bool write(const QString& statement);

    ConnectionObject& m_connection;
    QString m_table;
    QStringList m_columns;
    QVariantList m_values;
    int m_rows = 0;
    int m_rowsPerStatement;
    QString m_fullStatement;
    // PostgreSQL: one array a column (its elements in m_elements), bound
    // as one value each and unnested by the server.
    bool m_arrays = false;
    std::vector<QString> m_elements;
};
