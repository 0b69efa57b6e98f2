/*
 * Tests how a stored report or query becomes the contents of a log grid. A TGridDefinition carries
 * the report, its file name and the owner's class name; LoadReportIntoGrid runs it in one of three
 * modes: as stored, after choosing a file, or after editing. Column layouts go to files named
 * after the report and the owner, and are read back at the next load. Dialogs are replaced by
 * global hooks, which each test sets before loading and TearDown clears.
 */
#include "core/base/program_environment.h"
#include "core/fixtures/log_db_fixture.h"
#include "logview/grid_loading.h"
#include "logview/query_model.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tnk::logview;

namespace {

// Every test begins with an open log of three contacts and existing Reports and Queries folders
// below the program folder.
class GridLoadingTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog();
        // Gives DL1AA, DL2AA and DL3AA. Only number 2 has L_QSL_SEND set, so grouping by that
        // column yields two groups, of two contacts and one. The rows go into LOGBOOK, while the
        // queries read them through QSO.
        for (int nr = 1; nr <= 3; ++nr)
            Exec(QString("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID, "
                         "L_QSL_SEND) VALUES (%1, 'DL%1AA', 1, 0, 1, 1, %2)")
                     .arg(nr)
                     .arg(nr == 2 ? 1 : 0));
        // Opening a file for writing does not create its folder, so both must exist before
        // anything is saved.
        QDir().mkpath(ProgramDir() + "Reports");
        QDir().mkpath(ProgramDir() + "Queries");
    }
    void TearDown() override
    {
        // The hooks hold lambdas that capture a test's local variables by reference; left in
        // place, they would be called in a later test with dead references.
        DialogPresenter().ChooseFileName = nullptr;
        ResetTNKDataModel();
        ResetGridLoadingHooks();
        DataModuleTest::TearDown();
    }

    // A query of number and call, restricted to one QSO number when given.
    static TsrwReport CallQuery(int only = 0)
    {
        TsrwReport r;
        r.Kind = 0;
        r.Query.Tables = {{"Qso", "QSO"}};
        TspqQueryValue nr, call;
        nr.ValueAlias = "L_QSONR", nr.TableAlias = "Qso", nr.Expression = "L_QSONR";
        call.ValueAlias = "Call", call.TableAlias = "Qso", call.Expression = "L_CALL";
        // Zero means no restriction, which works because the contact numbers start at 1.
        // CallQuery(2) filters for L_QSONR equal to "2" and gives one row.
        if (only)
            nr.Filters = {{1, "spqFilterEqual", QString::number(only)}};
        r.Query.Values = {nr, call};
        return r;
    }

    // Reports/Confirmed DXCC.RPT: number, call and QSL sent under the alias QSLS.
    QString WriteReport()
    {
        TsrwReport r;
        r.Query.Tables = {{"Qso", "QSO"}};
        TspqQueryValue nr, call, sent;
        // The ascending sort fixes the row order, so tests can address a contact by its row: row 1
        // is number 2.
        nr.ValueAlias = "L_QSONR", nr.TableAlias = "Qso", nr.Expression = "L_QSONR",
        nr.Sort = "spqSortAscending";
        call.ValueAlias = "Call", call.TableAlias = "Qso", call.Expression = "L_CALL";
        // The alias differs from the column name on purpose, so a test can see which of the two
        // the grid uses.
        sent.ValueAlias = "QSLS", sent.TableAlias = "Qso", sent.Expression = "L_QSL_SEND";
        r.Query.Values = {nr, call, sent};
        const QString file = ProgramDir() + "Reports/Confirmed DXCC.RPT";
        EXPECT_TRUE(r.SaveToFile(file));
        return file;
    }
};

