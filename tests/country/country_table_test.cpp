// The statements behind the country table window, on the small fixture database.

#include "country/country_table.h"
#include "country/country_trace.h"
#include "country_fixture.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/db/ado_connection.h"
#include "country/country_db.h"
#include "support/test_support.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace tnk::test;

namespace {

// Each test starts from a freshly written fixture database, so tests may delete rows or drop
// tables without affecting the next one.
class CountryTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettingsIni();
        // Written with language row 0 already present, unlike in the engine tests.
        ASSERT_TRUE(tnk::test::OpenCountryFixture(home.file("ctry.mdb"), true));
    }
    void TearDown() override
    {
        DestroyCtryDBForm();
        ResetSettingsIni();
    }
    static QVariant scalar(const QString &sql) { return GetCtryDBConnection().Scalar(sql); }
    // Both texts are pasted into the statement. `table` may therefore name several tables for a
    // join, and the default condition counts all rows.
    static int count(const QString &table, const QString &where = "1 = 1")
    {
        return scalar("select count(*) from " + table + " where " + where).toInt();
    }
    TempHome home;
};

// Answers every question with `answer` and counts them.
struct Answering {
    // The handler captures `this`, so the object has to stay where it was built for as long as the
    // scope is active.
    explicit Answering(TMsgBox::StandardButton answer)
        : scope([this, answer](const TMessageBoxRequest &r) {
              asked << r.text;
              return answer;
          })
    {
    }
    QStringList asked;
    // Declared after `asked`, so the hook is removed before the list it writes to is destroyed.
    TDialogHookScope scope;
};

} // namespace

// A question mark or blank stands for one character, a star for any number. A closing % is added
// unless the pattern already ends in one. Empty text gives "_%", which asks for at least one
// character.
TEST(MakeLikePattern, TurnsSearchTextsIntoPatterns)
{
    const std::pair<QString, QString> cases[] = {{"", "_%"},   {"DL", "DL%"},   {"D?", "D_%"}, {"*A", "%A%"},
                                                 {"A%", "A%"}, {"D L", "D_L%"}, {"*", "%"}};
    for (const auto &[text, pattern] : cases)
        EXPECT_EQ(MakeLikePattern(text), pattern) << text.toStdString();
    // Long input is shortened so that the pattern has at most 255 characters.
    EXPECT_EQ(MakeLikePattern(QString(300, 'A')).size(), 255);
}

TEST_F(CountryTableTest, DesignationsAreReusedWrittenForEveryLanguageOrChangedInPlace)
{
    Answering no(TMsgBox::No);
    // Baseline for showing that a reused text and an empty text write no row.
    const int rows = count("Ctry_Str_Tab");
    // any language counts, whatever the case
    EXPECT_EQ(StoreDesignation("deutschland (EN)", 0), 11);
    // An empty text gives id 0, meaning no designation, even when an old id is passed in.
    EXPECT_EQ(StoreDesignation("", 11), 0);
    EXPECT_EQ(count("Ctry_Str_Tab"), rows);

    const int languages = GetCtryDBForm().PeekNextLanguageID();
    EXPECT_EQ(languages, 3);
    const int32_t id = StoreDesignation(QStringLiteral("Öland"), 0);
    // The highest text id in the fixture is 21.
    EXPECT_EQ(id, 22);
    // One row per language id from 1 to 3, so the new text can be read in whichever language is
    // set.
    EXPECT_EQ(count("Ctry_Str_Tab", "StrID = 22 and Str = 'Öland'"), languages);
    EXPECT_EQ(count("Ctry_Str_Tab"), rows + languages);
    EXPECT_TRUE(no.asked.isEmpty());

    // No: the typed name becomes a designation of its own; the old one and its users stay
    EXPECT_EQ(StoreDesignation("Neuland", 11), 23);
    // Changing a designation already in use raises the question once; the reuse and the new text
    // above raised none.
    EXPECT_EQ(no.asked.size(), 1);
    EXPECT_EQ(scalar("select Str from Ctry_Str_Tab where StrID = 11 and LanguageID = 2").toString(),
              "Deutschland");

    // This later scope takes over the answers while `no` is still alive.
    Answering yes(TMsgBox::Yes);
    EXPECT_EQ(StoreDesignation("Bundesrepublik", 11), 11);
    EXPECT_EQ(scalar("select Str from Ctry_Str_Tab where StrID = 11 and LanguageID = 2").toString(),
              "Bundesrepublik");
    // Yes changes the text in the current language, German, and leaves the English one alone.
    EXPECT_EQ(scalar("select Str from Ctry_Str_Tab where StrID = 11 and LanguageID = 1").toString(),
              "Deutschland (en)");
}

