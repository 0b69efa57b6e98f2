#include "core/records/record_file.h"

#include "core/base/exceptions.h"
#include "core/base/translate.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

TIsamState &IsamState()
{
    static TIsamState state;
    return state;
}

namespace {

constexpr int kHeaderSize = 24;

void putInt32(unsigned char *p, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    p[0] = u & 0xff;
    p[1] = (u >> 8) & 0xff;
    p[2] = (u >> 16) & 0xff;
    p[3] = (u >> 24) & 0xff;
}

void putUInt16(unsigned char *p, uint16_t v)
{
    p[0] = v & 0xff;
    p[1] = (v >> 8) & 0xff;
}

int32_t getInt32(const unsigned char *p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

uint16_t getUInt16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Reads or writes one whole record; leaves IsamState().Status at 0, 100/101 or the system's error number.
bool transfer(IsamDataFile &file, int32_t n, void *buffer, bool write, int length = 0)
{
    IsamState().Status = 0;
    if (n < 0) {
        IsamState().Status = write ? IsamStatusWriteFailed : IsamStatusReadBeyondEnd;
        return false;
    }
    const off_t offset = off_t(n) * file.recordSize;
    auto *p = static_cast<char *>(buffer);
    size_t done = 0;
    const auto size = size_t(length > 0 ? length : file.recordSize);
    while (done < size) {
        const ssize_t r = write ? ::pwrite(file.fd, p + done, size - done, offset + off_t(done))
                                : ::pread(file.fd, p + done, size - done, offset + off_t(done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            IsamState().Status = errno;
            return false;
        }
        if (r == 0) {
            IsamState().Status = write ? IsamStatusWriteFailed : IsamStatusReadBeyondEnd;
            return false;
        }
        done += size_t(r);
    }
    return true;
}

void writeHeader(IsamDataFile &file)
{
    QByteArray rec = IsamHeaderRecord(file);
    if (!transfer(file, 0, rec.data(), true))
        IsamFatalError(file);
}

void closeFd(IsamDataFile &file)
{
    if (file.fd >= 0)
        ::close(file.fd);
    file.fd = -1;
}

void checkDataRecordSize(IsamDataFile &file, const QString &name, int recordSize)
{
    if (recordSize > IsamMaxRecordSize)
        IsamState().Status = IsamStatusRecordTooLarge;
    else if (recordSize < IsamMinRecordSize)
        IsamState().Status = IsamStatusRecordTooSmall;
    else
        return;
    file.name = name;
    IsamFatalError(file);
}

} // namespace

QByteArray IsamHeaderRecord(const IsamDataFile &file)
{
    QByteArray bytes(std::max<int32_t>(file.recordSize, kHeaderSize), '\0');
    auto *rec = reinterpret_cast<unsigned char *>(bytes.data());
    putInt32(&rec[0], file.firstFree);
    putInt32(&rec[4], file.freeCount);
    putInt32(&rec[8], file.rootPage);
    putUInt16(&rec[12], static_cast<uint16_t>(file.recordSize));
    putInt32(&rec[14], file.lastAdded);
    putUInt16(&rec[18], file.signature);
    putInt32(&rec[20], file.lastWritten);
    return bytes;
}

IsamDataFile::~IsamDataFile()
{
    closeFd(*this);
}

namespace tnk::isam {

void createFile(IsamDataFile &file, const QString &name, int recordSize)
{
    closeFd(file);
    file.name = name;
    file.recordSize = recordSize;
    IsamState().Status = 0;
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        IsamState().Status = errno;
        IsamState().OK = false;
        return;
    }
    file.fd = fd;
    file.firstFree = -1;
    file.freeCount = 0;
    file.rootPage = 0;
    file.lastAdded = 0;
    file.signature = 0;
    file.lastWritten = 0;
    file.records = 1;
    writeHeader(file);
    IsamState().OK = true;
}

bool openFile(IsamDataFile &file, const QString &name, int recordSize, int sizeMismatchStatus)
{
    closeFd(file);
    file.name = name;
    file.recordSize = recordSize;
    IsamState().Status = 0;
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        IsamState().Status = errno;
        IsamState().OK = false;
        return false;
    }
    file.fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        IsamState().Status = errno;
        IsamFatalError(file);
    }
    // Only the header is read, so that a file of another record size still tells its size.
    std::vector<unsigned char> rec(kHeaderSize, 0);
    if (!transfer(file, 0, rec.data(), false, kHeaderSize))
        IsamFatalError(file);
    file.firstFree = getInt32(&rec[0]);
    file.freeCount = getInt32(&rec[4]);
    file.rootPage = getInt32(&rec[8]);
    const int storedSize = getUInt16(&rec[12]);
    file.lastAdded = getInt32(&rec[14]);
    file.signature = getUInt16(&rec[18]);
    file.lastWritten = getInt32(&rec[20]);
    file.records = static_cast<int32_t>(st.st_size / recordSize);
    if (file.signature != IsamClosedSignature) {
        IsamState().Status = IsamStatusNotClosed;
        IsamState().OK = false;
        return false;
    }
    if (storedSize != recordSize) {
        IsamState().Status = sizeMismatchStatus;
        IsamFatalError(file);
    }
    IsamState().OK = true;
    return true;
}

