#pragma once
// The rows of a recordset, packed: every row one run of bytes in blocks of
// a fixed size (never moved once written, so a growing store copies
// nothing), each value a type byte and its payload (texts as UTF-8, numbers
// as they are). A list of 100,000 rows is then a few allocations instead of a
// million, reads as fast as the engine hands the values over, and holds
// little more than the values themselves.
//
// Values come back as the QVariant they went in as: an int stays an int, a
// qlonglong a qlonglong, a text a QString; any other kind of value is kept
// as its QVariant beside the buffer. An engine's exact decimal (PostgreSQL's
// NUMERIC) is kept as the server wrote it beside its nearest double: it
// reads as that double everywhere, and exactly through numericOf.

#include "platform/data/LargeAllocation.h"
#include "platform/text/Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstring>
#include <memory>
#include <vector>

class RowStore {
public:
    RowStore() = default;
    RowStore(const RowStore& other);
    RowStore& operator=(const RowStore&) = delete;
    ~RowStore();

    int rowCount() const { return int(m_rowStart.size()); }
    int columnCount() const { return m_columns; }
    void setColumnCount(int columns) { m_columns = columns; }

    // The value of a cell; an invalid QVariant for NULL and out of range.
    QVariant value(int row, int column) const;
    QVariantList row(int row) const;
    // The QMetaType id of a cell's value without making the value;
    // QMetaType::UnknownType for NULL and out of range.
    int typeIdAt(int row, int column) const;

    // Where each value of a row starts (columnCount() of them into cells),
    // found in one pass, and the value found there: a reader of a whole row
    // walks its bytes once instead of once a value. The places stay valid
    // while the store lives and the row is not replaced.
    void cellsOf(int row, const char** cells) const;
    QVariant valueAt(const char* cell) const;
    // Where a cell's value starts; nullptr out of range.
    const char* cellAt(int row, int column) const;
    // The QMetaType id of the value found there, as typeIdAt.
    int typeIdOf(const char* cell) const;
    // VariantToText of the value found there, written without making the
    // value where that is the same text and cheaper (whole numbers, texts,
    // timestamps away from the zone's transitions).
    QString textOf(const char* cell) const;
    // The UTF-8 bytes of a text found there as they are stored (textOf
    // decodes them); false for a value that is not a text.
    bool textBytesOf(const char* cell, QByteArrayView* bytes) const;
    // The 19 bytes of textOf of a timestamp found there, written into out
    // without making a QString; false where textOf would go the long way
    // (near a transition of the zone, a year outside 1..9999) or for a value
    // that is not a timestamp.
    bool dateTimeBytesOf(const char* cell, char* out) const;
    // Numbers found there, read straight: the cell's type (typeIdOf) says
    // which one applies (Int and LongLong, ULongLong, Double).
    qint64 wholeNumberOf(const char* cell) const
    {
        return static_cast<unsigned char>(*cell) == Int32 ? qint64(readFixed<qint32>(cell + 1))
                                                           : readFixed<qint64>(cell + 1);
    }
    quint64 unsignedNumberOf(const char* cell) const { return readFixed<quint64>(cell + 1); }
    double doubleOf(const char* cell) const { return readFixed<double>(cell + 1); }
    // The exact decimal of a NUMERIC found there, as the server wrote it
    // (cents a double does not hold kept); none for any other value.
    std::optional<Decimal> numericOf(const char* cell) const
    {
        if (static_cast<unsigned char>(*cell) != Numeric)
            return std::nullopt;
        return Decimal::fromLatin1(QLatin1StringView(cell + 10, static_cast<unsigned char>(cell[9])));
    }
    // Whether a NUMERIC found there has more than fifteen significant
    // digits, which its double may not hold as written (the cents of an
    // amount from 1e11 on); false for any other value. Found from the text
    // without making the decimal. The report takes such a one as its text and
    // the rest as their double, whose fifteen digits are the same figure:
    // its forms of a number (the shortest text, a workbook's number cell)
    // follow the value's type.
    bool numericBeyondDouble(const char* cell) const;
    // Whether any value ever added is a boolean: a reader looking for one
    // need not walk a store that never held one.
    bool holdsBooleans() const { return m_holdsBooleans; }

    void appendRow(const QVariantList& values);
    // The row's values replaced (the old bytes stay unused in the buffer).
    void replaceRow(int row, const QVariantList& values);
    void clear();

