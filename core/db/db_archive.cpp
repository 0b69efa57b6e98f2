#include "core/db/db_archive.h"

#include "platform/files/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr qint64 kChunk = 64 * 1024;
constexpr int kMaxVolumes = 999;

QString VolumeName(const QString &firstVolume, int number)
{
    return firstVolume.left(firstVolume.size() - 3) +
           QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

bool IsFirstVolumeName(const QString &name)
{
    return name.endsWith(QLatin1String(".001"));
}

QString LibarchiveMessage(archive *handle)
{
    const char *text = archive_error_string(handle);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("archive error");
}

// Receives the archive bytes and spreads them over the volume files, each written whole beside its
// name; the volumes take their names only when the archive is complete.
struct VolumeWriter {
    QString archive;
    qint64 segmentSize = 0; // 0: one file
    std::vector<std::unique_ptr<tnk::files::WholeFileWriter>> volumes;
    qint64 inCurrent = 0;
    QString error;

    bool Fail(const tnk::files::WholeFileWriter &volume)
    {
        error = volume.ErrorString();
        return false;
    }

    bool FinishCurrent() { return volumes.empty() || volumes.back()->Finish() || Fail(*volumes.back()); }

    bool OpenNext()
    {
        if (!FinishCurrent())
            return false;
        const int number = int(volumes.size()) + 1;
        if (segmentSize > 0 && number > kMaxVolumes) {
            error = QStringLiteral("more than %1 volumes").arg(kMaxVolumes);
            return false;
        }
        volumes.push_back(std::make_unique<tnk::files::WholeFileWriter>(
            segmentSize > 0 ? VolumeName(archive, number) : archive));
        inCurrent = 0;
        return volumes.back()->Open() || Fail(*volumes.back());
    }

    bool Write(const char *data, qint64 length)
    {
        while (length > 0) {
            if (volumes.empty() || (segmentSize > 0 && inCurrent >= segmentSize)) {
                if (!OpenNext())
                    return false;
            }
            const qint64 room = segmentSize > 0 ? std::min(length, segmentSize - inCurrent) : length;
            if (!volumes.back()->Write(data, room))
                return Fail(*volumes.back());
            inCurrent += room;
            data += room;
            length -= room;
        }
        return true;
    }

    void Discard() { volumes.clear(); }
};

// A failed write is kept in the writer and the bytes are taken as written: libarchive, told of the
// failure, would mark the archive fatal and never end its compressor, which then stays allocated.
// The caller stops at the first failure and closes the archive as usual.
la_ssize_t WriteCallback(archive *, void *context, const void *buffer, size_t length)
{
    auto *writer = static_cast<VolumeWriter *>(context);
    if (writer->error.isEmpty())
        writer->Write(static_cast<const char *>(buffer), qint64(length));
    return la_ssize_t(length);
}

int CloseCallback(archive *, void *context)
{
    auto *writer = static_cast<VolumeWriter *>(context);
    if (writer->error.isEmpty())
        writer->FinishCurrent();
    return ARCHIVE_OK;
}

// Presents the volumes as one seekable stream.
struct VolumeReader {
    QStringList names;
    std::vector<qint64> starts;
    qint64 total = 0;
    qint64 position = 0;
    int open = -1;
    QFile file;
    QByteArray buffer = QByteArray(int(kChunk), Qt::Uninitialized);

    explicit VolumeReader(const QStringList &volumes) : names(volumes)
    {
        for (const QString &name : names) {
            starts.push_back(total);
            total += QFileInfo(name).size();
        }
    }

    la_ssize_t Read(const void **data)
    {
        if (position >= total)
            return 0;
        const int index = int(std::upper_bound(starts.begin(), starts.end(), position) - starts.begin()) - 1;
        if (index != open) {
            file.close();
            file.setFileName(names[index]);
            if (!file.open(QIODevice::ReadOnly))
                return -1;
            open = index;
        }
        if (!file.seek(position - starts[size_t(index)]))
            return -1;
        const qint64 got = file.read(buffer.data(), buffer.size());
        if (got <= 0)
            return got == 0 ? 0 : -1;
        position += got;
        *data = buffer.constData();
        return la_ssize_t(got);
    }

    la_int64_t Seek(la_int64_t offset, int whence)
    {
        qint64 target = offset;
        if (whence == SEEK_CUR)
            target += position;
        else if (whence == SEEK_END)
            target += total;
        if (target < 0)
            return ARCHIVE_FATAL;
        position = std::min(target, total);
        return position;
    }
};

la_ssize_t ReadCallback(archive *, void *context, const void **data)
{
    return static_cast<VolumeReader *>(context)->Read(data);
}

la_int64_t SeekCallback(archive *, void *context, la_int64_t offset, int whence)
{
    return static_cast<VolumeReader *>(context)->Seek(offset, whence);
}

la_int64_t SkipCallback(archive *, void *context, la_int64_t request)
{
    auto *reader = static_cast<VolumeReader *>(context);
    const qint64 before = reader->position;
    reader->Seek(request, SEEK_CUR);
    return reader->position - before;
}

using ArchiveHandle = std::unique_ptr<archive, int (*)(archive *)>;

ArchiveHandle OpenForReading(VolumeReader &reader)
{
    ArchiveHandle handle(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(handle.get());
    archive_read_support_format_lha(handle.get());
    archive_read_support_filter_none(handle.get());
    archive_read_set_callback_data(handle.get(), &reader);
    archive_read_set_read_callback(handle.get(), ReadCallback);
    archive_read_set_seek_callback(handle.get(), SeekCallback);
    archive_read_set_skip_callback(handle.get(), SkipCallback);
    if (archive_read_open1(handle.get()) != ARCHIVE_OK)
        throw TArchiveError(LibarchiveMessage(handle.get()));
    return handle;
}

QString EntryFileName(archive_entry *entry)
{
    const char *utf8 = archive_entry_pathname_utf8(entry);
    QString path = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(entry));
    path.replace(u'\\', u'/');
    return path.section(u'/', -1);
}

// The position (among all entries) of the file to expand; -1 when the archive holds no file.
int ChooseEntry(const QStringList &volumes, const QString &preferredName)
{
    VolumeReader reader(volumes);
    ArchiveHandle handle = OpenForReading(reader);
    archive_entry *entry = nullptr;
    int first = -1;
    for (int index = 0;; ++index) {
        const int status = archive_read_next_header(handle.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            throw TArchiveError(LibarchiveMessage(handle.get()));
        if (archive_entry_filetype(entry) != AE_IFREG)
            continue;
        if (EntryFileName(entry).compare(preferredName, Qt::CaseInsensitive) == 0)
            return index;
        if (first < 0)
            first = index;
    }
    return first;
}

} // namespace

void WriteFileArchive(const QString &file, const QString &archive, qint64 segmentSize,
                      const TArchiveProgress &progress)
{
    if (segmentSize > 0 && !IsFirstVolumeName(archive))
        throw TArchiveError(QStringLiteral("The first volume of %1 must end in .001").arg(archive));
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        throw TArchiveError(source.errorString());
    const qint64 size = source.size();

    VolumeWriter writer;
    writer.archive = archive;
    writer.segmentSize = segmentSize;
    ArchiveHandle handle(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(handle.get());
    archive_write_set_bytes_in_last_block(handle.get(), 1);
    std::unique_ptr<archive_entry, void (*)(archive_entry *)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname_utf8(entry.get(), QFileInfo(file).fileName().toUpper().toUtf8().constData());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), size);
    archive_entry_set_mtime(entry.get(), QFileInfo(file).lastModified().toSecsSinceEpoch(), 0);

    const auto fail = [&](const QString &fallback) {
        const QString message = writer.error.isEmpty() ? fallback : writer.error;
        handle.reset();
        writer.Discard();
        throw TArchiveError(message);
    };
    if (archive_write_open(handle.get(), &writer, nullptr, WriteCallback, CloseCallback) != ARCHIVE_OK ||
        archive_write_header(handle.get(), entry.get()) != ARCHIVE_OK)
        fail(LibarchiveMessage(handle.get()));
    QByteArray chunk(int(kChunk), Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const qint64 got = source.read(chunk.data(), std::min(kChunk, size - done));
        if (got <= 0)
            fail(source.errorString());
        if (archive_write_data(handle.get(), chunk.constData(), size_t(got)) != la_ssize_t(got))
            fail(LibarchiveMessage(handle.get()));
        if (!writer.error.isEmpty())
            break;
        done += got;
        if (progress)
            progress(int(done * 100 / size));
    }
    if (archive_write_close(handle.get()) != ARCHIVE_OK || !writer.error.isEmpty())
        fail(LibarchiveMessage(handle.get()));
    if (size == 0 && progress)
        progress(100);

    // The new archive is complete: now the old one (with volumes the new one may not have) goes.
    if (segmentSize > 0) {
        for (const QString &old : ArchiveVolumes(archive))
            QFile::remove(old);
    }
    for (const auto &volume : writer.volumes) {
        if (!volume->Commit()) {
            const QString message = volume->FileName() + QStringLiteral(": ") + volume->ErrorString();
            writer.Discard();
            throw TArchiveError(message);
        }
    }
}

