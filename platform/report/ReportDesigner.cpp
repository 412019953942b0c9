/*
 * Builds a report-template designer from two cooperating parts. ReportDesignerObject holds the
 * template, its file name and a dirty flag in a shared Impl, and offers named edits, file open and
 * save, and preview. DesignerEditor is a Qt widget whose controls and tables call those edits.
 * Every edit runs through Impl::edit, editDetail, editAt or removeAt, which change the definition,
 * mark it dirty and ask the editor to refill itself from the template. The editor's updating flag
 * links the two directions: refresh sets it so that signals raised while filling controls are
 * dropped, and guarded sets it around a user's edit so that the refresh the edit triggers returns
 * at once. Tables are refilled in place, and choice columns are painted by a delegate that makes a
 * real combo box only while a cell is being edited.
 */
#include "platform/report/ReportDesigner.h"

#include "platform/text/FileWriter.h"
#include "platform/text/Paths.h"
#include "platform/runtime/WindowRuntime.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// File-dialog filter shared by opening, saving and saving a copy; the .grf ending it names is the
// one withGrfEnding adds.
const QString kGrfFilter = QStringLiteral("报表模板(*.grf)");

// Pairs a field type with the caption shown for it in the field table's type column.
struct TypeName {
    ReportFieldType type;
    const char* caption;
};
// Source for fieldTypeChoices; the list offers the types in this order.
const TypeName kTypeNames[] = {
    {ReportFieldType::Text, "文本"},     {ReportFieldType::Integer, "整数"}, {ReportFieldType::Float, "小数"},
    {ReportFieldType::Currency, "金额"}, {ReportFieldType::Boolean, "逻辑"}, {ReportFieldType::DateTime, "日期"},
};

// Pairs a combined horizontal and vertical alignment with its caption.
struct AlignmentName {
    Qt::Alignment alignment;
    const char* caption;
};
// Nine entries, one for each pairing of left, centre or right with vertical centre, top or bottom.
// A choice cell stores the combined flags as an int, and the edit handlers turn it back with
// Qt::Alignment::fromInt.
const AlignmentName kAlignments[] = {
    {Qt::AlignLeft | Qt::AlignVCenter, "居左"},    {Qt::AlignHCenter | Qt::AlignVCenter, "居中"},
    {Qt::AlignRight | Qt::AlignVCenter, "居右"},   {Qt::AlignLeft | Qt::AlignTop, "左上"},
    {Qt::AlignHCenter | Qt::AlignTop, "中上"},     {Qt::AlignRight | Qt::AlignTop, "右上"},
    {Qt::AlignLeft | Qt::AlignBottom, "左下"},     {Qt::AlignHCenter | Qt::AlignBottom, "中下"},
    {Qt::AlignRight | Qt::AlignBottom, "右下"},
};

// A list of choices: each caption with the value it stands for.
using Choices = QList<QPair<QString, int>>;

// Built once, on the first call, as a function-local static and returned by reference, so every
// delegate and every choiceCell call reads the same list.
const Choices& alignmentChoices()
{
    static const Choices list = [] {
        Choices out;
        for (const AlignmentName& a : kAlignments)
            out.append({QString::fromUtf8(a.caption), a.alignment.toInt()});
        return out;
    }();
    return list;
}

// boxEdited treats value 1 as a memo box, and fillBoxes writes 1 for a memo box and 0 for any
// other, so the two entries must keep these values.
const Choices& boxKindChoices()
{
    static const Choices list = {{QStringLiteral("静态框"), 0}, {QStringLiteral("综合文字框"), 1}};
    return list;
}

// Stores int(t.type) as the value; choiceCell compares against it, and setFieldType gets it back
// through ReportFieldType(choiceOf(item)).
const Choices& fieldTypeChoices()
{
    static const Choices list = [] {
        Choices out;
        for (const TypeName& t : kTypeNames)
            out.append({QString::fromUtf8(t.caption), int(t.type)});
        return out;
    }();
    return list;
}

// The first entry has an empty caption, so a column with no summary shows a blank cell.
const Choices& summaryChoices()
{
    static const Choices list = {{QString(), int(ReportSummary::None)},
                                 {QStringLiteral("合计"), int(ReportSummary::Sum)},
                                 {QStringLiteral("计数"), int(ReportSummary::Count)},
                                 {QStringLiteral("平均"), int(ReportSummary::Average)}};
    return list;
}

// The value a choice cell holds; its text is the value's caption.
constexpr int kChoiceRole = Qt::UserRole + 1;

// The cells of a column that offer a list of choices. A table may hold
// thousands of them (10,000 text boxes in a template at its bound), so each
// is drawn as a combo box and a real one is made only for the cell being
// edited: a combo box in every cell made the page take seconds each time it
// was shown. A click on the cell opens its list, as a combo box's does.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    // The choices are held by value, and each choice column gets its own delegate, parented to its
    // table.
    ChoiceDelegate(const Choices& choices, QObject* parent) : QStyledItemDelegate(parent), m_choices(choices) {}

    // Draws only a combo box's frame and label, with no widget behind it. Masking the state to
    // enabled and active keeps the cell's selected and hover looks off the drawn box.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionComboBox box;
        box.rect = option.rect;
        box.palette = option.palette;
        box.direction = option.direction;
        box.fontMetrics = option.fontMetrics;
        box.state = option.state & (QStyle::State_Enabled | QStyle::State_Active);
        box.currentText = index.data(Qt::DisplayRole).toString();
        box.frame = true;
        // Without a widget in the option, the application style is used.
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        painter->save();
        style->drawComplexControl(QStyle::CC_ComboBox, &box, painter, option.widget);
        style->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, option.widget);
        painter->restore();
    }

    // Fills the editor in the list's order, with each value as item data so that setEditorData can
    // find it with findData.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        for (const auto& c : m_choices)
            box->addItem(c.first, c.second);
        // A choice counts as soon as it is made; one made from the list
        // also ends the edit.
        auto* self = const_cast<ChoiceDelegate*>(this);
        // commitData makes the view call setModelData right away, so the table's itemChanged
        // handler runs while the list may still be open.
        connect(box, &QComboBox::currentIndexChanged, self, [self, box] { emit self->commitData(box); });
        connect(box, &QComboBox::activated, self, [self, box] { emit self->closeEditor(box); });
        return box;
    }

    // Selects the cell's stored value in the editor that was just made.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // The blocker keeps the selection below from raising currentIndexChanged and committing.
        // findData gives -1 for a value not among the choices, which leaves nothing selected.
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(box->findData(index.data(kChoiceRole)));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const auto* box = static_cast<QComboBox*>(editor);
        // When nothing is selected, for example because the stored value is not in the list and
        // the user has picked nothing, the cell keeps what it held.
        if (box->currentIndex() < 0)
            return;
        // Caption and value in one change, so that the table says once that
        // the cell changed.
        model->setItemData(index, {{Qt::DisplayRole, box->currentText()}, {kChoiceRole, box->currentData()}});
    }

    // The editor covers exactly the cell's rectangle.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

private:
    Choices m_choices;
};

class DesignerEditor;

}  // namespace

// State shared by every copy of a ReportDesignerObject through its shared pointer, including the
// copy held by the editor widget.
struct ReportDesignerObject::Impl {
    ReportObject report;
    // Normalized path of the last successful open or save. It is empty for a new template, which
    // makes save ask for a name.
    QString fileName;
    // Set only when openReport fails. A later success leaves it as it is.
    QString lastOpenError;
    // Set by every edit through changed. Cleared by newReport, openReport and saveToFile;
    // saveCopyToFile leaves it alone.
    bool dirty = false;
    // save sets this to true before calling onSave. A handler that sets it to false through
    // setDefaultAction stops the built-in save.
    bool defaultAction = true;
    // Called after a successful openReport has refreshed the editor.
    std::function<void()> onOpen;
    std::function<void()> onSave;
    // Remembered by create, so a later create with no parent reuses it. QPointer reads as null
    // once the widget is gone.
    QPointer<QWidget> parent;
    // QPointer, so that refreshEditor and post skip an editor widget that has been deleted.
    QPointer<QWidget> editor;

    void changed();
    void refreshEditor();
    // Whether the template may hold that many more of each (columns,
    // fields, parameters, boxes): past a bound the user is told, and no
    // template is made that could not be opened again.
    bool mayAdd(int columns, int fields, int parameters, int boxes)
    {
        // Checks the counts the template would have after the addition. For example, adding one
        // box checks ReportBoxCount(d) + 1 against the bound; an empty fault text means the
        // addition is allowed.
        const ReportDefinition& d = report.definition();
        const QString fault = ReportCountFault(
            d.detail.columns.size() + columns, d.detail.fields.size() + fields, d.parameters.size() + parameters,
            ReportBoxCount(d) + boxes);
        if (fault.isEmpty())
            return true;
        Runtime::instance().message(fault, MB_ICONWARNING);
        return false;
    }
    // Mutable access used by the edit helpers and the setters.
    ReportDefinition& def() { return report.definition(); }
    // Header and Footer map to their own lists. Card, and any other value, maps to the detail's
    // card boxes.
    QList<ReportBox>* boxes(ReportBoxSection s)
    {
        switch (s) {
        case ReportBoxSection::Header: return &def().header.boxes;
        case ReportBoxSection::Footer: return &def().footer.boxes;
        case ReportBoxSection::Card: break;
        }
        return &def().detail.cardBoxes;
    }
    // Uses the same mapping as boxes, but for the section's height.
    double* height(ReportBoxSection s)
    {
        switch (s) {
        case ReportBoxSection::Header: return &def().header.height;
        case ReportBoxSection::Footer: return &def().footer.height;
        case ReportBoxSection::Card: break;
        }
        return &def().detail.cardHeight;
    }
    // A section is at least as high as its boxes.
    void holdBox(ReportBoxSection s, const ReportBox& box)
    {
        // Example: a header 2 cm high that gets a box with top 1.5 and height 1 becomes 2.5 cm
        // high. The height is never lowered here.
        double* h = height(s);
        *h = std::max(*h, box.top + box.height);
    }

