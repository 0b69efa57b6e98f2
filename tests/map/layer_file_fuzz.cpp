// Layer files are outside input: any bytes must index and read without a crash.
#include "map/layer_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TGlobeLYRReader reader;
    reader.OpenBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
                     QStringLiteral("fuzz.lyr"));
    for (int i = 0; i < reader.Count(); ++i)
        reader.Object(i);
    return 0;
}
