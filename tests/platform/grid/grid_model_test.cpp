/*
 * Exercises the grid model over real data sets: grouping, footers, filters, sorting, layouts,
 * look-up by key and visible positions. A test sets the data set, columns and then grouping,
 * sorting or filter, and calls Rebuild before it reads nodes. In load-all mode the model holds the
 * whole result as a tree, while in partial mode rows arrive through fetchMore. Several tests
 * compute the expected answer a second way, by a plain walk, a direct query or a second grid, and
 * compare. The GridModelTest cases share the six-QSO fixture; the others write logs of their own.
 */
#include "platform/grid/grid_model.h"
#include "six_qso_grid.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tnk::grid;
using tnk::dataset::TDataSet;

namespace {

// A grid reading its data set batch by batch, as the log view does; rows keyed by NR.
void MakePartial(TGridModel &partial, TDataSet &ds)
{
    // The caller still has to call Rebuild before rows appear. The data set is passed by address
    // and read later in batches, so it has to outlive the reading.
    partial.SetMode(TGridMode::Partial);
    partial.SetKeyFieldName("NR");
    partial.SetDataSet(&ds);
    partial.CreateDefaultColumns();
}

class GridModelTest : public tnk::test::SixQSOGridTest {
protected:
    // Without a parent this lists the top level, which holds rows only while the grid is
    // ungrouped; for a group, pass its node.
    QStringList Calls(const TGridNode *parent = nullptr)
    {
        QStringList calls;
        const auto &list = parent ? parent->Children : model.TopNodes();
        for (const auto &n : list)
            calls << model.NodeValue(n.get(), model.FindColumnByField("CALL")).toString();
        return calls;
    }
};

TEST_F(GridModelTest, TwoLevelGroupingCountsRowsInEveryFooter)
{
    const int band = model.FindColumnByField("BAND"), mode = model.FindColumnByField("MODE");
    // The order of the list sets the levels: band groups on top, mode groups below them, and the
    // rows at level 2.
    model.SetGrouping({band, mode});
    // The two texts enclose the number, so a count of 4 reads " (n = 4)".
    model.Footer().push_back({model.FindColumnByField("NR"), TSummaryKind::Count, " (n = ", ")", 0});
    model.Rebuild();

    ASSERT_EQ(model.TopNodes().size(), 2u);
    const TGridNode *m20 = model.TopNodes()[0].get();
    EXPECT_EQ(m20->GroupValue.toString(), "20M");
    EXPECT_EQ(m20->RecordCount, 4);
    // Null mode sorts first, then CW, SSB.
    ASSERT_EQ(m20->Children.size(), 3u);
    EXPECT_TRUE(m20->Children[0]->GroupValue.isNull());
    EXPECT_EQ(m20->Children[1]->GroupValue.toString(), "CW");
    EXPECT_EQ(m20->Children[1]->RecordCount, 2);
    // The rows keep the data set's order by NR within their group: 1 and then 4.
    EXPECT_EQ(Calls(m20->Children[1].get()), QStringList({"DL1AA", "OK1DD"}));
    EXPECT_EQ(m20->Children[1]->Children[0]->Level, 2);
    EXPECT_EQ(model.FooterText(m20), " (n = 4)");
    // A null node stands for the footer of the whole grid.
    EXPECT_EQ(model.FooterText(nullptr), " (n = 6)");
    EXPECT_EQ(model.TopNodes()[1]->RecordCount, 2);
    EXPECT_EQ(model.DataRowCount(), 6);

    // The Qt model shows the same tree.
    const QModelIndex top = model.index(0, 0);
    EXPECT_EQ(model.rowCount(top), 3);
    EXPECT_EQ(model.parent(model.index(1, 0, top)), top);
    // With a count footer present the group row shows the footer's text; without one it would show
    // a plain " (4)".
    EXPECT_EQ(model.data(top).toString(), "BAND : 20M (n = 4)");
}

TEST_F(GridModelTest, WhileOnlyPartIsReadTheFooterCountsTheWholeResult)
{
    ds.Close();
    // The batch size is changed while the data set is closed, so that the reopening reads just a
    // first batch.
    ds.SetBatchSize(2);
    ds.Open();
    model.SetMode(TGridMode::Partial);
    model.Footer().push_back({model.FindColumnByField("NR"), TSummaryKind::Count, " (n = ", ")", 0});
    model.Rebuild();
    // Secures the premise: had all six rows been read already, the footer would prove nothing.
    ASSERT_LT(ds.FetchedCount(), 6);
    EXPECT_EQ(ds.CountAllRows(), 6); // counted without being read
    EXPECT_LT(ds.FetchedCount(), 6);
    // The model is told the total by its caller. Without it the footer would have only the rows
    // read so far to count.
    model.SetTotalRows(ds.CountAllRows());
    EXPECT_EQ(model.FooterText(nullptr), " (n = 6)");
    // A filter of the grid's own counts what it shows.
    model.Filter().AddCriterion(model.FindColumnByField("NR"), "NR", TCriteriaOperator::Equal, 1);
    model.Rebuild();
    // NR = 1 leaves fewer rows than the total set above, so that total of 6 must no longer show
    // once the grid filters.
    EXPECT_EQ(model.FooterText(nullptr), " (n = " + QString::number(model.DataRowCount()) + ")");
}

TEST_F(GridModelTest, CriteriaTreeFiltersLoadedRows)
{
    const int band = model.FindColumnByField("BAND"), mode = model.FindColumnByField("MODE");
    // (BAND = '20m' or MODE = 'cw') and not MODE is null: text compares without regard to case.
    TCriteriaList &either = model.Filter().AddList(TBoolOperator::Or);
    either.AddCriterion(band, "BAND", TCriteriaOperator::Equal, "20m");
    either.AddCriterion(mode, "MODE", TCriteriaOperator::Equal, "cw");
    // The last argument negates, which turns "is null" into "is not null".
    model.Filter().AddCriterion(mode, "MODE", TCriteriaOperator::IsNull, {}, true);
    model.Rebuild();
    // The OR lets in everything but G3BB (40M, SSB); the second part then removes ON4FF, whose
    // mode is null.
    EXPECT_EQ(Calls(), QStringList({"DL1AA", "F5CC", "OK1DD", "I2EE"}));
    EXPECT_EQ(model.FilterText(),
              "(BAND ist gleich '20m' oder MODE ist gleich 'cw') und MODE ist nicht leer");

    model.ClearFilter();
    // Conditions added straight to the filter join with AND: above 4 and at most 5 leaves number 5
    // alone.
    model.Filter().AddCriterion(model.FindColumnByField("NR"), "NR", TCriteriaOperator::Greater, 4);
    model.Filter().AddCriterion(model.FindColumnByField("NR"), "NR", TCriteriaOperator::LessEqual, 5);
    model.Rebuild();
    EXPECT_EQ(Calls(), QStringList({"I2EE"}));
}

TEST_F(GridModelTest, MultiSortAndDescendingGroups)
{
    const int band = model.FindColumnByField("BAND"), mode = model.FindColumnByField("MODE");
    model.SortBy(mode, Qt::DescendingOrder);
    // The true keeps the earlier sort column and adds this one after it; the calls only order rows
    // of equal mode.
    model.SortBy(model.FindColumnByField("CALL"), Qt::AscendingOrder, true);
    model.Rebuild();
    // Descending modes give SSB, CW and then the null, which sorts lowest and so comes last.
    EXPECT_EQ(Calls(), QStringList({"F5CC", "G3BB", "DL1AA", "I2EE", "OK1DD", "ON4FF"}));

    model.ClearSorting();
    model.SetGrouping({band});
    // Sorting by the grouped column turns the order of the groups themselves, so 40M comes before
    // 20M.
    model.SortBy(band, Qt::DescendingOrder);
    model.Rebuild();
    EXPECT_EQ(model.TopNodes()[0]->GroupValue.toString(), "40M");
}

TEST_F(GridModelTest, LayoutRoundTripRestoresOrderWidthsSortAndGrouping)
{
    const QString file = dir.filePath("layout.RPL");
    // Moving a column shifts the numbers of others, so the lines below look up their columns again
    // instead of keeping earlier numbers.
    model.MoveColumn(model.FindColumnByField("CALL"), 0);
    model.Column(0).Width = 123;
    model.Column(0).Caption = "Call sign";
    model.Column(model.FindColumnByField("QSL")).Visible = false;
    model.SetGrouping({model.FindColumnByField("BAND")});
    model.SortBy(model.FindColumnByField("NR"), Qt::DescendingOrder);
    ASSERT_TRUE(model.SaveLayout(file));

    TGridModel other;
    other.SetDataSet(&ds);
    other.CreateDefaultColumns();
    // The footer is set up before the layout is loaded, while NR is still column 0, so that the
    // load has a column number to correct.
    other.Footer().push_back({other.FindColumnByField("NR"), TSummaryKind::Count, {}, {}, 0});
    ASSERT_TRUE(other.LoadLayout(file));
    QStringList fields;
    for (int i = 0; i < other.ColumnCount(); ++i)
        fields << other.Column(i).FieldName;
    EXPECT_EQ(fields, QStringList({"CALL", "NR", "BAND", "MODE", "QSL"}));
    EXPECT_EQ(other.Column(0).Width, 123);
    EXPECT_EQ(other.Column(0).Caption, "Call sign");
    EXPECT_FALSE(other.Column(4).Visible);
    // BAND is third in the restored order, so its grouping reads as column 2.
    EXPECT_EQ(other.Grouping(), QList<int>({2}));
    EXPECT_EQ(other.Column(1).SortOrder, Qt::DescendingOrder);
    EXPECT_EQ(other.Footer()[0].Column, 1); // followed its column
    other.Rebuild();
    // The first group is 20M with numbers 1, 3, 4 and 6; sorted downwards by NR it begins with
    // number 6, ON4FF.
    EXPECT_EQ(other.NodeValue(other.TopNodes()[0]->Children[0].get(), 0).toString(), "ON4FF");

    // A layout file that does not exist is reported by the return value.
    EXPECT_FALSE(other.LoadLayout(dir.filePath("missing.RPL")));
}

TEST_F(GridModelTest, PartialModeReadsBatchesAsTheViewAsks)
{
    TDataSet lazy;
    tnk::test::OpenGridLog(lazy, db, 2);
    TGridModel partial;
    MakePartial(partial, lazy);
    partial.SetGrouping({partial.FindColumnByField("BAND")}); // ignored: the SQL groups in this mode
    partial.Rebuild();
    EXPECT_EQ(partial.rowCount(), 2);
    EXPECT_FALSE(lazy.AllFetched());
    // Number 5 lies in the third batch. The look-up covers rows already read and does not fetch
    // more to find it.
    EXPECT_EQ(partial.FindNodeByKey(qlonglong(5)), nullptr);
    ASSERT_TRUE(partial.canFetchMore({}));
    partial.fetchMore({});
    EXPECT_EQ(partial.rowCount(), 4);
    partial.fetchMore({});
    // The six rows are in by now; this further call must add none, and afterwards the model
    // reports that nothing is left to fetch.
    partial.fetchMore({});
    EXPECT_EQ(partial.rowCount(), 6);
    EXPECT_FALSE(partial.canFetchMore({}));
    ASSERT_NE(partial.FindNodeByKey(qlonglong(5)), nullptr);
    // Row counts from 0, so number 5 stands at 4.
    EXPECT_EQ(partial.FindNodeByKey(qlonglong(5))->Row, 4);
    EXPECT_EQ(partial.FindNodeByKey(QString("5")), nullptr); // kinds stay apart
}

// Numbers far apart and close together, many more than the first room of the key index; a number two
// rows share finds the first of them.
TEST(GridKeys, EveryNumberFindsItsRowAcrossBatchesAndTheFirstOfTwoWins)
{
    QTemporaryDir dir;
    tnk::jet::Connection db;
    QStringList rows;
    std::vector<qlonglong> numbers;
    for (int i = 0; i < 700; ++i) {
        // Even i gives close numbers from -350 to 348, odd i gives multiples of 4096 up to
        // 2863104. The two ranges do not meet, so the primary key holds.
        const qlonglong nr = i % 2 ? qlonglong(i) * 4096 : qlonglong(i) - 350;
        numbers.push_back(nr);
        rows << QString("%1,C%2,20M,CW,0").arg(nr).arg(i);
    }
    tnk::test::CreateGridLog(db, dir.filePath("k.mdb"), rows);
    TDataSet ds;
    ds.SetConnection(&db);
    // UNION ALL keeps the second row of number 4096, which makes 701 rows. Ordering by the call
    // puts "again" ahead of the calls that begin with C.
    ds.SetSQL("SELECT NR, CALL FROM LOG UNION ALL SELECT NR, 'again' FROM LOG WHERE NR = 4096 ORDER BY 2");
    // 701 rows in batches of 64 take eleven batches, so the look-ups must work across numbers that
    // arrived piece by piece.
    ds.SetBatchSize(64);
    ds.Open();
    TGridModel partial;
    MakePartial(partial, ds);
    partial.Rebuild();
    while (partial.canFetchMore({}))
        partial.fetchMore({});
    ASSERT_EQ(partial.rowCount(), 701);
    for (const qlonglong nr : numbers) {
        const TGridNode *node = partial.FindNodeByKey(nr);
        ASSERT_NE(node, nullptr) << nr;
        // Comparing the number read back catches a look-up that returns some other row's node.
        EXPECT_EQ(partial.KeyValue(node).toLongLong(), nr);
    }
    EXPECT_EQ(partial.FindNodeByKey(qlonglong(4096))->Row, 0); // "again" sorts first
    // 3 lies within the range of close numbers but was not written: it would need i = 353, which
    // is odd.
    EXPECT_EQ(partial.FindNodeByKey(qlonglong(3)), nullptr);

    // Load-all mode indexes the same numbers through its tree.
    TGridModel all;
    all.SetKeyFieldName("NR");
    all.SetDataSet(&ds);
    all.CreateDefaultColumns();
    // Grouping by call puts the rows one level down, so the look-up has to reach below the top
    // nodes.
    all.SetGrouping({all.FindColumnByField("CALL")});
    all.Rebuild();
    for (const qlonglong nr : numbers)
        ASSERT_NE(all.FindNodeByKey(nr), nullptr) << nr;
    EXPECT_EQ(all.FindNodeByKey(qlonglong(3)), nullptr);
}

// A seek places every row by its number without reading it: the numbers of rows not read are found,
// first by a walk, after many look-ups through the index, and never by reading rows.
TEST(GridKeys, RowsPlacedByASeekAreFoundWithoutReadingThem)
{
    QTemporaryDir dir;
    tnk::jet::Connection db;
    QStringList rows;
    for (int i = 1; i <= 700; ++i)
        rows << QString("%1,C%2,20M,CW,0").arg(i * 3).arg((i * 7919) % 700, 3, 10, QChar(u'0'));
    tnk::test::CreateGridLog(db, dir.filePath("s.mdb"), rows);
    const QString sql = "SELECT NR, CALL FROM LOG ORDER BY CALL DESC, NR";
    std::vector<qlonglong> order;
    // A plain query gives the reference: order[n] is the number that belongs in row n.
    for (tnk::jet::Query q = db.query(sql); q.next();)
        order.push_back(q.value(0).toLongLong());

    TDataSet ds;
    ds.SetConnection(&db);
    ds.SetSQL(sql);
    ds.SetBatchSize(20);
    ds.Open();
    TGridModel partial;
    MakePartial(partial, ds);
    partial.Rebuild();
    // The seek makes the full 700 rows known at once, although most of them are still unread.
    ASSERT_TRUE(ds.SeekKey("NR", order[500]));
    ASSERT_EQ(partial.rowCount(), 700);
    // Row 100 lies after the first batch and well before the sought row, so it shows whether
    // anything read rows in between.
    ASSERT_FALSE(ds.RowRead(100));
    // The sought row, an unread one, the last one, and the two sides of the first batch's edge:
    // rows 0 to 19 came with opening.
    for (const int place : {500, 100, 699, 19, 20}) {
        const TGridNode *node = partial.FindNodeByKey(order[size_t(place)]);
        ASSERT_NE(node, nullptr) << place;
        EXPECT_EQ(node->Row, place);
    }
    EXPECT_FALSE(ds.RowRead(100));
    // Looks up all 700 numbers, enough to leave the walk behind, and demands the very node that
    // stands in that place.
    for (size_t place = 0; place < order.size(); ++place)
        ASSERT_EQ(partial.FindNodeByKey(order[place]), partial.TopNodes()[place].get()) << place;
    // The numbers written are multiples of 3, so 1 must not be found.
    EXPECT_EQ(partial.FindNodeByKey(qlonglong(1)), nullptr);
    EXPECT_FALSE(ds.RowRead(100));
}

// A load-all grid whose rows stay in the data set's order makes a row's node only when asked for and finds
// keys in the data set; it answers as the same rows built node by node (a filter that keeps every row
// builds them so): places, indexes, keys (the first of two), selection and cells.
TEST(GridKeys, RowsInTheDataSetsOrderAnswerAsRowsBuiltWhole)
{
    QTemporaryDir dir;
    tnk::jet::Connection db;
    QStringList rows;
    // 37 shares no factor with 300, so the calls are distinct. The numbers run from -100 to 1395
    // in steps of 5.
    for (int i = 0; i < 300; ++i)
        rows << QString("%1,C%2,20M,CW,0").arg(i * 5 - 100).arg((i * 37) % 300, 3, 10, QChar(u'0'));
    tnk::test::CreateGridLog(db, dir.filePath("f.mdb"), rows);
    TDataSet ds;
    ds.SetConnection(&db);
    // Number 400 appears twice, with C000 and with its own call C100. Ascending by call the C000
    // row comes first, descending the C100 row does.
    ds.SetSQL("SELECT NR, CALL FROM LOG UNION ALL SELECT NR, 'C000' FROM LOG WHERE NR = 400 ORDER BY 2, 1");
    ds.Open();
    const auto makeGrid = [&](TGridModel &grid, bool keepEveryRow, Qt::SortOrder byCall, bool sorted) {
        grid.SetKeyFieldName("NR");
        grid.SetDataSet(&ds);
        grid.CreateDefaultColumns();
        if (sorted)
            grid.SortBy(grid.FindColumnByField("CALL"), byCall);
        // The smallest number is -100, so this condition drops no row; it is there only to make
        // the grid build its nodes.
        if (keepEveryRow)
            grid.Filter().AddCriterion(grid.FindColumnByField("NR"), "NR", TCriteriaOperator::GreaterEqual,
                                       qlonglong(-1000));
        grid.Rebuild();
    };
    const struct {
        const char *what;
        bool sorted;
        Qt::SortOrder order;
    } cases[] = {
        {"unsorted", false, Qt::AscendingOrder},
        {"sorted as the rows came", true, Qt::AscendingOrder},
        {"sorted against them", true, Qt::DescendingOrder},
    };
    // Both grids read the same data set with the same sorting, so a difference between them can
    // come only from how their nodes are made.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TGridModel flat, built;
        makeGrid(flat, false, c.order, c.sorted);
        makeGrid(built, true, c.order, c.sorted);
        ASSERT_EQ(flat.DataRowCount(), 301);
        ASSERT_EQ(flat.VisibleCount(), built.VisibleCount());
        ASSERT_EQ(flat.rowCount(), 301);
        const int nr = flat.FindColumnByField("NR"), call = flat.FindColumnByField("CALL");
        for (int i = 0; i < 301; ++i) {
            TGridNode *node = flat.VisibleNode(i);
            ASSERT_NE(node, nullptr) << i;
            ASSERT_EQ(flat.NodeValue(node, nr), built.NodeValue(built.VisibleNode(i), nr)) << i;
            EXPECT_EQ(flat.AbsoluteVisibleIndex(node), i);
            // The index must lead back to the same node made above, not to a second one for the
            // same row.
            EXPECT_EQ(flat.NodeOf(flat.index(i, call)), node);
            EXPECT_EQ(flat.IndexOf(node, call).row(), i);
            EXPECT_EQ(flat.data(flat.index(i, call)), built.data(built.index(i, call))) << i;
        }
        // More look-ups than a walk is worth: the later ones go through the index.
        for (int i = 0; i < 300; ++i) {
            const qlonglong key = i * 5 - 100;
            const TGridNode *a = flat.FindNodeByKey(key), *b = built.FindNodeByKey(key);
            ASSERT_TRUE(a && b) << key;
            // Nodes of two grids cannot be compared by address, so their places are. For number
            // 400 this settles which of its two rows counts as the first.
            ASSERT_EQ(flat.AbsoluteVisibleIndex(a), built.AbsoluteVisibleIndex(b)) << key;
        }
        EXPECT_EQ(flat.FindNodeByKey(qlonglong(1)), nullptr);
        // A text key does not match a number, even when it reads the same.
        EXPECT_EQ(flat.FindNodeByKey(QString("400")), nullptr);
        EXPECT_EQ(flat.TopNodes().size(), 301u);
        // Selection and focus hold nodes, so this shows that nodes made on demand keep their
        // places when used that way.
        flat.SetSelected(flat.VisibleNode(7), true);
        flat.SetFocusedNode(flat.FindNodeByKey(qlonglong(400)));
        ASSERT_EQ(flat.SelectedNodes().size(), 1u);
        EXPECT_EQ(flat.AbsoluteVisibleIndex(flat.SelectedNodes()[0]), 7);
        EXPECT_EQ(flat.AbsoluteVisibleIndex(flat.FocusedNode()),
                  built.AbsoluteVisibleIndex(built.FindNodeByKey(qlonglong(400))));
    }
}

