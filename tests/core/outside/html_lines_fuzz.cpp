// Web pages are outside input: every page must turn into lines, in both modes, without a crash.
#include "core/outside/http_text_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray page(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)HtmlTextLines(page, QByteArrayLiteral("text/html; charset=windows-1252"), false);
    (void)HtmlTextLines(page, QByteArrayLiteral("text/html"), true);
    return 0;
}
