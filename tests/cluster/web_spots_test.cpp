/*
 * Tests the readers of DX spots and solar flux against a small HTTP server inside the test
 * process. The fixture writes that server's address into the settings; a test then sets the page
 * or the server's behaviour, starts or calls a reader, and checks the spot list, the notices or
 * the returned value. Spots are fetched in the background, so a test waits until Fetching is false
 * before it looks at them or polls again. The reader and the connection state are reached through
 * global functions, which is why TearDown resets them.
 */
#include "cluster_fixture.h"

#include "cluster/web_spots.h"
#include "core/db/data_module.h"
#include "core/outside/internet_status.h"

#include <QTcpServer>
#include <QTcpSocket>

using namespace tnk::test;

namespace {

// A web server on 127.0.0.1 that answers every request with the page the test set.
class TFakeWebServer {
public:
    TFakeWebServer()
    {
        // Port 0 lets the system pick a free port, which host() reads back for the settings.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray request = s->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    ++requests;
                    // The request line is "GET <path> HTTP/1.1", so the word after the first blank
                    // is the path.
                    lastPath = request.split(' ').value(1);
                    // The request is already counted here, so a test can see that it arrived
                    // although no answer will follow.
                    if (mute)
                        return;
                    QByteArray answer =
                        "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Server Error") +
                        "\r\nContent-Type: " + contentType +
                        "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) +
                        "\r\n\r\n" + body;
                    s->write(answer);
                    // Pending bytes are still sent before the socket closes, so the answer is not
                    // cut off.
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }
    void setPage(const QStringList &newestFirst)
    {
        body = "<html><body><pre>" + newestFirst.join(QStringLiteral("\n")).toLatin1() +
               "</pre><p>DX-Summit: the end</p></body></html>";
    }

    QTcpServer server;
    QByteArray body;
    QByteArray contentType = "text/html";
    int status = 200;
    bool mute = false;
    int requests = 0;
    QByteArray lastPath;
};

// Builds one row of the page. The minute is padded to two digits: 3 gives "1203Z", so a higher
// minute is a later spot.
QString pageLine(const QString &call, int minute)
{
    return QStringLiteral("N0CALL  14025.0  %1  CQ  12%2Z 12 Dec 2008")
        .arg(call)
        .arg(minute, 2, 10, QLatin1Char('0'));
}

class WebSpotsTest : public ClusterTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, and the hosts must be set before a test starts a reader.
        ClusterTest::SetUp();
        WriteSetting(QStringLiteral("DXSpotHost"), web.host(), QStringLiteral("Internet"));
        WriteSetting(QStringLiteral("WWVHost"), web.host(), QStringLiteral("Internet"));
        InternetStatus().State = 1;
    }
    void TearDown() override
    {
        // The reader goes first, while the base fixture is still set up; the server, a member,
        // outlives all of TearDown.
        FreeInternetDXSpot();
        InternetStatus().State = 0;
        SetInternetProbe({});
        ClusterTest::TearDown();
    }
    TFakeWebServer web;
};

// Only the last word made of digits goes: "2008" is cut, the blank before it stays, and "12" and
// "1234Z" are kept. A line without digits gives an empty string.
TEST_F(WebSpotsTest, PageLineLosesItsLastDigitWord)
{
    EXPECT_EQ(TInternetDXSpot::ShortenPageLine(QStringLiteral("N0CALL 14025.0 XX9XX CQ 1234Z 12 Dec 2008")),
              "N0CALL 14025.0 XX9XX CQ 1234Z 12 Dec ");
    EXPECT_EQ(TInternetDXSpot::ShortenPageLine(QStringLiteral("no digits here")), "");
}

