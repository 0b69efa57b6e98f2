#include "core/db/file_replace.h"

#include "core/base/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

void SyncFolder(const QString &path)
{
    const int fd =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    // A folder that cannot be flushed still holds the renamed entry; only a power cut could lose it.
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QString DatabaseBackupName(const QString &database, bool cutAtFirstDot)
{
    const QFileInfo info(database);
    const QString stem = cutAtFirstDot ? info.baseName() : info.completeBaseName();
    return info.path() + u'/' + stem + QStringLiteral("_BAK.MDB");
}

bool WriteAll(QFile &file, const char *data, qint64 length, QString *error)
{
    while (length > 0) {
        const qint64 written = file.write(data, length);
        if (written <= 0) {
            *error = file.errorString();
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

bool CopyFileDurably(const QString &from, const QString &to, QString *error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = source.errorString();
        return false;
    }
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *error = target.errorString();
        return false;
    }
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(chunk.data(), chunk.size());
        if (got < 0) {
            *error = source.errorString();
            break;
        }
        if (got == 0) {
            if (::fsync(target.handle()) == 0) {
                target.close();
                return true;
            }
            *error = SystemError();
            break;
        }
        if (!WriteAll(target, chunk.constData(), got, error))
            break;
    }
    target.close();
    QFile::remove(to);
    return false;
}

bool RenameOver(const QString &from, const QString &to, QString *error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        *error = SystemError();
        return false;
    }
    SyncFolder(to);
    return true;
}

bool LinkFile(const QString &file, const QString &alias)
{
    return ::link(QFile::encodeName(file).constData(), QFile::encodeName(alias).constData()) == 0;
}

QString RestoreStagingName(const QString &target)
{
    return target + QStringLiteral(".$rs");
}

void RemoveRestoreLeftovers(const QString &target)
{
    const QString staging = RestoreStagingName(target);
    for (const QString &file : {staging, staging + QStringLiteral(".part")}) {
        if (QFileInfo::exists(file) && !QFile::remove(file))
            qCWarning(lcCoreDb) << "leftover of a restore not removed:" << file;
    }
}

void RemoveBackupLeftovers(const QString &folder)
{
    // Only the names the archive writer gives its unfinished volumes.
    const QDir dir(folder);
    const QStringList patterns{QStringLiteral("*.ZIP.part"), QStringLiteral("*.LZH.part"),
                               QStringLiteral("*.[0-9][0-9][0-9].part")};
    for (const QString &name : dir.entryList(patterns, QDir::Files | QDir::Hidden)) {
        if (!QFile::remove(dir.filePath(name)))
            qCWarning(lcCoreDb) << "leftover of a backup not removed:" << dir.filePath(name);
    }
}
