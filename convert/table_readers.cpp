// The readers of the table import: dBase through shapelib, Paradox through pxlib, Access (Jet) through
// mdbtools. Every one opens the file read-only by its path.

#include "convert/logging.h"
#include "convert/table_converter.h"
#include "platform/jet/text_driver.h"
#include "platform/profile/profile_file.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include <mdbtools.h>
// The Paradox header declares no C linkage of its own.
extern "C" {
#include <paradox.h>
}
#include <shapefil.h>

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
    qCWarning(lcConvert) << "Paradox table:" << level << message;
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
    TParadoxTable(pxdoc_t *doc, FILE *file, qint64 size) : m_doc(doc), m_file(file)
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
        }
        // A header that counts more records than the file could hold is not believed.
        const int recordSize = std::max(PX_get_recordsize(doc), 1);
        m_rows = int(std::min<qint64>(PX_get_num_records(doc), size / recordSize));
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
        case pxfAlpha:
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb:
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

class TAccessTable : public TImportTable {
public:
    TAccessTable(MdbPtr handle, MdbTableDef *table) : m_handle(std::move(handle)), m_table(table)
    {
        mdb_read_columns(table);
        mdb_rewind_table(table);
        m_buffers.resize(table->num_cols);
        m_lengths.resize(table->num_cols);
        for (unsigned int i = 0; i < table->num_cols; ++i) {
            const auto *mdbColumn = static_cast<const MdbColumn *>(g_ptr_array_index(table->columns, i));
            Column column;
            column.Name = QString::fromUtf8(mdbColumn->name);
            if (mdbColumn->col_type == MDB_DATETIME)
                column.Type = Kind::DateTime;
            else if (mdbColumn->col_type == MDB_MEMO)
                column.Type = Kind::Memo;
            Columns.push_back(column);
            m_types.push_back(mdbColumn->col_type);
            m_buffers[i].resize(kAccessBindSize);
            mdb_bind_column(table, int(i) + 1, m_buffers[i].data(), &m_lengths[i]);
        }
    }
    ~TAccessTable() override { mdb_free_tabledef(m_table); }
    bool Next() override
    {
        std::fill(m_lengths.begin(), m_lengths.end(), 0);
        return mdb_fetch_row(m_table) != 0;
    }
    QVariant Value(int column) const override
    {
        const int length = m_lengths[size_t(column)];
        if (length <= 0)
            return {};
        QString text = QString::fromUtf8(m_buffers[size_t(column)].data(), length).trimmed();
        switch (m_types[size_t(column)]) {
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

private:
    MdbPtr m_handle;
    MdbTableDef *m_table;
    std::vector<int> m_types;
    std::vector<std::vector<char>> m_buffers;
    std::vector<int> m_lengths;
};

// An Access table read by its name, without a check first.
std::unique_ptr<TAccessTable> ReadAccessTable(const QString &fileName, const QString &tableName)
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
    return std::make_unique<TAccessTable>(std::move(handle), table);
}

// mdbtools loops for ever on some damaged files (a property record of length zero in the catalog is
// enough). A reading is therefore first done in a child process: only when that ends well within the
// time limit does the import read the file itself. The child ends without the program's exit code.
bool ReadEndsInTime(const std::function<bool()> &read)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        _exit(read() ? 0 : 1);
    int status = -1; // not an exit, should the child be lost
    const auto deadline = std::chrono::steady_clock::now() + AccessReadLimit();
    for (pid_t ended; (ended = waitpid(child, &status, WNOHANG)) == 0 || (ended < 0 && errno == EINTR);) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        usleep(10000);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::unique_ptr<TImportTable> OpenDBaseTable(const QString &fileName)
{
    // Read-only: the production-index flag of the header is of no concern to shapelib.
    DBFHandle handle = DBFOpen(QFile::encodeName(fileName).constData(), "rb");
    if (!handle)
        return nullptr;
    return std::make_unique<TDBaseTable>(handle);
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
    return std::make_unique<TParadoxTable>(doc, file, size);
}

std::chrono::milliseconds &AccessReadLimit()
{
    static std::chrono::milliseconds limit{60000};
    return limit;
}

std::optional<QStringList> AccessTableNames(const QString &fileName)
{
    if (!ReadEndsInTime([&] { return OpenJet(fileName) != nullptr; }))
        return std::nullopt;
    MdbPtr handle = OpenJet(fileName);
    if (!handle)
        return std::nullopt;
    QStringList names;
    for (unsigned int i = 0; i < handle->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(handle->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            names.append(QString::fromUtf8(entry->object_name));
    }
    return names;
}

std::unique_ptr<TImportTable> OpenAccessTable(const QString &fileName, const QString &tableName)
{
    const bool readable = !tableName.isEmpty() && ReadEndsInTime([&] {
        std::unique_ptr<TAccessTable> table = ReadAccessTable(fileName, tableName);
        if (!table)
            return false;
        while (table->Next()) {
        }
        return true;
    });
    return readable ? ReadAccessTable(fileName, tableName) : nullptr;
}
