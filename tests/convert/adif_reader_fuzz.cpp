// ADIF files are outside input: the tag scanner must end on any bytes, stay inside them, move on with
// every tag and keep its limits.
#include "convert/adif_reader.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TTagScanner scanner;
    scanner.CodeOf = [](const QString &) { return ConvCode::Unknown; };
    scanner.SetBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    scanner.SkipHeader();
    TTagScanner::Tag tag;
    size_t steps = 0;
    qint64 before = scanner.BytesRead();
    for (;;) {
        const TTagScanner::TagKind kind = scanner.Next(tag);
        if (kind == TTagScanner::EndOfFile)
            break;
        if (++steps > size + 1)
            std::abort(); // every tag must consume input
        const qint64 after = scanner.BytesRead();
        if (after <= before && tag.Faults == TTagScanner::NoFault)
            std::abort();
        before = after;
        if (tag.Name.size() > 100 || tag.Type.size() > 5)
            std::abort();
        qsizetype characters = 0;
        for (const QString &line : std::as_const(tag.Lines))
            characters += line.size();
        if (characters > TTagScanner::kValueLimit)
            std::abort();
        if (scanner.BytesRead() > scanner.TotalBytes())
            std::abort();
    }
    if (scanner.BytesRead() != scanner.TotalBytes())
        std::abort(); // the end of the file was reached
    return 0;
}
