// Records of the RACB manager file: any bytes, in either layout, must read without a crash and no
// field may be longer than its room.
#include "qso/racb_managers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (bool extended : {false, true}) {
        const TQSLMGRData d = ReadManagerRecord(bytes, extended);
        if (d.Call.size() > 13 || d.Manager.size() > 13 || d.Info.size() > 15 || d.Date.size() > 8)
            std::abort();
    }
    IsExtendedManagerHeader(bytes);
    return 0;
}
