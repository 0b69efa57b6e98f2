#pragma once

// What the table readers' fuzz targets share: the input written to a file, every value read, and the
// file checked unchanged afterwards.

#include "convert/table_converter.h"
#include "core/base/exceptions.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <exception>

inline QString WriteFuzzInput(const QString &fileName, const QByteArray &bytes)
{
    static QTemporaryDir dir;
    const QString name = dir.filePath(fileName);
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return name;
}

inline void ReadWholeTable(TImportTable &table)
{
    while (table.Next()) {
        for (int column = 0; column < int(table.Columns.size()); ++column) {
            try {
                table.Value(column);
            } catch (const std::exception &) {
            }
        }
    }
}

inline void AbortIfChanged(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != bytes)
        std::abort();
}
