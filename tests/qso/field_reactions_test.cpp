#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/seams/map_seam.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country/locator.h"
#include "country/mode_list.h"
#include "country_fixture.h"
#include "qso_entry_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using FieldReactions = QsoEntryTest;

QDateTime Day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

QDateTime TimeOfDay(int h, int m)
{
    return QDateTime(QDate(1899, 12, 30), QTime(h, m));
}

TEST_F(FieldReactions, KeyChangesOfAStoredQSOVoidItsElectronicConfirmations)
{
    StoreQSO(7, "DL1ABC", 3, 10);
    Exec("UPDATE LOGBOOK SET L_LOTW_Status = 'Y', L_eQSL_Status = 'Y', L_DATE = 44000, L_TIME = 0.5 "
         "WHERE L_QSONR = 7");
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_DXCC) VALUES (10, 3, 'HomeQTH', 'DL')");
    const struct {
        const char *field;
        QVariant value;
        bool onQTH;
    } changes[] = {{"L_DATE", Day(2021, 1, 2), false},
                   {"L_TIME", TimeOfDay(11, 0), false},
                   {"L_BANDID", 7, false},
                   {"L_MODEID", 9, false},
                   {"P_DXCC", "K", true}};
    TQSOEntry &e = OpenEntry();
    e.AskSaveChanges = nullptr;
    for (const auto &c : changes) {
        // A stored QSO: both states go.
        e.QSONrToLoad = 7;
        e.EnterEditMode(true);
        ASSERT_EQ(L("L_LOTW_Status").toString(), "Y") << c.field;
        tnk::dataset::TDataSet &ds = c.onQTH ? e.PQTH() : e.LogBook();
        c.onQTH ? e.EditPQTH() : e.EditLogBook();
        ds.FieldByName(c.field).SetValue(c.value);
        EXPECT_EQ(L("L_LOTW_Status").toString(), "") << c.field;
        EXPECT_EQ(L("L_eQSL_Status").toString(), "") << c.field;

        // A new QSO keeps what it has.
        e.EnterNewMode(true);
        e.LogBook().FieldByName("L_LOTW_Status").SetValue("Y");
        e.LogBook().FieldByName("L_eQSL_Status").SetValue("Y");
        c.onQTH ? e.EditPQTH() : e.EditLogBook();
        ds.FieldByName(c.field).SetValue(c.value);
        EXPECT_EQ(L("L_LOTW_Status").toString(), "Y") << c.field;
        EXPECT_EQ(L("L_eQSL_Status").toString(), "Y") << c.field;
    }
    // The note is no key.
    e.QSONrToLoad = 7;
    e.EnterEditMode(true);
    e.EditLogBook();
    e.LogBook().FieldByName("L_NOTE").SetValue("x");
    EXPECT_EQ(L("L_LOTW_Status").toString(), "Y");
}

TEST_F(FieldReactions, AutoModeTakesTheBandPlansModeOfATypedQRG)
{
    Exec("UPDATE BANDPlan SET Mode = 'XYZ' WHERE LOW_FREQ = 10100");
    TQSOEntry &e = OpenEntry();
    const struct {
        bool autoMode;
        qint32 modeBefore, qrg, modeAfter;
    } cases[] = {
        {true, 9, 14025, 3},  // CW segment
        {true, 3, 14200, 9},  // "USB" is SSB
        {true, 3, 7050, 9},   // "LSB" is SSB
        {true, 3, 10120, 3},  // a mode the mode list does not know
        {false, 9, 21050, 9}, // off
    };
    for (const auto &c : cases) {
        e.Options.AutoMode = c.autoMode;
        e.LogBook().FieldByName("L_MODEID").SetValue(c.modeBefore);
        e.LogBook().FieldByName("L_QRG").SetValue(c.qrg);
        EXPECT_EQ(L("L_MODEID").toInt(), c.modeAfter) << c.qrg;
    }
    // The band followed every QRG (only the QRG changed).
    EXPECT_EQ(L("L_BANDID").toInt(), 7);
}

