// The readers of the table import: dBase through shapelib, Paradox through pxlib, Access (Jet) through
// mdbtools. Every one opens the file read-only by its path.

#include "convert/logging.h"
#include "convert/table_converter.h"
#include "core/base/exceptions.h"
#include "core/base/translate.h"
#include "core/records/dbase_capacity.h"
#include "platform/jet/text_driver.h"
#include "platform/profile/profile_file.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include <mdbtools.h>
// The Paradox header declares no C linkage of its own.
extern "C" {
#include <paradox.h>
}
#include <shapefil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class TDBaseTable : public TImportTable {
public:
    explicit TDBaseTable(DBFHandle handle) : m_handle(handle)
    {
        const int count = DBFGetFieldCount(handle);
        for (int i = 0; i < count; ++i) {
            char name[XBASE_FLDNAME_LEN_READ + 1] = {};
            DBFGetFieldInfo(handle, i, name, nullptr, nullptr);
            const char type = DBFGetNativeFieldType(handle, i);
            Column column;
            column.Name = QString::fromLatin1(name).trimmed();
            column.Type = type == 'D' ? Kind::Date : type == 'M' ? Kind::Memo : Kind::Text;
            Columns.push_back(column);
        }
        m_rows = DBFGetRecordCount(handle);
    }
    ~TDBaseTable() override { DBFClose(m_handle); }
    bool Next() override
    {
        while (++m_row < m_rows) {
            if (!DBFIsRecordDeleted(m_handle, m_row))
                return true;
        }
        return false;
    }
    QVariant Value(int column) const override
    {
        if (DBFIsAttributeNULL(m_handle, m_row, column))
            return {};
        const QString text = QString::fromLatin1(DBFReadStringAttribute(m_handle, m_row, column)).trimmed();
        if (Columns[size_t(column)].Type == Kind::Date) {
            const QDate date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
            return date.isValid() ? QVariant(date) : QVariant();
        }
        return text.isEmpty() ? QVariant() : QVariant(text);
    }

private:
    DBFHandle m_handle;
    int m_rows = 0;
    int m_row = -1;
};

// Paradox counts days from 1 Jan 0001, the day before which is Julian day 1721425.
constexpr qint64 kParadoxDayZero = 1721425;
constexpr double kMSecPerDay = 86400000.0;

void ParadoxError(pxdoc_t *, int level, const char *message, void *)
{
    // Memos are read from the .MB by this reader: the library's word on them is no news.
    if (message && std::strstr(message, "blob"))
        return;
    qCWarning(lcConvert) << "Paradox table:" << level << message;
}

// The memo file of a Paradox table (.MB): blocks of 4 KB, each opened by its type and its length in
// blocks. A memo stands alone in a block of type 2 or among up to 64 small ones in a block of type 3;
// the table's field ends in a pointer to it. Read here, not through the library, which aborts the
// program on the sub-allocated blocks that it writes itself.
class TMemoFile {
public:
    static constexpr qint64 kBlock = 4096;

    // Opens the file and checks that its blocks follow each other to its end; false when it is missing
    // or damaged.
    bool Open(const QString &fileName)
    {
        m_file.setFileName(fileName);
        if (!m_file.open(QIODevice::ReadOnly))
            return false;
        m_size = m_file.size();
        if (m_size < kBlock)
            return false;
        for (qint64 at = 0; at + 3 <= m_size;) {
            uchar head[3];
            if (!m_file.seek(at) || m_file.read(reinterpret_cast<char *>(head), 3) != 3)
                return false;
            const quint16 blocks = qFromLittleEndian<quint16>(head + 1);
            const bool known = head[0] == 0 || head[0] == 2 || head[0] == 3 || head[0] == 4;
            if (!known || blocks == 0 || (at == 0) != (head[0] == 0) || at + blocks * kBlock > m_size)
                return false;
            at += blocks * kBlock;
        }
        return true;
    }

    // The memo a field's pointer names; null when the pointer leads nowhere sound.
    QByteArray Read(quint32 pointer, quint32 length)
    {
        const qint64 block = pointer & 0xFFFFFF00u;
        const quint32 index = pointer & 0xFFu;
        if (length == 0 || block <= 0 || block + kBlock > m_size || qint64(length) > m_size)
            return {};
        if (index == 0xFF) {
            uchar head[9];
            if (!ReadAt(block, head, sizeof head) || head[0] != 2)
                return {};
            const qint64 span = qFromLittleEndian<quint16>(head + 1) * kBlock;
            if (qFromLittleEndian<quint32>(head + 3) != length || 9 + qint64(length) > span ||
                block + span > m_size)
                return {};
            return Bytes(block + 9, length);
        }
        uchar type = 0;
        uchar entry[5];
        if (index >= 64 || !ReadAt(block, &type, 1) || type != 3 || !ReadAt(block + 12 + index * 5, entry, 5))
            return {};
        const qint64 start = qint64(entry[0]) * 16;
        const quint32 stored =
            entry[1] == 0 ? 0 : (entry[4] == 0 ? entry[1] * 16u : (entry[1] - 1) * 16u + entry[4]);
        if (entry[0] == 0 || stored != length || start + length > kBlock)
            return {};
        return Bytes(block + start, length);
    }

private:
    bool ReadAt(qint64 at, uchar *into, qint64 count)
    {
        return m_file.seek(at) && m_file.read(reinterpret_cast<char *>(into), count) == count;
    }
    QByteArray Bytes(qint64 at, quint32 length)
    {
        if (!m_file.seek(at))
            return {};
        const QByteArray bytes = m_file.read(length);
        return bytes.size() == qsizetype(length) ? bytes : QByteArray();
    }
    QFile m_file;
    qint64 m_size = 0;
};

