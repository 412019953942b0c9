#include "platform/report/ReportDesigner.h"

#include "platform/text/Paths.h"
#include "platform/runtime/WindowRuntime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kGrfFilter = QStringLiteral("报表模板(*.grf)");

struct TypeName {
    ReportFieldType type;
    const char* caption;
};
const TypeName kTypeNames[] = {
    {ReportFieldType::Text, "文本"},     {ReportFieldType::Integer, "整数"}, {ReportFieldType::Float, "小数"},
    {ReportFieldType::Currency, "金额"}, {ReportFieldType::Boolean, "逻辑"}, {ReportFieldType::DateTime, "日期"},
};

class DesignerEditor;

}  // namespace

struct ReportDesignerObject::Impl {
    ReportObject report;
    QString fileName;
    bool dirty = false;
    bool defaultAction = true;
    std::function<void()> onOpen;
    std::function<void()> onSave;
    QPointer<QWidget> parent;
    QPointer<QWidget> editor;

    void changed();
    void refreshEditor();
    ReportDefinition& def() { return report.definition(); }
    QList<ReportBox>* boxes(ReportBoxSection s)
    {
        switch (s) {
        case ReportBoxSection::Header: return &def().header.boxes;
        case ReportBoxSection::Footer: return &def().footer.boxes;
        case ReportBoxSection::Card: return &def().detail.cardBoxes;
        }
        return nullptr;
    }
};

namespace {

// The editor widget. Every control writes through to the designer's report
// at once, so there is no edit waiting to be posted.
class DesignerEditor : public QWidget {
public:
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
        for (QPushButton* b : {newButton, openButton, saveButton, previewButton})
            buttons->addWidget(b);
        buttons->addStretch();
        top->addLayout(buttons);

        auto* form = new QHBoxLayout;
        form->addWidget(new QLabel(QStringLiteral("标题:"), this));
        title = new QLineEdit(this);
        title->setObjectName(QStringLiteral("designerTitle"));
        form->addWidget(title, 1);
        form->addWidget(new QLabel(QStringLiteral("纸张方向:"), this));
        orientation = new QComboBox(this);
        orientation->setObjectName(QStringLiteral("designerOrientation"));
        orientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
        form->addWidget(orientation);
        top->addLayout(form);

        auto* tabs = new QTabWidget(this);
        tabs->setObjectName(QStringLiteral("designerTabs"));
        top->addWidget(tabs, 1);

        boxes = table(QStringLiteral("designerBoxes"), {QStringLiteral("位置"), QStringLiteral("类型"), QStringLiteral("文字")});
        tabs->addTab(boxes, QStringLiteral("文本"));

        auto* fieldPage = new QWidget(this);
        auto* fieldLayout = new QVBoxLayout(fieldPage);
        fields = table(QStringLiteral("designerFields"), {QStringLiteral("名称"), QStringLiteral("类型")});
        fieldLayout->addWidget(fields, 1);
        auto* fieldButtons = new QHBoxLayout;
        auto* addField = button(QStringLiteral("designerAddField"), QStringLiteral("添加字段"));
        auto* removeField = button(QStringLiteral("designerRemoveField"), QStringLiteral("删除字段"));
        fieldButtons->addWidget(addField);
        fieldButtons->addWidget(removeField);
        fieldButtons->addStretch();
        fieldLayout->addLayout(fieldButtons);
        tabs->addTab(fieldPage, QStringLiteral("字段"));

        auto* columnPage = new QWidget(this);
        auto* columnLayout = new QVBoxLayout(columnPage);
        columns = table(QStringLiteral("designerColumns"), {QStringLiteral("字段"), QStringLiteral("标题"),
                                                            QStringLiteral("宽度(厘米)"), QStringLiteral("显示")});
        columnLayout->addWidget(columns, 1);
        auto* columnButtons = new QHBoxLayout;
        auto* addColumn = button(QStringLiteral("designerAddColumn"), QStringLiteral("添加列"));
        auto* removeColumn = button(QStringLiteral("designerRemoveColumn"), QStringLiteral("删除列"));
        auto* up = button(QStringLiteral("designerColumnUp"), QStringLiteral("上移"));
        auto* down = button(QStringLiteral("designerColumnDown"), QStringLiteral("下移"));
        for (QPushButton* b : {addColumn, removeColumn, up, down})
            columnButtons->addWidget(b);
        columnButtons->addStretch();
        columnLayout->addLayout(columnButtons);
        tabs->addTab(columnPage, QStringLiteral("列"));

        query = new QPlainTextEdit(this);
        query->setObjectName(QStringLiteral("designerQuery"));
        tabs->addTab(query, QStringLiteral("查询"));

