/*
 * Checks the computed statistic report against small logs with known QSOs. SetUp provides
 * statistic 1 on the DXCC key, a table of descriptions, a mode group of CW alone and two band
 * groups over 20 m and 40 m. A test then stores descriptions, QSOs and award marks, builds a
 * report from Definition, calls Calculate and reads keys, cells and totals back. Parameter lists
 * cover how marks combine in a cell and whether plain and award reports agree. Further tests cover
 * the sharing of reports, the QSO list behind a cell, failing statistics and the cancelling of one
 * that runs too long.
 */
#include "stats/statistics_engine.h"

#include "stats/report_record.h"
#include "stats/stat_check.h"
#include "stats/stat_definitions.h"
#include "stats/stat_exchange_file.h"
#include "stats/stat_sql.h"
#include "stats/stats_fixture.h"

#include "country/band_list.h"
#include "country/mode_list.h"

#include "platform/jet/bounded_statements.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <tuple>

namespace {

using tnk::test::StatDef;

// Ids as AddQso stores them in the log; mode 1, written as a bare number below, is AM.
constexpr qint32 kLog20m = 5, kLog40m = 3, kLog15m = 7, kLogCW = 3;
// Report groups of the fixture: a mode group of CW alone, and user band groups with high ids.
constexpr qint32 kCWGroup = 9060, kAnyGroup = 9130, kAllGroup = 9131;

class Engine : public tnk::test::StatsTest {
protected:
    // The base fixture has to run first, as the rest works on its connection. The lists are freed
    // before they are rebuilt so that no groups of an earlier test survive, and the three groups
    // of this fixture are added after the rebuild.
    void SetUp() override
    {
        StatsTest::SetUp();
        FreeStatisticController();
        FreeBandList();
        FreeModeList();
        MainConnection().Jet().createLink(statFile, QStringLiteral("INF_TNKREFT"));
        GetBandList().RebuildGroups(false);
        GetModeList().RebuildGroups(false);
        AddGroup(GetModeList(), "CW only", kCWGroup, {kLogCW}, "|");
        AddGroup(GetBandList(), "20+40 any", kAnyGroup, {kLog20m, kLog40m}, "|");
        AddGroup(GetBandList(), "20+40 all", kAllGroup, {kLog20m, kLog40m}, "&");
        AddStat({1, "DXCC", "P_DXCC", "PQTH", "", "M", 0, 0, 1});
        Exec("CREATE TABLE DXDESC (DKEY VARCHAR(10), DTEXT VARCHAR(40), DELETED VARCHAR(1))");
        // The column names differ in case from those of the table just created, so finding a
        // description may not depend on case.
        Exec("UPDATE PRIV_STAT SET DESCTABLE = 'DXDESC', DESCKEY = 'dkey', DESCFIELD = 'DText' WHERE STATID "
             "= 1");
    }
    void TearDown() override
    {
        FreeStatisticController();
        FreeBandList();
        FreeModeList();
        StatsTest::TearDown();
    }
    // The set takes the id in a variable and could hand back another one; the comparison makes
    // sure that the constants above really name the groups. The operator | lets one member band
    // do, while & asks for all of them.
    static void AddGroup(TReportGroupSet &set, const QString &name, qint32 id,
                         std::initializer_list<qint32> members, const QString &op)
    {
        qint32 repId = id;
        ASSERT_TRUE(set.AddGroup(name, repId, true));
        ASSERT_EQ(repId, id);
        for (const qint32 member : members)
            set.AddGroupMember(id, member, op);
    }
    void Describe(const QString &key, const QString &text, const QString &deleted = "N")
    {
        MainConnection().Execute("INSERT INTO DXDESC (DKEY, DTEXT, DELETED) VALUES (:k, :t, :d)",
                                 {{"k", key}, {"t", text}, {"d", deleted}});
    }
    // The default award 7 matches Definition(1, 7); a mark for another award does not enter that
    // report.
    void Award(int qso, int status, int award = 7)
    {
        MainConnection().Execute("INSERT INTO AWARD_CTRL (A_REPID, A_QSONR, A_STATUS) VALUES (:r, :q, :s)",
                                 {{"r", award}, {"q", qso}, {"s", status}});
    }
    // An award id above 0 makes an award report, with RepID and StatID filled; otherwise both are
    // 0 and CurrentStatID alone names the statistic.
    static TStatisticReportRecord Definition(qint32 statID = 1, qint32 awardID = 0, const QString &qths = {})
    {
        TStatisticReportRecord def;
        def.RepID = awardID > 0 ? awardID : 0;
        def.StatID = awardID > 0 ? statID : 0;
        def.CurrentStatID = statID;
        def.MyQTHs = qths;
        return def;
    }
    static int Row(const TInMemoryStatisticReport &report, const QString &key)
    {
        for (int row = 0; row < report.Count(); ++row)
            if (report.KeyText(row) == key)
                return row;
        return -1;
    }
    static QStringList Keys(const TInMemoryStatisticReport &report)
    {
        QStringList keys;
        for (int row = 0; row < report.Count(); ++row)
            keys << report.KeyText(row);
        return keys;
    }
    static QString Cell(const TInMemoryStatisticReport &report, const QString &key, qint32 band,
                        qint32 mode = kCWGroup)
    {
        return report.CellStatusText(Row(report, key), mode, band);
    }
};

TEST_F(Engine, ComputesCellsTotalsAndNeededKeysOfAPlainReport)
{
    Describe("DL", "Germany");
    Describe("F", "France");
    Describe("Z", "Gone", "Y");
    AddQso(1, "DL", kLog20m, kLogCW, 1, 0, 1);
    AddQso(2, "DL", kLog40m, kLogCW);
    AddQso(3, "OK", kLog40m, kLogCW, 1, 1); // incomplete: never counted
    Describe("EA", "Spain", "Y");
    AddQso(4, "ea", kLog15m, kLogCW); // worked, but its key is marked deleted
    AddQso(5, "VK", kLog15m, kLogCW); // worked, without description

    TInMemoryStatisticReport report(MainConnection(), Definition());
    ASSERT_TRUE(report.Calculate());
    // F is there only because it is described and still needed. Z is unworked and deleted, EA
    // worked but deleted, and OK has just an incomplete QSO, so none of them gets a row; VK stays
    // although nothing describes it.
    EXPECT_EQ(Keys(report), QStringList({"DL", "F", "VK"}));
    // The texts give the state of the cell: 1 has a card, 0 is worked without confirmation, -1 has
    // no QSO.
    EXPECT_EQ(Cell(report, "DL", kLog20m), "1");
    EXPECT_EQ(Cell(report, "DL", kLog40m), "0");
    EXPECT_EQ(Cell(report, "DL", 1), "-1");
    EXPECT_EQ(report.Description(Row(report, "DL")), "Germany");
    EXPECT_EQ(report.Description(Row(report, "F")), "France");
    EXPECT_EQ(report.Description(Row(report, "VK")), "");
    EXPECT_EQ(report.Total(kCWGroup, TStatTotalKind::Worked, kLog20m), 1);
    EXPECT_EQ(report.Total(kCWGroup, TStatTotalKind::Worked, kLog40m), 1);
    EXPECT_EQ(report.Total(kCWGroup, TStatTotalKind::Confirmed, kLog20m), 1);
    EXPECT_EQ(report.Total(kCWGroup, TStatTotalKind::Confirmed, kLog40m), 0);
    EXPECT_EQ(report.Total(kCWGroup, 5, kLog20m), 1) << "tiers 2 to 7 read the confirmed counts";
    EXPECT_EQ(report.Total(kCWGroup, TStatTotalKind::Worked, kLog15m), 1)
        << "a key marked deleted counts nowhere";
    EXPECT_EQ(report.Total(kCWGroup, 9, kLog20m), 0);

    const QString bands = QString("%1,%2").arg(kLog20m).arg(kLog40m);
    // DL is unconfirmed on 40 m and still not needed, as being worked on the listed bands is
    // enough. Bands 1 and 2 hold no QSO of DL, so the same row is needed there.
    EXPECT_FALSE(report.RowIsNeeded(Row(report, "DL"), bands, QString::number(kCWGroup)));
    EXPECT_TRUE(report.RowIsNeeded(Row(report, "DL"), "1,2", QString::number(kCWGroup)));
    EXPECT_TRUE(report.RowIsNeeded(Row(report, "F"), bands, QString::number(kCWGroup)));
    EXPECT_EQ(Cell(report, "F", kLog20m), "") << "a needed key has no mode lines";

    // Deleted keys come back when asked for.
    TStatisticReportRecord withDeleted = Definition();
    withDeleted.Layout = TStatLayout::Deleted;
    TInMemoryStatisticReport all(MainConnection(), withDeleted);
    ASSERT_TRUE(all.Calculate());
    EXPECT_EQ(Keys(all), QStringList({"DL", "EA", "F", "VK", "Z"}));
    EXPECT_EQ(all.Description(Row(all, "EA")), "Spain");
    // VK and EA: the deleted key counts in the totals as soon as it is shown.
    EXPECT_EQ(all.Total(kCWGroup, TStatTotalKind::Worked, kLog15m), 2);
}

TEST_F(Engine, EveryDescribedKeyIsNeededWithoutQsos)
{
    Describe("DL", "Germany");
    Describe("F", "France");
    TInMemoryStatisticReport report(MainConnection(), Definition());
    report.Calculate();
    ASSERT_EQ(Keys(report), QStringList({"DL", "F"}));
    for (int row = 0; row < report.Count(); ++row)
        EXPECT_TRUE(report.RowIsNeeded(row, QString::number(kLog20m), QString::number(kCWGroup)));
}

TEST_F(Engine, IntegerKeysSortAsNumbersAndStatisticZeroComputesNothing)
{
    AddStat({2, "WAZ", "P_WAZ", "PQTH", ""});
    for (int nr : {1, 2, 3})
        AddQso(nr, "DL", kLog20m, kLogCW);
    Exec("UPDATE PQTH SET P_WAZ = 10 WHERE P_QTHID = 1");
    Exec("UPDATE PQTH SET P_WAZ = 9 WHERE P_QTHID = 2");
    Exec("UPDATE PQTH SET P_WAZ = 14 WHERE P_QTHID = 3");
    TInMemoryStatisticReport report(MainConnection(), Definition(2));
    ASSERT_TRUE(report.Calculate());
    // Sorted as text, the order would be 10, 14, 9.
    EXPECT_EQ(Keys(report), QStringList({"9", "10", "14"}));

    TInMemoryStatisticReport none(MainConnection(), Definition(0));
    EXPECT_FALSE(none.Calculate());
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(Engine, BrokenStatisticKeepsThePreviousContent)
{
    AddQso(1, "DL", kLog20m, kLogCW);
    TInMemoryStatisticReport report(MainConnection(), Definition());
    ASSERT_TRUE(report.Calculate());
    ASSERT_EQ(report.Count(), 1);
    // A statement that is built but cannot run, and one that cannot be built for a table the log lacks:
    // either way the operator is told which statistic failed and why.
    const struct {
        // The apostrophes are doubled because the text is put into a quoted SQL value below; the
        // stored check has single ones.
        const char *check;
        const char *named;
    } cases[] = {
        {"SELECT * FROM STATFLDS WHERE STATFLDS.P_NOSUCH = ''DL''", "P_NOSUCH"},
        {"SELECT * FROM NOSUCHTABLE WHERE NOSUCHTABLE.P_DXCC = ''DL''", "NOSUCHTABLE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.named);
        Exec(QStringLiteral("UPDATE PRIV_STAT SET CHECKSQL = '%1' WHERE STATID = 1").arg(c.check));
        // The changed check might go unseen while the statistic is still cached, so both caches
        // are emptied before the next Calculate.
        FreeSTCheck();
        FreeSTCheckStatList();
        boxes.clear();
        EXPECT_FALSE(report.Calculate());
        EXPECT_EQ(Keys(report), QStringList({"DL"}));
        ASSERT_EQ(boxTexts().size(), 1) << boxTexts().join('\n').toStdString();
        EXPECT_TRUE(boxTexts()[0].startsWith(report.StatName + ": ")) << boxTexts()[0].toStdString();
        EXPECT_TRUE(boxTexts()[0].contains(c.named, Qt::CaseInsensitive)) << boxTexts()[0].toStdString();
    }
}

// One log of DL QSOs and what a single column has to show for it. The column is a band or a band
// group, and the five totals are 0 or 1 because there is just one key.
struct GroupCase {
    const char *name;
    struct Qso {
        int band;
        int card;
        int lotw;
        int award; // -1 none
    };
    std::vector<Qso> qsos;
    qint32 column;
    const char *status;
    // Worked, confirmed, selected, submitted, accepted of that column.
    std::array<int, 5> totals;
};

class Groups : public Engine, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(Groups, CellStatusAndTiers)
{
    const GroupCase &c = GetParam();
    int nr = 0;
    for (const GroupCase::Qso &q : c.qsos) {
        AddQso(++nr, "DL", q.band, kLogCW, 1, 0, q.card, q.lotw);
        // An award of -1 writes no mark at all, whereas 0 writes a mark with status 0.
        if (q.award >= 0)
            Award(nr, q.award);
    }
    TInMemoryStatisticReport report(MainConnection(), Definition(1, 7));
    ASSERT_TRUE(report.Calculate());
    EXPECT_EQ(Cell(report, "DL", c.column), c.status);
    // The order is that of GroupCase::totals, as the two arrays are matched by position.
    const int tiers[] = {TStatTotalKind::Worked, TStatTotalKind::Confirmed, TStatTotalKind::Selected,
                         TStatTotalKind::Submitted, TStatTotalKind::Accepted};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(report.Total(kCWGroup, tiers[i], c.column), c.totals[size_t(i)]) << "tier " << tiers[i];
}

// A cell takes the higher of QSL status and award status: 3 for card and LoTW beats 0, and 12
// beats 3. A group joined by | takes its best member, 11 before 10, while & takes the lowest, 1
// before 3, and shows -1 when a band is missing. Status 8 shows in its own band but counts in no
// total, and a group passes over it, though as a number it is above the 1 of the other band. In
// the totals 11 counts up to submitted and 12 up to accepted.
INSTANTIATE_TEST_SUITE_P(
    Engine, Groups,
    ::testing::Values(
        GroupCase{"AnyMemberTakesTheBest",
                  {{kLog20m, 0, 0, 10}, {kLog40m, 0, 0, 11}},
                  kAnyGroup,
                  "11",
                  {1, 1, 1, 1, 0}},
        GroupCase{"AllMembersNeedEveryBand", {{kLog20m, 1, 0, -1}}, kAllGroup, "-1", {0, 0, 0, 0, 0}},
        GroupCase{"AllMembersTakeTheLowest",
                  {{kLog20m, 1, 0, -1}, {kLog40m, 1, 1, -1}},
                  kAllGroup,
                  "1",
                  {1, 1, 0, 0, 0}},
        GroupCase{"RejectedCellCountsNowhere", {{kLog20m, 0, 0, 8}}, kLog20m, "8", {0, 0, 0, 0, 0}},
        GroupCase{"RejectedBandIsLeftOutOfAGroup",
                  {{kLog20m, 0, 0, 8}, {kLog40m, 1, 0, -1}},
                  kAnyGroup,
                  "1",
                  {1, 1, 0, 0, 0}},
        GroupCase{"AwardStatusAboveQslWins", {{kLog20m, 1, 1, 12}}, kLog20m, "12", {1, 1, 1, 1, 1}},
        GroupCase{"QslStatusAboveAwardWins",
                  {{kLog20m, 1, 1, -1}, {kLog20m, 0, 0, 0}},
                  kLog20m,
                  "3",
                  {1, 1, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<GroupCase> &info) { return std::string(info.param.name); });

// A plain report groups by the key as stored and puts modes into their groups in code; an award report
// still reads the cross tab that writes the keys and joins the mode groups in its statement. Without
// award marks both must show the same: keys, descriptions, every cell of every mode group and band, the
// totals and the needed keys.
struct StoredKeyCase {
    const char *name;
    struct Qso {
        const char *key; // as stored; nullptr for none
        int band;
        int mode;
        int card; // -1 Null
        int lotw;
        int incomplete;
    };
    std::vector<Qso> qsos;
    std::vector<std::array<const char *, 3>> descriptions; // key, text, deleted mark
    bool showDeleted;
    QStringList keys;
    // Key, band, mode group and the cell the plain report shows.
    std::vector<std::tuple<const char *, int, int, const char *>> cells;
};

// GoogleTest finds this function through the namespace of the type and prints the name of a case
// with it, instead of the bytes of the struct.
void PrintTo(const StoredKeyCase &c, std::ostream *os)
{
    *os << c.name;
}

constexpr int kNoGroupMode = 999; // a mode of no report mode group

class StoredKeys : public Engine, public ::testing::WithParamInterface<StoredKeyCase> {
protected:
    // Rows are compared by number, which makes sense only if both reports have the same keys in
    // the same order; otherwise just the two key lists are returned. An empty result means
    // agreement, and each entry names the place and both values.
    static QStringList Differences(const TInMemoryStatisticReport &plain,
                                   const TInMemoryStatisticReport &crossTab)
    {
        QStringList differences;
        if (Keys(plain) != Keys(crossTab))
            return {Keys(plain).join(u'|') + " <> " + Keys(crossTab).join(u'|')};
        std::vector<qint32> modes;
        tnk::jet::Query groups = MainConnection().Jet().query("SELECT DISTINCT REPID FROM REPMODE");
        while (groups.next())
            modes.push_back(groups.value(0).toInt());
        for (int row = 0; row < plain.Count(); ++row) {
            const QString key = plain.KeyText(row);
            if (plain.Description(row) != crossTab.Description(row))
                differences << key + ": " + plain.Description(row) + " <> " + crossTab.Description(row);
            for (const qint32 mode : modes)
                for (qint32 band = 0; band <= plain.ColumnCount; ++band)
                    if (plain.CellStatusText(row, mode, band) != crossTab.CellStatusText(row, mode, band))
                        differences << QString("%1 mode %2 band %3: %4 <> %5")
                                           .arg(key)
                                           .arg(mode)
                                           .arg(band)
                                           .arg(plain.CellStatusText(row, mode, band),
                                                crossTab.CellStatusText(row, mode, band));
        }
        // Only these two tiers have to agree. A plain report reads its confirmed counts for tiers
        // 2 to 7, whereas in an award report a card without an award mark makes 1 confirmed and 0
        // selected.
        for (const qint32 mode : modes)
            for (const int tier : {TStatTotalKind::Worked, TStatTotalKind::Confirmed})
                for (qint32 band = 0; band <= plain.ColumnCount; ++band)
                    if (plain.Total(mode, tier, band) != crossTab.Total(mode, tier, band))
                        differences << QString("total mode %1 tier %2 band %3: %4 <> %5")
                                           .arg(mode)
                                           .arg(tier)
                                           .arg(band)
                                           .arg(plain.Total(mode, tier, band))
                                           .arg(crossTab.Total(mode, tier, band));
        return differences;
    }
};

TEST_P(StoredKeys, GiveWhatTheCrossTabGives)
{
    const StoredKeyCase &c = GetParam();
    // With a second member the group can gather two modes in one cell. The row has to be there
    // before either report is computed.
    MainConnection().Execute("INSERT INTO REPMODE (REPID, ID, OP) VALUES (:r, :m, '|')",
                             {{"r", kCWGroup}, {"m", 1}}); // AM is CW's company in the CW group now
    for (const auto &[key, text, deleted] : c.descriptions)
        Describe(key, text, deleted);
    int nr = 0;
    for (const StoredKeyCase::Qso &q : c.qsos) {
        // A card of Null and no card are different inputs: -1 is stored as 0 first and then turned
        // to Null by the statement below.
        AddQso(++nr, q.key ? QString::fromUtf8(q.key) : QString(), q.band, q.mode, 1, q.incomplete,
               std::max(q.card, 0), q.lotw);
        if (q.card < 0)
            Exec(QString("UPDATE LOGBOOK SET L_QSL_RECEIVED = NULL WHERE L_QSONR = %1").arg(nr));
    }
    TStatisticReportRecord plainDefinition = Definition();
    // Award 7 serves only to choose the other way of computing; no mark is written for it, so both
    // reports have the same data to show.
    TStatisticReportRecord crossTabDefinition = Definition(1, 7);
    if (c.showDeleted)
        plainDefinition.Layout = crossTabDefinition.Layout = TStatLayout::Deleted;
    TInMemoryStatisticReport plain(MainConnection(), plainDefinition);
    TInMemoryStatisticReport crossTab(MainConnection(), crossTabDefinition);
    ASSERT_TRUE(plain.Calculate());
    ASSERT_TRUE(crossTab.Calculate());
    EXPECT_EQ(Keys(plain), c.keys);
    for (const auto &[key, band, mode, status] : c.cells)
        EXPECT_EQ(Cell(plain, QString::fromUtf8(key), band, mode), status)
            << key << " band " << band << " mode " << mode;
    // The expected cells above check chosen places of the plain report; this comparison goes
    // through all its rows and catches a difference where no case looks.
    EXPECT_EQ(Differences(plain, crossTab), QStringList());
}

// In the second case F on 40 m shows -1 because its card is Null, even with LoTW 1, and HB has a
// row although its band 99 leaves the 20 m cell at -1. In the fourth, OK is described and worked,
// but only in a mode of no group, so it is neither needed nor shown; JA described twice gives one
// row; müller joins MÜLLER, while MULLER stays a key of its own. In the last, Trim in SQL removes
// blanks and not the tab, so DL arrives as two keys and becomes one row when loaded.
INSTANTIATE_TEST_SUITE_P(
    Engine, StoredKeys,
    ::testing::Values(StoredKeyCase{"BlanksAndCaseAsStoredAreOneKey",
                                    {{"dl ", kLog20m, kLogCW, 1, 0, 0},
                                     {" DL", kLog20m, kLogCW, 0, 1, 0},
                                     {"Dl", kLog40m, kLogCW, 0, 0, 0},
                                     {"DL", kLog15m, kLogCW, 1, 1, 1}},
                                    {},
                                    false,
                                    {"DL"},
                                    {{"DL", kLog20m, kCWGroup, "3"},
                                     {"DL", kLog40m, kCWGroup, "0"},
                                     {"DL", kLog15m, kCWGroup, "-1"}}},
                      StoredKeyCase{"ModesCountInEveryGroupTheyBelongTo",
                                    {{"F", kLog20m, kLogCW, 1, 0, 0},
                                     {"F", kLog20m, 1, 0, 1, 0},
                                     {"F", kLog40m, 1, -1, 1, 0},
                                     {"F", kLog15m, kNoGroupMode, 1, 1, 0},
                                     {"HB", 99, kLogCW, 1, 0, 0}},
                                    {},
                                    false,
                                    {"F", "HB"},
                                    {{"F", kLog20m, kCWGroup, "3"},
                                     {"F", kLog40m, kCWGroup, "-1"},
                                     {"F", kLog15m, kCWGroup, "-1"},
                                     {"F", kAnyGroup, kCWGroup, "3"},
                                     {"HB", kLog20m, kCWGroup, "-1"}}},
                      StoredKeyCase{"QsosWithoutKeyCountNowhere",
                                    {{nullptr, kLog20m, kLogCW, 1, 0, 0},
                                     {"", kLog20m, kLogCW, 1, 0, 0},
                                     {"   ", kLog20m, kLogCW, 1, 0, 0},
                                     {"VK", kLog40m, kLogCW, 0, 0, 0}},
                                    {{"   ", "blank", "N"}},
                                    false,
                                    {"VK"},
                                    {{"VK", kLog40m, kCWGroup, "0"}, {"VK", kLog20m, kCWGroup, "-1"}}},
                      StoredKeyCase{"DescribedKeysNeededWorkedOrDeleted",
                                    {{"ea", kLog20m, kLogCW, 0, 0, 0},
                                     {"ok", kLog20m, kNoGroupMode, 1, 0, 0},
                                     {"müller", kLog20m, kLogCW, 1, 0, 0},
                                     {"MULLER", kLog40m, kLogCW, 0, 0, 0}},
                                    {{"EA", "Spain", "Y"},
                                     {"OK", "Czechia", "N"},
                                     {"JA", "Japan", "N"},
                                     {"ja ", "Japan again", "n"},
                                     {"W", "USA", "Y"},
                                     {"MÜLLER", "Mr Müller", "N"}},
                                    false,
                                    {"JA", "MULLER", "MÜLLER"},
                                    {{"MÜLLER", kLog20m, kCWGroup, "1"}, {"MULLER", kLog40m, kCWGroup, "0"}}},
                      StoredKeyCase{"DeletedKeysShownWhenAskedFor",
                                    {{"ea", kLog20m, kLogCW, 0, 0, 0}},
                                    {{"EA", "Spain", "Y"}, {"W", "USA", "Y"}, {"JA", "Japan", "N"}},
                                    true,
                                    {"EA", "JA", "W"},
                                    {{"EA", kLog20m, kCWGroup, "0"}}},
                      StoredKeyCase{"KeysThatOnlyTheLoaderTrimsMeetInOneItem",
                                    {{"DL", kLog20m, kLogCW, 1, 0, 0}, {"DL\t", kLog40m, kLogCW, 0, 0, 0}},
                                    {},
                                    false,
                                    {"DL"},
                                    {}}),
    [](const ::testing::TestParamInfo<StoredKeyCase> &info) { return std::string(info.param.name); });

TEST_F(Engine, AwardOfAnotherIdDoesNotCount)
{
    AddQso(1, "DL", kLog20m, kLogCW);
    Award(1, 12, 99);
    TInMemoryStatisticReport report(MainConnection(), Definition(1, 7));
    ASSERT_TRUE(report.Calculate());
    // Status 12 belongs to award 99, so for award 7 the QSO is merely worked.
    EXPECT_EQ(Cell(report, "DL", kLog20m), "0");
}

TEST_F(Engine, EqualWindowsShareOneReportUntilTheLastLetsGo)
{
    AddQso(1, "DL", kLog20m, kLogCW);
    TStatisticController &cache = GetStatisticController();
    TInMemoryStatisticReport *a = cache.AcquireReport(MainConnection(), Definition(1, 0, "1,3"));
    // The list "3, 1" is the same set as "1,3", so this gives the same report and a second
    // reference to it.
    TInMemoryStatisticReport *b = cache.AcquireReport(MainConnection(), Definition(1, 0, "3, 1"));
    TInMemoryStatisticReport *award = cache.AcquireReport(MainConnection(), Definition(1, 7, "1,3"));
    TStatisticReportRecord deleted = Definition(1, 0, "1,3");
    deleted.Layout = TStatLayout::Deleted;
    TInMemoryStatisticReport *withDeleted = cache.AcquireReport(MainConnection(), deleted);
    TStatisticReportRecord events = Definition(1, 0, "1,3");
    events.Events = "4";
    TInMemoryStatisticReport *withEvents = cache.AcquireReport(MainConnection(), events);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->RefCount, 2);
    EXPECT_EQ((std::set<void *>{a, award, withDeleted, withEvents}.size()), 4u);
    EXPECT_EQ(cache.Count(), 4);
    EXPECT_EQ(a->Count(), 1) << "computed when first acquired";

    // The first Release lowers the count from 2 to 1 and the report stays cached. The second takes
    // it to 0 and out of the cache, so neither a nor b is used after that.
    a->Release();
    EXPECT_EQ(cache.Count(), 4);
    b->Release();
    EXPECT_EQ(cache.Count(), 3);
    for (TInMemoryStatisticReport *r : {award, withDeleted, withEvents})
        r->Release();
    EXPECT_EQ(cache.Count(), 0);
}

// Ids are compared as numbers, so 03 is 3, and a repeated id does not matter, unlike in
// SameIDList, where 1,2 and 1,2,2 differ.
TEST(StatIdLists, CompareAsSetsOfIds)
{
    EXPECT_TRUE(SameStatIDList("1,3", "3, 1"));
    EXPECT_TRUE(SameStatIDList("1,3,3", "03,1"));
    EXPECT_TRUE(SameStatIDList("", ""));
    EXPECT_FALSE(SameStatIDList("", "1"));
    EXPECT_FALSE(SameStatIDList("1,3", "1"));
}

class Cells : public Engine {
protected:
    // Status name and QSO number of each row of the cell statement.
    std::vector<std::pair<QString, int>> Run(const TInMemoryStatisticReport &report, qint32 band,
                                             const QString &key)
    {
        QStringList lines;
        report.BuildCellQSOSelect(lines, band, key, kCWGroup);
        tnk::jet::Query query = MainConnection().Jet().query(lines.join(u'\n'));
        std::vector<std::pair<QString, int>> rows;
        while (query.next())
            rows.emplace_back(query.value("Status").toString(), query.value("L_QSONR").toInt());
        std::sort(rows.begin(), rows.end(), [](const auto &x, const auto &y) { return x.second < y.second; });
        return rows;
    }
};

TEST_F(Cells, ListExactlyTheQsosOfTheCell)
{
    const QString key = QStringLiteral("O'B\"X");
    AddQso(1, key, kLog20m, kLogCW, 1, 0, 1);
    AddQso(2, key, kLog20m, kLogCW, 1, 0, 0, 1);
    AddQso(3, key, kLog40m, kLogCW);
    AddQso(4, "DL", kLog20m, kLogCW);
    AddQso(5, key, kLog20m, 1); // AM: not in the CW group
    TInMemoryStatisticReport report(MainConnection(), Definition());
    ASSERT_TRUE(report.Calculate());
    EXPECT_EQ(Cell(report, key, kLog20m), "3");
    using Rows = std::vector<std::pair<QString, int>>;
    // C is a card, L is LoTW and W is worked without either. QSO 3 is on 40 m and comes in only
    // through the band group, 4 has another key and 5 another mode.
    EXPECT_EQ(Run(report, kLog20m, key), (Rows{{"C", 1}, {"L", 2}}));
    EXPECT_EQ(Run(report, kAnyGroup, key), (Rows{{"C", 1}, {"L", 2}, {"W", 3}}));
    // Taken as one long key, this matches nothing; its OR must not become part of the condition.
    EXPECT_EQ(Run(report, kLog20m, "DL\" OR \"1\"=\"1"), Rows{});

    Award(2, 11);
    TInMemoryStatisticReport award(MainConnection(), Definition(1, 7));
    ASSERT_TRUE(award.Calculate());
    // The mark 11 replaces the L of QSO 2 by E, while QSO 1 without a mark keeps its letter.
    EXPECT_EQ(Run(award, kLog20m, key), (Rows{{"C", 1}, {"E", 2}}));
}

TEST_F(Cells, VariableStatisticJoinsItsKeyTable)
{
    ASSERT_TRUE(CreateStatKeyTable(MainConnection(), "SK_TEST", true));
    AddStat({3, "Keys", "S_Key", "SK_TEST", "", "V"});
    for (int nr : {1, 2, 3})
        AddQso(nr, "DL", kLog20m, kLogCW);
    // S_QSONR ties a key to its QSO. QSO 3 gets no row in the key table and therefore counts under
    // no key, although its DXCC is DL.
    Exec("INSERT INTO SK_TEST (S_Key, S_QSONR) VALUES ('A', 1)");
    Exec("INSERT INTO SK_TEST (S_Key, S_QSONR) VALUES ('B', 2)");
    TInMemoryStatisticReport report(MainConnection(), Definition(3));
    ASSERT_TRUE(report.Calculate());
    EXPECT_EQ(Keys(report), QStringList({"A", "B"}));
    using Rows = std::vector<std::pair<QString, int>>;
    EXPECT_EQ(Run(report, kLog20m, "A"), (Rows{{"W", 1}}));
}

} // namespace

namespace {

// Files of the engine's temporary folder this process holds open.
int OpenTempFiles(const QString &folder)
{
    // SQLite on Unix removes the names of its temporary files right after opening them, so the
    // folder itself would look empty; the open descriptors under /proc still show them. This ties
    // the check to Linux.
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // Qt lists a link whose target does not exist only when System is in the filter, and the
    // descriptor of a removed file is such a link. Comparing the start of the path still works, as
    // the kernel puts its mark for removed files at the end.
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        count += QFile::symLinkTarget(fds.filePath(fd)).startsWith(folder);
    return count;
}

} // namespace

// A statistic exchange file whose check never ends (its condition reads a three-way cross join of the
// log) is imported; computed, it opens the window after a second, and Cancel ends it within two
// seconds, says so and leaves no temporary file.
TEST_F(Engine, AStatisticWhoseCheckNeverEndsIsCancelledAndSaysSo)
{
    MainConnection().Jet().beginTransaction();
    // With 2000 QSOs the three-way join has 2000 * 2000 * 2000 = 8 billion combinations to read,
    // far more than the test could wait for.
    for (int nr = 1; nr <= 2000; ++nr)
        AddQso(nr, nr % 2 ? "DL" : "F", kLog20m, kLogCW);
    MainConnection().Jet().commit();
    home->writeFile("CROSS.INS",
                    "NAME=CROSS\r\nFIELD=P_DXCC\r\nDBTABLE=PQTH\r\nSTATTYPE=M\r\nSQLCOUNT=1\r\n"
                    "SQL1=SELECT * FROM STATFLDS WHERE P_DXCC NOT IN (SELECT a.L_CALL & b.L_CALL & "
                    "c.L_CALL FROM LOGBOOK a, LOGBOOK b, LOGBOOK c)\r\n");
    TStatImporter importer(MainConnection());
    ASSERT_TRUE(importer.Open(home->file("CROSS.INS")));
    ASSERT_TRUE(importer.Import("CROSS", "", home->file(""), false)) << boxTexts().join('\n').toStdString();
    const qint32 id = Scalar("SELECT StatID FROM PRIV_STAT WHERE NAME = 'CROSS'").toInt();
    ASSERT_GT(id, 0);

    const QString temp = home->file("enginetemp");
    ASSERT_TRUE(QDir().mkpath(temp));
    // This variable is global to the process and has to hold memory from SQLite's own allocator,
    // hence sqlite3_mprintf here and sqlite3_free at the end. The old pointer is kept to be put
    // back.
    char *previousTemp = sqlite3_temp_directory;
    sqlite3_temp_directory = sqlite3_mprintf("%s", temp.toUtf8().constData());
    QElapsedTimer sinceCancel;
    int begun = 0, ticks = 0;
    auto &hooks = tnk::jet::LongStatementProgress();
    hooks.Begin = [&](const QString &) { ++begun; };
    // Returning true lets the statement go on, false cancels it. The first three ticks go through
    // and the fourth refuses; the clock is started just once, so that further ticks after the
    // refusal cannot shorten the measured time.
    hooks.Tick = [&] {
        if (++ticks < 4)
            return true;
        if (!sinceCancel.isValid())
            sinceCancel.start();
        return false;
    };
    hooks.CancelledText = [] { return QStringLiteral("Abgebrochen."); };
    boxes.clear();
    TInMemoryStatisticReport report(MainConnection(), Definition(id));
    EXPECT_FALSE(report.Calculate());
    // An invalid clock would mean that the statement ended without Tick ever refusing.
    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), 2000);
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(OpenTempFiles(temp), 0);
    EXPECT_EQ(report.Count(), 0);
    EXPECT_EQ(boxTexts(), QStringList{"CROSS: Abgebrochen."});
    // The hooks refer to local variables of this test, so they have to be emptied before it
    // returns.
    hooks = {};
    sqlite3_free(sqlite3_temp_directory);
    sqlite3_temp_directory = previousTemp;
}