TEST_F(GridModelTest, VisibleIndexFollowsExpansionAndCheckColumnsShowStates)
{
    model.SetGrouping({model.FindColumnByField("BAND")});
    model.Rebuild();
    TGridNode *m20 = model.TopNodes()[0].get();
    TGridNode *m40 = model.TopNodes()[1].get();
    EXPECT_EQ(model.VisibleCount(), 2);
    // A row inside a closed group has no visible place and answers -1.
    EXPECT_EQ(model.AbsoluteVisibleIndex(m20->Children[0].get()), -1);
    model.SetExpanded(m20, true);
    EXPECT_EQ(model.VisibleCount(), 6);
    // The open 20M group stands at 0 and its four rows at 1 to 4, which moves 40M to 5.
    EXPECT_EQ(model.AbsoluteVisibleIndex(m40), 5);
    EXPECT_EQ(model.VisibleNode(2), m20->Children[1].get());

    const int qsl = model.FindColumnByField("QSL");
    model.Column(qsl).Kind = TColumnKind::Check;
    const QModelIndex cell = model.index(0, qsl, model.IndexOf(m20));
    EXPECT_EQ(model.data(cell, Qt::CheckStateRole).toInt(), Qt::Checked);
    // A check column shows its state as a box alone; a display text would appear beside it.
    EXPECT_FALSE(model.data(cell, Qt::DisplayRole).isValid());
}

