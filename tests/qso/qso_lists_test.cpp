/*
 * Tests two parts of the QSO entry that read from the log and the rig. The list of new QSOs is a
 * query over a date range that runs again only when the range or the log has changed, and each run
 * emits a signal that the test counts. The DX announcement picks its frequency from the rig, then
 * the QSO, then the band.
 */
#include "core/db/data_module.h"
#include "core/seams/cluster_seam.h"
#include "core/seams/station_seam.h"
#include "country/band_list.h"
#include "qso_entry_fixture.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

using QsoLists = QsoEntryTest;

TEST_F(QsoLists, NewQSOListHoldsTheRangeNewestFirst)
{
    // QSOs 1 and 6 lie one day outside March on either side. QSO 3, at 23:00 on the last day, must
    // still count, and 4 and 5 share a date so that the time decides between them.
    const struct {
        int nr;
        QDate date;
        int minutes;
    } qsos[] = {{1, {2005, 2, 28}, 600}, {2, {2005, 3, 1}, 60},   {3, {2005, 3, 31}, 1380},
                {4, {2005, 3, 15}, 720}, {5, {2005, 3, 15}, 730}, {6, {2005, 4, 1}, 0}};
    // Times are stored on 30 December 1899, day zero of Jet dates, so only the time of day counts.
    for (const auto &q : qsos)
        MainConnection().Execute(
            "INSERT INTO LOGBOOK (L_QSONR, L_CALLID, L_CALL, L_QTHID, L_CONDID, L_BANDID, L_MODEID, L_DATE, "
            "L_TIME) VALUES (:nr, 0, 'DL1ABC', 0, 0, 5, 3, :d, :t)",
            {{"nr", q.nr},
             {"d", QDateTime(q.date, QTime(0, 0))},
             {"t", QDateTime(QDate(1899, 12, 30), QTime(0, 0).addSecs(q.minutes * 60))}});

    TQSOEntry &e = OpenEntry();
    tnk::dataset::TDataSet &list = e.NewQSOQuery();
    EXPECT_EQ(QSONumberOfRow(list), -1); // not run yet
    e.NewQSOFromDate = QDate(2005, 3, 1);
    e.NewQSOToDate = QDate(2005, 3, 31);
    int filled = 0;
    QObject::connect(&e, &TQSOEntry::NewQSOListFilled, [&] { ++filled; });
    e.RefreshNewQSOList();
    ASSERT_EQ(filled, 1);
    EXPECT_EQ(e.NewQSOCount, 4);
    QList<qint32> order;
    for (list.First(); !list.Eof(); list.Next())
        order << QSONumberOfRow(list);
    // 31 March comes first, then 15 March at 12:10 and 12:00, then 1 March.
    EXPECT_EQ(order, (QList<qint32>{3, 5, 4, 2}));

    // Looked at again without a change it stays; after a save it is run again.
    e.RefreshNewQSOList();
    EXPECT_EQ(filled, 1);
    e.LogChanged = true;
    e.RefreshNewQSOList();
    EXPECT_EQ(filled, 2);
    EXPECT_FALSE(e.LogChanged);

    // An empty range gives no row and so no QSO to act on.
    e.NewQSOFromDate = e.NewQSOToDate = QDate(2006, 1, 1);
    e.FillNewQSOList();
    EXPECT_EQ(e.NewQSOCount, 0);
    EXPECT_EQ(QSONumberOfRow(list), -1);
}

} // namespace

namespace {

TEST_F(QsoLists, DXAnnouncementTakesTheRigThenTheQSOThenTheBandWithAPoint)
{
    TQSOEntry &e = OpenEntry();
    const QLocale previous;
    // German writes a decimal comma. Setting it as default shows that the announced frequency
    // keeps its point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TStationSeam &station = StationSeam();
    station.TransControlExists = [] { return true; };
    station.TransEnsureStarted = [] { return true; };
    // The rig reports Hz and the announcement is in kHz: 14025500 becomes 14025.5.
    station.TransGetQRG = [] { return qint32(14025500); };
    QStringList announced;
    ClusterSeam().ShowDXAnnounceDialog = [&](const QString &call, const QString &kHz) {
        announced << call + " " + kHz;
    };
    e.LogBook().FieldByName("L_CALL").SetValue("DL1ABC");
    e.AnnounceDX();
    EXPECT_EQ(announced, QStringList{"DL1ABC 14025.5"});

    // Without a rig the frequency of the QSO is used, rounded to one decimal.
    station.TransControlExists = [] { return false; };
    e.LogBook().FieldByName("L_QRG").SetValue(7012.25);
    EXPECT_EQ(e.DXAnnounceFrequency(), "7012.3");
    // A frequency of 0 counts as none, which leaves the low end of the band.
    e.LogBook().FieldByName("L_QRG").SetValue(0);
    e.LogBook().FieldByName("L_BANDID").SetValue(5);
    const qint32 low = GetBandList().LowFreqOfID(5);
    EXPECT_GT(low, 0);
    EXPECT_EQ(e.DXAnnounceFrequency(), QString::number(low) + ".0");
    // The default locale holds for the whole process, so later tests need the old one back.
    QLocale::setDefault(previous);
    ResetClusterSeam();
}

} // namespace
