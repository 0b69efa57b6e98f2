#include "platform/dataset/row_store.h"

#include "platform/jet/connection.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tnk::dataset {

namespace {

constexpr size_t kTextBlock = 64 * 1024;
// Texts a column sends to the index before it is decided whether they repeat, and the share of new
// ones (in thousandths) past which they are kept as they come. Calls drawn from a log's tens of
// thousands of stations still repeat often enough within the first ones to stay below it.
constexpr std::uint32_t kInternSample = 2048;
constexpr std::uint32_t kNewPerMille = 985;

template <typename T> void GrowTo(std::vector<T> &cells, size_t size, size_t room, T fill)
{
    // In blocks: the room a load asked for, else twice what there is.
    if (cells.capacity() < size)
        cells.reserve(std::max({room, size, cells.capacity() * 2}));
    cells.resize(size, fill);
}

} // namespace

void TRowStore::Reset(int columns)
{
    *this = TRowStore(); // gives the memory back, not just the rows
    m_columns = columns > 0 ? columns : 0;
    m_cells.resize(size_t(m_columns));
    m_recentTexts.resize(size_t(m_columns) * kRecentTexts);
}

void TRowStore::Reserve(int rows)
{
    // Rows a seek placed count in the size without slots yet, so the size alone says nothing of the
    // room the cells need; reserve() keeps what is already there. A column null so far makes its room
    // when its first value comes.
    if (rows <= 0)
        return;
    m_reserve = std::max(m_reserve, rows);
    m_rowSlots.reserve(size_t(rows));
    for (Column &column : m_cells) {
        if (column.Size == 0)
            continue;
        if (column.IsWide)
            column.Wide.reserve(size_t(rows));
        else
            column.Narrow.reserve(size_t(rows));
        if (column.Mixed)
            column.Kinds.reserve(size_t(rows));
    }
}

std::uint32_t TRowStore::NewSlot()
{
    if (m_slots == kUnread)
        throw std::length_error("too many rows for one data set");
    return m_slots++;
}

std::uint32_t TRowStore::SlotOf(int row)
{
    std::uint32_t &slot = m_rowSlots[size_t(row)];
    if (slot == kUnread)
        slot = NewSlot();
    return slot;
}

void TRowStore::Mix(Column &col)
{
    col.Kinds.reserve(std::max(size_t(m_reserve), size_t(col.Size)));
    col.Kinds.assign(col.Size, col.Uniform);
    col.Mixed = true;
}

void TRowStore::PutCell(int column, std::uint32_t slot, Kind kind, std::uint64_t bits)
{
    Column &col = m_cells[size_t(column)];
    const bool fits =
        kind == Integer ? qint64(std::int32_t(bits)) == qint64(bits) : kind != Real && bits <= 0xFFFFFFFFu;
    if (slot == col.Size && kind == col.Uniform && !col.Mixed && slot > 0) {
        // The next row of a column of one kind, as a load appends it.
        if (col.IsWide) {
            col.Wide.push_back(bits);
            ++col.Size;
            return;
        }
        if (fits) {
            col.Narrow.push_back(std::uint32_t(bits));
            ++col.Size;
            return;
        }
    }
    if (slot >= col.Size) {
        if (kind == Null)
            return;
        if (col.Size == 0 && slot == 0 && !col.Mixed)
            col.Uniform = kind;
        else if (!col.Mixed && (slot > col.Size || kind != col.Uniform))
            Mix(col);
        col.Size = slot + 1;
        if (col.IsWide)
            GrowTo(col.Wide, col.Size, size_t(m_reserve), std::uint64_t(0));
        else
            GrowTo(col.Narrow, col.Size, size_t(m_reserve), std::uint32_t(0));
        if (col.Mixed)
            GrowTo(col.Kinds, col.Size, size_t(m_reserve), std::uint8_t(Null));
    } else if (!col.Mixed && kind != col.Uniform) {
        Mix(col);
    }
    if (!col.IsWide && !fits) {
        col.Wide.reserve(std::max(size_t(m_reserve), col.Narrow.size()));
        col.Wide.resize(col.Narrow.size());
        for (std::uint32_t s = 0; s < std::uint32_t(col.Narrow.size()); ++s)
            col.Wide[s] = col.KindAt(s) == Integer ? std::uint64_t(col.IntegerAt(s)) : col.Narrow[s];
        col.Narrow = {};
        col.IsWide = true;
    }
    if (col.IsWide)
        col.Wide[slot] = bits;
    else
        col.Narrow[slot] = std::uint32_t(bits);
    if (col.Mixed)
        col.Kinds[slot] = kind;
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

void TRowStore::PutText(int column, std::uint32_t slot, QByteArrayView bytes)
{
    Column &col = m_cells[size_t(column)];
    if (!col.Interned) {
        PutCell(column, slot, Text, m_texts.size());
        m_texts.push_back(QString::fromUtf8(bytes));
        return;
    }
    // A few bytes pick the column's slot; a band, mode or report that comes again finds its text there
    // without the look-up.
    const qsizetype size = bytes.size();
    const unsigned char first = size > 0 ? static_cast<unsigned char>(bytes[0]) : 0;
    const unsigned char last = size > 0 ? static_cast<unsigned char>(bytes[size - 1]) : 0;
    const size_t pick = (size_t(size) * 7 + first * 3 + last) % kRecentTexts;
    RecentText &recent = m_recentTexts[size_t(column) * kRecentTexts + pick];
    if (!recent.Valid || recent.Bytes != bytes) {
        // Compared next time with the kept bytes: the engine's are gone by then.
        const size_t known = m_texts.size();
        recent.Index = TextIndex(bytes, nullptr, &recent.Bytes);
        recent.Valid = true;
        ++col.TextsPut;
        col.TextsNew += m_texts.size() > known ? 1 : 0;
        if (col.TextsPut == kInternSample && col.TextsNew * 1000 >= kNewPerMille * kInternSample)
            col.Interned = false;
    }
    PutCell(column, slot, Text, recent.Index);
}

void TRowStore::Put(int column, std::uint32_t slot, const QVariant &value)
{
    Kind kind = Other;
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
    PutCell(column, slot, kind, bits);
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
    m_rowSlots.insert(m_rowSlots.begin() + at, NewSlot());
    ++m_size;
    RowInserted(at);
    Set(at, row);
}

void TRowStore::Set(int row, const QVariantList &values)
{
    if (row < 0 || row >= m_size)
        return;
    const std::uint32_t slot = SlotOf(row);
    for (int c = 0; c < m_columns; ++c)
        Put(c, slot, c < values.size() ? values[c] : QVariant());
}

void TRowStore::AppendFrom(const jet::Query &query)
{
    m_rowSlots.push_back(NewSlot());
    ++m_size;
    RowInserted(m_size - 1);
    SetFrom(m_size - 1, query);
}

void TRowStore::SetFrom(int row, const jet::Query &query)
{
    if (row < 0 || row >= m_size)
        return;
    const std::uint32_t slot = SlotOf(row);
    const int columns = std::min(m_columns, query.columnCount());
    for (int c = 0; c < columns; ++c) {
        const jet::Query::RawCell cell = query.rawCell(c);
        switch (cell.kind) {
        case jet::Query::RawKind::Integer:
            PutCell(c, slot, Integer, std::uint64_t(cell.integer));
            break;
        case jet::Query::RawKind::Real: {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &cell.real, sizeof bits);
            PutCell(c, slot, Real, bits);
            break;
        }
        case jet::Query::RawKind::Text:
            PutText(c, slot, cell.bytes);
            break;
        case jet::Query::RawKind::Blob:
            Put(c, slot, QVariant(cell.bytes.toByteArray()));
            break;
        default:
            PutCell(c, slot, Null, 0);
            break;
        }
    }
    for (int c = columns; c < m_columns; ++c)
        PutCell(c, slot, Null, 0);
}