        connect(newButton, &QPushButton::clicked, this, [this] { m.newReport(); });
        connect(openButton, &QPushButton::clicked, this, [this] { m.openWithDialog(); });
        connect(saveButton, &QPushButton::clicked, this, [this] { m.save(); });
        connect(previewButton, &QPushButton::clicked, this, [this] { m.preview(); });
        connect(title, &QLineEdit::textEdited, this, [this](const QString& t) { guarded([&] { m.setTitle(t); }); });
        connect(orientation, &QComboBox::currentIndexChanged, this, [this](int i) {
            guarded([&] { m.setOrientation(i == 1 ? QPageLayout::Landscape : QPageLayout::Portrait); });
        });
        connect(boxes, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            if (item->column() != 2)
                return;
            const QVariant where = boxes->item(item->row(), 0)->data(Qt::UserRole);
            const QVariant index = boxes->item(item->row(), 1)->data(Qt::UserRole);
            guarded([&] { m.setBoxText(ReportBoxSection(where.toInt()), index.toInt(), item->text()); });
        });
        connect(fields, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            guarded([&] {
                ReportDefinition& def = m.report().definition();
                if (item->column() == 0 && item->row() < def.detail.fields.size()) {
                    def.detail.fields[item->row()].name = item->text().trimmed();
                    m.setDirty(true);
                }
            });
        });
        connect(addField, &QPushButton::clicked, this, [this] {
            m.addField(QStringLiteral("字段%1").arg(m.report().definition().detail.fields.size() + 1));
            fields->setCurrentCell(fields->rowCount() - 1, 0);
        });
        connect(removeField, &QPushButton::clicked, this, [this] {
            if (fields->currentRow() >= 0)
                m.removeField(fields->currentRow());
        });
        connect(columns, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            guarded([&] {
                const int r = item->row();
                ReportDefinition& def = m.report().definition();
                if (r >= def.detail.columns.size())
                    return;
                switch (item->column()) {
                case 0:
                    def.detail.columns[r].field = item->text().trimmed();
                    def.detail.columns[r].name = def.detail.columns[r].field;
                    m.setDirty(true);
                    break;
                case 1: m.setColumnTitle(r, item->text()); break;
                case 2: {
                    bool ok = false;
                    const double w = item->text().toDouble(&ok);
                    if (ok && w > 0)
                        m.setColumnWidth(r, w);
                    break;
                }
                case 3: m.setColumnVisible(r, item->checkState() == Qt::Checked); break;
                default: break;
                }
            });
        });
        connect(addColumn, &QPushButton::clicked, this, [this] {
            const ReportDefinition& def = m.report().definition();
            QString field;
            const int fr = fields->currentRow();
            if (fr >= 0 && fr < def.detail.fields.size())
                field = def.detail.fields[fr].name;
            for (int i = 0; field.isEmpty() && i < def.detail.fields.size(); ++i)
                if (def.columnIndex(def.detail.fields[i].name) < 0)
                    field = def.detail.fields[i].name;
            if (field.isEmpty())
                field = QStringLiteral("字段%1").arg(def.detail.columns.size() + 1);
            m.addColumn(field);
            columns->setCurrentCell(columns->rowCount() - 1, 1);
        });
        connect(removeColumn, &QPushButton::clicked, this, [this] {
            if (columns->currentRow() >= 0)
                m.removeColumn(columns->currentRow());
        });
        connect(up, &QPushButton::clicked, this, [this] { moveCurrentColumn(-1); });
        connect(down, &QPushButton::clicked, this, [this] { moveCurrentColumn(1); });
        connect(query, &QPlainTextEdit::textChanged, this, [this] {
            guarded([&] { m.setQuery(query->toPlainText()); });
        });
        refresh();
    }

    // Fills every control from the report. An edit made in a control is
    // already shown there: the controls are left as they are.
    void refresh()
    {
        if (updating)
            return;
        updating = true;
        const ReportDefinition& def = m.report().definition();
        if (title->text() != def.title)
            title->setText(def.title);
        orientation->setCurrentIndex(def.orientation == QPageLayout::Landscape ? 1 : 0);

        boxes->setRowCount(0);
        auto addBoxes = [&](ReportBoxSection s, const QList<ReportBox>& list, const QString& where) {
            for (int i = 0; i < list.size(); ++i) {
                const int r = boxes->rowCount();
                boxes->insertRow(r);
                auto* w = readOnly(where);
                w->setData(Qt::UserRole, int(s));
                boxes->setItem(r, 0, w);
                auto* k = readOnly(list[i].memo ? QStringLiteral("综合文字框") : QStringLiteral("静态框"));
                k->setData(Qt::UserRole, i);
                boxes->setItem(r, 1, k);
                boxes->setItem(r, 2, new QTableWidgetItem(list[i].text));
            }
        };
        addBoxes(ReportBoxSection::Header, def.header.boxes, QStringLiteral("报表头"));
        addBoxes(ReportBoxSection::Card, def.detail.cardBoxes, QStringLiteral("卡片"));
        addBoxes(ReportBoxSection::Footer, def.footer.boxes, QStringLiteral("报表尾"));

        fields->setRowCount(def.detail.fields.size());
        for (int i = 0; i < def.detail.fields.size(); ++i) {
            const ReportField& f = def.detail.fields[i];
            fields->setItem(i, 0, new QTableWidgetItem(f.name));
            auto* type = new QComboBox(fields);
            for (const TypeName& t : kTypeNames)
                type->addItem(QString::fromUtf8(t.caption), int(t.type));
            type->setCurrentIndex(type->findData(int(f.type)));
            connect(type, &QComboBox::currentIndexChanged, this, [this, type, i](int) {
                guarded([&] {
                    ReportDefinition& d = m.report().definition();
                    if (i < d.detail.fields.size()) {
                        d.detail.fields[i].type = ReportFieldType(type->currentData().toInt());
                        m.setDirty(true);
                    }
                });
            });
            fields->setCellWidget(i, 1, type);
        }

        columns->setRowCount(def.detail.columns.size());
        for (int i = 0; i < def.detail.columns.size(); ++i) {
            const ReportColumn& c = def.detail.columns[i];
            columns->setItem(i, 0, new QTableWidgetItem(c.field));
            columns->setItem(i, 1, new QTableWidgetItem(c.title));
            columns->setItem(i, 2, new QTableWidgetItem(QString::number(c.width, 'g', 4)));
            auto* shown = new QTableWidgetItem;
            shown->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            shown->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
            columns->setItem(i, 3, shown);
        }
        if (query->toPlainText() != def.detail.query)
            query->setPlainText(def.detail.query);
        updating = false;
    }