// The .MB beside a Paradox table, spelt as the table is or in the other case.
QString MemoFileOf(const QString &tableFile)
{
    const QFileInfo info(tableFile);
    for (const char *suffix : {".MB", ".mb", ".Mb", ".mB"}) {
        const QString name = info.dir().filePath(info.completeBaseName() + QLatin1String(suffix));
        if (QFileInfo::exists(name))
            return name;
    }
    return {};
}

// The library follows the block chain of a table without a bound and reads an encrypted table as
// garbage: a damaged or encrypted file could hold the import forever. Checked here first: no
// encryption, and a chain from the first block that stays within the file and does not come back.
bool ParadoxChainSound(FILE *file, qint64 size)
{
    unsigned char head[0x60] = {};
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, file) != sizeof head)
        return false;
    const quint32 headerSize = qFromLittleEndian<quint16>(head + 0x02);
    const quint32 blockSize = quint32(head[0x05]) * 1024;
    const quint32 firstBlock = qFromLittleEndian<quint16>(head + 0x0E);
    const quint32 oldEncryption = qFromLittleEndian<quint32>(head + 0x25);
    const quint32 encryption = qFromLittleEndian<quint32>(head + 0x5C);
    const bool laterVersion = head[0x39] >= 4;
    if ((oldEncryption != 0 && oldEncryption != 0xFF00FF00u) || (laterVersion && encryption != 0))
        return false;
    if (headerSize < sizeof head || blockSize == 0 || size < qint64(headerSize))
        return false;
    const qint64 blocks = (size - headerSize) / blockSize;
    std::vector<bool> seen(size_t(blocks) + 1);
    for (quint32 block = firstBlock; block != 0;) {
        if (block > blocks || seen[block])
            return false;
        seen[block] = true;
        unsigned char next[2];
        if (std::fseek(file, long(headerSize + qint64(block - 1) * blockSize), SEEK_SET) != 0 ||
            std::fread(next, 1, 2, file) != 2)
            return false;
        block = qFromLittleEndian<quint16>(next);
    }
    return std::fseek(file, 0, SEEK_SET) == 0;
}

// The bytes a field of each type takes in a record; the library's own readers of values take these
// many bytes whatever the header says, and read past the record (into memory freed or foreign) when a
// damaged header gives a field more than its record holds.
std::pair<int, int> ParadoxFieldLengths(int type)
{
    switch (type) {
    case pxfShort:
        return {2, 2};
    case pxfDate:
    case pxfTime:
    case pxfLong:
    case pxfAutoInc:
        return {4, 4};
    case pxfLogical:
        return {1, 1};
    case pxfNumber:
    case pxfCurrency:
    case pxfTimestamp:
        return {8, 8};
    case pxfBCD:
        return {17, 17};
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
    case pxfBLOb:
    case pxfOLE:
    case pxfGraphic:
        return {10, 255}; // the text's start, then pointer, length and modification number
    default:
        return {1, 255};
    }
}

// Why the fields of a table do not fit its records; empty when they do.
QString ParadoxLayoutProblem(pxdoc_t *doc)
{
    const int recordSize = PX_get_recordsize(doc);
    qint64 total = 0;
    for (int i = 0; i < PX_get_num_fields(doc); ++i) {
        const pxfield_t *field = PX_get_field(doc, i);
        const auto [least, most] = ParadoxFieldLengths(field->px_ftype);
        if (field->px_flen < least || field->px_flen > most)
            return TranslateText(QStringLiteral("das Feld %1 hat für seinen Typ %2 die Länge %3"))
                .arg(i + 1)
                .arg(int(field->px_ftype))
                .arg(field->px_flen);
        total += field->px_flen;
    }
    if (recordSize <= 0 || total > recordSize)
        return TranslateText(QStringLiteral("seine Felder brauchen %1 Bytes, ein Datensatz hat %2"))
            .arg(total)
            .arg(recordSize);
    return {};
}

