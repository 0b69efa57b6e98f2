#include "stats/entry_stat_check.h"
#include "stats/in_memory_statistics.h"
#include "stats/report_record.h"
#include "stats/stat_check.h"
#include "stats/stats_fixture.h"
#include "stats/status_line.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/seams/stats_seam.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using tnk::test::StatDef;

constexpr qint32 kBand = 5, kOtherBand = 7, kMode = 1;

class InMemory : public tnk::test::StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        FreeInMemoryStatisticController();
        FreeStatisticDataModule(SettingsIni());
        FreeBandList();
        FreeModeList();
        GetBandList().RebuildGroups(false);
        GetModeList().RebuildGroups(false);
        AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
        AddStat({2, "DL only", "P_DXCC", "PQTH", "SELECT * FROM STATFLDS WHERE STATFLDS.P_DXCC = 'DL'"});
        AddQso(1, "DL", kBand, kMode);
    }
    void TearDown() override
    {
        FreeInMemoryStatisticController();
        FreeStatisticDataModule(SettingsIni());
        FreeBandList();
        FreeModeList();
        ResetStatsSeam();
        StatStatusLine() = {};
        StatsTest::TearDown();
    }
    // The checker holding a QSO (or spot) of dxcc on band.
    TSTCheck &Qso(const QString &dxcc, qint32 band, qint32 qth = 1)
    {
        TSTCheck &check = GetSTCheck(MainConnection());
        check.Clear();
        check.SetDXCC(dxcc);
        check.SetBandID(band);
        check.SetModeID(kMode);
        check.SetMyQTHID(qth);
        return check;
    }
    // The quick status of one statistic for dxcc on band.
    int Status(const QString &dxcc, qint32 band, qint32 statID = 1)
    {
        for (const TQuickStatus &s : QuickStatusList(Qso(dxcc, band)))
            if (s.StatID == statID)
                return s.Status;
        return -1;
    }
};

TEST_F(InMemory, StatusLineNamesEachStatisticWhileItIsRead)
{
    QStringList shown;
    int restored = 0;
    StatStatusLine().Show = [&](const QString &text) {
        shown << text + "|" + QString::number(GetInMemoryStatisticController().Count());
    };
    StatStatusLine().Restore = [&] { ++restored; };
    LoadDictionary(0, tnk::test::sourceDir() + "/../data/TARNWIK5.MLD");
    GetInMemoryStatisticController().Prepare(MainConnection(), "1,99,2", "1", nullptr);
    UnloadDictionary();
    // Shown before each report is read, with the count of reports held so far.
    EXPECT_EQ(shown,
              QStringList({"Calculating statistic DXCC ...|0", "Calculating statistic DL only ...|1"}));
    EXPECT_EQ(restored, 1);
    // Held reports are not read again: the line stays as it is.
    shown.clear();
    GetInMemoryStatisticController().Prepare(MainConnection(), "1,2", "1", nullptr);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(restored, 1);
}

TEST_F(InMemory, ALogWithoutQsosGivesEmptyReportsWithoutAMessage)
{
    MainConnection().Execute("DELETE FROM LOGBOOK");
    QStringList told;
    TDialogHookScope hooks([&told](const TMessageBoxRequest &box) {
        told << box.text;
        return TMsgBox::Ok;
    });
    GetInMemoryStatisticController().Prepare(MainConnection(), "1,2", "1", nullptr);
    EXPECT_EQ(told, QStringList());
    ASSERT_EQ(GetInMemoryStatisticController().Count(), 2);
    EXPECT_EQ(Status("DL", kBand), TCellStatus::New);

    // the report the operator asks for still says that it is empty
    TStatReportList asked;
    ASSERT_TRUE(asked.SetStatistic(MainConnection(), 1, "DXCC"));
    TStatisticDataModule::FillReportList(MainConnection(), &asked, nullptr);
    EXPECT_EQ(told.size(), 1);
}

TEST_F(InMemory, QsosChangeTheHeldReportsWithoutReadingTheLog)
{
    GetInMemoryStatisticController().Prepare(MainConnection(), "1", "1", nullptr);
    ASSERT_EQ(GetInMemoryStatisticController().Count(), 1);
    EXPECT_EQ(Status("DL", kBand), TCellStatus::Worked);
    EXPECT_EQ(Status("DL", kOtherBand), TCellStatus::Needed);
    EXPECT_EQ(Status("VK", kOtherBand), TCellStatus::New);

    // A new QSO that is not in the log at all: only memory can know it.
    ASSERT_TRUE(UpdateQuickStatistics(Qso("VK", kOtherBand), 1, 0, 1));
    EXPECT_EQ(Status("VK", kOtherBand), TCellStatus::Worked);
    EXPECT_EQ(Status("VK", kBand), TCellStatus::Needed);

    // The edit moves the QSO from VK to ZL.
    RememberOldKeys(Qso("VK", kOtherBand), 1);
    EXPECT_EQ(RememberedOldKey("dxcc"), "VK");
    ASSERT_TRUE(UpdateQuickStatistics(Qso("ZL", kOtherBand), 4, 0, 1));
    ASSERT_TRUE(UpdateQuickStatistics(Qso("ZL", kOtherBand), 5, 1, 1));
    EXPECT_EQ(Status("VK", kOtherBand), TCellStatus::New);
    EXPECT_EQ(Status("ZL", kOtherBand), TCellStatus::Confirmed);

    // Deleting its only QSO makes the key new again; a QSO from another own QTH changes nothing.
    ASSERT_TRUE(UpdateQuickStatistics(Qso("ZL", kOtherBand), 3, 1, 1));
    EXPECT_EQ(Status("ZL", kOtherBand), TCellStatus::New);
    ASSERT_TRUE(UpdateQuickStatistics(Qso("JA", kOtherBand, 2), 1, 0, 2));
    EXPECT_EQ(Status("JA", kOtherBand), TCellStatus::New);
    // A received card only confirms.
    ASSERT_TRUE(UpdateQuickStatistics(Qso("DL", kBand), 6, 1, 1));
    EXPECT_EQ(Status("DL", kBand), TCellStatus::Confirmed);
    ASSERT_TRUE(UpdateQuickStatistics(Qso("DL", kBand), 6, -1, 1));
    EXPECT_EQ(Status("DL", kBand), TCellStatus::Worked);
}

