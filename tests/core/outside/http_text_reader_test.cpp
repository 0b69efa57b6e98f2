/*
 * Checks the reader that turns web pages into lines of text, against a small web server on the
 * loopback address. A request goes out through the reader, PageServer records it and answers from
 * its pages map, and the reader then fills Lines and calls back, or reports the failure to OnError
 * or in a message box. Client and server share one thread, so the server gets its turn while the
 * reader's call waits in an event loop. The tests on hostile pages and on the parser's limits do
 * without the server and feed in pages from a file or from memory.
 */
#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/outside/http_text_reader.h"
#include "support/test_support.h"

#include "support/test_certificate.h"
#include "support/work_time.h"
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Accepts plain connections, or TLS ones with the test certificate.
class LoopbackServer : public QTcpServer {
public:
    // Looked up for each new connection, so it has to be set before the first client arrives.
    bool tls = false;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (!tls) {
            QTcpServer::incomingConnection(descriptor);
            return;
        }
        // The base class would create a plain socket, so the TLS socket is made here. It then has
        // to be queued by hand with addPendingConnection, or nextPendingConnection would not find
        // it.
        auto *s = new QSslSocket(this);
        s->setSocketDescriptor(descriptor);
        // Certificate and key must be in place before the encryption starts, because the server
        // presents them during the handshake.
        s->setLocalCertificate(QSslCertificate(kTestCertificate));
        s->setPrivateKey(QSslKey(QByteArray(kTestKey), QSsl::Ec));
        // This only begins the handshake, which completes later in the event loop. A client that
        // rejects the certificate breaks off there, before it has sent a request.
        s->startServerEncryption();
        addPendingConnection(s);
    }
};

// A loopback web server: one canned answer per path; it records the requests it saw.
class PageServer : public QObject {
public:
    // The defaults describe a successful HTML answer, so a test can set the body alone. headers
    // must end with a line break, as serve appends Content-Length directly behind it.
    struct Page {
        QByteArray status = "200 OK";
        QByteArray headers = "Content-Type: text/html\r\n";
        QByteArray body;
    };

    explicit PageServer(bool tls = false)
    {
        server.tls = tls;
        // No port is given, so the system picks a free one; url() puts it into the address.
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(server.tls ? "https" : "http")
            .arg(server.serverPort())
            .arg(path);
    }

    QMap<QByteArray, Page> pages;
    // Complete requests, head and body, in the order in which they were answered.
    QList<QByteArray> requests;

private:
    // Gathers the bytes of one socket until the request is whole, because readyRead may bring it
    // in pieces, then records it and sends the page for its path. An unknown path gets a 404.
    void serve(QTcpSocket *s)
    {
        QByteArray &buf = pending[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Stays 0 when there is no Content-Length line, as with a plain GET; the head alone is
        // then the whole request.
        qsizetype length = 0;
        // The header name with its colon is 15 characters long, which is what mid skips; trimmed
        // then removes the blank and the carriage return left by the split.
        for (const QByteArray &line : buf.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // The 4 is the blank line that ends the head: with the head ending at 100 and a body of 10
        // bytes, 114 bytes must have arrived.
        if (buf.size() < end + 4 + length)
            return;
        requests.append(buf);
        // The second word of the request line: "POST /login HTTP/1.1" gives /login.
        const QByteArray path = buf.split(' ').value(1);
        // buf refers to this map entry and is invalid after the removal, so the request and its
        // path are copied out first.
        pending.remove(s);
        const Page page =
            pages.value(path, Page{"404 Not Found", "Content-Type: text/html\r\n", "<p>gone</p>"});
        s->write("HTTP/1.1 " + page.status + "\r\n" + page.headers + "Content-Length: " +
                 QByteArray::number(page.body.size()) + "\r\nConnection: close\r\n\r\n" + page.body);
        // Closes the connection once the written answer has gone out, not at once.
        s->disconnectFromHost();
    }

    LoopbackServer server;
    // Bytes of requests that are not complete yet, one buffer for each socket.
    QMap<QTcpSocket *, QByteArray> pending;
};

// The settings are reset before and after each test, so that proxy values written by one do not
// reach the next. noOperator turns an unexpected message box into a failure; a test that expects
// one puts its own hook on top.
class HttpTextReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSettingsIni(); }
    void TearDown() override { ResetSettingsIni(); }

