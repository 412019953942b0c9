#include "core/TypedFigures.h"

#include "platform/data/DataLayer.h"
#include "platform/data/MoneyColumns.h"
#include "platform/grid/GridObject.h"
#include "platform/runtime/WindowRuntime.h"

#include <QLineEdit>
#include <QPointer>

TypedFigure ReadTypedFigure(const QString& typed, const SqlDialect& dialect)
{
    TypedFigure figure;
    if (typed.trimmed().isEmpty())
        return figure;
    const std::optional<Decimal> value = Decimal::fromTyped(typed);
    if (!value)
        figure.fault = TypedFigure::NoNumber;
    else if (!MoneyFits(*value, dialect))
        figure.fault = TypedFigure::TooLarge;
    else
        figure.value = MoneyAsStored(*value);
    return figure;
}

TypedFigure ReadGridFigure(const GridObject& grid, int row, int col, const SqlDialect& dialect)
{
    const QVariant cell = grid.value(row, col);
    if (cell.isNull() || cell.typeId() == QMetaType::QString)
        return ReadTypedFigure(grid.textMatrix(row, col), dialect);
    TypedFigure figure;
    const std::optional<Decimal> value = grid.decimal(row, col);
    if (!value)
        figure.fault = TypedFigure::NoNumber;
    else if (!MoneyFits(*value, dialect))
        figure.fault = TypedFigure::TooLarge;
    else
        figure.value = MoneyAsStored(*value);
    return figure;
}

QString FigureTooLargeMessage(const QString& what, const QString& typed, const SqlDialect& dialect)
{
    return what + QStringLiteral("“") + typed.trimmed() + QStringLiteral("”") + MoneyTooLargeText(dialect) +
           QStringLiteral("！");
}

void RefuseFigureAtEntry(QLineEdit* box, std::function<QString(const QString& typed)> refusal, int style)
{
    QObject::connect(box, &QLineEdit::editingFinished, box, [box, refusal = std::move(refusal), style] {
        const QString words = refusal(box->text());
        if (words.isEmpty())
            return;
        QPointer<QLineEdit> alive(box);
        Runtime::instance().message(words, style);
        if (!alive)
            return;
        box->setFocus();
        box->selectAll();
    });
}

QString StoredFigureText(const RecordsetObject& rs, int field)
{
    const std::optional<Decimal> figure = rs.decimal(field);
    return figure ? figure->toText() : rs.text(field);
}
