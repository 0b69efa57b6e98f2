/*
 * Tests the prediction engine from its settings to its results. Most tests write settings or slot
 * fields, let PredictTo set the partner and calculate, then read the result tables by slot and
 * hour. Slots 2 to 12 carry the frequencies, while row 1 of the MUF table holds the path's own
 * MUF. The engine lives until FreePropEngine, so within a test repeated Engine() calls reach the
 * same one. A direct change to a slot takes effect through ShareEqualSettings and then
 * Recalculate.
 */
#include "prop_fixture.h"

#include "core/base/settings_file.h"
#include "platform/jet/jet_types.h"

#include <cmath>

namespace tnk::test {
namespace {

const QDate kMarch(2026, 3, 15);

TEST_F(PropTest, SettingsTakeTheirDefaultsAndLimits)
{
    struct Case {
        const char *what;
        QList<QPair<QString, QString>> settings;
        std::function<void(const TtnkProp &)> check;
    };
    // Bad values are not all treated alike. A count of 1 or 13 gives the default 12, an elevation
    // of 95 is cut to 89, and a power of 0 gives the default 0.1.
    const Case cases[] = {
        {"no frequency set: the eleven default frequencies",
         {},
         [](const TtnkProp &e) {
             const double want[] = {1.8, 3.5, 7.0, 10.1, 14.0, 18.1, 21.0, 25.0, 28.0, 50.0, 144.0};
             for (int n = 2; n <= 12; ++n)
                 EXPECT_DOUBLE_EQ(e.Slots[n].Frequency, want[n - 2]) << n;
             // Slot 1 has no frequency of its own, yet it counts: eleven frequencies make
             // NumberOfQRG 12.
             EXPECT_EQ(e.Slots[1].Frequency, 0);
             EXPECT_EQ(e.NumberOfQRG, 12);
             EXPECT_EQ(e.SunSpotNumber, 75);
             EXPECT_EQ(e.Probability, 50);
             EXPECT_DOUBLE_EQ(e.Slots[2].Power, 0.1);
             EXPECT_DOUBLE_EQ(e.Slots[2].Angle, 8);
         }},
        {"NumberofQRG 1", {{"NumberofQRG", "1"}}, [](const TtnkProp &e) { EXPECT_EQ(e.NumberOfQRG, 12); }},
        {"NumberofQRG 13", {{"NumberofQRG", "13"}}, [](const TtnkProp &e) { EXPECT_EQ(e.NumberOfQRG, 12); }},
        {"NumberofQRG 5", {{"NumberofQRG", "5"}}, [](const TtnkProp &e) { EXPECT_EQ(e.NumberOfQRG, 5); }},
        {"Elevation 95", {{"Elevation", "95"}}, [](const TtnkProp &e) { EXPECT_EQ(e.Slots[7].Angle, 89); }},
        {"Elevation 95, a slot's own 20",
         {{"Elevation", "95"}, {"Elevation3", "20"}},
         [](const TtnkProp &e) {
             // A slot's own key wins over the general one; slot 4 has none and takes the general
             // 95, cut to 89.
             EXPECT_EQ(e.Slots[3].Angle, 20);
             EXPECT_EQ(e.Slots[4].Angle, 89);
         }},
        {"PowerKW 0", {{"PowerKW", "0"}}, [](const TtnkProp &e) { EXPECT_DOUBLE_EQ(e.Slots[5].Power, 0.1); }},
        {"PowerKW 1, slot 3 below the limit",
         {{"PowerKW", "1"}, {"PowerKW3", "0.001"}},
         [](const TtnkProp &e) { EXPECT_DOUBLE_EQ(e.Slots[3].Power, 1); }},
        {"AntennaGain2 0 is not the general gain",
         {{"AntennaGain", "6"}, {"AntennaGain2", "0"}, {"AntennaGain3", "3"}},
         [](const TtnkProp &e) {
             // Zero is a valid gain, so slot 2 keeps its own 0 and does not fall back on the
             // general 6. A slot power below the limit does fall back, as the case before shows.
             EXPECT_EQ(e.Slots[2].Gain, 0);
             EXPECT_EQ(e.Slots[3].Gain, 3);
         }},
        {"one frequency set: no defaults",
         {{"F4", "14.2"}},
         [](const TtnkProp &e) {
             // A single frequency in the settings switches off the defaults for the whole set; the
             // other slots stay empty, at 0.
             EXPECT_DOUBLE_EQ(e.Slots[4].Frequency, 14.2);
             EXPECT_EQ(e.Slots[2].Frequency, 0);
             EXPECT_EQ(e.Slots[12].Frequency, 0);
         }},
        {"sunspots below 1, precision below 1",
         {{"SunSpotNumbers", "0.5"}, {"Precision%", "0"}},
         [](const TtnkProp &e) {
             // Values below 1 give the defaults 75 and 50; they are not raised to 1.
             EXPECT_EQ(e.SunSpotNumber, 75);
             EXPECT_EQ(e.Probability, 50);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Freeing the engine at the end of the previous round wrote all its keys back, and they
        // would pass for settings of this case.
        SettingsIni().EraseSection(QStringLiteral("Propagation"));
        for (const auto &[k, v] : c.settings)
            Setting(k, v);
        c.check(Engine());
        // Otherwise the next Engine() would return this engine, which has already read its
        // settings.
        FreePropEngine();
    }
}

TEST_F(PropTest, FreeingTheEngineWritesTheKeysBack)
{
    TtnkProp &e = Engine();
    e.SunSpotNumber = 123;
    e.Probability = 90;
    e.NumberOfQRG = 7;
    e.Slots[3].Frequency = 5.3;
    e.Slots[3].Gain = 4.5;
    e.Slots[3].Power = 0.4;
    e.Slots[3].Angle = 12;
    e.Slots[3].Color = 0x123456;
    // The reference e is dangling from here on, so the checks read the settings and later a new
    // engine.
    FreePropEngine();
    EXPECT_EQ(ReadSetting("SunSpotNumbers").toDouble(), 123);
    EXPECT_EQ(ReadSetting("Precision%"), "90");
    EXPECT_EQ(ReadSetting("NumberofQRG"), "7");
    EXPECT_EQ(ReadSetting("F3").toDouble(), 5.3);
    EXPECT_EQ(ReadSetting("AntennaGain3").toDouble(), 4.5);
    EXPECT_EQ(ReadSetting("PowerKW3").toDouble(), 0.4);
    EXPECT_EQ(ReadSetting("Elevation3").toDouble(), 12);
    // toInt() reads base 10, so the color must be stored in decimal, as 1193046.
    EXPECT_EQ(ReadSetting("Color3").toInt(), 0x123456);
    // and the next engine reads them
    EXPECT_EQ(Engine().Slots[3].Frequency, 5.3);
    EXPECT_EQ(Engine().Probability, 90);
}

TEST_F(PropTest, LongPathsHaveNoELayerNorAboveMufLoss)
{
    struct Case {
        const char *what;
        TPlace partner;
        bool eLayer;
        // One hop for each 3,000 km begun: 2,920 km gives 1, 3,450 and 4,873 km give 2, 6,200 km
        // gives 3.
        int absorptionHops;
    };
    // Frankfurt to: Lagos 4,873 km; Rome 960 km; Lisbon 1,890 km; Cairo 2,920 km;
    // Baghdad 3,450 km; New York 6,200 km
    const Case cases[] = {
        {"Lagos", kLagos, false, 2},        {"Rome", {41.9, 12.5}, true, 1},
        {"Lisbon", {38.7, -9.1}, true, 1},  {"Cairo", {30.0, 31.2}, true, 1},
        {"Baghdad", {33.3, 44.4}, true, 2}, {"New York", {40.7, -74.0}, false, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PredictTo(c.partner, kMarch, 100);
        TtnkProp &e = Engine();
        EXPECT_EQ(e.AbsorptionHops(), c.absorptionHops) << e.Distance();
        // The E layer MUF drops to 0 at night even on a short path, so the day's maximum decides,
        // not a single hour.
        double eMax = 0;
        for (int h = 1; h <= 24; ++h)
            eMax = std::max(eMax, e.ELayerMUF(h));
        EXPECT_EQ(eMax > 0, c.eLayer) << e.Distance();
        // The E layer limit of 4,000 km is separate from the 3,000 km hop limit: Baghdad, at 3,450
        // km, has two hops and still an E layer.
        EXPECT_EQ(e.Distance() <= 4000, c.eLayer);
        // 30 % above the MUF: a loss on short paths only
        const double loss = e.AboveMufLoss(0.3, 40, 50, 20, 26);
        EXPECT_EQ(loss != 0, c.eLayer) << loss;
    }
}

TEST_F(PropTest, AbsorptionHopsChangeAt3000Km)
{
    // along the equator from 0/0: 26.97° of arc is 2,999 km, 26.99° 3,001 km
    SetOwn({0, 0});
    // On the equator a degree is about 111.2 km, so 26.96 degrees make some 2,998 km and 27.0
    // degrees some 3,002 km.
    PredictTo({0, 26.96}, kMarch, 50);
    EXPECT_LT(Engine().Distance(), 3000);
    EXPECT_EQ(Engine().AbsorptionHops(), 1);
    PredictTo({0, 27.0}, kMarch, 50);
    EXPECT_GT(Engine().Distance(), 3000);
    EXPECT_EQ(Engine().AbsorptionHops(), 2);
}

TEST_F(PropTest, EqualSlotsShareOnePathCalculation)
{
    TtnkProp &e = Engine();
    PredictTo(kLagos, kMarch, 100);
    // eleven slots, one calculation for each path
    EXPECT_EQ(e.PathCalculations(), 2);
    // Mark is the number of the first slot with equal settings, whose calculation this slot uses.
    // The default frequencies all differ, so the frequency plays no part in the comparison.
    for (int n = 3; n <= 12; ++n)
        EXPECT_EQ(e.Slots[n].Mark, 2);
    // A copy, because Results returns a reference and Recalculate overwrites what it refers to.
    const TPropResults before = e.Results(false);

    e.Slots[5].Gain = 6;
    e.ShareEqualSettings();
    EXPECT_EQ(e.Slots[5].Mark, 5);
    EXPECT_EQ(e.Slots[6].Mark, 2);
    e.Recalculate();
    // Two groups of slots times two paths. The count covers the last run alone; a running total
    // would be 6.
    EXPECT_EQ(e.PathCalculations(), 4);
    const TPropResults &after = e.Results(false);
    // the split slot is its own calculation, 6 dB up; the others are unchanged
    for (int h = 1; h <= 24; ++h) {
        EXPECT_EQ(after.FieldStrength[5][h], before.FieldStrength[5][h] + 6) << h;
        EXPECT_EQ(after.FieldStrength[6][h], before.FieldStrength[6][h]) << h;
    }
    // a slot equal to a later one shares with the first of them
    e.Slots[9].Gain = 6;
    e.ShareEqualSettings();
    EXPECT_EQ(e.Slots[9].Mark, 5);
}

// A power of none, or less than none as the parameter cells take a sign, sends nothing: the level is
// the floor at every hour, above the MUF too, and the slots beside it keep theirs.
TEST_F(PropTest, ASlotWithoutPowerReceivesNothing)
{
    TtnkProp &e = Engine();
    for (const double power : {0.0, -1.0}) {
        SCOPED_TRACE(power);
        // The round before left this slot without power, so it is put back first.
        e.Slots[12].Power = 1; // 144 MHz: far above the MUF of a short path, where its loss counts
        e.ShareEqualSettings();
        PredictTo({41.9, 12.5}, kMarch, 100);
        const TPropResults before = e.Results(false);
        e.Slots[12].Power = power;
        e.ShareEqualSettings();
        e.Recalculate();
        const TPropResults &after = e.Results(false);
        for (int h = 0; h <= 24; ++h) {
            EXPECT_EQ(after.FieldStrength[12][h], -999) << h;
            EXPECT_LT(after.Power[12][h], -999) << h;
            // Zero power has a logarithm of minus infinity, which this bound rejects; a NaN would
            // fail both comparisons.
            EXPECT_GT(after.Power[12][h], -1200) << h;
            EXPECT_EQ(after.FieldStrength[6][h], before.FieldStrength[6][h]) << h;
        }
    }
}

TEST_F(PropTest, PredictSignalNowChoosesTheNearestSlot)
{
    TtnkProp &e = Engine();
    // halfway between 14.0 (slot 6) and 18.1 (slot 7): the lower slot
    const double s = e.PredictSignalNow(false, kLagos.Latitude, kLagos.Longitude, (14.0 + 18.1) / 2);
    EXPECT_EQ(e.LastSignalSlot(), 6);
    // The hour runs from 0 to 23 here, so the tables need their index 0 as well as 1 to 24.
    const int hour = QDateTime::currentDateTimeUtc().time().hour();
    // S units of 6 dB counted from -127: a power of -73 gives 54 / 6 = S9.
    EXPECT_DOUBLE_EQ(s, (e.WorkResults().Power[6][hour] + 127) / 6.0);
    EXPECT_TRUE(std::isfinite(s));
    // the result sets of the chart stay as they were (never calculated here)
    EXPECT_EQ(e.Results(false).Power[6][hour], 0);
    // The chart's results are left alone, but the engine's partner position and date are not: they
    // now hold the place asked for and today.
    EXPECT_DOUBLE_EQ(e.PartnerLatitude, kLagos.Latitude);
    EXPECT_EQ(tnk::jet::fromJetDate(e.Date).date(), QDate::currentDate());

    e.PredictSignalNow(false, kLagos.Latitude, kLagos.Longitude, 14.1);
    EXPECT_EQ(e.LastSignalSlot(), 6);
    e.PredictSignalNow(false, kLagos.Latitude, kLagos.Longitude, 7.0);
    EXPECT_EQ(e.LastSignalSlot(), 4);

    // an empty slot (frequency 0) nearest: S0; the own position: S0
    e.Slots[4].Frequency = 0;
    e.Slots[3].Frequency = 0;
    // 0.5 lies 0.5 from an empty slot's 0 and 1.3 from slot 2's 1.8, so an empty slot is nearest.
    // Empty slots are not skipped in the search.
    EXPECT_EQ(e.PredictSignalNow(false, kLagos.Latitude, kLagos.Longitude, 0.5), 0);
    EXPECT_EQ(e.PredictSignalNow(false, kFrankfurt.Latitude, kFrankfurt.Longitude, 14.0), 0);
}

TEST_F(PropTest, ZeroDistanceGivesNoPrediction)
{
    PredictTo(kFrankfurt, kMarch, 100);
    for (bool longPath : {false, true}) {
        const TPropResults &r = Engine().Results(longPath);
        for (int h = 0; h <= 24; ++h) {
            EXPECT_EQ(r.MUF[1][h], 0);
            EXPECT_EQ(r.LUF[h], 0);
            // Plain 0, not the level near -999 that a slot without power gets.
            EXPECT_EQ(r.Power[6][h], 0);
            EXPECT_FALSE(std::isnan(r.SNR[6][h]));
        }
    }
}

TEST(PropConversions, FluxAndSunspotNumber)
{
    struct Case {
        double in;
        int flux2ssn;
    };
    EXPECT_EQ(FluxToSSN(66), 0);
    EXPECT_EQ(FluxToSSN(150), 102);
    EXPECT_EQ(SSNToFlux(0), 66);
    EXPECT_EQ(SSNToFlux(100), 148);
    // round trip within one unit over the usual range, and no NaN below the formula's range
    for (int ssn = 0; ssn <= 250; ssn += 10)
        EXPECT_NEAR(FluxToSSN(SSNToFlux(ssn)), ssn, 1) << ssn;
    EXPECT_LE(FluxToSSN(-1000), 0);
}

TEST_F(PropTest, BearingAndSunriseSunset)
{
    PredictTo(kLagos, kMarch, 100);
    EXPECT_NEAR(Engine().BearingToPartner(), 187.6, 0.5);
    EXPECT_NEAR(Engine().Distance(), 4873, 25);

    struct Case {
        double lon, lat;
        int day, rise, set;
    };
    // Rise and set are minutes of the day: 364 is 06:04 and 1091 is 18:11. At 80 degrees north the
    // sun stays up around day 172, given as 0 to 1440, and stays down around day 355, given as 0
    // to 0.
    const Case cases[] = {{0, 0, 80, 364, 1091}, {0, 80, 172, 0, 1440}, {0, 80, 355, 0, 0}};
    for (const Case &c : cases) {
        // SunRiseSet takes the place as arguments but the day from the engine, so this has to be
        // set before the call.
        Engine().DayOfYear = c.day;
        // Zero is an expected result, so the start value of -1 shows whether the call wrote
        // anything.
        int rise = -1, set = -1;
        Engine().SunRiseSet(c.lon, c.lat, rise, set);
        EXPECT_EQ(rise, c.rise) << c.lat << " day " << c.day;
        EXPECT_EQ(set, c.set) << c.lat << " day " << c.day;
    }
}

TEST_F(PropTest, AnnouncesCalculationsAndANewCallOnly)
{
    int notices = 0;
    SetPropChangedNotice([&] { ++notices; });
    TtnkProp &e = Engine();
    const double date = tnk::jet::toJetDate(QDateTime(kMarch, QTime(0, 0)));
    e.SetPartnerStation(QStringLiteral("5N0ABC"), 1, date, kLagos.Latitude, kLagos.Longitude);
    // One notice for the whole run, although it calculates the short and the long path.
    EXPECT_EQ(notices, 1);
    const int runs = e.PathCalculations();
    EXPECT_GT(runs, 0);
    // the same station again: nothing
    e.SetPartnerStation(QStringLiteral("5N0ABC"), 1, date, kLagos.Latitude, kLagos.Longitude);
    EXPECT_EQ(notices, 1);
    // only the call changed: announced, not recalculated
    const double before = e.Results(false).MUF[1][12];
    e.SetPartnerStation(QStringLiteral("5N0XYZ"), 1, date, kLagos.Latitude, kLagos.Longitude);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(e.PartnerCall, "5N0XYZ");
    EXPECT_EQ(e.Results(false).MUF[1][12], before);
}

// The day mean of the path MUF against a published model's (CCIR coefficients, method 30), Frankfurt to
// Lagos; within 15 %.
TEST_F(PropTest, DayMeanMufFollowsThePublishedModel)
{
    struct Case {
        int month;
        double ssn;
        double published;
    };
    // Neighbouring cases differ in month, which makes each a new prediction. The sunspot number
    // alone does not count as a change, so two neighbours with the same date would need a
    // Recalculate.
    const Case cases[] = {{3, 100, 24.5}, {6, 100, 20.8}, {12, 100, 21.9}, {3, 10, 17.8}};
    for (const Case &c : cases) {
        PredictTo(kLagos, QDate(2026, c.month, 15), c.ssn);
        const TPropResults &r = Engine().Results(false);
        QString hours;
        for (int h = 1; h <= 24; ++h)
            hours += QString::number(r.MUF[1][h], 'f', 1) + u' ';
        const double mean = DayMeanMUF();
        // For 24.5 the margin is 3.7, so a mean from about 20.8 to 28.2 passes.
        EXPECT_NEAR(mean, c.published, 0.15 * c.published)
            << "month " << c.month << " SSN " << c.ssn << ": " << hours.toStdString();
        // Printed on success too, so that a drift inside the margin can be seen hour by hour.
        std::printf("month %2d SSN %3.0f: mean %.1f (published %.1f) hours 1..24: %s\n", c.month, c.ssn, mean,
                    c.published, qPrintable(hours));
    }
}

} // namespace
} // namespace tnk::test