void TRowStore::Erase(int row)
{
    if (row < 0 || row >= m_size)
        return;
    m_rowSlots.erase(m_rowSlots.begin() + row);
    --m_size;
    if (row < m_firstUnread)
        --m_firstUnread;
}

void TRowStore::AppendUnread(int count)
{
    if (count <= 0)
        return;
    m_rowSlots.resize(m_rowSlots.size() + size_t(count), kUnread);
    m_size += count;
}

bool TRowStore::IsRead(int row) const
{
    return row >= 0 && row < m_size && m_rowSlots[size_t(row)] != kUnread;
}

int TRowStore::FirstUnread(int from) const
{
    while (m_firstUnread < m_size && m_rowSlots[size_t(m_firstUnread)] != kUnread)
        ++m_firstUnread;
    for (int r = std::max(from, m_firstUnread); r < m_size; ++r)
        if (m_rowSlots[size_t(r)] == kUnread)
            return r;
    return -1;
}

QVariant TRowStore::Value(int row, int column) const
{
    if (row < 0 || row >= m_size || column < 0 || column >= m_columns)
        return {};
    const std::uint32_t slot = m_rowSlots[size_t(row)];
    const Column &col = m_cells[size_t(column)];
    if (slot >= col.Size) // also a row not read
        return {};
    const std::uint64_t bits = col.BitsAt(slot);
    switch (col.KindAt(slot)) {
    case Integer:
        return QVariant(qlonglong(col.IntegerAt(slot)));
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

TRowStore::CellKey TRowStore::KeyOf(int row, int column) const
{
    if (row < 0 || row >= m_size || column < 0 || column >= m_columns)
        return {};
    const std::uint32_t slot = m_rowSlots[size_t(row)];
    const Column &col = m_cells[size_t(column)];
    if (slot >= col.Size) // also a row not read
        return {};
    switch (col.KindAt(slot)) {
    case Integer:
        return {CellKey::Integer, std::uint64_t(col.IntegerAt(slot))};
    case Real:
        return {CellKey::Real, col.BitsAt(slot)};
    case Text:
        return {CellKey::Text, col.BitsAt(slot)};
    case Other:
        return {CellKey::Other, col.BitsAt(slot)};
    default:
        return {};
    }
}

int TRowStore::FindInteger(int column, qint64 value, int from) const
{
    if (column < 0 || column >= m_columns)
        return -1;
    const Column &col = m_cells[size_t(column)];
    if (!col.Mixed && col.Uniform != Integer && col.Uniform != Other)
        return -1;
    for (int r = std::max(from, 0); r < m_size; ++r) {
        const std::uint32_t slot = m_rowSlots[size_t(r)];
        if (slot >= col.Size) // also a row not read
            continue;
        const std::uint8_t kind = col.KindAt(slot);
        if (kind == Integer && col.IntegerAt(slot) == value)
            return r;
        // A number put as an int (a row an owner appended) counts as the same key.
        if (kind == Other) {
            const QVariant &held = m_others[size_t(col.BitsAt(slot))];
            const int type = held.typeId();
            if ((type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong ||
                 type == QMetaType::ULongLong) &&
                held.toLongLong() == value)
                return r;
        }
    }
    return -1;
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