    // Every edit goes through these: change, then dirty and shown.
    template <class F>
    void edit(F&& change)
    {
        // changed refreshes the editor, so the change must leave the definition consistent before
        // it returns.
        change(def());
        changed();
    }
    template <class F>
    void editDetail(F&& change)
    {
        // Any detail edit marks the detail present, even one that sets an option back to the value
        // it had.
        def().detail.present = true;
        change(def().detail);
        changed();
    }
    template <class T, class F>
    bool editAt(QList<T>& list, int index, F&& change)
    {
        // An index out of range changes nothing, leaves the dirty flag alone and returns false, so
        // callers can tell whether the edit took.
        if (index < 0 || index >= list.size())
            return false;
        change(list[index]);
        changed();
        return true;
    }
    template <class T>
    void removeAt(QList<T>& list, int index)
    {
        // An index out of range is ignored, so removing while no row is selected (currentRow -1)
        // does nothing.
        if (index < 0 || index >= list.size())
            return;
        list.removeAt(index);
        changed();
    }
};

namespace {

// The editor widget. Every control writes through to the designer's report
// at once, so there is no edit waiting to be posted.
class DesignerEditor : public QWidget {
public:
    // m is a copy of the designer handle and shares its Impl. All controls are built first, then
    // connected, and refresh fills them last.
    DesignerEditor(ReportDesignerObject designer, QWidget* parent) : QWidget(parent), m(std::move(designer))
    {
        setObjectName(QStringLiteral("ReportDesigner"));
        auto* top = new QVBoxLayout(this);
        top->setContentsMargins(6, 6, 6, 6);

        auto* buttons = new QHBoxLayout;
        auto* newButton = button(QStringLiteral("designerNew"), QStringLiteral("新建"));
        auto* openButton = button(QStringLiteral("designerOpen"), QStringLiteral("打开"));
        auto* saveButton = button(QStringLiteral("designerSave"), QStringLiteral("保存"));
        auto* previewButton = button(QStringLiteral("designerPreview"), QStringLiteral("预览"));
        // Each button is added to the row in the order the list gives.
        for (QPushButton* b : {newButton, openButton, saveButton, previewButton})
            buttons->addWidget(b);
        buttons->addStretch();
        top->addLayout(buttons);

        auto* form = new QHBoxLayout;
        form->addWidget(new QLabel(QStringLiteral("标题:"), this));
        title = new QLineEdit(this);
        title->setObjectName(QStringLiteral("designerTitle"));
        form->addWidget(title, 1);
        form->addWidget(new QLabel(QStringLiteral("纸张:"), this));
        pageSize = new QComboBox(this);
        pageSize->setObjectName(QStringLiteral("designerPageSize"));
        // Each listed page size is stored with its id as item data, which refresh finds with
        // findData and the handler reads back.
        for (const QPageSize::PageSizeId id : ReportPageSizes())
            pageSize->addItem(ReportPageSizeName(id), int(id));
        form->addWidget(pageSize);
        form->addWidget(new QLabel(QStringLiteral("纸张方向:"), this));
        orientation = new QComboBox(this);
        orientation->setObjectName(QStringLiteral("designerOrientation"));
        // Index 0 is portrait and 1 is landscape. Both the handler and refresh rely on this order.
        orientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
        form->addWidget(orientation);
        top->addLayout(form);

        auto* marginRow = new QHBoxLayout;
        marginRow->addWidget(new QLabel(QStringLiteral("页边距(厘米) 左:"), this));
        // margins[0..3] hold left, top, right and bottom, the order of the QMarginsF constructor
        // used in the handler and of the setValue calls in refresh.
        margins[0] = length(QStringLiteral("designerMarginLeft"));
        marginRow->addWidget(margins[0]);
        const char* const marginCaptions[] = {"上:", "右:", "下:"};
        const char* const marginNames[] = {"designerMarginTop", "designerMarginRight", "designerMarginBottom"};
        for (int i = 0; i < 3; ++i) {
            marginRow->addWidget(new QLabel(QString::fromUtf8(marginCaptions[i]), this));
            margins[i + 1] = length(QString::fromLatin1(marginNames[i]));
            marginRow->addWidget(margins[i + 1]);
        }
        marginRow->addStretch();
        top->addLayout(marginRow);

        auto* tabs = new QTabWidget(this);
        tabs->setObjectName(QStringLiteral("designerTabs"));
        top->addWidget(tabs, 1);
        // The tabs are added in this order: parameters, boxes, fields, columns, detail, then the
        // query editor.
        tabs->addTab(parameterPage(), QStringLiteral("参数"));
        tabs->addTab(boxPage(), QStringLiteral("文本"));
        tabs->addTab(fieldPage(), QStringLiteral("字段"));
        tabs->addTab(columnPage(), QStringLiteral("列"));
        tabs->addTab(detailPage(), QStringLiteral("明细"));
        query = new QPlainTextEdit(this);
        query->setObjectName(QStringLiteral("designerQuery"));
        tabs->addTab(query, QStringLiteral("查询"));

        // The button handlers are not guarded, so the model call each one makes refreshes the
        // whole editor.
        connect(newButton, &QPushButton::clicked, this, [this] { m.newWithQuestion(); });
        connect(openButton, &QPushButton::clicked, this, [this] { m.openWithDialog(); });
        connect(saveButton, &QPushButton::clicked, this, [this] { m.save(); });
        connect(previewButton, &QPushButton::clicked, this, [this] { m.preview(); });
        // textEdited fires only for the user's typing, not for setText. guarded also keeps the
        // refresh this edit triggers from touching the title while the user types.
        connect(title, &QLineEdit::textEdited, this, [this](const QString& t) { guarded([&] { m.setTitle(t); }); });
        // currentIndexChanged also fires when refresh sets the index; guarded drops those calls.
        connect(pageSize, &QComboBox::currentIndexChanged, this, [this](int) {
            guarded([&] { m.setPageSize(QPageSize::PageSizeId(pageSize->currentData().toInt())); });
        });
        connect(orientation, &QComboBox::currentIndexChanged, this, [this](int i) {
            guarded([&] { m.setOrientation(i == 1 ? QPageLayout::Landscape : QPageLayout::Portrait); });
        });
        // Any one of the four boxes sends all four values, so setMargins always gets the whole
        // set. The spin boxes' range of 0 to 100 bounds what can be sent.
        for (QDoubleSpinBox* margin : margins)
            connect(margin, &QDoubleSpinBox::valueChanged, this, [this](double) {
                guarded([&] {
                    m.setMargins(QMarginsF(margins[0]->value(), margins[1]->value(), margins[2]->value(),
                                           margins[3]->value()));
                });
            });
        // textChanged also fires on setPlainText from refresh; guarded drops it.
        connect(query, &QPlainTextEdit::textChanged, this, [this] {
            guarded([&] { m.setQuery(query->toPlainText()); });
        });
        // First fill. Because updating is set during it, none of the handlers above write back
        // into the template.
        refresh();
    }

    // Fills every control from the report. An edit made in a control is
    // already shown there: the controls are left as they are.
    void refresh()
    {
        // An edit made inside guarded calls changed, and changed calls refresh, which returns here
        // and leaves every control as it is. A handler whose edit changes other shown values must
        // refresh them itself, as the box table does with the section heights.
        if (updating)
            return;
        updating = true;
        const ReportDefinition& def = m.report().definition();
        // Compared first, because setText while the user is typing would move the cursor.
        if (title->text() != def.title)
            title->setText(def.title);
        // A page size not in the list gives findData -1, which clears the combo's selection.
        pageSize->setCurrentIndex(pageSize->findData(int(def.pageSize)));
        orientation->setCurrentIndex(def.orientation == QPageLayout::Landscape ? 1 : 0);
        margins[0]->setValue(def.margins.left());
        margins[1]->setValue(def.margins.top());
        margins[2]->setValue(def.margins.right());
        margins[3]->setValue(def.margins.bottom());
        fillParameters(def);
        fillBoxes(def);
        fillFields(def);
        fillColumns(def);
        fillDetail(def);
        // Compared first, because setPlainText resets the cursor and clears the undo history.
        if (query->toPlainText() != def.detail.query)
            query->setPlainText(def.detail.query);
        updating = false;
    }

private:
    ReportDesignerObject m;
    // Set while controls are filled from the template or while a user edit is sent to it. While it
    // is set, refresh and the guarded handlers do nothing.
    bool updating = false;
    QLineEdit* title = nullptr;
    QComboBox* pageSize = nullptr;
    QComboBox* orientation = nullptr;
    // The four margin boxes, in the order left, top, right, bottom.
    QDoubleSpinBox* margins[4] = {};
    QTableWidget* parameters = nullptr;
    QTableWidget* boxes = nullptr;
    QDoubleSpinBox* headerHeight = nullptr;
    QCheckBox* headerRepeat = nullptr;
    QDoubleSpinBox* footerHeight = nullptr;
    QTableWidget* fields = nullptr;
    QTableWidget* columns = nullptr;
    QLineEdit* summaryCaption = nullptr;
    QDoubleSpinBox* detailPoint = nullptr;
    QCheckBox* detailBold = nullptr;
    QCheckBox* borders = nullptr;
    QCheckBox* titleRepeat = nullptr;
    QCheckBox* fitToWidth = nullptr;
    QCheckBox* fitText = nullptr;
    QDoubleSpinBox* rowHeight = nullptr;
    QCheckBox* cards = nullptr;
    QDoubleSpinBox* cardHeight = nullptr;
    QPlainTextEdit* query = nullptr;

