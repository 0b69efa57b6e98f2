// MapInfo files are outside input: any text, split at a zero byte into MIF and MID, must read without a
// crash.
#include "map/shape_readers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\0');
    TGlobeMIFReader reader;
    reader.Parse(split < 0 ? bytes : bytes.left(split), split < 0 ? QByteArray() : bytes.mid(split + 1));
    return 0;
}
