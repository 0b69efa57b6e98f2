#include "prop_fixture.h"

#include <cmath>

namespace tnk::test {
namespace {

constexpr double kDegreesPerKm = 180 / (3.14159265358979323846 * 6371.2);

// A north-south path of the length centred on 40N 15E: every length has the same single control point.
class ShortPathTest : public PropTest {
protected:
    TtnkProp &Meridian(double km, int month, double ssn)
    {
        const double half = km / 2 * kDegreesPerKm;
        SetOwn({40 - half, 15});
        PredictTo({40 + half, 15}, QDate(2026, month, 15), ssn);
        Engine().Recalculate(); // the sunspot number alone does not count as a new partner
        return Engine();
    }
};

TEST_F(ShortPathTest, MufRisesWithDistanceUpToOneHop)
{
    struct Case {
        int month;
        double ssn;
        const char *angle; // the slots' minimum radiation angle
    };
    const Case cases[] = {{6, 100, "8"}, {12, 100, "8"}, {3, 10, "8"}, {6, 100, "3"}, {6, 100, "15"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "month " << c.month << " SSN " << c.ssn << " angle " << c.angle);
        FreePropEngine();
        for (int n = 2; n <= 12; ++n)
            Setting(QStringLiteral("Elevation%1").arg(n), QString::fromLatin1(c.angle));
        double previous = 0;
        for (double km = 500; km <= 3500; km += 250) {
            Meridian(km, c.month, c.ssn);
            const double mean = DayMeanMUF();
            EXPECT_GT(mean, previous) << km << " km";
            previous = mean;
        }
    }
}

TEST_F(ShortPathTest, PathMufIsTheSameForEveryMinimumAngle)
{
    // a 3,000 km hop needs about 4.5 degrees: an antenna limited to 15 changes its own field strength,
    // not the path's MUF
    double muf[2][25] = {};
    int field[2] = {};
    const char *angles[] = {"3", "15"};
    for (int i = 0; i < 2; ++i) {
        FreePropEngine();
        for (int n = 2; n <= 12; ++n)
            Setting(QStringLiteral("Elevation%1").arg(n), QString::fromLatin1(angles[i]));
        const TPropResults &r = Meridian(3000, 6, 100).Results(false);
        std::copy(std::begin(r.MUF[1]), std::end(r.MUF[1]), std::begin(muf[i]));
        field[i] = r.FieldStrength[6][12]; // 14 MHz at noon
    }
    for (int h = 1; h <= 24; ++h)
        EXPECT_DOUBLE_EQ(muf[0][h], muf[1][h]) << h;
    EXPECT_NE(field[0], field[1]);
}

TEST_F(ShortPathTest, ELayerGovernsShortSummerPathsByDay)
{
    TtnkProp &e = Meridian(1000, 6, 100);
    const TPropResults &r = e.Results(false);
    // 15E: local noon near 11 UTC, midnight near 23 UTC
    EXPECT_GT(e.ELayerMUF(11), 0);
    EXPECT_DOUBLE_EQ(r.MUF[1][11], e.ELayerMUF(11));
    EXPECT_EQ(e.ELayerMUF(23), 0);
    EXPECT_GT(r.MUF[1][23], 0);
    // by night the F layer alone carries the path, and lower than the E layer by day
    EXPECT_LT(r.MUF[1][23], r.MUF[1][11]);
}

TEST_F(ShortPathTest, NoStepAt4000Km)
{
    for (int month : {3, 6, 12}) {
        SCOPED_TRACE(month);
        Meridian(3990, month, 100);
        const double below = DayMeanMUF();
        EXPECT_GT(Engine().ELayerMUF(11), 0);
        Meridian(4010, month, 100);
        const double above = DayMeanMUF();
        EXPECT_EQ(Engine().ELayerMUF(11), 0);
        EXPECT_NEAR(above, below, 0.05 * below);
    }
}

} // namespace
} // namespace tnk::test