    // Box table columns.
    enum { BoxWhere, BoxKind, BoxText, BoxLeft, BoxTop, BoxWidth, BoxHeight, BoxCentred, BoxPoint, BoxBold, BoxAlign };
    // Column table columns.
    enum { ColField, ColTitle, ColWidth, ColVisible, ColAlign, ColFormat, ColSummary, ColCanGrow, ColTitleAlign,
           ColTitleBack };

    // Runs f with updating set, and does nothing when updating is already set. This keeps both
    // re-entry and fill-time signals from reaching the template.
    template <class F>
    void guarded(F&& f)
    {
        if (updating)
            return;
        updating = true;
        f();
        updating = false;
    }

    QPushButton* button(const QString& name, const QString& text)
    {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    }

    // A length box from 0 to max, with two decimals and steps of 0.1.
    QDoubleSpinBox* length(const QString& name, double max = 100)
    {
        auto* box = new QDoubleSpinBox(this);
        box->setObjectName(name);
        box->setRange(0, max);
        box->setDecimals(2);
        box->setSingleStep(0.1);
        return box;
    }

    QCheckBox* check(const QString& name, const QString& text)
    {
        auto* c = new QCheckBox(text, this);
        c->setObjectName(name);
        return c;
    }

    // Makes a table in which only one whole row is selected at a time, so currentRow is the row
    // the remove and move buttons act on.
    QTableWidget* table(const QString& name, const QStringList& heads)
    {
        auto* t = new QTableWidget(0, int(heads.size()), this);
        t->setObjectName(name);
        t->setHorizontalHeaderLabels(heads);
        t->horizontalHeader()->setStretchLastSection(true);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        // A single click on an editable choice cell opens its editor. Clicks on any other cell
        // keep the view's usual behaviour.
        connect(t, &QAbstractItemView::clicked, this, [t](const QModelIndex& index) {
            if (!dynamic_cast<ChoiceDelegate*>(t->itemDelegateForColumn(index.column()))
                || !(index.flags() & Qt::ItemIsEditable))
                return;
            t->edit(index);
            // The editor just opened is found through indexWidget, and its list is shown, so one
            // click acts as a click on a combo box would.
            if (auto* box = qobject_cast<QComboBox*>(t->indexWidget(index)))
                box->showPopup();
        });
        return t;
    }

    // A column of choice cells (choiceCell).
    static void choiceColumn(QTableWidget* t, int column, const Choices& choices)
    {
        // The delegate is parented to the table, so it is deleted with the table.
        t->setItemDelegateForColumn(column, new ChoiceDelegate(choices, t));
    }

    // A table with a row of buttons under it; the row, for more controls.
    static QHBoxLayout* tableWithButtons(QVBoxLayout* layout, QTableWidget* t, std::initializer_list<QPushButton*> buttons)
    {
        layout->addWidget(t, 1);
        auto* row = new QHBoxLayout;
        for (QPushButton* b : buttons)
            row->addWidget(b);
        layout->addLayout(row);
        return row;
    }

    // Without ItemIsEditable the cell cannot be typed in, and the click handler does not open a
    // list for it.
    static QTableWidgetItem* readOnly(const QString& text)
    {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        return item;
    }

    // The cell is checkable but not editable. Toggling it still raises itemChanged, which is how
    // the shown, centred, grow and bold flags reach the template.
    static QTableWidgetItem* checkItem(bool on)
    {
        auto* item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        return item;
    }

    // Four significant digits: 2.5 shows as "2.5" and 12.3456 as "12.35". boxEdited takes the
    // sizes it does not parse from the template, not from the cells, so this rounding never
    // reaches the model.
    static QString numberText(double value) { return QString::number(value, 'g', 4); }

    // A table is filled in place: a cell that shows what it should is left
    // alone, so showing the template again after an edit costs a look at
    // each cell, and items are made only for rows that are new. Rows come
    // and go at the end only.
    static QTableWidgetItem* textCell(QTableWidget* t, int row, int column, const QString& text)
    {
        // Setting text that has not changed would still count as a change. Comparing first keeps a
        // refill down to one look per cell.
        QTableWidgetItem* item = t->item(row, column);
        if (!item) {
            item = new QTableWidgetItem(text);
            t->setItem(row, column, item);
        } else if (item->text() != text) {
            item->setText(text);
        }
        return item;
    }
    // Writes a role only when its value differs.
    static void keepData(QTableWidgetItem* item, int role, const QVariant& value)
    {
        if (item->data(role) != value)
            item->setData(role, value);
    }
    // A cell that cannot be edited, showing text and holding a value under Qt::UserRole. The box
    // table's place column uses it to record each row's section.
    static void readOnlyCell(QTableWidget* t, int row, int column, const QString& text, int data)
    {
        QTableWidgetItem* item = t->item(row, column);
        if (!item) {
            item = readOnly(text);
            item->setData(Qt::UserRole, data);
            t->setItem(row, column, item);
            return;
        }
        if (item->text() != text)
            item->setText(text);
        keepData(item, Qt::UserRole, data);
    }
    // A cell of a choice column: the caption of its value (none when the
    // value is not among the choices) and the value.
    static QTableWidgetItem* choiceCell(QTableWidget* t, int row, int column, const Choices& choices, int current)
    {
        QString caption;
        for (const auto& c : choices)
            if (c.second == current) {
                caption = c.first;
                break;
            }
        QTableWidgetItem* item = t->item(row, column);
        if (!item) {
            item = new QTableWidgetItem(caption);
            item->setData(kChoiceRole, current);
            t->setItem(row, column, item);
            return item;
        }
        if (item->text() != caption)
            item->setText(caption);
        keepData(item, kChoiceRole, current);
        return item;
    }
    // Gives 0 when the role holds nothing.
    static int choiceOf(const QTableWidgetItem* item) { return item->data(kChoiceRole).toInt(); }
    static void numberCell(QTableWidget* t, int row, int column, double value)
    {
        textCell(t, row, column, numberText(value));
    }
    // Makes a check cell, or updates it only when its state differs.
    static void checkCell(QTableWidget* t, int row, int column, bool on)
    {
        QTableWidgetItem* item = t->item(row, column);
        if (!item)
            t->setItem(row, column, checkItem(on));
        else if ((item->checkState() == Qt::Checked) != on)
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    // What a size cell may hold.
    enum class Size { Place, Extent, Font };

    // A size typed in a cell. *value comes in as the stored size and goes
    // out as the typed one when that is a sane size of its kind; otherwise
    // the user is told what the cell may hold, the cell shows the stored
    // size again, and false.
    static bool typedSize(QTableWidget* t, int row, int column, Size kind, double* value)
    {
        // With no item there, the function returns false, shows no message and leaves *value as it
        // was.
        QTableWidgetItem* item = t->item(row, column);
        if (!item)
            return false;
        bool ok = false;
        const double typed = item->text().trimmed().toDouble(&ok);
        // Example: "0" typed in a width cell parses, but Extent needs a value above 0, so it is
        // refused. "abc" fails at the parse.
        const bool sane = ok
                       && (kind == Size::Font ? ReportFontPointIsSane(typed)
                                              : ReportLengthIsSane(typed) && (kind == Size::Place || typed > 0));
        if (sane) {
            *value = typed;
            return true;
        }
        // The header text becomes the start of the message.
        const QTableWidgetItem* head = t->horizontalHeaderItem(column);
        const QString caption = head ? head->text() : QString();
        QString range = kind == Size::Font    ? QStringLiteral("大于 0、不超过 %1 的数字").arg(kReportMaxFontPoint)
                        : kind == Size::Place ? QStringLiteral("介于 0 到 %1 之间的数字").arg(kReportMaxLength)
                                              : QStringLiteral("大于 0、不超过 %1 的数字").arg(kReportMaxLength);
        // The unit, unless the column's caption names it.
        const QString unit = kind == Size::Font ? QStringLiteral("磅") : QStringLiteral("厘米");
        // A header that already holds the unit text, as the column table's width header does, gets
        // no unit in brackets; any other header does.
        if (!caption.contains(unit))
            range += QLatin1Char('(') + unit + QLatin1Char(')');
        Runtime::instance().message(caption + QStringLiteral("必须是") + range + QStringLiteral("。"), MB_ICONWARNING);
        // The cell goes back to the stored size. Callers run inside guarded, so the itemChanged
        // this raises is dropped.
        item->setText(numberText(*value));
        return false;
    }

    // A missing item counts as unchecked.
    static bool checked(const QTableWidget* t, int row, int column)
    {
        const QTableWidgetItem* item = t->item(row, column);
        return item && item->checkState() == Qt::Checked;
    }

    // ----- pages

    QWidget* parameterPage()
    {
        auto* page = new QWidget(this);
        auto* layout = new QVBoxLayout(page);
        parameters = table(QStringLiteral("designerParameters"), {QStringLiteral("名称"), QStringLiteral("默认值")});
        auto* add = button(QStringLiteral("designerAddParameter"), QStringLiteral("添加参数"));
        auto* remove = button(QStringLiteral("designerRemoveParameter"), QStringLiteral("删除参数"));
        tableWithButtons(layout, parameters, {add, remove})->addStretch();
        connect(add, &QPushButton::clicked, this, [this] {
            const ReportDefinition& def = m.report().definition();
            // Tries names numbered from one past the count upward, so that a number already used
            // as a parameter name is skipped.
            for (int n = int(def.parameters.size()) + 1;; ++n)
                if (m.addParameter(QStringLiteral("参数%1").arg(n)) >= 0)
                    break;
            // The click is not guarded, so the add has already refilled the table and the new
            // parameter is its last row.
            parameters->setCurrentCell(parameters->rowCount() - 1, 0);
        });
        // With no row selected, currentRow is -1, and removeParameter ignores it.
        connect(remove, &QPushButton::clicked, this, [this] { m.removeParameter(parameters->currentRow()); });
        // An edit to either column sends both name and value of the row.
        connect(parameters, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            guarded([&] {
                const int r = item->row();
                QTableWidgetItem* name = parameters->item(r, 0);
                const QTableWidgetItem* value = parameters->item(r, 1);
                // A row whose cells are not all there yet is ignored.
                if (!name || !value || m.setParameter(r, name->text(), value->text()))
                    return;
                // An empty or taken name: the old one comes back.
                const QList<ReportParameter>& list = m.report().definition().parameters;
                // Checked because the row may be past the end of the list; the name is put back
                // only when the row exists there.
                if (r < list.size())
                    name->setText(list[r].name);
            });
        });
        return page;
    }

