// Downloads, login and uploads against a loopback HTTPS server with fixture pages, whose certificate
// only this test trusts.
#include "lotw_fixture.h"
#include "lotw_service_fixture.h"

#include "core/base/settings_file.h"
#include "platform/files/whole_file.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// A test calls Start, sets service->answer, begins a web step on the helper and then runs the
// event loop with WaitUntil. Until Start has run, service is null, and the tests use it without a
// check.
class LotwWeb : public LotwTest {
protected:
    void TearDown() override
    {
        // The helper goes before the server it talks to, and both go before the base class takes
        // down its own set-up.
        FreeLOTWHelper();
        service.reset();
        LotwTest::TearDown();
    }
    // Starts the server, points the LOTW host setting at it and stores the login. A second call
    // replaces the server, so the setting is written again with the new server's port. The
    // certificate name selects whether the program trusts it: "server" is trusted here, "other" is
    // not.
    void Start(const QString &certificate = "server")
    {
        service = std::make_unique<LoopbackService>(certificate);
        SettingsIni().WriteString("LOTW", "Host", QStringLiteral("localhost:%1").arg(service->Port()));
        Helper().SaveWebLogin("DL1ABC", password);
    }
    // Network steps finish through events, so a test has to keep the event loop running while it
    // waits, here for 20 seconds at most. The condition is asked once more at the end, so one that
    // comes true in the last round still counts.
    bool WaitUntil(const std::function<bool()> &done)
    {
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return done();
    }
    // An export work file with its signed file, in state SIGNED.
    QString SignedFile(const QString &key)
    {
        // The work file holds a single record, matching its Recordcount=1, and CALL:4 is the
        // length of "DL1A". The state is set last, when both files are there for an upload to
        // read.
        QFile adi(Helper().PathOf(key) + ".adi"), tq8(Helper().PathOf(key) + ".tq8");
        adi.open(QIODevice::WriteOnly);
        adi.write("LOTWSTATION=HOME QTH 2\r\n\r\n<EOH>\r\n<CALL:4>DL1A<EOR>\r\nRecordcount=1\r\n");
        tq8.open(QIODevice::WriteOnly);
        tq8.write("signed bytes");
        Helper().SetState("ExportFiles", key, "SIGNED");
        return key;
    }
    // Looks for the start of the password both as typed, "p&w", and percent-encoded, "p%26w",
    // since a logged URL would show the second form.
    void ExpectNoSecretInMessages()
    {
        const QString all = Helper().Messages.join('\n');
        EXPECT_FALSE(all.contains("p&w") || all.contains("p%26w")) << all.toStdString();
    }

    // The characters are chosen to break a query that is not encoded: "password=p&w=1 x" would be
    // read as the password "p" and a second item "w" with the value "1 x".
    const QString password = "p&w=1 x";
    std::unique_ptr<LoopbackService> service;
    TrustedTestServer trusted;
};

TEST_F(LotwWeb, ReportsWithRecordsAreSavedAndEmptyOnesNot)
{
    Start();
    // The QSO report gets two records and the QSL report none, so one download shows both
    // outcomes.
    service->answer = [](const HttpRequest &r) {
        return ReportPage(r.Target.contains("qso_qsl=no") ? 2 : 0);
    };
    TLOTWHelper &h = Helper();
    // The two spaces between date and time are deliberate: the request further down must carry the
    // stored text unchanged.
    h.WriteQSLSince("2024-01-01  00:00:00");
    ASSERT_TRUE(h.DownloadReports());
    ASSERT_TRUE(WaitUntil([&] { return h.WebStateNow == TLOTWHelper::WebFinished; }));
    ASSERT_EQ(service->requests.size(), 2);
    const QUrlQuery first(QUrl(QString::fromLatin1(service->requests[0].Target)));
    EXPECT_EQ(first.queryItemValue("login", QUrl::FullyDecoded), "DL1ABC");
    EXPECT_EQ(first.queryItemValue("password", QUrl::FullyDecoded), password);
    const QUrlQuery second(QUrl(QString::fromLatin1(service->requests[1].Target)));
    EXPECT_EQ(second.queryItemValue("qso_qslsince", QUrl::FullyDecoded), "2024-01-01  00:00:00");
    const QString key = "LOTWQSOs_" + QDate::currentDate().toString("yyyyMMdd");
    EXPECT_EQ(h.StateOf("ImportFiles", key), "DOWNLOADED");
    EXPECT_TRUE(WorkFile(key).contains("<APP_LoTW_NUMREC:1>2"));
    EXPECT_EQ(h.ReadQSORXSince(), "2024-04-01 12:00:00");
    EXPECT_EQ(h.ReportRecords, 0);
    EXPECT_FALSE(QFile::exists(h.PathOf("LOTWQSLs_" + QDate::currentDate().toString("yyyyMMdd")) + ".adi"));
    ExpectNoSecretInMessages();
    EXPECT_FALSE(h.WebBusy);
}