int32_t takeRecordNumber(IsamDataFile &file)
{
    if (file.firstFree > 0) {
        const int32_t n = file.firstFree;
        std::vector<unsigned char> rec(size_t(file.recordSize), 0);
        if (!transfer(file, n, rec.data(), false))
            IsamFatalError(file);
        file.firstFree = getInt32(rec.data());
        --file.freeCount;
        return n;
    }
    return file.records++;
}

} // namespace tnk::isam

void IsamCreateDataFile(IsamDataFile &file, const QString &name, int recordSize)
{
    checkDataRecordSize(file, name, recordSize);
    tnk::isam::createFile(file, name, recordSize);
}

void IsamOpenDataFile(IsamDataFile &file, const QString &name, int recordSize)
{
    if (name.isEmpty()) {
        IsamState().OK = false;
        return;
    }
    checkDataRecordSize(file, name, recordSize);
    tnk::isam::openFile(file, name, recordSize, IsamStatusDataSizeMismatch);
}

void IsamCloseDataFile(IsamDataFile &file)
{
    if (!file.isOpen())
        return;
    file.signature = IsamClosedSignature;
    writeHeader(file);
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) {
        IsamState().Status = errno;
        IsamFatalError(file);
    }
    IsamState().Status = 0;
}

void IsamReadRecord(IsamDataFile &file, int32_t n, void *buffer)
{
    if (!transfer(file, n, buffer, false))
        IsamFatalError(file);
}

void IsamWriteRecord(IsamDataFile &file, int32_t n, const void *buffer)
{
    if (n == 0) {
        writeHeader(file);
        return;
    }
    // transfer() only reads from the buffer when writing
    if (!transfer(file, n, const_cast<void *>(buffer), true))
        IsamFatalError(file);
    file.lastWritten = n;
    if (n >= file.records)
        file.records = n + 1;
}

int32_t IsamAddRecord(IsamDataFile &file, const void *buffer)
{
    const int32_t n = tnk::isam::takeRecordNumber(file);
    IsamWriteRecord(file, n, buffer);
    file.lastAdded = n;
    return n;
}

int32_t IsamFileLength(const IsamDataFile &file)
{
    return file.records;
}

int32_t IsamUsedRecords(const IsamDataFile &file)
{
    return file.records - file.freeCount - 1;
}

namespace {

// What went wrong, in words and with the whole file name: the status line alone names neither.
QString statusInWords(const QString &fileName, int status)
{
    QString pattern;
    switch (status) {
    case IsamStatusReadBeyondEnd:
        pattern = TranslateText(QStringLiteral(
            "Die Datei %1 ist kürzer, als ihr Inhalt verlangt: sie ist unvollständig oder keine Datei dieser Art."));
        break;
    case IsamStatusWriteFailed:
        pattern = TranslateText(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden."));
        break;
    case IsamStatusRecordTooLarge:
    case IsamStatusRecordTooSmall:
    case IsamStatusDataSizeMismatch:
    case IsamStatusPageSizeMismatch:
        pattern = TranslateText(QStringLiteral("Die Datensätze der Datei %1 haben eine andere Größe: sie ist keine "
                                               "Datei dieser Art oder stammt von einer anderen Version."));
        break;
    case IsamStatusKeyTooLong:
        pattern = TranslateText(QStringLiteral("Ein Schlüssel ist zu lang für den Index %1."));
        break;
    case IsamStatusNotClosed:
        pattern = TranslateText(QStringLiteral("Die Datei %1 wurde nicht ordnungsgemäß geschlossen."));
        break;
    default:
        if (status > 0 && status < IsamStatusReadBeyondEnd)
            return fileName + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(status));
        return QString();
    }
    return pattern.arg(fileName);
}

} // namespace

void IsamFatalError(const IsamDataFile &file)
{
    const int status = IsamState().Status;
    const QString text = TranslateText(QStringLiteral("FATALERROR")) + QLatin1Char(' ') + file.name.left(66) +
                         QStringLiteral(" = ") + QString::number(status);
    const QString words = statusInWords(file.name, status);
    throw TNKException(words.isEmpty() ? text.left(80) : text.left(80) + QLatin1Char('\n') + words);
}
