// Building the two manager indexes of a RACB manager file of 100,000 stations.
#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "qso/racb_managers.h"
#include "support/test_support.h"

#include <QFile>
#include <benchmark/benchmark.h>

namespace {

// Builds one field as a length byte, the value and spaces up to the room. text("INFO", 15) gives
// the byte 4, four letters and 11 spaces, 16 bytes in all. The value must not exceed the room, or
// every later record would be shifted.
QByteArray text(const QByteArray &value, int room)
{
    return char(value.size()) + value + QByteArray(room - value.size(), ' ');
}

void BM_IndexManagerFile(benchmark::State &state)
{
    const int records = int(state.range(0));
    tnk::test::TempHome home;
    ResetSettingsIni();
    // The header takes up one record of the same 14 + 14 + 16 + 9 = 53 bytes as a station.
    QByteArray file = text("", 13) + text("", 13) + text("INFO", 15) + text("", 8);
    file.reserve(qsizetype(records + 1) * RACBExtendedRecordSize);
    for (int i = 0; i < records; ++i) {
        // calls spread over many prefixes; every tenth station shares its manager with others
        const QByteArray call = "DL" + QByteArray::number(i % 10) + QByteArray::number(100000 + i).right(5);
        // Stations 0 and 7 both get W0M0, so the manager index has to hold repeated keys.
        const QByteArray manager = "W" + QByteArray::number(i % 7) + "M" + QByteArray::number(i / 10 % 1000);
        file += text(call.left(13), 13) + text(manager.left(13), 13) + text("via bureau", 15) +
                text("20240101", 8);
    }
    home.writeFile("qslmgr.dat", file);
    SettingsIni().WriteString("QSL_Manager", "RACB", home.file("qslmgr.dat"));
    // Open asks before it builds an index, and a No would make it fail.
    TDialogHookScope yes([](const TMessageBoxRequest &) { return TMsgBox::Yes; });
    for (auto _ : state) {
        TQSLMRACB source(SettingsIni());
        if (!source.Open())
            state.SkipWithError("index build failed");
        // the next open must ask again
        state.PauseTiming();
        QFile::remove(source.IndexFolder + "RACBMGR.IXN");
        state.ResumeTiming();
    }
    ResetSettingsIni();
}
BENCHMARK(BM_IndexManagerFile)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