TEST_F(LotwWeb, AReportThatCannotBeSavedLeavesTheSinceDate)
{
    Start();
    service->answer = [](const HttpRequest &) { return ReportPage(2); };
    TLOTWHelper &h = Helper();
    // With the QSL report off, each download makes a single request, which is why two downloads
    // give two requests below.
    h.GetQSLs = false;
    h.WriteQSORXSince("2024-01-01 00:00:00");
    {
        // the disk runs full wherever the bytes reach it
        const tnk::files::InjectedWriteFailure full(tnk::files::WriteStep::Write, ENOSPC, ".adi");
        const tnk::files::InjectedWriteFailure fullAtEnd(tnk::files::WriteStep::Flush, ENOSPC, ".adi");
        ASSERT_TRUE(h.DownloadReports());
        // The wait belongs inside the block: the injected failures end with their objects, and a
        // save made while events run must still meet them.
        ASSERT_TRUE(WaitUntil([&] { return h.WebStateNow == TLOTWHelper::WebFinished; }));
    }
    EXPECT_EQ(h.ReadQSORXSince(), "2024-01-01 00:00:00");
    EXPECT_TRUE(h.KeysInState("ImportFiles", "DOWNLOADED").isEmpty());
    EXPECT_TRUE(h.Messages.join('\n').contains("The report could not be saved"))
        << h.Messages.join('\n').toStdString();

    // with room again the same report is asked for from the same date, and then the date moves on
    ASSERT_TRUE(h.DownloadReports());
    // WebStateNow stood at WebFinished from the first download before this one began, so WebBusy
    // is asked as well.
    ASSERT_TRUE(WaitUntil([&] { return h.WebStateNow == TLOTWHelper::WebFinished && !h.WebBusy; }));
    ASSERT_EQ(service->requests.size(), 2);
    const QUrlQuery again(QUrl(QString::fromLatin1(service->requests[1].Target)));
    EXPECT_EQ(again.queryItemValue("qso_qsorxsince", QUrl::FullyDecoded), "2024-01-01 00:00:00");
    EXPECT_EQ(h.ReadQSORXSince(), "2024-04-01 12:00:00");
    EXPECT_EQ(h.KeysInState("ImportFiles", "DOWNLOADED").size(), 1);
}

TEST_F(LotwWeb, UploadLogsInOnTheLoginCookieAndMarksTheFile)
{
    Start();
    // The login is answered with the cookie named login, and any other request with the page that
    // says the file is queued.
    service->answer = [](const HttpRequest &r) {
        if (r.Target.startsWith("/lotwuser/default"))
            return Page("<html>welcome</html>", "Set-Cookie: login=abc123; Path=/\r\n");
        return Page("<html><body><p>Your file has been queued for processing.</p></body></html>");
    };
    const QString one = SignedFile("ONE_20240101"), two = SignedFile("TWO_20240101");
    TLOTWHelper &h = Helper();
    QList<int> notes;
    QObject::connect(&h, &TLOTWHelper::Notify, [&](int code) { notes << code; });
    ASSERT_TRUE(h.UploadNextFile());
    ASSERT_TRUE(WaitUntil([&] { return h.WebStateNow == TLOTWHelper::WebFinished; }));
    EXPECT_EQ(h.StateOf("ExportFiles", one), "UPLOADED");
    EXPECT_EQ(h.StateOf("ExportFiles", two), "UPLOADED");
    ASSERT_EQ(service->requests.size(), 3); // one login, two uploads
    const QUrlQuery login(QString::fromLatin1(service->requests[0].Body));
    EXPECT_EQ(login.queryItemValue("password", QUrl::FullyDecoded), password);
    // Request 0 was the login. Both uploads must send its cookie back and carry the signed file's
    // bytes in the form field upfile.
    for (int i : {1, 2}) {
        EXPECT_EQ(service->requests[i].Target, "/lotwuser/upload");
        EXPECT_TRUE(service->requests[i].Headers.contains("login=abc123"));
        EXPECT_TRUE(service->requests[i].Body.contains("name=\"upfile\""));
        EXPECT_TRUE(service->requests[i].Body.contains("signed bytes"));
    }
    EXPECT_EQ(notes.last(), 11);
    ExpectNoSecretInMessages();
}

