/*
 * Checks how report records are saved, loaded, copied and deleted in the private table STATREP and
 * the standard table STD_STATREP. Each database test starts with both tables empty and a new
 * statistic data module, then drives a record and compares it with the stored rows. Questions and
 * messages go to a hook that gives a fixed answer and keeps the texts, so a test can tell which
 * path a save or delete took. The last test covers the status code tables and needs no database.
 */
#include "stats/report_record.h"
#include "stats/stats_fixture.h"

#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "country/band_list.h"
#include "country/mode_list.h"

#include <gtest/gtest.h>

namespace {

class ReportRecord : public tnk::test::StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        // The module is shared and carries AllowStandardTableUpdate, so a right granted by one
        // test must not reach the next.
        FreeStatisticDataModule(SettingsIni());
        // Empty tables make the new ids predictable: 1 in the private table and 1000001 in the
        // standard one.
        Exec("DELETE FROM STD_STATREP");
        Exec("DELETE FROM STATREP");
    }
    void TearDown() override
    {
        // The shared objects are released before the base class tears down its part.
        FreeStatisticDataModule(SettingsIni());
        FreeBandList();
        FreeModeList();
        StatsTest::TearDown();
    }
    // Answers every box with answer and keeps the texts asked.
    TDialogHookScope Answer(TMsgBox::StandardButton answer)
    {
        // The hook writes to this test object and lasts as long as the returned scope. The caller
        // has to keep it in a variable, or it would end at once.
        return TDialogHookScope([this, answer](const TMessageBoxRequest &r) {
            asked << r.text;
            return answer;
        });
    }
    // Gives a record ready to save: RepID 0 marks it as not stored yet, and bands and modes are
    // quoted group names. Clear comes first so that it cannot undo the values set after it.
    static TStatisticReportRecord Report(const QString &name, bool standard)
    {
        TStatisticReportRecord r;
        r.Clear();
        r.SetStandard(standard);
        r.RepID = 0;
        r.Name = name;
        r.Bands = "\"20m\"";
        r.Modes = "\"CW\"";
        r.Layout = TStatLayout::Detail | TStatLayout::Total;
        return r;
    }
    QStringList asked;
};

TEST_F(ReportRecord, FirstIdsOfPrivateAndStandardTablesAndLoadingByIdOrName)
{
    auto scope = Answer(TMsgBox::Yes);
    // With this right a standard report is saved to its own table without a question, which is why
    // no text is asked below.
    GetStatisticDataModule(SettingsIni()).AllowStandardTableUpdate = true;
    TStatisticReportRecord priv = Report("Mine", false);
    priv.Modified = true;
    priv.Save(MainConnection(), SettingsIni(), nullptr);
    EXPECT_EQ(priv.RepID, 1);
    EXPECT_FALSE(priv.Modified);
    TStatisticReportRecord std = Report("Std", true);
    std.Save(MainConnection(), SettingsIni(), nullptr);
    EXPECT_EQ(std.RepID, 1000001);
    // The standard row with its high id does not affect the private numbering, which goes on with
    // 2.
    TStatisticReportRecord next = Report("Mine 2", false);
    next.Save(MainConnection(), SettingsIni(), nullptr);
    EXPECT_EQ(next.RepID, 2);
    EXPECT_TRUE(asked.isEmpty());

    TStatisticReportRecord r;
    int loaded = 0;
    r.OnLoaded = [&loaded](TStatisticReportRecord &) { ++loaded; };
    ASSERT_TRUE(r.LoadReport(MainConnection(), 2, QString(), false));
    EXPECT_EQ(r.Name, "Mine 2");
    EXPECT_EQ(r.Layout, TStatLayout::Detail | TStatLayout::Total);
    EXPECT_EQ(r.RepType, " ");
    EXPECT_EQ(r.AwardID(), 0);
    // An unknown id falls back to the name.
    ASSERT_TRUE(r.LoadReport(MainConnection(), 77, "Std", true));
    EXPECT_EQ(r.RepID, 1000001);
    EXPECT_EQ(loaded, 2);
    // A failed load leaves RepID at -1 and the private table name, although a standard report was
    // asked for.
    EXPECT_FALSE(r.LoadReport(MainConnection(), 0, "Nothing", true));
    EXPECT_EQ(r.RepID, -1);
    EXPECT_EQ(r.TableName, "STATREP");
}

