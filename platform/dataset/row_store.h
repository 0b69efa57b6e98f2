#pragma once

// The rows a data set has read, kept compactly by column: a value in one to four bytes where it fits,
// else eight, nothing for a column null so far, and each text that repeats (calls, bands, modes and QTH
// names across a log's rows) kept once and shared by all the cells that hold it. A row may be known by
// its place without having been read yet; such a row takes one number, not a row of cells, so that a
// million places of a long log cost little.
//
// Values come back as they were put: qlonglong, double and QString as such, a null QVariant as null,
// anything else (a null QString, an int, a bool, a byte array) as the QVariant it was.

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

namespace tnk::jet {
class Query;
}

namespace tnk::dataset {

class TRowStore {
public:
    // Drops every row and sets the number of values per row.
    void Reset(int columns);
    int Size() const { return m_size; }
    int Columns() const { return m_columns; }
    // Room for so many rows in all, read ones, so that a long read does not move what it has read.
    void Reserve(int rows);

    void Append(const QVariantList &row) { Insert(m_size, row); }
    void Insert(int at, const QVariantList &row);
    void Set(int row, const QVariantList &values);
    // The query's current row as it stepped there (jet::Query::advance), without making values of it
    // first; its columns beyond Columns() are left out.
    void AppendFrom(const jet::Query &query);
    void SetFrom(int row, const jet::Query &query);
    void Erase(int row);
    // Places for rows not read yet, at the end.
    void AppendUnread(int count);
    // Places for rows not read yet, before the first row.
    void PrependUnread(int count);
    bool IsRead(int row) const;
    // The first row not read at or after `from`; -1 when every such row is read. Kept as a mark that
    // moves on, so that reading on from the first gap costs no walk over the rows before it.
    int FirstUnread(int from = 0) const;

    // Null for a row not read and for a column out of range.
    QVariant Value(int row, int column) const;
    QVariantList Row(int row) const;
    // The first read row at or after `from` whose cell holds the integer, of any integer type; -1 when
    // none.
    int FindInteger(int column, qint64 value, int from = 0) const;

    // A read cell as it is kept, no value made of it: equal keys of one column give equal values while
    // the store lives (a text's key is its index or where its column keeps it, an other value's its
    // index, so equal values may differ in key).
    struct CellKey {
        enum Kind : std::uint8_t { None, Integer, Real, Text, Other };
        Kind kind = None; // None: null, or a row not read
        std::uint64_t bits = 0;
    };
    CellKey KeyOf(int row, int column) const;

private:
    enum Kind : std::uint8_t { Null, Integer, Real, Text, Other };
    static constexpr std::uint32_t kUnread = 0xFFFFFFFFu;

    // A column's cells, one per slot (a row's place in the columns, kept across inserts and erases).
    // Slots at or past the end are null, so a column that is null so far takes no memory. A cell takes
    // one, two or four bytes while its number (an integer, a whole real or a time's milliseconds, a text's
    // or other's index) less the column's first one fits, eight (the value's own bits) once one does not:
    // dates, bands and reports of a long log take a byte or two each, times four. The kind of each cell is
    // kept only once the column holds more than one.
    struct Column {
        std::unique_ptr<std::uint8_t[]> Block;
        std::uint8_t *Data = nullptr; // Size cells of Width bytes, room for Room, Shift bytes into Block
        // Columns start at other places of a page: cells of one row are not all in the same set of the
        // processor's cache, where a row's columns and the engine's own data pushed each other out.
        std::uint16_t Shift = 0;
        std::vector<std::uint8_t> Kinds;      // per slot, once Mixed
        std::uint32_t Size = 0;
        std::uint32_t Room = 0;
        std::uint8_t Width = 1;
        qint64 Base = 0;
        Kind Uniform = Null; // every slot below Size while not Mixed
        // The narrow number of a real is its milliseconds of a day (set by a first value that is a time).
        bool InMs = false;
        bool Mixed = false;
        // Texts are looked up in the shared index while they repeat; a column whose texts came new so
        // often that sharing them saves no memory (calls, notes) keeps each as it comes, in blocks of its
        // own after a byte of its length, its cell holding where as a number below zero.
        bool Interned = true;
        std::uint32_t TextsPut = 0, TextsNew = 0;
        std::uint64_t BytesPut = 0, BytesNew = 0;
        std::vector<std::unique_ptr<char[]>> Plain;
        std::uint32_t PlainUsed = 0; // of the last block

