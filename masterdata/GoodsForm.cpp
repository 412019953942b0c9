/*
 * Shared helpers of the goods editors: they wire the name box to propose a short name and the
 * category combo to a caller-owned CodeNamePair, fill the common controls from LoadGoods, check
 * that a row may be stored, and read the controls back into GoodsValues for the write functions.
 * Number input goes through ReadTypedFigure or ReadGridFigure and NumberFieldRefusal, so a box
 * refused while typing (RefuseNumberFieldAtEntry) shows the same words as a refusal at save.
 */
#include "masterdata/GoodsForm.h"

#include "core/DataAccess.h"
#include "core/Fillers.h"
#include "core/Pinyin.h"
#include "core/Rights.h"
#include "core/Globals.h"
#include "platform/grid/GridObject.h"

// The pair is written through the pointer on each user choice in the combo, so it must outlive the
// connection; setting the index from code does not write it.
void ConnectGoodsForm(QObject* owner, const GoodsFormControls& c, CodeNamePair* category)
{
    QLineEdit* shortName = c.shortName;
    QObject::connect(c.name, &QLineEdit::textChanged, owner,
                     [shortName](const QString& name) { shortName->setText(PinyinInitials(name)); });
    QComboBox* combo = c.category;
    // Each item's data holds the category number and its text the category name.
    QObject::connect(combo, &QComboBox::activated, owner, [combo, category](int index) {
        category->code = combo->itemData(index).toString();
        category->name = combo->itemText(index);
    });
}

bool LoadGoodsForm(const GoodsFormControls& c, GoodsRecord& r)
{
    // The unit list is filled even for a new row, before the early return.
    FillComboFromTable(gConnection, c.unit, UnitListQuery(), true);
    if (r.编号.trimmed().isEmpty())
        return false;
    const Lookup<GoodsRecord> row = LoadGoods(gConnection, r.编号);
    if (!FoundOrShown(row))
        return false;
    // The whole record is replaced by the loaded row, its category included.
    r = row.value();
    c.remark->setText(r.备注);
    c.spec->setText(r.规格);
    // The name first: typing it proposes a short name, the stored one wins.
    c.name->setText(r.名称);
    c.shortName->setText(r.简称);
    // findText gives -1 for a unit not in the list, which clears the selection; setEditText still
    // shows the stored unit.
    c.unit->setCurrentIndex(c.unit->findText(r.单位));
    c.unit->setEditText(r.单位);
    c.hidden->setChecked(r.隐藏 == QLatin1String("1"));
    return true;
}

bool MayStoreGoods(const GoodsFormControls& c, const QString& category, const QString& noNameMessage)
{
    if (!CheckPermission(Right::EditGoods))
        return false;
    if (c.name->text().trimmed().isEmpty()) {
        Runtime::instance().message(noNameMessage, MB_ICONINFORMATION);
        c.name->setFocus();
        return false;
    }
    // A category whose code equals kUnknownGroupData's number is refused.
    if (category == QString::number(kUnknownGroupData)) {
        Runtime::instance().message(kPlaceholderCategoryMessage, MB_ICONINFORMATION);
        return false;
    }
    return true;
}

void FillCategoryCombo(const GoodsFormControls& c, const CodeNamePair& category)
{
    FillComboFromTable(gConnection, c.category, CategoryListQuery(), true);
    // With an empty code, or when no item's data matches, no item is selected.
    if (category.code.isEmpty() || !SelectComboItemByData(c.category, CodeToItemData(category.code).toLongLong()))
        c.category->setCurrentIndex(-1);
}

// Price, origin and limits are not read here; each editor adds them from its own fields.
GoodsValues ReadGoodsForm(const GoodsFormControls& c, const QString& code, const QString& category)
{
    GoodsValues v;
    v.code = code;
    v.name = c.name->text();
    v.shortName = c.shortName->text();
    v.category = category;
    v.spec = c.spec->text();
    v.unit = c.unit->currentText();
    v.hidden = c.hidden->isChecked();
    v.remark = c.remark->text();
    return v;
}

// Category.code is kept, so the next row goes into the same category.
void ClearForNextGoods(const GoodsFormControls& c, GoodsRecord& r)
{
    r.编号.clear();
    r.名称.clear();
    r.规格.clear();
    r.单位.clear();
    r.单价.clear();
    r.产地.clear();
    r.备注.clear();
    r.Category.name.clear();
    c.remark->clear();
    c.spec->clear();
    c.name->clear();
    c.shortName->clear();
    c.unit->setCurrentIndex(-1);
    c.unit->setEditText(QString());
    c.hidden->setChecked(false);
}

// An empty text means the figure is accepted; callers test for it.
QString NumberFieldRefusal(const TypedFigure& figure, const QString& typed, const QString& field)
{
    switch (figure.fault) {
    case TypedFigure::NoNumber:
        return field + QStringLiteral("必须是数字，请重新输入！");
    case TypedFigure::TooLarge:
        return FigureTooLargeMessage(field, typed, gConnection.dialect());
    case TypedFigure::None:
        break;
    }
    return QString();
}

namespace {

std::optional<QVariant> readFigure(const TypedFigure& figure, const QString& typed, const QString& field)
{
    // The refusal is shown here, so callers only stop on nullopt.
    if (const QString refusal = NumberFieldRefusal(figure, typed, field); !refusal.isEmpty()) {
        Runtime::instance().message(refusal);
        return std::nullopt;
    }
    // By its digits: a price keeps every cent typed.
    return figure.value ? figure.value->toParameter() : QVariant();
}

}  // namespace

std::optional<QVariant> ReadNumberField(const QString& text, const QString& field)
{
    return readFigure(ReadTypedFigure(text, gConnection.dialect()), text, field);
}

std::optional<QVariant> ReadNumberCell(const GridObject& grid, int row, int col, const QString& field)
{
    return readFigure(ReadGridFigure(grid, row, col, gConnection.dialect()), grid.textMatrix(row, col), field);
}

void RefuseNumberFieldAtEntry(QLineEdit* box, const QString& field)
{
    // The same check a save makes, so typing is refused in the same words.
    RefuseFigureAtEntry(box, [field](const QString& typed) {
        return NumberFieldRefusal(ReadTypedFigure(typed, gConnection.dialect()), typed, field);
    }, MB_ICONINFORMATION);
}
