#pragma once

#include <QString>

namespace tnk::test {

// A folder on a file system of a few bytes (a tmpfs), for tests of a disk that runs full. The tmpfs is
// mounted in a mount namespace of the test's own (a user namespace where the test is not root), so
// that nothing shows outside the test. Where the system allows neither, Mounted() is false and
// Reason() says why: a test then skips its real-disk part.
class SmallDisk {
public:
    // `folder` must exist; it is empty while the disk is mounted on it.
    SmallDisk(const QString &folder, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool Mounted() const { return m_mounted; }
    QString Reason() const { return m_reason; }
    // Writes a file of that name on the disk until not one byte more fits.
    void Fill(const QString &name = QStringLiteral("filler"));

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_reason;
};

} // namespace tnk::test