TEST_F(FieldReactions, LeavingTheStartTimeMovesOnlyAnUntouchedEndTime)
{
    SettingsIni().WriteString("QSO_Edit", "RealTime", "0");
    TQSOEntry &e = OpenEntry();
    e.LastEndTime = QTime(10, 20, 30);
    e.ResetEntry(true);
    ASSERT_EQ(L("L_DURATION").toDateTime().time(), QTime(10, 21, 30));
    e.LogBook().FieldByName("L_TIME").SetValue(TimeOfDay(10, 25));
    e.StartTimeLeft();
    EXPECT_EQ(L("L_DURATION").toDateTime().time(), QTime(10, 25));

    e.ResetEntry(true);
    e.LogBook().FieldByName("L_DURATION").SetValue(TimeOfDay(10, 40));
    e.LogBook().FieldByName("L_TIME").SetValue(TimeOfDay(10, 25));
    e.StartTimeLeft();
    EXPECT_EQ(L("L_DURATION").toDateTime().time(), QTime(10, 40));
}

TEST_F(FieldReactions, TypedLocatorsAreChecked)
{
    TQSOEntry &e = OpenEntry();
    int code = -1;
    EXPECT_EQ(e.LocatorInputError("xx99zz", code), "EQInvQTHL");
    EXPECT_EQ(code, 32769);
    for (const char *fine : {"", "  ", "JO30ab", "7.1/50.7"}) {
        EXPECT_EQ(e.LocatorInputError(fine, code), "") << fine;
        EXPECT_EQ(code, 0);
    }
    int reported = 0;
    QObject::connect(&e, &TQSOEntry::InvalidLocator, [&] { ++reported; });
    EXPECT_FALSE(e.CheckLocatorText("JO3"));
    EXPECT_TRUE(e.CheckLocatorText(""));
    EXPECT_EQ(reported, 1);
}

TEST_F(FieldReactions, LongPathIsTheOtherWayRound)
{
    TQSOEntry &e = OpenEntry();
    const struct {
        int distance;
        double heading;
        double longDistance, longHeading;
    } cases[] = {{1000, 270, 39000, 90}, {0, 100, 40000, 280}, {12000, 180, 28000, 360}};
    for (const auto &c : cases) {
        e.LogBook().FieldByName("L_DISTANZ").SetValue(c.distance);
        e.LogBook().FieldByName("L_AZIMUTH").SetValue(c.heading);
        e.UpdateLongPath();
        EXPECT_EQ(e.FieldReactions().LongPathDistance, c.longDistance) << c.distance;
        EXPECT_EQ(e.FieldReactions().LongPathHeading, c.longHeading) << c.heading;
    }
    // Emptied boxes leave no long path of the previous station behind.
    int changed = 0;
    QObject::connect(&e, &TQSOEntry::LongPathChanged, [&] { ++changed; });
    e.ClearInfoBoxes();
    EXPECT_EQ(e.FieldReactions().LongPathDistance, 0);
    EXPECT_EQ(e.FieldReactions().LongPathHeading, 0);
    EXPECT_EQ(changed, 1);
}

TEST_F(FieldReactions, ATypedQTHOfAnotherOfTheStationsQTHsSwitchesToIt)
{
    StoreQSO(7, "DL1ABC", 3, 10);
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_QTH) VALUES (10, 3, 'HomeQTH', 'Bonn')");
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_QTH) VALUES (11, 3, '/P', 'Eifel')");
    TQSOEntry &e = OpenEntry();
    e.QSONrToLoad = 7;
    e.EnterEditMode(true);
    e.EditPQTH();
    e.PQTH().FieldByName("P_QTH").SetValue("eifel");
    EXPECT_EQ(e.PQTH().FieldByName("P_QTHID").AsInteger(), 11);
    EXPECT_EQ(e.PQTH().FieldByName("P_QTH").AsString(), "Eifel");

    // A new text stays on the QTH and renames its entry of the box.
    e.EditPQTH();
    e.PQTH().FieldByName("P_QTH").SetValue("ahrweiler");
    EXPECT_EQ(e.PQTH().FieldByName("P_QTHID").AsInteger(), 11);
    EXPECT_EQ(e.PQTH().FieldByName("P_QTH").AsString(), "Ahrweiler");
    ASSERT_GE(e.QTHIndex, 0);
    EXPECT_EQ(e.QTHList[size_t(e.QTHIndex)].Text, "Ahrweiler");
    EXPECT_EQ(e.QTHList[size_t(e.QTHIndex)].Id, 11);
}

