#include "qsl_manager_fixture.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/outside/http_text_reader.h"
#include "qsl/internet_qsl_manager.h"
#include "qsl/qsl_manager_controller.h"

#include <QCoreApplication>
#include <QThread>

using namespace tnk::test;

namespace {

// The GoList gateway's page: the call and manager in table 3, one note per following table.
QByteArray GoListPage(const QByteArray &manager, const QList<QByteArray> &notes)
{
    QByteArray page = "<html><body><table><tr><td>GoList</td></tr></table><table><tr><td>x</td></tr></table>"
                      "<table><tr><td>Call</td><td>VP8XYZ</td></tr><tr><td>Manager</td><td>" +
                      manager + "</td></tr></table>";
    for (const QByteArray &note : notes)
        page += "<table><tr><td>" + note + "</td></tr></table>";
    return page + "</body></html>";
}

// The multi-database page: a known database without a manager column, then one named only in its
// heading whose header row holds pictures and no names.
const QByteArray kMultiDBPage = R"(<html><body><p>Database search results</p>
<table><tr><td>Results from TIRSEL</td></tr></table>
<table><tr><th>Call</th><th>Info</th></tr>
<tr><td>VP8XYZ</td><td>QSL via G0ABC direct</td></tr></table>
<table><tr><td>Found in database OTHERDB:</td></tr></table>
<table><tr><th><img src="c.gif"></th><th><img src="m.gif"></th><th></th><th></th></tr>
<tr><td>VP8XYZ</td><td>W3MGR</td><td>bureau</td><td>2024-01-01</td></tr>
<tr><td>VP8XYZ/MM</td><td>W4MGR</td><td>direct</td><td>2023-02-02</td></tr></table>
</body></html>)";

QStringList TableLines(const QByteArray &page)
{
    return HtmlTextLines(page, "text/html; charset=utf-8", true);
}

class InternetManagerTest : public QSLManagerTest {};

TEST_F(InternetManagerTest, PageParsers)
{
    TQSLMGRList qrz;
    ParseQRZManagerPage(TableLines(QRZPage({{"VP8XYZ", "G0MGR", "bureau", "2024"},
                                            {"VP8XYZ/P", "G1MGR", "", "2023"},
                                            {"", "G2MGR", "after the end", ""},
                                            {"VP8AAA", "G3MGR", "", ""}})),
                        "QRZ", qrz);
    EXPECT_EQ(Describe(qrz), (QStringList{"QRZ|VP8XYZ|G0MGR|bureau|2024", "QRZ|VP8XYZ/P|G1MGR||2023"}));

    TQSLMGRList golist;
    ParseGoListManagerPage(TableLines(GoListPage("SEE NOTES", {"QSL via XX1XX only", "no route"})), "GOLIST",
                           golist);
    EXPECT_EQ(Describe(golist),
              (QStringList{"GOLIST|VP8XYZ|XX1XX|QSL via XX1XX only|", "GOLIST|VP8XYZ||no route|"}));
    golist.clear();
    ParseGoListManagerPage(TableLines(GoListPage("K1MGR", {"via YY1YY"})), "GOLIST", golist);
    EXPECT_EQ(Describe(golist), QStringList{"GOLIST|VP8XYZ|K1MGR|via YY1YY|"});
    golist.clear();
    ParseGoListManagerPage(TableLines(GoListPage("K1MGR", {})), "GOLIST", golist);
    EXPECT_TRUE(golist.empty());

    TQSLMGRList multi;
    ParseMultiDBPage(TableLines(kMultiDBPage), multi);
    EXPECT_EQ(Describe(multi), (QStringList{"TIRSEL|VP8XYZ|G0ABC|QSL via G0ABC direct|",
                                            "OTHERDB|VP8XYZ|W3MGR|bureau|2024-01-01",
                                            "OTHERDB|VP8XYZ/MM|W4MGR|direct|2023-02-02"}));
}

