#pragma once

#include "core/widgets/ButtonPainter.h"
#include "documents/StocktakeData.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_StocktakeWindow.h"

class QTreeWidgetItem;

// The stock of a warehouse listed for counting: counts are typed into the
// grid, parked and loaded again, printed, and handed to the result window,
// which saves the gains and losses. Everything a count depends on (its
// grid, warehouse, company, layout) belongs to the window, so two open
// stocktakes never share a count.
class StocktakeWindow : public WindowBase {
    Q_OBJECT
public:
    StocktakeWindow();

    GridObject& grid() { return m_grid; }

    // What the grid shows was listed for: the warehouse and company, and
    // whether the rows may be counted and saved.
    struct Scope {
        QString warehouse;      // 编号; "" when no warehouse was chosen
        QString warehouseName;
        QString company;        // 编号; "" when no company was chosen
        QString parked;         // the parked count loaded; "" for a listing
        bool limited = false;   // listed for exactly that warehouse and company
        bool merged = false;    // one row per goods item (several batches)
        bool fullCount = false; // 全盘 at the last listing
        bool saved = false;     // a result of this listing was saved
    };
    const Scope& scope() const { return m_scope; }
    // The number a failed or declined result save drew ("" for none).
    QString pendingNumber() const { return m_resultNumber; }

    // The ticked categories as their 编号 and their names; with 包含子类
    // ticked a ticked category brings its whole sub-tree.
    QStringList collectCheckedCategories(QStringList* names = nullptr) const;
    // The count as the grid holds it.
    std::vector<StocktakeRow> countRows() const;

protected:
    void onCreate() override;
    void onFirstActivate() override;
    void onDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void query();
    void park();
    void goToResult();
    void printSheet();
    void fillParkedList();
    void loadParked(int index);
    void fillHistoryList();
    void printHistory();
    void confirmCategories();
    void categoryTicked(QTreeWidgetItem* item);
    void beforeEdit(int row, int col, bool& cancel);
    // A count or price typed is taken only when the saves would take it
    // (StocktakeFigureRefusal); said otherwise.
    bool acceptFigure(int row, int col, const QString& text);
    void afterEdit(int row, int col);
    void keyPress(int& key);
    void afterDataRefresh();
    // A listing or load that failed: said, and the grid left empty and
    // closed to counting.
    void listingFailed(const QString& what, const QString& reason);
    // Binds the grid to what was opened, or reports the failure.
    void showListing(bool opened, const QString& failure);
    void layoutControls();
    // False, with the row named, when a count or price cannot be taken
    // (CountRefusal).
    bool numbersAreValid(const std::vector<StocktakeRow>& rows) const;

    Ui::StocktakeWindow ui;
    ButtonPainter m_painter;
    GridObject m_grid;
    RecordsetObject m_recordset;
    Scope m_scope;
    QString m_resultNumber;
    bool m_propagating = false;
};