// A number as Paradox stores it: big-endian with the sign bit flipped, all bytes zero for an empty field.
std::optional<qint64> ParadoxInteger(const uchar *bytes, int length)
{
    if (std::all_of(bytes, bytes + length, [](uchar b) { return b == 0; }))
        return std::nullopt;
    quint64 value = 0;
    for (int i = 0; i < length; ++i)
        value = value << 8 | bytes[i];
    const quint64 sign = quint64(1) << (8 * length - 1);
    if (value & sign)
        return qint64(value & ~sign);
    return qint64(value | ~(sign - 1)); // the sign bit set and carried to the left: negative
}

std::optional<double> ParadoxDouble(const uchar *bytes)
{
    uchar raw[8];
    std::memcpy(raw, bytes, 8);
    if (std::all_of(raw, raw + 8, [](uchar b) { return b == 0; }))
        return std::nullopt;
    if (raw[0] & 0x80)
        raw[0] &= 0x7F;
    else
        for (uchar &b : raw)
            b = uchar(~b);
    return qFromBigEndian<double>(raw);
}

// A BCD number of `decimals` places as its text; null when empty or not of that many places.
QVariant ParadoxBCD(const uchar *bytes, int decimals)
{
    if (bytes[0] == 0 || (bytes[0] & 0x3F) != decimals || decimals > 32)
        return {};
    const uchar sign = (bytes[0] & 0x80) ? 0x00 : 0x0F;
    QString text = sign ? QStringLiteral("-") : QString();
    bool leading = true;
    for (int i = 2; i < 34; ++i) {
        if (i == 34 - decimals) {
            if (leading)
                text += u'0';
            leading = false;
            text += u'.';
        }
        const int digit = ((i % 2 ? bytes[i / 2] : bytes[i / 2] >> 4) & 0x0F) ^ sign;
        if (leading && digit == 0)
            continue;
        leading = false;
        text += QChar(u'0' + std::min(digit, 9));
    }
    if (leading)
        text += u'0';
    return text;
}

