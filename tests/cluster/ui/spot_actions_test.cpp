// Tuning to a spot and turning the antenna towards it, with one step back each, on the station fakes.

#include "spot_window_fixture.h"

#include "cluster/ui/spot_actions.h"

using namespace tnk::test;

namespace {

TEST(SpotFrequency, KiloHertzTextBecomesWholeHertz)
{
    const struct {
        const char *text;
        qint32 hz;
    } cases[] = {
        {"14025.5", 14025500},
        {"14074.3", 14074300},
        {"7012", 7012000},
        {" 3505.01 ", 3505010},
        {"1296200.9", 1296200900},
        {"10368100.0", 0}, // beyond what the transceiver interface carries
        {"abc", 0},
        {"", 0},
        {"-14025", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SpotFrequencyHz(c.text), c.hz) << c.text;
}

using SpotActions = SpotWindowTest;

TEST_F(SpotActions, TuneKeepsWhereTheRigWasAndRestoreGoesBackOnce)
{
    TSpotActions actions;
    actions.Tune("21074.0", "XX1AA", "FT8");
    qrg = 21074000;
    mode = "USB";
    actions.Restore();
    actions.Restore();
    const std::vector<TStationCall> expected = {{"tune", "21074000", "XX1AA|FT8"},
                                                {"restore", "7012000", "CW"}};
    EXPECT_EQ(station, expected);
    EXPECT_EQ(actions.SavedQRG, 0);
}

TEST_F(SpotActions, TurnKeepsTheAzimuthAndRestoreTurnsBackOnce)
{
    ownLatitude = 10;
    ownLongitude = 20;
    countryLatitude = -10;
    countryLongitude = 20;
    TSpotActions actions;
    actions.TurnTo("XX1AA", false);
    EXPECT_EQ(actions.SavedAzimuth, "45");
    actions.Restore();
    actions.Restore();
    const std::vector<TStationCall> expected = {{"turn", "180", "SP"}, {"turn", "45", "SP"}};
    EXPECT_EQ(station, expected);
}

TEST_F(SpotActions, NothingHappensWithoutWhatTheStepNeeds)
{
    const auto tune = [](TSpotActions &a) { a.Tune("14025.0", "XX1AA", ""); };
    const auto turn = [](TSpotActions &a) { a.TurnTo("XX1AA", true); };
    const struct {
        const char *missing;
        std::function<void()> take;
        std::function<void(TSpotActions &)> step;
    } cases[] = {
        {"transceiver", [this] { transceiverConnected = false; }, tune},
        {"rotor type", [this] { rotorConfigured = false; }, turn},
        {"country position", [this] { countryLatitude = countryLongitude = 0; }, turn},
        {"own position", [this] { ownLatitude = ownLongitude = 0; }, turn},
    };
    for (const auto &c : cases) {
        transceiverConnected = rotorConfigured = true;
        countryLatitude = 10;
        countryLongitude = 20;
        ownLatitude = 50;
        ownLongitude = 8;
        c.take();
        station.clear();
        TSpotActions actions;
        c.step(actions);
        actions.Restore();
        EXPECT_TRUE(station.empty()) << c.missing;
    }
}

} // namespace