    // Building a row value by value, as a reader steps through a result:
    // beginRow, one add... per column, endRow. The values go straight into
    // the last block.
    void beginRow() { m_rowBegin = m_blocks.empty() ? 0 : m_blocks.back().size; }
    void addNull() { *reserve(1) = char(Null); ++m_blocks.back().size; }
    void addInt(int v) { addFixed(Int32, &v, sizeof v); }
    void addLongLong(qint64 v) { addFixed(Int64, &v, sizeof v); }
    void addULongLong(quint64 v) { addFixed(UInt64, &v, sizeof v); }
    void addDouble(double v) { addFixed(Double, &v, sizeof v); }
    // An exact decimal in the text the engine wrote ("12.5000"), with its
    // nearest double, which every reader but numericOf takes. A text of 128
    // bytes or more (no money column's) keeps its double only.
    void addNumeric(double v, const char* text, qsizetype size)
    {
        if (size >= 0x80) {
            addDouble(v);
            return;
        }
        char* p = reserve(10 + size);
        p[0] = char(Numeric);
        std::memcpy(p + 1, &v, sizeof v);
        p[9] = char(size);
        std::memcpy(p + 10, text, size_t(size));
        m_blocks.back().size += 10 + size;
    }
    void addBool(bool v)
    {
        char* p = reserve(2);
        p[0] = char(Bool);
        p[1] = char(v ? 1 : 0);
        m_blocks.back().size += 2;
        m_holdsBooleans = true;
    }
    // A valid date and time of the system's time zone, kept as its day and
    // milliseconds: the QDateTime (which costs a look-up in the zone's rules
    // and an allocation) is made only when the value is read, for the
    // instant these fields stand for in the system's zone.
    void addLocalDateTime(const QDate& date, const QTime& time)
    {
        char* p = reserve(13);
        p[0] = char(LocalDateTime);
        const qint64 day = date.toJulianDay();
        const qint32 ms = time.msecsSinceStartOfDay();
        std::memcpy(p + 1, &day, sizeof day);
        std::memcpy(p + 9, &ms, sizeof ms);
        m_blocks.back().size += 13;
    }
    void addText(const char* utf8, qsizetype size) { addBytes(Text, utf8, size); }
    void addBlob(const char* data, qsizetype size) { addBytes(Blob, data, size); }
    void addValue(const QVariant& value);
    void endRow() { m_rowStart.push_back(rowPlace()); }
    // Room in the row index for that many rows, when the reader knows.
    void reserveRows(int rows) { m_rowStart.reserve(size_t(rows)); }
    // Gives back what the row index reserved beyond the rows read.
    void squeeze();

    // A store that goes away leaves its blocks and row index to the next
    // store of its thread (up to a few lists' worth), so that opening a
    // list again writes into memory that is already there rather than
    // faulting in fresh pages. This frees what is kept.
    static void releaseSpareMemory();

private:
    // A number of the store's own bytes at p.
    template <typename T>
    static T readFixed(const char* p)
    {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    enum Tag : unsigned char { Null, Int32, Int64, UInt64, Double, Bool, Text, Blob, Other, LocalDateTime, Numeric };
    void addFixed(Tag tag, const void* data, size_t size)
    {
        char* p = reserve(qsizetype(1 + size));
        p[0] = char(tag);
        std::memcpy(p + 1, data, size);
        m_blocks.back().size += qsizetype(1 + size);
    }
    void addBytes(Tag tag, const char* data, qsizetype size);
    // Room for n more bytes of the row being built; where they go.
    char* reserve(qsizetype n)
    {
        if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().size < n)
            grow(n);
        return m_blocks.back().data.get() + m_blocks.back().size;
    }
    // A new last block, with the row built so far moved into it.
    void grow(qsizetype n);
    void recycle();
    // The position of the row being built.
    quint64 rowPlace();
    const char* rowData(int row) const;
    static qsizetype cellSize(const char* cell);

    // A list's first blocks are small, so that a short result holds
    // little; once it has outgrown them, each block is a large page.
    static constexpr qsizetype kBlockSize = 64 * 1024;
    static constexpr qsizetype kLargeBlockSize = qsizetype(large::kPageBytes);
    static constexpr size_t kSmallBlocks = 4;
    struct Block {
        LargeBuffer data;
        qsizetype size = 0;
        qsizetype capacity = 0;
    };
    std::vector<Block> m_blocks;
    qsizetype m_rowBegin = 0;         // where the row being built starts in the last block
    LargeArray<quint64> m_rowStart;  // block index << 32 | offset
    std::vector<QVariant> m_others;
    int m_columns = 0;
    bool m_holdsBooleans = false;
};
