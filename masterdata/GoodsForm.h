#pragma once
// What the goods editor and the package editor share: the controls both
// forms carry under the same names, how they are filled from a row and read
// back, and the reading of number fields.

#include "core/TypedFigures.h"
#include "masterdata/GoodsData.h"
#include "platform/runtime/WindowRuntime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

#include <optional>

class GridObject;

struct GoodsFormControls {
    QLineEdit* name;
    QLineEdit* shortName;
    QComboBox* unit;
    QLineEdit* spec;
    QComboBox* category;
    QCheckBox* hidden;
    QLineEdit* remark;
};

template <class Ui>
GoodsFormControls GoodsFormOf(Ui& ui)
{
    return {ui.Edit_商品名称, ui.Edit_拼音简称, ui.CB_单位, ui.Edit_商品规格, ui.CB_所属分类, ui.CB_隐藏, ui.Edit_备注};
}

// A typed name puts its pinyin initials into the short name; choosing a
// category puts its number and name into *category.
void ConnectGoodsForm(QObject* owner, const GoodsFormControls& c, CodeNamePair* category);
// Fills the unit list (names of 单位信息) and, when r names a row, loads it
// into r and the shared controls; true when a row was loaded. A failed
// query is shown.
bool LoadGoodsForm(const GoodsFormControls& c, GoodsRecord& r);
// Fills the category list and selects the category (none when it has no
// number), without changing the record.
void FillCategoryCombo(const GoodsFormControls& c, const CodeNamePair& category);
// The shared controls as the statements take them.
GoodsValues ReadGoodsForm(const GoodsFormControls& c, const QString& code, const QString& category);
// 保存并添加: the record and the form start a new row of the same category.
void ClearForNextGoods(const GoodsFormControls& c, GoodsRecord& r);

// The checks before a save: the right to change goods (refused: the
// message), a name (none: noNameMessage, and the editor stays open with
// what was typed; closing it would read as saved), and a category that is
// one: the group "未知分类" of the catalogue's tree holds the categories
// whose parent is missing and is no category itself.
bool MayStoreGoods(const GoodsFormControls& c, const QString& category, const QString& noNameMessage);

inline const QString kNoGoodsNameMessage = QStringLiteral("请填写商品名称！");
inline const QString kNoPackageNameMessage = QStringLiteral("请填写包裹名称！");

inline const QString kPlaceholderCategoryMessage =
    QStringLiteral("“未知分类”不是真实的分类，请在“所属类别”中选择商品的分类！");

// 确认 saves and closes, 应用 saves, 保存并添加 saves and starts the next
// row, 取消 closes. save says whether the row was stored: after a refusal
// or a failure the editor stays open with what was typed.
template <class Ui>
void ConnectSaveButtons(WindowBase* editor, Ui& ui, const std::function<bool()>& save,
                        const std::function<void()>& startNext)
{
    QObject::connect(ui.Button_确认, &QPushButton::clicked, editor, [editor, save] {
        if (save())
            editor->close();
    });
    QObject::connect(ui.Button_应用, &QPushButton::clicked, editor, save);
    QObject::connect(ui.Button_保存并添加, &QPushButton::clicked, editor, [editor, save, startNext] {
        if (save() && !editor->isClosed())
            startNext();
    });
    QObject::connect(ui.Button_取消, &QPushButton::clicked, editor, [editor] { editor->close(); });
}

// Why a typed figure cannot be stored (the editors' save refuses with it,
// and says it when a number box or cell is left): a text that is no number
// "<field>必须是数字，请重新输入！", one past the engine's largest figure
// "<field>“<text>”太大，…！"; empty when it can (an empty text can).
QString NumberFieldRefusal(const TypedFigure& figure, const QString& typed, const QString& field);

// A typed number: a null value when the text is empty, the number at the
// four places the columns keep when it is one; otherwise the refusal
// (NumberFieldRefusal) is shown and nullopt returned.
std::optional<QVariant> ReadNumberField(const QString& text, const QString& field);
// The same for a cell of an editable grid (ReadGridFigure).
std::optional<QVariant> ReadNumberCell(const GridObject& grid, int row, int col, const QString& field);

// The editors' number boxes say NumberFieldRefusal when they are left.
void RefuseNumberFieldAtEntry(QLineEdit* box, const QString& field);
