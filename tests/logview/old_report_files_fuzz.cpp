// libFuzzer target: report files of the older formats through both converters. The first byte picks
// a header for the rest (none, the section format's, the block format's) so that the input reaches
// the section and block readers rather than stopping at the first line.
#include "core/base/dialog_hooks.h"
#include "logview/object_text.h"
#include "logview/old_report_files.h"
#include "logview/report.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static TDialogHookScope quiet([](const TMessageBoxRequest &) { return TMsgBox::Ok; });
    QString text =
        tnk::logview::DecodeAnsi(QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1)));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    switch (data[0] % 3) {
    case 1:
        text.prepend(QStringLiteral("[TARNWICK SQL-REPORT FILE]\nVersion=3.0\nx=y\n[SETTINGS]\n"));
        break;
    case 2:
        text.prepend(QStringLiteral("TARNWICK SQL-REPORT FILE\nBEGIN REPORT\n"));
        break;
    default:
        break;
    }
    tnk::logview::TsrwReport report;
    report.Lines = text.split(u'\n');
    tnk::logview::LoadOldReportFile(report, QString());
    (void)report.SaveToLines();
    return 0;
}