    tnk::test::TempHome home;
    TDialogHookScope noOperator{[](const TMessageBoxRequest &r) {
        ADD_FAILURE() << "unexpected box: " << r.text.toStdString();
        return TMsgBox::Ok;
    }};
    PageServer server;
    THttpTextReader reader{SettingsIni(), ProgramValues()};
};

} // namespace

TEST_F(HttpTextReaderTest, ErrorStatusIsReportedAndNothingParsed)
{
    int linesReady = 0, done = 0;
    QStringList errors;
    reader.OnLinesReady = [&](THttpTextReader *) { ++linesReady; };
    reader.OnRequestDone = [&](THttpTextReader *) { ++done; };
    reader.OnError = [&](THttpTextReader *r, const QString &message) {
        errors << QString::number(r->LastError) + " " + message;
        return true;
    };
    // Filled beforehand to show that an error answer leaves the earlier lines alone.
    reader.Lines = QStringList{"earlier"};
    reader.Get(server.url("/missing"));
    EXPECT_EQ(reader.LastError, 404);
    EXPECT_EQ(errors, QStringList{"404 Not Found"});
    EXPECT_EQ(reader.Lines, QStringList{"earlier"});
    // OnRequestDone also follows a failed request, whereas OnLinesReady is kept for pages that
    // were read.
    EXPECT_EQ(linesReady, 0);
    EXPECT_EQ(done, 1);

    // unhandled: the error box with the code line
    reader.OnError = nullptr;
    QString shown;
    // Without an OnError handler the reader shows a box itself. This inner hook takes it, as
    // noOperator would fail the test.
    TDialogHookScope hooks([&](const TMessageBoxRequest &r) {
        shown = r.text;
        return TMsgBox::Ok;
    });
    reader.Get(server.url("/missing"));
    EXPECT_EQ(shown, "Error accessing the Internet !\r\nRACBErrorCode 404\r\nError Message: Not Found");
    EXPECT_EQ(done, 2);

    // a refused connection is reported too, and the next good answer clears the error
    reader.OnError = [&](THttpTextReader *, const QString &) { return true; };
    // Nothing is expected to listen on port 1 of this machine, so the connection is refused
    // without touching the network.
    reader.Get(QStringLiteral("http://127.0.0.1:1/"));
    EXPECT_GT(reader.LastError, 0);
    server.pages["/ok"].body = "<p>fine</p>";
    reader.Get(server.url("/ok"));
    EXPECT_EQ(reader.LastError, 0);
    EXPECT_EQ(reader.Lines, QStringList{"fine"});
    EXPECT_EQ(linesReady, 1);
}

