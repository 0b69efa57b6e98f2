#include "spot_window_fixture.h"

#include "cluster/packet_controller.h"
#include "cluster/spot_list.h"
#include "cluster/ui/cluster_services.h"
#include "cluster/ui/dx_spot_window.h"
#include "cluster/ui/packet_window.h"
#include "cluster/ui/schedule_window.h"
#include "cluster/ui/spot_actions.h"
#include "cluster/web_spots.h"
#include "core/outside/internet_status.h"
#include "core/seams/map_seam.h"
#include "core/seams/not_available.h"
#include "core/seams/stats_seam.h"
#include "core/widgets/form_registry.h"
#include "country/band_list.h"
#include "country/mode_list.h"

#include <QCoreApplication>
#include <QTableView>

namespace tnk::test {

void SpotWindowTest::SetUp()
{
    DataModuleTest::SetUp();
    OpenFixtureLog();
    FreeBandList();
    FreeModeList();
    FreePKList();
    FormRegistry().Clear();
    ResetSeams();
    SetInternetProbe([] { return false; });
    InternetStatus().State = 0;
    RegisterClusterServices();
    // after the registration, which installs the real statistic check and own call
    SetOwnCallSource([] { return QStringLiteral("DL1ABC"); });
    SetSpotCheckFactory([data = check] { return std::make_unique<TFakeSpotCheck>(data); });
    onModal = [this](QDialog &dialog) {
        if (m_answers.empty())
            return int(QDialog::Rejected);
        auto answer = m_answers.front();
        m_answers.erase(m_answers.begin());
        return answer(dialog);
    };

    TDXSpotLinks &l = DXSpotLinks();
    l.TransceiverConnected = [this] { return transceiverConnected; };
    l.GetQRG = [this] { return qrg; };
    l.GetModeText = [this] { return mode; };
    l.TuneToSpot = [this](qint32 hz, const QString &call, const QString &comment) {
        station.push_back({QStringLiteral("tune"), QString::number(hz), call + QLatin1Char('|') + comment});
    };
    l.SetModeAndQRG = [this](qint32 hz, const QString &m) {
        station.push_back({QStringLiteral("restore"), QString::number(hz), m});
    };
    l.RotorConfigured = [this] { return rotorConfigured; };
    l.GetAzimuth = [this] { return azimuth; };
    l.TurnTo = [this](const QString &az, bool longPath) {
        station.push_back(
            {QStringLiteral("turn"), az, longPath ? QStringLiteral("LP") : QStringLiteral("SP")});
    };
    l.CountryPosition = [this](const QString &, double &latitude, double &longitude) {
        latitude = countryLatitude;
        longitude = countryLongitude;
        return true;
    };
    l.OwnPosition = [this](double &latitude, double &longitude) {
        latitude = ownLatitude;
        longitude = ownLongitude;
    };
    l.NewQSOFromSpot = [this](const QString &call, const QString &kHz) {
        station.push_back({QStringLiteral("qso"), call, kHz});
    };
    l.DisplayedStatisticIDs = [this] {
        QStringList ids;
        for (const auto &s : stats)
            ids << QString::number(s.first);
        return ids.join(QLatin1Char(','));
    };
    l.PrepareStatistics = [this](const QString &ids, const QString &) {
        std::vector<TSpotStatColumn> columns;
        for (const QString &id : ids.split(QLatin1Char(','), Qt::SkipEmptyParts))
            for (const auto &s : stats)
                if (s.first == id.toInt())
                    columns.push_back({s.first, s.second});
        return columns;
    };

    TMapSeam &m = MapSeam();
    m.MapWindowExists = [this] { return mapOpen; };
    m.OpenMapWindow = [this](const QString &) { map.push_back({QStringLiteral("open"), QString()}); };
    m.AddDXSpot = [this](const QString &spotter, const QString &dx, bool force, const QString &,
                         const QString &kHz) {
        map.push_back(
            {QStringLiteral("add"), spotter + QLatin1Char('>') + dx + QLatin1Char('@') + kHz, force});
        return mapPlaces(dx);
    };
    m.SetStatusText = [this](const QString &text) { map.push_back({QStringLiteral("status"), text}); };
    m.ClearDXSpots = [this] { map.push_back({QStringLiteral("clear"), QString()}); };
    m.NrOfDXStations = [this] { return mapStations; };
    StatsSeam().CheckSpot = [this](const QString &call, qint32, qint32) { quickSpots.push_back(call); };
}

void SpotWindowTest::TearDown()
{
    for (const QPointer<QWidget> &w : opened)
        delete w.data();
    delete LastDXSpotWindow();
    delete PacketWindow();
    delete ScheduleWindow();
    Settle();
    FreeInternetDXSpot();
    FreeCurrentPacketController();
    FreePKList();
    SetSpotCheckFactory({});
    SetOwnCallSource({});
    SetOwnStationKeySource({});
    SetInternetProbe({});
    InternetStatus().State = 0;
    ResetDXSpotLinks();
    ResetSeams();
    FormRegistry().Clear();
    FreeBandList();
    FreeModeList();
    DataModuleTest::TearDown();
}

void SpotWindowTest::AddSpot(const QString &text)
{
    TPKList *list = GetPKList(SettingsIni());
    ASSERT_NE(list, nullptr);
    list->AddLine(std::make_unique<TPkLine>(0, text));
    Settle();
}

void SpotWindowTest::AddSpot(const QString &call, const QString &kHz, const std::vector<int> &statuses)
{
    std::vector<TSpotStatus> list;
    for (size_t i = 0; i < statuses.size() && i < stats.size(); ++i)
        list.push_back({stats[i].first, std::uint8_t(statuses[i])});
    check->statuses[call] = list;
    AddSpot(QStringLiteral("N0CALL: %1 %2 CQ DX 1234Z").arg(kHz, call));
}

QStringList SpotWindowTest::Calls(TDXDEForm *window)
{
    QStringList calls;
    for (int row = 0; row < window->Model()->rowCount(); ++row)
        calls << window->Model()->CellText(row, 2);
    return calls;
}

void SpotWindowTest::Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void SpotWindowTest::AnswerDialogs(std::vector<std::function<int(QDialog &)>> answers)
{
    m_answers = std::move(answers);
}

TDXDEForm *SpotWindowTest::Open(const QString &configName)
{
    TDXDEForm *window = OpenDXSpotWindow(configName);
    EXPECT_NE(window, nullptr) << configName.toStdString();
    opened.push_back(window);
    Settle();
    return window;
}

} // namespace tnk::test
