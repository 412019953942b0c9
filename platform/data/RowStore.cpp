#include "platform/data/RowStore.h"

#include "platform/data/DataLayerPrivate.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cstring>

namespace {

// Lengths as base-128 digits, low first: one byte below 128.
qsizetype readLength(const char* p, int* used)
{
    qsizetype n = 0;
    int shift = 0, i = 0;
    unsigned char b;
    do {
        b = static_cast<unsigned char>(p[i++]);
        n |= qsizetype(b & 0x7f) << shift;
        shift += 7;
    } while (b & 0x80);
    *used = i;
    return n;
}

// A variant holding the value without copying it (Qt's QVariant takes a text by
// reference only and would count the copy up and down again). It starts as a
// copy of an empty one of the type, which costs less than making one afresh
// from the type.
template <typename T>
QVariant variantOf(T&& value)
{
    using V = std::decay_t<T>;
    static const QVariant empty{QMetaType::fromType<V>()};  // holds no data: shared safely
    QVariant v(empty);
    *static_cast<V*>(v.data()) = std::move(value);  // data() also marks it no longer null
    return v;
}

// The bytes of a text or blob cell at p: its length, then the bytes.
QByteArrayView storedBytes(const char* p)
{
    int used = 1;
    const unsigned char b = static_cast<unsigned char>(p[1]);
    const qsizetype n = b < 0x80 ? qsizetype(b) : readLength(p + 1, &used);
    return QByteArrayView(p + 1 + used, n);
}

// Blocks of the stores that went away, and the largest row index among
// them, kept for the next store of the thread.
struct SpareMemory {
    static constexpr qsizetype kMaxBytes = 32 * 1024 * 1024;
    std::vector<LargeBuffer> blocks;       // small blocks
    std::vector<LargeBuffer> largeBlocks;  // large-page blocks
    qsizetype bytes = 0;
    LargeArray<quint64> rowIndex;

    void keep(LargeBuffer&& block)
    {
        if (bytes + qsizetype(block.size()) > kMaxBytes)
            return;
        bytes += qsizetype(block.size());
        (block.size() < large::kPageBytes ? blocks : largeBlocks).push_back(std::move(block));
    }
    LargeBuffer take(size_t size)
    {
        std::vector<LargeBuffer>& from = size < large::kPageBytes ? blocks : largeBlocks;
        if (from.empty() || from.back().size() != size)
            return LargeBuffer(size);
        LargeBuffer b = std::move(from.back());
        from.pop_back();
        bytes -= qsizetype(size);
        return b;
    }
};

SpareMemory& spareMemory()
{
    thread_local SpareMemory spare;
    return spare;
}

}  // namespace

RowStore::~RowStore() { recycle(); }

void RowStore::recycle()
{
    SpareMemory& spare = spareMemory();
    for (Block& b : m_blocks)
        if (b.capacity == kBlockSize || b.capacity == kLargeBlockSize)
            spare.keep(std::move(b.data));
    m_blocks.clear();
    if (m_rowStart.capacity() > spare.rowIndex.capacity()) {
        m_rowStart.clear();
        spare.rowIndex.swap(m_rowStart);
    }
    m_rowStart.clear();
}

void RowStore::releaseSpareMemory()
{
    SpareMemory& spare = spareMemory();
    spare.blocks.clear();
    spare.blocks.shrink_to_fit();
    spare.largeBlocks.clear();
    spare.largeBlocks.shrink_to_fit();
    spare.bytes = 0;
    LargeArray<quint64>().swap(spare.rowIndex);
}

RowStore::RowStore(const RowStore& other)
    : m_rowStart(other.m_rowStart), m_others(other.m_others), m_columns(other.m_columns),
      m_holdsBooleans(other.m_holdsBooleans)
{
    m_blocks.reserve(other.m_blocks.size());
    for (const Block& b : other.m_blocks) {
        Block copy;
        copy.data = LargeBuffer(size_t(b.capacity));
        std::memcpy(copy.data.get(), b.data.get(), size_t(b.size));
        copy.size = b.size;
        copy.capacity = b.capacity;
        m_blocks.push_back(std::move(copy));
    }
}

