// A Paradox table is outside input read by a library that trusts its header: the reader must refuse or
// read any bytes to their end, leaving the file as it was.
#include "convert/table_converter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("FUZZ.DB"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 0;
    }
    if (std::unique_ptr<TImportTable> table = OpenParadoxTable(name)) {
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
