/*
 * Reads money and quantity figures typed into boxes or held in grid cells, and judges each against
 * what the dialect's money columns keep (MoneyKept). ReadGridFigure sends null and text cells to
 * ReadTypedFigure. RefuseFigureAtEntry hooks a box's editingFinished, and a shared flag stops a
 * second refusal while one message box is up.
 */
#include "core/TypedFigures.h"

#include "platform/data/DataLayer.h"
#include "platform/data/MoneyColumns.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>

namespace {

// A figure read (none: no number), judged against the engine's largest.
TypedFigure judged(const std::optional<Decimal>& value, const SqlDialect& dialect)
{
    TypedFigure figure;
    // MoneyKept gives none both for no number and for a figure too large, so the fault is told
    // apart by whether value was there before judging.
    figure.value = MoneyKept(value, dialect);
    if (!value)
        figure.fault = TypedFigure::NoNumber;
    else if (!figure.value)
        figure.fault = TypedFigure::TooLarge;
    return figure;
}

}  // namespace

TypedFigure ReadTypedFigure(const QString& typed, const SqlDialect& dialect)
{
    // Spaces only give fault None and no value, which isEmpty reports as empty.
    if (typed.trimmed().isEmpty())
        return TypedFigure();
    bool pastBound = false;
    const std::optional<Decimal> value = Decimal::fromTyped(typed, &pastBound);
    // pastBound is checked before judging, so an exponent past every bound is TooLarge rather than
    // NoNumber.
    if (pastBound)
        return TypedFigure{TypedFigure::TooLarge, std::nullopt};
    return judged(value, dialect);
}

TypedFigure ReadGridFigure(const GridObject& grid, int row, int col, const SqlDialect& dialect)
{
    const QVariant cell = grid.value(row, col);
    if (cell.isNull() || cell.typeId() == QMetaType::QString)
        return ReadTypedFigure(grid.textMatrix(row, col), dialect);
    return judged(grid.decimal(row, col), dialect);
}

QString FigureTooLargeMessage(const QString& what, const QString& typed, const SqlDialect& dialect)
{
    return what + QStringLiteral("“") + typed.trimmed() + QStringLiteral("”") + MoneyTooLargeText(dialect) +
           QStringLiteral("！");
}

namespace {

// A refusal being shown: the focus its message box takes from another box
// judges nothing, so that one slip says one thing.
bool gRefusalShown = false;

}  // namespace

void RefuseFigureAtEntry(QLineEdit* box, std::function<QString(const QString& typed)> refusal, int style)
{
    QObject::connect(box, &QLineEdit::editingFinished, box, [box, refusal = std::move(refusal), style] {
        if (gRefusalShown)
            return;
        const QString words = refusal(box->text());
        if (words.isEmpty())
            return;
        // The message box runs events, and the box may be destroyed meanwhile; QPointer turns null
        // in that case.
        QPointer<QLineEdit> alive(box);
        {
            // Restores false when the scope ends. Focus changes that fire editingFinished while
            // the message shows return early.
            const QScopedValueRollback<bool> shown(gRefusalShown, true);
            Runtime::instance().message(words, style);
        }
        if (!alive)
            return;
        box->setFocus();
        box->selectAll();
    });
}

QString StoredFigureText(const RecordsetObject& rs, int field)
{
    const std::optional<Decimal> figure = rs.decimal(field);
    // When decimal gives none, the field's text is used instead.
    return figure ? figure->toText() : rs.text(field);
}
