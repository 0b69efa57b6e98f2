/*
 * Tests how an award helper picks the QSOs that prove an award and how it stores the user's
 * choice. The helper is built from an award record, then LoadGroupMasks and BuildQualifyTable fill
 * a temporary working set with a status and a need for each QSO. SaveSelection carries that set
 * over into AWARD_CTRL, and a later build reads the stored status from there. In the working set 9
 * is proposed and 10 selected; 8, 11 and 12 are the rejected, submitted and credited rows. The
 * expected pairs are always status first, then need.
 */
#include "stats/award_helper.h"

#include "stats/award_fixture.h"
#include "stats/stat_definitions.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"

#include "platform/jet/connection.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using tnk::test::AwardTest;
using tnk::test::k20m;
using tnk::test::k40m;
using tnk::test::kCW;

// One logbook entry of a case. The key is the DXCC entity for which it counts, and card and lotw
// are 1 where that confirmation has come in.
struct Qso {
    int nr;
    QString key;
    int band;
    int card;
    int lotw;
    int control; // status of its AWARD_CTRL row, -1 none
};
// Sel_Status and Needed of each working-set row.
using WorkingSet = std::map<int, std::pair<int, int>>;

// A small log with the working set it must lead to. A QSO that is absent from expected must not
// get a row at all.
struct NeedCase {
    const char *name;
    QString bands;
    std::vector<Qso> qsos;
    WorkingSet expected;
};

class AwardHelper : public AwardTest, public ::testing::WithParamInterface<NeedCase> {};

// Take CoveredQSOGoes with the groups 20m and 20+40: QSO 1 on 40m covers only 20+40, QSO 2 on 20m
// covers both, so QSO 2 alone remains as {9, 1}. If QSO 1 is already selected it stays, but with
// need 0. Between QSOs of equal cover, one that is already in the award wins, then one confirmed
// by LoTW.
TEST_P(AwardHelper, KeepsTheFewestQSOsThatCoverEveryGroup)
{
    const NeedCase &c = GetParam();
    for (const Qso &q : c.qsos) {
        AddQso(q.nr, q.key, q.band, kCW, 1, 0, q.card, q.lotw);
        // The control row has to exist before the working set is built, since the build takes the
        // status from it.
        if (q.control >= 0)
            Control(q.nr, q.control);
    }
    TAwardHelper helper(Award(c.bands), MainConnection());
    helper.LoadGroupMasks();
    helper.BuildQualifyTable();
    EXPECT_EQ(Working(helper), c.expected);
}

