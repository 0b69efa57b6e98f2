// Text lines and version-3 records are outside input: the splitter, the pictures, the record texts and
// the item scanner must end on any bytes and stay inside them.
#include "convert/text_converter.h"
#include "convert/v3_converter.h"
#include "convert/v3_files.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Takes arbitrary bytes twice: as Latin-1 text for the splitter, the picture readers, the
// frequency reader and the item scanner, and as a raw version-3 record for the field readers. Most
// results are dropped, as reaching the end without a crash is the test; only the field count and
// the scanner's length sum are checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList fields = SplitDelimitedLine(text, u',', u'"');
    if (fields.size() >= MaxDelimitedFields)
        std::abort();
    int a = 0, b = 0, c = 0;
    ReadPictureDate(QStringLiteral("dd.mm.yy"), text, a, b, c);
    ReadPictureDate(text.left(20), text.mid(20), a, b, c);
    ReadPictureTime(text.left(20), text.mid(20), a, b, c);
    ReadFrequencyKHz(text);

    TV3LogRecord record;
    std::memcpy(record.Bytes.data(), data, std::min(size, record.Bytes.size()));
    for (const int offset : {V3Log::Call, V3Log::NameQTH, V3Log::RSTSent, V3Log::Band, V3Log::Notes})
        V3Text(record, offset, 38);
    V3SpecialText(record);
    DateOfDosWord(record.Word(V3Log::Date));
    TimeOfDosWord(record.Word(V3Log::StartTime));
    V3BandFrequency(QString::fromLatin1(V3Text(record, V3Log::Band, 5)));
    QString rst;
    qint32 number = 0;
    SplitV3RST(QString::fromLatin1(V3Text(record, V3Log::RSTSent, 7)), QStringLiteral("SSB"), rst, number);
    qsizetype taken = 0;
    // Each item is charged its value and two more characters; if these and the rest exceed the
    // text, the scanner has given out more than it read.
    const QString rest = ScanV3Items(text, [&](QChar, const QString &value) { taken += value.size() + 2; });
    if (rest.size() + taken > text.size())
        std::abort();
    return 0;
}
