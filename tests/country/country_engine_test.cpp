/*
 * Checks how a call and a date lead to an entity, a region and their data, using a small database
 * that is written afresh for each test. The path runs from the database form, which opens the file
 * and hands out new ids, through its connection to the call engine and the continent list, which
 * read the tables. Form, connection, engine, settings and language id are reached through global
 * functions, so a change made in one step is seen by later ones. A lookup needs an open database
 * first. After that, SetCall picks the candidates and the getters describe the current one.
 */
#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/process_exit.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country/prefix_scanners.h"
#include "country_fixture.h"
#include "platform/jet/jet_types.h"
#include "support/test_support.h"

#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new object for each test, so each one gets its own home and database file,
// while the global form and settings have to be reset by hand.
class CountryEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings go first because opening stores the database path in them, under COMMON and
        // CTRYDB.
        ResetSettingsIni();
        file = home.file("CTRY.MDB");
        // A failed assertion here keeps the test body from running, so the bodies can rely on an
        // open database. Language_Tab row 0 is absent in this variant.
        ASSERT_TRUE(tnk::test::OpenCountryFixture(file));
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the form is gone by the time `home`
        // is.
        DestroyCtryDBForm();
        ResetSettingsIni();
    }

    tnk::test::TempHome home;
    QString file;
    // Lies after the end of "OLD*" (2000-12-31) and inside the range of the other arguments, which
    // run from 1900 to 2999.
    const QDate qsoDate{2020, 6, 1};
};

TEST_F(CountryEngine, OpeningAddsLanguageRowZeroAndRemembersTheFile)
{
    // The fixture deleted row 0 before opening, so a value found there was written by the opening.
    // The 2 is the language id that the fixture had set.
    TZDQ_ADOConnection &db = GetCtryDBConnection();
    EXPECT_EQ(db.Scalar("SELECT [Language] FROM Language_Tab WHERE ID = 0").toString(), "2");
    EXPECT_EQ(SettingsIni().ReadString("COMMON", "CTRYDB"), file);

    // The same file again, without asking: no dialog, no reconnection.
    int dialogs = 0;
    TDialogHookScope scope({}, [&](QDialog &) {
        ++dialogs;
        return 0;
    });
    // Takes an id from the counter. No entity is inserted, so a counter read again from the table
    // would repeat this number instead of giving the next one.
    const int32_t first = GetCtryDBForm().NextDXCCID();
    EXPECT_TRUE(GetCtryDBForm().OpenCTRYDB(SettingsIni(), file, false));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(GetCtryDBForm().NextDXCCID(), first + 1); // counters survive: nothing was switched
}

TEST_F(CountryEngine, CountersReadTheMaximumOncePerDatabase)
{
    TCtryDBFormP &form = GetCtryDBForm();
    // The highest stored entity id is 41. The second call gives 43 although nothing was inserted,
    // so it comes from the counter and not from the table.
    EXPECT_EQ(form.NextDXCCID(), 42);
    EXPECT_EQ(form.NextDXCCID(), 43);
    // The fixture numbers its eight arguments 1 to 8 and its information rows 1 to 7. Regions and
    // region arguments have one row each, hence 2 for both.
    EXPECT_EQ(form.NextDXCCRefID(), 9);
    EXPECT_EQ(form.NextCtryInfoID(), 8);
    EXPECT_EQ(form.NextRegionID(), 2);
    EXPECT_EQ(form.NextCountryRefID(), 2);
    // Peeking does not advance the counter: two peeks agree on 3, and the NextLanguageID call
    // after them gives 4.
    EXPECT_EQ(form.PeekNextLanguageID(), 3);
    EXPECT_EQ(form.PeekNextLanguageID(), 3);
    EXPECT_EQ(form.NextLanguageID(), 4);

    // Another database: its own maximum, read afresh.
    const QString other = home.file("OTHER.MDB");
    tnk::test::WriteCountryFixture(other, true);
    {
        // The block ends this connection's life before the form opens the same file.
        tnk::jet::Connection db;
        db.open(other);
        db.execute("INSERT INTO DXCC_Tab (DXCCID, DXCC_Abbr) VALUES (99, 'ZZ')");
    }
    ASSERT_TRUE(form.OpenCTRYDB(SettingsIni(), other, false));
    // 99 + 1. A counter carried over from the first database, where 42 and 43 were handed out,
    // would give 44.
    EXPECT_EQ(form.NextDXCCID(), 100);
}

