/*
 * Replaces files whole: new content is gathered in a buffer, handed to a descriptor opened in the
 * target's own folder, synced and measured, then renamed over the target. WholeFileWriter takes
 * that path in the order Open, Write or WriteAt, Finish, Commit, where Commit runs Finish itself
 * if nobody has, and the first error it meets is the one it keeps. WriteFileWhole and
 * CopyFileWhole drive one writer from start to end; BackgroundFileWriter calls WriteFileWhole from
 * its own thread and shares the pending content under a mutex. Writing steps first consult a
 * process-wide list of injected errors, so a test can make them fail.
 */
#include "platform/files/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tnk::files {

namespace {

// Small writes gather up to this many bytes before a system call; a single piece longer than this
// goes straight to the file.
constexpr qint64 kBufferSize = 64 * 1024;
// newName builds names from this length and the ending below, and IsUnfinishedFile recognizes them
// by the same two, so after a change files left behind under the earlier pattern are no longer
// found.
constexpr int kRandomLength = 6;
const QString kUnfinishedEnd = QStringLiteral(".part");

struct Injection {
    WriteStep step;
    int error;
    QString fileNameEnd;
    // Compared by address when the guard is destroyed, so two guards with equal step, error and
    // name remove only their own entry.
    const InjectedWriteFailure *owner;
};

QMutex &injectionMutex()
{
    static QMutex mutex;
    return mutex;
}

// Each use holds injectionMutex, since writers on several threads search the list while a test
// adds or removes entries.
std::vector<Injection> &injections()
{
    static std::vector<Injection> list;
    return list;
}

// The error a test has put on this step for this file; 0 for none.
int injected(WriteStep step, const QString &fileName)
{
    QMutexLocker lock(&injectionMutex());
    // The entry added first wins when several match.
    for (const Injection &i : injections())
        if (i.step == step && fileName.endsWith(i.fileNameEnd))
            return i.error;
    return 0;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The file a write is meant for: a symbolic link is written through, as an editor does.
QString resolved(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    // Renaming onto the link's own path would replace the link instead of the file behind it. The
    // canonical path is empty when the link points at nothing yet; its direct target is then used,
    // so the write creates that file.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

// A rename changes the folder's entry and not the file's data, so the fsync on the file does not
// make the new name durable; the folder needs one of its own.
void syncFolderOf(const QString &path)
{
    const int fd =
        ::open(encoded(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The rename is done either way; a folder that cannot be flushed only risks it at a power cut.
    ::fsync(fd);
    ::close(fd);
}

// Renames in one step and flushes the folder; 0 or the system's error number.
int renameOver(const QString &from, const QString &to)
{
    // Matched against the destination, so a test names the final file and not the random one.
    int e = injected(WriteStep::Rename, to);
    if (e == 0 && std::rename(encoded(from).constData(), encoded(to).constData()) != 0)
        e = errno;
    if (e == 0)
        syncFolderOf(to);
    return e;
}

} // namespace

struct WholeFileWriter::Impl {
    QString target;
    // Path of the new file while it has one. It is empty for an unnamed file and again after the
    // rename, so that closeAndRemove then unlinks nothing.
    QString temp;
    // The new content in a file without a name until it is complete: a kill leaves nothing behind.
    bool unnamed = false;
    int permissions = -1;
    int fd = -1;
    QByteArray buffer;
    // Counts the bytes Write has accepted, held back ones included: while no write has failed,
    // written less buffer.size() is the length already in the file.
    qint64 written = 0;
    int errorCode = 0;
    QString error;
    bool finished = false;
    bool committed = false;

    // Only the first cause is kept, so the EBADF of a later call on a failed writer does not hide
    // the ENOSPC that led to it. The constant false lets callers return the result directly.
    bool fail(int code, const QString &text = QString())
    {
        if (errorCode == 0) {
            errorCode = code;
            error = text.isEmpty() ? systemText(code) : text;
        }
        return false;
    }

    // Hands bytes to the system; `step` tells a test which one it is.
    bool put(const char *data, qint64 length, WriteStep step)
    {
        if (const int e = injected(step, target))
            return fail(e);
        // The system may take fewer bytes than offered: if 60 of 100 are taken, data moves on by
        // 60 and the loop offers the remaining 40.
        while (length > 0) {
            const ssize_t n = ::write(fd, data, size_t(length));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(errno);
            if (n == 0)
                return fail(ENOSPC); // a file system that takes nothing and says nothing is full
            data += n;
            length -= n;
        }
        return true;
    }

    // pwrite leaves the descriptor's offset alone, so the next put still appends after the bytes
    // handed over before.
    bool putAt(qint64 position, const char *data, qint64 length)
    {
        if (const int e = injected(WriteStep::Write, target))
            return fail(e);
        while (length > 0) {
            const ssize_t n = ::pwrite(fd, data, size_t(length), off_t(position));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(errno);
            if (n == 0)
                return fail(ENOSPC);
            data += n;
            position += n;
            length -= n;
        }
        return true;
    }

    // Closing an unnamed file's only descriptor frees it, so there is nothing to unlink then.
    // Resetting fd and temp turns a repeated call into a no-op, which matters because a failed
    // Commit and the destructor both come here.
    void closeAndRemove()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!temp.isEmpty())
            ::unlink(encoded(temp).constData());
        temp.clear();
    }

    // The name extends the full target path, so the new file lies in the same folder; rename
    // cannot cross file systems.
    QString newName() const
    {
        static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        QString name = target + u'.';
        // sizeof counts the closing zero byte too: 63 less 1 gives 62, and bounded excludes its
        // limit, so the index runs from 0 to 61.
        for (int k = 0; k < kRandomLength; ++k)
            name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        return name + kUnfinishedEnd;
    }

    // Gives the unnamed file its unfinished name beside the target; 0 or the system's error number.
    int nameUnnamed()
    {
        // Following the /proc link leads linkat to the open file itself. linkat refuses a name
        // that exists, so it cannot replace the target; the file gets a temporary name here and
        // the rename does the replacing.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = newName();
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, encoded(name).constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                // From here on closeAndRemove can unlink the file, should the rename fail.
                temp = name;
                unnamed = false;
                return 0;
            }
            // Only a name already taken is worth another random try.
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }
};

WholeFileWriter::WholeFileWriter(const QString &fileName, int permissions) : d(std::make_unique<Impl>())
{
    // Fixed once as a resolved path, so a later change of the link does not redirect the write.
    d->target = resolved(fileName);
    d->permissions = permissions;
}

WholeFileWriter::~WholeFileWriter()
{
    if (!d->committed)
        d->closeAndRemove();
}

bool WholeFileWriter::Open()
{
    // A repeated call creates nothing; it only tells whether a descriptor is open.
    if (d->fd >= 0 || d->errorCode)
        return d->fd >= 0;
    const QByteArray target = encoded(d->target);
    struct stat old;
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return d->fail(EISDIR);
    // rename asks for rights on the folder, not on the file it replaces, so without this test a
    // write-protected file would be replaced.
    if (exists && ::access(target.constData(), W_OK) != 0)
        return d->fail(errno);
    if (const int e = injected(WriteStep::Create, d->target))
        return d->fail(e);
    // A given mode wins, then the old file's. The mask drops the file type and keeps the
    // permission bits: 0100640 becomes 0640.
    const mode_t mode = d->permissions >= 0 ? mode_t(d->permissions) : exists ? (old.st_mode & 07777) : 0666;
    // Where the file system allows it, the new file has no name until it is complete.
    const int unnamed = ::open(encoded(QFileInfo(d->target).absolutePath()).constData(),
                               O_TMPFILE | O_WRONLY | O_CLOEXEC, d->permissions >= 0 ? mode : mode_t(0666));
    // A failed open is not reported: the loop below then creates a file with a name instead.
    if (unnamed >= 0) {
        // open lets the umask narrow the mode, so that 0664 under a umask of 022 comes out as
        // 0644; fchmod then sets it exactly.
        if ((d->permissions >= 0 || exists) && ::fchmod(unnamed, mode) != 0 && d->permissions >= 0) {
            // Recorded before close, which may change errno.
            d->fail(errno);
            ::close(unnamed);
            return false;
        }
        d->fd = unnamed;
        d->unnamed = true;
        d->buffer.reserve(kBufferSize);
        return true;
    }
    // O_EXCL makes open refuse a name in use instead of opening another writer's file, and the
    // next round tries a new random name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = d->newName();
        // a new file gets the umask's say; a replaced or given mode is set exactly
        const int fd = ::open(encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              d->permissions >= 0 ? mode : mode_t(0666));
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return d->fail(errno);
        d->fd = fd;
        d->temp = name;
        if ((d->permissions >= 0 || exists) && ::fchmod(fd, mode) != 0 && d->permissions >= 0) {
            // a mode that was asked for (a secret's 0600) must hold; a kept one is a courtesy
            d->fail(errno);
            d->closeAndRemove();
            return false;
        }
        d->buffer.reserve(kBufferSize);
        return true;
    }
    return d->fail(EEXIST);
}

