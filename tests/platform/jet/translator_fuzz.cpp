// SQL text reaches the translator from report and query files: any text must translate or be
// refused with the engine's error, never crash.
#include "platform/jet/jet_types.h"
#include "platform/jet/translator.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        (void)tnk::jet::translateJet(sql, {QStringLiteral("pID")});
    } catch (const tnk::jet::DbError &) {
    }
    return 0;
}