TEST_F(CountryTableTest, CopyingFillsEmptyOrMissingLanguagesAndCopyAllEveryOne)
{
    GetCtryDBConnection().Execute("update Ctry_Str_Tab set Str = '' where StrID = 14 and LanguageID = 1");
    // Text 14 has a German row, an emptied English one and none for language 3, so a single copy
    // has to both update and insert.
    CopyDesignationText(14, 2, "Altland", false);
    CopyDesignationText(15, 2, "Anderland", false);
    // ids 1 to 3: the empty and the missing one are filled
    EXPECT_EQ(count("Ctry_Str_Tab", "StrID = 14 and Str = 'Altland'"), 3);
    // A language that already has a text keeps it unless everything is to be overwritten.
    EXPECT_EQ(scalar("select Str from Ctry_Str_Tab where StrID = 15 and LanguageID = 1").toString(),
              "Anderland (en)");
    EXPECT_EQ(scalar("select Str from Ctry_Str_Tab where StrID = 15 and LanguageID = 3").toString(),
              "Anderland");
    CopyDesignationText(15, 2, "Anderland", true);
    EXPECT_EQ(count("Ctry_Str_Tab", "StrID = 15 and Str = 'Anderland'"), 3);
    // Overwriting updates the existing rows; inserting them again would give more than three.
    EXPECT_EQ(count("Ctry_Str_Tab", "StrID = 15"), 3);
}

TEST_F(CountryTableTest, DeletingAnEntityTakesWhatIsItsAloneAndKeepsSharedRows)
{
    // Designations can be shared by several owners, so deleting an entity leaves them alone; the
    // count is compared at the end.
    const int designations = count("Ctry_Str_Tab");
    // "OLD*" is linked to this entity alone and goes with it. "XX*" also leads to OTHER, so it
    // loses one link and stays.
    DeleteEntityRows(4); // OLDLAND
    EXPECT_EQ(count("DXCC_Tab", "DXCCID = 4"), 0);
    EXPECT_EQ(count("DXCC_Prefix_Tab", "DXCC_Pref_Str = 'OLD*'"), 0);
    EXPECT_EQ(count("DXCCREF", "DXCCID = 4"), 0);
    EXPECT_EQ(count("Ctry_Info_Tab", "CtryInfoID = 5"), 0);
    EXPECT_EQ(count("DXCCREF R, DXCC_Prefix_Tab P",
                    "P.DXCC_Pref_Str = 'XX*' and R.DXCCRefID = P.DXCCRefID and R.DXCCID = 41"),
              1);

    // Takes both DL arguments and, through the region NRW, the region's argument and link as well.
    DeleteEntityRows(1); // DL
    EXPECT_EQ(count("DXCC_Prefix_Tab", "DXCC_Pref_Str like 'DL%'"), 0);
    EXPECT_EQ(count("DXCCREF", "DXCCID = 1"), 0);
    EXPECT_EQ(count("Region_Info_Tab"), 0);
    EXPECT_EQ(count("Ctry_Prefix_Tab"), 0);
    EXPECT_EQ(count("RegionREF"), 0);
    // its own row 1, the argument's row 4 and the region's row 7
    EXPECT_EQ(count("Ctry_Info_Tab", "CtryInfoID in (1, 4, 7)"), 0);
    // Of seven rows, 5 went with OLDLAND and 1, 4 and 7 with DL, which leaves 2, 3 and 6.
    EXPECT_EQ(count("Ctry_Info_Tab"), 3);
    EXPECT_EQ(count("Ctry_Str_Tab"), designations);
    EXPECT_EQ(count("DXCC_Tab"), 3);
}