// Band groups: "20m" and "40m" hold one band each, "20+40" both: a 20m QSO counts for 20m and 20+40.
INSTANTIATE_TEST_SUITE_P(
    Needs, AwardHelper,
    ::testing::Values(
        NeedCase{"LoTWConfirmedWinsInOneCombination",
                 "\"20m\",\"40m\"",
                 {{1, "DL", k20m, 1, 0, -1}, {2, "DL", k20m, 1, 1, -1}, {3, "DL", k20m, 1, 0, -1}},
                 {{2, {9, 1}}}},
        NeedCase{"LoTWConfirmedWinsInOneGroupOfTwoBands",
                 "\"20+40\"",
                 {{1, "DL", k20m, 0, 1, -1}, {2, "DL", k40m, 1, 0, -1}},
                 {{1, {9, 1}}}},
        NeedCase{"CoveredQSOGoes",
                 "\"20m\",\"20+40\"",
                 {{1, "DL", k40m, 1, 0, -1}, {2, "DL", k20m, 1, 0, -1}},
                 {{2, {9, 1}}}},
        NeedCase{"CoveredQSOThatIsSelectedStaysNotNeeded",
                 "\"20m\",\"20+40\"",
                 {{1, "DL", k40m, 1, 0, 10}, {2, "DL", k20m, 1, 0, -1}},
                 {{1, {10, 0}}, {2, {9, 1}}}},
        NeedCase{"QSOOfTheAwardBeatsLoTW",
                 "\"20m\"",
                 {{1, "DL", k20m, 1, 0, 11}, {2, "DL", k20m, 0, 1, -1}},
                 {{1, {11, 1}}}},
        NeedCase{"RejectedIsNeverProposed",
                 "\"20m\"",
                 {{1, "DL", k20m, 0, 1, 8}, {2, "DL", k20m, 1, 0, -1}},
                 {{2, {9, 1}}}},
        NeedCase{"TwoSelectedOfOneCombinationBothStay",
                 "\"20m\"",
                 {{1, "DL", k20m, 1, 0, 10}, {2, "DL", k20m, 1, 0, 10}},
                 {{1, {10, 1}}, {2, {10, 0}}}},
        NeedCase{"UnconfirmedAndOtherGroupsAreNotCandidates",
                 "\"20m\"",
                 {{1, "DL", k20m, 0, 0, -1}, {2, "F", k40m, 1, 0, -1}, {3, "F", k20m, 1, 0, -1}},
                 {{3, {9, 1}}}},
        NeedCase{"KeysAreApart",
                 "\"20m\"",
                 {{1, "DL", k20m, 1, 0, -1}, {2, "F", k20m, 1, 0, -1}},
                 {{1, {9, 1}}, {2, {9, 1}}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AwardTest, RecomputeKeyBindsTheKey)
{
    // Holds both kinds of quote, so a statement with the key pasted into its text would break.
    const QString key = QStringLiteral("O'B\"X");
    AddQso(1, key, k20m, kCW, 1, 0, 1);
    AddQso(2, key, k40m, kCW, 1, 0, 1);
    AddQso(3, "DL", k40m, kCW, 1, 0, 1);
    TAwardHelper helper(Award("\"20m\",\"20+40\""), MainConnection());
    helper.LoadGroupMasks();
    helper.BuildQualifyTable();
    // QSO 1 on 20m covers both groups, which makes QSO 2 superfluous. QSO 3 belongs to another key
    // and is the only one there to cover 20+40.
    ASSERT_EQ(Working(helper), (WorkingSet{{1, {9, 1}}, {3, {9, 1}}}));

    // The window takes QSO 2 in by hand; a recomputation of its key keeps it, being selected.
    MainConnection().Execute(
        "INSERT INTO " + helper.TempTable +
            " (QSONr, S_Key, Needed, Sel_Status, L_BandID, L_ModeID) VALUES (2, :k, 1, 10, "
            ":b, :m)",
        {{"k", key}, {"b", k40m}, {"m", kCW}});
    EXPECT_TRUE(helper.RecomputeKey(key));
    // Need drops from the inserted 1 to 0 because QSO 1 already covers both groups. The row of the
    // other key stays as it was.
    EXPECT_EQ(Working(helper), (WorkingSet{{1, {9, 1}}, {2, {10, 0}}, {3, {9, 1}}}));

    // Proposed instead: it goes again.
    Exec("UPDATE " + helper.TempTable + " SET Sel_Status = 9, Needed = 1 WHERE QSONr = 2");
    EXPECT_TRUE(helper.RecomputeKey(key));
    EXPECT_EQ(Working(helper), (WorkingSet{{1, {9, 1}}, {3, {9, 1}}}));
}

TEST_F(AwardTest, WorkingSetLiesInTheTemporaryDatabaseAndTheViewsListOnlyThisAward)
{
    AddQso(1, "DL", k20m, kCW, 1, 0, 1);
    AddQso(2, "F", k20m, kCW, 1, 0, 1);
    Control(2, 11);
    // QSO 1 is selected in award 99 only. For award 7 it must still come out as proposed, and the
    // award's view must not list it.
    Control(1, 10, 99);
    const QString name = QStringLiteral("Worked \"All\" EU; X");
    TAwardHelper helper(Award("\"20m\"", name), MainConnection());
    helper.LoadGroupMasks();
    helper.BuildQualifyTable();
    EXPECT_EQ(helper.TempTable, "QSOSBM_7");
    EXPECT_FALSE(MainConnection().Jet().localTableNames().contains("QSOSBM_7", Qt::CaseInsensitive));
    // A stray row, which the second build has to clear away instead of adding to the old content.
    MainConnection().Execute(
        "INSERT INTO QSOSBM_7 (QSONr, S_Key, Sel_Status, Needed) VALUES (77, 'ZZ', 10, 1)");
    helper.BuildQualifyTable();
    EXPECT_EQ(Working(helper), (WorkingSet{{1, {9, 1}}, {2, {11, 1}}}));
    {
        // A second connection to the file proves that the table really lies there. It lives in a
        // block of its own, so it is closed before the views are read.
        tnk::jet::Connection temp;
        temp.open(home->path() + "/TNKTemp.MDB");
        EXPECT_TRUE(temp.tableExists("QSOSBM_7"));
    }

    // The view name keeps the letters of the award name and drops its blanks, quotes and
    // semicolon. The Award_Name column still returns the name unchanged.
    EXPECT_EQ(helper.ViewName(), "AWD_WorkedAllEUX");
    EXPECT_TRUE(MainConnection().Jet().viewExists("AWD_WorkedAllEUX"));
    tnk::jet::Query rows = MainConnection().OpenQuery("SELECT Award_Name, S_Key, A_QSONR FROM ActiveAward");
    ASSERT_EQ(rows.fetchAll(), 1);
    EXPECT_EQ(rows.value(0, 0).toString(), name);
    EXPECT_EQ(rows.value(0, 1).toString(), "F");
    EXPECT_EQ(rows.value(0, 2).toInt(), 2);
}

TEST_F(AwardTest, SaveSelectionKeepsRejectedSubmittedAndCreditedRows)
{
    for (int nr = 1; nr <= 6; ++nr)
        AddQso(nr, QStringLiteral("K%1").arg(nr), k20m, kCW, 1, 0, 1);
    // One QSO for each situation: 1 will leave the working set, 2 is rejected, 3 and 4 are
    // submitted and credited, 5 will be deselected, and 6 has no row yet and is proposed.
    Control(1, 10);
    Control(2, 8);
    Control(3, 11);
    Control(4, 12);
    Control(5, 10);
    Control(5, 10, 99); // another award's row of a deselected QSO
    TAwardHelper helper(Award("\"20m\""), MainConnection());
    helper.LoadGroupMasks();
    helper.BuildQualifyTable();
    ASSERT_EQ(Working(helper),
              (WorkingSet{{1, {10, 1}}, {3, {11, 1}}, {4, {12, 1}}, {5, {10, 1}}, {6, {9, 1}}}));
    Exec("UPDATE QSOSBM_7 SET Sel_Status = 0 WHERE QSONr IN (3, 4, 5)");
    Exec("DELETE FROM QSOSBM_7 WHERE QSONr = 1"); // left the working set

    const Rows before = ControlRows();
    // Makes the database refuse each insert, so that saving fails halfway. The rows must then be
    // as before, including those that saving would have removed, and the user must see the reason
    // in one message box.
    Exec(
        "CREATE TRIGGER NoInsert BEFORE INSERT ON AWARD_CTRL BEGIN SELECT RAISE(ABORT, 'refused here'); END");
    EXPECT_FALSE(helper.SaveSelection());
    EXPECT_EQ(ControlRows(), before);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("refused here")) << boxes[0].text.toStdString();

    Exec("DROP TRIGGER NoInsert");
    EXPECT_TRUE(helper.SaveSelection());
    // QSO 1 has left the working set and QSO 5 is deselected, so their rows go. QSOs 3 and 4 are
    // deselected too but keep 11 and 12. QSO 6 was proposed and is stored as selected. The row of
    // award 99 is not touched.
    EXPECT_EQ(ControlRows(), (Rows{{{7, 2}, 8}, {{7, 3}, 11}, {{7, 4}, 12}, {{7, 6}, 10}, {{99, 5}, 10}}));

    // Rebuilt, the working set shows the saved rows. The deselected QSOs have no row any more, so they
    // are proposed again (only "Rejected" keeps a QSO out); accepting them stores each once.
    helper.BuildQualifyTable();
    EXPECT_EQ(Working(helper),
              (WorkingSet{{1, {9, 1}}, {3, {11, 1}}, {4, {12, 1}}, {5, {9, 1}}, {6, {10, 1}}}));
    helper.AcceptProposed();
    EXPECT_TRUE(helper.SaveSelection());
    const Rows accepted{{{7, 1}, 10}, {{7, 2}, 8},  {{7, 3}, 11}, {{7, 4}, 12},
                        {{7, 5}, 10}, {{7, 6}, 10}, {{99, 5}, 10}};
    EXPECT_EQ(ControlRows(), accepted);
    // Saving again without a change must leave the same rows.
    EXPECT_TRUE(helper.SaveSelection());
    EXPECT_EQ(ControlRows(), accepted);
}

TEST_F(AwardTest, AwardsOverALogbookKeyAndOverAVariableStatistic)
{
    AddStat({2, "Calls", "L_CALL", "LOGBOOK", ""});
    ASSERT_TRUE(CreateStatKeyTable(MainConnection(), "VS_CLUB", false));
    tnk::test::StatDef club{3, "Club", "S_Key", "VS_CLUB", ""};
    // Marks a variable statistic: its keys come from a table of their own, which assigns them to
    // single QSOs.
    club.type = "V";
    AddStat(club);
    for (int nr = 1; nr <= 3; ++nr)
        AddQso(nr, "DL", k20m, kCW, 1, 0, 1);
    // Gives each QSO its own call, DL1 to DL3. All three shared the entity DL, but for the
    // statistic over calls they are three keys, and each needs its QSO.
    Exec("UPDATE LOGBOOK SET L_CALL = 'DL' || L_QSONR");
    Exec("INSERT INTO VS_CLUB (S_Key, S_QSONR) VALUES ('A1', 1)");
    // QSO 3 gets no entry in the key table, so it has no key in this statistic and must not become
    // a candidate.
    Exec("INSERT INTO VS_CLUB (S_Key, S_QSONR) VALUES ('B2', 2)");

    for (const auto &[statId, expected] : std::vector<std::pair<int, WorkingSet>>{
             {2, {{1, {9, 1}}, {2, {9, 1}}, {3, {9, 1}}}}, {3, {{1, {9, 1}}, {2, {9, 1}}}}}) {
        // The first pass saves its selection under the same award id. Left in place, those rows
        // would turn the proposals of the second pass into selected ones.
        Exec("DELETE FROM AWARD_CTRL WHERE A_REPID = 7");
        TStatisticReportRecord award = Award("\"20m\"", QStringLiteral("Award %1").arg(statId));
        award.StatID = award.CurrentStatID = statId;
        TAwardHelper helper(award, MainConnection());
        ASSERT_TRUE(helper.Usable) << statId;
        helper.LoadGroupMasks();
        helper.BuildQualifyTable();
        EXPECT_EQ(Working(helper), expected) << statId;
        ASSERT_TRUE(helper.SaveSelection());

        // Each build call puts its text into Statement, so the query is opened before the next
        // call replaces it. The rows read as selected because the proposals were saved just
        // before.
        helper.BuildAwardQSOQuery();
        tnk::jet::Query organize = MainConnection().OpenQuery(helper.Statement.join(u'\n'));
        EXPECT_EQ(organize.fetchAll(), int(expected.size())) << statId;
        EXPECT_EQ(organize.value(0, organize.columnIndex("Status")).toString(), "Selected");
        helper.BuildAwardQuery(TAwardHelper::WorkingSet, "QSONR,S_Key,Sel_Status,Needed");
        EXPECT_EQ(MainConnection().OpenQuery(helper.Statement.join(u'\n')).fetchAll(), int(expected.size()));
        EXPECT_EQ(MainConnection().OpenQuery("SELECT * FROM " + helper.ViewName()).fetchAll(),
                  int(expected.size()));
    }
}

} // namespace

namespace {

using tnk::test::StatDef;

TEST_F(AwardTest, TheStoredQueryFollowsTheStatisticAndAnAwardMadeAgainUnderItsName)
{
    AddQso(1, "DL", k20m, kCW, 1, 0, 1);
    AddQso(2, "F", k20m, kCW, 1, 0, 1);
    Control(1, 10);
    Control(2, 10, 9);
    // Opens the stored query anew on each call, so it shows the definition that is valid at that
    // moment.
    const auto rows = [] {
        QStringList out;
        tnk::jet::Query q =
            MainConnection().OpenQuery("SELECT S_Key, A_QSONR FROM AWD_DXCCAward ORDER BY A_QSONR");
        while (q.next())
            out << q.value(0).toString() + ':' + q.value(1).toString();
        return out;
    };
    TStatisticReportRecord award = Award("\"20m\"");
    {
        // Constructing the helper is enough to write the stored query; no working set is built
        // here.
        TAwardHelper helper(award, MainConnection());
    }
    EXPECT_EQ(rows(), QStringList{"DL:1"});

    // The award now counts another statistic: the first letter of the entity.
    StatDef letter{2, "Letter", "P_DXCC", "PQTH", ""};
    // One character from position 1 on turns the entity DL into the key D, so the same control row
    // shows up under another key.
    letter.keyStart = 1;
    letter.keyLength = 1;
    AddStat(letter);
    // The new statistic has to be in the list of known statistics before an award refers to it.
    ReloadSTCheckStatList(MainConnection());
    award.StatID = award.CurrentStatID = 2;
    {
        TAwardHelper helper(award, MainConnection());
    }
    EXPECT_EQ(rows(), QStringList{"D:1"});

    // Deleted: its control rows and its stored query go; another award made under its name shows its own.
    const TDialogHookScope yes([](const TMessageBoxRequest &) { return TMsgBox::Yes; });
    award.Delete(MainConnection(), SettingsIni(), nullptr);
    EXPECT_EQ(ControlRows(), (Rows{{{9, 2}, 10}}));
    EXPECT_FALSE(MainConnection().Jet().viewExists("AWD_DXCCAward"));
    TStatisticReportRecord again = Award("\"20m\"");
    // The name and thus the stored query are the same, but the id is now 9. The query must list
    // that award's QSO 2, not QSO 1 of the deleted one.
    again.RepID = 9;
    {
        TAwardHelper helper(again, MainConnection());
    }
    EXPECT_EQ(rows(), QStringList{"F:2"});
}

} // namespace
