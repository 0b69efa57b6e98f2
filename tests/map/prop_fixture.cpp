/*
 * Puts the global settings, log state and program values into a known state around each test, and
 * wraps the engine built on them in short helpers.
 */
#include "prop_fixture.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "platform/jet/jet_types.h"

namespace tnk::test {

void PropTest::SetUp()
{
    home = std::make_unique<TempHome>();
    ResetSettingsIni();
    ResetLogDBState();
    ResetProgramValues();
    SetOwn(kFrankfurt);
}

void PropTest::TearDown()
{
    // Freeing the engine writes its keys to the settings, so it comes before the settings are
    // reset and the folder goes.
    FreePropEngine();
    // A test's notice may capture its local variables, which are gone by now.
    SetPropChangedNotice({});
    ResetSettingsIni();
    ResetLogDBState();
    home.reset();
}

void PropTest::Setting(const QString &key, const QString &value)
{
    SettingsIni().WriteString(QStringLiteral("Propagation"), key, value);
}

QString PropTest::ReadSetting(const QString &key)
{
    return SettingsIni().ReadString(QStringLiteral("Propagation"), key);
}

TtnkProp &PropTest::Engine()
{
    return GetPropEngine(SettingsIni(), LogDBState(), ProgramValues());
}

void PropTest::SetOwn(TPlace place)
{
    LogDBState().MyLatitude = place.Latitude;
    LogDBState().MyLongitude = place.Longitude;
}

void PropTest::PredictTo(TPlace place, QDate date, double ssn)
{
    TtnkProp &e = Engine();
    // Set first, because SetPartnerStation calculates with it.
    e.SunSpotNumber = ssn;
    e.SetPartnerStation(QStringLiteral("PARTNER"), 99, tnk::jet::toJetDate(QDateTime(date, QTime(0, 0))),
                        place.Latitude, place.Longitude);
}

double PropTest::DayMeanMUF(bool longPath)
{
    const TPropResults &r = Engine().Results(longPath);
    double sum = 0;
    for (int h = 1; h <= 24; ++h)
        sum += r.MUF[1][h];
    return sum / 24;
}

} // namespace tnk::test
