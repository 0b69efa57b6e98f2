// ADIF files are outside input: the tag scanner must end on any bytes, stay inside them and keep its
// limits.
#include "convert/adif_reader.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TTagScanner scanner;
    scanner.CodeOf = [](const QString &name) {
        if (name.compare(QLatin1String("EOR"), Qt::CaseInsensitive) == 0)
            return ConvCode::EndRecord;
        if (name.compare(QLatin1String("EOH"), Qt::CaseInsensitive) == 0)
            return ConvCode::EndHeader;
        return ConvCode::Unknown;
    };
    scanner.SetBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    scanner.SkipHeader();
    TTagScanner::Tag tag;
    scanner.NextToken();
    size_t steps = 0;
    while (!scanner.Eof()) {
        if (++steps > 4 * size + 16)
            std::abort(); // every step must consume input
        if (scanner.Code == ConvCode::TagOpen) {
            scanner.ReadTag(tag);
            if (tag.Name.size() > 100 || tag.Type.size() > 5)
                std::abort();
        } else {
            scanner.NextToken();
        }
        if (scanner.Token.size() > 255 || scanner.BytesRead() > scanner.TotalBytes())
            std::abort();
    }
    return 0;
}
