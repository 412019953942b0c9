/*
 * Runs the entry of one assembly document in two edit grids: materials in the issue style and
 * products in the receipt style. Both are filled through the goods picker and checked cell by cell
 * as they are edited. onCreate checks the entry right, starts the header and wires the buttons;
 * the warehouse box is filled only on first activation. 保存 gathers the header and both grids into
 * a DocumentDraft and closes the window only once the save engine accepts it.
 */
#include "documents/AssemblyEntryWindow.h"

#include "core/Fillers.h"
#include "documents/DocumentLines.h"
#include "documents/EntryHeader.h"

WB_REGISTER_WINDOW(AssemblyEntryWindow);

namespace {
// Row 0 is the grid's header, so lines start at row 1. The batch is read only from the issue-style
// grid, whose columns carry one, and the note comes from the note column of the given style.
std::vector<DocumentLine> linesOf(const GridObject& grid, LineStyle style)
{
    const bool batches = style == LineStyle::Issue;
    std::vector<DocumentLine> lines;
    for (int row = 1; row < grid.rows(); ++row)
        lines.push_back({grid.textMatrix(row, LineCol::Code), grid.textMatrix(row, LineCol::Name),
                         grid.figureText(row, LineCol::Quantity), grid.figureText(row, LineCol::Price),
                         batches ? grid.textMatrix(row, LineCol::Batch) : QString(),
                         grid.textMatrix(row, LineNoteColumn(style))});
    return lines;
}
}  // namespace

AssemblyEntryWindow::AssemblyEntryWindow() : WindowBase(QStringLiteral("AssemblyEntryWindow"))
{
    setupForm(ui);
}

void AssemblyEntryWindow::onCreate()
{
    // The window moves stock: it asks for its right whoever opened it.
    if (!MayEnterDocument(DocumentKind::Assembly)) {
        close();
        return;
    }
    // When the header cannot be started, the window stays open but 保存 is disabled.
    if (!StartEntryHeader(DocumentKind::Assembly, ui.Time_日期, ui.Edit_单号, ui.Edit_经手人))
        ui.Button_保存->setEnabled(false);
    setUpGrid(m_materials, ui.外形框3, LineStyle::Issue);
    setUpGrid(m_products, ui.外形框4, LineStyle::Receipt);

    // The form keeps its print button where the other entry windows have
    // theirs, but these documents are not printed.
    ui.Button_打印->setEnabled(false);

    connect(ui.Button_添加原料, &QPushButton::clicked, this, [this] { addMaterials(); });
    connect(ui.Button_添加, &QPushButton::clicked, this, [this] { addProducts(); });
    connect(ui.Button_删除原料, &QPushButton::clicked, this, [this] { DeleteCurrentLine(m_materials); });
    connect(ui.Button_删除, &QPushButton::clicked, this, [this] { DeleteCurrentLine(m_products); });
    connect(ui.Button_保存, &QPushButton::clicked, this, [this] { save(); });
}

void AssemblyEntryWindow::onFirstActivate()
{
    FillGrantedWarehouses(ui.CB_仓库);
}

void AssemblyEntryWindow::setUpGrid(GridObject& grid, QWidget* placeholder, LineStyle style)
{
    SetupDocumentLineGrid(grid, placeholder, style);
    // The handlers keep a reference to the grid they were set on; both grids are members of this
    // window.
    grid.events().beforeEdit = [&grid](int, int col, bool& cancel) { cancel = !AllowLineEdit(grid, col); };
    grid.events().validateEdit = [&grid](int row, int col, QString& text, bool& cancel) {
        cancel = !AcceptLineFigure(grid, row, col, text);
    };
    // A material is held to the stock of its batch; a product is not. No
    // totals are shown here.
    if (style == LineStyle::Issue)
        grid.events().afterEdit = [&grid](int row, int col) { CheckLineAgainstStock(grid, row, col); };
    else
        grid.events().afterEdit = [&grid](int row, int col) { ComputeLineAmount(grid, row, col); };
}

void AssemblyEntryWindow::addMaterials()
{
    // Materials need a chosen warehouse: passing the kind's no-warehouse message makes
    // AddGoodsToDocument refuse while the box holds none, and otherwise opens the picker on that
    // warehouse.
    AddGoodsToDocument(this, AssemblyNoWarehouseMessage(), ChosenComboCode(ui.CB_仓库), [this](const QStringList& texts) {
        AppendPickedGoods(m_materials, AssemblyMaterialsPickRule(), texts);
    });
}

void AssemblyEntryWindow::addProducts()
{
    // The empty message lets the picker open without a warehouse, so the "-1" passed here is never
    // looked at.
    AddGoodsToDocument(this, QString(), QStringLiteral("-1"), [this](const QStringList& texts) {
        AppendPickedGoods(m_products, AssemblyProductsPickRule(), texts);
    });
}

DocumentDraft AssemblyEntryWindow::draft() const
{
    DocumentDraft d;
    d.kind = DocumentKind::Assembly;
    d.number = ui.Edit_单号->text();
    d.warehouse = ChosenComboCode(ui.CB_仓库);
    d.remark = ui.Edit_备注->text();
    d.date = ui.Time_日期->date();
    // Materials and products travel in separate lists of the draft, each read with the style of
    // its own grid.
    d.lines = linesOf(m_materials, LineStyle::Issue);
    d.products = linesOf(m_products, LineStyle::Receipt);
    return d;
}

void AssemblyEntryWindow::save()
{
    // The right may have been taken away since the window opened.
    if (MayEnterDocument(DocumentKind::Assembly) && RunDocumentSave(draft()))
        close();
}

bool AssemblyEntryWindow::onMayClose()
{
    // A grid with more than one row holds at least one line below its header.
    return MayDiscardLines(m_materials.rows() > 1 || m_products.rows() > 1);
}