bool WholeFileWriter::Write(const char *data, qint64 length)
{
    if (d->fd < 0 || d->errorCode || d->finished)
        return d->fail(EBADF);
    if (length <= 0)
        return true;
    d->written += length;
    if (d->buffer.size() + length <= kBufferSize) {
        d->buffer.append(data, length);
        return true;
    }
    // The held bytes must go first or the file would be out of order. With 60000 held and 10000
    // arriving, 70000 exceeds 65536: the 60000 are handed over and the 10000 start the next
    // buffer.
    if (!d->buffer.isEmpty()) {
        if (!d->put(d->buffer.constData(), d->buffer.size(), WriteStep::Write))
            return false;
        d->buffer.clear();
    }
    if (length >= kBufferSize)
        return d->put(data, length, WriteStep::Write);
    d->buffer.append(data, length);
    return true;
}

qint64 WholeFileWriter::Position() const
{
    return d->written;
}

bool WholeFileWriter::WriteAt(qint64 position, const char *data, qint64 length)
{
    if (d->fd < 0 || d->errorCode || d->finished)
        return d->fail(EBADF);
    // Subtracting avoids the overflow that position + length could cause. With 100 bytes written
    // and a length of 8, 92 is the last position accepted.
    if (position < 0 || length < 0 || position > d->written - length)
        return d->fail(EINVAL);
    // the bytes already with the system are written in place, those still held back changed here
    const qint64 handedOver = d->written - d->buffer.size();
    // The part of the patch that lies before the buffer. With 100 bytes written and 30 held,
    // handedOver is 70; 10 bytes at 65 give a head of 5, so five go to the file and five to the
    // buffer's start.
    const qint64 head = std::clamp<qint64>(handedOver - position, 0, length);
    if (head > 0 && !d->putAt(position, data, head))
        return false;
    if (length > head)
        std::memcpy(d->buffer.data() + (position + head - handedOver), data + head, size_t(length - head));
    return true;
}

