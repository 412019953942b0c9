#pragma once
// The line grids of the assembly and requisition windows: their set-up,
// the lines the goods picker hands over, deletion and numbering.

#include "documents/DocumentKinds.h"
#include "platform/grid/GridObject.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QWidget;

// The header of a new document: today's date, or the last document date
// when it was remembered today; the number drawn for the kind (a failure is
// shown and leaves the box empty, so that the save refuses the document);
// the user's name as handler.
void StartEntryHeader(DocumentKind kind, QDateTimeEdit* date, QLineEdit* number, QLineEdit* handler);

// An editable line grid over the placeholder: the header, the widths in
// pixels (0 hides a column), the money columns with two decimals.
void SetUpLineGrid(GridObject& grid, QWidget* placeholder, const QString& header, std::initializer_list<int> widths);

// Writes 1..n into 行号 of the lines.
void RenumberLines(GridObject& grid);

// Asks, then removes the current line and numbers the rest again; false
// when no line is current or the user said no.
bool DeleteCurrentLine(GridObject& grid);

// The picked goods (the picker's nine texts) as a new line; a line that
// already holds them is left as it is. Issue style: matched by goods and
// batch, the stock on hand kept in the hidden 库存数量 and the goods' note
// in 摘要. Receipt style: matched by goods, 摘要 left empty.
void AppendPickedIssueLine(GridObject& grid, const QStringList& texts);
void AppendPickedReceiptLine(GridObject& grid, const QStringList& texts);
// A requisition line: matched by goods, a handed quantity added to it; a
// new line carries no amount and no note.
void AppendPickedRequisitionLine(GridObject& grid, const QStringList& texts);

// The warehouses the current user may see into the combo (their 编号 as
// item data); false after the query's error was shown.
bool FillGrantedWarehouses(QComboBox* combo);
// The item data of the chosen entry as text, "-1" when none is chosen.
QString ChosenWarehouse(const QComboBox* combo);