        std::uint8_t KindAt(std::uint32_t slot) const { return Mixed ? Kinds[slot] : std::uint8_t(Uniform); }
        // The number a narrow cell holds; for a wide one its bits.
        qint64 NumberAt(std::uint32_t slot) const;
        // The value's bits as the engine gave them: an integer, a real's bits, an index.
        std::uint64_t BitsAt(std::uint32_t slot) const;
        qint64 IntegerAt(std::uint32_t slot) const { return qint64(BitsAt(slot)); }
    };

    // The slot of a row that has none yet.
    std::uint32_t NewSlot();
    // The slot of the row, made when it has none.
    std::uint32_t SlotOf(int row);
    // Gives the column a kind per slot.
    void Mix(Column &column);
    // Room for so many cells, each in `width` bytes; the cells there are kept.
    void Widen(Column &column, std::uint8_t width, std::uint32_t room);
    // The cell of a row read after the column's last one, with no new room, width or kind; false when
    // PutCell must make them.
    static bool AppendCell(Column &column, std::uint32_t slot, Kind kind, std::uint64_t bits);
    // AppendCell where it can, else PutCell of the column.
    void PutCell(int column, std::uint32_t slot, Kind kind, std::uint64_t bits);
    // Any cell, with the room, width or kind it needs: the way when AppendCell refused.
    void PutCell(Column &column, std::uint32_t slot, Kind kind, std::uint64_t bits);
    void Put(int column, std::uint32_t slot, const QVariant &value);
    void PutText(int column, std::uint32_t slot, QByteArrayView utf8);
    std::uint32_t TextIndex(QByteArrayView utf8, const QString *text, QByteArrayView *keptBytes = nullptr);
    // A copy of the bytes where they stay for the life of the store.
    QByteArrayView KeepBytes(QByteArrayView utf8);
    const QString &TextAt(std::uint32_t index) const;
    // A column's text kept as it came, by its number (below zero).
    static QByteArrayView PlainAt(const Column &column, qint64 number);
    // The number of the bytes kept as a text of the column's own; false for one too long for it.
    static bool KeepPlain(Column &column, QByteArrayView utf8, qint64 &number);
    void RowInserted(int at);
    // The column of a read cell and its slot; null for a cell out of range, null so far or not read.
    const Column *CellAt(int row, int column, std::uint32_t &slot) const;

    int m_columns = 0;
    int m_size = 0;
    int m_reserve = 0; // rows a column makes room for once it holds a value
    std::uint32_t m_slots = 0;
    // The slot of each row; kUnread for a row not read. An insert or erase moves row numbers, not
    // cells (an erased row's slot is left unused).
    std::vector<std::uint32_t> m_rowSlots;
    std::vector<Column> m_cells;
    // Each text by its UTF-8 bytes, which stay in blocks of their own for the life of the store; its
    // QString is made when the text is first read (a load of every row reads a screen of them).
    std::vector<QByteArrayView> m_texts;
    struct TextChunk {
        static constexpr std::uint32_t kSize = 1024;
        QString Texts[kSize];
        std::bitset<kSize> Made;
    };
    mutable std::vector<std::unique_ptr<TextChunk>> m_textChunks;
    // The texts by their bytes: open addressing over m_texts, each slot a text's index plus one (0 free),
    // at most half of them used. Four bytes a slot; a hash of views took six times that per text.
    std::vector<std::uint32_t> m_textIndex;
    size_t m_textsIndexed = 0;
    // The text's index; kUnread with the free slot it would take when it is not there.
    std::uint32_t FindText(QByteArrayView utf8, size_t hash, size_t &free) const;
    std::vector<std::unique_ptr<char[]>> m_textBytes;
    char *m_block = nullptr; // the block short texts go into, with so many bytes free
    size_t m_blockFree = 0;
    std::vector<QVariant> m_others;
    // Per column the texts it took lately, kRecentTexts slots of them: the bands, modes and reports a
    // log repeats skip the look-up.
    static constexpr size_t kRecentTexts = 32;
    struct RecentText {
        QByteArrayView Bytes;
        std::uint32_t Index = 0;
        bool Valid = false;
    };
    std::vector<RecentText> m_recentTexts;
    mutable int m_firstUnread = 0; // every row before it is read
};

} // namespace tnk::dataset
