/*
 * Runs internet callbook lookups against a TLS server inside the test and checks the requests it
 * saw, the events raised and the fields filled. InternetCallbookTest points both host settings at
 * that server, whose handler plays HamCall, the QRZ page and the QRZ XML service by path. A test
 * writes its logins and template to the settings first, then builds the TInternetCallBook, then
 * looks a call up through lookUp, which records the events. The last two tests feed ParseQRZPage
 * and TXMLDecoder directly, without a server.
 */
#include "callbook_fixture.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/outside/internet_status.h"
#include "qso/callbook_xml.h"
#include "qso/internet_callbook.h"

#include <QDir>
#include <QDirIterator>
#include <QUrl>
#include <QUrlQuery>

using tnk::test::CallbookTest;
using tnk::test::HttpReply;
using tnk::test::HttpRequest;
using tnk::test::TlsServer;

namespace {

// The & and = would split a query and a blank is not allowed in one, so this password arrives
// whole only when it is sent encoded.
const QString kPassword = QStringLiteral("p&w=1 x");

QByteArray hamCallRecord(const char *call, const char *first)
{
    return char(181) + QByteArray(call) + char(184) + QByteArray(first) + char(186) + QByteArray("Doe");
}

QByteArray qrzPage(const QByteArray &call)
{
    // KEEP US ON starts the part that is read by position: country, call, name, address lines,
    // country. The words "look up" close it, and after them a label is followed by its value in
    // the next paragraph.
    return "<html><body><p>Please KEEP US ON the air</p><p>Germany</p><p>" + call +
           "</p><p>Hans Peter Muster</p><p>Hauptstr. 1</p><p>80331 Muenchen</p><p>Germany</p>"
           "<p>look up another</p><p>Latitude</p><p>48.137</p><p>Longitude</p><p>11.575</p>"
           "<p>Grid Square</p><p>JN58td</p><p>GMT offset</p><p>1 hour</p></body></html>";
}

// The XML service separates its query items with ";".
QString queryValue(const HttpRequest &r, const char *key)
{
    // The query is split while still encoded and only the chosen value is decoded.
    // password=p%26w%3D1%20x stays one item and gives p&w=1 x; decoded first, it would break at
    // the &.
    const QString query = QUrl(QString::fromLatin1(r.target)).query(QUrl::FullyEncoded);
    QUrlQuery q;
    // setQuery splits with the delimiters in force at that moment, so they have to be set before
    // it.
    if (query.contains(';'))
        q.setQueryDelimiters('=', ';');
    q.setQuery(query);
    return q.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

// The server's request list and the counters live as long as one test and add up over its lookups,
// so a test that wants fresh numbers has to clear them itself.
class InternetCallbookTest : public CallbookTest {
protected:
    void SetUp() override
    {
        CallbookTest::SetUp();
        SettingsIni().WriteString("Callbook-CD", "HamCallHost", server.hostAndPort());
        SettingsIni().WriteString("Callbook-CD", "QRZXMLHost", server.hostAndPort());
        server.handler = [this](const HttpRequest &r) { return answer(r); };
    }

    HttpReply answer(const HttpRequest &r)
    {
        const QByteArray path = r.target.left(r.target.indexOf('?'));
        if (path == "/call") {
            // W1AW is known only here and DL1ABC only to the QRZ replies, so the call looked up
            // decides which service can answer. An empty body stands for a miss.
            const QString call = queryValue(r, "callsign");
            if (call == "W1AW")
                return {"200 OK", "text/plain", hamCallRecord("W1AW", "Hiram")};
            return {"200 OK", "text/plain", ""};
        }
        if (path == "/page") {
            const QByteArray call = queryValue(r, "call").toLatin1();
            if (call == "DL1ABC")
                return {"200 OK", "text/html", qrzPage(call)};
            return {"200 OK", "text/html", "<p>Your search PRODUCED NO RESULTS</p>"};
        }
        if (path == "/xml/current/") {
            // A request without ?s= is a login. Its reply hands out KEY 123, while the reply for
            // DL1ABC carries KEY 456, so the next request shows whether the book took over the
            // newer key. The blank in the keys shows whether they are encoded.
            if (!r.target.contains("?s=")) {
                ++sessionRequests;
                return {
                    "200 OK", "text/xml",
                    "<?xml version=\"1.0\"?>\n<QRZDatabase version=\"1.34\">\n<Session>\n<Key>KEY 123</Key>\n"
                    "<Count>7</Count>\n</Session>\n</QRZDatabase>\n"};
            }
            if (queryValue(r, "callsign") == "DL1ABC")
                return {"200 OK", "text/xml",
                        "<QRZDatabase><Callsign><call>DL1ABC</call><fname>Hans</fname><name>Muster</name>"
                        "<addr1>Hauptstr. 1</addr1><addr2>80331 Muenchen-Mitte</addr2><lat>48.137</lat>"
                        "<lon>11.575</lon><grid>JN58td</grid><land>Germany</land><GMTOffset>1</GMTOffset>"
                        "</Callsign><Session><Key>KEY 456</Key></Session></QRZDatabase>"};
            return {"200 OK", "text/xml",
                    "<QRZDatabase>\n<Session>\n<Error>Not found: XX1XX</Error>\n</Session>\n</QRZDatabase>"};
        }
        return {"404 Not Found", "text/html", "gone"};
    }

    // a book looking the call up directly, its events written down
    bool lookUp(TInternetCallBook &book, TCDCallData &r, const QString &call)
    {
        r.OnFieldsAvailable = [this](TCDCallData *) { ++fieldEvents; };
        // A null sender means the lookup is over; any other sender brings a new StatusText, read
        // from r at the moment of the event.
        r.OnStatus = [this, &r](TCDCallBook *sender) {
            if (sender)
                statuses << r.StatusText.str();
            else
                ++endEvents;
        };
        return book.LookUp(call, r);
    }

    QStringList targets() const
    {
        QStringList t;
        for (const HttpRequest &r : server.requests)
            t << QString::fromLatin1(r.target.left(r.target.indexOf('?')));
        return t;
    }

    TlsServer server;
    int sessionRequests = 0;
    int fieldEvents = 0;
    int endEvents = 0;
    QStringList statuses;
};

} // namespace

TEST_F(InternetCallbookTest, HamCallFirstThenTheQRZPage)
{
    SettingsIni().WriteString("Callbook-CD", "HAMCALL_UserName", "op 1");
    SetCallbookPassword(SettingsIni(), kPassword);
    SetQRZTemplate(SettingsIni(), "QRZ=" + server.base() + "/page?call=%s;Get");
    TInternetCallBook book(SettingsIni(), ProgramValues());
    TCDCallData r;
    EXPECT_TRUE(lookUp(book, r, "DL1ABC/P"));
    // With no FirstInternetCB set HamCall is asked first, and its empty body sends the lookup on
    // to the page. The /P is dropped before either request.
    EXPECT_EQ(targets(), (QStringList{"/call", "/page"}));
    const HttpRequest &hamCall = server.requests.at(0);
    EXPECT_EQ(queryValue(hamCall, "username"), "op 1");
    EXPECT_EQ(queryValue(hamCall, "password"), kPassword);
    EXPECT_EQ(queryValue(hamCall, "callsign"), "DL1ABC");
    EXPECT_EQ(queryValue(hamCall, "rawlookup"), "1");
    EXPECT_EQ(r.Call.str(), "DL1ABC");
    EXPECT_EQ(r.SourceName.str(), "QRZ Internet");
    EXPECT_EQ(fieldEvents, 1);
    EXPECT_EQ(endEvents, 1);
    // the statuses name host and path only
    ASSERT_EQ(statuses.size(), 2);
    EXPECT_EQ(statuses.at(0), TranslateText("Searching in URL") + ": " + server.base() + "/call");
    for (const QString &s : statuses) {
        EXPECT_FALSE(s.contains("p&w")) << s.toStdString();
        EXPECT_FALSE(s.contains("p%26w")) << s.toStdString();
        EXPECT_FALSE(s.contains("password")) << s.toStdString();
    }

    // HamCall knows this one
    TCDCallData w;
    EXPECT_TRUE(lookUp(book, w, "W1AW"));
    EXPECT_EQ(w.SourceName.str(), "HamCall Internet");
    EXPECT_EQ(w.FirstName.str(), "Hiram");
    // Two requests from the first lookup plus one now: a hit at HamCall leaves the page unasked.
    EXPECT_EQ(targets().size(), 3);
}

TEST_F(InternetCallbookTest, WithoutPasswordOnlyTheQRZTemplate)
{
    SettingsIni().WriteString("Callbook-CD", "HAMCALL_UserName", "op");
    SetQRZTemplate(SettingsIni(), "QRZ=" + server.base() + "/page?call=%s;Get");
    TInternetCallBook book(SettingsIni(), ProgramValues());
    TCDCallData r;
    EXPECT_FALSE(lookUp(book, r, "ZZ9ZZ"));
    // The user name alone is not enough: without a password HamCall is skipped, not asked and
    // refused.
    EXPECT_EQ(targets(), QStringList{"/page"});
}

// The QRZ page as read stays in the program folder for finding out why a page was not understood:
// each page replaces the one before whole.
TEST_F(InternetCallbookTest, TheQRZPageReadIsKeptInDebughelpEachPageReplacingTheLast)
{
    SetQRZTemplate(SettingsIni(), "QRZ=" + server.base() + "/page?call=%s;Get");
    TInternetCallBook book(SettingsIni(), ProgramValues());
    TCDCallData found;
    EXPECT_TRUE(lookUp(book, found, "DL1ABC"));
    const QByteArray first = home.readFile("Debughelp.txt");
    EXPECT_TRUE(first.contains("KEEP US ON")) << first.toStdString();
    EXPECT_TRUE(first.contains("DL1ABC"));
    TCDCallData none;
    EXPECT_FALSE(lookUp(book, none, "ZZ9ZZ"));
    // The second page is much shorter than the first, so DL1ABC would still show up if the file
    // were appended to or overwritten without being cut.
    const QByteArray second = home.readFile("Debughelp.txt");
    EXPECT_TRUE(second.contains("PRODUCED NO RESULTS")) << second.toStdString();
    EXPECT_FALSE(second.contains("DL1ABC"));
    EXPECT_EQ(QDir(home.path()).entryList({"Debughelp*"}, QDir::Files), QStringList{"Debughelp.txt"});
}

TEST_F(InternetCallbookTest, AFallbackMissClearsTheRecordAndEndsOnce)
{
    SettingsIni().WriteString("Callbook-CD", "HAMCALL_UserName", "op");
    SetCallbookPassword(SettingsIni(), "pw");
    SetQRZTemplate(SettingsIni(), "QRZ=" + server.base() + "/page?call=%s;Get");
    TInternetCallBook book(SettingsIni(), ProgramValues());
    TCDCallData r;
    // Set beforehand so that an empty LastCall after the lookup shows it was cleared, not that it
    // was never filled.
    r.LastCall = "ZZ9ZZ";
    EXPECT_FALSE(lookUp(book, r, "ZZ9ZZ"));
    EXPECT_EQ(targets(), (QStringList{"/call", "/page"}));
    EXPECT_FALSE(r.Found);
    EXPECT_TRUE(r.Call.isEmpty());
    EXPECT_TRUE(r.LastCall.isEmpty());
    EXPECT_TRUE(r.Address.isEmpty());
    // The fields event comes on a miss too, and once for both services together.
    EXPECT_EQ(fieldEvents, 1);
    EXPECT_EQ(endEvents, 1);
}

TEST_F(InternetCallbookTest, APageWithoutResultsFallsBackToHamCall)
{
    SettingsIni().WriteString("Callbook-CD", "FirstInternetCB", "QRZ");
    SettingsIni().WriteString("Callbook-CD", "HAMCALL_UserName", "op");
    SetCallbookPassword(SettingsIni(), "pw");
    SetQRZTemplate(SettingsIni(), "QRZ=" + server.base() + "/page?call=%s;Get");
    TInternetCallBook book(SettingsIni(), ProgramValues());
    TCDCallData r;
    EXPECT_TRUE(lookUp(book, r, "W1AW"));
    EXPECT_EQ(targets(), (QStringList{"/page", "/call"}));
    EXPECT_EQ(r.SourceName.str(), "HamCall Internet");
    EXPECT_EQ(r.Call.str(), "W1AW");
}

TEST_F(InternetCallbookTest, AnUntrustedCertificateEndsAsNotFoundWithTheError)
{
    TlsServer untrusted(false);
    untrusted.handler = [this](const HttpRequest &r) { return answer(r); };
    SettingsIni().WriteString("Callbook-CD", "HamCallHost", untrusted.hostAndPort());
    SettingsIni().WriteString("Callbook-CD", "HAMCALL_UserName", "op");
    SetCallbookPassword(SettingsIni(), kPassword);
    SetQRZTemplate(SettingsIni(), "QRZ=" + server.base() + "/page?call=%s;Get");
    TInternetCallBook book(SettingsIni(), ProgramValues());
    TCDCallData r;
    EXPECT_FALSE(lookUp(book, r, "DL1ABC"));
    // The lookup stops at the TLS handshake, before the request with the password in it is sent.
    EXPECT_TRUE(untrusted.requests.isEmpty());
    EXPECT_TRUE(server.requests.isEmpty()); // a failed request does not try the fallback
    ASSERT_EQ(statuses.size(), 2);
    EXPECT_TRUE(statuses.at(1).contains(TranslateText("Error Code:"))) << statuses.at(1).toStdString();
    EXPECT_FALSE(statuses.at(1).contains("p%26w")) << statuses.at(1).toStdString();
    EXPECT_FALSE(r.Found);
    EXPECT_EQ(endEvents, 1);
}

TEST_F(InternetCallbookTest, XmlServiceAsksTheSessionKeyOnce)
{
    // The password goes into the template as typed, with its & and =. Items are parted by ";"
    // here, so the book has to take the value up to the next ";" and encode it before sending.
    SetQRZTemplate(SettingsIni(),
                   "https://" + server.hostAndPort() + "/xml/current/?username=op;password=" + kPassword);
    TInternetCallBook book(SettingsIni(), ProgramValues());
    TCDCallData r;
    EXPECT_TRUE(lookUp(book, r, "DL1ABC"));
    EXPECT_EQ(sessionRequests, 1);
    // The first request logs in and fetches the session key; the second asks for the call with
    // that key and no longer carries the login.
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(queryValue(server.requests.at(0), "password").toStdString(), kPassword.toStdString());
    EXPECT_EQ(server.requests.at(1).target, "/xml/current/?s=KEY%20123;callsign=DL1ABC");
    EXPECT_EQ(r.SourceName.str(), "QRZ subscription");
    EXPECT_EQ(r.Address.str(), "Hans Muster, Hauptstr. 1, 80331 Muenchen-Mitte");
    // City loses the postal code and the hyphen, while Address keeps the line unchanged: 80331
    // Muenchen-Mitte gives MuenchenMitte.
    EXPECT_EQ(r.City.str(), "MuenchenMitte");
    EXPECT_EQ(r.Locator.str(), "JN58td");
    EXPECT_EQ(r.Dxcc.str(), "Germany");
    EXPECT_EQ(r.TimeZone, 1);
    EXPECT_DOUBLE_EQ(r.Latitude, 48.137);
    EXPECT_EQ(statuses.at(0), "Getting session key");

    // the key of the reply replaces the old one; an Error element ends as not found, the key stays
    statuses.clear();
    TCDCallData x;
    EXPECT_FALSE(lookUp(book, x, "XX1XX"));
    EXPECT_EQ(sessionRequests, 1);
    EXPECT_EQ(server.requests.last().target, "/xml/current/?s=KEY%20456;callsign=XX1XX");
    EXPECT_TRUE(statuses.contains("ERROR when getting call data: Not found: XX1XX"));
    EXPECT_FALSE(x.Found);
    EXPECT_TRUE(book.HasSessionKey());
    TCDCallData again;
    // The result is not checked here. What counts is the target: KEY 456 is still in use after the
    // error reply, and no second login was made.
    lookUp(book, again, "DL1ABC");
    EXPECT_EQ(server.requests.last().target, "/xml/current/?s=KEY%20456;callsign=DL1ABC");
    EXPECT_EQ(sessionRequests, 1);

    // no reply was written anywhere
    for (const QString &dir : {home.path(), QDir::currentPath(), config.path()}) {
        // Unlike the QRZ page, which is kept in Debughelp.txt, an XML reply carries a session key
        // and must not end up in a file.
        QDirIterator it(dir, {"Debughelp.txt", "XMLSessionKey.txt", "XMLCallData.txt"}, QDir::Files,
                        QDirIterator::Subdirectories);
        EXPECT_FALSE(it.hasNext()) << dir.toStdString();
    }
    for (const QString &s : statuses)
        EXPECT_FALSE(s.contains("KEY")) << s.toStdString();
}

TEST_F(InternetCallbookTest, AnHttpTemplateWithALoginGoesOverHttps)
{
    SetQRZTemplate(SettingsIni(),
                   "http://" + server.hostAndPort() + "/xml/current/?username=op;password=secret");
    TInternetCallBook book(SettingsIni(), ProgramValues());
    TCDCallData r;
    EXPECT_TRUE(lookUp(book, r, "DL1ABC"));
    EXPECT_EQ(server.requests.size(), 2); // the server speaks TLS only

    // Only a URL with a login is moved to https. user and pass in the query count as one, and so
    // does me:pw@ before the host, but a plain call query stays on http.
    EXPECT_EQ(SecureLoginUrl("http://h/p?call=%s"), "http://h/p?call=%s");
    EXPECT_EQ(SecureLoginUrl("http://h/p?user=a&pass=b"), "https://h/p?user=a&pass=b");
    // Only login values are encoded. Items are parted by ";" here, so p&w=1 is taken whole and
    // becomes p%26w%3D1, while the blank in x stays.
    EXPECT_EQ(EncodeLoginValues("https://h/p?username=a b;password=p&w=1;x=a b"),
              "https://h/p?username=a%20b;password=p%26w%3D1;x=a b");
    EXPECT_EQ(SecureLoginUrl("http://me:pw@h/p"), "https://me:pw@h/p");
    EXPECT_EQ(ShownUrl("https://me:pw@h:8/p/q?password=x#f"), "https://h:8/p/q");
}

TEST_F(InternetCallbookTest, PostFileEmptyAndUnknownTemplates)
{
    // Post: the call goes encoded in the body
    SetQRZTemplate(SettingsIni(), "QRZ=" + server.base() + "/page;Post;call");
    {
        TInternetCallBook book(SettingsIni(), ProgramValues());
        TCDCallData r;
        // The handler looks for the call in the URL only, so a call sent in the body finds
        // nothing. The subject here is the request, not the result.
        EXPECT_FALSE(lookUp(book, r, "DL1ABC"));
        ASSERT_EQ(server.requests.size(), 1);
        EXPECT_EQ(server.requests.at(0).method, "POST");
        EXPECT_EQ(server.requests.at(0).body, "call=DL1ABC");
    }
    // File: read like a reply, then ends like one
    home.writeFile("page.html", qrzPage("DL1ABC"));
    SetQRZTemplate(SettingsIni(), "QRZ=" + home.file("page.html") + ";File");
    // No template, a name other than QRZ and an unknown method: nothing can be fetched, yet the
    // lookup must still raise one fields and one end event, so that a caller waiting for them is
    // not left hanging.
    for (const char *templ : {"", "Other=https://127.0.0.1:1/x;Get", "QRZ=x;Gopher"}) {
        fieldEvents = endEvents = 0;
        if (*templ)
            SetQRZTemplate(SettingsIni(), QString::fromLatin1(templ));
        else
            SetQRZTemplate(SettingsIni(), QString());
        TInternetCallBook book(SettingsIni(), ProgramValues());
        TCDCallData r;
        EXPECT_FALSE(lookUp(book, r, "DL1ABC")) << templ;
        EXPECT_EQ(fieldEvents, 1) << templ;
        EXPECT_EQ(endEvents, 1) << templ;
    }
    SetQRZTemplate(SettingsIni(), "QRZ=" + home.file("page.html") + ";File");
    fieldEvents = endEvents = 0;
    TInternetCallBook book(SettingsIni(), ProgramValues());
    TCDCallData r;
    EXPECT_TRUE(lookUp(book, r, "DL1ABC"));
    EXPECT_EQ(r.Call.str(), "DL1ABC");
    EXPECT_EQ(fieldEvents, 1);
}

TEST_F(InternetCallbookTest, NotConnected)
{
    SetInternetProbe([] { return false; });
    InternetStatus().State = 2;
    TInternetCallBook book(SettingsIni(), ProgramValues());
    TCDCallData r;
    EXPECT_FALSE(lookUp(book, r, "DL1ABC"));
    // Offline, Call holds the message instead of a callsign, cut to 20 characters, and no request
    // is tried.
    EXPECT_EQ(r.Call.str(), TranslateText("Not Connected").left(20));
    EXPECT_EQ(fieldEvents, 1);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(InternetCallbookTest, LoginsLeaveTheSettingsFile)
{
    // an older settings file with the logins in clear
    SettingsIni().WriteString("Callbook-CD", "HAMCALL_UserName", "op");
    SettingsIni().WriteString("Callbook-CD", "HAMCALL_PW", "clear-pw");
    SettingsIni().WriteString("Callbook-CD", "QRZURL", "https://x/xml/current/?username=op;password=qrz-pw");
    // Building the book is enough to move the logins, without a lookup: the password line leaves
    // the file for the key store, and the stored template loses its password.
    TInternetCallBook book(SettingsIni(), ProgramValues());
    const QByteArray ini = home.readFile("TARNWIK5.INI");
    EXPECT_FALSE(ini.contains("HAMCALL_PW")) << ini.constData();
    EXPECT_FALSE(ini.contains("clear-pw"));
    EXPECT_FALSE(ini.contains("qrz-pw"));
    EXPECT_TRUE(ini.contains("HAMCALL_UserName=op"));
    EXPECT_EQ(keyStore.at("Callbook-CD/HAMCALL_PW"), "clear-pw");
    EXPECT_EQ(CallbookPassword(SettingsIni()), "clear-pw");
    // The template comes back whole on reading, password included, though the file no longer has
    // it.
    EXPECT_TRUE(QRZTemplate(SettingsIni()).endsWith("password=qrz-pw"));

    SetCallbookPassword(SettingsIni(), "new pw");
    EXPECT_EQ(keyStore.at("Callbook-CD/HAMCALL_PW"), "new pw");
    EXPECT_FALSE(home.readFile("TARNWIK5.INI").contains("new pw"));
}

TEST_F(InternetCallbookTest, ALoginLeavesTheSettingsFileTheCallbookWasGiven)
{
    SettingsIni().WriteString("Callbook-CD", "HAMCALL_PW", "main-pw");
    TPrivateINI other(QStringLiteral("OTHER.INI"));
    other.WriteString("Callbook-CD", "HAMCALL_UserName", "op");
    other.WriteString("Callbook-CD", "HAMCALL_PW", "other-pw");
    // The book clears the file it was given and not the main one: OTHER.INI loses its password,
    // TARNWIK5.INI keeps main-pw. The key store entry is named by section and key without the
    // file, so either file's password would land under the same name.
    TInternetCallBook book(other, ProgramValues());
    const QByteArray ini = home.readFile("OTHER.INI");
    EXPECT_TRUE(ini.contains("HAMCALL_UserName=op")) << ini.constData();
    EXPECT_FALSE(ini.contains("other-pw"));
    EXPECT_EQ(keyStore.at("Callbook-CD/HAMCALL_PW"), "other-pw");
    EXPECT_TRUE(home.readFile("TARNWIK5.INI").contains("HAMCALL_PW=main-pw"));
}

TEST(QRZPage, LinesByPosition)
{
    // without "KEEP US ON" the call is on line 1
    TCDCallData r;
    ParseQRZPage({"T(1,1,1)[0,0]=header", "T(1,1,1)[0,1]=K1ABC", "John Q Public", "12 Elm Street",
                  "Springfield, IL 62701", "look up", "Latitude", "39.78", "Longitude", "-89.65"},
                 r);
    EXPECT_EQ(r.Call.str(), "K1ABC");
    EXPECT_TRUE(r.Dxcc.isEmpty());
    EXPECT_EQ(r.NameLine.str(), "John Q Public");
    EXPECT_EQ(r.FirstName.str(), "John");
    EXPECT_EQ(r.MiddleName.str(), "Q");
    EXPECT_EQ(r.FamilyName.str(), "Public");
    EXPECT_EQ(r.AddressLine1.str(), "12 Elm Street");
    EXPECT_EQ(r.AddressLine2.str(), "Springfield, IL 62701");
    EXPECT_DOUBLE_EQ(r.Latitude, 39.78);
    EXPECT_DOUBLE_EQ(r.Longitude, -89.65);

    // a station in the USA: town, state and postal code from the second address line
    TCDCallData us;
    // After KEEP US ON come country, call and name. Country is taken from the line before "look
    // up", USA here, and not from the first one, United States.
    ParseQRZPage({"KEEP US ON", "United States", "K1ABC", "John Public", "12 Elm Street",
                  "Springfield, IL 62701", "USA", "look up"},
                 us);
    EXPECT_EQ(us.Country.str(), "USA");
    // Springfield, IL 62701 is split at the comma into the town, then state and postal code.
    EXPECT_EQ(us.City.str(), "Springfield");
    EXPECT_EQ(us.State.str(), "IL");
    EXPECT_EQ(us.Zip.str(), "62701");
    EXPECT_EQ(us.Address.str(), "John Public, 12 Elm Street, Springfield, IL 62701");
    EXPECT_EQ(us.FamilyName.str(), "Public");

    // elsewhere: postal code first
    TCDCallData de;
    ParseQRZPage({"KEEP US ON", "Germany", "DL1ABC", "Hans Muster", "Hauptstr. 1", "80331 Muenchen,",
                  "Germany", "look up", "GMT offset", "1 hour"},
                 de);
    // The first word of "80331 Muenchen," is the postal code, and the rest is the town without its
    // closing comma.
    EXPECT_EQ(de.Zip.str(), "80331");
    EXPECT_EQ(de.City.str(), "Muenchen");
    EXPECT_EQ(de.TimeZone, 1);

    TCDCallData none;
    none.Call = "OLD";
    ParseQRZPage({"KEEP US ON", "x", "Your search PRODUCED NO RESULTS"}, none);
    EXPECT_TRUE(none.Call.isEmpty());
}

TEST(XMLDecoder, NextElement)
{
    struct Case {
        const char *line;
        TXMLElement element;
        const char *value;
    };
    // A tag counts only with its closing bracket, so "<Key" gives xmlNone. The value needs the end
    // tag on the same line: "<fname>Hans" names xmlFName but leaves the value empty. End tags and
    // unknown names give xmlNone, and letter case does not matter, as "<callsign>" matches the tag
    // CALLSIGN.
    const Case cases[] = {
        {"  <Key>abc</Key>", TXMLElement::xmlKey, "abc"},
        {"<fname>Hans", TXMLElement::xmlFName, ""},
        {"<callsign>", TXMLElement::cmlCallSign, ""},
        {"<p_call>W1AW</p_call>", TXMLElement::xmlp_Call, "W1AW"},
        {"<_uviews>3</_uviews>", TXMLElement::xml_UViews, "3"},
        {"</Key>", TXMLElement::xmlNone, ""},
        {"<QRZDatabase version=\"1\">", TXMLElement::xmlNone, ""},
        {"<Key", TXMLElement::xmlNone, ""},
        {"no tag", TXMLElement::xmlNone, ""},
        {"<unknown>x</unknown>", TXMLElement::xmlNone, ""},
    };
    for (const Case &c : cases) {
        const auto [element, value] = TXMLDecoder::NextElement(QString::fromLatin1(c.line));
        EXPECT_EQ(int(element), int(c.element)) << c.line;
        EXPECT_EQ(value.toStdString(), c.value) << c.line;
    }
    EXPECT_EQ(TXMLDecoder::TagOf(TXMLElement::cmlCallSign), "CALLSIGN");
    EXPECT_EQ(TXMLDecoder::TagOf(TXMLElement::xmlGMTOffset), "GMTOFFSET");
}
