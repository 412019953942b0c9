#pragma once

#include "masterdata/GoodsData.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_GoodsEditWindow.h"

// Adds a goods item or changes one; its second page lists the item's
// latest posted movements.
class GoodsEditWindow : public WindowBase {
    Q_OBJECT
public:
    GoodsEditWindow();

    // The row being edited; an empty 编号 while it is a new one.
    const GoodsRecord& record() const { return m_record; }
    GridObject& movementsGrid() { return m_movements; }

signals:
    // A row was stored: added (a new 编号) or changed.
    void goodsSaved(const GoodsRecord& record, bool added);

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void load();
    // True when the row was stored.
    bool save();
    bool InsertGoods();
    bool UpdateGoods();
    // The numbers of the form, or nullopt when one is not a number (said).
    struct Numbers {
        QVariant price;
        QVariant upper;
        QVariant lower;
    };
    std::optional<Numbers> readNumbers();
    GoodsRecord savedRow(const GoodsValues& v) const;
    // 保存并添加 after a save that held: a new row of the same category.
    void startNext();
    void showMovements();

    Ui::GoodsEditWindow ui;
    GoodsRecord m_record;
    GridObject m_movements;
    RecordsetObject m_movementRows;
};