TEST_F(HttpTextReaderTest, TableCellsCarryTheirAddress)
{
    // Spans shift the addresses. r0 covers rows 1 and 2 of column 0, so row 2 begins at column 1;
    // wide covers columns 1 and 2, so c3 stands in column 3. The blank cell [2,2] gives no line,
    // but it still counts, which puts the nested table in [2,3].
    server.pages["/t"].body = "<html><head><title>Callbook</title></head><body><p>before</p>"
                              "<table><tr><td>a</td><td>b</td></tr>"
                              "<tr><td rowspan=2>r0</td><td colspan=2>wide</td><td>c3</td></tr>"
                              "<tr><td>QSL via DL1ABC</td><td>   </td>"
                              "<td><table><tr><th>inner</th></tr></table>after inner</td></tr>"
                              "</table><p>outside</p><table><tr><td>second</td></tr></table></body></html>";
    reader.SetTablesEnabled(true);
    reader.Get(server.url("/t"));
    // The first number in T() counts the tables in page order and the last is the nesting depth:
    // the nested table is T(2,1,2), the one after it T(3,2,1). Text behind a nested table goes
    // back to the address of the cell around it.
    const QStringList expected{"before",
                               "T(1,1,1)[0,0]=a",
                               "T(1,1,1)[0,1]=b",
                               "T(1,1,1)[1,0]=r0",
                               "T(1,1,1)[1,1]=wide",
                               "T(1,1,1)[1,3]=c3",
                               "T(1,1,1)[2,1]=QSL via DL1ABC",
                               "T(2,1,2)[0,0]=inner",
                               "T(1,1,1)[2,3]=after inner",
                               "outside",
                               "T(3,2,1)[0,0]=second"};
    EXPECT_EQ(reader.Lines, expected);

    reader.SetTablesEnabled(false);
    reader.Get(server.url("/t"));
    EXPECT_EQ(reader.Lines.value(6), "QSL via DL1ABC");
}

// A page is outside input: spans as large as HTML allows must not make the cell bookkeeping explode.
TEST(HtmlTextLines, HugeSpansStayCheap)
{
    // Even with the column span cut to 1000, the 2000 cells cover 2,000,000 columns, and the row
    // span carries them into the rows below. Marking each covered position one by one would not be
    // affordable.
    QByteArray page = "<table><tr>";
    for (int i = 0; i < 2000; ++i)
        page += "<td rowspan=99999 colspan=5000>s</td>";
    page += "</tr>";
    for (int i = 0; i < 3000; ++i)
        page += "<tr><td>y</td></tr>";
    page += "</table>";
    const QStringList lines = HtmlTextLines(page, "text/html", true);
    // 2000 cells in the first row and 3000 rows with one cell each make 5000 lines.
    ASSERT_EQ(lines.size(), 5000);
    EXPECT_EQ(lines[0], "T(1,1,1)[0,0]=s");
    EXPECT_EQ(lines[1], "T(1,1,1)[0,1000]=s"); // colspan is at most 1000
    // Of the first cell below the spans only the row and the text are checked; its column is left
    // open.
    EXPECT_TRUE(lines[2000].startsWith("T(1,1,1)[1,"));
    EXPECT_TRUE(lines[2000].endsWith("]=y"));
}

TEST_F(HttpTextReaderTest, PageCharsetIsDecoded)
{
    // The literal is split after \xdf because the next letter, e, is a hex digit and would be read
    // as part of the escape.
    server.pages["/latin"] = {"200 OK", "Content-Type: text/html; charset=windows-1252\r\n",
                              "<p>Gr\xfc\xdf"
                              "e aus M\xfcnchen</p>"};
    server.pages["/meta"] = {"200 OK", "Content-Type: text/html\r\n",
                             "<html><head><meta charset=\"iso-8859-1\"></head><body>K\xf6ln</body></html>"};
    server.pages["/utf8"] = {"200 OK", "Content-Type: text/html\r\n",
                             "<p>Z\xc3\xbcrich &amp; Gen\xc3\xa8ve</p>"};
    // The charset comes from the HTTP header for the first page and from the meta tag for the
    // second. The third names none and is read as UTF-8; its &amp; also has to arrive as a plain
    // ampersand.
    const struct {
        const char *path;
        QString line;
    } cases[] = {{"/latin", QString::fromUtf8("Grüße aus München")},
                 {"/meta", QString::fromUtf8("Köln")},
                 {"/utf8", QString::fromUtf8("Zürich & Genève")}};
    for (const auto &c : cases) {
        reader.Get(server.url(c.path));
        EXPECT_EQ(reader.Lines, QStringList{c.line}) << c.path;
    }
}