// The country engine on the small country database: DL1ABC in DL (region NRW, WAZ 15 by its own
// argument), DL1AB in DL and its region NRW (at 7/51.5), O1AB in OTHER (time difference 4.5).
class CountryFields : public QsoEntryTest {
protected:
    void SetUp() override
    {
        QsoEntryTest::SetUp();
        ASSERT_TRUE(tnk::test::OpenCountryFixture(home->file("CTRY.MDB")));
        CoordLocatorChoice() = 0;
        OpenEntry();
        entry->FieldReactions().AskCoordMismatch = [this](const TCoordMismatch &shown) {
            asked.push_back(shown);
            return answer;
        };
    }
    void TearDown() override
    {
        entry.reset();
        ResetMapSeam();
        CoordLocatorChoice() = 0;
        DestroyCtryInfo();
        DestroyCtryDBForm();
        QsoEntryTest::TearDown();
    }
    QVariant P(const char *field) { return entry->PQTH().FieldByName(field).Value(); }
    void SetP(const char *field, const QVariant &value)
    {
        entry->EditPQTH();
        entry->PQTH().FieldByName(field).SetValue(value);
    }
    // A new QSO with the call, as typing it does.
    void TypeCall(const QString &call)
    {
        entry->LogBook().FieldByName("L_CALL").SetValue(call);
        entry->ReactToCallChange();
    }

    std::vector<TCoordMismatch> asked;
    int answer = 2;
};

TEST_F(CountryFields, TheOperatorsDXCCSurvivesANewLookUp)
{
    TypeCall("DL1ABC");
    ASSERT_EQ(P("P_DXCC").toString(), "DL");
    entry->DXCCBoxChanged("k");
    EXPECT_EQ(P("P_DXCC").toString(), "K");
    EXPECT_EQ(P("P_SOURCEIND").toInt() & OverDXCC, OverDXCC);
    // The region list is the chosen entity's: K has none, so the QSO's region stands alone.
    EXPECT_EQ(entry->RegionList, QStringList{"NRW"});
    EXPECT_EQ(entry->DXCCList[entry->DXCCIndex], "K");

    // Another date looks the call up again.
    entry->LogBook().FieldByName("L_DATE").SetValue(Day(2020, 6, 1));
    EXPECT_EQ(P("P_DXCC").toString(), "K");
    EXPECT_EQ(entry->DXCCList[entry->DXCCIndex], "K");

    // Without the bit the engine's entity comes back.
    entry->CountryLookup();
    entry->ApplyCountryData(0);
    EXPECT_EQ(P("P_DXCC").toString(), "DL");
}

TEST_F(CountryFields, ADXCCChosenForTheCountryCallReachesTheCallBookRow)
{
    TypeCall("DL1ABC");
    ASSERT_TRUE(entry->BaseCallIsCountryCall);
    entry->DXCCBoxChanged("K");
    EXPECT_EQ(entry->CallBook().FieldByName("C_DXCC").AsString(), "K");
    EXPECT_EQ(entry->CallBook().FieldByName("C_PrefixNR").AsInteger(), entry->CallPrefixNr);
    EXPECT_EQ(entry->CallbookPanel().DXCCList, entry->DXCCList);

    // A call worked abroad keeps its call-book DXCC.
    entry->ResetEntry(true);
    TypeCall("KH6/DL1ABC");
    ASSERT_FALSE(entry->BaseCallIsCountryCall);
    const QString before = entry->CallBook().FieldByName("C_DXCC").AsString();
    entry->EditPQTH();
    entry->DXCCBoxChanged("OTHER");
    EXPECT_EQ(entry->CallBook().FieldByName("C_DXCC").AsString(), before);
}