void RowStore::grow(qsizetype n)
{
    const qsizetype partial = m_blocks.empty() ? 0 : m_blocks.back().size - m_rowBegin;
    Block b;
    b.capacity = std::max(m_blocks.size() < kSmallBlocks ? kBlockSize : kLargeBlockSize, partial + n);
    SpareMemory& spare = spareMemory();
    b.data = spare.take(size_t(b.capacity));
    if (m_blocks.empty() && m_rowStart.capacity() == 0)
        m_rowStart.swap(spare.rowIndex);
    if (partial > 0) {
        Block& last = m_blocks.back();
        std::memcpy(b.data.get(), last.data.get() + m_rowBegin, size_t(partial));
        last.size = m_rowBegin;
    }
    b.size = partial;
    m_blocks.push_back(std::move(b));
    m_rowBegin = 0;
}

quint64 RowStore::rowPlace()
{
    if (m_blocks.empty())
        grow(0);
    return (quint64(m_blocks.size() - 1) << 32) | quint64(m_rowBegin);
}

const char* RowStore::rowData(int row) const
{
    const quint64 at = m_rowStart[size_t(row)];
    return m_blocks[size_t(at >> 32)].data.get() + (at & 0xffffffffu);
}

void RowStore::addBytes(Tag tag, const char* data, qsizetype size)
{
    if (size < 0x80) {  // the usual short text: its length in one byte
        char* p = reserve(2 + size);
        p[0] = char(tag);
        p[1] = char(size);
        if (size > 0)
            std::memcpy(p + 2, data, size_t(size));
        m_blocks.back().size += 2 + size;
        return;
    }
    char* p = reserve(1 + 10 + size);
    char* const start = p;
    *p++ = char(tag);
    size_t n = size_t(size);
    do {
        const unsigned char b = n & 0x7f;
        n >>= 7;
        *p++ = char(n ? b | 0x80 : b);
    } while (n);
    if (size > 0)
        std::memcpy(p, data, size_t(size));
    m_blocks.back().size += (p - start) + size;
}

void RowStore::addValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        addNull();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
        addInt(v.toInt());
        break;
    case QMetaType::LongLong:
        addLongLong(v.toLongLong());
        break;
    case QMetaType::ULongLong:
        addULongLong(v.toULongLong());
        break;
    case QMetaType::Double:
        addDouble(v.toDouble());
        break;
    case QMetaType::Bool:
        addBool(v.toBool());
        break;
    case QMetaType::QString: {
        const QByteArray utf8 = v.toString().toUtf8();
        addText(utf8.constData(), utf8.size());
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        addBlob(bytes.constData(), bytes.size());
        break;
    }
    default: {
        const quint32 index = quint32(m_others.size());
        m_others.push_back(v);
        addFixed(Other, &index, sizeof index);
        break;
    }
    }
}

// Inline: a row is walked value by value.
inline qsizetype RowStore::cellSize(const char* cell)
{
    switch (static_cast<unsigned char>(*cell)) {
    case Null:
        return 1;
    case Int32:
    case Other:
        return 5;
    case Int64:
    case UInt64:
    case Double:
        return 9;
    case Bool:
        return 2;
    case LocalDateTime:
        return 13;
    case Numeric:
        return 10 + static_cast<unsigned char>(cell[9]);
    default: {
        const unsigned char b = static_cast<unsigned char>(cell[1]);
        if (b < 0x80)  // a length below 128: one byte
            return 2 + b;
        int used = 0;
        const qsizetype n = readLength(cell + 1, &used);
        return 1 + used + n;
    }
    }
}

QVariant RowStore::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return QVariant();
    const char* p = rowData(row);
    for (int c = 0; c < column; ++c)
        p += cellSize(p);
    return valueAt(p);
}

int RowStore::typeIdAt(int row, int column) const
{
    const char* p = cellAt(row, column);
    return p ? typeIdOf(p) : int(QMetaType::UnknownType);
}

const char* RowStore::cellAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return nullptr;
    const char* p = rowData(row);
    for (int c = 0; c < column; ++c)
        p += cellSize(p);
    return p;
}

