/*
 * Shows a report's rows in a Qt table view, sorted through a proxy whose sort role gives numbers
 * as numbers. Copies of the handle share one Impl. Impl holds the report, the model's own report,
 * the proxy, a guarded pointer to the view and the sort and move flags. setReport, start, refresh
 * and quickRefresh assign the report to the model, reset the model and apply column visibility and
 * widths again. postColumnLayout writes the header's order, widths and visibility back into the
 * report. The column choice goes through one process-wide handler, or a built-in checkbox dialog
 * when none is set.
 */
#include "platform/report/ReportViewer.h"

#include "platform/grid/AutoSize.h"
#include "platform/grid/SharedPaletteTableView.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPointer>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A function-local static, so one handler serves every viewer in the process; while it is empty,
// showColumnVisibleDialog builds its own dialog.
ReportViewerObject::ColumnDialogHandler& columnDialogHandler()
{
    static ReportViewerObject::ColumnDialogHandler handler;
    return handler;
}

// The report's rows, one model column per report column (hidden ones too,
// so that choosing them again needs no reset).
class RowsModel : public QAbstractTableModel {
public:
    ReportObject report;

    // An empty reset tells the proxy and the view that every row and column may have changed;
    // callers assign the new report before calling this.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : report.recordCount();
    }

    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(report.definition().detail.columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto& cols = report.definition().detail.columns;
        if (!index.isValid() || index.column() >= cols.size())
            return {};
        const ReportColumn& c = cols[index.column()];
        switch (role) {
        case Qt::DisplayRole:
            return report.cellText(index.row(), c);
        case Qt::TextAlignmentRole:
            return int(c.alignment);
        // The proxy sorts by this role. For integer, float and currency fields the text is parsed
        // as a double, so "9" sorts before "10", not after it as text. A field missing from the
        // definition counts as text, and a null value becomes an empty string so that it compares
        // with text.
        case Qt::UserRole: {
            // Sort numbers as numbers.
            const QVariant v = report.recordValue(index.row(), c.field);
            const int fi = report.definition().fieldIndex(c.field);
            const ReportFieldType t = fi < 0 ? ReportFieldType::Text : report.definition().detail.fields[fi].type;
            if (t == ReportFieldType::Integer || t == ReportFieldType::Float || t == ReportFieldType::Currency) {
                bool ok = false;
                const double x = v.toString().toDouble(&ok);
                if (ok)
                    return x;
            }
            return v.isNull() ? QVariant(QString()) : v;
        }
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        const auto& cols = report.definition().detail.columns;
        // Only horizontal titles within the report's columns are answered here; every other
        // request goes to the base class.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < cols.size())
            return cols[section].title;
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section < cols.size())
            return int(cols[section].titleAlignment);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
};

}  // namespace

// view is a QPointer, so it turns null when its parent deletes the widget; each method checks it
// first. report is the one the column dialog and postColumnLayout edit; model.report is assigned
// from it at each reload.
struct ReportViewerObject::Impl {
    QPointer<QTableView> view;
    RowsModel model;
    QSortFilterProxyModel proxy;
    ReportObject report;
    std::function<void()> onDblClick;
    // Remembered so that create applies them to a view made after they were set.
    bool resortable = false;
    bool columnMove = false;

    Impl()
    {
        // Sorting reads RowsModel's UserRole values, not the displayed text.
        proxy.setSourceModel(&model);
        proxy.setSortRole(Qt::UserRole);
    }

    ~Impl()
    {
        // The view belongs to its parent window; it must not outlive the model.
        if (view)
            view->setModel(nullptr);
    }

    // The proxy keeps the model's columns, so view column i is report column i. Widths in report
    // units are rounded to pixels: 99.6 becomes 100.
    void applyColumns()
    {
        if (!view)
            return;
        const auto& cols = report.definition().detail.columns;
        for (int i = 0; i < cols.size(); ++i) {
            view->setColumnHidden(i, !cols[i].visible);
            view->setColumnWidth(i, int(ReportUnitToPixels(cols[i].width) + 0.5));
        }
    }

    // Without reprocess the model only re-reads the records the report already holds.
    void show(bool reprocess)
    {
        if (reprocess)
            report.process();
        model.report = report;
        model.reload();
        applyColumns();
    }
};

