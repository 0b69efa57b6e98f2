// A backup archive is outside input: a damaged or hostile one may be refused, never read out of bounds
// or expanded anywhere but the chosen file. The first input byte splits the rest into two volumes.
#include "core/db/db_archive.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

QString writeFile(const QTemporaryDir &dir, const QString &name, const uint8_t *data, size_t size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QTemporaryDir dir;
    const size_t split = std::min(size_t(data[0]) * 16, size - 1);
    const QStringList volumes{writeFile(dir, QStringLiteral("SAVE.001"), data + 1, split),
                              writeFile(dir, QStringLiteral("SAVE.002"), data + 1 + split, size - 1 - split)};
    try {
        ExpandFileArchive(volumes, QStringLiteral("LOG.MDB"), dir.filePath(QStringLiteral("LOG.MDB")));
    } catch (const TArchiveError &) {
    }
    return 0;
}
