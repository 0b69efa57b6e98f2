// HamCall records come from an outside library and a web service: any bytes must parse without a crash,
// and every field must stay within its width.
#include "qso/hamcall_book.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TCDCallData r;
    ParseHamCallRecord(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), r);
    if (r.Address.str().size() > 255 || r.AddressLine1.str().size() > 50 || r.Call.str().size() > 20)
        std::abort();
    return 0;
}