private:
    ReportDesignerObject m;
    bool updating = false;
    QLineEdit* title = nullptr;
    QComboBox* orientation = nullptr;
    QTableWidget* boxes = nullptr;
    QTableWidget* fields = nullptr;
    QTableWidget* columns = nullptr;
    QPlainTextEdit* query = nullptr;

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

    QTableWidget* table(const QString& name, const QStringList& heads)
    {
        auto* t = new QTableWidget(0, int(heads.size()), this);
        t->setObjectName(name);
        t->setHorizontalHeaderLabels(heads);
        t->horizontalHeader()->setStretchLastSection(true);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        return t;
    }

    static QTableWidgetItem* readOnly(const QString& text)
    {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        return item;
    }

    void moveCurrentColumn(int step)
    {
        const int from = columns->currentRow();
        const int to = from + step;
        if (from < 0 || to < 0 || to >= columns->rowCount())
            return;
        m.moveColumn(from, to);
        columns->setCurrentCell(to, columns->currentColumn() < 0 ? 0 : columns->currentColumn());
    }
};

}  // namespace

void ReportDesignerObject::Impl::changed()
{
    dirty = true;
    refreshEditor();
}

void ReportDesignerObject::Impl::refreshEditor()
{
    if (auto* e = static_cast<DesignerEditor*>(editor.data()))
        e->refresh();
}

ReportDesignerObject::ReportDesignerObject() : d(std::make_shared<Impl>()) {}
ReportDesignerObject::~ReportDesignerObject() = default;
ReportDesignerObject::ReportDesignerObject(const ReportDesignerObject&) = default;
ReportDesignerObject& ReportDesignerObject::operator=(const ReportDesignerObject&) = default;

void ReportDesignerObject::setParentWindow(QWidget* parent)
{
    d->parent = parent;
}

QWidget* ReportDesignerObject::parentWindow() const
{
    return d->parent;
}

bool ReportDesignerObject::create(QWidget* parent, int left, int top, int width, int height)
{
    if (parent)
        d->parent = parent;
    if (!d->parent)
        return false;
    delete d->editor;
    auto* editor = new DesignerEditor(*this, d->parent);
    editor->setGeometry(left, top, width, height);
    editor->show();
    d->editor = editor;
    return true;
}

void ReportDesignerObject::move(int left, int top, int width, int height)
{
    if (d->editor)
        d->editor->setGeometry(left, top, width, height);
}

QWidget* ReportDesignerObject::window() const
{
    return d->editor;
}

