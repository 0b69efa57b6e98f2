// A Paradox table is outside input read by a library that trusts its header: the reader must refuse or
// read any bytes to their end, leaving the file as it was.
#include "table_fuzz_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString name = WriteFuzzInput(QStringLiteral("FUZZ.DB"), bytes);
    if (name.isEmpty())
        return 0;
    try {
        if (std::unique_ptr<TImportTable> table = OpenParadoxTable(name))
            ReadWholeTable(*table);
    } catch (const TNKException &) {
        // a damaged table refused with its message
    }
    AbortIfChanged(name, bytes);
    return 0;
}