    // Builds the box page: the section heights, the header-repeat option and one table that lists
    // the boxes of all three sections.
    QWidget* boxPage()
    {
        auto* page = new QWidget(this);
        auto* layout = new QVBoxLayout(page);
        auto* sections = new QHBoxLayout;
        sections->addWidget(new QLabel(QStringLiteral("报表头高度:"), page));
        headerHeight = length(QStringLiteral("designerHeaderHeight"));
        sections->addWidget(headerHeight);
        headerRepeat = check(QStringLiteral("designerHeaderRepeat"), QStringLiteral("每页打印报表头"));
        sections->addWidget(headerRepeat);
        sections->addWidget(new QLabel(QStringLiteral("报表尾高度:"), page));
        footerHeight = length(QStringLiteral("designerFooterHeight"));
        sections->addWidget(footerHeight);
        sections->addStretch();
        layout->addLayout(sections);
        boxes = table(QStringLiteral("designerBoxes"),
                      {QStringLiteral("位置"), QStringLiteral("类型"), QStringLiteral("文字"), QStringLiteral("左"),
                       QStringLiteral("上"), QStringLiteral("宽"), QStringLiteral("高"), QStringLiteral("居中"),
                       QStringLiteral("字号"), QStringLiteral("粗体"), QStringLiteral("对齐")});
        // The kind and alignment columns are edited through choice lists.
        choiceColumn(boxes, BoxKind, boxKindChoices());
        choiceColumn(boxes, BoxAlign, alignmentChoices());
        boxes->setColumnWidth(BoxText, 220);
        // Narrow columns for the numbers and check boxes from BoxLeft to BoxBold.
        for (int c = BoxLeft; c <= BoxBold; ++c)
            boxes->setColumnWidth(c, 56);
        auto* addHeader = button(QStringLiteral("designerAddHeaderBox"), QStringLiteral("添加报表头文字"));
        auto* addFooter = button(QStringLiteral("designerAddFooterBox"), QStringLiteral("添加报表尾文字"));
        auto* addCard = button(QStringLiteral("designerAddCardBox"), QStringLiteral("添加卡片文字"));
        auto* remove = button(QStringLiteral("designerRemoveBox"), QStringLiteral("删除文字"));
        tableWithButtons(layout, boxes, {addHeader, addFooter, addCard, remove})->addStretch();

        connect(addHeader, &QPushButton::clicked, this, [this] { addBox(ReportBoxSection::Header); });
        connect(addFooter, &QPushButton::clicked, this, [this] { addBox(ReportBoxSection::Footer); });
        connect(addCard, &QPushButton::clicked, this, [this] { addBox(ReportBoxSection::Card); });
        // A row's section and index come from its cells, not from the row number, because one
        // table lists three sections.
        connect(remove, &QPushButton::clicked, this, [this] {
            const int r = boxes->currentRow();
            if (r >= 0)
                m.removeBox(boxSection(r), boxIndex(r));
        });
        // setSectionHeight ignores a height that is not a sane length.
        connect(headerHeight, &QDoubleSpinBox::valueChanged, this,
                [this](double v) { guarded([&] { m.setSectionHeight(ReportBoxSection::Header, v); }); });
        connect(footerHeight, &QDoubleSpinBox::valueChanged, this,
                [this](double v) { guarded([&] { m.setSectionHeight(ReportBoxSection::Footer, v); }); });
        connect(headerRepeat, &QCheckBox::toggled, this, [this](bool on) { guarded([&] { m.setHeaderRepeat(on); }); });
        connect(boxes, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            if (updating)
                return;  // filled from the report, not edited
            // boxEdited runs guarded, so the refresh that its model call triggers returns early,
            // and the cell keeps what the user typed.
            guarded([&] { boxEdited(item->row(), item->column()); });
            // A section that grew with its box shows its new height.
            refreshSectionHeights();
        });
        return page;
    }

    // Adds a box with only its text set; its other values are ReportBox's defaults.
    void addBox(ReportBoxSection section)
    {
        ReportBox box;
        box.text = QStringLiteral("文字");
        // m.addBox returns -1 when the count bound refuses the box. Then no row matches below, and
        // the selection stays where it was.
        const int index = m.addBox(section, box);
        // The unguarded add refilled the table, so the new row is found by section and index.
        // Example: with two header boxes and one card box, a new card box has index 1 and lands on
        // row 3, after the header rows and before any footer rows.
        for (int r = 0; r < boxes->rowCount(); ++r)
            if (boxSection(r) == section && boxIndex(r) == index)
                boxes->setCurrentCell(r, BoxText);
    }

    // Read-only counterpart of Impl::boxes: Card, and any other value, maps to the card boxes.
    const QList<ReportBox>& boxList(ReportBoxSection section) const
    {
        const ReportDefinition& def = m.report().definition();
        switch (section) {
        case ReportBoxSection::Header: return def.header.boxes;
        case ReportBoxSection::Footer: return def.footer.boxes;
        case ReportBoxSection::Card: break;
        }
        return def.detail.cardBoxes;
    }

    // The section is stored in the place cell's Qt::UserRole by fillBoxes.
    ReportBoxSection boxSection(int row) const
    {
        return ReportBoxSection(boxes->item(row, BoxWhere)->data(Qt::UserRole).toInt());
    }
    // The index is stored in the kind cell's Qt::UserRole. kChoiceRole is a separate role, so the
    // same cell also holds the kind.
    int boxIndex(int row) const { return boxes->item(row, BoxKind)->data(Qt::UserRole).toInt(); }