int RowStore::typeIdOf(const char* p) const
{
    switch (static_cast<unsigned char>(*p)) {
    case Int32:
        return QMetaType::Int;
    case Int64:
        return QMetaType::LongLong;
    case UInt64:
        return QMetaType::ULongLong;
    case Double:
    case Numeric:
        return QMetaType::Double;
    case Bool:
        return QMetaType::Bool;
    case Text:
        return QMetaType::QString;
    case Blob:
        return QMetaType::QByteArray;
    case Other: {
        const QVariant& v = m_others[readFixed<quint32>(p + 1)];
        return v.isNull() ? int(QMetaType::UnknownType) : v.typeId();
    }
    case LocalDateTime:
        return QMetaType::QDateTime;
    default:
        return QMetaType::UnknownType;
    }
}

QString RowStore::textOf(const char* p) const
{
    switch (static_cast<unsigned char>(*p)) {
    case Null:
        return QString();
    case Int32:
        return QString::number(readFixed<int>(p + 1));
    case Int64:
        return QString::number(readFixed<qint64>(p + 1));
    case UInt64:
        return QString::number(readFixed<quint64>(p + 1));
    case Text: {
        const QByteArrayView bytes = storedBytes(p);
        return bytes.isEmpty() ? QString(QLatin1String("")) : QString::fromUtf8(bytes);
    }
    case LocalDateTime: {
        char text[19];
        if (dateTimeBytesOf(p, text))
            return QString::fromLatin1(text, 19);
        return VariantToText(valueAt(p));
    }
    case Numeric:
        // As a double's text is written, from the digits the server wrote:
        // whoever reads the text back (a line's amount) reads money exactly.
        if (const std::optional<Decimal> exact = numericOf(p))
            return exact->toNumberText();
        return VariantToText(valueAt(p));
    default:
        return VariantToText(valueAt(p));
    }
}

bool RowStore::numericBeyondDouble(const char* cell) const
{
    if (static_cast<unsigned char>(*cell) != Numeric)
        return false;
    const char* p = cell + 10;
    const char* end = p + static_cast<unsigned char>(cell[9]);
    // The fraction's trailing zeros are no digits of the value ("12.5000").
    if (std::memchr(p, '.', size_t(end - p)))
        while (end > p && end[-1] == '0')
            --end;
    int digits = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9' || (digits == 0 && *p == '0'))
            continue;
        ++digits;
    }
    return digits > 15;
}

bool RowStore::textBytesOf(const char* p, QByteArrayView* bytes) const
{
    if (static_cast<unsigned char>(*p) != Text)
        return false;
    *bytes = storedBytes(p);
    return true;
}

// A local time far from the zone's transitions exists exactly once, so the
// QDateTime would give back the same fields.
bool RowStore::dateTimeBytesOf(const char* p, char* out) const
{
    if (static_cast<unsigned char>(*p) != LocalDateTime)
        return false;
    const qint64 day = readFixed<qint64>(p + 1);
    const qint32 ms = readFixed<qint32>(p + 9);
    return datalayer::ZoneOffsets::system().offsetOf(day, ms)
           && datalayer::writePlainDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(ms), out);
}

void RowStore::cellsOf(int row, const char** cells) const
{
    const char* p = rowData(row);
    for (int c = 0; c < m_columns; ++c) {
        cells[c] = p;
        p += cellSize(p);
    }
}

QVariant RowStore::valueAt(const char* p) const
{
    switch (static_cast<unsigned char>(*p)) {
    case Int32:
        return readFixed<int>(p + 1);
    case Int64:
        return readFixed<qint64>(p + 1);
    case UInt64:
        return readFixed<quint64>(p + 1);
    case Double:
    case Numeric:
        return readFixed<double>(p + 1);
    case Bool:
        return p[1] != 0;
    case Text:
    case Blob: {
        const QByteArrayView bytes = storedBytes(p);
        if (*p == Text)  // "" stays an empty text, not a null one
            return bytes.isEmpty() ? QString(QLatin1String("")) : variantOf(QString::fromUtf8(bytes));
        return variantOf(bytes.toByteArray());
    }
    case Other:
        return m_others[readFixed<quint32>(p + 1)];
    case LocalDateTime: {
        const qint64 day = readFixed<qint64>(p + 1);
        const qint32 ms = readFixed<qint32>(p + 9);
        const QDate date = QDate::fromJulianDay(day);
        const QTime time = QTime::fromMSecsSinceStartOfDay(ms);
        // The zone's offset at this time, found once for the whole stretch
        // between two of its transitions: asking the zone itself re-reads
        // its rules for every value, which costs a long list of dates more
        // than reading it. The QDateTime stands for the same instant with
        // the same fields.
        if (const std::optional<int> offset = datalayer::ZoneOffsets::system().offsetOf(day, ms))
            return variantOf(QDateTime(date, time, Qt::OffsetFromUTC, *offset));
        static const QTimeZone zone = QTimeZone::systemTimeZone();
        return variantOf(QDateTime(date, time, zone));
    }
    default:
        return QVariant();
    }
}

