/*
 * Tests the band and mode lists against a newly created log database: look-ups by frequency, name
 * and id, the mapping of ADIF values to the log's own entries, and the rebuilding of groups and
 * cross tables. GetBandList and GetModeList hand out shared objects that hold a loaded copy of
 * their tables. A test therefore changes the tables with SQL before it fetches the list, or
 * reloads the list afterwards. Rebuilds write to the database, so their results are checked with
 * SQL as well as through the list. The fixture drops the lists and the connection around each
 * test.
 */
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/db/db_upgrade.h"
#include "core/db/log_schema.h"
#include "core/db/stat_schema.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "support/test_support.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The seeded log database with the constants of a statistics database linked in.
class BandModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<tnk::test::TempHome>();
        // Settings, connection and lists are shared by the whole process, so whatever an earlier
        // test left is dropped before the new databases are made.
        ResetSettingsIni();
        ResetDBForm();
        FreeBandList();
        FreeModeList();
        const QString log = home->file("TKLOG.MDB");
        const QString stat = home->file("DEZOZIV.MDB");
        CreateNewLogDatabase(log);
        CreateNewStatDatabase(stat);
        // The path has to be set before Connect, which opens the database it names.
        DBForm().MTNKDB->SetDatabase(log);
        LogDBUpgradeHook() = nullptr; // the lists alone, without the preparation at connect
        DBForm().Connect(SettingsIni());
        // Put back right after connecting, since the hook is shared too and later connections
        // expect it.
        LogDBUpgradeHook() = RunLogDBUpgrade;
        MainConnection().CreateLinkedTable(stat, "INF_TNKCONST");
    }
    void TearDown() override
    {
        FreeBandList();
        FreeModeList();
        // The connection goes before the directory, because the open database files lie in it.
        ResetDBForm();
        ResetSettingsIni();
        home.reset();
    }
    void Exec(const QString &sql) { MainConnection().Execute(sql); }
    QVariant Scalar(const QString &sql) { return MainConnection().Scalar(sql); }
    // "1,2,...,count": the ids of the delivered bands or modes.
    static QString Ids(int count)
    {
        QStringList ids;
        for (int i = 1; i <= count; ++i)
            ids << QString::number(i);
        return ids.join(',');
    }
    // The member ids of a group as "1,2,3", ordered.
    QString Members(const QString &nameTable, const QString &memberTable, const QString &group)
    {
        // Table names cannot be bound as parameters and are put into the text, while the group
        // name is bound. The fixed order lets callers compare plain strings, and a group that does
        // not exist gives an empty one.
        tnk::jet::Query q = MainConnection().OpenQuery(
            QString("SELECT m.ID FROM %1 n, %2 m WHERE n.RepID = m.RepID AND n.Name = :N ORDER BY m.ID")
                .arg(nameTable, memberTable),
            {{"N", group}});
        QStringList ids;
        while (q.next())
            ids << q.value(0).toString();
        return ids.join(',');
    }
    QStringList Columns(const QString &table)
    {
        QStringList names;
        for (const auto &c : MainConnection().Jet().columns(table))
            names << c.name;
        return names;
    }

    std::unique_ptr<tnk::test::TempHome> home;
};