TEST_F(InternetManagerTest, TemplatesAndTheirTexts)
{
    SettingsIni().WriteString("QSL_Manager", "URL_MULTIDB", "https://db.example.org/");
    const TQSLMTemplate multi =
        ParseQSLManagerTemplate(DefaultQSLManagerTemplate(3, 1, SettingsIni(), ProgramValues()));
    EXPECT_EQ(multi.Name, "MULTIDB");
    EXPECT_EQ(multi.Address, "https://db.example.org/DB/result.php");
    EXPECT_EQ(multi.Method, "Post");
    EXPECT_EQ(multi.Parameter, "call");
    EXPECT_TRUE(multi.Tables);
    EXPECT_EQ(DefaultQSLManagerTemplate(2, 2, SettingsIni(), ProgramValues()), TranslateText("Golist Database"));
    EXPECT_TRUE(DefaultQSLManagerTemplate(4, 1, SettingsIni(), ProgramValues()).isEmpty());
    EXPECT_TRUE(DefaultQSLManagerTemplate(0, 2, SettingsIni(), ProgramValues()).isEmpty());
    // a quoted address may hold ";"
    const TQSLMTemplate quoted = ParseQSLManagerTemplate("X = \"file:/a;b\";File;;N;");
    EXPECT_EQ(quoted.Name, "X");
    EXPECT_EQ(quoted.Address, "file:/a;b");
    EXPECT_EQ(quoted.Method, "File");
    EXPECT_FALSE(quoted.Tables);
}

// Each result event with the entries the controller holds at that moment, and the thread it ran on.
struct Events {
    QStringList seen;
    bool offMainThread = false;
    void bind(TQSLMSearchController &c)
    {
        c.OnResult = [this, &c](TQSLMBase *sender) {
            offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
            if (!sender) {
                seen << "end";
                return;
            }
            for (const auto &e : c.Results)
                seen << QStringList{e->SourceName, e->Call, e->Manager, e->Info}.join('|');
        };
    }
};

TEST_F(InternetManagerTest, TemplatesRunInTheirOrderOnTheLoopbackServer)
{
    TlsServer server;
    server.handler = [](const HttpRequest &r) {
        if (r.target.startsWith("/DB/result.php"))
            return HttpReply{"200 OK", "text/html", kMultiDBPage};
        if (r.target.startsWith("/qsl/"))
            return HttpReply{"200 OK", "text/html", QRZPage({{"VP8XYZ", "G0MGR", "bureau", "2024"}})};
        return HttpReply{"200 OK", "text/html", GoListPage("SEE NOTES", {"via XX1XX"})};
    };
    UseServer(server.base());
    ProgramValues().CurrentCallSign = "DL0OWN";
    SettingsIni().WriteString("QSL_Manager", "QSLMGRType", "INTERNET,");
    SettingsIni().WriteString("QSL_Manager", "INTERNET", "3,1,");

    TQSLMSearchController controller;
    ASSERT_TRUE(controller.LoadSources(SettingsIni(), ProgramValues()));
    Events e;
    e.bind(controller);
    controller.Search("VP8XYZ");
    ASSERT_TRUE(WaitUntil([&] { return e.seen.contains("end"); }));
    EXPECT_FALSE(e.offMainThread);
    EXPECT_EQ(e.seen, (QStringList{"TIRSEL|VP8XYZ|G0ABC|QSL via G0ABC direct", "OTHERDB|VP8XYZ|W3MGR|bureau",
                                   "OTHERDB|VP8XYZ/MM|W4MGR|direct", "QRZ|VP8XYZ|G0MGR|bureau", "end"}));
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests[0].method, "POST");
    EXPECT_EQ(server.requests[0].body, "call=VP8XYZ");
    EXPECT_EQ(server.requests[1].target, "/qsl/?callsign=VP8XYZ");

    // the GoList gateway: the own call as user, the key percent-encoded
    SettingsIni().WriteString("QSL_Manager", "INTERNET", "2,");
    TInternetQSLManager golist(SettingsIni(), ProgramValues());
    TQSLMGRList list;
    bool ended = false;
    golist.OnResult = [&](TQSLMBase *sender) { ended |= sender == nullptr; };
    ASSERT_TRUE(golist.StartLookUp("VP8XYZ/MM", list));
    ASSERT_TRUE(WaitUntil([&] { return ended; }));
    EXPECT_EQ(server.requests.last().target, "/lookupgw.cfm?userid=DL0OWN&dxt=1&dxstation=VP8XYZ%2FMM");
    EXPECT_EQ(Describe(list), QStringList{"GOLIST|VP8XYZ|XX1XX|via XX1XX|"});
    ProgramValues().CurrentCallSign.clear();
}

