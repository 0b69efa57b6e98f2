// libFuzzer target: stored texts of memo and blob fields through the rich-text reader.
#include "logview/object_text.h"
#include "logview/rtf_text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        tnk::logview::DecodeAnsi(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    (void)tnk::logview::RtfToPlainLines(text);
    (void)tnk::logview::StoredTextLines(QStringLiteral("{\\rtf1 ") + text);
    return 0;
}
