// libFuzzer target: report file text through the object-text reader and the report's reader.
#include "logview/object_text.h"
#include "logview/report.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        tnk::logview::DecodeAnsi(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    try {
        const tnk::logview::TObjectClause clause = tnk::logview::ParseObjectText(text);
        tnk::logview::TsrwReport report;
        report.FromObjectText(clause);
        (void)tnk::logview::WriteObjectText(report.ToObjectText());
    } catch (const std::exception &) {
        // a refused text is the expected answer to most inputs
    }
    return 0;
}
