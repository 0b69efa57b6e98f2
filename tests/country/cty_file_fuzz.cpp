// Country files come from outside; any text must parse without a crash.
#include "tools/cty_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        (void)tnk::ctygen::parseCtyDat(text);
    } catch (const tnk::ctygen::CtyFileError &) {
        // a damaged file is refused with the line that is wrong
    }
    try {
        (void)tnk::ctygen::parseCtyCsvAdif(text);
    } catch (const tnk::ctygen::CtyFileError &) {
    }
    return 0;
}
