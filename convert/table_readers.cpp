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
        FreeRecord();
        PX_close(m_doc);
        PX_delete(m_doc);
        std::fclose(m_file);
    }
    bool Next() override
    {
        FreeRecord();
        if (++m_row >= m_rows)
            return false;
        m_record = PX_retrieve_record(m_doc, m_row);
        m_rawRead = m_record && PX_get_record(m_doc, m_row, m_raw.data()) != nullptr;
        return true;
    }
    QVariant Value(int column) const override
    {
        if (!m_record)
            throw std::runtime_error("record " + std::to_string(m_row + 1) + " not readable");
        const pxval_t *value = m_record[column];
        if (!value || value->isnull)
            return {};
        switch (m_types[size_t(column)]) {
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb:
            return Memo(column);
        case pxfAlpha:
        case pxfBCD: {
            if (!value->value.str.val)
                return {};
            const QString text = Decode(QByteArray(value->value.str.val, value->value.str.len)).trimmed();
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        case pxfDate: {
            const QDate date = QDate::fromJulianDay(value->value.lval + kParadoxDayZero);
            if (!date.isValid())
                throw std::runtime_error("date out of range");
            return date;
        }
        case pxfTime: {
            const QTime time = QTime::fromMSecsSinceStartOfDay(int(value->value.lval));
            if (!time.isValid())
                throw std::runtime_error("time out of range");
            return time;
        }
        case pxfTimestamp: {
            const double days = std::floor(value->value.dval / kMSecPerDay);
            const QDate date = QDate::fromJulianDay(qint64(days) + kParadoxDayZero);
            const QTime time = QTime::fromMSecsSinceStartOfDay(int(value->value.dval - days * kMSecPerDay));
            if (!date.isValid() || !time.isValid())
                throw std::runtime_error("timestamp out of range");
            return QDateTime(date, time);
        }
        case pxfLogical:
            return value->value.lval ? QStringLiteral("True") : QStringLiteral("False");
        case pxfShort:
        case pxfLong:
        case pxfAutoInc:
            // All bytes zero, an empty field, reads as the lowest number.
            if (value->value.lval == -32768 && m_types[size_t(column)] == pxfShort)
                return {};
            if (value->value.lval == -2147483648L)
                return {};
            return QString::number(value->value.lval);
        case pxfNumber:
        case pxfCurrency:
            return QString::number(value->value.dval, 'g', 15);
        default:
            // Graphics, OLE and bytes carry nothing a QSO field could take.
            return {};
        }
    }

private:
    // A memo from the record's own bytes: the part the table holds, the rest from the .MB.
    QVariant Memo(int column) const
    {
        if (!m_rawRead)
            return {};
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
    void FreeRecord()
    {
        if (!m_record)
            return;
        for (size_t i = 0; i < m_types.size(); ++i) {
            pxval_t *value = m_record[i];
            if (!value)
                continue;
            if ((value->type == pxfAlpha || value->type == pxfMemoBLOb || value->type == pxfFmtMemoBLOb ||
                 value->type == pxfBCD || value->type == pxfBLOb || value->type == pxfOLE ||
                 value->type == pxfGraphic || value->type == pxfBytes) &&
                value->value.str.val)
                m_doc->free(m_doc, value->value.str.val);
            m_doc->free(m_doc, value);
        }
        m_doc->free(m_doc, m_record);
        m_record = nullptr;
    }

    pxdoc_t *m_doc;
    FILE *m_file;
    std::vector<char> m_types;
    std::vector<int> m_offsets, m_lengths;
    int m_recordSize = 0;
    std::vector<char> m_raw;
    bool m_rawRead = false;
    std::unique_ptr<TMemoFile> m_memoFile;
    QString m_memoName; // of a memo file missing or damaged
    pxval_t **m_record = nullptr;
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

enum class TChildRead { Done, Failed, Cancelled };

// mdbtools loops for ever on some damaged files (a property record of length zero in the catalog is
// enough), so a file is read in a child process that sends what it reads through a pipe. The parent
// takes the frames as they come and shows the operator the progress meanwhile; it kills the child
// when the operator cancels or when nothing came for AccessReadLimit. The child ends without the
// program's exit code.
TChildRead ReadInChild(const QString &caption, const std::function<bool(int fd)> &write,
                       const std::function<void(QByteArray)> &frame)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return TChildRead::Failed;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return TChildRead::Failed;
    }
    if (child == 0) {
        close(fds[0]);
        _exit(write(fds[1]) ? 0 : 1);
    }
    close(fds[1]);
    TTableReadProgress &progress = TableReadProgress();
    if (progress.Begin)
        progress.Begin(caption);
    TChildRead result = TChildRead::Failed;
    QByteArray pending;
    int frames = 0;
    auto lastData = std::chrono::steady_clock::now();
    std::vector<char> chunk(65536);
    for (;;) {
        pollfd wait{fds[0], POLLIN, 0};
        const int ready = poll(&wait, 1, 50);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0) {
            const ssize_t n = ::read(fds[0], chunk.data(), chunk.size());
            if (n < 0 && errno != EINTR)
                break;
            if (n == 0) {
                result = pending.isEmpty() ? TChildRead::Done : TChildRead::Failed;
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
                    at += 4 + length;
                }
                pending.remove(0, at);
            }
        }
        if (progress.Tick && !progress.Tick(frames)) {
            result = TChildRead::Cancelled;
            break;
        }
        if (std::chrono::steady_clock::now() - lastData > AccessReadLimit())
            break;
    }
    close(fds[0]);
    if (result != TChildRead::Done)
        kill(child, SIGKILL);
    int status = -1; // not an exit, should the child be lost
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (progress.End)
        progress.End();
    if (result == TChildRead::Done && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        result = TChildRead::Failed;
    return result;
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
    if (claimed > capacity) {
        PX_close(doc);
        PX_delete(doc);
        std::fclose(file);
        throw TNKException(DamagedTableMessage(fileName, claimed, capacity));
    }
    return std::make_unique<TParadoxTable>(doc, file, size, fileName);
}

std::chrono::milliseconds &AccessReadLimit()
{
    static std::chrono::milliseconds limit{60000};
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
    const TChildRead read = ReadInChild(
        TranslateText(QStringLiteral("Access-Datenbank wird gelesen")),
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
    if (read == TChildRead::Cancelled)
        throw TImportCancelled();
    if (read != TChildRead::Done)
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
    const TChildRead read = ReadInChild(
        TranslateText(QStringLiteral("Tabelle %1 wird gelesen")).arg(tableName),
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
    if (read == TChildRead::Cancelled)
        throw TImportCancelled();
    if (read != TChildRead::Done || header)
        return nullptr;
    return std::make_unique<TAccessTable>(names, types, std::move(rows));
}