// A row with a StatID is an award: AwardID gives its report id 4, and its StatID 17 becomes the
// current statistic. NULL reads as 0, which means no award.
TEST_F(ReportRecord, AwardRowSetsTheCurrentStatisticAndNullStatIdIsNoAward)
{
    Exec("INSERT INTO STATREP (REPID, NAME, BANDS, MODES, StatID) VALUES (4, 'Award', '\"20m\"', '\"CW\"', "
         "17)");
    Exec("INSERT INTO STATREP (REPID, NAME, BANDS, MODES, StatID) VALUES (5, 'Plain', '\"20m\"', '\"CW\"', "
         "NULL)");
    TStatisticReportRecord r;
    ASSERT_TRUE(r.LoadReport(MainConnection(), 4, QString(), false));
    EXPECT_EQ(r.CurrentStatID, 17);
    EXPECT_EQ(r.CurrentStatName, "Award");
    EXPECT_EQ(r.AwardID(), 4);
    ASSERT_TRUE(r.LoadReport(MainConnection(), 5, QString(), false));
    EXPECT_EQ(r.StatID, 0);
    EXPECT_EQ(r.AwardID(), 0);

    TStatisticReportRecord copy;
    copy.Modified = true;
    copy.Assign(&r);
    EXPECT_EQ(copy.Name, "Plain");
    EXPECT_EQ(copy.TableName, "STATREP");
    EXPECT_FALSE(copy.Modified);
    // Loading the plain report did not reset the current statistic, so the 17 from row 4 is still
    // there and goes along with the copy.
    EXPECT_EQ(copy.CurrentStatID, 17);
}

// SetUp made a new module, so the update right is not given here. Saving then asks whether to
// store a private copy.
TEST_F(ReportRecord, StandardSavedWithoutUpdateRightBecomesAPrivateCopy)
{
    Exec("INSERT INTO STD_STATREP (REPID, NAME, BANDS, MODES, LAYOUT) VALUES (1000001, 'DX', '\"20m\"', "
         "'\"CW\"', 4)");
    TStatisticReportRecord r;
    ASSERT_TRUE(r.LoadReport(MainConnection(), 1000001, QString(), true));
    r.Layout = 8;
    {
        // The inner block ends this hook before the one that answers Yes is set.
        auto no = Answer(TMsgBox::No);
        r.Save(MainConnection(), SettingsIni(), nullptr);
    }
    // Answering No gives two boxes, the question and then the failure message, and nothing is
    // written.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].contains("Save of record failed"));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM STATREP").toInt(), 0);
    asked.clear();
    auto yes = Answer(TMsgBox::Yes);
    r.Save(MainConnection(), SettingsIni(), nullptr);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("standard Report"));
    // The record itself turns private and takes the first free private id. Layout 8 goes to the
    // copy, and the standard row keeps its 4.
    EXPECT_FALSE(r.IsStandard);
    EXPECT_EQ(r.RepID, 1);
    EXPECT_EQ(Scalar("SELECT LAYOUT FROM STATREP WHERE REPID = 1").toInt(), 8);
    EXPECT_EQ(Scalar("SELECT LAYOUT FROM STD_STATREP WHERE REPID = 1000001").toInt(), 4);

    // Deleting a standard report is refused; a private one is deleted after the confirmation.
    TStatisticReportRecord s;
    ASSERT_TRUE(s.LoadReport(MainConnection(), 1000001, QString(), true));
    asked.clear();
    s.Delete(MainConnection(), SettingsIni(), nullptr);
    EXPECT_EQ(asked, QStringList{TranslateText("You are not allowed to delete standard Reports!")});
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM STD_STATREP").toInt(), 1);
    // The Yes hook is still active and answers the confirmation of this delete.
    r.Delete(MainConnection(), SettingsIni(), nullptr);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM STATREP").toInt(), 0);
}

