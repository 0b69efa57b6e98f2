// Country files come from outside; any text must parse without a crash.
#include "tools/cty_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)tnk::ctygen::parseCtyDat(text);
    (void)tnk::ctygen::parseCtyCsvAdif(text);
    return 0;
}