// The page lists the newest spot first, but the list receives the oldest first. Of the rows 3, 2,
// 1 the first poll holds back AA1AA and adds BB2BB, then CC3CC. The second page still shows CC3CC,
// so only the rows above it, DD4DD and EE5EE, are added, making four.
TEST_F(WebSpotsTest, FirstPollDeliversAllButTheOldestLaterPollsOnlyNewLines)
{
    web.setPage({pageLine(QStringLiteral("CC3CC"), 3), pageLine(QStringLiteral("BB2BB"), 2),
                 pageLine(QStringLiteral("AA1AA"), 1)});
    ASSERT_TRUE(StartInternetDXSpots(SettingsIni(), ProgramValues(), true));
    TInternetDXSpot *reader = InternetDXSpot();
    ASSERT_NE(reader, nullptr);
    TPKList *list = GetPKList(SettingsIni());
    ASSERT_TRUE(WaitFor([&] { return !reader->Fetching; }));
    EXPECT_EQ(web.lastPath, "/text/dx25.html?");
    ASSERT_EQ(list->Count(0), 2);
    EXPECT_EQ(list->FindLine(0, 0)->GetDXCall(), "BB2BB");
    EXPECT_EQ(list->FindLine(0, 1)->GetDXCall(), "CC3CC");
    // The stored text ends at the time; the date of the page row is gone.
    EXPECT_EQ(list->FindLine(0, 1)->Text, "N0CALL  14025.0  CC3CC  CQ  1203Z");

    web.setPage({pageLine(QStringLiteral("EE5EE"), 5), pageLine(QStringLiteral("DD4DD"), 4),
                 pageLine(QStringLiteral("CC3CC"), 3), pageLine(QStringLiteral("BB2BB"), 2)});
    reader->Poll();
    ASSERT_TRUE(WaitFor([&] { return !reader->Fetching; }));
    ASSERT_EQ(list->Count(0), 4);
    EXPECT_EQ(list->FindLine(0, 2)->GetDXCall(), "DD4DD");
    EXPECT_EQ(list->FindLine(0, 3)->GetDXCall(), "EE5EE");
    // The reader remembers the newest row in its shortened form, without the year, as
    // ShortenPageLine returns it.
    EXPECT_EQ(reader->LastLine, QStringLiteral("N0CALL  14025.0  EE5EE  CQ  1205Z 12 Dec "));
}

TEST_F(WebSpotsTest, PageWithoutTheLastLineDeliversAllButItsOldestAndHeldSpotsStayOnce)
{
    web.setPage({pageLine(QStringLiteral("CC3CC"), 3), pageLine(QStringLiteral("BB2BB"), 2),
                 pageLine(QStringLiteral("AA1AA"), 1)});
    ASSERT_TRUE(StartInternetDXSpots(SettingsIni(), ProgramValues(), true));
    TInternetDXSpot *reader = InternetDXSpot();
    TPKList *list = GetPKList(SettingsIni());
    ASSERT_TRUE(WaitFor([&] { return !reader->Fetching; }));
    ASSERT_EQ(list->Count(0), 2);
    // Drops the notices of the first poll, so the comparison below sees only those of the second.
    notices.clear();

    // the newest spot delivered (CC3CC) was taken off the page meanwhile
    web.setPage({pageLine(QStringLiteral("EE5EE"), 5), pageLine(QStringLiteral("DD4DD"), 4),
                 pageLine(QStringLiteral("BB2BB"), 2), pageLine(QStringLiteral("AA1AA"), 1)});
    reader->Poll();
    ASSERT_TRUE(WaitFor([&] { return !reader->Fetching; }));
    ASSERT_EQ(list->Count(0), 4);
    EXPECT_EQ(list->FindLine(0, 2)->GetDXCall(), "DD4DD");
    EXPECT_EQ(list->FindLine(0, 3)->GetDXCall(), "EE5EE");
    // The last number of each notice is the new spot's index in the list, 2 for DD4DD and 3 for
    // EE5EE.
    EXPECT_EQ(notices, (std::vector<TNotice>{{0, 0, 2}, {0, 0, 3}})); // BB2BB again took no number
    EXPECT_EQ(reader->LastLine, QStringLiteral("N0CALL  14025.0  EE5EE  CQ  1205Z 12 Dec "));

    // moved on entirely: the page's oldest spot is not delivered
    web.setPage({pageLine(QStringLiteral("HH8HH"), 8), pageLine(QStringLiteral("GG7GG"), 7),
                 pageLine(QStringLiteral("FF6FF"), 6)});
    reader->Poll();
    ASSERT_TRUE(WaitFor([&] { return !reader->Fetching; }));
    // Four held spots plus two: FF6FF, the oldest row of the page, is left out.
    ASSERT_EQ(list->Count(0), 6);
    EXPECT_EQ(list->FindLine(0, 4)->GetDXCall(), "GG7GG");
    EXPECT_EQ(list->FindLine(0, 5)->GetDXCall(), "HH8HH");
}

