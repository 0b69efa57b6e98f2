/*
 * Prepares a statistics database for award tests and reads back what an award helper stores. SetUp
 * builds the band and mode groups and registers the DXCC statistic on which Award builds its
 * records. Control writes selection rows as a user's earlier work would have left them. Working
 * and ControlRows return table contents as maps, so that a test can compare a whole state at once.
 */
#include "stats/award_fixture.h"

#include "country/band_list.h"
#include "country/mode_list.h"
#include "stats/award_helper.h"
#include "stats/statistics_engine.h"

namespace tnk::test {

void AwardTest::SetUp()
{
    StatsTest::SetUp();
    // These objects are global and may still hold groups of an earlier test's database, so they
    // are dropped and built anew on this one.
    FreeStatisticController();
    FreeBandList();
    FreeModeList();
    MainConnection().Jet().createLink(statFile, QStringLiteral("INF_TNKREFT"));
    GetBandList().RebuildGroups(false);
    GetModeList().RebuildGroups(false);
    // A user group takes a free id: ids of 1000 and more are the rebuild's temporaries and go.
    qint32 both = -1;
    // AddGroup puts the new id into both, which the member calls then use.
    GetBandList().AddGroup(QStringLiteral("20+40"), both, false);
    GetBandList().AddGroupMember(both, k20m, QStringLiteral("|"));
    GetBandList().AddGroupMember(both, k40m, QStringLiteral("|"));
    GetBandList().RebuildGroups(true);
    GetBandList().ReloadGroupNames();
    GetModeList().RebuildGroups(true);
    StatDef dxcc{1, QStringLiteral("DXCC"), QStringLiteral("P_DXCC"), QStringLiteral("PQTH"), QString()};
    dxcc.lotw = 1;
    AddStat(dxcc);
}

void AwardTest::TearDown()
{
    // Freed before the base class takes down the database they work on.
    FreeStatisticController();
    FreeBandList();
    FreeModeList();
    StatsTest::TearDown();
}

TStatisticReportRecord AwardTest::Award(const QString &bands, const QString &name)
{
    TStatisticReportRecord award;
    award.RepID = kAwardID;
    award.StatID = 1;
    award.CurrentStatID = 1;
    award.Name = name;
    // A comma-separated list of group names, each in double quotes.
    award.Bands = bands;
    award.Modes = QStringLiteral("\"CW\"");
    return award;
}

void AwardTest::Control(int qsoNr, int status, int award)
{
    MainConnection().Execute("INSERT INTO AWARD_CTRL (A_REPID, A_QSONR, A_STATUS) VALUES (:r, :q, :s)",
                             {{"r", award}, {"q", qsoNr}, {"s", status}});
}

std::map<int, std::pair<int, int>> AwardTest::Working(const TAwardHelper &helper)
{
    std::map<int, std::pair<int, int>> rows;
    tnk::jet::Query q =
        MainConnection().OpenQuery("SELECT QSONr, Sel_Status, Needed FROM " + helper.TempTable);
    // The map is keyed by QSO, so the order in which the rows are read does not matter.
    while (q.next())
        rows[q.value(0).toInt()] = {q.value(1).toInt(), q.value(2).toInt()};
    return rows;
}

AwardTest::Rows AwardTest::ControlRows()
{
    Rows rows;
    tnk::jet::Query q =
        MainConnection().OpenQuery("SELECT A_REPID, A_QSONR, A_STATUS FROM AWARD_CTRL WHERE A_REPID > 0");
    while (q.next())
        rows[{q.value(0).toInt(), q.value(1).toInt()}] = q.value(2).toInt();
    return rows;
}

} // namespace tnk::test