TEST_F(CountryTableTest, AnInformationRowThatOthersUseSurvivesAndAFailedDeleteTakesNothing)
{
    // K's information row is shared with KH6
    GetCtryDBConnection().Execute("update DXCC_Tab set CtryInfoID = 2 where DXCCID = 3");
    // Row 2 is still used by KH6 after K has gone, so it must survive.
    DeleteEntityRows(2);
    EXPECT_EQ(count("Ctry_Info_Tab", "CtryInfoID = 2"), 1);

    // Makes one statement of the next deletion fail while other tables are still intact.
    GetCtryDBConnection().Execute("drop table RegionREF");
    const int before = count("DXCC_Prefix_Tab");
    EXPECT_THROW(DeleteEntityRows(1), std::exception);
    // Unchanged counts after the exception show that the deletion takes effect as a whole or not
    // at all. DL keeps its two links, from "DL*" and "DL#@@@".
    EXPECT_EQ(count("DXCC_Prefix_Tab"), before);
    EXPECT_EQ(count("DXCCREF", "DXCCID = 1"), 2);
}

TEST_F(CountryTableTest, NewEntitiesStartWithNAndAdifZeroAndSavingWritesTheRows)
{
    Answering yes(TMsgBox::Yes);
    TCountryTable table(LogDBState(), ProgramValues());
    // The page is chosen and the query prepared before the first search, which then fills the list
    // and the current entity.
    table.Page = TCountryTable::EntitiesPage;
    table.PrepareDXCCQuery();
    table.DXCCSearch("");
    // An empty search text lists the five entities, and the first by abbreviation, DL, becomes
    // current.
    EXPECT_EQ(table.DXCCQuery.RecordCount(), 5);
    EXPECT_EQ(table.Entity.abbr, "DL");
    EXPECT_EQ(table.CtryLinkText, "DXCC:DL");

    table.NewEntity();
    EXPECT_EQ(table.Entity.deleted, "N");
    EXPECT_EQ(table.Entity.adif, "0");
    table.Entity.abbr = "ZZ";
    table.Entity.dxccName = "Zettland";
    table.Entity.countryName = "Zettland";
    // A blank marker must not reach the table; saving turns it into "N".
    table.Entity.deleted = " ";
    // Assigning a field does not mark it as changed, so the test sets the flags itself.
    table.Entity.abbrModified = table.Entity.dxccNameModified = table.Entity.countryNameModified = true;
    // Goes to the information row of the new entity, which saving has to store and link to it.
    table.ctryinfo.FieldByName("TIMEDIFF").SetValue(2.5);
    ASSERT_TRUE(table.SaveEntity());
    EXPECT_EQ(scalar("select Deleted from DXCC_Tab where DXCC_Abbr = 'ZZ'").toString(), "N");
    // The highest entity id was 41.
    EXPECT_EQ(scalar("select DXCCID from DXCC_Tab where DXCC_Abbr = 'ZZ'").toInt(), 42);
    EXPECT_EQ(scalar("select I.TimeDiff from DXCC_Tab D, Ctry_Info_Tab I where D.DXCC_Abbr = 'ZZ' "
                     "and I.CtryInfoID = D.CtryInfoID")
                  .toDouble(),
              2.5);
    // the list shows the entities of the first letter, on the saved one
    EXPECT_EQ(table.DXCCSearchText, "Z");
    EXPECT_EQ(table.DXCCQuery.FieldByName("DXCC_Abbr").AsString(), "ZZ");

    // an entity without information gets its row when saved, even unchanged
    GetCtryDBConnection().Execute("update DXCC_Tab set CtryInfoID = 0 where DXCCID = 2");
    table.DXCCSearch("K");
    ASSERT_EQ(table.Entity.abbr, "K");
    // The marker -1 stands for an entity that has no information row yet, here because its id was
    // set to 0.
    EXPECT_EQ(table.NewCtryInfoMarker, -1);
    const int infos = count("Ctry_Info_Tab");
    // The missing row alone is reason enough to save, even though no field was edited.
    ASSERT_TRUE(table.SaveEntity());
    EXPECT_EQ(count("Ctry_Info_Tab"), infos + 1);
    // The fixture's highest information id is 7, so a larger one proves that a new row was linked.
    EXPECT_GT(scalar("select CtryInfoID from DXCC_Tab where DXCCID = 2").toInt(), 7);
    // nothing changed: nothing is saved
    table.DXCCSearch("KH6");
    EXPECT_FALSE(table.SaveEntity());
}

