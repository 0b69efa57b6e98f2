#pragma once

// The rows a data set has read, kept compactly: every value in eight bytes and a kind byte, each text
// kept once and shared by all the cells that hold it (calls, bands, modes and QTH names repeat across a
// log's rows). A row may be known by its place without having been read yet.
//
// Values come back as they were put: qlonglong, double and QString as such, a null QVariant as null,
// anything else (a null QString, an int, a bool, a byte array) as the QVariant it was.

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <vector>

namespace tnk::dataset {

class TRowStore {
public:
    // Drops every row and sets the number of values per row.
    void Reset(int columns);
    int Size() const { return m_size; }
    int Columns() const { return m_columns; }

    void Append(const QVariantList &row) { Insert(m_size, row); }
    void Insert(int at, const QVariantList &row);
    void Set(int row, const QVariantList &values);
    void Erase(int row);
    // Places for rows not read yet, at the end.
    void AppendUnread(int count);
    bool IsRead(int row) const;

    // Null for a row not read and for a column out of range.
    QVariant Value(int row, int column) const;
    QVariantList Row(int row) const;

private:
    enum Kind : std::uint8_t { Unread, Null, Integer, Real, Text, Other };
    void Put(size_t cell, const QVariant &value);

    int m_columns = 0;
    int m_size = 0;
    std::vector<std::uint8_t> m_kinds;
    std::vector<std::uint64_t> m_bits; // the integer, the double's bits, or the index of the text/other
    std::vector<QString> m_texts;
    QHash<QString, std::uint32_t> m_textIndex;
    std::vector<QVariant> m_others;
};

} // namespace tnk::dataset
