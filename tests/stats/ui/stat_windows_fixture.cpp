/*
 * Builds the data each window test starts from and takes it down again. SetUp drops the shared
 * controllers and lists, opens the country data, and then fills in the mode group, statistics,
 * QSOs and the one stored report; MakeCurrent loads that report for a chosen statistic. TearDown
 * removes the windows first and frees the shared objects after them.
 */
#include "stat_windows_fixture.h"

#include "country_fixture.h"

#include "core/seams/stats_seam.h"
#include "country/band_list.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country/mode_list.h"
#include "stats/in_memory_statistics.h"
#include "stats/print_presets.h"
#include "stats/report_record.h"
#include "stats/stat_check.h"
#include "stats/status_line.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace tnk::test {

void StatWindowsTest::SetUp()
{
    StatsTest::SetUp();
    // These objects outlive a single test, so one left from an earlier test could hide the data
    // entered below.
    FreeInMemoryStatisticController();
    FreeStatisticDataModule(SettingsIni());
    FreeBandList();
    FreeModeList();
    ASSERT_TRUE(OpenCountryFixture(home->file("CTRY.MDB")));
    GetBandList().RebuildGroups(false);
    GetModeList().RebuildGroups(false);
    qint32 cwGroup = 9060;
    ASSERT_TRUE(GetModeList().AddGroup("CW only", cwGroup, true));
    GetModeList().AddGroupMember(cwGroup, kCW, "|");
    GetModeList().ReloadGroupNames();
    AddStat({kDXCC, "DXCC", "P_DXCC", "PQTH", "", "D"});
    AddStat({kWAZ, "WAZ", "P_WAZ", "PQTH", "", "D"});
    AddStat({kDLOnly, "DL only", "P_DXCC", "PQTH", "SELECT * FROM STATFLDS WHERE STATFLDS.P_DXCC = 'DL'"});
    AddQso(1, "DL", k20m, kCW, 1, 0, 1); // confirmed on 20m
    AddQso(2, "DL", k40m, kCW);          // worked on 40m
    AddQso(3, "F", k20m, kCW);
    for (const char *row : {"1, 'DL1ABC'", "2, 'DL2XYZ'", "3, 'F5ABC'"})
        Exec(QStringLiteral("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (%1)").arg(QLatin1String(row)));
    Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL) VALUES (3, 'Portable', 'DL0AA/P')");
    Exec("INSERT INTO STATREP (REPID, NAME, LAYOUT, BANDS, MODES, MYQTHS, StatID) "
         "VALUES (4, 'DX', 1, '20m,40m', 'CW only', '', 0)");
}

void StatWindowsTest::TearDown()
{
    // Deleting one window can take others with it: hold each by a guard.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("TTNKFormBase"))
            windows.append(w);
    // A window already gone leaves a null pointer in its guard, and deleting null does nothing.
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    // No event loop runs here, and Qt leaves deferred deletions waiting in that case unless this
    // event type is asked for by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    StatStatusLine() = {};
    FreePrintStyleDM();
    FreeInMemoryStatisticController();
    FreeStatisticDataModule(SettingsIni());
    FreeBandList();
    FreeModeList();
    DestroyCtryInfo();
    DestroyCtryDBForm();
    ResetStatsSeam();
    StatsTest::TearDown();
}

void StatWindowsTest::MakeCurrent(qint32 statID, qint32 layout)
{
    // The row is updated before Load so that the report picks up the new layout. Its StatID is 0,
    // so the statistic is set by hand afterwards, and FindStatByID goes before StatName because
    // the name is read for the entry it found.
    Exec(QStringLiteral("UPDATE STATREP SET LAYOUT = %1 WHERE REPID = 4").arg(layout));
    TStatisticReportRecord &current = GetStatisticDataModule(SettingsIni()).CurrentReport;
    current.Clear();
    current.RepID = 4;
    ASSERT_TRUE(current.Load(MainConnection()));
    TSTCheck &check = GetSTCheck(MainConnection());
    ASSERT_GE(check.FindStatByID(statID), 0);
    current.CurrentStatID = statID;
    current.CurrentStatName = check.StatName();
}

void StatWindowsTest::RunPosted()
{
    QCoreApplication::sendPostedEvents();
}

void StatWindowsTest::SaveShot(QWidget *window, const QString &name)
{
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/stats";
    QDir().mkpath(folder);
    const QString png = folder + "/" + name + ".png";
    EXPECT_TRUE(window->grab().save(png));
    EXPECT_GT(QFileInfo(png).size(), 1000);
}

void StatWindowsTest::Close(QWidget *window)
{
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace tnk::test
