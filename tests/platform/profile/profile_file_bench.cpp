#include "platform/profile/profile_file.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A settings file of the usual size: 60 sections of 15 keys.
void fill(tnk::profile::ProfileFile &ini)
{
    for (int s = 0; s < 60; ++s)
        for (int k = 0; k < 15; ++k)
            ini.WriteString(QStringLiteral("Section%1").arg(s), QStringLiteral("Key%1").arg(k),
                            QStringLiteral("value %1/%2").arg(s).arg(k));
}

void BM_WriteOneKey(benchmark::State &state)
{
    QTemporaryDir dir;
    tnk::profile::ProfileFile ini(dir.filePath("TARNWIK5.INI"));
    fill(ini);
    int i = 0;
    for (auto _ : state)
        ini.WriteString(QStringLiteral("Section30"), QStringLiteral("Key7"), QString::number(i++));
}
BENCHMARK(BM_WriteOneKey);

void BM_ReadOneKey(benchmark::State &state)
{
    QTemporaryDir dir;
    tnk::profile::ProfileFile ini(dir.filePath("TARNWIK5.INI"));
    fill(ini);
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("section59"), QStringLiteral("key14")));
}
BENCHMARK(BM_ReadOneKey);

} // namespace