TEST_F(InternetManagerTest, ServerErrorBecomesAnEntryOfItsTemplate)
{
    TlsServer server;
    server.handler = [](const HttpRequest &) {
        return HttpReply{"404 Not Found", "text/html", "<p>gone</p>"};
    };
    UseServer(server.base());
    SettingsIni().WriteString("QSL_Manager", "QSLMGRType", "INTERNET,");
    SettingsIni().WriteString("QSL_Manager", "INTERNET", "9,1,");
    TQSLMSearchController controller;
    ASSERT_TRUE(controller.LoadSources(SettingsIni(), ProgramValues()));
    Events e;
    e.bind(controller);
    controller.Search("VP8XYZ");
    ASSERT_TRUE(WaitUntil([&] { return e.seen.contains("end"); }));
    // template 9 does not exist and is skipped
    EXPECT_EQ(e.seen, (QStringList{"QRZ|||" + TranslateText("Internet Error: ") + "404 / Not Found", "end"}));
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(InternetManagerTest, StopEndsTheSearchThroughTheWorkersEndEvent)
{
    HoldingServer server;
    SettingsIni().WriteString("QSL_Manager", "URL_QRZ", server.base());
    SettingsIni().WriteString("QSL_Manager", "QSLMGRType", "INTERNET,");
    SettingsIni().WriteString("QSL_Manager", "INTERNET", "1,1,");
    TQSLMSearchController controller;
    ASSERT_TRUE(controller.LoadSources(SettingsIni(), ProgramValues()));
    Events e;
    e.bind(controller);
    controller.Search("VP8XYZ");
    ASSERT_TRUE(WaitUntil([&] { return !server.held.isEmpty(); }));

    // a second look-up while the worker runs is refused
    TQSLMGRList other;
    EXPECT_FALSE(controller.Internet()->StartLookUp("K1ABC", other));
    controller.Search("K1ABC");
    EXPECT_TRUE(e.seen.isEmpty()); // refused: the running search goes on

    controller.Stop();
    EXPECT_TRUE(e.seen.isEmpty()); // the end comes from the worker, not from Stop
    ASSERT_TRUE(WaitUntil([&] { return e.seen.contains("end"); }));
    EXPECT_FALSE(e.offMainThread);
    EXPECT_FALSE(controller.Internet()->WorkerRunning());
    EXPECT_EQ(server.held.size(), 1); // the second template was not asked
    EXPECT_TRUE(boxes.isEmpty());
    // the cancelled request is said, then the search found nothing
    ASSERT_EQ(e.seen.size(), 3);
    EXPECT_TRUE(e.seen[0].startsWith("QRZ|||" + TranslateText("Internet Error: ")))
        << e.seen[0].toStdString();
    const QString none = TranslateText("RACBNOTFOUND");
    EXPECT_EQ(e.seen[1], "||" + none + "|" + none);
}

TEST_F(InternetManagerTest, EmptyTemplateListEndsAtOnceAndTheSourceCanGoWhileItWorks)
{
    {
        TInternetQSLManager source(SettingsIni(), ProgramValues());
        source.Templates.clear();
        TQSLMGRList list;
        bool ended = false;
        source.OnResult = [&](TQSLMBase *sender) { ended |= sender == nullptr; };
        ASSERT_TRUE(source.StartLookUp("VP8XYZ", list));
        ASSERT_TRUE(WaitUntil([&] { return ended; }));
    }
    HoldingServer server;
    SettingsIni().WriteString("QSL_Manager", "URL_QRZ", server.base());
    SettingsIni().WriteString("QSL_Manager", "INTERNET", "1,");
    TQSLMGRList list;
    bool called = false;
    {
        TInternetQSLManager source(SettingsIni(), ProgramValues());
        source.OnResult = [&](TQSLMBase *) { called = true; };
        ASSERT_TRUE(source.StartLookUp("VP8XYZ", list));
        ASSERT_TRUE(WaitUntil([&] { return !server.held.isEmpty(); }));
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace
