#pragma once

#include "core/Globals.h"
#include "masterdata/GoodsData.h"
#include "masterdata/Pickers.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/Picker.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_GoodsCatalogWindow.h"

#include <optional>

class QLabel;
class QTreeWidgetItem;

// The goods catalogue: categories on the left, their goods and packages on
// the right. Opened plainly it maintains the catalogue; opened through
// OpenGoodsPicker it is the goods picker: the routine, the warehouse and the
// list belong to this window alone.
class GoodsCatalogWindow : public WindowBase {
    Q_OBJECT
public:
    GoodsCatalogWindow();

    bool isPicker() const { return m_picker.isSet(); }
    // True while the grid shows the stock batches of one goods item.
    bool batchMode() const { return m_batchMode; }
    GridObject& grid() { return m_grid; }

    // The grid's double-click: hands the row to the routine, or opens its editor.
    void PickGoods();
    // A tool-bar button, by its caption.
    void GoodsToolbarClick(const QString& caption);

    // A goods editor opened here saved a row: a new one is appended, a
    // changed one rewritten where its 编号 stands.
    void goodsSaved(const GoodsRecord& record, bool added);

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void buildTree();
    void removeUngrantedCategories(QTreeWidgetItem* root);
    // The categories the user may see; nullopt for every category.
    std::optional<QStringList> VisibleCategoryList() const;
    void loadList(GoodsListKind kind, const QString& key = QString());
    void currentNodeChanged();
    void formatColumns();

    void pickRow(int row);
    void pickPackage(int row);
    void afterPick(int row);
    void openEditor(const QString& windowName, const QString& code, const CodeNamePair& category);

    // The tool-bar buttons.
    void addCategory();
    void editCategory();
    void deleteCategory();
    void grantCategory();
    void addGoods(const QString& editor);
    void editGoods();
    void deleteGoods();
    void showGoodsFlow();

    QTreeWidgetItem* currentNode() const;
    QTreeWidgetItem* root() const;
    static qint64 nodeData(const QTreeWidgetItem* item);

    Ui::GoodsCatalogWindow ui;
    PickerContext m_picker;
    QString m_pickerWarehouse;  // the goods picker's warehouse, empty for all goods
    GridObject m_grid;
    RecordsetObject m_list;
    QLabel* m_hint = nullptr;
    bool m_batchMode = false;
};
