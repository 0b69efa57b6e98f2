#include "core/base/program_environment.h"
#include "core/fixtures/log_db_fixture.h"
#include "logview/grid_loading.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tnk::logview;

namespace {

class GridLoadingTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog();
        for (int nr = 1; nr <= 3; ++nr)
            Exec(QString("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID, "
                         "L_QSL_SEND) VALUES (%1, 'DL%1AA', 1, 0, 1, 1, %2)")
                     .arg(nr)
                     .arg(nr == 2 ? 1 : 0));
        QDir().mkpath(ProgramDir() + "Reports");
    }

    // Reports/Confirmed DXCC.RPT: number, call and QSL sent under the alias QSLS.
    QString WriteReport()
    {
        TsrwReport r;
        r.Query.Tables = {{"Qso", "QSO"}};
        TspqQueryValue nr, call, sent;
        nr.ValueAlias = "L_QSONR", nr.TableAlias = "Qso", nr.Expression = "L_QSONR", nr.Sort = "spqSortAscending";
        call.ValueAlias = "Call", call.TableAlias = "Qso", call.Expression = "L_CALL";
        sent.ValueAlias = "QSLS", sent.TableAlias = "Qso", sent.Expression = "L_QSL_SEND";
        r.Query.Values = {nr, call, sent};
        const QString file = ProgramDir() + "Reports/Confirmed DXCC.RPT";
        EXPECT_TRUE(r.SaveToFile(file));
        return file;
    }
};

TEST_F(GridLoadingTest, LayoutFileNamesFollowDefinitionAndWindowClass)
{
    TGridDefinition table;
    table.Report.FileName = ProgramDir() + "Reports/Confirmed DXCC.RPT";
    EXPECT_EQ(GridLayoutFileName(table), ProgramDir() + "Reports/Confirmed DXCC_TGridLogWindow.RPL");
    TGridDefinition group;
    group.OwnerClassName = "TGroupView";
    EXPECT_EQ(GridLayoutFileName(group), ProgramDir() + "Default_TGroupView.RPL");
    table.Report.FileName = ProgramDir() + "Reports/a.b.RPT";
    EXPECT_EQ(GridLayoutFileName(table), ProgramDir() + "Reports/a_TGridLogWindow.RPL");
}

TEST_F(GridLoadingTest, LoadingRunsTheFileShowsChecksCountsAndWritesTheLayout)
{
    const QString file = WriteReport();
    TGridDefinition definition;
    definition.Report.FileName = file;
    tnk::grid::TGridModel grid;
    QStringList map;
    ASSERT_TRUE(LoadReportIntoGrid(grid, definition, lmRunStored, &map));
    ASSERT_EQ(grid.ColumnCount(), 3);
    EXPECT_EQ(grid.DataRowCount(), 3);
    EXPECT_EQ(CountGridRecords(grid), 3);
    const tnk::grid::TGridColumn &sent = grid.Column(2);
    EXPECT_EQ(sent.FieldName, "QSLS");
    EXPECT_EQ(sent.Kind, tnk::grid::TColumnKind::Check);
    EXPECT_EQ(sent.Name, "L_QSL_SEND");
    EXPECT_EQ(grid.data(grid.index(1, 2), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(grid.Column(0).Tag, 1);
    EXPECT_EQ(grid.FooterText(nullptr), " (Nr. of QSO's = 3)");
    EXPECT_EQ(map.value(2), "QSLS=QSO.L_QSL_SEND");
    const QString layout = ProgramDir() + "Reports/Confirmed DXCC_TGridLogWindow.RPL";
    EXPECT_TRUE(QFile::exists(layout));

    // The layout is read at the next load; the same report in a group view has its own file.
    grid.Column(1).Width = 140;
    SaveGridLayout(grid, definition);
    tnk::grid::TGridModel again;
    ASSERT_TRUE(LoadReportIntoGrid(again, definition, lmRunStored));
    EXPECT_EQ(again.Column(1).Width, 140);
    TGridDefinition inGroup;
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
    tnk::grid::TGridNode *leaf = FindEdgeLeaf(groupGrid, first, false, true);
    ASSERT_NE(leaf, nullptr);
    EXPECT_FALSE(leaf->IsGroup());
    tnk::grid::TGridNode *next = FindEdgeLeaf(groupGrid, first->Children.back().get(), false, true);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Parent, groupGrid.TopNodes()[1].get()); // over the second group's row
    EXPECT_EQ(FindEdgeLeaf(groupGrid, next, true, false), first->Children.back().get());
}

TEST_F(GridLoadingTest, WithoutQSONumberNoCountAndMissingFileRunsTheDefinition)
{
    TGridDefinition definition;
    definition.Report.FileName = ProgramDir() + "Reports/gone.RPT";
    definition.Report.Query.Tables = {{"Qso", "QSO"}};
    TspqQueryValue call;
    call.ValueAlias = "Call", call.TableAlias = "Qso", call.Expression = "L_CALL";
    definition.Report.Query.Values = {call};
    tnk::grid::TGridModel grid;
    ASSERT_TRUE(LoadReportIntoGrid(grid, definition, lmRunStored));
    EXPECT_TRUE(definition.Report.FileName.isEmpty());
    EXPECT_EQ(grid.FooterText(nullptr), "");
    EXPECT_EQ(grid.DataRowCount(), 3);
}

} // namespace