TEST_F(CountryEngine, LanguageOfTheCountryNames)
{
    TCtryDBFormP &form = GetCtryDBForm();
    TZDQ_ADOConnection &db = GetCtryDBConnection();
    // The choice has to reach two places: the global id used by lookups and row 0 of the database,
    // which keeps it with the file.
    form.SetCtryLanguage("English");
    EXPECT_EQ(CtryLanguageID(), 1);
    EXPECT_EQ(db.Scalar("SELECT [Language] FROM Language_Tab WHERE ID = 0").toString(), "1");
    // An unknown name falls back to language 2; it does not keep the 1 that was set just before.
    form.SetCtryLanguage("Klingon");
    EXPECT_EQ(CtryLanguageID(), 2);
    EXPECT_EQ(db.Scalar("SELECT [Language] FROM Language_Tab WHERE ID = 0").toString(), "2");
    // A quote in the name stays a value.
    form.SetCtryLanguage("E\"n");
    EXPECT_EQ(CtryLanguageID(), 2);
}

TEST_F(CountryEngine, MissingFileAndWrongDatabaseEndTheProgram)
{
    QStringList boxes;
    // Message boxes are answered with Cancel and their texts kept, so the test can tell which
    // reasons were shown and how many.
    TDialogHookScope scope(
        [&](const TMessageBoxRequest &r) {
            boxes << r.text;
            return TMsgBox::Cancel;
        },
        [](QDialog &) { return 0; }); // every file dialog is cancelled
    QList<int> exits;
    // With this hook the exit code lands in `exits` and the test process goes on; the opening
    // itself leaves by TFatalExit.
    ProcessExitHook() = [&](int code) { exits << code; };

    // A cancelled dialog keeps the connected file: nothing changes.
    EXPECT_TRUE(GetCtryDBForm().OpenCTRYDB(SettingsIni(), home.file("NOPE.MDB"), false));
    EXPECT_TRUE(boxes.isEmpty());

    // Nothing connected and nothing chosen: the missing file ends the program.
    DestroyCtryDBForm();
    EXPECT_THROW(GetCtryDBForm().OpenCTRYDB(SettingsIni(), home.file("NOPE.MDB"), false), TFatalExit);
    ASSERT_EQ(boxes.size(), 2); // the reason, then the program's fatal notice
    EXPECT_EQ(boxes.first(), QStringLiteral("Die Länderdatenbank %1 existiert nicht").arg(home.file("NOPE.MDB")));
    EXPECT_EQ(exits, QList<int>{999});
    // The delivered dictionary writes the name's place as "%s" in both languages.
    for (const int language : {0, 1}) {
        // Each round needs a form without a connection, since a connected file would turn the
        // missing one into a success.
        DestroyCtryDBForm();
        boxes.clear();
        LoadDictionary(language, tnk::test::sourceDir() + "/../data/TARNWIK5.MLD");
        EXPECT_THROW(GetCtryDBForm().OpenCTRYDB(SettingsIni(), home.file("NOPE.MDB"), false), TFatalExit);
        UnloadDictionary();
        ASSERT_FALSE(boxes.isEmpty());
        // The path followed by a blank shows that the name was put in the placeholder's position,
        // and the next check that no placeholder is left over.
        EXPECT_TRUE(boxes.first().contains(home.file("NOPE.MDB") + " ")) << boxes.first().toStdString();
        EXPECT_FALSE(boxes.first().contains(QLatin1Char('%'))) << boxes.first().toStdString();
    }
    // The loop added exit codes of its own. Setting the list back to a single 999 lets the check
    // below prove exactly one further exit.
    exits.clear();
    exits << 999;

    // A database without the language table: Cancel ends the program.
    DestroyCtryDBForm();
    boxes.clear();
    const QString wrong = home.file("WRONG.MDB");
    // The file exists but has no country tables, so the opening gets past the missing-file case
    // and fails on the content.
    tnk::jet::createDatabaseFile(wrong);
    EXPECT_THROW(GetCtryDBForm().OpenCTRYDB(SettingsIni(), wrong, false), TFatalExit);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes.first().contains("WRONG.MDB"));
    EXPECT_EQ(exits, (QList<int>{999, 999}));
    // The hook is global and refers to the local `exits`, which is gone once the test returns.
    ProcessExitHook() = nullptr;
}

TEST_F(CountryEngine, BestArgumentAndItsEntity)
{
    TTKCtryInfo &info = GetCtryInfo();
    // SetCall returns the number of candidate entities. Both "DL*" and "DL#@@@" fit this call, and
    // the more specific one wins: # stands over the 1, @@@ over ABC.
    ASSERT_EQ(info.SetCall("DL1ABC", qsoDate), 1);
    EXPECT_EQ(info.DXScanner()->BestMask(), "DL#@@@");
    EXPECT_EQ(info.GetDXCCAbbr(), "DL");
    EXPECT_EQ(info.GetDXCCName(), "Deutschland");
    EXPECT_EQ(info.GetWAZ(), 15); // the argument's own information row
    EXPECT_EQ(info.GetContinentAbbr(), "EU");
    EXPECT_EQ(info.GetContinentName(), "Europa");

    // Two letters after the digit are too few for "DL#@@@", so "DL*" decides. It has information
    // id 0, and the values come from the entity's row: WAZ 14 instead of 15.
    ASSERT_EQ(info.SetCall("DL2AB", qsoDate), 1);
    EXPECT_EQ(info.DXScanner()->BestMask(), "DL*");
    EXPECT_EQ(info.GetWAZ(), 14); // the entity's row
    EXPECT_DOUBLE_EQ(info.GetLongitude(), 10.0);
    // The region argument is "DL1*", which a DL2 call does not match.
    EXPECT_EQ(info.RegionCount(), 0);

    // A region argument of the entity gives the region and its information.
    ASSERT_EQ(info.SetCall("DL1AB", qsoDate), 1);
    EXPECT_EQ(info.RegionCount(), 1);
    EXPECT_EQ(info.GetRegionAbbr(), "NRW");
    EXPECT_EQ(info.GetRegionName(), "Nordrhein-Westfalen");
    EXPECT_EQ(info.GetRegionType(), "Bundesland");
    EXPECT_EQ(info.GetRegionNr(), 5);
    // The region's row replaces the entity's here: 7.0 instead of 10.0.
    EXPECT_DOUBLE_EQ(info.GetLongitude(), 7.0);
    // A failed selection clears the current region instead of leaving NRW in place; the search
    // ignores case.
    EXPECT_FALSE(info.SelectRegionByAbbr("XYZ"));
    EXPECT_EQ(info.GetRegionAbbr(), "");
    EXPECT_TRUE(info.SelectRegionByAbbr("nrw"));
    EXPECT_EQ(info.GetRegionAbbr(), "NRW");
}

