// A one-line-per-QSO list of 100,000 QSOs with the page count in its header: both passes of the run.

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "logview/report_run.h"
#include "support/test_support.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace tnk::logview;

namespace {

void BM_HundredThousandQsoList(benchmark::State &state)
{
    tnk::test::TempHome home;
    SetScreenPixelsPerInch(96);
    tnk::jet::Connection db;
    db.open(home.file("bench.mdb"), tnk::jet::OpenMode::OpenOrCreate);
    db.execute("CREATE TABLE QSOS (NR INTEGER, Call VARCHAR(15), Band VARCHAR(10))");
    db.beginTransaction();
    for (int i = 1; i <= 100000; ++i)
        db.execute("INSERT INTO QSOS (NR, Call, Band) VALUES (:n, :c, '20m')",
                   {{"n", i}, {"c", QString("DL%1ABC").arg(i % 10)}});
    db.commit();

    TsrwReport report;
    report.Query.Tables = {{"Q", "QSOS"}};
    for (const char *c : {"NR", "Call", "Band"}) {
        TspqQueryValue v;
        v.ValueAlias = v.Expression = QString::fromLatin1(c);
        v.TableAlias = "Q";
        report.Query.Values.push_back(v);
    }
    report.Query.Values[0].Sort = "spqSortAscending";
    report.AddSection(skPage, seHeader, {}, 30);
    report.AddSection(skDetail, seHeader, {}, 16);
    report.AddLabel("Head", "QSO list, page @PAGENO of @PAGECOUNT", 400, 20, 0, 10);
    report.AddLabel("Line", "[NR] [Call] [Band]", 400, 14, 30, 10);

    tnk::dataset::TDataSet data;
    TsrwPreview preview;
    TReportRun run(report, db, ProgramValues());
    run.DataQuery = &data;
    run.Connection = &db;
    run.Preview = &preview;
    TDialogHookScope hooks([](const TMessageBoxRequest &) { return TMsgBox::Ok; });
    for (auto _ : state) {
        if (!run.Execute(QString()))
            state.SkipWithError("the run failed");
        benchmark::DoNotOptimize(preview.PageCount());
    }
    state.counters["pages"] = preview.PageCount();
    data.Close();
}

BENCHMARK(BM_HundredThousandQsoList)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