TEST_F(HttpTextReaderTest, FormPostAndCookies)
{
    server.pages["/login"] = {"200 OK", "Content-Type: text/html\r\nSet-Cookie: sid=42; Path=/\r\n",
                              "<p>welcome</p>"};
    server.pages["/report"].body = "<p>report</p>";
    reader.Post(server.url("/login"), "login=DL1ABC&password=a b");
    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray first = server.requests[0];
    EXPECT_TRUE(first.startsWith("POST /login "));
    EXPECT_TRUE(first.contains("Content-Type: application/x-www-form-urlencoded"));
    // The blank in the form text goes out as %20, while & and = stay as they are because they
    // separate the fields.
    EXPECT_TRUE(first.endsWith("\r\n\r\nlogin=DL1ABC&password=a%20b"));
    // The expected value begins with a blank of its own, hence two after the colon.
    EXPECT_TRUE(first.contains("User-Agent:  Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"));
    EXPECT_EQ(reader.Lines, QStringList{"welcome"});
    EXPECT_TRUE(reader.IsPost);

    // GetMarked sets Mark and clears the IsPost left over from the form post.
    reader.GetMarked(server.url("/report"));
    EXPECT_TRUE(reader.Mark);
    EXPECT_FALSE(reader.IsPost);
    ASSERT_EQ(server.requests.size(), 2);
    // The cookie set by the login answer comes back here, so the reader keeps its cookies from one
    // request to the next.
    EXPECT_TRUE(server.requests[1].contains("Cookie: sid=42"));

    // a failed form post leaves the post data as the only line
    reader.OnError = [](THttpTextReader *, const QString &) { return true; };
    reader.Post(server.url("/nowhere"), "a=1");
    EXPECT_EQ(reader.Lines, QStringList{"a=1"});
}

TEST_F(HttpTextReaderTest, FileUpload)
{
    int done = 0;
    reader.OnRequestDone = [&](THttpTextReader *) { ++done; };
    reader.Lines = QStringList{"kept"};
    // A missing file ends the call before anything is sent: no request, no OnRequestDone and no
    // change to Lines. A message box would fail the test through noOperator.
    reader.PostFile(server.url("/upload"), {"a=1"}, home.file("missing.tq8"), "upfile");
    EXPECT_EQ(done, 0);
    EXPECT_EQ(reader.Lines, QStringList{"kept"});
    EXPECT_TRUE(server.requests.isEmpty());

    home.writeFile("log.tq8", "SIGNED-LOG");
    server.pages["/upload"].body = "<p>accepted</p>";
    reader.PostFile(server.url("/upload"), {"a=1"}, home.file("log.tq8"), "upfile");
    EXPECT_EQ(done, 1);
    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray req = server.requests[0];
    // In a multipart body a blank line separates a field's name from its value. The part with the
    // file gives its name without the folder.
    EXPECT_TRUE(req.contains("name=\"a\"\r\n\r\n1\r\n"));
    EXPECT_TRUE(req.contains("name=\"upfile\"; filename=\"log.tq8\""));
    EXPECT_TRUE(req.contains("SIGNED-LOG"));
    EXPECT_EQ(reader.Lines, QStringList{"accepted"});
    EXPECT_TRUE(reader.Mark);
}