TEST_F(WebSpotsTest, ServerErrorIsSentToTheWindows)
{
    web.status = 500;
    ASSERT_TRUE(StartInternetDXSpots(SettingsIni(), ProgramValues(), true));
    TInternetDXSpot *reader = InternetDXSpot();
    // A failed fetch clears Fetching too, so this wait ends as it does after a good one.
    ASSERT_TRUE(WaitFor([&] { return !reader->Fetching; }));
    EXPECT_EQ(reader->ErrorCode, 500);
    // Comparing the whole vector also proves that no spot was announced.
    EXPECT_EQ(notices, (std::vector<TNotice>{{1, 5, 0}}));
}

TEST_F(WebSpotsTest, MuteServerDoesNotHoldTheProgram)
{
    web.mute = true;
    // A poll setting of 0 must not become a timer interval of 0; the check below expects 60000.
    WriteSetting(QStringLiteral("InternetPoll"), QStringLiteral("0"));
    ASSERT_TRUE(StartInternetDXSpots(SettingsIni(), ProgramValues(), true)); // returns while the request is still open
    TInternetDXSpot *reader = InternetDXSpot();
    EXPECT_TRUE(reader->Fetching);
    ASSERT_TRUE(WaitFor([&] { return web.requests == 1; }));
    EXPECT_TRUE(CommonTimerPool().Contains(reader->PollTimer()));
    EXPECT_EQ(CommonTimerPool().Interval(reader->PollTimer()), 60000);
    reader->Poll(); // a tick during the open request starts no second one
    // This wait is meant to run out: it gives a second request the full time to show up.
    EXPECT_FALSE(WaitFor([&] { return web.requests > 1; }));

    // a second start pauses or resumes the running reader
    EXPECT_FALSE(StartInternetDXSpots(SettingsIni(), ProgramValues(), false));
    EXPECT_TRUE(reader->Paused);
}

// GetSolarFlux hands back its result directly, so no wait is needed. The same object is asked
// twice: the 0.0 after 152.0 shows that an earlier flux is not returned when the new bulletin has
// none.
TEST_F(WebSpotsTest, SolarFluxFromTheBulletin)
{
    web.contentType = "text/plain";
    web.body = ":Product: Geophysical Alert Message wwv.txt\n"
               ":Issued: 2024 Jan 10 2105 UTC\n"
               "# Prepared by the space weather service\n"
               "#\n"
               "#          Geophysical Alert Message\n"
               "#\n"
               "Solar-terrestrial indices for 10 January follow.\n"
               "Solar flux 152 and estimated planetary A-index 5.\n"
               "The estimated planetary K-index at 2100 UTC on 10 January was 1.\n"
               "\n"
               "No space weather storms were observed for the past 24 hours.\n";
    TInternetWWV wwv(SettingsIni(), ProgramValues());
    EXPECT_EQ(wwv.GetSolarFlux(), 152.0);
    EXPECT_EQ(web.lastPath, "/ftpdir/latest/wwv.txt");
    // "Solar flux" whose number stands on another line is no flux
    web.body = ":Product: Geophysical Alert Message wwv.txt\nSolar flux\nnot given for 10 January.\n";
    EXPECT_EQ(wwv.GetSolarFlux(), 0.0);
}

} // namespace