TEST_F(LotwWeb, NoLoginCookieOrAnUntrustedServerUploadsNothing)
{
    Start();
    service->answer = [](const HttpRequest &) {
        return Page("<html>hello</html>", "Set-Cookie: session=1; Path=/\r\n");
    };
    const QString key = SignedFile("ONE_20240101");
    TLOTWHelper &h = Helper();
    QList<int> notes;
    QObject::connect(&h, &TLOTWHelper::Notify, [&](int code) { notes << code; });
    h.UploadNextFile();
    ASSERT_TRUE(WaitUntil([&] { return notes.contains(5); }));
    // The one request is the login itself. Its answer set a cookie, but not the one named login,
    // so no upload followed.
    EXPECT_EQ(service->requests.size(), 1);
    EXPECT_EQ(h.StateOf("ExportFiles", key), "SIGNED");
    EXPECT_FALSE(h.LoggedIn);
    EXPECT_FALSE(h.WebBusy);
    ASSERT_FALSE(boxTexts().isEmpty());
    EXPECT_TRUE(boxTexts().last().startsWith("The Password you entered is wrong!"));

    // A server this program does not trust never sees a request.
    FreeLOTWHelper();
    // The old helper is freed first, so the next Helper() call works with the new server, and the
    // reference h must not be used from here on.
    Start("other");
    // This answer would pass for a good login and a good upload, so a connection made despite the
    // certificate would show in the checks below.
    service->answer = [](const HttpRequest &) {
        return Page("queued for processing", "Set-Cookie: login=1\r\n");
    };
    TLOTWHelper &again = Helper();
    // The code 5 left from the first half would otherwise end the next wait at once.
    notes.clear();
    QObject::connect(&again, &TLOTWHelper::Notify, [&](int code) { notes << code; });
    again.UploadNextFile();
    ASSERT_TRUE(WaitUntil([&] { return notes.contains(5); }));
    EXPECT_TRUE(service->requests.isEmpty());
    EXPECT_EQ(again.StateOf("ExportFiles", key), "SIGNED");
    ExpectNoSecretInMessages();
}

TEST_F(LotwWeb, ASecondWebStepWhileOneRunsIsRefused)
{
    Start();
    service->answer = [](const HttpRequest &) { return ReportPage(0); };
    TLOTWHelper &h = Helper();
    h.GetQSLs = false;
    // No events are run between this call and the second step, so the first is still under way
    // when the second is asked for.
    h.DownloadReports();
    ASSERT_TRUE(h.WebBusy);
    QList<int> notes;
    // Connected only after the first step began, so the list holds just what the refused call
    // reports.
    QObject::connect(&h, &TLOTWHelper::Notify, [&](int code) { notes << code; });
    h.DownloadQSLReport();
    EXPECT_EQ(notes, QList<int>{6});
    EXPECT_TRUE(h.Messages.join('\n').contains("busy"));
    ASSERT_TRUE(WaitUntil([&] { return h.WebStateNow == TLOTWHelper::WebFinished; }));
    // Still one request after the first step has finished: the refused step was dropped, not
    // queued for later.
    EXPECT_EQ(service->requests.size(), 1);
}

} // namespace
