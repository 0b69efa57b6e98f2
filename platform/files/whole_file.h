#pragma once

// Replacing a file whole or not at all. The new content goes to a file of its own beside the old one;
// only when every byte is written, on the disk and counted does it take the old file's name, in one
// step. A full disk, a refused write or a kill at any moment leaves the old file as it was, byte for
// byte; the writer keeps the cause in the system's words ("No space left on device").

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tnk::files {

class WholeFileWriter {
public:
    // `permissions` (e.g. 0600) is the new file's mode from its creation on; -1 keeps the mode of the
    // file it replaces, or gives a new file the usual mode (0666 less the umask).
    explicit WholeFileWriter(const QString &fileName, int permissions = -1);
    // A writer that was not committed removes its new file and leaves the old one.
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter &) = delete;
    WholeFileWriter &operator=(const WholeFileWriter &) = delete;

    // Creates the new file beside the old one. Refused, as an editor would refuse it, when the old
    // file may not be written.
    bool Open();
    bool Write(const char *data, qint64 length);
    bool Write(const QByteArray &bytes) { return Write(bytes.constData(), bytes.size()); }
    // Bytes written so far: the position of the next Write.
    qint64 Position() const;
    // Writes over bytes already written (a count or length a format keeps at its front); refused
    // past what was written.
    bool WriteAt(qint64 position, const char *data, qint64 length);
    bool WriteAt(qint64 position, const QByteArray &bytes)
    {
        return WriteAt(position, bytes.constData(), bytes.size());
    }
    // Everything written is on the disk in the new file, flushed and checked for its size; the old
    // file still stands. For several files that must all be complete before any of them takes its name.
    bool Finish();
    // Finish, then the new file takes the old one's name.
    bool Commit();
    // Drops the new file.
    void Cancel();

    QString FileName() const;
    // The cause of the first failure (empty while none); ErrorCode is the system's error number.
    QString ErrorString() const;
    int ErrorCode() const;

private:
    bool finishFile();

    struct Impl;
    std::unique_ptr<Impl> d;
};

// Writes `bytes` as the whole new content of `fileName`; on failure the old file stays and `error`
// (when given) holds the cause.
bool WriteFileWhole(const QString &fileName, const QByteArray &bytes, QString *error = nullptr,
                    int permissions = -1);

// A file a window rewrites on each action of the operator, written whole (as WriteFileWhole) on a
// thread of its own so that the operator does not wait for the disk. Contents given faster than they
// are written are skipped but the last: the file ends with the last content given. Destroying the
// writer waits for that write. `failed` hears the cause of a write that failed, on the writer's thread.
class BackgroundFileWriter {
public:
    explicit BackgroundFileWriter(QString fileName, std::function<void(const QString &)> failed = {});
    ~BackgroundFileWriter();
    BackgroundFileWriter(const BackgroundFileWriter &) = delete;
    BackgroundFileWriter &operator=(const BackgroundFileWriter &) = delete;

    void Write(QByteArray bytes);
    // Waits until the last content given is written; false (with the cause) when that write failed.
    bool Flush(QString *error = nullptr);
    QString FileName() const { return m_fileName; }

private:
    void Run();

    const QString m_fileName;
    const std::function<void(const QString &)> m_failed;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<QByteArray> m_pending;
    bool m_writing = false;
    bool m_stop = false;
    QString m_error;
    std::thread m_thread;
};

// Copies `from` to `to` whole or not at all, as WriteFileWhole writes.
bool CopyFileWhole(const QString &from, const QString &to, QString *error = nullptr);

// Renames `from` over `to` in one step and flushes the folder, so that the new name survives a power
// cut; on failure `error` holds the cause.
bool RenameFileOver(const QString &from, const QString &to, QString *error = nullptr);

// New files are named "<file>.<six characters>.part" until they take their name. True for such a
// name; `fileName` (when given) gets the name the file was meant to take.
bool IsUnfinishedFile(const QString &path, QString *fileName = nullptr);
// Removes the unfinished new files of `fileName` that a killed program left beside it. Only for files
// no other program writes at the same time.
void RemoveUnfinishedFiles(const QString &fileName);

// The steps of writing a file, where a test can make one fail as the system would.
enum class WriteStep {
    Create, // the new file
    Write,  // bytes handed to the system while writing
    Flush,  // the last bytes held back, handed over at the end
    Sync,   // forcing the file to the disk
    Size,   // the file on the disk is shorter than what was written
    Rename  // taking the old file's name
};

// For tests: while it lives, the step fails with `error` for every file whose name ends in
// `fileNameEnd` (every file when empty), as on a disk that runs full.
class InjectedWriteFailure {
public:
    explicit InjectedWriteFailure(WriteStep step, int error = ENOSPC, const QString &fileNameEnd = {});
    ~InjectedWriteFailure();
    InjectedWriteFailure(const InjectedWriteFailure &) = delete;
    InjectedWriteFailure &operator=(const InjectedWriteFailure &) = delete;
};

} // namespace tnk::files