    // Sends one edited cell of the box table to the matching setter.
    void boxEdited(int r, int column)
    {
        const ReportBoxSection section = boxSection(r);
        const int index = boxIndex(r);
        switch (column) {
        case BoxKind:
            // Choice value 1 means a memo box.
            m.setBoxMemo(section, index, choiceOf(boxes->item(r, BoxKind)) == 1);
            break;
        case BoxText:
            m.setBoxText(section, index, boxes->item(r, BoxText)->text());
            break;
        case BoxAlign:
            m.setBoxAlignment(section, index, Qt::Alignment::fromInt(choiceOf(boxes->item(r, BoxAlign))));
            break;
        // The four sizes and the centred flag all go through placeBox, which takes the whole
        // placement, so the values not being edited come from the stored box.
        case BoxLeft: case BoxTop: case BoxWidth: case BoxHeight: case BoxCentred: {
            const QList<ReportBox>& list = boxList(section);
            if (index < 0 || index >= list.size())
                break;
            const ReportBox& b = list[index];
            double left = b.left, top = b.top, width = b.width, height = b.height;
            // Example: typing "3" in the top cell of a box stored at left 1, top 2, width 4 and
            // height 1 sends left 1, top 3, width 4, height 1 and the centred check.
            double* typed = column == BoxLeft ? &left : column == BoxTop ? &top : column == BoxWidth ? &width
                          : column == BoxHeight ? &height : nullptr;
            // Left and top may be 0; width and height must be above 0.
            const Size kind = column == BoxLeft || column == BoxTop ? Size::Place : Size::Extent;
            // The centred column has no size to parse (typed is null), so it goes straight to
            // placeBox.
            if (typed && !typedSize(boxes, r, column, kind, typed))
                break;
            m.placeBox(section, index, left, top, width, height, checked(boxes, r, BoxCentred));
            break;
        }
        case BoxPoint: case BoxBold: {
            const QList<ReportBox>& list = boxList(section);
            if (index < 0 || index >= list.size())
                break;
            // The font is copied, so the size and the bold flag are sent together. A bold edit
            // keeps the stored size.
            ReportFont font = list[index].font;
            if (column == BoxPoint && !typedSize(boxes, r, BoxPoint, Size::Font, &font.point))
                break;
            font.bold = checked(boxes, r, BoxBold);
            m.setBoxFont(section, index, font);
            break;
        }
        default: break;
        }
    }