// The rows of a Paradox table: the library finds each record's bytes, and the values are read from them
// here, within the record.
class TParadoxTable : public TImportTable {
public:
    TParadoxTable(pxdoc_t *doc, FILE *file, qint64 size, const QString &fileName) : m_doc(doc), m_file(file)
    {
        const int count = PX_get_num_fields(doc);
        for (int i = 0; i < count; ++i) {
            const pxfield_t *field = PX_get_field(doc, i);
            Column column;
            column.Name = Decode(field->px_fname).trimmed();
            switch (field->px_ftype) {
            case pxfDate:
                column.Type = Kind::Date;
                break;
            case pxfTime:
                column.Type = Kind::Time;
                break;
            case pxfTimestamp:
                column.Type = Kind::DateTime;
                break;
            case pxfMemoBLOb:
            case pxfFmtMemoBLOb:
                column.Type = Kind::Memo;
                break;
            default:
                break;
            }
            Columns.push_back(column);
            m_types.push_back(field->px_ftype);
            m_decimals.push_back(field->px_fdc);
            m_offsets.push_back(m_recordSize);
            m_lengths.push_back(field->px_flen);
            m_recordSize += field->px_flen;
        }
        // A header that counts more records than the file could hold is not believed.
        const int recordSize = std::max(PX_get_recordsize(doc), 1);
        m_rows = int(std::min<qint64>(PX_get_num_records(doc), size / recordSize));
        m_raw.resize(size_t(std::max(recordSize, m_recordSize)));
        if (std::count_if(Columns.begin(), Columns.end(),
                          [](const Column &c) { return c.Type == Kind::Memo; }) == 0)
            return;
        const QString memoFile = MemoFileOf(fileName);
        m_memoFile = std::make_unique<TMemoFile>();
        if (memoFile.isEmpty() || !m_memoFile->Open(memoFile)) {
            m_memoFile.reset();
            m_memoName = memoFile.isEmpty() ? QFileInfo(fileName).completeBaseName() + QStringLiteral(".MB")
                                            : memoFile;
        }
    }
    ~TParadoxTable() override
    {
        PX_close(m_doc);
        PX_delete(m_doc);
        std::fclose(m_file);
    }
    bool Next() override
    {
        if (++m_row >= m_rows)
            return false;
        m_rawRead = PX_get_record(m_doc, m_row, m_raw.data()) != nullptr;
        return true;
    }
    QVariant Value(int column) const override
    {
        if (!m_rawRead)
            throw std::runtime_error("record " + std::to_string(m_row + 1) + " not readable");
        const auto *bytes = reinterpret_cast<const uchar *>(m_raw.data()) + m_offsets[size_t(column)];
        const int length = m_lengths[size_t(column)];
        const int type = m_types[size_t(column)];
        switch (type) {
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb:
            return Memo(column);
        case pxfAlpha: {
            const auto *end = std::find(bytes, bytes + length, uchar(0));
            const QString text =
                Decode(QByteArray(reinterpret_cast<const char *>(bytes), end - bytes)).trimmed();
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        case pxfBCD: {
            const QVariant text = ParadoxBCD(bytes, m_decimals[size_t(column)]);
            return text;
        }
        case pxfDate: {
            const auto days = ParadoxInteger(bytes, 4);
            if (!days)
                return {};
            const QDate date = QDate::fromJulianDay(*days + kParadoxDayZero);
            if (!date.isValid())
                throw std::runtime_error("date out of range");
            return date;
        }
        case pxfTime: {
            const auto msecs = ParadoxInteger(bytes, 4);
            if (!msecs)
                return {};
            const QTime time = QTime::fromMSecsSinceStartOfDay(int(*msecs));
            if (!time.isValid())
                throw std::runtime_error("time out of range");
            return time;
        }
        case pxfTimestamp: {
            const auto msecs = ParadoxDouble(bytes);
            if (!msecs)
                return {};
            // Beyond the years a date can have, the number is no time stamp.
            if (!std::isfinite(*msecs) || std::fabs(*msecs) > 1e17)
                throw std::runtime_error("timestamp out of range");
            const double days = std::floor(*msecs / kMSecPerDay);
            const QDate date = QDate::fromJulianDay(qint64(days) + kParadoxDayZero);
            const QTime time = QTime::fromMSecsSinceStartOfDay(int(*msecs - days * kMSecPerDay));
            if (!date.isValid() || !time.isValid())
                throw std::runtime_error("timestamp out of range");
            return QDateTime(date, time);
        }
        case pxfLogical:
            if (bytes[0] == 0)
                return {};
            return (bytes[0] & 0x7F) != 0 || !(bytes[0] & 0x80) ? QStringLiteral("True")
                                                                : QStringLiteral("False");
        case pxfShort:
        case pxfLong:
        case pxfAutoInc: {
            const auto value = ParadoxInteger(bytes, length);
            if (!value)
                return {};
            // The lowest number, which the sign bit cannot flip to, reads as empty.
            if ((type == pxfShort && *value == -32768) || *value == -2147483648LL)
                return {};
            return QString::number(*value);
        }
        case pxfNumber:
        case pxfCurrency: {
            const auto value = ParadoxDouble(bytes);
            return value ? QVariant(QString::number(*value, 'g', 15)) : QVariant();
        }
        default:
            // Graphics, OLE and bytes carry nothing a QSO field could take.
            return {};
        }
    }

private:
    // A memo from the record's own bytes: the part the table holds, the rest from the .MB.
    QVariant Memo(int column) const
    {
        const int length = m_lengths[size_t(column)];
        const int inTable = length - 10;
        if (inTable < 0)
            return {};
        const auto *field = reinterpret_cast<const uchar *>(m_raw.data()) + m_offsets[size_t(column)];
        const quint32 pointer = qFromLittleEndian<quint32>(field + inTable);
        const quint32 size = qFromLittleEndian<quint32>(field + inTable + 4);
        QByteArray bytes(reinterpret_cast<const char *>(field), inTable);
        if (size <= quint32(inTable) || pointer == 0) {
            bytes.truncate(std::min<qsizetype>(size, inTable));
        } else {
            const QByteArray whole = m_memoFile ? m_memoFile->Read(pointer, size) : QByteArray();
            if (!whole.isNull())
                bytes = whole;
            else
                Notes.insert(
                    TranslateText(QStringLiteral("Memo-Datei %1 fehlt oder ist beschädigt: Memos nur "
                                                 "mit ihrem Anfang aus der Tabelle übernommen"))
                        .arg(QDir::toNativeSeparators(m_memoName.isEmpty() ? QStringLiteral("?")
                                                                           : m_memoName)));
        }
        const qsizetype end = bytes.indexOf('\0');
        if (end >= 0)
            bytes.truncate(end);
        const QString text = Decode(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }

    QString Decode(const QByteArray &bytes) const
    {
        // Tables made on Windows name their page; DOS tables are read as code page 850 (437 agrees on
        // the German letters).
        if (m_doc->px_head && m_doc->px_head->px_doscodepage == 1252)
            return tnk::profile::DecodeWindows1252(bytes);
        return tnk::jet::decodeCodePage850(bytes);
    }

    pxdoc_t *m_doc;
    FILE *m_file;
    std::vector<int> m_types;
    std::vector<int> m_decimals;
    std::vector<int> m_offsets, m_lengths;
    int m_recordSize = 0;
    std::vector<char> m_raw;
    bool m_rawRead = false;
    std::unique_ptr<TMemoFile> m_memoFile;
    QString m_memoName; // of a memo file missing or damaged
    int m_rows = 0;
    int m_row = -1;
};

struct MdbClose {
    void operator()(MdbHandle *handle) const { mdb_close(handle); }
};
using MdbPtr = std::unique_ptr<MdbHandle, MdbClose>;

// A Jet file: opened read-only and its catalog read; null when it is none.
MdbPtr OpenJet(const QString &fileName)
{
    MdbPtr handle(mdb_open(QFile::encodeName(fileName).constData(), MDB_NOFLAGS));
    if (!handle || !mdb_read_catalog(handle.get(), MDB_TABLE))
        return nullptr;
    return handle;
}

constexpr size_t kAccessBindSize = 65536;

// A value of an Access column as the library prints it, by the column's type.
QVariant AccessValue(int type, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    QString text = QString::fromUtf8(bytes).trimmed();
    switch (type) {
    case MDB_DATETIME: {
        const QDateTime stamp = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!stamp.isValid())
            throw std::runtime_error("date not readable: " + text.toStdString());
        return stamp;
    }
    case MDB_BOOL:
        return text == QLatin1String("0") ? QStringLiteral("False") : QStringLiteral("True");
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_MONEY:
    case MDB_NUMERIC: {
        // The library prints numbers in the process locale.
        const char *point = std::localeconv()->decimal_point;
        if (point && *point && *point != '.')
            text.replace(QString::fromLatin1(point), QStringLiteral("."));
        break;
    }
    case MDB_OLE:
    case MDB_BINARY:
    case MDB_COMPLEX:
        return {};
    default:
        break;
    }
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// A table as mdbtools reads it, bound to buffers of the columns' bytes.
class TAccessReader {
public:
    TAccessReader(MdbPtr handle, MdbTableDef *table) : m_handle(std::move(handle)), m_table(table)
    {
        mdb_read_columns(table);
        mdb_rewind_table(table);
        m_buffers.resize(table->num_cols);
        m_lengths.resize(table->num_cols);
        for (unsigned int i = 0; i < table->num_cols; ++i) {
            const auto *column = static_cast<const MdbColumn *>(g_ptr_array_index(table->columns, i));
            Names.append(QString::fromUtf8(column->name));
            Types.append(column->col_type);
            m_buffers[i].resize(kAccessBindSize);
            mdb_bind_column(table, int(i) + 1, m_buffers[i].data(), &m_lengths[i]);
        }
    }
    ~TAccessReader() { mdb_free_tabledef(m_table); }
    TAccessReader(const TAccessReader &) = delete;
    TAccessReader &operator=(const TAccessReader &) = delete;
    bool Next()
    {
        std::fill(m_lengths.begin(), m_lengths.end(), 0);
        return mdb_fetch_row(m_table) != 0;
    }
    QByteArray Bytes(int column) const
    {
        const int length = std::min<int>(m_lengths[size_t(column)], int(kAccessBindSize));
        return length > 0 ? QByteArray(m_buffers[size_t(column)].data(), length) : QByteArray();
    }
    QStringList Names;
    QList<int> Types;

private:
    MdbPtr m_handle;
    MdbTableDef *m_table;
    std::vector<std::vector<char>> m_buffers;
    std::vector<int> m_lengths;
};

std::unique_ptr<TAccessReader> ReadAccessTable(const QString &fileName, const QString &tableName)
{
    MdbPtr handle = OpenJet(fileName);
    if (!handle)
        return nullptr;
    mdb_set_bind_size(handle.get(), kAccessBindSize);
    mdb_set_date_fmt(handle.get(), "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(handle.get(), "%Y-%m-%d %H:%M:%S");
    mdb_set_boolean_fmt_numbers(handle.get());
    QByteArray name = tableName.toUtf8();
    MdbTableDef *table = mdb_read_table_by_name(handle.get(), name.data(), MDB_TABLE);
    if (!table)
        return nullptr;
    return std::make_unique<TAccessReader>(std::move(handle), table);
}

// The rows of an Access table, as the child that read them sent them: one frame each, the columns'
// bytes in turn.
class TAccessTable : public TImportTable {
public:
    TAccessTable(const QStringList &names, const QList<int> &types, std::vector<QByteArray> rows)
        : m_types(types), m_rows(std::move(rows))
    {
        for (qsizetype i = 0; i < names.size(); ++i) {
            Column column;
            column.Name = names.at(i);
            if (types.value(i) == MDB_DATETIME)
                column.Type = Kind::DateTime;
            else if (types.value(i) == MDB_MEMO)
                column.Type = Kind::Memo;
            Columns.push_back(column);
        }
    }
    bool Next() override
    {
        m_values.clear();
        if (m_next >= m_rows.size())
            return false;
        // Each row is let go once read: the table is held once.
        const QByteArray frame = std::exchange(m_rows[m_next++], QByteArray());
        QDataStream in(frame);
        for (size_t i = 0; i < Columns.size() && in.status() == QDataStream::Ok; ++i) {
            QByteArray bytes;
            in >> bytes;
            m_values.push_back(bytes);
        }
        m_values.resize(Columns.size());
        return true;
    }
    QVariant Value(int column) const override
    {
        return AccessValue(m_types.value(column), m_values.at(size_t(column)));
    }

private:
    QList<int> m_types;
    std::vector<QByteArray> m_rows;
    size_t m_next = 0;
    std::vector<QByteArray> m_values;
};

// Writes a frame to the pipe: its length, then its bytes.
bool WriteFrame(int fd, const QByteArray &frame)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(quint32(frame.size()), bytes.data());
    bytes += frame;
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

enum class TChildRead {
    Done,      // every frame came and the child ended well
    Failed,    // the library refused the file
    Cancelled, // by the operator
    Damaged    // the library lost itself in the file: Cause says how
};

struct TChildResult {
    TChildRead Read = TChildRead::Failed;
    QString Cause;
};

// Address space the child may take beyond what it had at its start: mdbtools reads a page at a time
// and keeps little; a file that makes it take more has it in a loop.
constexpr rlim_t kChildMemory = rlim_t(192) << 20;
// What the library may write to its error output: a damaged file makes it repeat one line without end.
constexpr qint64 kChildErrorOutput = 256 * 1024;

void LimitChildMemory()
{
    long pages = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const rlim_t now = rlim_t(std::max(pages, 0L)) * rlim_t(sysconf(_SC_PAGESIZE));
    const rlimit limit{now + kChildMemory, now + kChildMemory};
    setrlimit(RLIMIT_AS, &limit);
}

// The first line of what the library wrote, cut to a sensible length.
QString FirstLine(const QByteArray &output)
{
    const QByteArray line = output.left(output.indexOf('\n') < 0 ? output.size() : output.indexOf('\n'));
    return QString::fromLocal8Bit(line.left(200)).trimmed();
}

QString WithLibraryLine(const QString &cause, const QByteArray &output)
{
    const QString line = FirstLine(output);
    return line.isEmpty() ? cause : cause + QStringLiteral(" (\"") + line + QStringLiteral("\")");
}

// mdbtools loops for ever on some damaged files (a property record of length zero in the catalog, a file
// cut short), taking memory and writing the same warning without end. So a file is read in a child
// process that sends what it reads through a pipe, bounded in memory (setrlimit), in its error output
// (read here and cut) and in time: the parent takes the frames as they come, shows the operator the
// progress meanwhile, and ends the child when the operator cancels, when no frame came for
// AccessReadLimit, when its error output or its frames go beyond what the file could explain. The
// child ends without the program's exit code.
TChildResult ReadInChild(const QString &caption, qint64 maxFrames, qint64 maxBytes,
                         const std::function<bool(int fd)> &write,
                         const std::function<void(QByteArray)> &frame)
{
    int fds[2], errors[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    if (pipe2(errors, O_CLOEXEC) != 0) {
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        for (int fd : {fds[0], fds[1], errors[0], errors[1]})
            close(fd);
        return {};
    }
    if (child == 0) {
        close(fds[0]);
        close(errors[0]);
        dup2(errors[1], STDERR_FILENO);
        // the library prints dumps of pages it does not understand: not onto the program's output
        const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nothing >= 0)
            dup2(nothing, STDOUT_FILENO);
        LimitChildMemory();
        _exit(write(fds[1]) ? 0 : 1);
    }
    close(fds[1]);
    close(errors[1]);
    TTableReadProgress &progress = TableReadProgress();
    if (progress.Begin)
        progress.Begin(caption);
    TChildResult result;
    QByteArray pending, errorOutput;
    qint64 errorBytes = 0, frameBytes = 0;
    int frames = 0;
    bool errorOpen = true, ended = false;
    auto lastData = std::chrono::steady_clock::now();
    std::vector<char> chunk(65536);
    const auto damaged = [&result](const QString &cause) {
        result.Read = TChildRead::Damaged;
        result.Cause = cause;
    };
    for (;;) {
        pollfd wait[2] = {{fds[0], POLLIN, 0}, {errorOpen ? errors[0] : -1, POLLIN, 0}};
        const int ready = poll(wait, 2, 50);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && wait[1].revents) {
            const ssize_t n = ::read(errors[0], chunk.data(), chunk.size());
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                errorOpen = false;
            if (n > 0) {
                errorBytes += n;
                if (errorOutput.size() < 4096)
                    errorOutput.append(chunk.data(), std::min<qsizetype>(n, 4096));
                if (errorBytes > kChildErrorOutput) {
                    damaged(WithLibraryLine(
                        TranslateText(QStringLiteral("die Bibliothek wiederholt ihre Meldungen ohne Ende")),
                        errorOutput));
                    break;
                }
            }
        }
        if (ready > 0 && wait[0].revents) {
            const ssize_t n = ::read(fds[0], chunk.data(), chunk.size());
            if (n < 0 && errno != EINTR)
                break;
            if (n == 0) {
                ended = true;
                result.Read = pending.isEmpty() ? TChildRead::Done : TChildRead::Failed;
                break;
            }
            if (n > 0) {
                lastData = std::chrono::steady_clock::now();
                pending.append(chunk.data(), n);
                qsizetype at = 0;
                while (pending.size() - at >= 4) {
                    const quint32 length = qFromLittleEndian<quint32>(pending.constData() + at);
                    if (pending.size() - at - 4 < qint64(length))
                        break;
                    frame(pending.mid(at + 4, length));
                    ++frames;
                    frameBytes += length;
                    at += 4 + length;
                }
                pending.remove(0, at);
                if (frames > maxFrames || frameBytes + pending.size() > maxBytes) {
                    damaged(TranslateText(QStringLiteral("die Bibliothek liest mehr Zeilen, als die Datei "
                                                         "fassen kann")));
                    break;
                }
            }
        }
        if (progress.Tick && !progress.Tick(frames)) {
            result.Read = TChildRead::Cancelled;
            break;
        }
        const auto stalled = std::chrono::steady_clock::now() - lastData;
        if (stalled > AccessReadLimit()) {
            damaged(WithLibraryLine(
                TranslateText(QStringLiteral("die Bibliothek liest seit %1 Sekunden keine Zeile mehr"))
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(stalled).count()),
                errorOutput));
            break;
        }
    }
    close(fds[0]);
    if (result.Read != TChildRead::Done)
        kill(child, SIGKILL);
    int status = -1; // not an exit, should the child be lost
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (ended) {
        // what the child still wrote before it ended
        for (ssize_t n; errorOpen && errorOutput.size() < 4096 &&
                        (n = ::read(errors[0], chunk.data(), chunk.size())) > 0;)
            errorOutput.append(chunk.data(), std::min<qsizetype>(n, 4096));
    }
    close(errors[0]);
    if (progress.End)
        progress.End();
    if (ended && WIFSIGNALED(status))
        damaged(WithLibraryLine(
            TranslateText(
                QStringLiteral("das Lesen brach ab (Signal %1), etwa an der Speichergrenze von %2 MB"))
                .arg(WTERMSIG(status))
                .arg(qint64(kChildMemory >> 20)),
            errorOutput));
    else if (result.Read == TChildRead::Done && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        result.Read = TChildRead::Failed;
    return result;
}

// What the frames of a file can be at most: rows take some bytes each in the file, and a row's frame no
// more than its columns' lengths and their text.
qint64 MaxFramesOf(const QString &fileName)
{
    return QFileInfo(fileName).size() / 4 + 16;
}

qint64 MaxFrameBytesOf(const QString &fileName)
{
    return QFileInfo(fileName).size() * 32 + (qint64(64) << 20);
}

// Ends a reading that did not come through: cancelled, or the file is damaged.
void ThrowUnlessRead(const QString &fileName, const TChildResult &read)
{
    if (read.Read == TChildRead::Cancelled)
        throw TImportCancelled();
    if (read.Read == TChildRead::Damaged) {
        qCWarning(lcConvert) << "Access file" << fileName << "refused:" << read.Cause;
        throw TNKException(DamagedFileMessage(fileName, read.Cause));
    }
}

} // namespace

std::unique_ptr<TImportTable> OpenDBaseTable(const QString &fileName)
{
    // Read-only: the production-index flag of the header is of no concern to shapelib.
    DBFHandle handle = DBFOpen(QFile::encodeName(fileName).constData(), "rb");
    if (!handle)
        return nullptr;
    // shapelib believes the header's record count and reads every record it names, also those far
    // beyond the file's end: a count the file cannot hold is refused first.
    handle->sHooks.FSeek(handle->fp, 0, SEEK_END);
    const qint64 size = qint64(handle->sHooks.FTell(handle->fp));
    const qint64 claimed = DBaseRecordsClaimed(*handle);
    const qint64 headerLength = handle->nHeaderLength;
    const qint64 recordLength = handle->nRecordLength;
    int width = 1; // the deletion mark
    for (int i = 0; i < DBFGetFieldCount(handle); ++i) {
        int fieldWidth = 0;
        DBFGetFieldInfo(handle, i, nullptr, &fieldWidth, nullptr);
        width += std::max(fieldWidth, 0);
    }
    if (recordLength <= 0 || headerLength > size || width > recordLength) {
        DBFClose(handle);
        return nullptr;
    }
    const qint64 capacity = DBaseRecordsHeld(*handle, size);
    if (claimed > capacity) {
        DBFClose(handle);
        throw TNKException(DamagedTableMessage(fileName, claimed, capacity));
    }
    return std::make_unique<TDBaseTable>(handle);
}

QString DamagedFileMessage(const QString &fileName, const QString &cause)
{
    return TranslateText(QStringLiteral("Die Datei %1 ist beschädigt: %2"))
        .arg(QDir::toNativeSeparators(fileName), cause);
}

QString DamagedTableMessage(const QString &fileName, qint64 claimed, qint64 capacity)
{
    return TranslateText(QStringLiteral("Die Tabelle %1 ist beschädigt: ihr Kopf nennt %2 Datensätze, die "
                                        "Datei fasst höchstens %3."))
        .arg(QDir::toNativeSeparators(fileName))
        .arg(claimed)
        .arg(capacity);
}

std::unique_ptr<TImportTable> OpenParadoxTable(const QString &fileName)
{
    FILE *file = std::fopen(QFile::encodeName(fileName).constData(), "rb");
    if (!file)
        return nullptr;
    const qint64 size = QFileInfo(fileName).size();
    pxdoc_t *doc = ParadoxChainSound(file, size) ? PX_new2(ParadoxError, nullptr, nullptr, nullptr) : nullptr;
    if (!doc) {
        std::fclose(file);
        return nullptr;
    }
    if (PX_open_fp(doc, file) < 0) {
        PX_delete(doc);
        std::fclose(file);
        return nullptr;
    }
    // The records the blocks can hold at most: a header that claims more is of a damaged file.
    const qint64 recordSize = std::max(PX_get_recordsize(doc), 1);
    const qint64 blockSize = qint64(doc->px_head->px_maxtablesize) * 1024;
    const qint64 headerSize = doc->px_head->px_headersize;
    const qint64 capacity = blockSize > 6 && size > headerSize
                                ? (size - headerSize) / blockSize * ((blockSize - 6) / recordSize)
                                : 0;
    const qint64 claimed = PX_get_num_records(doc);
    const QString layout = ParadoxLayoutProblem(doc);
    if (claimed > capacity || !layout.isEmpty()) {
        PX_close(doc);
        PX_delete(doc);
        std::fclose(file);
        if (!layout.isEmpty())
            throw TNKException(DamagedFileMessage(fileName, layout));
        throw TNKException(DamagedTableMessage(fileName, claimed, capacity));
    }
    return std::make_unique<TParadoxTable>(doc, file, size, fileName);
}

std::chrono::milliseconds &AccessReadLimit()
{
    static std::chrono::milliseconds limit{5000};
    return limit;
}

TTableReadProgress &TableReadProgress()
{
    static TTableReadProgress progress;
    return progress;
}

std::optional<QStringList> AccessTableNames(const QString &fileName)
{
    QStringList names;
    const TChildResult read = ReadInChild(
        TranslateText(QStringLiteral("Access-Datenbank wird gelesen")), 1, MaxFrameBytesOf(fileName),
        [&](int fd) {
            MdbPtr handle = OpenJet(fileName);
            if (!handle)
                return false;
            QStringList found;
            for (unsigned int i = 0; i < handle->num_catalog; ++i) {
                auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(handle->catalog, i));
                if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
                    found.append(QString::fromUtf8(entry->object_name));
            }
            QByteArray frame;
            QDataStream out(&frame, QIODevice::WriteOnly);
            out << found;
            return WriteFrame(fd, frame);
        },
        [&](const QByteArray &frame) {
            QDataStream in(frame);
            in >> names;
        });
    ThrowUnlessRead(fileName, read);
    if (read.Read != TChildRead::Done)
        return std::nullopt;
    return names;
}

