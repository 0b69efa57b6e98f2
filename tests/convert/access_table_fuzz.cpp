// An Access file is outside input read by a library that trusts its pages: the reader must refuse or
// read any bytes to their end, leaving the file as it was.
#include "table_fuzz_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    AccessReadLimit() = std::chrono::seconds(1);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString name = WriteFuzzInput(QStringLiteral("FUZZ.MDB"), bytes);
    if (name.isEmpty())
        return 0;
    try {
        for (const QString &tableName : AccessTableNames(name).value_or(QStringList()))
            if (std::unique_ptr<TImportTable> table = OpenAccessTable(name, tableName))
                ReadWholeTable(*table);
    } catch (const TNKException &) {
        // a damaged file refused with its message
    }
    AbortIfChanged(name, bytes);
    return 0;
}
