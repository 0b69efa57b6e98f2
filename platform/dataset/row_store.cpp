#include "platform/dataset/row_store.h"

#include "platform/jet/connection.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tnk::dataset {

namespace {

constexpr size_t kTextBlock = 64 * 1024;

} // namespace

void TRowStore::Reset(int columns)
{
    *this = TRowStore(); // gives the memory back, not just the rows
    m_columns = columns > 0 ? columns : 0;
    m_recentTexts.resize(size_t(m_columns) * kRecentTexts);
}

void TRowStore::Reserve(int rows)
{
    // Rows a seek placed count in the size without cells yet, so the size alone says nothing of the
    // room the cells need; reserve() keeps what is already there.
    if (rows <= 0)
        return;
    m_rowCells.reserve(size_t(rows));
    const size_t cells = size_t(rows) * size_t(m_columns);
    m_kinds.reserve(cells);
    m_bits.reserve(cells);
}

std::uint32_t TRowStore::NewCells()
{
    const size_t first = m_kinds.size();
    if (first + size_t(m_columns) >= kUnread)
        throw std::length_error("too many values for one data set");
    m_kinds.resize(first + size_t(m_columns), Null);
    m_bits.resize(first + size_t(m_columns), 0);
    return std::uint32_t(first);
}

size_t TRowStore::CellsOf(int row)
{
    std::uint32_t &first = m_rowCells[size_t(row)];
    if (first == kUnread)
        first = NewCells();
    return first;
}

std::uint32_t TRowStore::TextIndex(QByteArrayView utf8, const QString *text, QByteArrayView *keptBytes)
{
    if (const auto it = m_textIndex.constFind(utf8); it != m_textIndex.constEnd()) {
        if (keptBytes)
            *keptBytes = it.key();
        return *it;
    }
    // The bytes are kept where they stay: the index looks texts up by them.
    const size_t size = size_t(utf8.size());
    char *kept = nullptr;
    if (size > kTextBlock / 4) {
        m_textBytes.push_back(std::make_unique<char[]>(size));
        kept = m_textBytes.back().get();
    } else {
        if (!m_block || m_blockFree < size) {
            m_textBytes.push_back(std::make_unique<char[]>(kTextBlock));
            m_block = m_textBytes.back().get();
            m_blockFree = kTextBlock;
        }
        kept = m_block + (kTextBlock - m_blockFree);
        m_blockFree -= size;
    }
    if (size > 0)
        std::memcpy(kept, utf8.data(), size);
    const auto index = std::uint32_t(m_texts.size());
    m_texts.push_back(text ? *text : QString::fromUtf8(utf8));
    m_textIndex.insert(QByteArrayView(kept, qsizetype(size)), index);
    if (keptBytes)
        *keptBytes = QByteArrayView(kept, qsizetype(size));
    return index;
}

void TRowStore::PutText(size_t cell, int column, const char *utf8, qsizetype size)
{
    const QByteArrayView bytes(utf8, size);
    // A few bytes pick the column's slot; a band, mode or report that comes again finds its text there
    // without the look-up.
    const unsigned char first = size > 0 ? static_cast<unsigned char>(utf8[0]) : 0;
    const unsigned char last = size > 0 ? static_cast<unsigned char>(utf8[size - 1]) : 0;
    const size_t slot = (size_t(size) * 7 + first * 3 + last) % kRecentTexts;
    RecentText &recent = m_recentTexts[size_t(column) * kRecentTexts + slot];
    if (!recent.Valid || recent.Bytes != bytes) {
        // Compared next time with the kept bytes: the engine's are gone by then.
        recent.Index = TextIndex(bytes, nullptr, &recent.Bytes);
        recent.Valid = true;
    }
    m_kinds[cell] = Text;
    m_bits[cell] = recent.Index;
}

void TRowStore::Put(size_t cell, const QVariant &value)
{
    std::uint8_t kind = Other;
    std::uint64_t bits = 0;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        kind = Null;
        break;
    case QMetaType::LongLong:
        kind = Integer;
        bits = std::uint64_t(value.toLongLong());
        break;
    case QMetaType::Double: {
        kind = Real;
        const double d = value.toDouble();
        std::memcpy(&bits, &d, sizeof bits);
        break;
    }
    case QMetaType::QString: {
        const QString text = value.toString();
        if (text.isNull())
            break; // kept as it is: a null text is not the empty one
        kind = Text;
        bits = TextIndex(text.toUtf8(), &text);
        break;
    }
    default:
        break;
    }
    if (kind == Other) {
        bits = m_others.size();
        m_others.push_back(value);
    }
    m_kinds[cell] = kind;
    m_bits[cell] = bits;
}

