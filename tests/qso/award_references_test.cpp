/*
 * Checks how a QSO entry fills its two trees of award references, captions them from statistic
 * definitions, looks up descriptions and writes values back, and when it sends a QSO to the map.
 * The definitions come from a list owned by the fixture, which the entry walks through a fake
 * check; variable statistics come back through callbacks into a second list. A filling pass
 * replaces node values, so the tests fill first and set values by hand afterwards. Results are
 * read from nodes, labels, row fields and the recorded message boxes.
 */
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/map_seam.h"
#include "qso/qso_entry_services.h"
#include "qso_entry_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// A statistic definition as the fake check answers it.
struct FakeStat {
    QString name, prompt, type = "A", field;
    bool applies = true;
    // With 1 here, a definition gets its caption and look-up even when applies is false; with 0 it
    // is then passed over.
    qint32 status = 0;
    QString table, key, callColumn;
    bool active = true;
};

// There is no parameter for active: a test that needs an inactive definition clears the flag on
// the list element afterwards.
FakeStat Stat(const char *name, const char *prompt, const char *type, const char *field, bool applies = true,
              qint32 status = 0, const char *table = "", const char *key = "", const char *callColumn = "")
{
    return FakeStat{name, prompt, type, field, applies, status, table, key, callColumn, true};
}

// The statistic check with a list of definitions of the test's own.
class FakeStatCheck : public TEntryStatCheck {
public:
    explicit FakeStatCheck(std::vector<FakeStat> &stats) : m_stats(stats) {}
    int FirstStat() override { return m_at = m_stats.empty() ? -1 : 0; }
    // Three definitions give 0, 1, 2 and then -1. A walk has to stop at -1, because one more call
    // would start again at 0.
    int NextStat() override { return m_at = m_at + 1 < int(m_stats.size()) ? m_at + 1 : -1; }
    QString StatName() const override { return at().name; }
    QString StatPrompt() const override { return at().prompt; }
    QString StatType() const override { return at().type; }
    QString StatField() const override { return at().field; }
    // Derived from the field name, so a definition's name and code cannot disagree.
    int StatFieldCode() const override { return FieldCode(at().field); }
    bool StatActive() const override { return at().active; }
    qint32 StatStatus() const override { return at().status; }
    QString StatDescTable() const override { return at().table; }
    QString StatDescKey() const override { return at().key; }
    QString StatDescCall() const override { return at().callColumn; }
    bool StatApplies() override { return at().applies; }

private:
    // Needs a current position: before FirstStat, or after either step has returned -1, there is
    // no element to refer to.
    const FakeStat &at() const { return m_stats[size_t(m_at)]; }
    // A reference, so definitions that a test assigns after SetUp are seen too; the list has to
    // outlive the check.
    std::vector<FakeStat> &m_stats;
    int m_at = -1;
};

class AwardReferences : public QsoEntryTest {
protected:
    void SetUp() override
    {
        QsoEntryTest::SetUp();
        // Each call builds a fresh check with its own position, all of them over the one shared
        // list.
        QsoEntryServices().MakeStatCheck = [this] { return std::make_unique<FakeStatCheck>(stats); };
        QsoEntryServices().VarStatListAdd = [this](const QString &name) { varStats << name; };
        QsoEntryServices().VarStatListClear = [this] { varStats.clear(); };
        Exec("CREATE TABLE DOKDESC (CALL VARCHAR(20), DOK VARCHAR(10))");
        Exec("INSERT INTO DOKDESC VALUES ('DL1ABC', 'G21')");
        // The doubled quote is SQL escaping; the stored call is O'BRIEN.
        Exec("INSERT INTO DOKDESC VALUES ('O''BRIEN', 'X99')");
    }
    void TearDown() override
    {
        // The map test installs lambdas that refer to its local list, so they must not stay in
        // place for later tests.
        ResetMapSeam();
        QsoEntryTest::TearDown();
    }
    // Counts from 1 like the field names: Node(0, 3) is Nodes[0][2], the node of C_SP3. The
    // entry's own InfoTableOfNode and ApplyStatNode count from 0.
    TStatNode &Node(int tree, int number) { return entry->StatPanel().Nodes[tree][size_t(number - 1)]; }
    QString Field(tnk::dataset::TDataSet &ds, const char *field) { return ds.FieldByName(field).AsString(); }

    std::vector<FakeStat> stats;
    QStringList varStats;
};

