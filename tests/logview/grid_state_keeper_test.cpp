#include "logview/grid_state_keeper.h"
#include "platform/grid/grid_model.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tnk::logview;
using tnk::grid::TGridModel;
using tnk::grid::TGridNode;

namespace {

class KeeperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.open(dir.filePath("k.mdb"), tnk::jet::OpenMode::CreateNew);
        db.execute("CREATE TABLE LOG (NR INTEGER NOT NULL PRIMARY KEY, BAND TEXT(10), MODE TEXT(10))");
        for (int nr = 1; nr <= 40; ++nr)
            db.execute("INSERT INTO LOG VALUES (?, ?, ?)",
                       tnk::jet::Params::positional({nr, nr <= 20 ? "20M" : "40M", nr % 2 ? "CW" : "SSB"}));
        ds.SetConnection(&db);
        ds.SetSQL("SELECT * FROM LOG ORDER BY NR");
        ds.Open();
        grid.SetKeyFieldName("NR");
        grid.SetDataSet(&ds);
        grid.CreateDefaultColumns();
        grid.Rebuild();
        grid.RedrawHook = [this](bool on) { redraw << on; };
    }
    void TearDown() override { TdxTreeListRefresher::ReleaseInstance(); }

    TGridNode *Row(int nr) { return grid.FindNodeByKey(qlonglong(nr)); }

    QTemporaryDir dir;
    tnk::jet::Connection db;
    tnk::dataset::TDataSet ds;
    TGridModel grid;
    QList<bool> redraw;
};

TEST_F(KeeperTest, FocusSelectionAndTopRowComeBackAfterTheRequery)
{
    grid.SetFocusedNode(Row(12));
    grid.SetTopRow(6); // row 12 is 5 below the top
    grid.SetFocusedColumn(2);
    grid.SetSelected(Row(3), true);
    grid.SetSelected(Row(30), true);
    int runs = 0;
    TdxDBGridRefresher &keeper = TdxDBGridRefresher::Instance();
    keeper.OnRefresh = [&](TdxDBGridRefresher &) {
        ++runs;
        db.execute("DELETE FROM LOG WHERE NR = 1");
        ds.Close();
        ds.Open();
        grid.Rebuild();
    };
    keeper.Refresh(&grid);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(redraw, QList<bool>({false, true}));
    ASSERT_NE(grid.FocusedNode(), nullptr);
    EXPECT_EQ(grid.KeyValue(grid.FocusedNode()).toInt(), 12);
    EXPECT_EQ(grid.AbsoluteVisibleIndex(grid.FocusedNode()) - grid.TopRow(), 5);
    EXPECT_EQ(grid.FocusedColumn(), 2);
    ASSERT_EQ(grid.SelectedNodes().size(), 2u);
    EXPECT_EQ(grid.KeyValue(grid.SelectedNodes()[1]).toInt(), 30);
}

TEST_F(KeeperTest, GroupsAreFoundThroughTheirRowsAndClosedParentsHideOpenChildren)
{
    grid.SetGrouping({grid.FindColumnByField("BAND"), grid.FindColumnByField("MODE")});
    grid.Rebuild();
    TGridNode *m20 = grid.TopNodes()[0].get();
    TGridNode *m40 = grid.TopNodes()[1].get();
    grid.SetExpanded(m20, true);
    grid.SetExpanded(m20->Children[1].get(), true); // 20M / SSB
    grid.SetExpanded(m40->Children[0].get(), true); // open under the closed 40M
    TdxDBGridRefresher &keeper = TdxDBGridRefresher::Instance();
    keeper.OnRefresh = nullptr;
    keeper.RefreshGrid(&grid, [&](TGridModel &g) {
        db.execute("DELETE FROM LOG WHERE NR = 2"); // the first row of 20M / SSB goes
        g.DataSet()->Close();
        g.DataSet()->Open();
        g.Rebuild();
    });
    EXPECT_EQ(keeper.UpdateData().ExpandedNodes.size(), 2u);
    const TGridNode *n20 = grid.TopNodes()[0].get();
    const TGridNode *n40 = grid.TopNodes()[1].get();
    EXPECT_TRUE(n20->Expanded);
    EXPECT_FALSE(n20->Children[0]->Expanded);
    // 20M / SSB was recorded through its first row, which the requery removed: it stays collapsed.
    EXPECT_FALSE(n20->Children[1]->Expanded);
    EXPECT_FALSE(n40->Expanded);
    EXPECT_FALSE(n40->Children[0]->Expanded);
}

TEST_F(KeeperTest, ExpandedGroupComesBackAndEmptyGridRunsTheQueryOnly)
{
    grid.SetGrouping({grid.FindColumnByField("BAND")});
    grid.Rebuild();
    grid.SetExpanded(grid.TopNodes()[1].get(), true);
    TdxDBGridRefresher &keeper = TdxDBGridRefresher::Instance();
    keeper.OnRefresh = nullptr;
    keeper.Refresh(&grid); // re-opens the data set
    EXPECT_FALSE(grid.TopNodes()[0]->Expanded);
    EXPECT_TRUE(grid.TopNodes()[1]->Expanded);

    db.execute("DELETE FROM LOG");
    int runs = 0;
    keeper.RefreshGrid(
        &grid, [&](TGridModel &g) { ++runs, g.DataSet()->Close(), g.DataSet()->Open(), g.Rebuild(); });
    keeper.RefreshGrid(&grid, [&](TGridModel &) { ++runs; });
    EXPECT_EQ(runs, 2);

    grid.SetBusy(true); // a busy grid is left alone
    keeper.RefreshGrid(&grid, [&](TGridModel &) { ++runs; });
    EXPECT_EQ(runs, 2);
}

TEST(AccessInstance, KnowsThreeRequests)
{
    EXPECT_EQ(TdxTreeListRefresher::AccessInstance(0), nullptr);
    TdxTreeListRefresher *made = TdxTreeListRefresher::AccessInstance(1);
    EXPECT_EQ(TdxTreeListRefresher::AccessInstance(0), made);
    EXPECT_EQ(TdxTreeListRefresher::AccessInstance(2), nullptr);
    EXPECT_EQ(TdxTreeListRefresher::AccessInstance(0), nullptr);
    delete made;
    try {
        TdxTreeListRefresher::AccessInstance(3);
        FAIL() << "no exception";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Illegal request 3 in AccessInstance");
    }
}

} // namespace
