#include "platform/dataset/row_store.h"

#include <algorithm>
#include <cstring>

namespace tnk::dataset {

void TRowStore::Reset(int columns)
{
    m_columns = columns > 0 ? columns : 0;
    m_size = 0;
    m_kinds.clear();
    m_bits.clear();
    m_texts.clear();
    m_textIndex.clear();
    m_others.clear();
    m_kinds.shrink_to_fit();
    m_bits.shrink_to_fit();
    m_texts.shrink_to_fit();
    m_others.shrink_to_fit();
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
        auto it = m_textIndex.constFind(text);
        if (it == m_textIndex.constEnd()) {
            it = m_textIndex.insert(text, std::uint32_t(m_texts.size()));
            m_texts.push_back(text);
        }
        bits = *it;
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

void TRowStore::Insert(int at, const QVariantList &row)
{
    at = std::clamp(at, 0, m_size);
    const size_t first = size_t(at) * size_t(m_columns);
    m_kinds.insert(m_kinds.begin() + std::ptrdiff_t(first), size_t(m_columns), Null);
    m_bits.insert(m_bits.begin() + std::ptrdiff_t(first), size_t(m_columns), 0);
    ++m_size;
    Set(at, row);
}

void TRowStore::Set(int row, const QVariantList &values)
{
    if (row < 0 || row >= m_size)
        return;
    const size_t first = size_t(row) * size_t(m_columns);
    for (int c = 0; c < m_columns; ++c)
        Put(first + size_t(c), c < values.size() ? values[c] : QVariant());
}

void TRowStore::Erase(int row)
{
    if (row < 0 || row >= m_size)
        return;
    const auto first = std::ptrdiff_t(size_t(row) * size_t(m_columns));
    m_kinds.erase(m_kinds.begin() + first, m_kinds.begin() + first + m_columns);
    m_bits.erase(m_bits.begin() + first, m_bits.begin() + first + m_columns);
    --m_size;
}

void TRowStore::AppendUnread(int count)
{
    if (count <= 0)
        return;
    m_kinds.resize(m_kinds.size() + size_t(count) * size_t(m_columns), Unread);
    m_bits.resize(m_bits.size() + size_t(count) * size_t(m_columns), 0);
    m_size += count;
}

bool TRowStore::IsRead(int row) const
{
    return row >= 0 && row < m_size && (m_columns == 0 || m_kinds[size_t(row) * size_t(m_columns)] != Unread);
}

QVariant TRowStore::Value(int row, int column) const
{
    if (row < 0 || row >= m_size || column < 0 || column >= m_columns)
        return {};
    const size_t cell = size_t(row) * size_t(m_columns) + size_t(column);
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