void TRowStore::RowInserted(int at)
{
    // The new row is read: the rows before the mark stay read, shifted or not.
    if (at <= m_firstUnread)
        ++m_firstUnread;
}

void TRowStore::Insert(int at, const QVariantList &row)
{
    at = std::clamp(at, 0, m_size);
    const std::uint32_t first = NewCells();
    m_rowCells.insert(m_rowCells.begin() + at, first);
    ++m_size;
    RowInserted(at);
    Set(at, row);
}

void TRowStore::Set(int row, const QVariantList &values)
{
    if (row < 0 || row >= m_size)
        return;
    const size_t first = CellsOf(row);
    for (int c = 0; c < m_columns; ++c)
        Put(first + size_t(c), c < values.size() ? values[c] : QVariant());
}

void TRowStore::AppendFrom(const jet::Query &query)
{
    m_rowCells.push_back(NewCells());
    ++m_size;
    RowInserted(m_size - 1);
    SetFrom(m_size - 1, query);
}

void TRowStore::SetFrom(int row, const jet::Query &query)
{
    if (row < 0 || row >= m_size)
        return;
    const size_t first = CellsOf(row);
    const int columns = std::min(m_columns, query.columnCount());
    for (int c = 0; c < m_columns; ++c) {
        const size_t cell = first + size_t(c);
        if (c >= columns) {
            m_kinds[cell] = Null;
            m_bits[cell] = 0;
            continue;
        }
        switch (query.rawKind(c)) {
        case jet::Query::RawKind::Integer:
            m_kinds[cell] = Integer;
            m_bits[cell] = std::uint64_t(query.rawInteger(c));
            break;
        case jet::Query::RawKind::Real: {
            const double d = query.rawReal(c);
            m_kinds[cell] = Real;
            std::memcpy(&m_bits[cell], &d, sizeof d);
            break;
        }
        case jet::Query::RawKind::Text: {
            const QByteArrayView bytes = query.rawBytes(c);
            PutText(cell, c, bytes.data(), bytes.size());
            break;
        }
        case jet::Query::RawKind::Blob:
            Put(cell, QVariant(query.rawBytes(c).toByteArray()));
            break;
        default:
            m_kinds[cell] = Null;
            m_bits[cell] = 0;
            break;
        }
    }
}

void TRowStore::Erase(int row)
{
    if (row < 0 || row >= m_size)
        return;
    m_rowCells.erase(m_rowCells.begin() + row);
    --m_size;
    if (row < m_firstUnread)
        --m_firstUnread;
}

void TRowStore::AppendUnread(int count)
{
    if (count <= 0)
        return;
    m_rowCells.resize(m_rowCells.size() + size_t(count), kUnread);
    m_size += count;
}

bool TRowStore::IsRead(int row) const
{
    return row >= 0 && row < m_size && m_rowCells[size_t(row)] != kUnread;
}

int TRowStore::FirstUnread(int from) const
{
    while (m_firstUnread < m_size && m_rowCells[size_t(m_firstUnread)] != kUnread)
        ++m_firstUnread;
    for (int r = std::max(from, m_firstUnread); r < m_size; ++r)
        if (m_rowCells[size_t(r)] == kUnread)
            return r;
    return -1;
}

QVariant TRowStore::Value(int row, int column) const
{
    if (row < 0 || row >= m_size || column < 0 || column >= m_columns)
        return {};
    const std::uint32_t first = m_rowCells[size_t(row)];
    if (first == kUnread)
        return {};
    const size_t cell = size_t(first) + size_t(column);
    const std::uint64_t bits = m_bits[cell];
    switch (m_kinds[cell]) {
    case Integer:
        return QVariant(qlonglong(bits));
    case Real: {
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return QVariant(d);
    }
    case Text:
        return QVariant(m_texts[size_t(bits)]);
    case Other:
        return m_others[size_t(bits)];
    default:
        return {};
    }
}

QVariantList TRowStore::Row(int row) const
{
    QVariantList values;
    if (row < 0 || row >= m_size)
        return values;
    values.reserve(m_columns);
    for (int c = 0; c < m_columns; ++c)
        values << Value(row, c);
    return values;
}

} // namespace tnk::dataset
