// Data files and Schema.ini sections come from outside: any bytes must decode, split into at least
// one field and parse as a section without a crash.
#include "platform/jet/text_driver.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString oem = tnk::jet::decodeTextBytes(bytes, QStringLiteral("OEM"));
    const QString latin = tnk::jet::decodeTextBytes(bytes, QStringLiteral("1252"));
    for (const QString &text : {oem, latin}) {
        for (const QString &line : text.split(u'\n')) {
            const QStringList fields = tnk::jet::splitTextLine(line, u';');
            if (fields.isEmpty())
                __builtin_trap();
            const QStringList pair = line.split(u'=');
            tnk::jet::parseTextFormat({{pair.value(0), pair.value(1)}});
            tnk::jet::delimiterOfFormat(line);
        }
        tnk::jet::encodeWindows1252(text);
    }
    return 0;
}
