// The RACB library's result buffer: any bytes must read without a crash and every field must stay
// within its width, also after the address is completed.
#include "qso/racb_callbook.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TCDCallData r;
    ReadRACBBuffer(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), r);
    CompleteRACBRecord(r);
    if (r.Call.str().size() > 20 || r.Address.str().size() > 255 || r.City.str().size() > 30 ||
        r.Zip.str().size() > 15 || r.AddressLine3.str().size() > 50 || r.AddressLine5.str().size() > 50)
        std::abort();
    return 0;
}