TEST_F(ReportRecord, NewReportOfAnExistingNameReplacesThatRowWhenAnsweredYes)
{
    // The name goes in as a value: quotes in it change nothing of the statement.
    const QString name = "My \"Best\"";
    Exec("INSERT INTO STATREP (REPID, NAME, BANDS, MODES, LAYOUT) VALUES (7, 'My \"Best\"', '\"20m\"', "
         "'\"CW\"', 4)");
    // The record has RepID 0, so only its name ties it to row 7.
    TStatisticReportRecord r = Report(name, false);
    r.Layout = 32;
    {
        auto no = Answer(TMsgBox::No);
        r.Save(MainConnection(), SettingsIni(), nullptr);
    }
    // After No the stored row keeps its layout.
    EXPECT_EQ(Scalar("SELECT LAYOUT FROM STATREP WHERE REPID = 7").toInt(), 4);
    asked.clear();
    auto yes = Answer(TMsgBox::Yes);
    r.Save(MainConnection(), SettingsIni(), nullptr);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(name));
    // After Yes the record takes over id 7 and updates that row, so the count stays at 1 instead
    // of a second row with the same name.
    EXPECT_EQ(r.RepID, 7);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM STATREP").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT LAYOUT FROM STATREP WHERE REPID = 7").toInt(), 32);

    // SetStandard chooses the table, and Load then finds the row by its name alone.
    TStatisticReportRecord byName;
    byName.SetStandard(false);
    byName.Name = name;
    ASSERT_TRUE(byName.Load(MainConnection()));
    EXPECT_EQ(byName.RepID, 7);
}

// The first pass empties the bands and the second the modes. Each gives one message, and RepID
// stays 0 because nothing was stored.
TEST_F(ReportRecord, EmptyBandsOrModesWriteNothing)
{
    auto yes = Answer(TMsgBox::Yes);
    for (bool emptyBands : {true, false}) {
        TStatisticReportRecord r = Report("X", false);
        (emptyBands ? r.Bands : r.Modes).clear();
        r.Save(MainConnection(), SettingsIni(), nullptr);
        EXPECT_EQ(r.RepID, 0);
    }
    EXPECT_EQ(asked, QStringList(2, TranslateText("NOMMODEBAND")));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM STATREP").toInt(), 0);
}

TEST_F(ReportRecord, GroupNamesGiveGroupIdsInTextOrderSkippingUnknownNames)
{
    // The lists are dropped and their groups rebuilt, so that 160m, 20m and CW exist whatever was
    // loaded before.
    FreeBandList();
    FreeModeList();
    GetBandList().RebuildGroups(false);
    GetModeList().RebuildGroups(false);
    TStatisticReportRecord r;
    // The unknown middle name is left out without a gap, so 20m moves up to index 1. The blank
    // after the comma does no harm.
    r.Bands = "\"160m\",\"Nogroup\", \"20m\"";
    const qint32 g160 = GetBandList().RepIDOfGroupName("160m");
    const qint32 g20 = GetBandList().RepIDOfGroupName("20m");
    ASSERT_GT(g160, 0);
    ASSERT_GT(g20, 0);
    EXPECT_EQ(r.BandGroupIDs(), QString("%1,%2").arg(g160).arg(g20));
    TTKStringlist list;
    r.BandGroupList(list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1], "20m");
    // Each list item carries its group id as its object.
    EXPECT_EQ(TtnkID::GetID(list.Objects(1)), g20);
    r.Modes = "\"CW\"";
    EXPECT_EQ(r.ModeGroupIDs(), QString::number(GetModeList().RepIDOfGroupName("CW")));
}

// Values are not indexes: 0 maps to 1, 10 to 5 and 12 to 7. Values without a code of their own,
// such as 4 or -1, share index 0.
TEST(StatusCodes, ValuesMapToIndexesAndDefaults)
{
    const std::pair<int, int> cases[] = {{0, 1},  {1, 2}, {2, 3}, {3, 4}, {10, 5}, {11, 6}, {12, 7}, {8, 8},
                                         {-1, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0},  {9, 0},  {13, 0}};
    for (auto [value, index] : cases)
        EXPECT_EQ(TStatusCodes::StatusIndex(value), index) << value;
    // Index 9 lies past the highest mapped index 8 and gets a fallback colour and an empty text.
    EXPECT_EQ(TStatusCodes::DefaultColor(9), 0x0000FF);
    EXPECT_EQ(TStatusCodes::DefaultColor(2), 0xBBFFFF);
    EXPECT_EQ(TStatusCodes::DefaultText(4), "CL");
    EXPECT_EQ(TStatusCodes::DefaultText(9), "");
    EXPECT_FALSE(TStatusCodes::IsValidIndex(-1));
    EXPECT_TRUE(TStatusCodes::IsValidIndex(8));
}

} // namespace