TEST_F(CountryTableTest, InformationOutsideItsLimitsIsRefusedAndDecimalsAreCut)
{
    // `stored` counts for accepted values; refused cases carry 0 as a filler.
    struct Case {
        const char *field;
        QVariant typed;
        bool refused;
        double stored;
    };
    // The limits themselves are accepted, and values just beyond them are refused, also when typed
    // as text. Latitude keeps three decimals, so 51.23456 becomes 51.235, and the time difference
    // two, so 5.754 becomes 5.75. Longitude keeps its five. ITU and WAZ must fit 16 bits: 32767
    // passes, while 40000 and -32769 do not.
    const Case cases[] = {
        {"LONGITUDE", 360.0, false, 360.0},
        {"LONGITUDE", -360.0, false, -360.0},
        {"LONGITUDE", 360.001, true, 0},
        {"LONGITUDE", "-400", true, 0},
        {"LONGITUDE", 12.34567, false, 12.34567},
        {"LATITUDE", -90.0, false, -90.0},
        {"LATITUDE", 90.5, true, 0},
        {"LATITUDE", 51.23456, false, 51.235},
        {"TIMEDIFF", 24.0, false, 24.0},
        {"TIMEDIFF", -24.01, true, 0},
        {"TIMEDIFF", 5.754, false, 5.75},
        {"ITU", 32767, false, 32767},
        {"ITU", 40000, true, 0},
        {"WAZ", -32769, true, 0},
    };
    TCountryTable table(LogDBState(), ProgramValues());
    table.ctryinfo.Open();
    // All cases work on this one row, and an accepted value stays in it for the next case.
    ASSERT_TRUE(table.ctryinfo.Locate("CTRYINFOID", {5}));
    for (const Case &c : cases) {
        const std::string name = std::string(c.field) + " " + c.typed.toString().toStdString();
        // Read anew for each case, because an earlier accepted case may have changed the field.
        const QVariant before =
            scalar(QStringLiteral("select %1 from Ctry_Info_Tab where CtryInfoID = 5").arg(c.field));
        table.ctryinfo.Edit();
        table.ctryinfo.FieldByName(c.field).SetValue(c.typed);
        if (c.refused) {
            try {
                table.ctryinfo.Post();
                ADD_FAILURE() << name << " was stored";
            } catch (const tnk::dataset::DataSetError &e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains("allowed range")) << e.what();
            }
            // the row stays in editing, so that the operator can correct it
            EXPECT_TRUE(table.ctryinfo.IsEditing()) << name;
            // Ends the editing that the refused Post left open, so the next case starts with a
            // clean Edit. The stored value must be the one from before.
            table.ctryinfo.Cancel();
            EXPECT_EQ(
                scalar(QStringLiteral("select %1 from Ctry_Info_Tab where CtryInfoID = 5").arg(c.field)),
                before)
                << name;
        } else {
            EXPECT_NO_THROW(table.ctryinfo.Post()) << name;
            EXPECT_DOUBLE_EQ(
                scalar(QStringLiteral("select %1 from Ctry_Info_Tab where CtryInfoID = 5").arg(c.field))
                    .toDouble(),
                c.stored)
                << name;
        }
    }

    // an entity saved with a longitude out of range writes no information row
    Answering yes(TMsgBox::Yes);
    table.Page = TCountryTable::EntitiesPage;
    table.PrepareDXCCQuery();
    table.DXCCSearch("");
    table.NewEntity();
    table.Entity.abbr = "ZZ";
    table.Entity.abbrModified = true;
    table.ctryinfo.FieldByName("LONGITUDE").SetValue(500.0);
    const int infos = count("Ctry_Info_Tab");
    // Here the refusal arrives as a false result and not as an exception.
    EXPECT_FALSE(table.SaveEntity());
    EXPECT_EQ(count("Ctry_Info_Tab"), infos);
    // The entity row is missing too, so no entity is left pointing to information that was never
    // written.
    EXPECT_EQ(count("DXCC_Tab", "DXCC_Abbr = 'ZZ'"), 0);
}

