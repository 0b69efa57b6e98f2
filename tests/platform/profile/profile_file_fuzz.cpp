// Settings files are edited by hand; any bytes must read, and a write must keep the file readable.
#include "platform/profile/profile_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    tnk::profile::ProfileFile profile(name);
    for (const QString &section : profile.Sections())
        (void)profile.Entries(section);
    profile.WriteString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("Value"));
    if (profile.ReadString(QStringLiteral("Fuzz"), QStringLiteral("Key")) != QStringLiteral("Value"))
        __builtin_trap();
    return 0;
}