ReportViewerObject::ReportViewerObject() : d(std::make_shared<Impl>()) {}
ReportViewerObject::~ReportViewerObject() = default;
ReportViewerObject::ReportViewerObject(const ReportViewerObject&) = default;
ReportViewerObject& ReportViewerObject::operator=(const ReportViewerObject&) = default;

QWidget* ReportViewerObject::create(QWidget* parent, int left, int top, int width, int height)
{
    if (!parent)
        return nullptr;
    // A second create replaces the earlier widget. If the parent has already deleted it, the
    // QPointer is null and the delete does nothing.
    delete d->view;
    // The colours a window gives the viewer make it a palette of its own, a
    // new one at every open; its header and scroll bars draw with the shared
    // palette of those colours, so the style's pictures of them are made
    // once, not for every report opened.
    auto* view = new grid::SharedPaletteTableView(parent);
    view->horizontalHeader()->setHighlightSections(true);
    view->setObjectName(QStringLiteral("ReportViewer"));
    view->setModel(&d->proxy);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->setVisible(false);
    // Rows keep the report's order until a column title is clicked: sorting
    // by the first column at every refresh would cost a sort of every row.
    view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    view->setSortingEnabled(d->resortable);
    view->horizontalHeader()->setSectionsMovable(d->columnMove);
    view->setGeometry(left, top, width, height);
    // The lambda lives as long as the widget, which can outlive every handle. Once Impl is gone,
    // lock fails and the click is ignored.
    std::weak_ptr<Impl> weak = d;
    QObject::connect(view, &QTableView::doubleClicked, view, [weak](const QModelIndex&) {
        if (auto impl = weak.lock())
            if (impl->onDblClick)
                impl->onDblClick();
    });
    view->show();
    d->view = view;
    // Runs after setModel, so the view already has the columns it hides and sizes.
    d->applyColumns();
    return view;
}

void ReportViewerObject::move(int left, int top, int width, int height)
{
    if (d->view)
        d->view->setGeometry(left, top, width, height);
}

void ReportViewerObject::show(int how)
{
    if (d->view)
        d->view->setVisible(how == 1);
}

QWidget* ReportViewerObject::window() const
{
    return d->view;
}

// Does not process the report; it shows whatever records the report holds now.
void ReportViewerObject::setReport(const ReportObject& report)
{
    d->report = report;
    d->model.report = report;
    d->model.reload();
    d->applyColumns();
}

void ReportViewerObject::start()
{
    d->show(true);
}

void ReportViewerObject::refresh()
{
    d->show(true);
}

void ReportViewerObject::quickRefresh()
{
    d->show(false);
}

// Every column first fits its contents. A column wider than the cap is cut back, but never below
// its title's size hint: with a cap of 200, contents of 350 and a title hint of 240, the width
// becomes 240.
void ReportViewerObject::resizeColumnToFitText()
{
    if (!d->view)
        return;
    QTableView* v = d->view;
    v->resizeColumnsToContents();
    const int cap = AutoSizeWidthCap(v->fontMetrics(), v->width());
    QHeaderView* header = v->horizontalHeader();
    for (int c = 0; c < header->count(); ++c)
        if (v->columnWidth(c) > cap)
            v->setColumnWidth(c, std::max(cap, header->sectionSizeHint(c)));
}

// Returns the previous handler so that a caller can put it back.
ReportViewerObject::ColumnDialogHandler ReportViewerObject::SetColumnDialogHandler(ColumnDialogHandler handler)
{
    ColumnDialogHandler old = columnDialogHandler();
    columnDialogHandler() = std::move(handler);
    return old;
}