TEST_F(GridLoadingTest, LayoutFileNamesFollowDefinitionAndWindowClass)
{
    TGridDefinition table(MainConnection().Jet());
    table.Report.FileName = ProgramDir() + "Reports/Confirmed DXCC.RPT";
    // The layout name is the report's path without extension, an underscore and the owner's class
    // name. TGridLogWindow is the owner when none is set.
    EXPECT_EQ(GridLayoutFileName(table), ProgramDir() + "Reports/Confirmed DXCC_TGridLogWindow.RPL");
    TGridDefinition group(MainConnection().Jet());
    group.OwnerClassName = "TGroupView";
    // Without a report file the layout goes to the program folder under the name Default.
    EXPECT_EQ(GridLayoutFileName(group), ProgramDir() + "Default_TGroupView.RPL");
    table.Report.FileName = ProgramDir() + "Reports/a.b.RPT";
    // The name is cut at its first dot, so "a.b.RPT" gives "a" and not "a.b".
    EXPECT_EQ(GridLayoutFileName(table), ProgramDir() + "Reports/a_TGridLogWindow.RPL");
}

TEST_F(GridLoadingTest, LoadingRunsTheFileShowsChecksCountsAndWritesTheLayout)
{
    const QString file = WriteReport();
    TGridDefinition definition(MainConnection().Jet());
    definition.Report.FileName = file;
    tnk::grid::TGridModel grid;
    QStringList map;
    ASSERT_TRUE(LoadReportIntoGrid(grid, definition, lmRunStored, &map));
    ASSERT_EQ(grid.ColumnCount(), 3);
    EXPECT_EQ(grid.DataRowCount(), 3);
    EXPECT_EQ(CountGridRecords(grid), 3);
    const tnk::grid::TGridColumn &sent = grid.Column(2);
    EXPECT_EQ(sent.FieldName, "QSLS");
    // The column becomes a check box although its alias is QSLS: Name keeps the underlying column,
    // FieldName the alias.
    EXPECT_EQ(sent.Kind, tnk::grid::TColumnKind::Check);
    EXPECT_EQ(sent.Name, "L_QSL_SEND");
    // Row 1 is contact number 2, the one stored with L_QSL_SEND = 1.
    EXPECT_EQ(grid.data(grid.index(1, 2), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(grid.Column(0).Tag, 1);
    EXPECT_EQ(grid.FooterText(nullptr), " (Nr. of QSO's = 3)");
    EXPECT_EQ(map.value(2), "QSLS=QSO.L_QSL_SEND");
    const QString layout = ProgramDir() + "Reports/Confirmed DXCC_TGridLogWindow.RPL";
    EXPECT_TRUE(QFile::exists(layout));

    // The layout is read at the next load; the same report in a group view has its own file.
    grid.Column(1).Width = 140;
    // The width is changed only in memory until this call writes it; a fresh grid then shows that
    // it comes from the file.
    SaveGridLayout(grid, definition);
    tnk::grid::TGridModel again;
    ASSERT_TRUE(LoadReportIntoGrid(again, definition, lmRunStored));
    EXPECT_EQ(again.Column(1).Width, 140);
    TGridDefinition inGroup(MainConnection().Jet());
    // The owner has to be set before loading, because its name is part of the layout file's name.
    inGroup.OwnerClassName = "TGroupView";
    inGroup.Report.FileName = file;
    tnk::grid::TGridModel groupGrid;
    ASSERT_TRUE(LoadReportIntoGrid(groupGrid, inGroup, lmRunStored));
    EXPECT_TRUE(QFile::exists(ProgramDir() + "Reports/Confirmed DXCC_TGroupView.RPL"));

    // Walking the data rows of a grouped grid skips the group rows.
    groupGrid.SetGrouping({2});
    groupGrid.Rebuild();
    groupGrid.ExpandAll();
    EXPECT_EQ(CountGridRecords(groupGrid), 3);
    tnk::grid::TGridNode *first = groupGrid.TopNodes()[0].get();
    // With these flags the search runs forward, from the group row to the first data row after it.
    tnk::grid::TGridNode *leaf = FindEdgeLeaf(groupGrid, first, false, true);
    ASSERT_NE(leaf, nullptr);
    EXPECT_FALSE(leaf->IsGroup());
    // Starts at the last row of the first group, so the next row in the tree is a group row that
    // has to be passed over.
    tnk::grid::TGridNode *next = FindEdgeLeaf(groupGrid, first->Children.back().get(), false, true);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Parent, groupGrid.TopNodes()[1].get()); // over the second group's row
    // The flags swapped search backward, and the same group row is skipped on the way back.
    EXPECT_EQ(FindEdgeLeaf(groupGrid, next, true, false), first->Children.back().get());
}

TEST_F(GridLoadingTest, WithoutQSONumberNoCountAndMissingFileRunsTheDefinition)
{
    TGridDefinition definition(MainConnection().Jet());
    definition.Report.FileName = ProgramDir() + "Reports/gone.RPT";
    definition.Report.Query.Tables = {{"Qso", "QSO"}};
    TspqQueryValue call;
    call.ValueAlias = "Call", call.TableAlias = "Qso", call.Expression = "L_CALL";
    definition.Report.Query.Values = {call};
    tnk::grid::TGridModel grid;
    ASSERT_TRUE(LoadReportIntoGrid(grid, definition, lmRunStored));
    // The name of the missing file is dropped and the query held in the definition runs in its
    // place.
    EXPECT_TRUE(definition.Report.FileName.isEmpty());
    // The query has no L_QSONR column, so the footer shows no number of contacts even though three
    // rows are loaded.
    EXPECT_EQ(grid.FooterText(nullptr), "");
    EXPECT_EQ(grid.DataRowCount(), 3);
}

TEST_F(GridLoadingTest, ChoosingAFileStartsInTheKindsFolderAndCancelReRunsTheDefinition)
{
    TsrwReport chosenQuery = CallQuery(2);
    const QString queryFile = ProgramDir() + "Queries/Second.SPQ";
    ASSERT_TRUE(chosenQuery.SaveToFile(queryFile));
    QStringList folders;
    QString answer = queryFile;
    // The hook captures answer by reference, so assigning to it later changes what the next choice
    // returns. An empty answer stands for a cancelled dialog.
    GridLoadingHooks().ChooseDefinitionFile = [&](const QString &folder) {
        folders << folder;
        return answer;
    };

    TGridDefinition definition(MainConnection().Jet());
    definition.Report = CallQuery(); // a query without a file
    tnk::grid::TGridModel grid;
    ASSERT_TRUE(LoadReportIntoGrid(grid, definition, lmChooseFile));
    EXPECT_EQ(definition.Report.FileName, queryFile);
    // The chosen file filters for number 2, while the definition it replaces would have shown
    // three rows.
    EXPECT_EQ(grid.DataRowCount(), 1);
    // The definition shown before is kept in its layout file before it is replaced.
    EXPECT_TRUE(QFile::exists(ProgramDir() + "Default_TGridLogWindow.RPL"));

    answer.clear(); // cancelled: the chosen file runs again
    ASSERT_TRUE(LoadReportIntoGrid(grid, definition, lmChooseFile));
    EXPECT_EQ(definition.Report.FileName, queryFile);
    EXPECT_EQ(grid.DataRowCount(), 1);

    // answer is still empty here, so this choice is cancelled as well and the report's own
    // unfiltered query runs, giving three rows.
    TGridDefinition report(MainConnection().Jet());
    report.Report.Kind = 1;
    report.Report.Query = CallQuery().Query;
    ASSERT_TRUE(LoadReportIntoGrid(grid, report, lmChooseFile));
    EXPECT_EQ(grid.DataRowCount(), 3);
    // One entry per load, in order: kind 0 starts in Queries, kind 1 in Reports.
    EXPECT_EQ(folders,
              QStringList({ProgramDir() + "Queries/", ProgramDir() + "Queries/", ProgramDir() + "Reports/"}));
}

TEST_F(GridLoadingTest, AnOldReportFileIsConvertedOnlyWhenTheOlderReaderReadsIt)
{
    const QString file = ProgramDir() + "Reports/Old.RPT";
    // Anything that does not begin with "object" will do as a file in the older form.
    const QByteArray oldText = "TNK3 report\r\nQSO list\r\n";
    // An ASSERT inside a lambda returns from the lambda only, so the test itself would go on after
    // a failed open.
    auto writeOld = [&] {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(oldText);
    };
    auto firstLine = [&] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? QString::fromLatin1(in.readLine()).trimmed() : QString();
    };
    writeOld();
    GridLoadingHooks().ChooseDefinitionFile = [&](const QString &) { return file; };

    // No older reader yet: the file must survive untouched.
    TGridDefinition unread(MainConnection().Jet());
    unread.Report.Kind = 1;
    tnk::grid::TGridModel grid;
    // The result is left unchecked, since this step is about the bytes on disk: a load that can't
    // read the file must not write to it either.
    LoadReportIntoGrid(grid, unread, lmChooseFile);
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), oldText);
    kept.close();

    TGridDefinition definition(MainConnection().Jet());
    definition.Report.Kind = 1;
    QStringList seen;
    // Stands in for the reader of the older form: it fills the query and reports success, after
    // which the file is rewritten.
    definition.Report.LoadOldReportFile = [&](TsrwReport &r, const QString &name) {
        seen << name;
        r.Query = CallQuery().Query;
        return true;
    };
    ASSERT_TRUE(LoadReportIntoGrid(grid, definition, lmChooseFile));
    // Equality with a one-element list also shows that the reader was called only once.
    EXPECT_EQ(seen, QStringList{file});
    EXPECT_EQ(grid.DataRowCount(), 3);
    // The file is opened anew for each call, so this sees the rewritten text. "object" begins the
    // current form.
    EXPECT_TRUE(firstLine().startsWith("object", Qt::CaseInsensitive)) << firstLine().toStdString();
    TsrwReport converted;
    ASSERT_TRUE(converted.LoadFromFile(file));
    EXPECT_EQ(converted.Query.Values.size(), 2u);
}