TEST_F(AwardReferences, TreesHoldFifteenReferencesEachUnderTheirCodes)
{
    TQSOEntry &e = OpenEntry();
    ASSERT_EQ(e.StatPanel().Nodes[TQSOEntry::StationTree].size(), 15u);
    ASSERT_EQ(e.StatPanel().Nodes[TQSOEntry::QTHTree].size(), 15u);
    // The codes of a tree are not one run. The station tree jumps from 29 at number 4 to 43 at
    // number 5, the QTH tree from 25 at number 5 to 33 at number 6, so both sides of each jump are
    // checked.
    const struct {
        int tree, number, code;
    } codes[] = {{0, 1, 26}, {0, 4, 29}, {0, 5, 43}, {0, 15, 53},
                 {1, 1, 21}, {1, 5, 25}, {1, 6, 33}, {1, 15, 42}};
    for (const auto &c : codes)
        EXPECT_EQ(Node(c.tree, c.number).FieldCode, c.code) << c.tree << " " << c.number;
    EXPECT_EQ(Node(1, 9).Prompt, "Diplom 9");

    // Starts at -1 so that the 0 expected below can only have been written by the search.
    int tree = -1;
    // Compares addresses: the search has to return the node in the panel, not a copy of it.
    EXPECT_EQ(e.FindStatNode(28, &tree), &Node(0, 3));
    EXPECT_EQ(tree, 0);
    EXPECT_EQ(e.FindStatNode(7), nullptr); // the region has a control of its own

    // Filled from the rows: the initial value in capitals.
    e.CallBook().FieldByName("C_SP3").SetValue("g21");
    e.FillStatTrees(false);
    EXPECT_EQ(Node(0, 3).InitValue, "G21");
    EXPECT_EQ(Node(0, 3).Value, "G21");
    // With true the values are emptied even though the row still holds g21.
    e.FillStatTrees(true);
    EXPECT_EQ(Node(0, 3).Value, "");
}

TEST_F(AwardReferences, DefaultPromptsSortAfterNamedOnesAndByNumber)
{
    TQSOEntry &e = OpenEntry();
    e.FillStatTrees(true);
    // Plain text order would put "Spezial 11" before "Spezial 9"; here the numbers decide. "Diplom
    // 2" comes after "DOK:" because a default prompt goes behind a named one.
    const struct {
        const char *a, *b;
        int order;
    } cases[] = {{"Spezial 9", "Spezial 11", -1}, {"Spezial 11", "Spezial 9", 1},
                 {"Provinz:", "Spezial 1", -1},   {"Diplom 2", "DOK:", 1},
                 {"DOK:", "Provinz:", -1},        {"Diplom 3", "Diplom 3", 0},
                 {"Diplom 10", "Diplom 2", 1}};
    for (const auto &c : cases)
        EXPECT_EQ(e.CompareStatPrompts(c.a, c.b), c.order) << c.a << " / " << c.b;
}

TEST_F(AwardReferences, OnlyAChangedValueThatWasThereBeforeCountsForTheQTH)
{
    TQSOEntry &e = OpenEntry();
    e.PQTH().FieldByName("P_DIPL_4").SetValue("OLD");
    e.FillStatTrees(false);
    QString value;
    // P_DIPL_2 was empty at the fill, so this node has no earlier value and its change is not
    // reported.
    Node(1, 2).Value = "typed where nothing was";
    EXPECT_FALSE(e.ChangedQTHStatValue(value));
    Node(1, 4).Value = "NEW";
    ASSERT_TRUE(e.ChangedQTHStatValue(value));
    EXPECT_EQ(value, "NEW");

    // Storing writes every changed value, the typed one too; unchanged ones stay as they are.
    e.PQTH().FieldByName("P_DIPL_5").SetValue("keep me");
    // Filling again drops the values typed above and takes the new P_DIPL_5 as an initial value,
    // which is why node 2 is typed once more.
    e.FillStatTrees(false);
    Node(1, 2).Value = "typed";
    e.StoreStatTrees();
    EXPECT_EQ(Field(e.PQTH(), "P_DIPL_2"), "typed");
    EXPECT_EQ(Field(e.PQTH(), "P_DIPL_5"), "keep me");
}

