#include "platform/dataset/row_store.h"

#include "platform/jet/connection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace tnk::dataset {

namespace {

constexpr size_t kTextBlock = 64 * 1024;
// Texts a column sends to the index before it is decided whether sharing them saves memory: a shared
// text takes its bytes, its view and its place in the index once, a text kept as it comes its bytes, a
// byte of its length and a wider cell each time. Bands, modes and towns repeat enough to be shared;
// calls of a log, of which each new QSO brings new ones, do not, and are not looked up either.
constexpr std::uint32_t kInternSample = 2048;
constexpr std::uint64_t kSharedTextBytes = 24;
constexpr std::uint64_t kPlainTextBytes = 4;
// A column's texts kept as they come: in blocks of their own, each after a byte of its length; a longer
// one goes with the shared texts' bytes.
constexpr std::uint32_t kPlainBlock = 64 * 1024;
constexpr qsizetype kPlainLongest = 255;

constexpr double kMsPerDay = 86400000.0;

// A real as the whole number of milliseconds of a day it is exactly (a time of day as the engine keeps
// it, minutes or seconds over a day); false when its bits are needed.
bool MillisecondsOf(double d, qint64 &number)
{
    if (!(d >= -1.0e6 && d <= 1.0e6) || (d == 0 && std::signbit(d)))
        return false;
    const double ms = std::nearbyint(d * kMsPerDay);
    if (double(qint64(ms)) / kMsPerDay != d)
        return false;
    number = qint64(ms);
    return true;
}

// The number a cell of the kind keeps while narrow: an integer as it is, a real when whole (not -0) or,
// in a column of times, its milliseconds, an index as it is. False when only the value's bits keep it.
bool NumberOf(bool real, bool inMs, std::uint64_t bits, qint64 &number)
{
    if (real) {
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        if (inMs)
            return MillisecondsOf(d, number);
        if (!(d >= -9.0e15 && d <= 9.0e15) || d != std::trunc(d) || (d == 0 && std::signbit(d)))
            return false;
        number = qint64(d);
        return true;
    }
    number = qint64(bits);
    return true;
}

// Qt compares views out of line; most texts here are a few bytes, compared in place, not by a call.
bool SameBytes(QByteArrayView a, QByteArrayView b)
{
    const qsizetype size = a.size();
    if (size != b.size())
        return false;
    const char *x = a.data(), *y = b.data();
    if (size >= 4 && size <= 8) {
        // The first four bytes and the last four, overlapping in a short text.
        std::uint32_t x0, x1, y0, y1;
        std::memcpy(&x0, x, 4);
        std::memcpy(&x1, x + size - 4, 4);
        std::memcpy(&y0, y, 4);
        std::memcpy(&y1, y + size - 4, 4);
        return x0 == y0 && x1 == y1;
    }
    if (size < 4) {
        for (qsizetype i = 0; i < size; ++i)
            if (x[i] != y[i])
                return false;
        return true;
    }
    return std::memcmp(x, y, size_t(size)) == 0;
}

// The slot of a column's recent texts a text takes: its size and its first, second, middle and last
// bytes, mixed, so that a column's few bands, modes, towns or prefixes seldom share one.
size_t RecentSlot(QByteArrayView bytes, size_t count)
{
    const qsizetype size = bytes.size();
    const auto at = [&](qsizetype i) { return std::uint64_t(static_cast<unsigned char>(bytes[i])); };
    std::uint64_t mixed = std::uint64_t(size) << 32;
    if (size > 0)
        mixed |= at(0) | at(size - 1) << 8 | at(size / 2) << 16 | at(size > 1 ? 1 : 0) << 24;
    mixed *= 0x9E3779B97F4A7C15ull;
    return size_t(mixed >> 32) % count;
}

// The fewest bytes that hold the signed number.
std::uint8_t WidthOf(qint64 delta)
{
    if (delta >= INT8_MIN && delta <= INT8_MAX)
        return 1;
    if (delta >= INT16_MIN && delta <= INT16_MAX)
        return 2;
    if (delta >= INT32_MIN && delta <= INT32_MAX)
        return 4;
    return 8;
}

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
    for (size_t c = 0; c < m_cells.size(); ++c)
        m_cells[c].Shift = std::uint16_t(c % 64 * 64);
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
        if (column.Room < std::uint32_t(rows))
            Widen(column, column.Width, std::uint32_t(rows));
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

qint64 TRowStore::Column::NumberAt(std::uint32_t slot) const
{
    const std::uint8_t *at = Data + size_t(slot) * Width;
    switch (Width) {
    case 1:
        return Base + std::int8_t(*at);
    case 2: {
        std::int16_t v;
        std::memcpy(&v, at, sizeof v);
        return Base + v;
    }
    case 4: {
        std::int32_t v;
        std::memcpy(&v, at, sizeof v);
        return Base + v;
    }
    default: {
        std::uint64_t v;
        std::memcpy(&v, at, sizeof v);
        return qint64(v);
    }
    }
}

std::uint64_t TRowStore::Column::BitsAt(std::uint32_t slot) const
{
    const qint64 number = NumberAt(slot);
    if (Width == 8 || KindAt(slot) != Real)
        return std::uint64_t(number);
    const double d = InMs ? double(number) / kMsPerDay : double(number);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

namespace {

void WriteCell(std::uint8_t *data, std::uint32_t slot, std::uint8_t width, qint64 delta, std::uint64_t bits)
{
    std::uint8_t *at = data + size_t(slot) * width;
    switch (width) {
    case 1:
        *at = std::uint8_t(std::int8_t(delta));
        break;
    case 2: {
        const auto v = std::int16_t(delta);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case 4: {
        const auto v = std::int32_t(delta);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    default:
        std::memcpy(at, &bits, sizeof bits);
        break;
    }
}

} // namespace

void TRowStore::Widen(Column &col, std::uint8_t width, std::uint32_t room)
{
    room = std::max(room, col.Size);
    auto block = std::make_unique_for_overwrite<std::uint8_t[]>(size_t(room) * width + col.Shift);
    std::uint8_t *data = block.get() + col.Shift;
    if (width == col.Width) {
        if (col.Size > 0)
            std::memcpy(data, col.Data, size_t(col.Size) * width);
    } else {
        for (std::uint32_t s = 0; s < col.Size; ++s) {
            if (width == 8)
                WriteCell(data, s, width, 0, col.BitsAt(s));
            else
                WriteCell(data, s, width, col.NumberAt(s) - col.Base, 0);
        }
    }
    col.Block = std::move(block);
    col.Data = data;
    col.Width = width;
    col.Room = room;
}

inline bool TRowStore::AppendCell(Column &col, std::uint32_t slot, Kind kind, std::uint64_t bits)
{
    // Slots at or past the end are null as they are.
    if (kind == Null && slot >= col.Size)
        return true;
    if (slot < col.Size || slot >= col.Room || col.Size == 0 ||
        (!col.Mixed && (kind != col.Uniform || slot > col.Size)))
        return false;
    qint64 delta = 0;
    if (col.Width < 8) {
        qint64 number = qint64(bits);
        if ((kind == Real && !NumberOf(true, col.InMs, bits, number)) ||
            __builtin_sub_overflow(number, col.Base, &delta) || WidthOf(delta) > col.Width)
            return false;
    }
    if (slot > col.Size) {
        // Rows between hold nulls.
        std::memset(col.Data + size_t(col.Size) * col.Width, 0, size_t(slot - col.Size) * col.Width);
        col.Kinds.resize(slot, std::uint8_t(Null));
    }
    WriteCell(col.Data, slot, col.Width, delta, bits);
    if (col.Mixed)
        col.Kinds.push_back(kind);
    col.Size = slot + 1;
    return true;
}

void TRowStore::PutCell(int column, std::uint32_t slot, Kind kind, std::uint64_t bits)
{
    Column &col = m_cells[size_t(column)];
    if (!AppendCell(col, slot, kind, bits))
        PutCell(col, slot, kind, bits);
}

void TRowStore::PutCell(Column &col, std::uint32_t slot, Kind kind, std::uint64_t bits)
{
    qint64 number = 0, delta = 0;
    if (col.Size == 0 && kind == Real && !NumberOf(true, false, bits, number))
        // A column that starts with a time of day keeps its reals in milliseconds: four bytes, not eight.
        col.InMs = NumberOf(true, true, bits, number);
    bool narrow = kind != Null && NumberOf(kind == Real, col.InMs, bits, number);
    if (col.Size == 0 && kind != Null) {
        // The first value sets the number the column's cells are counted from.
        col.Base = narrow ? number : 0;
        col.Width = 1;
    }
    if (kind != Null && narrow && col.Width < 8)
        narrow = !__builtin_sub_overflow(number, col.Base, &delta);
    const std::uint8_t width = kind == Null ? 1 : narrow ? WidthOf(delta) : 8;
    const std::uint32_t size = std::max(col.Size, slot + 1);
    if (slot >= col.Size) {
        if (kind == Null)
            return;
        if (col.Size == 0 && slot == 0 && !col.Mixed)
            col.Uniform = kind;
        else if (!col.Mixed && (slot > col.Size || kind != col.Uniform))
            Mix(col);
    } else if (!col.Mixed && kind != col.Uniform) {
        Mix(col);
    }
    if (width > col.Width || size > col.Room) {
        const std::uint32_t room =
            size > col.Room ? std::max({std::uint32_t(m_reserve), size, col.Room * 2}) : col.Room;
        Widen(col, std::max(width, col.Width), room);
    }
    if (size > col.Size) {
        // Rows between hold nulls.
        std::memset(col.Data + size_t(col.Size) * col.Width, 0, size_t(size - col.Size) * col.Width);
        col.Size = size;
    }
    if (col.Mixed)
        GrowTo(col.Kinds, col.Size, size_t(m_reserve), std::uint8_t(Null));
    // A null keeps no number: the base is one every width holds.
    WriteCell(col.Data, slot, col.Width, delta, kind == Null ? 0 : bits);
    if (col.Mixed)
        col.Kinds[slot] = kind;
}

QByteArrayView TRowStore::KeepBytes(QByteArrayView utf8)
{
    const size_t size = size_t(utf8.size());
    char *kept = nullptr;
    if (size > kTextBlock / 4) {
        m_textBytes.push_back(std::make_unique_for_overwrite<char[]>(size));
        kept = m_textBytes.back().get();
    } else {
        if (!m_block || m_blockFree < size) {
            m_textBytes.push_back(std::make_unique_for_overwrite<char[]>(kTextBlock));
            m_block = m_textBytes.back().get();
            m_blockFree = kTextBlock;
        }
        kept = m_block + (kTextBlock - m_blockFree);
        m_blockFree -= size;
    }
    if (size > 0)
        std::memcpy(kept, utf8.data(), size);
    return QByteArrayView(kept, qsizetype(size));
}

const QString &TRowStore::TextAt(std::uint32_t index) const
{
    const size_t chunk = index / TextChunk::kSize, at = index % TextChunk::kSize;
    if (m_textChunks.size() <= chunk)
        m_textChunks.resize(chunk + 1);
    if (!m_textChunks[chunk])
        m_textChunks[chunk] = std::make_unique<TextChunk>();
    TextChunk &texts = *m_textChunks[chunk];
    if (!texts.Made[at]) {
        texts.Texts[at] = QString::fromUtf8(m_texts[index]);
        texts.Made[at] = true;
    }
    return texts.Texts[at];
}

std::uint32_t TRowStore::FindText(QByteArrayView utf8, size_t hash, size_t &free) const
{
    const size_t mask = m_textIndex.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint32_t held = m_textIndex[at];
        if (held == 0) {
            free = at;
            return kUnread;
        }
        if (SameBytes(m_texts[held - 1], utf8))
            return held - 1;
    }
}

std::uint32_t TRowStore::TextIndex(QByteArrayView utf8, const QString *text, QByteArrayView *keptBytes)
{
    const size_t hash = qHash(utf8, QHashSeed::globalSeed());
    size_t free = 0;
    if (!m_textIndex.empty()) {
        if (const std::uint32_t found = FindText(utf8, hash, free); found != kUnread) {
            if (keptBytes)
                *keptBytes = m_texts[found];
            return found;
        }
    }
    // The bytes are kept where they stay: the index looks texts up by them.
    const QByteArrayView kept = KeepBytes(utf8);
    const auto index = std::uint32_t(m_texts.size());
    m_texts.push_back(kept);
    if (text) {
        // The text as it was put, which its bytes may not give back exactly (a lone surrogate).
        TextAt(index);
        m_textChunks[index / TextChunk::kSize]->Texts[index % TextChunk::kSize] = *text;
    }
    ++m_textsIndexed;
    if (m_textsIndexed * 2 > m_textIndex.size()) {
        // Grown: every indexed text placed again, this one with them.
        std::vector<std::uint32_t> old = std::move(m_textIndex);
        m_textIndex.assign(std::max<size_t>(64, old.size() * 2), 0);
        for (const std::uint32_t held : old)
            if (held != 0) {
                FindText(m_texts[held - 1], qHash(m_texts[held - 1], QHashSeed::globalSeed()), free);
                m_textIndex[free] = held;
            }
        FindText(kept, hash, free);
    }
    m_textIndex[free] = index + 1;
    if (keptBytes)
        *keptBytes = kept;
    return index;
}

bool TRowStore::KeepPlain(Column &col, QByteArrayView utf8, qint64 &number)
{
    const qsizetype size = utf8.size();
    if (size > kPlainLongest)
        return false;
    if (col.Plain.empty() || col.PlainUsed + 1 + size_t(size) > kPlainBlock) {
        col.Plain.push_back(std::make_unique_for_overwrite<char[]>(kPlainBlock));
        col.PlainUsed = 0;
    }
    char *at = col.Plain.back().get() + col.PlainUsed;
    *at = char(static_cast<unsigned char>(size));
    if (size > 0)
        std::memcpy(at + 1, utf8.data(), size_t(size));
    number = -1 - qint64((col.Plain.size() - 1) * kPlainBlock + col.PlainUsed);
    col.PlainUsed += std::uint32_t(1 + size);
    return true;
}

QByteArrayView TRowStore::PlainAt(const Column &col, qint64 number)
{
    const auto offset = std::uint64_t(-1 - number);
    const char *at = col.Plain[size_t(offset / kPlainBlock)].get() + offset % kPlainBlock;
    return QByteArrayView(at + 1, qsizetype(static_cast<unsigned char>(*at)));
}

void TRowStore::PutText(int column, std::uint32_t slot, QByteArrayView bytes)
{
    Column &col = m_cells[size_t(column)];
    std::uint64_t bits = 0;
    if (!col.Interned) {
        qint64 number = 0;
        if (KeepPlain(col, bytes, number)) {
            bits = std::uint64_t(number);
        } else {
            bits = m_texts.size();
            m_texts.push_back(KeepBytes(bytes));
        }
    } else {
        // A few bytes pick the column's slot; a band, mode or report that comes again finds its text
        // there without the look-up.
        RecentText &recent = m_recentTexts[size_t(column) * kRecentTexts + RecentSlot(bytes, kRecentTexts)];
        bool isNew = false;
        if (!recent.Valid || !SameBytes(recent.Bytes, bytes)) {
            // Compared next time with the kept bytes: the engine's are gone by then.
            const size_t known = m_texts.size();
            recent.Index = TextIndex(bytes, nullptr, &recent.Bytes);
            recent.Valid = true;
            isNew = m_texts.size() > known;
        }
        bits = recent.Index;
        if (col.TextsPut < kInternSample) {
            ++col.TextsPut;
            col.BytesPut += std::uint64_t(bytes.size());
            if (isNew) {
                ++col.TextsNew;
                col.BytesNew += std::uint64_t(bytes.size());
            }
            if (col.TextsPut == kInternSample &&
                col.BytesPut + kPlainTextBytes * col.TextsPut < col.BytesNew + kSharedTextBytes * col.TextsNew)
                col.Interned = false;
        }
    }
    PutCell(column, slot, Text, bits);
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
        Kind kind = Null;
        std::uint64_t bits = 0;
        switch (cell.kind) {
        case jet::Query::RawKind::Integer:
            kind = Integer;
            bits = std::uint64_t(cell.integer);
            break;
        case jet::Query::RawKind::Real:
            kind = Real;
            std::memcpy(&bits, &cell.real, sizeof bits);
            break;
        case jet::Query::RawKind::Text:
            PutText(c, slot, cell.bytes);
            continue;
        case jet::Query::RawKind::Blob:
            Put(c, slot, QVariant(cell.bytes.toByteArray()));
            continue;
        default:
            break;
        }
        PutCell(c, slot, kind, bits);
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

void TRowStore::PrependUnread(int count)
{
    if (count <= 0)
        return;
    m_rowSlots.insert(m_rowSlots.begin(), size_t(count), kUnread);
    m_size += count;
    m_firstUnread = 0;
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

const TRowStore::Column *TRowStore::CellAt(int row, int column, std::uint32_t &slot) const
{
    if (row < 0 || row >= m_size || column < 0 || column >= m_columns)
        return nullptr;
    slot = m_rowSlots[size_t(row)];
    const Column &col = m_cells[size_t(column)];
    return slot < col.Size ? &col : nullptr; // past the end: null, or a row not read
}

QVariant TRowStore::Value(int row, int column) const
{
    std::uint32_t slot = 0;
    const Column *cell = CellAt(row, column, slot);
    if (!cell)
        return {};
    const Column &col = *cell;
    const std::uint8_t kind = col.KindAt(slot);
    if (kind == Null)
        return {};
    const std::uint64_t bits = col.BitsAt(slot);
    switch (kind) {
    case Integer:
        return QVariant(qlonglong(bits));
    case Real: {
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return QVariant(d);
    }
    case Text:
        if (qint64(bits) < 0)
            return QVariant(QString::fromUtf8(PlainAt(col, qint64(bits))));
        return QVariant(TextAt(std::uint32_t(bits)));
    default:
        return m_others[size_t(bits)];
    }
}

TRowStore::CellKey TRowStore::KeyOf(int row, int column) const
{
    std::uint32_t slot = 0;
    const Column *col = CellAt(row, column, slot);
    if (!col)
        return {};
    // The key's kinds are the store's, a null being none.
    static_assert(int(CellKey::None) == int(Null) && int(CellKey::Integer) == int(Integer) &&
                  int(CellKey::Real) == int(Real) && int(CellKey::Text) == int(Text) &&
                  int(CellKey::Other) == int(Other));
    const std::uint8_t kind = col->KindAt(slot);
    return kind == Null ? CellKey() : CellKey{CellKey::Kind(kind), col->BitsAt(slot)};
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
