/*
 * Builds and clears the process-wide state an ADIF import works on, and makes the ADIF text for
 * it. SetUp points the conversion service and the QSL actions at the main connection and the log
 * state, then opens the log and country databases and frees the band, mode and country lists.
 * Import copies the current station ids into a new reader, so a test can change LogDBState()
 * before calling it.
 */
#include "convert_fixture.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "country/band_list.h"
#include "country/country_db.h"
#include "country/country_fixture.h"
#include "country/country_info.h"
#include "country/mode_list.h"
#include "qsl/qsl_action.h"

void ConvertTest::SetUp()
{
    DataModuleTest::SetUp();
    ResetLogDBState();
    FreeConvUtil();
    ConvUtilTarget().Log = []() -> TZDQ_ADOConnection & { return MainConnection(); };
    ConvUtilTarget().State = []() -> TLogDBState & { return LogDBState(); };
    ResetQSLAction();
    SetQSLActionSource([] { return TQSLActionState{SettingsIni(), MainConnection(), ProgramValues()}; });
    OpenFixtureLog();
    const QString country = home->file(QStringLiteral("CTRY.MDB"));
    ASSERT_TRUE(tnk::test::OpenCountryFixture(country));
    FreeBandList();
    FreeModeList();
    DestroyCtryInfo();
    LogDBState().CurrentMyQTHID = 1;
    LogDBState().CurrentMyWCondID = 2;
    LogDBState().CurrentMyEventID = 3;
    // Notes the page and answers true in place of a user. The lambda holds this fixture, so
    // TearDown has to clear it.
    FieldAssignmentHook() = [this](TConvData &, int page) {
        asked.push_back(page);
        return true;
    };
}

void ConvertTest::TearDown()
{
    FieldAssignmentHook() = nullptr;
    ResetQSLAction();
    FreeConvUtil();
    DestroyCtryInfo();
    FreeBandList();
    FreeModeList();
    DestroyCtryDBForm();
    ResetLogDBState();
    DataModuleTest::TearDown();
}

void ConvertTest::Import(const QByteArray &adif)
{
    TConvADIF reader;
    reader.OwnQTHID = LogDBState().CurrentMyQTHID;
    reader.OwnCondID = LogDBState().CurrentMyWCondID;
    reader.OwnEventID = LogDBState().CurrentMyEventID;
    reader.ConvertBytes(adif);
}

QByteArray AdifField(const QString &name, const QString &value)
{
    // The length counts UTF-16 units before the conversion to UTF-8: "Köln" gets 4 although it
    // takes five bytes.
    return QStringLiteral("<%1:%2>%3").arg(name).arg(value.size()).arg(value).toUtf8();
}

QByteArray AdifRecord(const QString &call, const QString &date, const QString &time, const QString &band,
                      const QString &mode, const QByteArray &extra)
{
    return AdifField("CALL", call) + AdifField("QSO_DATE", date) + AdifField("TIME_ON", time) +
           AdifField("BAND", band) + AdifField("MODE", mode) + extra + "<EOR>\r\n";
}
