// The multi-database search pages are outside input: any page, as HTML or as raw lines with odd cell
// addresses, must parse without a crash.
#include "core/outside/http_text_reader.h"
#include "qsl/internet_qsl_manager.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QStringList &lines : {QString::fromLatin1(bytes).split(QLatin1Char('\n')),
                                     HtmlTextLines(bytes, QByteArrayLiteral("text/html"), true)}) {
        TQSLMGRList found;
        ParseMultiDBPage(lines, found);
    }
    return 0;
}