TEST_F(CountryEngine, PortableFormsAndSlashArguments)
{
    TTKCtryInfo &info = GetCtryInfo();
    // This call is stored as an argument in full, so the best mask is the whole text and not
    // "KH6*".
    ASSERT_EQ(info.SetCall("W1ABC/KH6", qsoDate), 1);
    EXPECT_EQ(info.GetDXCCAbbr(), "KH6");
    EXPECT_EQ(info.DXScanner()->BestMask(), "W1ABC/KH6");
    EXPECT_EQ(info.DXScanner()->BestReach(), 1);
    // The reversed form is not stored. "KH6*" finds the entity, as no argument fits W1XYZ alone.
    ASSERT_EQ(info.SetCall("KH6/W1XYZ", qsoDate), 1);
    EXPECT_EQ(info.GetDXCCAbbr(), "KH6");
    EXPECT_EQ(info.DXScanner()->BestMask(), "KH6*");
    ASSERT_EQ(info.SetCall("K1XYZ", qsoDate), 1);
    EXPECT_EQ(info.GetDXCCAbbr(), "K");
    EXPECT_EQ(info.GetTimeDiff(), -5);
    // Maritime mobile has no entity.
    EXPECT_EQ(info.SetCall("DL1ABC/MM", qsoDate), 0);
    EXPECT_EQ(info.GetDXCCAbbr(), "");
    EXPECT_EQ(info.GetWAZ(), 0);
}

TEST_F(CountryEngine, ValidityDatesOfArguments)
{
    TTKCtryInfo &info = GetCtryInfo();
    // The call fits "OLD*" and "O*". The longer mask wins while it is valid, and the shorter one
    // takes over after that.
    ASSERT_EQ(info.SetCall("OLD1A", qsoDate), 1);
    EXPECT_EQ(info.GetDXCCAbbr(), "OTHER"); // "OLD*" ended in 2000
    ASSERT_EQ(info.SetCall("OLD1A", QDate(2000, 12, 31)), 1);
    EXPECT_EQ(info.GetDXCCAbbr(), "OLDLAND"); // its last day still counts
    ASSERT_EQ(info.SetCall("OLD1A", QDate(2001, 1, 1)), 1);
    EXPECT_EQ(info.GetDXCCAbbr(), "OTHER");
}

TEST_F(CountryEngine, AResultTellsTheDatesThatGiveTheSame)
{
    // "OLD*" holds up to 2000-12-31; from the next day "O*" decides, up to the end of its range.
    TTKCtryInfo &info = GetCtryInfo();
    // Jet dates count days, so lastOld + 1 is the start of 2001-01-01.
    const double lastOld = tnk::jet::toJetDate(QDate(2000, 12, 31));
    const double end = tnk::jet::toJetDate(QDate(2999, 12, 31));
    ASSERT_EQ(info.SetCall("OLD1A", QDate(1990, 6, 1)), 1);
    EXPECT_EQ(info.SameResultFrom(), tnk::jet::toJetDate(QDate(1900, 1, 1)));
    EXPECT_EQ(info.SameResultTo(), lastOld);
    ASSERT_EQ(info.SetCall("OLD1A", QDate(2001, 1, 1)), 1);
    // The start may fall anywhere after lastOld up to one day later, which leaves the engine free
    // in how it marks the boundary.
    EXPECT_GT(info.SameResultFrom(), lastOld);
    EXPECT_LE(info.SameResultFrom(), lastOld + 1);
    EXPECT_EQ(info.SameResultTo(), end);
    // Before every argument of the call: no entity, up to the first day of the arguments.
    ASSERT_EQ(info.SetCall("OLD1A", QDate(1850, 1, 1)), 0);
    EXPECT_LT(info.SameResultTo(), tnk::jet::toJetDate(QDate(1900, 1, 1)));
    EXPECT_GE(info.SameResultTo(), tnk::jet::toJetDate(QDate(1899, 12, 31)));
}

TEST_F(CountryEngine, ArgumentLinkedToTwoEntities)
{
    TTKCtryInfo &info = GetCtryInfo();
    // "XX*" has two links, and both entities become candidates, in the order 4 and 41.
    ASSERT_EQ(info.SetCall("XX1A", qsoDate), 2);
    EXPECT_EQ(info.GetDXCCAbbr(), "OLDLAND");
    EXPECT_EQ(info.GetTimeDiff(), 6); // 5.5 rounds to the even neighbour
    EXPECT_TRUE(info.NextDXCC());
    EXPECT_EQ(info.DXCCIndex(), 1);
    EXPECT_EQ(info.GetDXCCAbbr(), "OTHER");
    // This value tells the rounding rules apart: rounding halves upwards would give 5, whereas 5.5
    // becomes 6 either way.
    EXPECT_EQ(info.GetTimeDiff(), 4); // 4.5 too
    EXPECT_FALSE(info.NextDXCC());
    // The same call and date: no new scan, the first candidate is current again.
    EXPECT_EQ(info.SetCall("XX1A", qsoDate), 2);
    EXPECT_EQ(info.DXCCIndex(), 0);
    EXPECT_EQ(info.GetDXCCAbbr(), "OLDLAND");
}

