#pragma once
// Figures typed into money and quantity fields (a box of a window, a cell of
// an editable grid), read the one way their saves read them
// (Decimal::fromTyped) and judged against what the engine's money columns
// keep, so that a window refuses at entry what its save refuses, in the
// save's words.

#include "platform/runtime/WindowRuntime.h"
#include "platform/text/Decimal.h"

#include <QString>

#include <functional>
#include <optional>

class GridObject;
class QLineEdit;
class RecordsetObject;
class SqlDialect;

// A typed money or quantity figure as its save takes it.
struct TypedFigure {
    enum Fault { None, NoNumber, TooLarge };
    Fault fault = None;
    // The figure as the column keeps it (MoneyAsStored); none for an empty
    // text (spaces only) and for a fault.
    std::optional<Decimal> value;

    bool isEmpty() const { return fault == None && !value; }
};

// The typed text read for a money column of the engine: empty, a figure it
// keeps, no number ("inf", "12abc"), or a figure past its largest ("1e20",
// and any exponent past every bound: "1e999999999").
TypedFigure ReadTypedFigure(const QString& typed, const SqlDialect& dialect);

// A cell of an editable grid read the same way: a cell typed or set as text
// by its text; one filled from the database by its digits
// (GridObject::decimal).
TypedFigure ReadGridFigure(const GridObject& grid, int row, int col, const SqlDialect& dialect);

// The words of a figure the engine cannot keep: what + "“" + the typed text
// + "”太大，…最大为99999999999.9999！".
QString FigureTooLargeMessage(const QString& what, const QString& typed, const SqlDialect& dialect);

// A box's figure judged when its editing finishes (Enter, or leaving it
// changed): the words refusal gives for its text, when it gives any, are
// shown as the save shows them (style: the message box's icon) and the box
// takes the focus back with its text selected. refusal is the save's own
// routine for the field.
void RefuseFigureAtEntry(QLineEdit* box, std::function<QString(const QString& typed)> refusal,
                         int style = MB_ICONWARNING);

// A money or quantity field of the current row as a box shows it, by its
// digits ("12.5", never rounded to fewer digits), so that what the box
// shows is what a save stores again; "" for NULL.
QString StoredFigureText(const RecordsetObject& rs, int field);
