// Exports a generated view of 100,000 QSOs in 15 columns through the table-view adapter, as CSV and as
// RTF, each into a file.

#include "convert/ui/export_grid_adapters.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

constexpr int kQSOs = 100000;
constexpr int kColumns = 15;

QStandardItemModel &GeneratedLog()
{
    static QStandardItemModel *model = [] {
        static const char *const bands[] = {"160M", "80M", "40M", "20M", "15M", "10M"};
        static const char *const modes[] = {"CW", "SSB", "RTTY", "FT8"};
        auto *m = new QStandardItemModel(kQSOs, kColumns);
        m->setHorizontalHeaderLabels({"Nr", "Call", "Date", "Time", "Band", "Mode", "Freq", "RST S", "RST R",
                                      "Name", "QTH", "Locator", "QSL S", "QSL R", "Remarks"});
        const QDate start(2015, 1, 1);
        for (int i = 0; i < kQSOs; ++i) {
            const QStringList row = {
                QString::number(i + 1),
                QStringLiteral("DL%1%2").arg(i % 10).arg(QChar(u'A' + i / 10 % 26)),
                start.addDays(i / 50).toString(QStringLiteral("dd.MM.yyyy")),
                QStringLiteral("%1:%2").arg(i / 60 % 24, 2, 10, QChar(u'0')).arg(i % 60, 2, 10, QChar(u'0')),
                QString::fromLatin1(bands[i % 6]),
                QString::fromLatin1(modes[i % 4]),
                QString::number(14000.0 + (i % 350) / 10.0, 'f', 1),
                QStringLiteral("599"),
                QStringLiteral("579"),
                QStringLiteral("Jürgen"),
                QStringLiteral("München"),
                QStringLiteral("JN58TD"),
                QStringLiteral("Y"),
                QStringLiteral("N"),
                QStringLiteral("{tnx} \"fb\" qso")};
            for (int c = 0; c < kColumns; ++c)
                m->setItem(i, c, new QStandardItem(row[c]));
        }
        return m;
    }();
    return *model;
}

void Export(benchmark::State &state, TExportType type)
{
    QTableView view;
    view.setModel(&GeneratedLog());
    QTemporaryDir dir;
    for (auto _ : state) {
        TExportDBGrid grid(&view);
        grid.SetOptions(TExportOption::ShowColHeaders);
        grid.ExportType = type;
        grid.ViewOnly = false;
        grid.ExportFile = dir.filePath(QStringLiteral("log.") + ExportTypeExtension(type));
        if (!grid.Execute())
            throw std::runtime_error("export failed");
    }
    state.counters["rows"] = kQSOs;
}

void BM_ExportCsv(benchmark::State &state)
{
    Export(state, TExportType::xText_Comma_Delimited);
}
void BM_ExportRtf(benchmark::State &state)
{
    Export(state, TExportType::xRichText);
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportRtf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
