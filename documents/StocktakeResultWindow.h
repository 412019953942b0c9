#pragma once

#include "core/widgets/ButtonPainter.h"
#include "documents/StocktakeData.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_StocktakeResultWindow.h"

#include <functional>

// What the stocktaking window hands to its result: the count, the
// warehouse and company it was listed for, the number an earlier save
// attempt drew, and where to report a drawn number and a saved result.
struct StocktakeCount {
    std::vector<StocktakeRow> rows;
    QString warehouse;      // 编号 of the warehouse counted
    QString company;        // 编号 of the company that holds the stock counted
    QString number;         // the number a failed or declined save drew; "" for none
    QString parked;         // the parked count it was loaded from; "" for a listing
    std::function<void(const QString& number)> numberDrawn;  // "" once the number is used
    std::function<void()> saved;
};

// The gains and losses of a count, saved as one stocktake document that
// posts them to stock. Opened modally by the stocktaking window; opened by
// name without a count it shows nothing and saves nothing.
class StocktakeResultWindow : public WindowBase {
    Q_OBJECT
public:
    StocktakeResultWindow();
    explicit StocktakeResultWindow(StocktakeCount count);

    GridObject& grid() { return m_grid; }

protected:
    void onCreate() override;

private:
    void showRows();
    void save();
    void print();

    Ui::StocktakeResultWindow ui;
    ButtonPainter m_painter;
    GridObject m_grid;
    StocktakeCount m_count;
    std::vector<StocktakeResultRow> m_rows;
};