TEST_F(HttpTextReaderTest, HttpsChecksTheServerCertificate)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    PageServer secure(true);
    secure.pages["/account"].body = "<p>logged in</p>";
    QStringList errors;
    reader.OnError = [&](THttpTextReader *, const QString &message) {
        errors << message;
        return true;
    };
    reader.Lines = QStringList{"kept"};
    reader.Get(secure.url("/account"));
    // The default configuration does not know the test certificate, so the request fails during
    // the handshake and the earlier lines stay.
    EXPECT_GT(reader.LastError, 0);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(reader.Lines, QStringList{"kept"});
    EXPECT_TRUE(secure.requests.isEmpty()); // nothing reached a server that could not prove itself

    // the same server, once its certificate is trusted
    struct TrustGuard {
        // The default configuration belongs to the whole process. It is saved before the
        // constructor changes it, and the destructor puts it back even when an assertion leaves
        // the test early.
        QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        TrustGuard()
        {
            QSslConfiguration c = saved;
            c.addCaCertificate(QSslCertificate(kTestCertificate));
            QSslConfiguration::setDefaultConfiguration(c);
        }
        ~TrustGuard() { QSslConfiguration::setDefaultConfiguration(saved); }
    } trust;
    // The reader was built before the certificate was added and still accepts it, so the default
    // is taken up anew with this request.
    reader.Get(secure.url("/account"));
    EXPECT_EQ(reader.LastError, 0);
    EXPECT_EQ(reader.Lines, QStringList{"logged in"});
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(HttpTextReaderTest, ProxySettings)
{
    SettingsIni().WriteString("Internet", "Proxy", "proxy.example");
    SettingsIni().WriteString("Internet", "ProxyPort", "3128");
    // The proxy values are read when a reader is built, so a new one is needed after writing them.
    // The fixture's reader is older and still has port 80.
    THttpTextReader configured(SettingsIni(), ProgramValues());
    EXPECT_EQ(configured.ProxyServer(), "proxy.example");
    EXPECT_EQ(configured.ProxyPort(), 3128);
    EXPECT_EQ(reader.ProxyPort(), 80);
    // Text that is not a number gives 0, and so does an empty one; neither falls back to 80.
    for (const auto &[text, port] : {std::pair{"abc", 0}, std::pair{"8080", 8080}, std::pair{"", 0}}) {
        reader.SetProxyPort(text);
        EXPECT_EQ(reader.ProxyPort(), port) << text;
    }
}

TEST_F(HttpTextReaderTest, RawResponseWithoutParsing)
{
    server.pages["/raw"] = {"200 OK", "Content-Type: text/plain\r\n", "ARRL report\n<eoh>"};
    // With parsing off the page stays in Response byte for byte, <eoh> included, and Lines is
    // emptied instead of keeping its earlier content.
    reader.ParseHtml = false;
    QByteArray seen;
    reader.OnLinesReady = [&](THttpTextReader *r) { seen = r->Response; };
    reader.Lines = QStringList{"x"};
    reader.Get(server.url("/raw"));
    EXPECT_EQ(seen, "ARRL report\n<eoh>");
    EXPECT_TRUE(reader.Lines.isEmpty());
}