TEST_F(InMemory, TheEntryWindowsCheckFeedsTheHeldReports)
{
    GetInMemoryStatisticController().Prepare(MainConnection(), "1", "", nullptr);
    TEntrySTCheck entry(MainConnection());
    entry.Clear();
    entry.SetRegion("BY=Bayern");
    EXPECT_EQ(entry.Region(), "BY");
    entry.SetDXCC("VK");
    entry.SetBandID(kOtherBand);
    entry.SetModeID(kMode);
    entry.SetMyQTHID(1);
    entry.UpdateQuickStatistics(1, 0, 1);
    EXPECT_EQ(Status("VK", kOtherBand), TCellStatus::Worked);
    entry.RememberOldKeys(1);
    entry.SetDXCC("ZL");
    entry.UpdateQuickStatistics(4, 0, 1);
    entry.UpdateQuickStatistics(5, 0, 1);
    EXPECT_EQ(Status("VK", kOtherBand), TCellStatus::New);
    EXPECT_EQ(Status("ZL", kOtherBand), TCellStatus::Worked);
}

TEST_F(InMemory, StatisticsThatDoNotApplyGiveZeroAndTheListEndsAtAGap)
{
    auto &c = GetInMemoryStatisticController();
    c.Prepare(MainConnection(), "1,2,99", "", nullptr);
    ASSERT_EQ(c.Count(), 2); // 99 is no statistic
    EXPECT_EQ(Status("F", kBand, 2), 0);
    EXPECT_EQ(Status("DL", kBand, 2), TCellStatus::Worked);

    int position = 0;
    EXPECT_EQ(c.NextReportInList(position, "2,x,1"), c.ItemByStatID(2)->Report.get());
    EXPECT_EQ(c.NextReportInList(position, "2,x,1"), nullptr);
    EXPECT_EQ(position, 2);

    // Another own-QTH list rebuilds the report; the same list keeps it.
    const TStatReportList *before = c.ItemByStatID(1)->Report.get();
    c.Prepare(MainConnection(), "1", "", nullptr);
    EXPECT_EQ(c.ItemByStatID(1)->Report.get(), before);
    c.Prepare(MainConnection(), "1", "2", nullptr);
    EXPECT_EQ(c.ItemByStatID(1)->Report->MyQTHs, "2");
    EXPECT_EQ(Status("DL", kBand), TCellStatus::New);
}

TEST_F(InMemory, WindowReportFromItsSettingsSection)
{
    Exec("DELETE FROM STD_STATREP");
    Exec("INSERT INTO STD_STATREP (REPID, NAME, BANDS, MODES) VALUES (1000001, 'All', '\"20m\"', '\"CW\"')");
    int asked = 0;
    StatsSeam().ShowStatRepSelection = [&asked](int mode) {
        EXPECT_EQ(mode, 0);
        ++asked;
        return false;
    };
    SettingsIni().WriteString("Stat1", "Statistic", "DXCC,1000000");
    SettingsIni().WriteString("Stat1", "Report", "All,1000001,STD");
    ASSERT_TRUE(LoadWindowStatisticReport(MainConnection(), SettingsIni(), "Stat1"));
    const TStatisticReportRecord &r = GetStatisticDataModule(SettingsIni()).CurrentReport;
    EXPECT_EQ(r.CurrentStatID, 1); // the id is unknown, the name finds it
    EXPECT_EQ(r.RepID, 1000001);
    EXPECT_TRUE(r.IsStandard);
    EXPECT_EQ(asked, 0);

    EXPECT_FALSE(LoadWindowStatisticReport(MainConnection(), SettingsIni(), "$$WCancel$$"));
    EXPECT_EQ(r.RepID, -1);
    EXPECT_EQ(r.CurrentStatID, 0);
    EXPECT_EQ(asked, 1);
    SettingsIni().WriteString("Stat2", "Statistic", "DXCC,1");
    SettingsIni().WriteString("Stat2", "Report", "Gone,5,PRIV");
    EXPECT_FALSE(LoadWindowStatisticReport(MainConnection(), SettingsIni(), "Stat2"));
    EXPECT_EQ(asked, 2);
}

} // namespace
