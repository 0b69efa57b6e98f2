#pragma once

// The bytes of a gzip file, empty when it cannot be read (the caller links zlib).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <zlib.h>

namespace tnk::test {

inline QByteArray Gunzip(const QString &file)
{
    QByteArray out;
    gzFile gz = gzopen(QFile::encodeName(file).constData(), "rb");
    if (!gz)
        return out;
    char buffer[4096];
    int n = 0;
    while ((n = gzread(gz, buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    gzclose(gz);
    return out;
}

} // namespace tnk::test