TEST_F(GridLoadingTest, AQueryFileIsEditedAsStoredAndAReportWithoutItsFile)
{
    const QString queryFile = ProgramDir() + "Queries/Calls.SPQ";
    ASSERT_TRUE(CallQuery(3).SaveToFile(queryFile));
    const QString reportFile = ProgramDir() + "Reports/Calls.RPT";
    ASSERT_TRUE(CallQuery().SaveToFile(reportFile));
    QStringList edited;
    QList<int> kinds;
    bool accept = true;
    GridLoadingHooks().EditQuery = [&](TsrwReport &r, tnk::jet::Connection &log) {
        EXPECT_EQ(&log, &MainConnection().Jet());
        edited << r.FileName;
        kinds << r.Kind;
        EXPECT_EQ(r.Query.Values.size(), 2u);                  // as stored: no column the view adds
        // The hook changes the query even when it will answer false, so the cancelled case below
        // proves that the change is thrown away.
        r.Query.Values[0].Filters = {{1, "spqFilterLE", "2"}}; // the operator narrows the query
        return accept;
    };

    // Accepted edits of a query file are written back into it and run from it.
    TGridDefinition query(MainConnection().Jet());
    query.Report.FileName = queryFile;
    // Adds a third column after loading, as a view may do. It must reach neither the editor nor
    // the saved file, hence the two values expected in both.
    query.Report.OnAfterReportLoaded = [](TsrwReport &r) { r.Query.Values.push_back(r.Query.Values[0]); };
    tnk::grid::TGridModel grid;
    ASSERT_TRUE(LoadReportIntoGrid(grid, query, lmEditInDialog));
    // The edit replaces the filter for number 3 by one for numbers up to 2, so two rows remain.
    EXPECT_EQ(grid.DataRowCount(), 2);
    EXPECT_EQ(query.Report.FileName, queryFile);
    TsrwReport stored;
    ASSERT_TRUE(stored.LoadFromFile(queryFile));
    EXPECT_EQ(stored.Query.Values.size(), 2u);
    EXPECT_EQ(stored.Query.Values[0].Filters.at(0).Operator, "spqFilterLE");
    EXPECT_TRUE(stored.Lines.value(0).contains("TspqPowerQuery")) << stored.Lines.value(0).toStdString();

    // Cancelled, the file stays as it was.
    ASSERT_TRUE(CallQuery(3).SaveToFile(queryFile));
    accept = false;
    // Cancelling the editor does not fail the load: the stored query runs and shows number 3
    // alone.
    ASSERT_TRUE(LoadReportIntoGrid(grid, query, lmEditInDialog));
    EXPECT_EQ(grid.DataRowCount(), 1);

    // A report is edited as loaded and runs without its file, which it keeps.
    accept = true;
    TGridDefinition report(MainConnection().Jet());
    report.Report.Kind = 1;
    ASSERT_TRUE(report.Report.LoadFromFile(reportFile));
    report.Report.FileName = reportFile;
    ASSERT_TRUE(LoadReportIntoGrid(grid, report, lmEditInDialog));
    EXPECT_EQ(grid.DataRowCount(), 2); // the edit runs, not the file
    EXPECT_EQ(report.Report.FileName, reportFile);
    // The last entry is empty because a report is handed to the editor without its file name; the
    // name is back in the definition after the load.
    EXPECT_EQ(edited, QStringList({queryFile, queryFile, QString()}));
    EXPECT_EQ(kinds, QList<int>({0, 0, 1})); // a query file stays a query
}

