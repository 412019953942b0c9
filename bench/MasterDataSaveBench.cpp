// The writes of the master-data and rights windows on the generated
// database, each through its data file as the window calls it: a package
// added and changed with ten lines, staff added, changed and deleted, a
// category changed and deleted, a department, a company, a goods item, a
// base-list entry and a partner deleted, a warehouse granted and a user's
// rights written. Each one's time alone (no bare side: they are compared
// with the build before, side by side). A row a delete takes is added
// before it, outside the timing.

#include "BenchSupport.h"

#include "database/GeneratedData.h"
#include "masterdata/BaseData.h"
#include "masterdata/CategoryData.h"
#include "masterdata/GoodsData.h"
#include "masterdata/OrganisationData.h"
#include "masterdata/PartnerData.h"
#include "masterdata/StaffData.h"
#include "system/RightsData.h"

namespace {

// A name no other bench row has: the kind and a running number.
QString freshName(const char* kind)
{
    static int n = 0;
    return QStringLiteral("bench-%1-%2").arg(QString::fromUtf8(kind)).arg(++n);
}

// What a write came to, stored or the benchmark skipped with its message.
bool stored(benchmark::State& state, const WriteResult& result)
{
    if (!result.stored)
        state.SkipWithError(qPrintable(QStringLiteral("not stored: ") + result.message));
    return result.stored;
}

// A benchmark of one write: add (when given) makes the row the write
// takes, outside the timing, before each run; write does it.
struct SaveCase {
    const char* name;
    std::function<QString(BenchDatabase& b)> add;
    std::function<WriteResult(BenchDatabase& b, const QString& added)> write;
};

std::vector<PackageLine> tenLines()
{
    std::vector<PackageLine> lines;
    for (int i = 0; i < 10; ++i)
        lines.push_back({GeneratedGoodsCode(i), 2, QStringLiteral("bench")});
    return lines;
}

GoodsValues packageHeader(const QString& code, const QString& name)
{
    GoodsValues v;
    v.code = code;
    v.name = name;
    v.category = GeneratedCategoryCode(1);
    v.unit = QStringLiteral("套");
    return v;
}

EmployeeRecord newEmployee()
{
    EmployeeRecord e;
    e.name = freshName("staff");
    e.jobNumber = e.name;
    e.unitCode = GeneratedDepartmentCode(0);
    return e;
}

QString addedCode(const AddResult& added) { return added.stored ? added.code : QString(); }

const std::vector<SaveCase>& saveCases()
{
    static const std::vector<SaveCase> cases = {
        {"PackageAdd", {},
         [](BenchDatabase& b, const QString&) -> WriteResult {
             return StorePackage(b.db, packageHeader(QString(), freshName("package")), tenLines());
         }},
        {"PackageChange", {},
         [](BenchDatabase& b, const QString&) -> WriteResult {
             return StorePackage(b.db, packageHeader(GeneratedPackageCode(0), QStringLiteral("bench-package")),
                                 tenLines());
         }},
        {"EmployeeAdd", {},
         [](BenchDatabase& b, const QString&) -> WriteResult {
             return InsertEmployee(b.db, newEmployee(), GeneratedCompanyCode(0), QString());
         }},
        {"EmployeeChange", {},
         [](BenchDatabase& b, const QString&) -> WriteResult {
             const Lookup<EmployeeRecord> e = LoadEmployee(b.db, GeneratedStaffCode(1));
             return e.isFound() ? UpdateEmployee(b.db, e.value()) : WriteResult::failed(e.words());
         }},
        {"EmployeesDelete",
         [](BenchDatabase& b) {
             return addedCode(InsertEmployee(b.db, newEmployee(), GeneratedCompanyCode(0), QString()));
         },
         [](BenchDatabase& b, const QString& code) { return DeleteEmployees(b.db, {{code, code}}); }},
        {"CategoryChange", {},
         [](BenchDatabase& b, const QString&) {
             const QString code = GeneratedCategoryCode(GeneratedCategoryCount(GenerateOptions{}) - 1);
             const Lookup<CategoryRecord> c = LoadCategory(b.db, code);
             if (!c.isFound())
                 return WriteResult::failed(c.words());
             CategoryInput input;
             input.code = code;
             input.name = c.value().name;
             input.parent = c.value().parentCode;
             input.prefix = c.value().prefix;
             return ChangeCategory(b.db, input);
         }},
        {"CategoryDelete",
         [](BenchDatabase& b) {
             CategoryInput input;
             input.name = freshName("category");
             input.parent = GeneratedCategoryCode(0);
             return addedCode(AddCategory(b.db, input));
         },
         [](BenchDatabase& b, const QString& code) { return DeleteCategory(b.db, code, code); }},
        {"DepartmentDelete",
         [](BenchDatabase& b) {
             return addedCode(AddCompanyOrDepartment(b.db, freshName("department"), GeneratedCompanyCode(0)));
         },
         [](BenchDatabase& b, const QString& code) { return DeleteDepartment(b.db, code, code); }},
        {"CompaniesDelete", [](BenchDatabase& b) { return addedCode(AddCompany(b.db, freshName("company"))); },
         [](BenchDatabase& b, const QString& code) { return DeleteCompanies(b.db, {{code, code}}); }},
        {"GoodsRemove",
         [](BenchDatabase& b) {
             GoodsValues v = packageHeader(QString(), freshName("goods"));
             return addedCode(InsertGoodsRow(b.db, v));
         },
         [](BenchDatabase& b, const QString& code) -> WriteResult {
             return RemoveGoods(b.db, {{code, code, QStringLiteral("1")}});
         }},
        {"BaseEntriesRemove",
         [](BenchDatabase& b) {
             return addedCode(AddBaseEntry(b.db, QStringLiteral("资产来源"), QStringLiteral("7"), freshName("source"),
                                           QStringLiteral("failed"), 0));
         },
         [](BenchDatabase& b, const QString& code) {
             return RemoveBaseEntries(b.db, QStringLiteral("资产来源"), {{code, code}});
         }},
        {"PartnerDelete",
         [](BenchDatabase& b) {
             PartnerRecord p;
             p.name = freshName("partner");
             p.group = GeneratedPartnerCode(0);
             return addedCode(SavePartner(b.db, QString(), p));
         },
         [](BenchDatabase& b, const QString& code) { return DeletePartner(b.db, code, code); }},
        {"WarehouseGrant", {},
         [](BenchDatabase& b, const QString&) {
             return GrantWarehouse(b.db, GeneratedWarehouseCode(0), QStringLiteral("bench"), GeneratedStaffCode(1));
         }},
        {"RightsWrite", {},
         [](BenchDatabase& b, const QString&) {
             const Lookup<QString> text = LoadPermissionText(b.db, GeneratedStaffCode(1));
             if (!text.isFound())
                 return WriteResult::failed(text.words());
             UserRightsChange change;
             change.permissionText = text.value();
             change.warehouses = QStringList{GeneratedWarehouseCode(0), GeneratedWarehouseCode(1)};
             return WriteUserRights(b.db, GeneratedStaffCode(1), QStringLiteral("bench"), change);
         }},
    };
    return cases;
}

void runCase(benchmark::State& state, BenchDatabase& b, const SaveCase& c)
{
    QString row;
    const auto add = [&] {
        if (c.add)
            row = c.add(b);
    };
    add();
    TimeAfterWarmUp(
        state,
        [&] {
            if (c.add && row.isEmpty()) {
                state.SkipWithError("the row to take could not be added");
                return false;
            }
            return stored(state, c.write(b, row));
        },
        add);
}

}  // namespace

void RegisterMasterDataSaveBenchmarks()
{
    for (const bool pg : {false, true}) {
        const QString engine = pg ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        for (const SaveCase& c : saveCases())
            RegisterEngineBenchmark(QStringLiteral("MasterDataSave/%1/%2").arg(engine, QString::fromUtf8(c.name)), pg,
                                    [&c](benchmark::State& state, BenchDatabase& b) { runCase(state, b, c); });
    }
}
