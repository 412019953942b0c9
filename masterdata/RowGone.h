#pragma once
// How the master data says that a row is gone: another desk deleted it, or
// changed it into another kind of row (a partner into a group), after the
// window read it. One set of words for every write and window of the master
// data, and for the system's writes to an employee: a write refuses in them
// (never fails, never reports success), nothing stored; a window that finds
// the row it is to show gone says them.

#include <QString>
#include <QStringList>

// What the rows are, as the words name them.
inline const QString kEmployeeRow = QStringLiteral("员工");
inline const QString kCompanyRow = QStringLiteral("公司");
inline const QString kDepartmentRow = QStringLiteral("部门");
inline const QString kUnitRow = QStringLiteral("公司或部门");
inline const QString kPartnerRow = QStringLiteral("合作伙伴");
inline const QString kPartnerGroupRow = QStringLiteral("合作伙伴分类");
inline const QString kGoodsRow = QStringLiteral("物品");
inline const QString kPackageRow = QStringLiteral("包裹");
inline const QString kCategoryRow = QStringLiteral("物品分类");

// The row a write changes or deletes, the one its window shows:
// "该员工已不存在。".
inline QString RowGoneMessage(const QString& what)
{
    return QStringLiteral("该%1已不存在。").arg(what);
}

// Rows chosen together, by their names: "员工“张三”、“李四”已不存在。".
inline QString RowsGoneMessage(const QString& what, const QStringList& names)
{
    return QStringLiteral("%1“%2”已不存在。").arg(what, names.join(QStringLiteral("”、“")));
}

// A row a write is about to name (a parent, a unit, a category, a
// warehouse), by its name: "仓库“一号库”已不存在，请刷新后重新选择！"; without
// one: "所选的公司或部门已不存在，请刷新后重新选择！".
inline QString ChosenRowGoneMessage(const QString& what, const QString& name = QString())
{
    return name.isEmpty() ? QStringLiteral("所选的%1已不存在，请刷新后重新选择！").arg(what)
                          : QStringLiteral("%1“%2”已不存在，请刷新后重新选择！").arg(what, name);
}