    // Builds the field page: a name, type and format table and its add and remove buttons.
    QWidget* fieldPage()
    {
        auto* page = new QWidget(this);
        auto* layout = new QVBoxLayout(page);
        fields = table(QStringLiteral("designerFields"),
                       {QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("格式")});
        // Column 1, the type, is edited through a choice list.
        choiceColumn(fields, 1, fieldTypeChoices());
        auto* add = button(QStringLiteral("designerAddField"), QStringLiteral("添加字段"));
        auto* remove = button(QStringLiteral("designerRemoveField"), QStringLiteral("删除字段"));
        tableWithButtons(layout, fields, {add, remove})->addStretch();
        connect(fields, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            guarded([&] {
                // A name edit goes through setFieldName, which also renames the columns bound to
                // that field.
                if (item->column() == 0)
                    m.setFieldName(item->row(), item->text());
                else if (item->column() == 1)
                    m.setFieldType(item->row(), ReportFieldType(choiceOf(item)));
                else if (item->column() == 2)
                    m.setFieldFormat(item->row(), item->text().trimmed());
            });
        });
        connect(add, &QPushButton::clicked, this, [this] {
            // Names the new field from one past the count. addField refuses it when the field
            // count is at its bound.
            m.addField(QStringLiteral("字段%1").arg(m.report().definition().detail.fields.size() + 1));
            // The unguarded add refilled the table, so the new field is the last row.
            fields->setCurrentCell(fields->rowCount() - 1, 0);
        });
        connect(remove, &QPushButton::clicked, this, [this] { m.removeField(fields->currentRow()); });
        return page;
    }

    // Builds the column page: the column table, its add, remove and move buttons, and the summary
    // caption.
    QWidget* columnPage()
    {
        auto* page = new QWidget(this);
        auto* layout = new QVBoxLayout(page);
        columns = table(QStringLiteral("designerColumns"),
                        {QStringLiteral("字段"), QStringLiteral("标题"), QStringLiteral("宽度(厘米)"),
                         QStringLiteral("显示"), QStringLiteral("对齐"), QStringLiteral("格式"), QStringLiteral("统计"),
                         QStringLiteral("自动伸展"), QStringLiteral("标题对齐"), QStringLiteral("标题底色")});
        // Both alignment columns use the same nine choices.
        for (const int c : {ColAlign, ColTitleAlign})
            choiceColumn(columns, c, alignmentChoices());
        choiceColumn(columns, ColSummary, summaryChoices());
        auto* addColumn = button(QStringLiteral("designerAddColumn"), QStringLiteral("添加列"));
        auto* removeColumn = button(QStringLiteral("designerRemoveColumn"), QStringLiteral("删除列"));
        auto* up = button(QStringLiteral("designerColumnUp"), QStringLiteral("上移"));
        auto* down = button(QStringLiteral("designerColumnDown"), QStringLiteral("下移"));
        QHBoxLayout* row = tableWithButtons(layout, columns, {addColumn, removeColumn, up, down});
        row->addWidget(new QLabel(QStringLiteral("合计行标题:"), page));
        summaryCaption = new QLineEdit(page);
        summaryCaption->setObjectName(QStringLiteral("designerSummaryCaption"));
        row->addWidget(summaryCaption);
        row->addStretch();

        connect(columns, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            guarded([&] { columnEdited(item->row(), item->column(), item); });
        });
        // Chooses the field for a new column. Example: with fields a and b, a column bound to a,
        // and no field row selected, the new column gets b.
        connect(addColumn, &QPushButton::clicked, this, [this] {
            const ReportDefinition& def = m.report().definition();
            QString field;
            const int fr = fields->currentRow();
            if (fr >= 0 && fr < def.detail.fields.size())
                field = def.detail.fields[fr].name;
            // Runs only while no field has been chosen, and takes the first field for which
            // columnIndex gives a negative result.
            for (int i = 0; field.isEmpty() && i < def.detail.fields.size(); ++i)
                if (def.columnIndex(def.detail.fields[i].name) < 0)
                    field = def.detail.fields[i].name;
            // With no field to use, the name is numbered from one past the column count.
            if (field.isEmpty())
                field = QStringLiteral("字段%1").arg(def.detail.columns.size() + 1);
            m.addColumn(field);
            // Selects the title cell of the new last row.
            columns->setCurrentCell(columns->rowCount() - 1, ColTitle);
        });
        connect(removeColumn, &QPushButton::clicked, this, [this] { m.removeColumn(columns->currentRow()); });
        connect(up, &QPushButton::clicked, this, [this] { moveCurrentColumn(-1); });
        connect(down, &QPushButton::clicked, this, [this] { moveCurrentColumn(1); });
        connect(summaryCaption, &QLineEdit::textEdited, this,
                [this](const QString& t) { guarded([&] { m.setSummaryCaption(t); }); });
        return page;
    }

    // Sends one edited cell of the column table to the matching setter.
    void columnEdited(int r, int column, const QTableWidgetItem* item)
    {
        switch (column) {
        // setColumnField sets both the column's field and its name to the trimmed text.
        case ColField: m.setColumnField(r, item->text()); break;
        case ColTitle: m.setColumnTitle(r, item->text()); break;
        case ColWidth: {
            const QList<ReportColumn>& list = m.report().definition().detail.columns;
            if (r < 0 || r >= list.size())
                break;
            double w = list[r].width;
            // Example: typing "0" is refused, and typedSize puts the stored width back in the
            // cell.
            if (typedSize(columns, r, ColWidth, Size::Extent, &w))
                m.setColumnWidth(r, w);
            break;
        }
        case ColVisible: m.setColumnVisible(r, item->checkState() == Qt::Checked); break;
        case ColAlign: m.setColumnAlignment(r, Qt::Alignment::fromInt(choiceOf(item))); break;
        case ColSummary: m.setColumnSummary(r, ReportSummary(choiceOf(item))); break;
        case ColTitleAlign: m.setColumnTitleAlignment(r, Qt::Alignment::fromInt(choiceOf(item))); break;
        case ColFormat: m.setColumnFormat(r, item->text().trimmed()); break;
        case ColCanGrow: m.setColumnCanGrow(r, item->checkState() == Qt::Checked); break;
        case ColTitleBack: {
            // A colour name (#c0c0c0, silver) or nothing for no background.
            const QString name = item->text().trimmed();
            // An empty cell gives an invalid QColor, which stands for no background.
            // QColor::fromString reads forms such as #c0c0c0 and named colours.
            const QColor color = name.isEmpty() ? QColor() : QColor::fromString(name);
            // A name that does not parse leaves the stored colour as it is.
            if (name.isEmpty() || color.isValid())
                m.setColumnTitleBackColor(r, color);
            break;
        }
        default: break;
        }
    }

    // Builds the detail page: font, minimum row height, four options and the card settings.
    QWidget* detailPage()
    {
        auto* page = new QWidget(this);
        auto* layout = new QVBoxLayout(page);
        auto* fontRow = new QHBoxLayout;
        fontRow->addWidget(new QLabel(QStringLiteral("明细字号:"), page));
        // The font size box runs from 1 to 72.
        detailPoint = length(QStringLiteral("designerDetailFontSize"), 72);
        detailPoint->setMinimum(1);
        fontRow->addWidget(detailPoint);
        detailBold = check(QStringLiteral("designerDetailBold"), QStringLiteral("粗体"));
        fontRow->addWidget(detailBold);
        fontRow->addWidget(new QLabel(QStringLiteral("最小行高(厘米):"), page));
        // The row height box runs from 0.1 to 30.
        rowHeight = length(QStringLiteral("designerRowHeight"), 30);
        rowHeight->setMinimum(0.1);
        fontRow->addWidget(rowHeight);
        fontRow->addStretch();
        layout->addLayout(fontRow);
        borders = check(QStringLiteral("designerBorders"), QStringLiteral("表格线"));
        titleRepeat = check(QStringLiteral("designerTitleRepeat"), QStringLiteral("每页打印列标题"));
        fitToWidth = check(QStringLiteral("designerFitToWidth"), QStringLiteral("列宽适应页宽"));
        fitText = check(QStringLiteral("designerFitText"), QStringLiteral("文字过长时缩小"));
        for (QCheckBox* c : {borders, titleRepeat, fitToWidth, fitText})
            layout->addWidget(c);
        auto* cardRow = new QHBoxLayout;
        cards = check(QStringLiteral("designerCards"), QStringLiteral("卡片式(每行一块)"));
        cardRow->addWidget(cards);
        cardRow->addWidget(new QLabel(QStringLiteral("卡片高度:"), page));
        cardHeight = length(QStringLiteral("designerCardHeight"));
        cardRow->addWidget(cardHeight);
        cardRow->addStretch();
        layout->addLayout(cardRow);
        layout->addStretch();

        // Both controls send the size and bold flag together, so the font is set whole.
        auto font = [this] {
            guarded([&] { m.setDetailFont({detailPoint->value(), detailBold->isChecked()}); });
        };
        connect(detailPoint, &QDoubleSpinBox::valueChanged, this, font);
        connect(detailBold, &QCheckBox::toggled, this, font);
        connect(rowHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) { guarded([&] { m.setRowHeight(v); }); });
        connect(borders, &QCheckBox::toggled, this, [this](bool on) { guarded([&] { m.setBorders(on); }); });
        connect(titleRepeat, &QCheckBox::toggled, this, [this](bool on) { guarded([&] { m.setTitleRepeat(on); }); });
        connect(fitToWidth, &QCheckBox::toggled, this, [this](bool on) { guarded([&] { m.setFitToWidth(on); }); });
        connect(fitText, &QCheckBox::toggled, this, [this](bool on) { guarded([&] { m.setFitText(on); }); });
        connect(cards, &QCheckBox::toggled, this, [this](bool on) { guarded([&] { m.setCards(on); }); });
        connect(cardHeight, &QDoubleSpinBox::valueChanged, this,
                [this](double v) { guarded([&] { m.setSectionHeight(ReportBoxSection::Card, v); }); });
        return page;
    }

    // ----- filling

    // A table about to be filled: its rows made or dropped at the end, and
    // no painting or layout until it is done.
    class Filling {
    public:
        Filling(QTableWidget* t, int rows) : m_table(t), m_wasEnabled(t->updatesEnabled())
        {
            m_table->setUpdatesEnabled(false);
            // Rows are added or dropped at the end only, so the cells of rows kept can be compared
            // in place.
            if (m_table->rowCount() != rows)
                m_table->setRowCount(rows);
        }
        ~Filling() { m_table->setUpdatesEnabled(m_wasEnabled); }
        Filling(const Filling&) = delete;
        Filling& operator=(const Filling&) = delete;

    private:
        QTableWidget* m_table;
        bool m_wasEnabled;
    };

    // Fills the parameter table with name and default value, one row per parameter.
    void fillParameters(const ReportDefinition& def)
    {
        const Filling filling(parameters, int(def.parameters.size()));
        for (int i = 0; i < def.parameters.size(); ++i) {
            textCell(parameters, i, 0, def.parameters[i].name);
            textCell(parameters, i, 1, def.parameters[i].value);
        }
    }

    // Fills the box table with rows for the header boxes, then the card boxes, then the footer
    // boxes.
    void fillBoxes(const ReportDefinition& def)
    {
        // The row count is the sum of the three lists.
        const qsizetype total = def.header.boxes.size() + def.detail.cardBoxes.size() + def.footer.boxes.size();
        const Filling filling(boxes, int(total));
        int r = 0;
        auto addBoxes = [&](ReportBoxSection s, const QList<ReportBox>& list, const QString& where) {
            for (int i = 0; i < list.size(); ++i, ++r) {
                const ReportBox& b = list[i];
                // The place cell holds the section, which boxSection reads back.
                readOnlyCell(boxes, r, BoxWhere, where, int(s));
                // The kind's cell also holds the box's place in its section.
                keepData(choiceCell(boxes, r, BoxKind, boxKindChoices(), b.memo ? 1 : 0), Qt::UserRole, i);
                textCell(boxes, r, BoxText, b.text);
                numberCell(boxes, r, BoxLeft, b.left);
                numberCell(boxes, r, BoxTop, b.top);
                numberCell(boxes, r, BoxWidth, b.width);
                numberCell(boxes, r, BoxHeight, b.height);
                checkCell(boxes, r, BoxCentred, b.centerHorizontally);
                numberCell(boxes, r, BoxPoint, b.font.point);
                checkCell(boxes, r, BoxBold, b.font.bold);
                choiceCell(boxes, r, BoxAlign, alignmentChoices(), b.alignment.toInt());
            }
        };
        addBoxes(ReportBoxSection::Header, def.header.boxes, QStringLiteral("报表头"));
        addBoxes(ReportBoxSection::Card, def.detail.cardBoxes, QStringLiteral("卡片"));
        addBoxes(ReportBoxSection::Footer, def.footer.boxes, QStringLiteral("报表尾"));
        // setChecked raises toggled, but updating is set during refresh, so the handler drops it.
        headerRepeat->setChecked(def.header.repeatOnPage);
        // The section heights are filled here as well, so refresh shows them together with the
        // boxes.
        refreshSectionHeights();
    }

    // Saves updating and puts it back, because it is called both from refresh (already set) and
    // from the box table's handler (clear). The spin-box signals it raises are dropped either way.
    void refreshSectionHeights()
    {
        const ReportDefinition& def = m.report().definition();
        const bool was = updating;
        updating = true;
        headerHeight->setValue(def.header.height);
        footerHeight->setValue(def.footer.height);
        cardHeight->setValue(def.detail.cardHeight);
        updating = was;
    }

    // Fills the field table with name, type and format, one row per field.
    void fillFields(const ReportDefinition& def)
    {
        const Filling filling(fields, int(def.detail.fields.size()));
        for (int i = 0; i < def.detail.fields.size(); ++i) {
            const ReportField& f = def.detail.fields[i];
            textCell(fields, i, 0, f.name);
            choiceCell(fields, i, 1, fieldTypeChoices(), int(f.type));
            textCell(fields, i, 2, f.format);
        }
    }

    // Fills the column table, one row per column, in the order of the ReportColumn cases in
    // columnEdited.
    void fillColumns(const ReportDefinition& def)
    {
        const Filling filling(columns, int(def.detail.columns.size()));
        for (int i = 0; i < def.detail.columns.size(); ++i) {
            const ReportColumn& c = def.detail.columns[i];
            textCell(columns, i, ColField, c.field);
            textCell(columns, i, ColTitle, c.title);
            numberCell(columns, i, ColWidth, c.width);
            checkCell(columns, i, ColVisible, c.visible);
            choiceCell(columns, i, ColAlign, alignmentChoices(), c.alignment.toInt());
            textCell(columns, i, ColFormat, c.format);
            choiceCell(columns, i, ColSummary, summaryChoices(), int(c.summary));
            checkCell(columns, i, ColCanGrow, c.canGrow);
            choiceCell(columns, i, ColTitleAlign, alignmentChoices(), c.titleAlignment.toInt());
            // A valid colour shows as name(), in #rrggbb form; no background shows an empty cell.
            textCell(columns, i, ColTitleBack, c.titleBackColor.isValid() ? c.titleBackColor.name() : QString());
        }
        // Compared first, because setText would move the cursor of a user typing there.
        if (summaryCaption->text() != def.detail.summaryCaption)
            summaryCaption->setText(def.detail.summaryCaption);
    }

    // Card height is filled by refreshSectionHeights, not here.
    void fillDetail(const ReportDefinition& def)
    {
        const ReportDetail& d = def.detail;
        detailPoint->setValue(d.font.point);
        detailBold->setChecked(d.font.bold);
        rowHeight->setValue(d.rowHeight);
        borders->setChecked(d.borders);
        titleRepeat->setChecked(d.titleRepeat);
        fitToWidth->setChecked(d.fitToWidth);
        fitText->setChecked(d.fitText);
        cards->setChecked(d.cards);
    }

    // step is -1 for up and +1 for down. Example: moving row 0 up gives -1, and nothing happens.
    void moveCurrentColumn(int step)
    {
        const int from = columns->currentRow();
        const int to = from + step;
        if (from < 0 || to < 0 || to >= columns->rowCount())
            return;
        m.moveColumn(from, to);
        // The move refilled the table (the click is not guarded); the selection follows the moved
        // column and keeps its cell column, or column 0 when there is none.
        columns->setCurrentCell(to, columns->currentColumn() < 0 ? 0 : columns->currentColumn());
    }
};

}  // namespace

// Marks the template dirty, then shows it.
void ReportDesignerObject::Impl::changed()
{
    dirty = true;
    refreshEditor();
}

void ReportDesignerObject::Impl::refreshEditor()
{
    // create is the only place the editor is set, and it always sets a DesignerEditor.
    if (auto* e = static_cast<DesignerEditor*>(editor.data()))
        e->refresh();
}