TEST_F(CountryTableTest, TracingListsEveryCandidateTargetAndTheResult)
{
    // The numbers are the column counts; cells are addressed by column first and then by row, with
    // row 0 as the header.
    TTraceTable dxcc(9), regions(7);
    // An engine of its own, separate from the global one. It needs its scanners before the first
    // call, and the trace tables have to outlive their use by it.
    TTKCtryInfoT engine;
    engine.CreateScanners();
    engine.SetRegionTraceGrid(&regions);
    engine.SetDXCCTraceGrid(&dxcc);

    EXPECT_EQ(engine.SetCall("XX1ABC", QDate(2020, 1, 1)), 2);
    // header, two rows of "XX*", the result
    ASSERT_EQ(dxcc.RowCount(), 4);
    EXPECT_EQ(dxcc.Cell(0, 1), "XX*");
    EXPECT_EQ(dxcc.Cell(1, 1), "=");
    EXPECT_FALSE(dxcc.Cell(2, 1).isEmpty());
    EXPECT_FALSE(dxcc.Cell(5, 1).isEmpty());
    EXPECT_EQ(dxcc.Cell(3, 1), "OLDLAND");
    EXPECT_EQ(dxcc.Cell(3, 2), "OTHER");
    // The second target of the same argument fills in its entity but leaves the argument's columns
    // blank, so the rows read as one group.
    for (int column : {0, 1, 2, 5, 6})
        EXPECT_TRUE(dxcc.Cell(column, 2).isEmpty()) << column;
    EXPECT_EQ(dxcc.Cell(0, 3), "XX*");
    EXPECT_EQ(dxcc.Cell(3, 3), "==========>");

    engine.SetCall("W1ABC/KH6", QDate(2020, 1, 1));
    // Two rows after the four of the previous call show that the table is started anew for each
    // call.
    ASSERT_EQ(dxcc.RowCount(), 2);
    EXPECT_EQ(dxcc.Cell(0, 1), "W1ABC/KH6");
    EXPECT_EQ(dxcc.Cell(2, 1), "1");

    // regions: the candidate and its region, then the result
    engine.SetCall("DL1ABC", QDate(2020, 1, 1));
    // The region table is filled by the same SetCall, from the separate scan over the region
    // arguments.
    ASSERT_EQ(regions.RowCount(), 3);
    EXPECT_EQ(regions.Cell(0, 1), "DL1*");
    EXPECT_EQ(regions.Cell(3, 1), "NRW");
    EXPECT_EQ(regions.Cell(6, 1), "5");

    // no match: the message fields
    engine.SetCall("QQ1ABC", QDate(2020, 1, 1));
    // No argument starts with Q. The message is looked for in the last row, whatever number of
    // rows precedes it.
    EXPECT_EQ(dxcc.Cell(0, dxcc.RowCount() - 1), TraceText(12) + " ===>");
}