// Rows without groups are shown at their own index; a grid grouped and then ungrouped, or read in batches,
// answers as a walk over its rows does.
TEST_F(GridModelTest, RowsWithoutGroupsAreShownAtTheirIndex)
{
    // Lists each top node followed by its children. Two levels suffice, as the cases group by one
    // column at most.
    const auto walked = [&] {
        std::vector<const TGridNode *> rows;
        for (const auto &t : model.TopNodes()) {
            rows.push_back(t.get());
            for (const auto &c : t->Children)
                rows.push_back(c.get());
        }
        return rows;
    };
    // The cases run in order on one model, so the last one checks that no trace of the grouping
    // before it remains.
    const struct {
        const char *what;
        QList<int> grouping;
        bool expanded;
    } cases[] = {
        {"ungrouped", {}, false},
        {"grouped, open", {model.FindColumnByField("BAND")}, true},
        {"grouped, closed", {model.FindColumnByField("BAND")}, false},
        {"grouped, then not", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        model.SetGrouping(c.grouping);
        model.Rebuild();
        EXPECT_EQ(model.HasGroups(), !c.grouping.isEmpty());
        if (c.expanded)
            model.ExpandAll();
        std::vector<const TGridNode *> shown;
        // The expected list comes from the Expanded flags alone, independent of the model's own
        // count of visible rows.
        for (const TGridNode *n : walked())
            if (!n->Parent || n->Parent->Expanded)
                shown.push_back(n);
        ASSERT_EQ(model.VisibleCount(), int(shown.size()));
        for (int i = 0; i < int(shown.size()); ++i) {
            EXPECT_EQ(model.VisibleNode(i), shown[size_t(i)]);
            EXPECT_EQ(model.AbsoluteVisibleIndex(shown[size_t(i)]), i);
        }
        // One place past the end gives null.
        EXPECT_EQ(model.VisibleNode(int(shown.size())), nullptr);
    }

    TDataSet batches;
    tnk::test::OpenGridLog(batches, db, 2);
    TGridModel partial;
    MakePartial(partial, batches);
    partial.SetGrouping({partial.FindColumnByField("BAND")}); // the SQL groups in this mode
    partial.Rebuild();
    // The grouping set above is not applied in partial mode, so the rows stay at the top and keep
    // their own index.
    EXPECT_FALSE(partial.HasGroups());
    partial.fetchMore({});
    ASSERT_EQ(partial.VisibleCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(partial.AbsoluteVisibleIndex(partial.VisibleNode(i)), i);
    EXPECT_EQ(partial.VisibleNode(4), nullptr);
}

// A long log whose calls come new row after row before they repeat, read whole: each row shows its call,
// and grouped by call afterwards each group holds that call's rows, however the calls were kept.
TEST(GridLoadAll, GroupsEveryRowByACallThatFirstCameNewThenRepeated)
{
    // Rows 1 to 2500 bring new calls. The other 1500 repeat K1 to K30, 50 times each, so these end
    // with 51 rows and the rest with one.
    const int unique = 2500, rows = 4000;
    QStringList log;
    QStringList calls;
    QMap<QString, int> perCall;
    for (int nr = 1; nr <= rows; ++nr) {
        const QString call = QString("K%1").arg(nr <= unique ? nr : nr % 30 + 1);
        log << QString("%1,%2,%3,CW,N").arg(nr).arg(call, nr % 2 ? "20M" : "40M");
        calls << call;
        // Counts the rows per call while the log is written, as the reference for the groups
        // below.
        ++perCall[call];
    }
    QTemporaryDir dir;
    tnk::jet::Connection db;
    tnk::test::CreateGridLog(db, dir.filePath("long.mdb"), log);
    TDataSet ds;
    tnk::test::OpenGridLog(ds, db, 100);
    TGridModel model;
    model.SetKeyFieldName("NR");
    model.SetDataSet(&ds);
    model.CreateDefaultColumns();
    model.Rebuild();
    const int call = model.FindColumnByField("CALL");
    ASSERT_EQ(model.DataRowCount(), rows);
    QStringList shown;
    for (const auto &n : model.TopNodes())
        shown << model.NodeValue(n.get(), call).toString();
    // Comparing whole lists also checks that the rows kept the order of NR.
    EXPECT_EQ(shown, calls);

    // The same model is regrouped after it was shown ungrouped, so the values it already holds
    // must group correctly too.
    model.SetGrouping({call});
    model.Rebuild();
    EXPECT_EQ(model.DataRowCount(), rows);
    ASSERT_EQ(model.TopNodes().size(), size_t(perCall.size()));
    QMap<QString, int> grouped;
    for (const auto &g : model.TopNodes()) {
        const QString value = g->GroupValue.toString();
        grouped[value] = g->RecordCount;
        // The row count alone could match by chance, so the rows in each group are checked for the
        // group's own call.
        for (const auto &row : g->Children)
            ASSERT_EQ(model.NodeValue(row.get(), call).toString(), value);
    }
    EXPECT_EQ(grouped, perCall);
}

TEST_F(GridModelTest, MovingAColumnKeepsGroupRowsAndFilterOnTheirColumn)
{
    const int band = model.FindColumnByField("BAND");
    model.SetGrouping({band});
    model.Filter().AddCriterion(band, "BAND", TCriteriaOperator::Equal, "40M");
    model.Rebuild();
    // Moved between two rebuilds, so the group rows already built have to find their column at its
    // new number.
    model.MoveColumn(band, 0);
    // Ten characters cover "BAND : 40M" and leave out the count after it.
    EXPECT_EQ(model.data(model.IndexOf(model.TopNodes()[0].get())).toString().left(10), "BAND : 40M");
    EXPECT_EQ(model.FilterText(), "BAND ist gleich '40M'");
    model.Rebuild();
    // After the move CALL stands where BAND was. A filter still bound to the old number would
    // compare calls with "40M" and find no row.
    EXPECT_EQ(model.DataRowCount(), 2);
}

} // namespace
