// The command object and stored-procedure calls: one routine runs a
// registered procedure for every caller.

#include "platform/data/DataLayerPrivate.h"
#include "platform/data/Procedures.h"
#include "platform/text/Decimal.h"

#include <cmath>
#include <exception>

namespace {

struct Parameter {
    QString name;
    ParamType type = ParamType::Text;
    ParamDirection direction = ParamDirection::Input;
    QVariant value;

    bool isInput() const { return direction == ParamDirection::Input || direction == ParamDirection::InputOutput; }
};

// An input value converted to its parameter's type.
QVariant asParameterType(const QVariant& v, ParamType type)
{
    // A null or invalid input goes on as an invalid QVariant for every type, so a missing value
    // never becomes 0 or an empty string.
    if (!v.isValid() || v.isNull())
        return QVariant();
    bool ok = false;
    switch (type) {
    case ParamType::Integer: {
        const int i = v.toInt(&ok);
        if (ok)
            return i;
        // A value toInt refuses, such as 2.6 or "2.6", is rounded half away from zero by llround:
        // 2.6 gives 3 and -2.5 gives -3. A value that is not a number at all passes through
        // unchanged.
        const double dbl = v.toDouble(&ok);
        return ok ? QVariant(int(std::llround(dbl))) : v;
    }
    case ParamType::Money: {
        // Money keeps four decimals, rounded on its digits.
        const std::optional<Decimal> exact = Decimal::fromVariant(v);
        // A value Decimal::fromVariant cannot read passes through unchanged.
        return exact ? exact->roundedTo(4).toParameter() : v;
    }
    case ParamType::Text:
        // A QString is kept as it is; any other type goes through VariantToText.
        return v.metaType().id() == QMetaType::QString ? v : QVariant(VariantToText(v));
    }
    // Reached only for a ParamType value that no case above handles.
    return v;
}

// RunProcedure on values the caller owns: the procedure writes its outputs
// straight into them, also when it fails half-way.
bool runProcedureOn(ConnectionObject& connection, const QString& name, QVariantList& values)
{
    // usable() records its own error text, so none is set here.
    if (!connection.impl()->usable())
        return false;
    const ProcedureFn* fn = FindProcedure(name);
    if (!fn) {
        connection.setErrorText(QStringLiteral("Unknown stored procedure \"%1\"").arg(name));
        return false;
    }
    // A call outside a transaction gets one of its own.
    const bool own = !connection.inTransaction();
    // Only a transaction opened here is rolled back or committed here. Inside a caller's
    // transaction, the caller decides what happens to it.
    if (own && !connection.beginTrans())
        return false;
    ProcedureCall call{connection, values, QString()};
    bool ok = false;
    // A thrown exception becomes error text, so a throwing procedure takes the same path as one
    // that returns false, rollback included.
    try {
        ok = (*fn)(call);
    } catch (const std::exception& e) {
        call.error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        call.error = QStringLiteral("The stored procedure \"%1\" raised an exception").arg(name);
    }
    if (!ok) {
        QString why = call.error;
        // A lost session is the reason, whatever the procedure made of the
        // statement that met it.
        if (why.isEmpty() || connection.transactionFailure() == FailureKind::ConnectionLost)
            why = connection.firstErrorText();
        // The reason comes from the procedure's own error first, then the connection's last error,
        // then a generic message naming the procedure.
        if (why.isEmpty())
            why = QStringLiteral("The stored procedure \"%1\" failed").arg(name);
        if (own)
            connection.rollbackTrans();
        connection.setErrorText(why);
        return false;
    }
    if (own && !connection.commitTrans())
        return false;
    // Clearing the error on success means a caller reading firstErrorText after true finds no
    // stale text.
    connection.setErrorText(QString());
    return true;
}

}  // namespace

bool RunProcedure(ConnectionObject& connection, const QString& name, QVariantList& params)
{
    // The work is done on a copy, so params keeps its inputs when the call fails; only a success
    // hands back the outputs.
    QVariantList values = params;
    if (!runProcedureOn(connection, name, values))
        return false;
    params = std::move(values);
    return true;
}