TEST_F(CountryFields, TimeDifferencesAreWholeHours)
{
    TypeCall("O1AB");
    ASSERT_EQ(P("P_DXCC").toString(), "OTHER");
    // The engine gives the 4.5 hours of the entity as a whole number already.
    const double engineHours = GetCtryInfo().GetTimeDiff();
    EXPECT_EQ(P("P_TIMEDIFF").toDouble(), std::trunc(engineHours));
    // A held value is compared by its whole hours: a fraction alone is no difference.
    SetP("P_TIMEDIFF", engineHours + 0.5);
    entry->ApplyCountryData(0);
    EXPECT_EQ(P("P_TIMEDIFF").toDouble(), engineHours + 0.5);
    SetP("P_TIMEDIFF", engineHours + 1.5);
    entry->ApplyCountryData(0);
    EXPECT_EQ(P("P_TIMEDIFF").toDouble(), engineHours);
    // The operator's time difference stays.
    SetP("P_TIMEDIFF", 3);
    entry->ApplyCountryData(OverTimeDiff);
    EXPECT_EQ(P("P_TIMEDIFF").toDouble(), 3);
}

TEST_F(CountryFields, ATypedRegionNotInTheListIsFoundByItsAbbreviation)
{
    TypeCall("DL1AB");
    ASSERT_EQ(entry->RegionList, QStringList{"NRW=Nordrhein-Westfalen"});
    ASSERT_EQ(P("P_LONGITUDE").toDouble(), 7.0); // the region's own position
    // A region the engine does not know leaves it without one.
    entry->RegionBoxChanged("xyz");
    EXPECT_EQ(P("P_REGION").toString(), "xyz");
    EXPECT_EQ(GetCtryInfo().GetRegionAbbr(), "");
    // The list no longer holds NRW; typed with another name, the engine still finds it.
    entry->RegionList = QStringList{"XYZ"};
    entry->RegionIndex = 0;
    entry->RegionBoxChanged("nrw=Rheinland");
    EXPECT_EQ(P("P_REGION").toString(), "nrw");
    EXPECT_EQ(GetCtryInfo().GetRegionAbbr(), "NRW");
    // No entry of the list is chosen: the box shows the typed region, not the entry chosen before.
    EXPECT_EQ(entry->RegionIndex, -1);
    EXPECT_EQ(entry->RegionBoxText(), "nrw");
}

