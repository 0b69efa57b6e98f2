#include "support/small_disk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tnk::test {

namespace {

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool WriteProcFile(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

// Moves this thread into a mount namespace of its own, once; empty when that worked, else why not.
QString EnterOwnMountNamespace()
{
    static const QString result = [] {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWNS) != 0) {
            const int asIs = errno;
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return QStringLiteral("no mount namespace: %1; no user namespace: %2")
                    .arg(SystemText(asIs), SystemText(errno));
            WriteProcFile("/proc/self/setgroups", "deny");
            if (!WriteProcFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
                !WriteProcFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
                return QStringLiteral("the user namespace takes no id map: %1").arg(SystemText(errno));
        }
        // Mounts made from here on stay in this namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("the mounts cannot be made private: %1").arg(SystemText(errno));
        return QString();
    }();
    return result;
}

} // namespace

SmallDisk::SmallDisk(const QString &folder, qint64 bytes) : m_folder(folder)
{
    m_reason = EnterOwnMountNamespace();
    if (!m_reason.isEmpty())
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_reason = QStringLiteral("no tmpfs on %1: %2").arg(folder, SystemText(errno));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

void SmallDisk::Fill(const QString &name)
{
    const int fd = ::open(QFile::encodeName(QDir(m_folder).filePath(name)).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    static const char zeros[65536] = {};
    for (size_t chunk = sizeof zeros; chunk > 0; chunk /= 2) {
        while (::write(fd, zeros, chunk) == ssize_t(chunk)) {
        }
    }
    ::close(fd);
}

} // namespace tnk::test