bool WholeFileWriter::Finish()
{
    // Commit calls this again after a caller's own Finish, and the content must not be synced and
    // closed twice.
    if (d->finished)
        return true;
    if (!finishFile()) {
        d->closeAndRemove();
        return false;
    }
    d->finished = true;
    return true;
}

bool WholeFileWriter::finishFile()
{
    if (d->fd < 0 || d->errorCode)
        return d->fail(EBADF);
    if (!d->buffer.isEmpty() && !d->put(d->buffer.constData(), d->buffer.size(), WriteStep::Flush))
        return false;
    d->buffer = QByteArray();
    // Some file systems report a full disk only here.
    if (const int e = injected(WriteStep::Sync, d->target))
        return d->fail(e);
    if (::fsync(d->fd) != 0)
        return d->fail(errno);
    struct stat st;
    if (::fstat(d->fd, &st) != 0)
        return d->fail(errno);
    // The injected number itself is not used here: it makes the length come out one short, so the
    // comparison below fails as EIO.
    const qint64 onDisk = injected(WriteStep::Size, d->target) ? d->written - 1 : qint64(st.st_size);
    if (onDisk != d->written)
        return d->fail(EIO,
                       QStringLiteral("Only %1 of %2 bytes reached the disk").arg(onDisk).arg(d->written));
    // an unnamed file keeps its descriptor until it takes its name
    if (d->unnamed)
        return true;
    const int fd = d->fd;
    // Cleared before close, because Linux releases the descriptor even when close reports an
    // error; closeAndRemove would otherwise close the same number again, perhaps another thread's
    // file by then.
    d->fd = -1;
    if (::close(fd) != 0)
        return d->fail(errno);
    return true;
}

bool WholeFileWriter::Commit()
{
    if (d->committed)
        return true;
    if (!Finish())
        return false;
    if (d->unnamed) {
        const int fd = d->fd;
        const int e = d->nameUnnamed();
        // The descriptor had to stay open until here, as nameUnnamed reaches the file through its
        // /proc entry.
        d->fd = -1;
        const bool closed = ::close(fd) == 0;
        if (e != 0 || !closed) {
            d->fail(e != 0 ? e : errno);
            d->closeAndRemove();
            return false;
        }
    }
    if (const int e = renameOver(d->temp, d->target)) {
        d->fail(e);
        d->closeAndRemove();
        return false;
    }
    d->temp.clear();
    d->committed = true;
    return true;
}

void WholeFileWriter::Cancel()
{
    if (!d->committed)
        d->closeAndRemove();
}

QString WholeFileWriter::FileName() const
{
    return d->target;
}

QString WholeFileWriter::ErrorString() const
{
    return d->error;
}

int WholeFileWriter::ErrorCode() const
{
    return d->errorCode;
}

bool WriteFileWhole(const QString &fileName, const QByteArray &bytes, QString *error, int permissions)
{
    WholeFileWriter writer(fileName, permissions);
    // The chain stops at the first step that fails, and the writer's destructor then removes the
    // new file.
    if (writer.Open() && writer.Write(bytes) && writer.Commit())
        return true;
    if (error)
        *error = writer.ErrorString();
    return false;
}