TEST_F(AwardReferences, DescriptionLookUpFillsOnlyEmptyValuesFromKnownTables)
{
    TQSOEntry &e = OpenEntry();
    e.FillStatTrees(false);
    // Looks for DL1ABC in column CALL and takes column DOK. Code 28 belongs to Node(0, 3), which
    // also records the pair as result column, semicolon, key column.
    e.SetStatValue("DOKDESC", 28, "DL1ABC", "CALL", "DOK");
    EXPECT_EQ(Node(0, 3).Value, "G21");
    EXPECT_EQ(Node(0, 3).DescKey, "DOK;CALL");
    // A value that is there stays, in the tree and in a field without node.
    Node(0, 3).Value = "MINE";
    e.SetStatValue("DOKDESC", 28, "DL1ABC", "CALL", "DOK");
    EXPECT_EQ(Node(0, 3).Value, "MINE");
    e.PQTH().FieldByName("P_SUB_REGION").SetValue("held");
    // Code 17 has no node in the trees, so the look-up reads and writes P_SUB_REGION in the row
    // directly.
    e.SetStatValue("DOKDESC", 17, "DL1ABC", "CALL", "DOK");
    EXPECT_EQ(Field(e.PQTH(), "P_SUB_REGION"), "held");
    e.PQTH().FieldByName("P_SUB_REGION").SetValue("");
    e.SetStatValue("DOKDESC", 17, "O'BRIEN", "CALL", "DOK"); // the key is bound, quote and all
    EXPECT_EQ(Field(e.PQTH(), "P_SUB_REGION"), "X99");

    // Names the catalogue does not know run nothing.
    Node(0, 4).Value.clear();
    // DL1ABC has a row in DOKDESC, so a value left empty shows that the table or column name was
    // turned down, not that the key was missing.
    const struct {
        const char *table, *key, *result;
    } unknown[] = {{"NOPE", "CALL", "DOK"},
                   {"DOKDESC; DROP TABLE LOGBOOK", "CALL", "DOK"},
                   {"DOKDESC", "CALL", "DOK FROM LOGBOOK --"},
                   {"DOKDESC", "NOCOLUMN", "DOK"}};
    for (const auto &u : unknown) {
        e.SetStatValue(u.table, 29, "DL1ABC", u.key, u.result);
        EXPECT_EQ(Node(0, 4).Value, "") << u.table << " " << u.result;
    }
    // Still there, so the second statement inside the table name was not run.
    EXPECT_TRUE(MainConnection().Jet().tableExists("LOGBOOK"));
    // Without a key value nothing is asked.
    e.SetStatValue("DOKDESC", 43, "", "CALL", "DOK");
    // The empty key value ends the call before even the column pair is recorded.
    EXPECT_EQ(Node(0, 5).DescKey, "");
    EXPECT_EQ(Node(0, 5).Value, "");
}

TEST_F(AwardReferences, NodeInformationTableAndWritingOneNode)
{
    TQSOEntry &e = OpenEntry();
    e.FillStatTrees(false);
    // Index 1 is the second node, C_SP2. Its own InfoTable comes first, then the settings entry
    // under the field name, and with neither the result is empty.
    EXPECT_EQ(e.InfoTableOfNode(0, 1), "");
    SettingsIni().WriteString("InfoTables", "C_SP2", "DOKLISTE");
    EXPECT_EQ(e.InfoTableOfNode(0, 1), "DOKLISTE");
    Node(0, 2).InfoTable = "STATTAB";
    EXPECT_EQ(e.InfoTableOfNode(0, 1), "STATTAB");

    Node(1, 7).Value = "W7";
    // Index 6 is the seventh node, so the value goes to P_DIPL_7.
    e.ApplyStatNode(1, 6);
    EXPECT_EQ(Field(e.PQTH(), "P_DIPL_7"), "W7");
    EXPECT_EQ(Node(1, 7).InitValue, ""); // the initial value stays
}

TEST_F(AwardReferences, StatisticsNameTheLabelsAndTheNodes)
{
    stats = {
        Stat("Provinces", "Provinz", "A", "P_REGION"),
        Stat("Islands", "Insel:", "A", "P_IOTA"),
        Stat("Silent", "Nie", "S", "P_SUB_REGION"),
        Stat("DOK", "", "A", "C_SP3", true, 0, "DOKDESC", "DOK", "CALL"),
        Stat("Counties", "Kreis", "V", "P_DIPL_1"),
        Stat("NotCounting", "Zählt nicht", "A", "L_SPEZ", false),
        Stat("Inactive", "Aus", "A", "C_SP4"),
    };
    stats.back().active = false;
    TQSOEntry &e = OpenEntry();
    e.RefreshStatPrompts();
    // A colon is added to "Provinz", while "Insel:" already ends in one and stays as it is.
    EXPECT_EQ(e.StatPanel().Labels[0], "Provinz:");
    EXPECT_EQ(e.StatPanel().Labels[2], "Insel:");
    EXPECT_EQ(e.StatPanel().Labels[1], "Sub_Reg:"); // type "S" names nothing
    EXPECT_EQ(e.StatPanel().Labels[3], "Spez:");    // does not count the QSO
    EXPECT_EQ(Node(0, 3).Prompt, "DOK:");   // the name stands in for an empty prompt
    EXPECT_EQ(Node(0, 3).InfoTable, "DOKDESC");
    // The part after the semicolon stays empty: with status 0 the definition's call column is not
    // entered.
    EXPECT_EQ(Node(0, 3).DescKey, "DOK;");
    EXPECT_EQ(Node(0, 4).Prompt, "Spezial 4");
    EXPECT_EQ(Node(1, 1).Prompt, "Diplom 1"); // a variable statistic goes to the list instead
    EXPECT_EQ(varStats, QStringList{"Counties"});
    // No two definitions that took effect share a field, so there was nothing to warn about.
    EXPECT_TRUE(boxes.empty());

    // Reset: the default captions, no variable statistics.
    e.ResetStatPrompts();
    EXPECT_EQ(e.StatPanel().Labels[0], "Region:");
    EXPECT_EQ(Node(0, 3).Prompt, "Spezial 3");
    EXPECT_TRUE(varStats.isEmpty());
}