QStringList ArchiveVolumes(const QString &firstVolume)
{
    QStringList volumes;
    if (!IsFirstVolumeName(firstVolume))
        return QFileInfo::exists(firstVolume) ? QStringList{firstVolume} : volumes;
    for (int number = 1; number <= kMaxVolumes; ++number) {
        const QString name = VolumeName(firstVolume, number);
        if (!QFileInfo::exists(name))
            break;
        volumes.append(name);
    }
    return volumes;
}

void ExpandFileArchive(const QStringList &volumes, const QString &preferredName, const QString &target,
                       const TArchiveProgress &progress)
{
    if (volumes.isEmpty())
        throw TArchiveError(QStringLiteral("no archive"));
    const int chosen = ChooseEntry(volumes, preferredName);
    if (chosen < 0)
        throw TArchiveError(QStringLiteral("The archive holds no file"));

    VolumeReader reader(volumes);
    ArchiveHandle handle = OpenForReading(reader);
    archive_entry *entry = nullptr;
    for (int index = 0; index <= chosen; ++index) {
        if (archive_read_next_header(handle.get(), &entry) < ARCHIVE_WARN)
            throw TArchiveError(LibarchiveMessage(handle.get()));
    }
    const qint64 size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
    const QString folder = QFileInfo(target).absolutePath();
    const QStorageInfo disk(folder);
    if (size > 0 && disk.isValid() && disk.bytesAvailable() < size)
        throw TArchiveError(
            QStringLiteral("Not enough free space in %1").arg(QDir::toNativeSeparators(folder)));

    tnk::files::WholeFileWriter out(target);
    if (!out.Open())
        throw TArchiveError(out.ErrorString());
    const auto fail = [&](const QString &message) {
        out.Cancel();
        throw TArchiveError(message);
    };
    QByteArray chunk(int(kChunk), Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        const la_ssize_t got = archive_read_data(handle.get(), chunk.data(), size_t(chunk.size()));
        if (got == 0)
            break;
        if (got < 0)
            fail(LibarchiveMessage(handle.get()));
        if (!out.Write(chunk.constData(), got))
            fail(out.ErrorString());
        done += got;
        if (progress && size > 0)
            progress(int(done * 100 / size));
    }
    if (size >= 0 && done != size)
        fail(QStringLiteral("The archive ends before its file does"));
    if (!out.Commit())
        fail(out.ErrorString());
    if (progress)
        progress(100);
}
