// Record and index files of the older version are read from disk as they are: a damaged file may be
// refused, never read out of bounds. The first input byte picks the key length (index) or record
// size (data file); the rest is the file.
#include "core/base/exceptions.h"
#include "core/records/btree_index.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

QString writeFile(const QTemporaryDir &dir, const uint8_t *data, size_t size)
{
    const QString name = dir.filePath(QStringLiteral("fuzz.dat"));
    QFile file(name);
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    return name;
}

void readIndex(const QString &name, int keyLength)
{
    IsamIndexFile index;
    IsamOpenIndexFile(index, name, keyLength, true);
    if (!IsamState().OK)
        return;
    int32_t record = 0;
    QByteArray key;
    for (int steps = 0; steps < 1000; ++steps) {
        IsamNextKey(index, record, key);
        if (!IsamState().OK)
            break;
    }
    key = QByteArrayLiteral("DL");
    IsamFindKey(index, record, key);
}

void readData(const QString &name, int recordSize)
{
    IsamDataFile file;
    IsamOpenDataFile(file, name, recordSize);
    if (!IsamState().OK)
        return;
    QByteArray buffer(recordSize, '\0');
    const int32_t last = qMin<int32_t>(IsamFileLength(file), 1000);
    for (int32_t n = 1; n < last; ++n)
        IsamReadRecord(file, n, buffer.data());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QTemporaryDir dir;
    const QString name = writeFile(dir, data + 1, size - 1);
    try {
        if (data[0] & 0x80)
            readData(name,
                     IsamMinRecordSize + (data[0] & 0x7f) % (IsamMaxRecordSize - IsamMinRecordSize + 1));
        else
            readIndex(name, 1 + data[0] % IsamMaxKeyLength);
    } catch (const TNKException &) {
        // a refused file is the expected answer to damage
    }
    return 0;
}
