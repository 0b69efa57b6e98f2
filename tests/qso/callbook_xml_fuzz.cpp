// Replies of the XML callbook service are outside input: both readers take any bytes without a crash.
#include "qso/internet_callbook.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    QString key, text;
    (void)ReadXMLSessionKey(reply, key, text);
    TCDCallData r;
    (void)ReadXMLCallData(reply, r, key);
    return 0;
}