std::unique_ptr<TImportTable> OpenAccessTable(const QString &fileName, const QString &tableName)
{
    if (tableName.isEmpty())
        return nullptr;
    QStringList names;
    QList<int> types;
    bool header = true;
    std::vector<QByteArray> rows;
    const TChildResult read = ReadInChild(
        TranslateText(QStringLiteral("Tabelle %1 wird gelesen")).arg(tableName), MaxFramesOf(fileName),
        MaxFrameBytesOf(fileName),
        [&](int fd) {
            std::unique_ptr<TAccessReader> table = ReadAccessTable(fileName, tableName);
            if (!table)
                return false;
            QByteArray frame;
            {
                QDataStream out(&frame, QIODevice::WriteOnly);
                out << table->Names << table->Types;
            }
            if (!WriteFrame(fd, frame))
                return false;
            while (table->Next()) {
                frame.clear();
                QDataStream out(&frame, QIODevice::WriteOnly);
                for (int i = 0; i < int(table->Names.size()); ++i)
                    out << table->Bytes(i);
                if (!WriteFrame(fd, frame))
                    return false;
            }
            return true;
        },
        [&](QByteArray frame) {
            if (std::exchange(header, false)) {
                QDataStream in(frame);
                in >> names >> types;
            } else
                rows.push_back(std::move(frame));
        });
    ThrowUnlessRead(fileName, read);
    if (read.Read != TChildRead::Done || header)
        return nullptr;
    return std::make_unique<TAccessTable>(names, types, std::move(rows));
}
