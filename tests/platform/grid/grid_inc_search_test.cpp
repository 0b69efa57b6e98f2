#include "grid_fixture.h"
#include "platform/grid/grid_inc_search.h"

#include <gtest/gtest.h>

using namespace tnk::grid;

namespace {

class GridIncSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tnk::test::CreateGridLog(db, dir.filePath("g.mdb"),
                                 {"1,DL1AA,20M,CW,1", "2,G3BB,40M,SSB,0", "3,F5CC,20M,SSB,0",
                                  "4,DL2DD,20M,CW,1", "5,DK5EE,40M,CW,0", "6,DL3FF,40M,,1"});
        tnk::test::OpenGridLog(ds, db);
        model.SetKeyFieldName("NR");
        model.SetDataSet(&ds);
        model.CreateDefaultColumns();
        call = model.FindColumnByField("CALL");
        model.SetGrouping({model.FindColumnByField("BAND")});
        model.SortBy(call, Qt::AscendingOrder, true);
        model.Rebuild(); // groups closed: 20M DL1AA DL2DD F5CC, 40M DK5EE DL3FF G3BB
        search.SetColumn(call);
    }
    QString Focused() const
    {
        const TGridNode *n = model.FocusedNode();
        return n ? model.NodeValue(n, call).toString() : QString();
    }
    TGridNode *Row(const QString &c) const
    {
        for (const auto &g : model.TopNodes())
            for (const auto &r : g->Children)
                if (model.NodeValue(r.get(), call).toString() == c)
                    return r.get();
        return nullptr;
    }

    QTemporaryDir dir;
    tnk::jet::Connection db;
    tnk::dataset::TDataSet ds;
    TGridModel model;
    TGridIncSearch search{&model};
    int call = -1;
};

TEST_F(GridIncSearchTest, TypingNarrowsTheTextAndOpensTheGroupOfTheRowFound)
{
    EXPECT_TRUE(search.Type("d")); // case ignored
    EXPECT_EQ(Focused(), "DL1AA");
    EXPECT_TRUE(model.TopNodes()[0]->Expanded);
    EXPECT_TRUE(search.Type("K"));
    EXPECT_EQ(Focused(), "DK5EE"); // in a closed group
    EXPECT_TRUE(model.TopNodes()[1]->Expanded);
    EXPECT_EQ(model.FocusedColumn(), call);
    ASSERT_EQ(model.SelectedNodes().size(), 1u);
    EXPECT_EQ(model.SelectedNodes()[0], model.FocusedNode());

    // a character no row continues with is refused; the row and the text stay
    EXPECT_FALSE(search.Type("X"));
    EXPECT_EQ(search.Text(), "dK");
    EXPECT_EQ(Focused(), "DK5EE");

    search.Backspace();
    EXPECT_EQ(search.Text(), "d");
    EXPECT_EQ(Focused(), "DK5EE");
    EXPECT_TRUE(search.FindNext());
    EXPECT_EQ(Focused(), "DL3FF");
    EXPECT_TRUE(search.FindNext()); // round to the top
    EXPECT_EQ(Focused(), "DL1AA");
    EXPECT_TRUE(search.FindNext(false));
    EXPECT_EQ(Focused(), "DL3FF");
}

TEST_F(GridIncSearchTest, SearchStartsAtTheFocusedRowAndAnewWhereTheOperatorMoved)
{
    model.SetFocusedNode(Row("DL2DD"));
    EXPECT_TRUE(search.Type("DL"));
    EXPECT_EQ(Focused(), "DL2DD"); // the focused row itself matches

    model.SetFocusedNode(Row("F5CC")); // moved by the operator: "DL" is forgotten
    EXPECT_TRUE(search.Type("G"));
    EXPECT_EQ(search.Text(), "G");
    EXPECT_EQ(Focused(), "G3BB");

    // only one row starts with "G": nothing else to go to
    EXPECT_FALSE(search.FindNext());
    EXPECT_EQ(Focused(), "G3BB");

    // another column, or rows built anew, end the search
    search.SetColumn(model.FindColumnByField("MODE"));
    EXPECT_FALSE(search.Active());
    EXPECT_TRUE(search.Type("s"));
    EXPECT_EQ(Focused(), "G3BB"); // SSB, the focused row
    model.Rebuild();
    EXPECT_FALSE(search.Active());
    EXPECT_FALSE(search.FindNext());
}

} // namespace