bool CopyFileWhole(const QString &from, const QString &to, QString *error)
{
    const auto failed = [error](const QString &cause) {
        if (error)
            *error = cause;
        return false;
    };
    // Opened before the target, so a source that cannot be read creates nothing.
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return failed(source.errorString());
    // No mode is passed, so the source's permissions are not carried over.
    WholeFileWriter target(to);
    if (!target.Open())
        return failed(target.ErrorString());
    // Larger than the writer's buffer, so a full chunk is handed over without being copied into
    // it.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(chunk.data(), chunk.size());
        if (got < 0)
            return failed(source.errorString());
        if (got == 0)
            break;
        if (!target.Write(chunk.constData(), got))
            return failed(target.ErrorString());
    }
    return target.Commit() || failed(target.ErrorString());
}

bool RenameFileOver(const QString &from, const QString &to, QString *error)
{
    // The paths are not resolved: a symbolic link at `to` is itself replaced, unlike with
    // WholeFileWriter.
    const int e = renameOver(from, to);
    if (e != 0 && error)
        *error = systemText(e);
    return e == 0;
}

bool IsUnfinishedFile(const QString &path, QString *fileName)
{
    // Index of the dot before the random characters. "list.txt.k3Zq9B.part" has 20: 20 - 5 - 6 - 1
    // = 8, the length of "list.txt". Testing cut first keeps path[cut] within the string.
    const qsizetype cut = path.size() - kUnfinishedEnd.size() - kRandomLength - 1;
    if (cut <= 0 || !path.endsWith(kUnfinishedEnd) || path[cut] != u'.')
        return false;
    // isLetterOrNumber accepts letters of other scripts as well, which newName does not produce,
    // hence the ASCII limit.
    for (qsizetype k = cut + 1; k < cut + 1 + kRandomLength; ++k)
        if (!(path[k].isLetterOrNumber() && path[k].unicode() < 0x80))
            return false;
    if (fileName)
        *fileName = path.left(cut);
    return true;
}

void RemoveUnfinishedFiles(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QDir folder = info.absoluteDir();
    const QString name = info.fileName();
    // Listed without a name filter: a file name may hold the filter's own wildcards.
    for (const QString &entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QString meant;
        // The prefix alone does not decide: "a.b.k3Zq9B.part" begins with "a" but belongs to
        // "a.b".
        if (entry.size() > name.size() && entry.startsWith(name) && IsUnfinishedFile(entry, &meant) &&
            meant == name)
            QFile::remove(folder.filePath(entry));
    }
}

InjectedWriteFailure::InjectedWriteFailure(WriteStep step, int error, const QString &fileNameEnd)
{
    QMutexLocker lock(&injectionMutex());
    injections().push_back({step, error, fileNameEnd, this});
}

InjectedWriteFailure::~InjectedWriteFailure()
{
    QMutexLocker lock(&injectionMutex());
    auto &list = injections();
    std::erase_if(list, [this](const Injection &i) { return i.owner == this; });
}

BackgroundFileWriter::BackgroundFileWriter(QString fileName, std::function<void(const QString &)> failed)
    : m_fileName(std::move(fileName)), m_failed(std::move(failed))
{
}

BackgroundFileWriter::~BackgroundFileWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so Run cannot miss it between testing its condition and going to
        // sleep. Run looks at pending content before it returns, so the join waits for the last
        // write.
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundFileWriter::Write(QByteArray bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = std::move(bytes);
        // Started with the first content, so a writer that gets none has no thread to join.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    // Flush waits on the same condition variable; waking a single waiter could reach it instead of
    // Run.
    m_changed.notify_all();
}

bool BackgroundFileWriter::Flush(QString *error)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Both tests are needed, as m_pending is already empty while its content is being written.
    // Calling this from m_failed would wait forever, because m_writing is still true there.
    m_changed.wait(lock, [this] { return !m_pending && !m_writing; });
    if (error)
        *error = m_error;
    return m_error.isEmpty();
}

void BackgroundFileWriter::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_pending || m_stop; });
        if (!m_pending)
            return; // stopped with nothing left to write
        const QByteArray bytes = std::move(*m_pending);
        // Moving the content out leaves the optional engaged; without the reset the loop would
        // find content again and Flush would not return.
        m_pending.reset();
        m_writing = true;
        // Released for the disk work, so Write can store newer content meanwhile; the next round
        // picks it up.
        lock.unlock();
        QString error;
        if (!WriteFileWhole(m_fileName, bytes, &error) && m_failed)
            m_failed(error);
        lock.lock();
        m_writing = false;
        // A success stores an empty text and so clears an earlier failure.
        m_error = error;
        m_changed.notify_all();
    }
}

} // namespace tnk::files
