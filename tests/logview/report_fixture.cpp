#include "report_fixture.h"

#include "core/base/program_values.h"

#include <QLocale>

namespace tnk::test {

void ReportDbTest::SetUp()
{
    logview::SetScreenPixelsPerInch(96);
    QLocale::setDefault(QLocale::c());
    home = std::make_unique<TempHome>();
    db.open(home->file("reports.mdb"), jet::OpenMode::OpenOrCreate);
    db.execute("CREATE TABLE QSOS (NR COUNTER, Call VARCHAR(15), QTH VARCHAR(30), Band VARCHAR(10), "
               "Freq INTEGER, Note MEMO, Wide VARCHAR(255), Photo LONGBINARY, Scan LONGBINARY)");
    m_hooks = std::make_unique<TDialogHookScope>([this](const TMessageBoxRequest &r) {
        boxes << r.text;
        return TMsgBox::Ok;
    });
    logview::ReportMessageWindow() = [this](const QString &caption, const QStringList &lines) {
        windowLines << caption;
        windowLines += lines;
    };
    run = std::make_unique<logview::TReportRun>(report, db, ProgramValues());
    run->DataQuery = &data;
    run->Connection = &db;
    run->Preview = &preview;
}

void ReportDbTest::TearDown()
{
    run.reset();
    data.Close();
    db.close();
    logview::ReportMessageWindow() = {};
    logview::ResetScreenPixelsPerInch();
    ProgramValues().PrintSlashedZero = false;
    ProgramValues().SlashedZeroChar = 216;
    m_hooks.reset();
}

void ReportDbTest::AddRows(const std::vector<QsoRow> &rows)
{
    db.beginTransaction();
    for (const QsoRow &r : rows)
        db.execute("INSERT INTO QSOS (Call, QTH, Band, Freq) VALUES (:c, :q, :b, :f)",
                   {{"c", r.Call},
                    {"q", r.QTH.isNull() ? QVariant() : QVariant(r.QTH)},
                    {"b", r.Band},
                    {"f", r.Freq}});
    db.commit();
}

void ReportDbTest::AddNumberedRows(int n)
{
    std::vector<QsoRow> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({QString("DL%1ABC").arg(i), "Berlin", "20m", i});
    AddRows(rows);
}

void ReportDbTest::SetQuery(logview::TsrwReport &report, const QStringList &columns,
                            const QStringList &sorted)
{
    report.Query.Clear();
    report.Query.Tables = {{"Q", "QSOS"}};
    int position = 0;
    for (const QString &c : columns) {
        logview::TspqQueryValue v;
        v.ValueAlias = c;
        v.TableAlias = "Q";
        v.Expression = c;
        v.Position = position++;
        if (sorted.contains(c))
            v.Sort = "spqSortAscending";
        report.Query.Values.push_back(v);
    }
    // Sorted values are ordered in the order given.
    std::stable_sort(report.Query.Values.begin(), report.Query.Values.end(),
                     [&](const logview::TspqQueryValue &a, const logview::TspqQueryValue &b) {
                         const int ia = sorted.indexOf(a.ValueAlias), ib = sorted.indexOf(b.ValueAlias);
                         return (ia < 0 ? 1000 : ia) < (ib < 0 ? 1000 : ib);
                     });
}

void ReportDbTest::OpenQuery(logview::TsrwReport &r)
{
    logview::RunQuery(r.Query, db, data);
    data.First();
}

QStringList ReportDbTest::PageTexts(int page) const
{
    QStringList texts;
    for (const logview::TPreviewRecord &r : preview.Page(page).Records)
        if (r.Type == logview::TPreviewRecord::TextLine)
            texts << r.Text;
    return texts;
}

QStringList ReportDbTest::AllTexts() const
{
    QStringList all;
    for (int p = 0; p < preview.PageCount(); ++p)
        all += PageTexts(p);
    return all;
}

std::vector<logview::TPreviewRecord> ReportDbTest::PageRecords(int page,
                                                               logview::TPreviewRecord::Kind kind) const
{
    std::vector<logview::TPreviewRecord> out;
    for (const logview::TPreviewRecord &r : preview.Page(page).Records)
        if (r.Type == kind)
            out.push_back(r);
    return out;
}

} // namespace tnk::test