std::optional<qint64> CallProcedure(ConnectionObject& connection, const QString& name,
                                    std::initializer_list<ProcedureArg> args)
{
    QVariantList params;
    params.reserve(qsizetype(args.size()) + 1);
    // Slot 0 is reserved for the procedure's result, and the arguments follow it. For example,
    // args {a, b} are sent as [null, a', b'].
    params << QVariant();
    for (const ProcedureArg& a : args)
        params << asParameterType(a.value, a.type);
    // The list is ours alone and dropped after the call: no copy to keep.
    if (!runProcedureOn(connection, name, params))
        return std::nullopt;
    bool ok = false;
    // A result slot that is still null or not numeric counts as a failure, and the error text
    // names the procedure.
    const qint64 result = params.value(0).toLongLong(&ok);
    if (!ok) {
        connection.setErrorText(QStringLiteral("%1没有返回结果").arg(name));
        return std::nullopt;
    }
    return result;
}

// Copies of a CommandObject share this Impl through the shared_ptr d, so text, parameters and
// connection changed on one are seen by all copies.
struct CommandObject::Impl {
    ConnectionObject conn;
    QString text;
    CommandType type = CommandType::Text;
    std::vector<Parameter> params;

    // An exact match is tried before a case-insensitive one. With parameters "Id" and "ID", a
    // lookup for "ID" finds "ID". Among exact duplicates, the first one appended wins; -1 means
    // the name was not found.
    int indexOf(const QString& name) const
    {
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].name == name)
                return int(i);
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
};

CommandObject::CommandObject() : d(std::make_shared<Impl>()) {}
CommandObject::~CommandObject() = default;
CommandObject::CommandObject(const CommandObject&) = default;
CommandObject& CommandObject::operator=(const CommandObject&) = default;

void CommandObject::setActiveConnection(const ConnectionObject& connection) { d->conn = connection; }
void CommandObject::setCommandText(const QString& text) { d->text = text; }
void CommandObject::setCommandType(CommandType type) { d->type = type; }

void CommandObject::appendParameter(const QString& name, ParamType type, ParamDirection direction,
                                    const QVariant& value)
{
    d->params.push_back(Parameter{name, type, direction, value});
}

QVariant CommandObject::parameterValue(const QString& name) const
{
    const int i = d->indexOf(name);
    return i < 0 ? QVariant() : d->params[size_t(i)].value;
}

QVariant CommandObject::parameterValue(int index) const
{
    // An index outside 0..count-1 gives an invalid QVariant.
    return index < 0 || index >= int(d->params.size()) ? QVariant() : d->params[size_t(index)].value;
}

void CommandObject::setParameterValue(const QString& name, const QVariant& value)
{
    const int i = d->indexOf(name);
    // An unknown name is ignored without any error.
    if (i >= 0)
        d->params[size_t(i)].value = value;
}

int CommandObject::parameterCount() const { return int(d->params.size()); }

bool CommandObject::execute()
{
    ConnectionObject conn = d->conn;
    if (!conn.impl()->usable())
        return false;

    QVariantList values;
    // For text commands, only input parameters are bound, in the order they were appended, to the
    // statement's "?". An output parameter appended between two inputs does not shift their
    // positions.
    if (d->type == CommandType::Text) {
        for (const Parameter& p : d->params)
            if (p.isInput())
                values << asParameterType(p.value, p.type);
        return conn.execute(d->text, values);
    }

    // For procedures, every parameter keeps its position, and output parameters start as null
    // slots.
    for (const Parameter& p : d->params)
        values << (p.isInput() ? asParameterType(p.value, p.type) : QVariant());
    if (!runProcedureOn(conn, d->text.trimmed(), values))
        return false;
    // Copying stops at the shorter of the two lists. Output and InputOutput parameters take back
    // what the procedure wrote.
    for (size_t i = 0; i < d->params.size() && i < size_t(values.size()); ++i)
        if (d->params[i].direction != ParamDirection::Input)
            d->params[i].value = values.at(qsizetype(i));
    return true;
}
