/*
 * Builds the surroundings the chart tests run in and takes them down again. SetUpTestSuite opens
 * the country database once; SetUp then resets the settings, log and map state for each test,
 * points the bulletin host setting at the loopback server and registers the propagation services
 * while offline. The server lives on the test's own thread, so it answers only while WaitUntil or
 * another event loop runs.
 */
#include "prop_chart_fixture.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/outside/internet_status.h"
#include "core/seams/map_seam.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "map/ui/sunspot_update.h"
#include "map/ui/propagation_services.h"
#include "platform/jet/jet_types.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>

namespace tnk::test {

TBulletinServer::TBulletinServer()
{
    // No port is given, so the system picks a free one; host() reads it back for the settings.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                ++requests;
                if (silent)
                    return;
                // The body is read at the moment of answering, so a test can change it between two
                // fetches.
                socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString TBulletinServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
}

bool WaitUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // The condition is tested before the clock, so one that already holds returns true without
        // any event being processed.
        if (t.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

namespace {

TempHome *&suiteHome()
{
    static TempHome *folder = nullptr;
    return folder;
}

} // namespace

void PropChartTest::SetUpTestSuite()
{
    // one country database for the suite; each test has its own settings file
    suiteHome() = new TempHome;
    ResetSettingsIni();
    const QString copy = suiteHome()->file(QStringLiteral("VORAVI.VOZ"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TNK_COUNTRY_DB), copy));
    CtryLanguageID() = 2;
    ASSERT_TRUE(GetCtryDBForm().OpenCTRYDB(SettingsIni(), copy, false));
}

void PropChartTest::TearDownTestSuite()
{
    DestroyCtryInfo();
    DestroyCtryDBForm();
    ResetSettingsIni();
    delete suiteHome();
    suiteHome() = nullptr;
}

void PropChartTest::SetUp()
{
    home = std::make_unique<TempHome>();
    ResetSettingsIni();
    ResetLogDBState();
    ResetProgramValues();
    ResetMapSeam();
    LogDBState().MyLatitude = 50.10;
    LogDBState().MyLongitude = 8.70;
    SettingsIni().WriteString(QStringLiteral("Internet"), QStringLiteral("WWVHost"), web.host());
    web.body = "Solar-terrestrial indices for 10 January follow.\nSolar flux 150 and estimated planetary "
               "A-index 5.\n";
    SetOnline(false);
    RegisterPropagationServices();
}

void PropChartTest::TearDown()
{
    // The chart goes first, then the running fetches finish, and only then is the engine they were
    // started for freed. A test that deletes the chart itself must set the pointer to null, or it
    // would be deleted twice.
    if (chart)
        delete chart;
    WaitUntil([] { return SSNFetchesRunning() == 0; });
    FreePropEngine();
    SetPropChangedNotice({});
    ResetMapSeam();
    SetInternetProbe({});
    InternetStatus().State = 0;
    InternetStatus().Previous = 0;
    ResetSettingsIni();
    home.reset();
}

void PropChartTest::SetOnline(bool online)
{
    SetInternetProbe([online] { return online; });
    // 1 stands for online and 2 for offline; TearDown puts back 0.
    const int want = online ? 1 : 2;
    StartInternetStatusCheck();
    // Waiting for the running checks to reach zero as well keeps a late one from changing the
    // state afterwards.
    ASSERT_TRUE(
        WaitUntil([want] { return InternetStatus().State == want && InternetStatusChecksRunning() == 0; }));
}

TPPChartForm *PropChartTest::OpenChart()
{
    chart = new TPPChartForm(QStringLiteral("Default"));
    chart->resize(900, 520);
    chart->show();
    return chart;
}

void PropChartTest::PredictTo(double latitude, double longitude, QDate date)
{
    GetPropEngine(SettingsIni(), LogDBState(), ProgramValues())
        .SetPartnerStation(QStringLiteral("PARTNER"), 99, tnk::jet::toJetDate(QDateTime(date, QTime(0, 0))),
                           latitude, longitude);
}

} // namespace tnk::test
