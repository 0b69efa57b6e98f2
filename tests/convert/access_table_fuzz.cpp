// An Access file is outside input read by a library that trusts its pages: the reader must refuse or
// read any bytes to their end, leaving the file as it was.
#include "convert/table_converter.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    AccessReadLimit() = std::chrono::seconds(5);
    const QString name = dir.filePath(QStringLiteral("FUZZ.MDB"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 0;
    }
    for (const QString &tableName : AccessTableNames(name).value_or(QStringList())) {
        std::unique_ptr<TImportTable> table = OpenAccessTable(name, tableName);
        if (!table)
            continue;
        while (table->Next()) {
            for (int column = 0; column < int(table->Columns.size()); ++column) {
                try {
                    table->Value(column);
                } catch (const std::exception &) {
                }
            }
        }
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != bytes)
        std::abort();
    return 0;
}