TEST_F(BandModeTest, FrequencyAndNameLookUpsOnTheSeededBands)
{
    // This row spans practically every frequency. It must stay out of the list, or 14351 and 13999
    // would find it and the name Invalid would resolve.
    Exec("INSERT INTO BANDS (BANDID, [BAND], LOW_FREQ, HIGH_FREQ) VALUES (0, 'Invalid', 0, 999999999)");
    Exec("INSERT INTO BANDS (BANDID, [BAND], LOW_FREQ, HIGH_FREQ) VALUES (40, '  40mx ', 7350, 7400)");
    TTKBand &bands = GetBandList();
    // Both ends of a range belong to the band: 14350 is still band 5, 14351 is none. The added
    // band 40 is found at 7380.
    const struct {
        qint32 qrg;
        qint32 band;
    } cases[] = {{14000, 5}, {14350, 5}, {14351, 0}, {13999, 0}, {1810, 1}, {7060, 3}, {7380, 40}, {0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(bands.BandIDOfQRG(c.qrg), c.band) << c.qrg;
    // The not-found values differ: an id by frequency gives 0, whereas an index or an id by name
    // gives -1.
    EXPECT_EQ(bands.IndexOfQRG(14351), -1);

    EXPECT_EQ(bands.BandIDOfName("160M"), 1);
    EXPECT_EQ(bands.BandIDOfName("40MX"), 40); // stored trimmed
    EXPECT_EQ(bands.BandIDOfName("Invalid"), -1);
    EXPECT_EQ(bands.IndexOfID(0), -1);
    // The 33 seeded bands and band 40; the row with id 0 is not counted.
    EXPECT_EQ(bands.Bands.Count(), 34);
    EXPECT_EQ(bands.MaxBandID(), 40);
    // An id that no band has gives an empty name and frequency 0, not an error.
    EXPECT_EQ(bands.NameOfID(99), "");
    EXPECT_EQ(bands.LowFreqOfID(99), 0);
    EXPECT_EQ(bands.LowFreqOfName("20m"), 14000);
    EXPECT_EQ(bands.HighFreqOfName("20m"), 14350);
    EXPECT_TRUE(bands.QRGInBand(5, 14350));
    EXPECT_FALSE(bands.QRGInBand(5, 14351));
    EXPECT_FALSE(bands.QRGInBand(99, 14000));

    // A changed table is seen after Reload only, and every load counts.
    const qint32 loads = bands.LoadCount;
    Exec("UPDATE BANDS SET HIGH_FREQ = 14400 WHERE BANDID = 5");
    // The list still works with its loaded copy, in which band 5 ends at 14350.
    EXPECT_EQ(bands.BandIDOfQRG(14351), 0);
    EXPECT_TRUE(bands.Reload());
    EXPECT_EQ(bands.BandIDOfQRG(14351), 5);
    EXPECT_EQ(bands.LoadCount, loads + 1);
}

TEST_F(BandModeTest, AFrequencyFitsTheLogsBandOrTheADIFBandOfItsName)
{
    // The operator narrowed 40m; 4m is gone from the log.
    Exec("UPDATE BANDS SET HIGH_FREQ = 7100 WHERE [BAND] = '40m'");
    Exec("DELETE FROM BANDS WHERE [BAND] = '4m'");
    TTKBand &bands = GetBandList();
    // The ids are looked up by name, so the table below does not depend on how the seed numbers
    // its bands.
    const qint32 b40 = bands.BandIDOfName("40m");
    const qint32 b20 = bands.BandIDOfName("20m");
    const qint32 submm = bands.BandIDOfName("submm");
    // The log's own range is not the only one that counts. 7200 lies above the narrowed 7100 but
    // inside ADIF's 40m, so it still finds the log's 40m; 7301 is outside both. 70200 is in ADIF's
    // 4m, but the log has no band of that name, so the answer is 0.
    const struct {
        // 64 bits are needed: 7500000000 does not fit into 32.
        qint64 qrg;
        qint32 band;
    } byQRG[] = {{7050, b40},
                 {7200, b40},
                 {7301, 0},
                 {70200, 0},
                 {136, bands.BandIDOfName("2190m")},
                 {10368100, bands.BandIDOfName("3cm")},
                 {7500000000, submm},
                 {0, 0},
                 {-5, 0}};
    for (const auto &c : byQRG)
        EXPECT_EQ(bands.BandIDOfAdifQRG(c.qrg), c.band) << c.qrg;
    // The plain look-up knows the log's limits alone, so the same 7200 finds no band here.
    EXPECT_EQ(bands.BandIDOfQRG(7200), 0);
    // A frequency must fit the band asked about, not just some band: 7200 is refused for 20m, and
    // also for the unknown id 99.
    const struct {
        qint32 band;
        qint64 qrg;
        bool fits;
    } fits[] = {{b40, 7200, true},  {b40, 7301, false},        {b20, 7200, false},
                {b20, 14350, true}, {submm, 7500000000, true}, {99, 7200, false}};
    for (const auto &c : fits)
        EXPECT_EQ(bands.QRGFitsBand(c.band, c.qrg), c.fits) << c.band << " " << c.qrg;
}

TEST_F(BandModeTest, ADIFModesAndSubmodesFindTheLogsMode)
{
    // The operator's own log: no FT4, a mode USB of its own.
    Exec("DELETE FROM MODES WHERE MODE = 'FT4'");
    Exec("INSERT INTO MODES (MODEID, MODE) VALUES (90, 'USB')");
    TTKMode &modes = GetModeList();
    // A submode that leads to a mode of the log wins and is reported as kept; otherwise the mode
    // decides. MFSK with FT4 falls back to MFSK because FT4 was deleted, and FT4 given as the mode
    // goes to MFSK too. With the operator's own USB in the log, ssb/usb gives USB, while SSB/LSB
    // stays SSB.
    const struct {
        const char *mode;
        const char *submode;
        const char *logMode;
        bool submodeKept;
    } cases[] = {
        {"FT8", "", "FT8", false},
        {"MFSK", "FT4", "MFSK", false},
        {"FT4", "", "MFSK", false},
        {"MFSK", "JS8", "JS8", true},
        {"", "JS8", "JS8", true},
        {"ssb", "usb", "USB", true},
        {"SSB", "LSB", "SSB", false},
        {"LSB", "", "SSB", false},
        {"USB", "", "USB", false},
        {"PSK", "PSK63", "PSK63", true},
        {"PSK", "PSK250", "PSK", false},
        {"PKT", "", "PACKET", false},
        {"PAC", "PAC3", "PACTOR", false},
        {"TOR", "AMTORFEC", "AMTOR", true},
        {"TOR", "GTOR", "TOR", false},
        {"DIGITALVOICE", "DMR", "DMR", true},
        {"OLIVIA", "OLIVIA 8/250", "OLIVIA", false},
        {"SCAMP", "", "", false},
        {"", "", "", false},
    };
    for (const auto &c : cases) {
        // Starts as the opposite of what is expected, so a call that never writes the flag fails
        // the test.
        bool kept = !c.submodeKept;
        const qint32 id = modes.IDOfAdifMode(c.mode, c.submode, &kept);
        EXPECT_EQ(modes.NameOfID(id), QString(c.logMode)) << c.mode << "/" << c.submode;
        // The id is positive exactly when a log mode is expected; SCAMP and the empty pair find
        // none.
        EXPECT_EQ(id > 0, *c.logMode != 0) << c.mode << "/" << c.submode;
        EXPECT_EQ(kept, c.submodeKept) << c.mode << "/" << c.submode;
    }
}

TEST_F(BandModeTest, ALostTableAnswersNotFoundUntilItComesBack)
{
    TTKBand &bands = GetBandList();
    Exec("ALTER TABLE BANDS RENAME TO BANDS_AWAY");
    // The reload finds no table and leaves the list unloaded. Look-ups then give their usual
    // not-found values, 0 by frequency and -1 by name, and do not throw.
    bands.Reload();
    EXPECT_FALSE(bands.Loaded);
    EXPECT_EQ(bands.BandIDOfQRG(14000), 0);
    EXPECT_EQ(bands.BandIDOfName("20m"), -1);
    Exec("ALTER TABLE BANDS_AWAY RENAME TO BANDS");
    EXPECT_EQ(bands.BandIDOfQRG(14000), 5); // the next look-up loads again
}

TEST_F(BandModeTest, ModesAndBandPlan)
{
    Exec("INSERT INTO MODES (MODEID, MODE) VALUES (90, 'cw')"); // a second CW in another case
    Exec("INSERT INTO BANDPlan (BANDPLANID, Mode, LOW_FREQ, HIGH_FREQ) VALUES (30, 'xSBy', 60000, 60100)");
    TTKMode &modes = GetModeList();
    // The seeded id 3 wins over the added id 90, as names are compared without case.
    EXPECT_EQ(modes.IDOfName("cw"), 3);
    EXPECT_EQ(modes.IDOfName("PSK31"), 12);
    EXPECT_EQ(modes.IDOfName("SCAMP_OO"), -1);
    // Still the 63 seeded modes: the second CW was dropped on loading.
    EXPECT_EQ(modes.Modes.Count(), 63);
    EXPECT_EQ(modes.NameOfID(9), "SSB");
    EXPECT_EQ(modes.IndexOfID(1), 0);  // AM
    EXPECT_EQ(modes.IndexOfID(11), 1); // AMTOR: alphabetical, not by id

    // The log mode of a frequency is not always the plan's mode. LSB, USB and the made-up xSBy,
    // which has SB in its middle, all become SSB, while CW stays CW.
    const struct {
        qint32 qrg;
        const char *mode;
        const char *logMode;
    } cases[] = {{7030, "CW", "CW"},  {7050, "LSB", "SSB"},  {7250, "LSB", "SSB"},  {14200, "USB", "SSB"},
                 {14100, "CW", "CW"}, {12000, "USB", "SSB"}, {60050, "xSBy", "SSB"}};
    for (const auto &c : cases) {
        EXPECT_EQ(modes.ModeOfQRG(c.qrg), c.mode) << c.qrg;
        EXPECT_EQ(modes.LogModeOfQRG(c.qrg), c.logMode) << c.qrg;
    }

    // A new range counts only after the band plan was loaded again.
    Exec("INSERT INTO BANDPlan (BANDPLANID, Mode, LOW_FREQ, HIGH_FREQ) VALUES (31, 'FM', 145000, 145500)");
    // The table already has the FM range, but the loaded plan does not, so the answer is still
    // USB.
    EXPECT_EQ(modes.ModeOfQRG(145100), "USB");
    modes.LoadBandPlan();
    EXPECT_EQ(modes.ModeOfQRG(145100), "FM");
}

TEST_F(BandModeTest, RebuildMakesSingleAllAndDefaultGroupsAndTheCrossTable)
{
    // A group named like a band with a stray member, a user group, and a group of a band that is gone.
    Exec("INSERT INTO REPBNAME VALUES (40, '20M')");
    Exec("INSERT INTO REPBAND VALUES (40, 5, '&')");
    // Band 9 is the stray: the group named 20M may hold band 5 alone. The rebuild is also expected
    // to move the group from id 40 to 5, the id of its band.
    Exec("INSERT INTO REPBAND VALUES (40, 9, '|')");
    Exec("INSERT INTO REPBNAME VALUES (12, 'Mine')");
    Exec("INSERT INTO REPBAND VALUES (12, 4, '&')");
    Exec("INSERT INTO REPBAND VALUES (12, 6, '&')");
    Exec("INSERT INTO REPBAND VALUES (12, 8, '&')");
    Exec("INSERT INTO REPBNAME VALUES (13, 'Gone')");
    Exec("INSERT INTO REPBAND VALUES (13, 2, '|')");
    // No band has the id 77. The whole group goes, although its other member, band 2, exists.
    Exec("INSERT INTO REPBAND VALUES (13, 77, '|')");

    TTKBand &bands = GetBandList();
    // A rebuild writes the cross table only when this flag is set, and clears it afterwards, as
    // the second rebuild below shows.
    bands.CrossTableDirty = true;
    bands.RebuildGroups(true);
    // Reads the rebuilt groups back, so that the list agrees with the tables in the checks that
    // follow.
    bands.Reload();

    EXPECT_EQ(Members("RepBName", "RepBand", "20m"), "5");
    EXPECT_EQ(Scalar("SELECT RepID FROM RepBName WHERE Name = '20m'").toInt(), 5);
    EXPECT_EQ(Scalar("SELECT OP FROM RepBand WHERE RepID = 5").toString(), "&"); // kept its rule
    EXPECT_EQ(Members("RepBName", "RepBand", "ALLBands"), Ids(33));
    EXPECT_EQ(Members("RepBName", "RepBand", "5Band"), "2,3,5,7,9");
    EXPECT_EQ(Members("RepBName", "RepBand", "Mine"), "4,6,8");
    EXPECT_EQ(Scalar("SELECT Count(*) FROM RepBName WHERE Name = 'Gone'").toInt(), 0);
    // Group ids have to end up below 256.
    EXPECT_EQ(Scalar("SELECT Count(*) FROM RepBName WHERE RepID >= 256").toInt(), 0);
    // UHF names bands the seed lacks: it keeps only the ones it finds.
    EXPECT_EQ(Members("RepBName", "RepBand", "UHF"), "12,13,16,17");

    const QStringList xref = Columns("BandXREF");
    ASSERT_FALSE(xref.isEmpty());
    EXPECT_EQ(xref.first().toUpper(), "BANDID");
    for (const char *group : {"20m", "ALLBands", "5Band", "Mine", "HF", "160m"})
        EXPECT_TRUE(xref.contains(group, Qt::CaseInsensitive)) << group;
    // One column for each group, and one more for BANDID.
    EXPECT_EQ(xref.size(), bands.GroupNames.Count() + 1);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM BandXREF").toInt(), 33);
    // A member is marked with 1 and a band outside the group is left null, not 0: 5Band holds 2,
    // 3, 5, 7 and 9, so band 5 has the mark and band 6 has none.
    EXPECT_EQ(Scalar("SELECT [5Band] FROM BandXREF WHERE BandID = 5").toInt(), 1);
    EXPECT_TRUE(Scalar("SELECT [5Band] FROM BandXREF WHERE BandID = 6").isNull());
    EXPECT_FALSE(bands.CrossTableDirty);

    // Single-band groups in frequency order; the user group in the encoding of the list.
    EXPECT_EQ(bands.SingleBandGroupRepIDs(),
              "19,20,21,1,2,22,3,4,5,6,7,8,9,23,10,24,25,11,26,12,27,13,14,15,16,17,18,28,29,30,31,32,33");
    QStringList user;
    bands.ListUserGroups(&user);
    // The id is looked up and not taken as 12, since a rebuild may renumber groups.
    const qint32 mine = bands.RepIDOfGroupName("Mine");
    // An entry is the group's id, an equals sign, the rule character and then one character per
    // member whose code is the band id, here 4, 6 and 8.
    EXPECT_TRUE(user.contains(QString::number(mine) + "=&" + QChar(4) + QChar(6) + QChar(8)))
        << user.join('|').toStdString();
    EXPECT_EQ(bands.GroupMemberIDsByName("Mine"), "4,6,8");

    // A second rebuild changes nothing and, not being dirty, leaves the cross table alone.
    Exec("DELETE FROM BandXREF WHERE BandID = 1");
    // The row deleted just before serves as a marker: a rewritten cross table would have 33 rows
    // again, so 32 proves that it was left alone.
    const QString before =
        Members("RepBName", "RepBand", "Mine") + Members("RepBName", "RepBand", "ALLBands");
    bands.RebuildGroups(true);
    EXPECT_EQ(Members("RepBName", "RepBand", "Mine") + Members("RepBName", "RepBand", "ALLBands"), before);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM BandXREF").toInt(), 32);
}

TEST_F(BandModeTest, ListUserGroupsIsEmptyWithSingleBandGroupsOnly)
{
    Exec("INSERT INTO REPBNAME VALUES (5, '20m')");
    Exec("INSERT INTO REPBAND VALUES (5, 5, '|')");
    // The old entry shows that the list is cleared first, not added to.
    QStringList user{"stale"};
    GetBandList().ListUserGroups(&user);
    EXPECT_TRUE(user.isEmpty());
}

TEST_F(BandModeTest, ModeRebuildMakesGroupsAndTheModeCrossTable)
{
    TTKMode &modes = GetModeList();
    const qint32 loads = modes.LoadCount;
    modes.CrossTableDirty = true;
    modes.RebuildGroups(true);
    // The rebuild loads the list itself, so no Reload is needed here. How often it does so is left
    // open.
    EXPECT_GT(modes.LoadCount, loads);

    EXPECT_EQ(Members("RepMName", "RepMode", "CW"), "3");
    EXPECT_EQ(Scalar("SELECT RepID FROM RepMName WHERE Name = 'CW'").toInt(), 3);
    // This group takes in all 63 seeded modes.
    EXPECT_EQ(Members("RepMName", "RepMode", "ALLModes"), Ids(63));
    EXPECT_EQ(Members("RepMName", "RepMode", "PHONE"), "1,4,9");
    // "PSK31 " is found trimmed; HELL, MT63, Q15, PSK63, PSK125 and MFSK16 are modes of a new log.
    EXPECT_EQ(Members("RepMName", "RepMode", "DATA"), "6,7,8,11,12,23,33,39,56,57,58");
    const QStringList xref = Columns("ModeXREF");
    ASSERT_FALSE(xref.isEmpty());
    EXPECT_EQ(xref.first().toUpper(), "MODEID");
    EXPECT_TRUE(xref.contains("ALLModes", Qt::CaseInsensitive));
    EXPECT_TRUE(xref.contains("PHONE", Qt::CaseInsensitive));
    EXPECT_EQ(Scalar("SELECT Count(*) FROM ModeXREF").toInt(), 63);
    EXPECT_EQ(Scalar("SELECT PHONE FROM ModeXREF WHERE ModeID = 9").toInt(), 1);
}

TEST_F(BandModeTest, AFailingModeRenameIsSkippedAndTheRebuildGoesOn)
{
    // Mode 1005's group moves to 1007 and cannot take the id 1005 that another group holds by then.
    Exec("INSERT INTO MODES (MODEID, MODE) VALUES (1005, 'ODD')");
    // The clash depends on these ids. As 7 moves to 1007, so 5 moves to 1005, which is the id the
    // group of mode ODD wants, being that mode's own.
    Exec("INSERT INTO REPMNAME VALUES (5, 'Other')");
    Exec("INSERT INTO REPMODE VALUES (5, 3, '|')");
    Exec("INSERT INTO REPMNAME VALUES (7, 'ODD')");
    Exec("INSERT INTO REPMODE VALUES (7, 1005, '|')");
    TTKMode &modes = GetModeList();
    EXPECT_NO_THROW(modes.RebuildGroups(false));
    // The failed step must not leave a transaction open, or later writes would end up inside it.
    EXPECT_FALSE(MainConnection().Jet().inTransaction());
    // The groups of several modes are still complete, with the added mode 1005 among them, so the
    // work after the failed rename was done.
    EXPECT_EQ(Members("RepMName", "RepMode", "ALLModes"), Ids(63) + ",1005");
    EXPECT_EQ(Members("RepMName", "RepMode", "PHONE"), "1,4,9");
}

TEST_F(BandModeTest, AddGroupFindsKeepsOrReplaces)
{
    TTKBand &bands = GetBandList();
    qint32 id = -1;
    // The id is passed by reference: with the last argument false, a new group is given a free id,
    // which comes back in it.
    ASSERT_TRUE(bands.AddGroup("Contest", id, false));
    EXPECT_GT(id, 0);
    EXPECT_TRUE(bands.CrossTableDirty);
    // Brings the loaded names up to date before the next call has to find the new group.
    bands.ReloadGroupNames();
    qint32 again = -1;
    EXPECT_TRUE(bands.AddGroup("contest", again, false));
    // The name matches regardless of case, and the existing id comes back in place of a second
    // group.
    EXPECT_EQ(again, id);
    // With keep-id under another id the old group goes and the name takes the id asked for.
    qint32 wanted = 200;
    EXPECT_TRUE(bands.AddGroup("Contest", wanted, true));
    EXPECT_EQ(wanted, 200);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM RepBName WHERE Name = 'Contest'").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT RepID FROM RepBName WHERE Name = 'Contest'").toInt(), 200);
}

TEST_F(BandModeTest, RebuildStopsWhenNoGroupIdIsFree)
{
    // One transaction around the 510 inserts, committed before the rebuild starts.
    MainConnection().Jet().beginTransaction();
    for (int id = 1; id <= 255; ++id) {
        // arg() fills both places with the same number, so id 7 gets the name G7. Band 1 as a
        // member keeps these groups from being empty.
        Exec(QString("INSERT INTO REPBNAME VALUES (%1, 'G%1')").arg(id));
        Exec(QString("INSERT INTO REPBAND VALUES (%1, 1, '|')").arg(id));
    }
    MainConnection().Jet().commit();
    // Ids 1 to 255 are all taken, so a group the rebuild has to add, such as ALLBands, finds no
    // number and the rebuild throws.
    EXPECT_ANY_THROW(GetBandList().RebuildGroups(false));
}

} // namespace