// The Impl is made once here. Copying a ReportDesignerObject copies the shared pointer, so copies
// edit the same template.
ReportDesignerObject::ReportDesignerObject() : d(std::make_shared<Impl>()) {}
ReportDesignerObject::~ReportDesignerObject() = default;
// Defaulted copy: both objects share one Impl.
ReportDesignerObject::ReportDesignerObject(const ReportDesignerObject&) = default;
ReportDesignerObject& ReportDesignerObject::operator=(const ReportDesignerObject&) = default;

// Makes the editor widget. A null parent reuses the one remembered before, and with no parent ever
// given the call returns false. Any earlier editor is deleted first, so there is one editor at a
// time.
bool ReportDesignerObject::create(QWidget* parent, int left, int top, int width, int height)
{
    if (parent)
        d->parent = parent;
    if (!d->parent)
        return false;
    delete d->editor;
    // The editor holds a copy of this handle, which keeps the Impl alive while the widget lives.
    auto* editor = new DesignerEditor(*this, d->parent);
    editor->setGeometry(left, top, width, height);
    editor->show();
    d->editor = editor;
    return true;
}

// Null before create, and null again once the editor widget has been deleted.
QWidget* ReportDesignerObject::window() const
{
    return d->editor;
}

// Asks nothing: it clears the template and the file name at once.
void ReportDesignerObject::newReport()
{
    d->report.clear();
    d->fileName.clear();
    d->dirty = false;
    d->refreshEditor();
}

// Starts a new template, after asking when there are unsaved edits; returns false when the user
// keeps them.
bool ReportDesignerObject::newWithQuestion()
{
    if (!mayDiscardChanges())
        return false;
    newReport();
    return true;
}

