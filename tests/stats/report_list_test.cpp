/*
 * Checks how a report list turns QSO entries into rows, cells and totals. Most tests set a layout
 * and the band and mode groups, feed keys through AddQSOEntry and then call either Build, which
 * gives the grid over the keys, or EvaluateKey, which fills a small grid for one key. The database
 * tests take the keys from a description table or from the log instead. Rows and cells count from
 * 1, while KeyAt and the description cursor count from 0.
 */
#include "stats/key_descriptions.h"
#include "stats/report_groups_fixture.h"
#include "stats/report_list.h"
#include "stats/report_record.h"
#include "stats/stats_fixture.h"

#include "core/base/dialog_hooks.h"

#include <gtest/gtest.h>

namespace {

using tnk::test::Group;

// Ids of the band and mode tables used below.
constexpr qint32 kBand30m = 6, kBand17m = 8, kBand12m = 10, kBand20m = 7, kBand40m = 5, kModeCW = 1,
                 kModeSSB = 2;

// With layout bit 2 the modes are the outer groups and the bands the inner ones. Three bands per
// mode give cells 1 to 3 for CW and 4 to 6 for SSB, so cell 4 is 40m SSB.
TEST(ReportList, CellsFollowTheOrientation)
{
    TStatReportList list;
    list.Layout = 2 | 128;
    list.BandGroups = {Group("40m", {kBand40m}), Group("20m", {kBand20m}), Group("17m", {kBand17m})};
    list.ModeGroups = {Group("CW", {kModeCW}), Group("SSB", {kModeSSB})};
    // The third and fifth arguments are changes to the confirmed count and the QSO count: 0 and 1
    // add one unconfirmed QSO.
    list.AddQSOEntry("DL", kBand40m, 0, kModeSSB, 1);
    list.Build(MainConnection());
    ASSERT_EQ(list.RowCount(), 1);
    ASSERT_EQ(list.CellCount(), 6);
    int first = 0, position = 0;
    EXPECT_EQ(list.OuterName(4, &first, &position), "SSB");
    EXPECT_EQ(first, 4);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(list.InnerName(4), "40m");
    EXPECT_EQ(list.BandIDsOfColumn(4), QString::number(kBand40m));
    EXPECT_EQ(list.ModeIDsOfColumn(4), QString::number(kModeSSB));
    EXPECT_EQ(list.CellChar(1, 4), u'W');
    EXPECT_EQ(list.CellChar(1, 1), u'-');
    // One past the last cell and one past the last row both read as 0 instead of failing.
    EXPECT_EQ(list.CellStatus(1, 7), 0);
    EXPECT_EQ(list.CellStatus(2, 1), 0);
}

// Only 17m of the three bands is confirmed. Joined by | one member is enough, so the group is
// confirmed; joined by & the missing 30m and 12m leave it needed.
TEST(ReportList, GroupRuleDecidesTheGroupStatus)
{
    struct Case {
        QChar op;
        int expected;
    };
    for (const Case &c : {Case{u'|', TCellStatus::Confirmed}, Case{u'&', TCellStatus::Needed}}) {
        TStatReportList list;
        list.Layout = 1 | 128;
        list.BandGroups = {Group("WARC", {kBand30m, kBand17m, kBand12m}, c.op)};
        list.ModeGroups = {Group("All", {kModeCW, kModeSSB})};
        list.AddQSOEntry("JA", kBand17m, 1, kModeCW, 1);
        list.Build(MainConnection());
        ASSERT_EQ(list.RowCount(), 1);
        EXPECT_EQ(list.CellStatus(1, 1), c.expected) << c.op.toLatin1();
    }
}

// OK was worked on 17m only, so it has no worked cell in these groups. Plain layout 1 drops its
// row, bit 128 keeps it beside the others, and bit 64 keeps it alone.
TEST(ReportList, RowsKeptByTheNeededOptionsWhileTotalsCountEveryKeyOnce)
{
    struct Case {
        qint32 layout;
        QStringList rows;
    };
    const Case cases[] = {{1, {"DL", "F"}}, {1 | 128, {"DL", "F", "OK"}}, {1 | 64, {"OK"}}};
    for (const Case &c : cases) {
        TStatReportList list;
        list.Layout = c.layout;
        list.BandGroups = {Group("40m", {kBand40m}), Group("20m", {kBand20m})};
        list.ModeGroups = {Group("CW", {kModeCW}), Group("SSB", {kModeSSB})};
        list.AddQSOEntry("DL", kBand40m, 0, kModeCW, 1);
        list.AddQSOEntry("DL", kBand20m, 1, kModeCW, 1);
        list.AddQSOEntry("DL", kBand20m, 0, kModeSSB, 1);
        list.AddQSOEntry("F", kBand20m, 0, kModeSSB, 1);
        list.AddQSOEntry("OK", kBand17m, 0, kModeSSB, 1); // outside every group
        list.Build(MainConnection());
        QStringList rows;
        for (int r = 1; r <= list.RowCount(); ++r)
            rows << list.RowKeyText(r);
        EXPECT_EQ(rows, c.rows) << c.layout;

        // The totals of a single cell do not depend on the layout: Needed is 2 in all three cases,
        // so OK counts even where its row is dropped. Worked includes the confirmed keys.
        const TStatTotalCol &t = list.Totals();
        // Per cell: 20m CW has DL confirmed; F and OK need it.
        EXPECT_EQ(t.Confirmed(2, 1), 1);
        EXPECT_EQ(t.Worked(2, 1), 1);
        EXPECT_EQ(t.Needed(2, 1), 2);
        // The sums over several cells are checked for plain layout 1 only, where DL and F are the
        // kept keys.
        if (c.layout != 1)
            continue;
        // Over everything each kept key counts once by its best status.
        EXPECT_EQ(t.Worked(3, 3), 2);
        // With two groups on each side, index 3 stands for all bands or all modes. DL is confirmed
        // on 20m CW and only worked elsewhere, yet it adds one to Worked and one to Confirmed
        // here.
        EXPECT_EQ(t.Confirmed(3, 3), 1);
        EXPECT_EQ(t.Needed(3, 3), 0);
        EXPECT_EQ(t.Worked(2, 3), 2); // 20m, all modes: DL and F
        EXPECT_EQ(t.Worked(3, 2), 2); // SSB, all bands
        // On 40m DL is worked and F is not, which gives one worked and one needed key.
        EXPECT_EQ(t.Worked(1, 3), 1);
        EXPECT_EQ(t.Needed(1, 3), 1);
        EXPECT_EQ(t.Worked(9, 9), 0);
    }
}

// Three band groups by two mode groups make six cells. A key that is in the list gets Needed where
// it was not worked, while a key that is not in the list gets New everywhere.
TEST(ReportList, SingleKeyGrid)
{
    TStatReportList list;
    list.Layout = 1;
    list.BandGroups = {Group("40m", {kBand40m}), Group("20m", {kBand20m}),
                       Group("WARC", {kBand30m, kBand17m})};
    list.ModeGroups = {Group("CW", {kModeCW}), Group("SSB", {kModeSSB})};
    // Before the first EvaluateKey there are no cells to read, and the status is 0.
    EXPECT_EQ(list.KeyCellStatus(1, 1), 0);
    list.AddQSOEntry("DL", kBand20m, 1, kModeSSB, 1);
    list.AddQSOEntry("DL", kBand40m, -1, kModeCW, 1);
    EXPECT_EQ(list.FindGroupColumn(kBand20m, kModeSSB), 2);
    // 17m belongs only to the WARC group, which holds two bands, and the lookup gives -1 for it.
    EXPECT_EQ(list.FindGroupColumn(kBand17m, kModeSSB), -1);
    EXPECT_EQ(list.FindGroupRow(kBand20m, kModeSSB), 2);

    // The key was added as DL, so the lower case here shows that the lookup ignores case.
    list.EvaluateKey("dl");
    EXPECT_EQ(list.KeyCellStatus(2, 2), TCellStatus::Confirmed);
    EXPECT_EQ(list.KeyCellStatus(1, 1), TCellStatus::Worked); // delta -1 on a new entry counts 0
    EXPECT_EQ(list.KeyCellStatus(1, 2), TCellStatus::Needed);
    EXPECT_EQ(list.KeyCellStatus(3, 1), TCellStatus::New); // beyond the grid
    // "0" and the empty text count as no key: the grid keeps its six cells, but all are 0 rather
    // than New.
    for (const char *key : {"0", ""}) {
        list.EvaluateKey(key);
        EXPECT_EQ(list.KeyCells(), QByteArray(6, 0)) << key;
    }
    list.EvaluateKey("VK");
    EXPECT_EQ(list.KeyCells(), QByteArray(6, TCellStatus::New));
}

// The counts of F go from 0 confirmed of 1 QSO to 1 of 2, then back to 0 of 1, which leaves it
// worked. The last removal brings the QSOs to 0, and the key itself goes with them.
TEST(ReportList, TakingTheLastQsoOfAKeyMakesItNewAgain)
{
    TStatReportList list;
    list.BandGroups = {Group("20m", {kBand20m})};
    list.ModeGroups = {Group("CW", {kModeCW})};
    list.AddQSOEntry("F", kBand20m, 0, kModeCW, 1);
    list.AddQSOEntry("F", kBand20m, 1, kModeCW, 1);
    list.AddQSOEntry("F", kBand20m, -1, kModeCW, -1);
    list.EvaluateKey("F");
    EXPECT_EQ(list.KeyCellStatus(1, 1), TCellStatus::Worked);
    list.AddQSOEntry("F", kBand20m, 0, kModeCW, -1);
    EXPECT_EQ(list.FindKey("F"), -1);
    list.EvaluateKey("F");
    EXPECT_EQ(list.KeyCellStatus(1, 1), TCellStatus::New);
    // Taking a QSO from a key that was never added must not create that key.
    list.AddQSOEntry("G", kBand20m, 0, kModeCW, -1);
    EXPECT_EQ(list.KeyCount(), 0);
}

class ReportListDb : public tnk::test::StatsTest {};

// The log side holds only keys 10 and 3; the other rows come from the table. Integer keys sort by
// number, where text order would put 10 before 2.
TEST_F(ReportListDb, DescriptionsMergeInNumericOrderWithDeletedMarks)
{
    Exec("CREATE TABLE ZDESC (ZKEY INTEGER, ZNAME TEXT(40), DELETED TEXT(5))");
    for (int k = 1; k <= 40; ++k)
        MainConnection().Execute(
            "INSERT INTO ZDESC (ZKEY, ZNAME, DELETED) VALUES (:k, :n, :d)",
            {{"k", k},
             {"n", QString(k == 10 ? "Zone %1@x" : "Zone %1").arg(k)},
             {"d", k == 5 ? "ja" : (k == 6 ? "Yes" : (k == 7 ? "DEL" : (k == 8 ? "no" : "")))}});
    // ja, Yes and DEL mark keys 5 to 7 as deleted, while no and the empty text do not. Key 10 has
    // a suffix from the @ on, which its description must lose.
    TStatReportList list;
    list.IntegerKeys = true;
    list.KeyField = "P_WAZ";
    list.DescTable = "ZDESC";
    list.DescKey = "ZKEY";
    list.DescField = "ZNAME";
    list.Layout = 1 | 16 | 128;
    list.BandGroups = {Group("20m", {kBand20m})};
    list.ModeGroups = {Group("CW", {kModeCW})};
    list.AddQSOEntry("10", kBand20m, 0, kModeCW, 1);
    list.AddQSOEntry("3", kBand20m, 0, kModeCW, 1);
    list.Build(MainConnection());
    QStringList keys;
    for (int r = 1; r <= list.RowCount(); ++r)
        keys << list.RowKeyText(r);
    // The three deleted keys have no QSO and get no row, so 37 of the 40 keys remain.
    QStringList expected;
    for (int k = 1; k <= 40; ++k)
        if (k < 5 || k > 7)
            expected << QString::number(k);
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(list.RowDescription(keys.indexOf("10") + 1), "Zone 10");
    EXPECT_EQ(list.CellChar(keys.indexOf("10") + 1, 1), u'W');
    EXPECT_EQ(list.CellChar(keys.indexOf("11") + 1, 1), u'-');

    // Without a description field the list still loads keys and marks, and the descriptions are
    // empty.
    TStatDBDescList desc;
    desc.LoadList(MainConnection(), "ZDESC", "ZKEY", QString());
    ASSERT_EQ(desc.Count(), 40);
    for (int k = 1; k <= 8; ++k) {
        desc.Cursor = k - 1;
        EXPECT_EQ(desc.IsDeleted(), k >= 5 && k <= 7) << k;
        EXPECT_EQ(desc.Description(), "");
    }
    // The cursor counts from 0, so 40 is one past the last key and gives empty answers.
    desc.Cursor = 40;
    EXPECT_EQ(desc.Key(), "");
    EXPECT_FALSE(desc.IsDeleted());
}

// MyQTHs limits the fill to own QTH 1, which leaves out OK. The two DL QSOs share band and mode,
// so they merge into one entry.
TEST_F(ReportListDb, FilledFromTheLogThroughTheDataModule)
{
    AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
    AddQso(1, "DL", 5, 1, 1, 0, 1);
    AddQso(2, "DL", 5, 1, 1, 0, 0);
    AddQso(3, "F", 3, 1, 1, 0, 0);
    AddQso(4, "OK", 3, 1, 2, 0, 0); // another own QTH
    TStatReportList list;
    ASSERT_TRUE(list.SetStatistic(MainConnection(), 1, QString()));
    EXPECT_FALSE(list.IntegerKeys);
    list.MyQTHs = "1";
    ASSERT_TRUE(TStatisticDataModule::FillReportList(MainConnection(), &list, nullptr));
    ASSERT_EQ(list.KeyCount(), 2);
    EXPECT_EQ(list.KeyAt(0).key, "DL");
    ASSERT_EQ(list.KeyAt(0).entries.size(), 1u);
    EXPECT_EQ(list.KeyAt(0).entries[0].confirmed, 1); // one of its two QSOs
    EXPECT_EQ(list.KeyAt(0).entries[0].qsos, 2);

    QStringList asked;
    TDialogHookScope scope([&asked](const TMessageBoxRequest &r) {
        asked << r.text;
        return TMsgBox::Ok;
    });
    // No QSO has own QTH 9. The fill still succeeds, empties the list and shows one message,
    // whereas the bad SQL below returns false with a message of its own.
    list.MyQTHs = "9";
    EXPECT_TRUE(TStatisticDataModule::FillReportList(MainConnection(), &list, nullptr));
    EXPECT_EQ(list.KeyCount(), 0);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(list.LoadFromSQL(MainConnection(), {"SELECT NOPE FROM NOWHERE"}, nullptr));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(TStatisticDataModule::FillReportList(MainConnection(), nullptr, nullptr));
    FreeStatisticDataModule(SettingsIni());
}

} // namespace