QVariantList RowStore::row(int row) const
{
    QVariantList out;
    if (row < 0 || row >= rowCount())
        return QVariantList(m_columns);
    std::vector<const char*> cells(static_cast<size_t>(m_columns));
    cellsOf(row, cells.data());
    out.reserve(m_columns);
    for (const char* cell : cells)
        out << valueAt(cell);
    return out;
}

void RowStore::appendRow(const QVariantList& values)
{
    beginRow();
    for (int c = 0; c < m_columns; ++c)
        addValue(values.value(c));
    endRow();
}

void RowStore::replaceRow(int row, const QVariantList& values)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRow();
    for (int c = 0; c < m_columns; ++c)
        addValue(values.value(c));
    m_rowStart[size_t(row)] = rowPlace();
}

void RowStore::clear()
{
    recycle();
    m_rowBegin = 0;
    m_others.clear();
    m_holdsBooleans = false;
}

void RowStore::squeeze()
{
    m_rowStart.squeeze();
    m_others.shrink_to_fit();
    // The unused end of a large last block would stay resident with the
    // list; rows added later go into a new block.
    if (!m_blocks.empty() && m_blocks.back().capacity == kLargeBlockSize) {
        Block& last = m_blocks.back();
        last.data.giveBackTail(size_t(last.size));
        last.capacity = last.size;
    }
}

namespace datalayer {

namespace {
constexpr qint64 kDayMs = 86400000;
constexpr qint64 kEpochJulianDay = 2440588;  // 1970-01-01
// No offset reaches a day, so a local time two days from every transition
// lies between the same two transitions as its instant in UTC.
constexpr qint64 kMargin = 2 * kDayMs;
}  // namespace

ZoneOffsets::ZoneOffsets(const QTimeZone& zone)
{
    if (!zone.isValid())
        return;
    const QDateTime from(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(2200, 1, 1), QTime(0, 0), Qt::UTC);
    m_offsets.push_back(zone.offsetFromUtc(from));
    for (const QTimeZone::OffsetData& t : zone.transitions(from, to)) {
        if (!t.atUtc.isValid())
            continue;
        m_at.push_back(t.atUtc.toMSecsSinceEpoch());
        m_offsets.push_back(t.offsetFromUtc);
    }
    m_from = from.toMSecsSinceEpoch() + kMargin;
    m_to = to.toMSecsSinceEpoch() - kMargin;
    // The zone's table of transitions may end (tz files list them up to
    // 2037) where a rule for summer time goes on: past its last transition
    // the table holds only if the offset stays as it is.
    if (!m_at.empty()) {
        const QDateTime last = QDateTime::fromMSecsSinceEpoch(m_at.back(), Qt::UTC);
        for (int month = 1; month <= 24; ++month)
            if (zone.offsetFromUtc(last.addDays(30 * month)) != m_offsets.back()) {
                m_to = std::min(m_to, m_at.back());
                break;
            }
    }
    m_valid = true;
}

std::optional<int> ZoneOffsets::offsetOf(qint64 julianDay, int msecs) const
{
    if (!m_valid)
        return std::nullopt;
    const qint64 local = (julianDay - kEpochJulianDay) * kDayMs + msecs;
    if (local < m_from || local >= m_to)
        return std::nullopt;
    const size_t next = size_t(std::upper_bound(m_at.begin(), m_at.end(), local) - m_at.begin());
    if ((next < m_at.size() && m_at[next] - local < kMargin) || (next > 0 && local - m_at[next - 1] < kMargin))
        return std::nullopt;
    return m_offsets[next];
}

const ZoneOffsets& ZoneOffsets::system()
{
    static const ZoneOffsets offsets(QTimeZone::systemTimeZone());
    return offsets;
}

}  // namespace datalayer