TEST_F(AwardReferences, ACallBasedStatisticShowsAndLooksUpEvenWhenNotCounting)
{
    // Neither definition applies to the QSO; they differ in the status, 1 against 0, and only the
    // first is shown.
    stats = {Stat("DOK", "DOK", "A", "C_SP3", false, 1, "DOKDESC", "DOK", "CALL"),
             Stat("Kreis", "Kreis", "A", "L_SPEZ", false)};
    TQSOEntry &e = OpenEntry();
    // Has to be set before the refresh, which uses it as the key value: DL1ABC leads to G21.
    e.BaseCall = "DL1ABC";
    e.RefreshStatPrompts();
    EXPECT_EQ(Node(0, 3).Prompt, "DOK:");
    EXPECT_EQ(Node(0, 3).Value, "G21");
    EXPECT_EQ(Field(e.CallBook(), "C_SP3"), "G21"); // stored at the end of the refresh
    EXPECT_EQ(e.StatPanel().Labels[3], "Spez:");
}

TEST_F(AwardReferences, TwoStatisticsOnOneFieldWarnOnEveryRefresh)
{
    stats = {Stat("First", "Erste", "A", "P_REGION"), Stat("Second", "Zweite", "A", "P_REGION")};
    TQSOEntry &e = OpenEntry();
    // Drops whatever opening the entry may have reported, so that only the two refreshes are
    // counted.
    boxes.clear();
    e.RefreshStatPrompts();
    e.RefreshStatPrompts();
    // One box per refresh: the record of fields in use starts anew each time instead of silencing
    // the second warning.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].icon, TMsgBox::Warning);
    EXPECT_EQ(
        boxes[0].text,
        "Statistic Second is reusing the field  'P_REGION' which is already used by an \r\nother statistic.");
    // The first definition keeps the label; the second one only causes the warning.
    EXPECT_EQ(e.StatPanel().Labels[0], "Erste:");

    // The delivered dictionary knows the text, line break and all.
    LoadDictionary(0, tnk::test::sourceDir() + "/../data/TARNWIK5.MLD");
    e.RefreshStatPrompts();
    // Unloaded before the assertions, since a failing ASSERT leaves the test at once and the
    // dictionary would stay loaded for later tests.
    UnloadDictionary();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].text,
              "Statistic Second reuses the field 'P_REGION', which another statistic already uses.");
}

TEST_F(AwardReferences, TheMapShowsAQSOOnlyWithACall)
{
    QStringList shown;
    MapSeam().ShowStationOnMap = [&](const QString &call, int kind, double, double) {
        shown << QStringLiteral("station %1 %2").arg(call).arg(kind);
    };
    MapSeam().ShowQSOPathOnMap = [&](const QString &call, double lon, double lat, double, double) {
        shown << QStringLiteral("path %1 %2 %3").arg(call).arg(lon).arg(lat);
    };
    Exec("UPDATE MYQTH SET MY_CALL = 'DK0XX' WHERE MY_QTHID = 1");
    LogDBState().CurrentMyQTHID = 1;
    TQSOEntry &e = OpenEntry();
    // Even with automatic updating on and the argument true, an entry without a call shows
    // nothing.
    e.Options.AutoUpdateMap = true;
    e.UpdateMap(true);
    EXPECT_TRUE(shown.isEmpty());

    e.Options.AutoUpdateMap = false;
    e.LogBook().FieldByName("L_CALL").SetValue("K1ABC");
    e.PQTH().FieldByName("P_LONGITUDE").SetValue(-71.0);
    e.PQTH().FieldByName("P_LATITUDE").SetValue(42.0);
    // With automatic updating off, false shows nothing although a call is present; true then shows
    // the QSO regardless of the option.
    e.UpdateMap(false);
    EXPECT_TRUE(shown.isEmpty());
    e.UpdateMap(true);
    // The station carries MY_CALL of the current MYQTH row and comes before the path. Longitude
    // precedes latitude, so -71 42 matches the values set above.
    EXPECT_EQ(shown, (QStringList{"station DK0XX 51", "path K1ABC -71 42"}));
}

} // namespace