TEST_F(GridLoadingTest, SaveQueryAsOffersTheKindsFolderAndTakesOnlyANewName)
{
    // Holds the arguments of the latest dialog call; each call overwrites them.
    struct Asked {
        QString current, filter, title, folder;
    } asked;
    QString answer;
    DialogPresenter().ChooseFileName = [&](QWidget *, const QString &current, const QString &filter,
                                           bool saving, const QString &title, const QString &folder,
                                           const QString &) {
        EXPECT_TRUE(saving);
        asked = {current, filter, title, folder};
        // The presenter hands back the proposed name when the user cancels, so an unchanged name
        // has to count as a cancel.
        return answer.isEmpty() ? current : answer;
    };
    TsrwReport query = CallQuery();
    query.FileName = ProgramDir() + "Queries/Old.spq";
    EXPECT_FALSE(SaveQueryAs(query)); // cancelled: the proposed name comes back
    EXPECT_EQ(asked.current, query.FileName);
    EXPECT_EQ(asked.filter, "Query (*.spq)|*.spq|All Files (*.*)|*.*");
    EXPECT_EQ(asked.title, "Query Save As");
    EXPECT_EQ(asked.folder, ProgramDir() + "Queries");
    EXPECT_FALSE(QFile::exists(query.FileName));

    answer = ProgramDir() + "Queries/New";
    ASSERT_TRUE(SaveQueryAs(query));
    // The answer had no extension; the one for the kind is appended, and the report takes over the
    // new name.
    EXPECT_EQ(query.FileName, ProgramDir() + "Queries/New.spq");
    TsrwReport back;
    ASSERT_TRUE(back.LoadFromFile(query.FileName));
    EXPECT_EQ(back.Query, query.Query);

    TsrwReport report = CallQuery();
    report.Kind = 1;
    TNKDataModel().DefaultFolder = ProgramDir() + "Reports";
    // The folder does not exist, so the file can't be written: saving returns false and one
    // message is shown.
    answer = ProgramDir() + "No such folder/R.rpt";
    EXPECT_FALSE(SaveQueryAs(report));
    EXPECT_EQ(asked.title, "Report Save As");
    EXPECT_EQ(asked.filter, "Report (*.rpt)|*.rpt|All Files (*.*)|*.*");
    EXPECT_EQ(asked.folder, ProgramDir() + "Reports");
    EXPECT_EQ(boxTexts().size(), 1u);
}

} // namespace