TEST_F(CountryEngine, SelectingAnEntityByAbbreviation)
{
    TTKCtryInfo &info = GetCtryInfo();
    ASSERT_EQ(info.SetCall("DL1ABC", qsoDate), 1);
    // A failed selection leaves no entity at all, and even the argument's WAZ reads 0.
    EXPECT_FALSE(info.SelectDXCCByAbbr("NOPE"));
    EXPECT_EQ(info.GetDXCCAbbr(), "");
    EXPECT_EQ(info.GetDXCCID(), 0);
    EXPECT_EQ(info.GetWAZ(), 0);
    // KH6 is not a candidate of DL1ABC, so the selection reaches beyond the scan result, again
    // ignoring case.
    ASSERT_TRUE(info.SelectDXCCByAbbr("kh6"));
    EXPECT_EQ(info.GetDXCCAbbr(), "KH6");
    EXPECT_EQ(info.GetDXCCID(), 3);
    // The argument's own information stays with the call.
    EXPECT_EQ(info.GetWAZ(), 15);
}

TEST_F(CountryEngine, ContinentList)
{
    TTKContin &list = GetContinentList();
    EXPECT_EQ(list.IDOfAbbr("oc"), 3);
    EXPECT_EQ(list.NameOfID(2), "Nordamerika");
    EXPECT_EQ(list.AbbrOfID(1), "EU");
    // An unknown id gives -1 as index and an empty name, not an error.
    EXPECT_EQ(list.IndexOfID(9), -1);
    EXPECT_EQ(list.NameOfID(9), "");

    // A duplicate abbreviation makes every load fail.
    GetCtryDBConnection().Execute("INSERT INTO Continent_Tab VALUES (9, 'eu', 1)");
    // The list keeps what it loaded, so the inserted row shows after it is built anew. "eu"
    // collides with "EU" because abbreviations are compared without case.
    RecreateContinentList();
    // The valid EU entry is not found either: a duplicate rejects the list as a whole, not just
    // the second row.
    EXPECT_EQ(GetContinentList().IDOfAbbr("EU"), 0);
    EXPECT_FALSE(GetContinentList().Loaded());
}

TEST_F(CountryEngine, ResetScannersSeesChangedTables)
{
    TTKCtryInfo &info = GetCtryInfo();
    // Also makes the scanners read the tables before the new argument exists, which gives the
    // reset below something to do.
    ASSERT_EQ(info.SetCall("DA1AB", qsoDate), 0);
    TCtryDBFormP &form = GetCtryDBForm();
    const int32_t ref = form.NextDXCCRefID();
    GetCtryDBConnection().Execute("INSERT INTO DXCC_Prefix_Tab VALUES (:id, 0, 'DA*', 'D', :from, :to)",
                                  {{"id", ref}, {"from", QDate(1900, 1, 1)}, {"to", QDate(2999, 12, 31)}});
    // The argument reaches an entity through this link; id 1 is DL.
    GetCtryDBConnection().Execute("INSERT INTO DXCCREF VALUES (:ref, 1)", {{"ref", ref}});
    // Needed twice over: the scanners hold the old rows, and the same call and date would
    // otherwise be answered from the last result, which was 0.
    info.ResetScanners();
    ASSERT_EQ(info.SetCall("DA1AB", qsoDate), 1);
    EXPECT_EQ(info.GetDXCCAbbr(), "DL");
}

} // namespace