// Asks only when the template is dirty; any answer other than IDYES keeps the edits.
bool ReportDesignerObject::mayDiscardChanges()
{
    return !d->dirty
        || Runtime::instance().message(kReportDiscardQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Loads into a separate object, so a failed load leaves the current template, file name and dirty
// flag untouched; only the error text changes.
bool ReportDesignerObject::openReport(const QString& path)
{
    ReportObject loaded;
    if (!loaded.loadFromFile(path)) {
        d->lastOpenError = loaded.lastError();
        return false;
    }
    // Only the loaded definition is taken over, and the template's records are cleared.
    d->report.setDefinition(loaded.definition());
    d->report.clearRecords();
    d->fileName = NormalizePath(path);
    d->dirty = false;
    d->refreshEditor();
    // The handler runs after the editor shows the opened template.
    if (d->onOpen)
        d->onOpen();
    return true;
}

// Opens a template picked in a file dialog, after asking about unsaved edits.
bool ReportDesignerObject::openWithDialog()
{
    if (!mayDiscardChanges())
        return false;
    // Starts in the program's Reports folder, or in the folder of the file currently open.
    const QString dir = d->fileName.isEmpty() ? ProgramPath(QStringLiteral("Reports")) : QFileInfo(d->fileName).path();
    const QString name =
        Runtime::instance().services().openFileName(QStringLiteral("打开报表模板"), dir, kGrfFilter);
    // An empty name means the dialog was cancelled.
    if (name.isEmpty())
        return false;
    if (!openReport(name)) {
        Runtime::instance().message(QStringLiteral("打开报表模板失败：") + name + QStringLiteral("\n") + d->lastOpenError,
                                    MB_ICONWARNING);
        return false;
    }
    return true;
}

QString ReportDesignerObject::openError() const
{
    return d->lastOpenError;
}

QString ReportDesignerObject::fileName() const
{
    return d->fileName;
}

ReportObject ReportDesignerObject::report() const
{
    return d->report;
}

// Moves focus to the editor widget before a save; every edit has already reached the template.
void ReportDesignerObject::post()
{
    // The editor writes every change through as it is made.
    if (d->editor)
        d->editor->setFocus();
}

bool ReportDesignerObject::isDirty() const
{
    return d->dirty;
}

void ReportDesignerObject::setOpenReportHandler(std::function<void()> handler)
{
    d->onOpen = std::move(handler);
}

void ReportDesignerObject::setSaveReportHandler(std::function<void()> handler)
{
    d->onSave = std::move(handler);
}

bool ReportDesignerObject::defaultAction() const
{
    return d->defaultAction;
}

void ReportDesignerObject::setDefaultAction(bool value)
{
    d->defaultAction = value;
}

// Example flow: onSave runs first; if it calls setDefaultAction(false), the built-in save stops
// and the call returns false. Otherwise a template with no file name asks for one.
bool ReportDesignerObject::save()
{
    d->defaultAction = true;
    if (d->onSave)
        d->onSave();
    if (!d->defaultAction)
        return false;
    QString name = d->fileName;
    if (name.isEmpty()) {
        name = Runtime::instance().services().saveFileName(QStringLiteral("保存报表模板"),
                                                           ProgramPath(QStringLiteral("Reports")), kGrfFilter);
        if (name.isEmpty())
            return false;
        // Only a name chosen in the dialog gets the .grf ending; a stored name is used as it is.
        name = withGrfEnding(name);
    }
    if (!saveToFile(name)) {
        // The message is built from the path and the template's own error text.
        Runtime::instance().message(FileNotSavedMessage(name, d->report.lastError()), MB_ICONWARNING);
        return false;
    }
    return true;
}

// On success, the path becomes the file name and the dirty flag is cleared.
bool ReportDesignerObject::saveToFile(const QString& path)
{
    post();
    if (!d->report.saveToFile(path))
        return false;
    d->fileName = NormalizePath(path);
    d->dirty = false;
    return true;
}

// Writes the template without changing the file name or the dirty flag.
bool ReportDesignerObject::saveCopyToFile(const QString& path)
{
    post();
    return d->report.saveToFile(path);
}

// Asks for a path, adds .grf when needed, and saves a copy there, telling the user when that
// fails.
bool ReportDesignerObject::saveCopyWithDialog(const QString& caption)
{
    Runtime& rt = Runtime::instance();
    QString name = rt.services().saveFileName(caption, ProgramPath(QStringLiteral("Reports")), kGrfFilter);
    if (name.isEmpty())
        return false;
    name = withGrfEnding(name);
    if (!saveCopyToFile(name)) {
        rt.message(FileNotSavedMessage(name, d->report.lastError()), MB_ICONWARNING);
        return false;
    }
    return true;
}

// The ending is checked without regard to case: "a.GRF" is kept as it is, while "a.txt" becomes
// "a.txt.grf".
QString ReportDesignerObject::withGrfEnding(const QString& path)
{
    if (path.right(4).toLower() == QLatin1String(".grf"))
        return path;
    return path + QStringLiteral(".grf");
}

// ----- page

void ReportDesignerObject::setTitle(const QString& title)
{
    d->edit([&](ReportDefinition& def) { def.title = title; });
}

void ReportDesignerObject::setPageSize(QPageSize::PageSizeId size)
{
    d->edit([&](ReportDefinition& def) { def.pageSize = size; });
}

void ReportDesignerObject::setOrientation(QPageLayout::Orientation orientation)
{
    d->edit([&](ReportDefinition& def) { def.orientation = orientation; });
}

// All four margins must be sane lengths, or none is changed.
void ReportDesignerObject::setMargins(const QMarginsF& centimetres)
{
    if (!ReportLengthIsSane(centimetres.left()) || !ReportLengthIsSane(centimetres.top())
        || !ReportLengthIsSane(centimetres.right()) || !ReportLengthIsSane(centimetres.bottom()))
        return;
    d->edit([&](ReportDefinition& def) { def.margins = centimetres; });
}

// ----- parameters

int ReportDesignerObject::addParameter(const QString& name, const QString& value)
{
    // The name is trimmed. An empty name, a name already used, or a parameter past the count bound
    // gives -1. Otherwise the result is the new parameter's index, which is the last.
    const QString n = name.trimmed();
    if (n.isEmpty() || d->def().parameterIndex(n) >= 0 || !d->mayAdd(0, 0, 1, 0))
        return -1;
    d->edit([&](ReportDefinition& def) { def.parameters.append({n, value}); });
    return int(d->def().parameters.size()) - 1;
}

bool ReportDesignerObject::setParameter(int index, const QString& name, const QString& value)
{
    const QString n = name.trimmed();
    // The parameter may keep its own name (other == index), so an edit of the value alone passes.
    // A name held by another parameter gives false.
    const int other = d->def().parameterIndex(n);
    if (n.isEmpty() || (other >= 0 && other != index))
        return false;
    return d->editAt(d->def().parameters, index, [&](ReportParameter& p) {
        p.name = n;
        p.value = value;
    });
}

void ReportDesignerObject::removeParameter(int index)
{
    d->removeAt(d->def().parameters, index);
}

// ----- sections and boxes

void ReportDesignerObject::setSectionHeight(ReportBoxSection section, double centimetres)
{
    // A height that is not a sane length is ignored.
    if (!ReportLengthIsSane(centimetres))
        return;
    d->edit([&](ReportDefinition&) { *d->height(section) = centimetres; });
}

void ReportDesignerObject::setHeaderRepeat(bool onEveryPage)
{
    d->edit([&](ReportDefinition& def) { def.header.repeatOnPage = onEveryPage; });
}

// Also marks the detail present, as editDetail does, though it goes through edit.
void ReportDesignerObject::setCards(bool cards)
{
    d->edit([&](ReportDefinition& def) {
        def.detail.present = true;
        def.detail.cards = cards;
    });
}

// Refused past the box-count bound. The list is taken before the edit, so the index returned below
// is that of the appended box.
int ReportDesignerObject::addBox(ReportBoxSection section, const ReportBox& box)
{
    if (!d->mayAdd(0, 0, 0, 1))
        return -1;
    QList<ReportBox>* list = d->boxes(section);
    d->edit([&](ReportDefinition& def) {
        // A card box marks the detail present.
        if (section == ReportBoxSection::Card)
            def.detail.present = true;
        list->append(box);
        // Grows the section so that it holds the new box.
        d->holdBox(section, box);
    });
    return int(list->size()) - 1;
}

void ReportDesignerObject::removeBox(ReportBoxSection section, int index)
{
    d->removeAt(*d->boxes(section), index);
}

void ReportDesignerObject::setBoxText(ReportBoxSection section, int index, const QString& text)
{
    d->editAt(*d->boxes(section), index, [&](ReportBox& b) { b.text = text; });
}

void ReportDesignerObject::setBoxMemo(ReportBoxSection section, int index, bool memo)
{
    d->editAt(*d->boxes(section), index, [&](ReportBox& b) { b.memo = memo; });
}

void ReportDesignerObject::placeBox(ReportBoxSection section, int index, double left, double top, double width,
                                    double height, bool centred)
{
    // The section grows to hold the box: the box ends within a page's length.
    if (!ReportLengthIsSane(left) || !ReportLengthIsSane(top) || !(width > 0) || !(height > 0)
        || !ReportLengthIsSane(left + width) || !ReportLengthIsSane(top + height))
        return;
    // holdBox runs after the fields are set, so it sees the new placement. Example: top 2 and
    // height 1 raise the section to at least 3.
    d->editAt(*d->boxes(section), index, [&](ReportBox& b) {
        b.left = left;
        b.top = top;
        b.width = width;
        b.height = height;
        b.centerHorizontally = centred;
        d->holdBox(section, b);
    });
}

void ReportDesignerObject::setBoxFont(ReportBoxSection section, int index, const ReportFont& font)
{
    // A font size that ReportFontPointIsSane refuses is ignored.
    if (!ReportFontPointIsSane(font.point))
        return;
    d->editAt(*d->boxes(section), index, [&](ReportBox& b) { b.font = font; });
}

void ReportDesignerObject::setBoxAlignment(ReportBoxSection section, int index, Qt::Alignment alignment)
{
    d->editAt(*d->boxes(section), index, [&](ReportBox& b) { b.alignment = alignment; });
}

// ----- fields

void ReportDesignerObject::addField(const QString& name, ReportFieldType type, const QString& format)
{
    // Refused past the field-count bound.
    if (!d->mayAdd(0, 1, 0, 0))
        return;
    d->edit([&](ReportDefinition&) { d->report.addField(name, type, format); });
}

void ReportDesignerObject::removeField(int index)
{
    d->removeAt(d->def().detail.fields, index);
}

// Example: renaming field "qty" to "amount" changes every column bound to "qty" to bind to
// "amount". A column also named "qty" is renamed too; a column named "q1" keeps its name.
void ReportDesignerObject::setFieldName(int index, const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return;
    ReportDefinition& def = d->def();
    d->editAt(def.detail.fields, index, [&](ReportField& f) {
        // The loop runs before f.name is set, because it compares columns with the old name.
        for (ReportColumn& c : def.detail.columns) {
            if (c.field != f.name)
                continue;
            c.field = n;
            if (c.name == f.name)
                c.name = n;
        }
        f.name = n;
    });
}

void ReportDesignerObject::setFieldType(int index, ReportFieldType type)
{
    d->editAt(d->def().detail.fields, index, [&](ReportField& f) { f.type = type; });
}

void ReportDesignerObject::setFieldFormat(int index, const QString& format)
{
    d->editAt(d->def().detail.fields, index, [&](ReportField& f) { f.format = format; });
}

// ----- columns

void ReportDesignerObject::addColumn(const QString& field, double width)
{
    if (!d->mayAdd(1, 0, 0, 0))
        return;
    // Passes the field text for the first three arguments of ReportObject::addColumn; refused past
    // the column-count bound.
    d->edit([&](ReportDefinition&) { d->report.addColumn(field, field, field, width); });
}

void ReportDesignerObject::removeColumn(int index)
{
    d->removeAt(d->def().detail.columns, index);
}

void ReportDesignerObject::setColumnField(int index, const QString& field)
{
    // The trimmed text becomes both field and name; it may be empty.
    const QString f = field.trimmed();
    d->editAt(d->def().detail.columns, index, [&](ReportColumn& c) {
        c.field = f;
        c.name = f;
    });
}

void ReportDesignerObject::setColumnTitle(int index, const QString& title)
{
    d->editAt(d->def().detail.columns, index, [&](ReportColumn& c) { c.title = title; });
}

void ReportDesignerObject::setColumnWidth(int index, double centimetres)
{
    // The width must be above 0 and a sane length.
    if (!(centimetres > 0) || !ReportLengthIsSane(centimetres))
        return;
    d->editAt(d->def().detail.columns, index, [&](ReportColumn& c) { c.width = centimetres; });
}

void ReportDesignerObject::setColumnVisible(int index, bool visible)
{
    d->editAt(d->def().detail.columns, index, [&](ReportColumn& c) { c.visible = visible; });
}

void ReportDesignerObject::setColumnAlignment(int index, Qt::Alignment alignment)
{
    d->editAt(d->def().detail.columns, index, [&](ReportColumn& c) { c.alignment = alignment; });
}

void ReportDesignerObject::setColumnTitleAlignment(int index, Qt::Alignment alignment)
{
    d->editAt(d->def().detail.columns, index, [&](ReportColumn& c) { c.titleAlignment = alignment; });
}

void ReportDesignerObject::setColumnTitleBackColor(int index, const QColor& color)
{
    d->editAt(d->def().detail.columns, index, [&](ReportColumn& c) { c.titleBackColor = color; });
}

void ReportDesignerObject::setColumnFormat(int index, const QString& format)
{
    d->editAt(d->def().detail.columns, index, [&](ReportColumn& c) { c.format = format; });
}

void ReportDesignerObject::setColumnCanGrow(int index, bool canGrow)
{
    d->editAt(d->def().detail.columns, index, [&](ReportColumn& c) { c.canGrow = canGrow; });
}

void ReportDesignerObject::setColumnSummary(int index, ReportSummary summary)
{
    d->editAt(d->def().detail.columns, index, [&](ReportColumn& c) { c.summary = summary; });
}

void ReportDesignerObject::moveColumn(int from, int to)
{
    QList<ReportColumn>& columns = d->def().detail.columns;
    // Out-of-range indices, or moving a column onto itself, change nothing and leave the dirty
    // flag alone.
    if (from < 0 || from >= columns.size() || to < 0 || to >= columns.size() || from == to)
        return;
    // QList::move takes the column out and puts it in at the target index.
    d->edit([&](ReportDefinition&) { columns.move(from, to); });
}

void ReportDesignerObject::setSummaryCaption(const QString& caption)
{
    d->edit([&](ReportDefinition& def) { def.detail.summaryCaption = caption; });
}

// ----- the detail's options

void ReportDesignerObject::setDetailFont(const ReportFont& font)
{
    // A size refused by ReportFontPointIsSane is ignored.
    if (!ReportFontPointIsSane(font.point))
        return;
    d->editDetail([&](ReportDetail& detail) { detail.font = font; });
}

void ReportDesignerObject::setBorders(bool borders)
{
    d->editDetail([&](ReportDetail& detail) { detail.borders = borders; });
}

void ReportDesignerObject::setTitleRepeat(bool onEveryPage)
{
    d->editDetail([&](ReportDetail& detail) { detail.titleRepeat = onEveryPage; });
}

void ReportDesignerObject::setFitToWidth(bool fit)
{
    d->editDetail([&](ReportDetail& detail) { detail.fitToWidth = fit; });
}

void ReportDesignerObject::setFitText(bool fit)
{
    d->editDetail([&](ReportDetail& detail) { detail.fitText = fit; });
}

void ReportDesignerObject::setRowHeight(double centimetres)
{
    // The height must be above 0 and a sane length.
    if (!(centimetres > 0) || !ReportLengthIsSane(centimetres))
        return;
    d->editDetail([&](ReportDetail& detail) { detail.rowHeight = centimetres; });
}

void ReportDesignerObject::setQuery(const QString& sql)
{
    // Goes through edit, not editDetail, so it does not mark the detail present.
    d->edit([&](ReportDefinition& def) { def.detail.query = sql; });
}

void ReportDesignerObject::preview()
{
    // A copy, so that the preview's rows never reach the template.
    ReportObject shown;
    // The copy gets the current definition; clearing its query leaves the designer's template
    // untouched.
    shown.setDefinition(d->report.definition());
    shown.definition().detail.query.clear();
    shown.printPreview(true);
}