// With a view, the ticks start from its hidden columns and a confirmed choice changes only the
// view. The report's flags then wait for postColumnLayout. Without a view, the report's visible
// flags are read and written directly.
bool ReportViewerObject::showColumnVisibleDialog()
{
    auto& cols = d->report.definition().detail.columns;
    QList<QPair<QString, bool>> choice;
    for (int i = 0; i < cols.size(); ++i)
        choice.append({cols[i].title, d->view ? !d->view->isColumnHidden(i) : cols[i].visible});

    bool ok = false;
    if (columnDialogHandler()) {
        ok = columnDialogHandler()(choice);
    } else {
        // With no view the dialog has no parent and opens as a top-level window. The boxes are
        // read even on Cancel, but then ok is false and the choice is dropped.
        QDialog dialog(d->view);
        dialog.setWindowTitle(QStringLiteral("设置列"));
        auto* layout = new QVBoxLayout(&dialog);
        QList<QCheckBox*> boxes;
        for (const auto& c : choice) {
            auto* box = new QCheckBox(c.first, &dialog);
            box->setChecked(c.second);
            layout->addWidget(box);
            boxes.append(box);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        ok = dialog.exec() == QDialog::Accepted;
        for (int i = 0; i < boxes.size(); ++i)
            choice[i].second = boxes[i]->isChecked();
    }
    if (!ok)
        return false;
    // Both bounds are checked because a handler may change the list's length.
    for (int i = 0; i < choice.size() && i < cols.size(); ++i)
        if (d->view)
            d->view->setColumnHidden(i, !choice[i].second);
        else
            cols[i].visible = choice[i].second;
    return true;
}

// Walks the header by visual position and takes the logical column shown at each. Visible columns
// record their pixel width; hidden ones keep their report width.
void ReportViewerObject::postColumnLayout()
{
    if (!d->view)
        return;
    auto& cols = d->report.definition().detail.columns;
    QHeaderView* header = d->view->horizontalHeader();
    QList<ReportColumn> ordered;
    for (int visual = 0; visual < cols.size(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || logical >= cols.size())
            continue;
        ReportColumn c = cols[logical];
        c.visible = !header->isSectionHidden(logical);
        if (c.visible)
            c.width = ReportPixelsToUnit(header->sectionSize(logical));
        ordered.append(c);
    }
    // If any position failed to map, the report is left as it was.
    if (ordered.size() != cols.size())
        return;
    // The model now follows the report's new order: the header goes back to
    // its natural order.
    cols = ordered;
    // After the report is reordered, the header must return to identity, or the user's move would
    // apply twice. Example: column 2 dragged to the front gives the report [c2, c0, c1], and each
    // logical i is moved back to position i in ascending order.
    for (int i = 0; i < cols.size(); ++i)
        header->moveSection(header->visualIndex(i), i);
    d->model.report = d->report;
    d->model.reload();
    d->applyColumns();
}

int ReportViewerObject::currentRecord() const
{
    if (!d->view)
        return -1;
    const QModelIndex index = d->view->currentIndex();
    if (!index.isValid())
        return -1;
    // View rows follow the proxy's sort, so the row is mapped back to the model's row, which is
    // the record index.
    return d->proxy.mapToSource(index).row();
}

QVariant ReportViewerObject::currentValue(const QString& field) const
{
    const int record = currentRecord();
    return record < 0 ? QVariant() : d->report.recordValue(record, field);
}

void ReportViewerObject::setCurrentRecord(int record)
{
    // Checks against the model, which has one row per record.
    if (!d->view || record < 0 || record >= d->model.rowCount())
        return;
    d->view->setCurrentIndex(d->proxy.mapFromSource(d->model.index(record, 0)));
}

void ReportViewerObject::setContentCellDblClickHandler(std::function<void()> handler)
{
    d->onDblClick = std::move(handler);
}

// Palette changes need a view and are not remembered for a view created later.
void ReportViewerObject::setSelectionColors(const QColor& back, const QColor& fore)
{
    if (!d->view)
        return;
    QPalette p = d->view->palette();
    p.setColor(QPalette::Highlight, back);
    p.setColor(QPalette::HighlightedText, fore);
    d->view->setPalette(p);
}

void ReportViewerObject::setBackgroundColor(const QColor& color)
{
    if (!d->view)
        return;
    QPalette p = d->view->palette();
    p.setColor(QPalette::Window, color);
    d->view->setPalette(p);
}

void ReportViewerObject::setResortable(bool on)
{
    d->resortable = on;
    if (d->view)
        d->view->setSortingEnabled(on);  // keeps the sort indicator: none until a title is clicked
}

// Also remembered in Impl, so that create applies it to a later view.
void ReportViewerObject::setColumnMove(bool on)
{
    d->columnMove = on;
    if (d->view)
        d->view->horizontalHeader()->setSectionsMovable(on);
}
