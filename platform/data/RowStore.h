#pragma once
// The rows of a recordset, packed: every row one run of bytes in one
// buffer, each value a type byte and its payload (texts as UTF-8, numbers as
// they are). A list of 100,000 rows is then a few allocations instead of a
// million, reads as fast as the engine hands the values over, and holds
// little more than the values themselves.
//
// Values come back as the QVariant they went in as: an int stays an int, a
// qlonglong a qlonglong, a text a QString; any other kind of value is kept
// as its QVariant beside the buffer.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <vector>

class RowStore {
public:
    int rowCount() const { return int(m_rowStart.size()); }
    int columnCount() const { return m_columns; }
    void setColumnCount(int columns) { m_columns = columns; }
    void reserve(int rows, qsizetype bytes);

    // The value of a cell; an invalid QVariant for NULL and out of range.
    QVariant value(int row, int column) const;
    QVariantList row(int row) const;

    void appendRow(const QVariantList& values);
    // The row's values replaced (the old bytes stay unused in the buffer).
    void replaceRow(int row, const QVariantList& values);
    void clear();

    // Building a row value by value, as a reader steps through a result:
    // beginRow, one add... per column, endRow.
    void beginRow() { m_rowStart.push_back(qsizetype(m_bytes.size())); }
    void addNull() { m_bytes.push_back(char(Null)); }
    void addInt(int v) { addFixed(Int32, &v, sizeof v); }
    void addLongLong(qint64 v) { addFixed(Int64, &v, sizeof v); }
    void addDouble(double v) { addFixed(Double, &v, sizeof v); }
    void addBool(bool v) { m_bytes.push_back(char(Bool)); m_bytes.push_back(char(v ? 1 : 0)); }
    void addText(const char* utf8, qsizetype size) { addBytes(Text, utf8, size); }
    void addBlob(const char* data, qsizetype size) { addBytes(Blob, data, size); }
    void addValue(const QVariant& value);
    void endRow() {}

    // Bytes held (buffer, row index and the values kept as QVariant).
    qsizetype memoryUsed() const;

private:
    enum Tag : unsigned char { Null, Int32, Int64, Double, Bool, Text, Blob, Other };
    void addFixed(Tag tag, const void* data, size_t size)
    {
        m_bytes.push_back(char(tag));
        const char* p = static_cast<const char*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
    }
    void addBytes(Tag tag, const char* data, qsizetype size);
    // The offset of a cell's type byte.
    qsizetype cellOffset(int row, int column) const;
    static qsizetype cellSize(const char* cell);

    std::vector<char> m_bytes;
    std::vector<qsizetype> m_rowStart;
    std::vector<QVariant> m_others;
    int m_columns = 0;
};
