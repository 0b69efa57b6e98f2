#include "cluster/ui/spot_actions.h"

#include "cluster/logging.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "country/country_info.h"
#include "country/locator.h"
#include "qso/ui/qso_edit.h"
#include "station/rotor_control.h"
#include "station/trans_control.h"
#include "stats/in_memory_statistics.h"
#include "stats/report_list.h"
#include "stats/stat_sql.h"

#include <QDate>

#include <cmath>
#include <limits>

namespace {

TDXSpotLinks programLinks()
{
    TDXSpotLinks l;
    l.TransceiverConnected = [] { return GetTransControl(SettingsIni(), ProgramValues())->IsConnected(); };
    l.GetQRG = [] { return GetTransControl(SettingsIni(), ProgramValues())->GetQRG(); };
    l.GetModeText = [] { return GetTransControl(SettingsIni(), ProgramValues())->GetModeText(); };
    l.TuneToSpot = [](qint32 hz, const QString &call, const QString &comment) {
        GetTransControl(SettingsIni(), ProgramValues())->TuneToSpot(hz, call, comment);
    };
    l.SetModeAndQRG = [](qint32 hz, const QString &mode) {
        GetTransControl(SettingsIni(), ProgramValues())->SetModeAndQRG(hz, mode);
    };
    l.RotorConfigured = [] {
        return !SettingsIni()
                    .ReadString(QStringLiteral("Rotor"), QStringLiteral("Rotor_Type"))
                    .trimmed()
                    .isEmpty();
    };
    l.GetAzimuth = [] { return GetRotorControl(SettingsIni())->GetAzimuth(); };
    l.TurnTo = [](const QString &azimuth, bool longPath) {
        GetRotorControl(SettingsIni())->TurnTo(azimuth, longPath);
    };
    l.CountryPosition = [](const QString &call, double &latitude, double &longitude) {
        try {
            TTKCtryInfo &info = GetCtryInfo();
            if (info.SetCall(call, QDate::currentDate()) <= 0)
                return false;
            latitude = info.GetLatitude();
            longitude = info.GetLongitude();
            return true;
        } catch (const std::exception &e) {
            qCWarning(lcCluster) << "no country position of" << call << e.what();
            return false;
        }
    };
    l.OwnPosition = [](double &latitude, double &longitude) {
        latitude = LogDBState().MyLatitude;
        longitude = LogDBState().MyLongitude;
    };
    l.NewQSOFromSpot = [](const QString &call, const QString &frequency) { NewQSOFromSpot(call, frequency); };
    l.DisplayedStatisticIDs = [] {
        try {
            return DisplayedStatisticIDs(MainConnection());
        } catch (const std::exception &e) {
            qCWarning(lcCluster) << "no displayed statistics:" << e.what();
            return QString();
        }
    };
    l.PrepareStatistics = [](const QString &statIds, const QString &qthIds) {
        std::vector<TSpotStatColumn> columns;
        try {
            TinMemoryStatisticController &controller = GetInMemoryStatisticController();
            controller.Prepare(MainConnection(), statIds, qthIds, ProgramValues().MainWindowHandle);
            int position = 0;
            while (TStatReportList *report = controller.NextReportInList(position, statIds))
                columns.push_back({report->StatID, report->StatName});
        } catch (const std::exception &e) {
            // the window then shows the spots without status columns
            qCWarning(lcCluster) << "statistics of the spot window not prepared:" << e.what();
        }
        return columns;
    };
    return l;
}

} // namespace

TDXSpotLinks &DXSpotLinks()
{
    static TDXSpotLinks links = programLinks();
    return links;
}

void ResetDXSpotLinks()
{
    DXSpotLinks() = programLinks();
}

qint32 SpotFrequencyHz(const QString &frequencyKHz)
{
    bool ok = false;
    const double kHz = frequencyKHz.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(kHz))
        return 0;
    // the text's decimals are exact, their binary form may lie a hair below: 14074.3 stays 14074300
    const double hz = std::floor(kHz * 1000.0 + 1e-6);
    if (hz <= 0 || hz > double(std::numeric_limits<qint32>::max()))
        return 0;
    return qint32(hz);
}

void TSpotActions::Tune(const QString &frequencyKHz, const QString &call, const QString &comment)
{
    TDXSpotLinks &l = DXSpotLinks();
    if (!l.TransceiverConnected())
        return;
    SavedQRG = l.GetQRG();
    SavedMode = l.GetModeText().left(15);
    const qint32 hz = SpotFrequencyHz(frequencyKHz);
    if (hz > 0)
        l.TuneToSpot(hz, call, comment);
}

void TSpotActions::Restore()
{
    TDXSpotLinks &l = DXSpotLinks();
    if (SavedQRG != 0 && l.TransceiverConnected()) {
        l.SetModeAndQRG(SavedQRG, SavedMode);
        SavedQRG = 0;
    }
    if (!SavedAzimuth.isEmpty() && l.RotorConfigured()) {
        l.TurnTo(SavedAzimuth, false);
        SavedAzimuth.clear();
    }
}

void TSpotActions::TurnTo(const QString &call, bool longPath)
{
    TDXSpotLinks &l = DXSpotLinks();
    double latitude = 0, longitude = 0;
    if (call.trimmed().isEmpty() || !l.CountryPosition(call, latitude, longitude))
        return;
    double ownLatitude = 0, ownLongitude = 0;
    l.OwnPosition(ownLatitude, ownLongitude);
    if ((latitude == 0 && longitude == 0) || (ownLatitude == 0 && ownLongitude == 0))
        return;
    int distance = 0;
    double bearing = 0;
    DistanceAndBearing(distance, bearing, longitude, latitude, ownLongitude, ownLatitude);
    if (!l.RotorConfigured() || bearing == 0)
        return;
    SavedAzimuth = l.GetAzimuth().left(10);
    // 179.99999 is due south, not 179
    l.TurnTo(QString::number(qRound(bearing) % 360), longPath);
}