// Pages that would take the parser's time and memory without end are refused with a message, at
// once; a deep page within the bound still gives its text.
TEST_F(HttpTextReaderTest, HostilePagesAreRefusedQuickly)
{
    QStringList errors;
    int linesReady = 0;
    reader.OnLinesReady = [&](THttpTextReader *) { ++linesReady; };
    reader.OnError = [&](THttpTextReader *, const QString &message) {
        errors << message;
        return true;
    };
    struct Case {
        const char *name;
        QByteArray page;
        // True when the page must end in one error and no lines; otherwise it must be read without
        // an error.
        bool refused;
    };
    // The repeat counts come from the length of the pattern: <div><b><i><span> has 5 + 3 + 3 + 6 =
    // 17 bytes, so 300 * 1024 / 17 repeats make about 300 kB. The nesting bound is tried from both
    // sides, at kMaxHtmlNesting and one beyond. Unclosed paragraphs and cells pass because HTML
    // ends them implicitly when the next one begins, so they do not nest.
    const Case cases[] = {
        {"300 kB of unclosed tags", QByteArray("<div><b><i><span>").repeated(300 * 1024 / 17), true},
        {"nesting just past the bound", QByteArray("<div>").repeated(kMaxHtmlNesting + 1) + "x", true},
        {"closed nesting within the bound",
         QByteArray("<div>").repeated(kMaxHtmlNesting) + "deep" +
             QByteArray("</div>").repeated(kMaxHtmlNesting),
         false},
        {"many unclosed paragraphs and cells",
         "<table><tr>" + QByteArray("<td><p>c<br>").repeated(20000) + "</table>", false},
        {"a page over the size bound", QByteArray(kMaxPageBytes + 1, 'x'), true},
        // forms a tag counter must read as the parser does, each 100 kB
        {"\"/>\" on elements that are not void", QByteArray("<b/>").repeated(25600), true},
        {"a quote inside a tag", QByteArray("<b a\">").repeated(102400 / 6), true},
        {"the empty comment", QByteArray("<!--><b>").repeated(12800), true},
        {"raw text ended in capitals", "<script>x</SCRIPT >" + QByteArray("<i>").repeated(34000), true},
        {"ruby text outside ruby", QByteArray("<rt>").repeated(25600), true},
        {"self-closed paths in SVG",
         "<svg>" + QByteArray("<path d=\"M0 0\"/>").repeated(6000) + "</svg>drawn", false},
    };
    for (const Case &test : cases) {
        errors.clear();
        linesReady = 0;
        home.writeFile("page.html", test.page);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const qint64 start = tnk::test::threadCpuMs();
        reader.LoadFromFile(home.file("page.html"));
        EXPECT_LT(tnk::test::threadCpuMs() - start, tnk::test::boundMs(1000)) << test.name;
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        // ru_maxrss is the peak of the whole process and does not fall again, so the difference is
        // what this page added to it: less than 100 MB.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024) << test.name; // kB
        EXPECT_EQ(errors.size(), test.refused ? 1 : 0) << test.name;
        EXPECT_EQ(linesReady, test.refused ? 0 : 1) << test.name;
        // A refused page also clears the lines of the case before it, unlike an error status from
        // the server, which keeps them.
        EXPECT_EQ(reader.Lines.isEmpty(), test.refused) << test.name;
    }
}

// Whatever a page does, the parser spends no more than its bounds: past them the page is refused with
// the reason, and the memory it held is given back.
TEST(HtmlTextLines, TheParserStopsAtItsBounds)
{
    // 5000 rows with two cells each must give 10000 lines under the default limits.
    const QByteArray page =
        "<table>" + QByteArray("<tr><td>DL1ABC</td><td>14.025</td></tr>").repeated(5000) + "</table>";
    QString refusal;
    EXPECT_EQ(HtmlTextLines(page, "text/html", true, &refusal).size(), 10000);
    EXPECT_TRUE(refusal.isEmpty());

    THtmlLimits small;
    // Each row has 39 bytes, so the page is only 195 kB, but what the parser builds from it needs
    // more than this 1 MB.
    small.parserBytes = 1024 * 1024;
    EXPECT_TRUE(HtmlTextLines(page, "text/html", true, &refusal, small).isEmpty());
    EXPECT_EQ(refusal, "The page needs more than 1 MB to be read");

    THtmlLimits hurried;
    // A budget of nothing is used up at once, so the refusal does not depend on the speed of the
    // machine.
    hurried.parserCpuNanos = 0;
    EXPECT_TRUE(HtmlTextLines(page, "text/html", true, &refusal, hurried).isEmpty());
    EXPECT_EQ(refusal, "The page takes more than 0 ms to be read");
}

TEST_F(HttpTextReaderTest, APageOverTheSizeBoundIsNotDownloaded)
{
    // The body is 4096 bytes over the bound, and PageServer announces its length in the header
    // before the body follows.
    server.pages["/huge"] = {"200 OK", "Content-Type: text/html\r\n", QByteArray(kMaxPageBytes + 4096, 'x')};
    QStringList errors;
    reader.OnError = [&](THttpTextReader *, const QString &message) {
        errors << message;
        return true;
    };
    reader.Lines = QStringList{"earlier"};
    reader.Get(server.url("/huge"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QString::number(kMaxPageBytes))) << errors[0].toStdString();
    // Nothing of the body is kept, not even the part below the bound.
    EXPECT_TRUE(reader.Response.isEmpty());
}
