#pragma once

#include "core/widgets/ButtonPainter.h"
#include "platform/data/DataLayer.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include "ui_DocumentSummaryWindow.h"

class QLabel;
struct DocumentSummaryFilter;

// 单据总汇: the lines of processed documents totalled per goods item and
// kind, optionally split by handler, department, warehouse and partner.
// A double-click on a row opens the goods flow of its item.
class DocumentSummaryWindow : public WindowBase {
    Q_OBJECT
public:
    DocumentSummaryWindow();

    GridObject& grid() { return m_grid; }
    // What the partner box hands to the query (the picked number).
    QString partnerTag() const { return m_partnerTag; }
    // The last query's period ("" when the date filter was off).
    QString period() const { return m_period; }

    void BuildDocumentSummaryQuery();

    // What the pickers hand back: (numbers, names) of the tree picker,
    // (number, name, ...) of the staff and partner pickers.
    void TakePickedDepartments(const QStringList& texts);
    void TakePickedCategories(const QStringList& texts);
    void TakePickedHandler(const QStringList& texts);
    void TakePickedPartner(const QStringList& texts);

protected:
    void onCreate() override;
    void onFirstActivate() override;
    void onDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DocumentSummaryFilter currentFilter() const;
    void ShowSummaryTotals();
    void OpenSummaryGoodsFlow();
    void chooseDepartments();
    void chooseCategories();
    void chooseHandler();
    void choosePartner();
    void layoutControls();

    Ui::DocumentSummaryWindow ui;
    GridObject m_grid;
    RecordsetObject m_recordset;
    ButtonPainter m_painter;
    QLabel* m_totalPane = nullptr;
    QString m_departmentTag;
    QString m_categoryTag;
    QString m_handlerTag;
    QString m_partnerTag;
    QString m_period;
};