void ReportDesignerObject::newReport()
{
    d->report.clear();
    d->fileName.clear();
    d->dirty = false;
    d->refreshEditor();
}

bool ReportDesignerObject::openReport(const QString& path)
{
    ReportObject loaded;
    if (!loaded.loadFromFile(path))
        return false;
    d->report.setDefinition(loaded.definition());
    d->report.clearRecords();
    d->fileName = NormalizePath(path);
    d->dirty = false;
    d->refreshEditor();
    if (d->onOpen)
        d->onOpen();
    return true;
}

bool ReportDesignerObject::openWithDialog()
{
    const QString dir = d->fileName.isEmpty() ? ProgramPath(QStringLiteral("Reports")) : QFileInfo(d->fileName).path();
    const QString name =
        Runtime::instance().services().openFileName(QStringLiteral("打开报表模板"), dir, kGrfFilter);
    if (name.isEmpty())
        return false;
    if (!openReport(name)) {
        Runtime::instance().message(QStringLiteral("打开报表模板失败：") + name, MB_ICONWARNING);
        return false;
    }
    return true;
}

QString ReportDesignerObject::fileName() const
{
    return d->fileName;
}

ReportObject ReportDesignerObject::report() const
{
    return d->report;
}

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

void ReportDesignerObject::setDirty(bool dirty)
{
    d->dirty = dirty;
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
        name = withGrfEnding(name);
    }
    if (!saveToFile(name)) {
        Runtime::instance().message(QStringLiteral("保存报表模板失败：") + name, MB_ICONWARNING);
        return false;
    }
    return true;
}

bool ReportDesignerObject::saveToFile(const QString& path)
{
    post();
    if (!d->report.saveToFile(path))
        return false;
    d->fileName = NormalizePath(path);
    d->dirty = false;
    return true;
}

QString ReportDesignerObject::withGrfEnding(const QString& path)
{
    if (path.right(4).toLower() == QLatin1String(".grf"))
        return path;
    return path + QStringLiteral(".grf");
}

void ReportDesignerObject::setTitle(const QString& title)
{
    d->def().title = title;
    d->changed();
}

void ReportDesignerObject::setOrientation(QPageLayout::Orientation orientation)
{
    d->def().orientation = orientation;
    d->changed();
}

void ReportDesignerObject::setBoxText(ReportBoxSection section, int index, const QString& text)
{
    QList<ReportBox>* list = d->boxes(section);
    if (!list || index < 0 || index >= list->size())
        return;
    (*list)[index].text = text;
    d->changed();
}

void ReportDesignerObject::addField(const QString& name, ReportFieldType type)
{
    d->report.addField(name, type);
    d->changed();
}

void ReportDesignerObject::removeField(int index)
{
    QList<ReportField>& fields = d->def().detail.fields;
    if (index < 0 || index >= fields.size())
        return;
    fields.removeAt(index);
    d->changed();
}

void ReportDesignerObject::addColumn(const QString& field, double width)
{
    d->report.addColumn(field, field, field, width);
    d->changed();
}

void ReportDesignerObject::removeColumn(int index)
{
    QList<ReportColumn>& columns = d->def().detail.columns;
    if (index < 0 || index >= columns.size())
        return;
    columns.removeAt(index);
    d->changed();
}

void ReportDesignerObject::setColumnTitle(int index, const QString& title)
{
    QList<ReportColumn>& columns = d->def().detail.columns;
    if (index < 0 || index >= columns.size())
        return;
    columns[index].title = title;
    d->changed();
}

void ReportDesignerObject::setColumnWidth(int index, double centimetres)
{
    QList<ReportColumn>& columns = d->def().detail.columns;
    if (index < 0 || index >= columns.size() || centimetres <= 0)
        return;
    columns[index].width = centimetres;
    d->changed();
}

void ReportDesignerObject::setColumnVisible(int index, bool visible)
{
    QList<ReportColumn>& columns = d->def().detail.columns;
    if (index < 0 || index >= columns.size())
        return;
    columns[index].visible = visible;
    d->changed();
}

void ReportDesignerObject::moveColumn(int from, int to)
{
    QList<ReportColumn>& columns = d->def().detail.columns;
    if (from < 0 || from >= columns.size() || to < 0 || to >= columns.size() || from == to)
        return;
    columns.move(from, to);
    d->changed();
}

void ReportDesignerObject::setQuery(const QString& sql)
{
    d->def().detail.query = sql;
    d->changed();
}

void ReportDesignerObject::preview()
{
    // A copy, so that the preview's rows never reach the template.
    ReportObject shown;
    shown.setDefinition(d->report.definition());
    shown.definition().detail.query.clear();
    shown.printPreview(true);
}
