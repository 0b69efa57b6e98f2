// Exports of a log view, as the user runs them: a log like a user's (100,000 QSOs over 30,000 calls with
// their call-book and QTH rows, twenty years) shown with all its rows in the log view, then the view's
// Export with the choice dialog answered (all rows, column headers, to a file) as ADIF, CSV and
// worksheet. Beside each, in the same run, the least work for the same result: the bytes that export
// wrote, written through the same whole-file writer, with no database read at all. The "1000000"
// arguments do the same on a log of a million QSOs (run by hand: --benchmark_filter=/1000000).
//
// Further down: a generated view of 100,000 QSOs in 15 columns through the table-view adapter, as CSV
// and as RTF.

#include "convert/ui/convert_services.h"
#include "convert/ui/export_choice_dialog.h"
#include "convert/ui/export_grid_adapters.h"
#include "core/base/dialog_hooks.h"
#include "core/db/data_module.h"
#include "core/seams/convert_seam.h"
#include "core/fixtures/log_db_fixture.h"
#include "logview/ui/grid_log_window.h"
#include "platform/files/whole_file.h"
#include "core/fixtures/user_log_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace {

using tnk::test::TheUserLog;
using tnk::test::UserLog;

// The log view with every row read, as the export finds it after its own preparation.
struct ShownLog {
    TGridLogWindow *window = nullptr;
    explicit ShownLog(int qsos)
    {
        TheUserLog(qsos);
        window = OpenGridLogWindow(QStringLiteral("BenchUser"));
        window->resize(1000, 700);
        window->show();
        QCoreApplication::processEvents();
        window->LoadAllRecords();
        if (window->Grid().DataRowCount() != qsos)
            throw std::runtime_error("the log view did not read every row");
    }
    ~ShownLog() { delete window; }
};

// The export of the view through its menu: the choice dialog takes the type, a file and all rows.
qint64 ExportThroughView(ShownLog &shown, TExportType type, const QString &file)
{
    RegisterConvertServices();
    DialogPresenter().ChooseFileName = [file](QWidget *, const QString &, const QString &, bool, const QString &,
                                              const QString &) { return file; };
    bool chosen = false;
    TDialogHookScope hooks([](const TMessageBoxRequest &) { return TMsgBox::Ok; },
                           [&](QDialog &dialog) {
                               auto *form = qobject_cast<TExportChoiceForm *>(&dialog);
                               if (!form)
                                   return int(QDialog::Rejected);
                               auto *types = form->findChild<QComboBox *>(QStringLiteral("ExportTypeComboBox"));
                               types->setCurrentIndex(types->findText(ExportTypeDisplayName(type)));
                               form->findChild<QRadioButton *>(QStringLiteral("FileRadioButton"))->click();
                               form->findChild<QCheckBox *>(QStringLiteral("SelectedCheckBox"))->setChecked(false);
                               form->findChild<QCheckBox *>(QStringLiteral("LineNrCheckBox"))->setChecked(false);
                               form->findChild<QCheckBox *>(QStringLiteral("HeaderCheckBox"))->setChecked(true);
                               form->OKBtnClick();
                               chosen = true;
                               return form->result();
                           });
    QFile::remove(file);
    shown.window->MnuExportClick();
    DialogPresenter().ChooseFileName = nullptr;
    ResetExportEnvironment();
    ResetConvertSeam();
    if (!chosen)
        throw std::runtime_error("the choice dialog was not shown");
    return QFileInfo(file).size();
}

void UserExport(benchmark::State &state, TExportType type)
{
    ShownLog shown(int(state.range(0)));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("log.") + ExportTypeExtension(type));
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = ExportThroughView(shown, type, file);
    if (bytes <= 0)
        state.SkipWithError("nothing was written");
    state.counters["MB"] = double(bytes) / 1e6;
}

// The same bytes (those of one export made before the clock runs) written whole.
void PlainWrite(benchmark::State &state, TExportType type)
{
    QByteArray bytes;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("log.") + ExportTypeExtension(type));
    {
        ShownLog shown(int(state.range(0)));
        ExportThroughView(shown, type, file);
        QFile written(file);
        if (!written.open(QIODevice::ReadOnly))
            throw std::runtime_error("no export to compare with");
        bytes = written.readAll();
    }
    for (auto _ : state) {
        tnk::files::WholeFileWriter writer(file);
        if (!writer.Open() || !writer.Write(bytes) || !writer.Commit())
            state.SkipWithError("not written");
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

void BM_UserExportAdif(benchmark::State &state)
{
    UserExport(state, TExportType::xADIF);
}
void BM_UserExportAdifPlainWrite(benchmark::State &state)
{
    PlainWrite(state, TExportType::xADIF);
}
void BM_UserExportCsv(benchmark::State &state)
{
    UserExport(state, TExportType::xText_Comma_Delimited);
}
void BM_UserExportCsvPlainWrite(benchmark::State &state)
{
    PlainWrite(state, TExportType::xText_Comma_Delimited);
}
void BM_UserExportWorksheet(benchmark::State &state)
{
    UserExport(state, TExportType::xMicrosoft_Excel);
}
void BM_UserExportWorksheetPlainWrite(benchmark::State &state)
{
    PlainWrite(state, TExportType::xMicrosoft_Excel);
}
BENCHMARK(BM_UserExportAdif)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UserExportAdifPlainWrite)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UserExportCsv)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UserExportCsvPlainWrite)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UserExportWorksheet)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UserExportWorksheetPlainWrite)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_UserExportAdif)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_UserExportAdifPlainWrite)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---- a table view --------------------------------------------------------------------------------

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