TEST_F(CountryFields, CoordinatesAndLocatorAreMadeToAgree)
{
    TQSOEntry &e = *entry;
    SetP("P_LONGITUDE", 10.0);
    SetP("P_LATITUDE", 51.0);
    e.TakeQTHSnapshot();
    double lon = 0, lat = 0;
    LocatorToPosition("JO30AB", lon, lat);

    // 0/0 with a locator: the locator's centre, unasked.
    SetP("P_LONGITUDE", 0);
    SetP("P_LATITUDE", 0);
    SetP("P_QTHLOCATOR", "JO30AB");
    EXPECT_TRUE(e.CheckCoordinatesByPolicy());
    EXPECT_TRUE(asked.empty());
    EXPECT_DOUBLE_EQ(P("P_LONGITUDE").toDouble(), lon);
    EXPECT_DOUBLE_EQ(P("P_LATITUDE").toDouble(), lat);
    // Checked once, the same values find nothing to do.
    EXPECT_TRUE(e.CheckCoordinatesByPolicy());
    EXPECT_TRUE(asked.empty());

    // Both changed and disagreeing: the dialog; Abbruch keeps both and stops the caller.
    SetP("P_LONGITUDE", 13.4);
    SetP("P_LATITUDE", 52.5);
    SetP("P_QTHLOCATOR", "JN58TD");
    EXPECT_FALSE(e.CheckCoordinatesByPolicy());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Locator, "JN58TD");
    EXPECT_EQ(asked[0].ComputedLocator, "JO62QM");
    EXPECT_EQ(asked[0].Longitude, 13.4);
    EXPECT_EQ(P("P_LONGITUDE").toDouble(), 13.4);
    EXPECT_EQ(P("P_QTHLOCATOR").toString(), "JN58TD");

    // The dialog's other answers, and a standing policy instead of the dialog.
    const struct {
        int dialog, policy;
        const char *locator;
        bool coordinatesFollow;
    } cases[] = {
        {1, 0, "JN58TD", true}, {4, 0, "JO62QM", false}, {2, 2, "JN58TD", true}, {2, 1, "JO62QM", false}};
    for (const auto &c : cases) {
        SetP("P_LONGITUDE", 13.4);
        SetP("P_LATITUDE", 52.5);
        SetP("P_QTHLOCATOR", "JN58TD");
        e.QTHSnapshot.LocatorShown.clear();
        e.QTHSnapshot.Longitude = 0;
        answer = c.dialog;
        CoordLocatorChoice() = uint8_t(c.policy);
        EXPECT_TRUE(e.CheckCoordinatesByPolicy()) << c.dialog << c.policy;
        EXPECT_EQ(P("P_QTHLOCATOR").toString(), c.locator) << c.dialog << c.policy;
        EXPECT_EQ(P("P_LONGITUDE").toDouble() != 13.4, c.coordinatesFollow) << c.dialog << c.policy;
    }
    EXPECT_EQ(asked.size(), 3u);

    // An unreadable locator stops the check.
    int reported = 0;
    QObject::connect(&e, &TQSOEntry::InvalidLocator, [&] { ++reported; });
    SetP("P_QTHLOCATOR", "ZZ99");
    EXPECT_FALSE(e.CheckCoordinatesByPolicy());
    EXPECT_EQ(reported, 1);
}

TEST_F(CountryFields, DistanceAndHeadingFromTheOwnStation)
{
    Exec("UPDATE MYQTH SET MY_LONGITUDE = 7.1, MY_LATITUDE = 50.7 WHERE MY_QTHID = 1");
    LogDBState().CurrentMyQTHID = 1;
    std::vector<QString> partners;
    MapSeam().SetPropagationPartner = [&](const QString &call, int, double, double, double) {
        partners.push_back(call);
    };
    TypeCall("K1ABC");
    TQSOEntry &e = *entry;
    int distance = 0;
    double heading = 0;
    DistanceAndBearing(distance, heading, -90.0, 40.0, 7.1, 50.7);
    e.ComputeDistanceAndHeading();
    EXPECT_EQ(L("L_DISTANZ").toInt(), distance);
    EXPECT_DOUBLE_EQ(L("L_AZIMUTH").toDouble(), heading);
    EXPECT_EQ(e.FieldReactions().LongPathDistance, 40000 - distance);
    ASSERT_FALSE(partners.empty());
    EXPECT_EQ(partners.back(), "K1ABC");

    // The locator's centre wins over the coordinates.
    SetP("P_QTHLOCATOR", "FN42");
    double lon = 0, lat = 0;
    LocatorToPosition("FN42", lon, lat);
    DistanceAndBearing(distance, heading, lon, lat, 7.1, 50.7);
    e.ComputeDistanceAndHeading();
    EXPECT_EQ(L("L_DISTANZ").toInt(), distance);

    // A partner at 0/0 without locator: nothing to measure.
    SetP("P_QTHLOCATOR", "");
    SetP("P_LONGITUDE", 0);
    SetP("P_LATITUDE", 0);
    e.TakeQTHSnapshot();
    e.ComputeDistanceAndHeading();
    EXPECT_EQ(L("L_DISTANZ").toInt(), 0);
    EXPECT_EQ(L("L_AZIMUTH").toDouble(), 0);
    EXPECT_EQ(e.FieldReactions().LongPathDistance, 40000);
    EXPECT_EQ(e.FieldReactions().LongPathHeading, 180);
}

} // namespace
