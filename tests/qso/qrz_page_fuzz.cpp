// QRZ web pages are outside input: any page, as lines, must fill a record without a crash.
#include "core/outside/http_text_reader.h"
#include "qso/internet_callbook.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TCDCallData plain;
    ParseQRZPage(QString::fromLatin1(bytes).split(QLatin1Char('\n')), plain);
    TCDCallData page;
    ParseQRZPage(HtmlTextLines(bytes, QByteArrayLiteral("text/html"), true), page);
    return 0;
}
