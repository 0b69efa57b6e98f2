/*
 * Checks the dBase manager list and the GoList source one by one, then the controller that runs
 * them together with a web source. A test writes its files and settings first, opens the source,
 * and compares the entries as text. Message boxes are collected in the fixture's boxes, so a
 * failure at opening can be checked by its wording and count. LookUp fills a list handed in, while
 * Search works on the source's own Results and LastKey. The controller tests record events, since
 * web answers arrive only while the event loop runs.
 */
#include "qsl_manager_fixture.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "qsl/golist_source.h"
#include "qsl/manager_list_source.h"
#include "qsl/qsl_manager_controller.h"

#include <QFile>

using namespace tnk::test;

namespace {

// Deliberately out of order, with DL1ABC/MM ahead of DL1ABC, so a sorted result cannot come from
// file order. DL1ABCD shares the beginning but is another station and must not match.
const std::vector<ManagerRow> kRows = {
    {"DL1ABCD", "K9XXX", "longer call", "20200101"},
    {"DL1ABC/MM", "W2MGR", "maritime", "20230505"},
    {"DL1ABC", "W1MGR", "direct only", "20240101"},
    {"VP8XYZ", "G0MGR", "bureau", "20230505"},
    {"DK0AA", "DL9\xC3\xA4MGR", "", ""},
};

class ManagerSourcesTest : public QSLManagerTest {};

TEST_F(ManagerSourcesTest, ManagerListFindsTheBaseCallAndItsSuffixesInOrder)
{
    SettingsIni().WriteString("QSL_Manager", "MGRLS", WriteManagerList(home.path(), kRows));
    TQSLMGRLS source(SettingsIni());
    ASSERT_TRUE(source.Open());
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(source.IsSource("mgrls"));

    // The suffix is dropped before searching: "DL1ABC/P" becomes the key "DL1ABC", which finds the
    // plain call and "/MM" but not "/P" itself, as no such row exists.
    source.Search("DL1ABC/P");
    EXPECT_EQ(source.LastKey.str(), "DL1ABC");
    EXPECT_EQ(Describe(source.Results), (QStringList{"MGRLS|DL1ABC|W1MGR|direct only|20240101",
                                                     "MGRLS|DL1ABC/MM|W2MGR|maritime|20230505"}));

    // the same base call asks nothing again; an unknown one leaves no "not found" entry
    source.Results.clear();
    // LastKey still holds "DL1ABC", so the cleared Results stay empty although the list has two
    // matching rows.
    source.Search("DL1ABC");
    EXPECT_TRUE(source.Results.empty());
    source.Search("ZZ0ZZ");
    EXPECT_TRUE(source.Results.empty());

    // texts by the file's code page (Windows-1252 here)
    TQSLMGRList list;
    source.LookUp("DK0AA", list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Manager, QString::fromUtf8("DL9\xC3\xA4MGR"));
}

// The record count in a dBase header is only the file's word: it cannot make the list read rows the
// file does not hold, nor allocate for them.
TEST_F(ManagerSourcesTest, ManagerListHeaderCountsBeyondTheFileAreBounded)
{
    const QString path = WriteManagerList(home.path(), kRows);
    SettingsIni().WriteString("QSL_Manager", "MGRLS", path);
    // 2^31 is read by the dBase library without its top bit, as no rows at all.
    const std::vector<std::pair<quint32, size_t>> cases = {
        {6, 1}, {1000000, 1}, {quint32(1) << 31, 0}, {0xFFFFFFFF, 1}};
    // The same file is patched again in each pass, so only the claimed count differs; the five
    // rows stay as written. VP8XYZ is the fourth row and is found whenever the count read covers
    // it.
    for (const auto &[claimed, found] : cases) {
        QFile file(path);
        // ReadWrite keeps the existing contents; WriteOnly alone would truncate the file.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // A dBase header holds its record count in bytes 4 to 7, lowest byte first: 1000000 is
        // written as 40 42 0F 00 in hex.
        ASSERT_TRUE(file.seek(4));
        const char bytes[4] = {char(claimed & 0xFF), char((claimed >> 8) & 0xFF), char((claimed >> 16) & 0xFF),
                               char(claimed >> 24)};
        file.write(bytes, 4);
        // Closed before the source opens the file, so that the patched bytes are on disk.
        file.close();
        TQSLMGRLS source(SettingsIni());
        ASSERT_TRUE(source.Open()) << claimed;
        TQSLMGRList list;
        source.LookUp("VP8XYZ", list);
        ASSERT_EQ(list.size(), found) << claimed;
        // With the count 2^31 the list is empty, and indexing it would be out of range.
        if (found) {
            EXPECT_EQ(list[0]->Manager, "G0MGR");
        }
        list.clear();
        source.LookUp("ZZ9ZZ", list);
        EXPECT_TRUE(list.empty()) << claimed;
    }
}

TEST_F(ManagerSourcesTest, ManagerListAddressFromItsDirectoryElseTheCallbook)
{
    SettingsIni().WriteString(
        "QSL_Manager", "MGRLS",
        WriteManagerList(home.path(), kRows,
                         {{"W1MGR", {"Ann Miller", "1 QSL Road", "Boston", "MA", "USA"}}}));
    TQSLMGRLS source(SettingsIni());
    ASSERT_TRUE(source.Open());
    TQSLMAddress address;
    // The directory holds "W1MGR"; asking in lower case shows that the match ignores case.
    source.GetAddress("w1mgr", address);
    EXPECT_EQ(address.AddressLine1.str(), "Ann Miller");
    EXPECT_EQ(address.AddressLine5.str(), "USA");

    // not in the directory and no callbook: nothing filled
    TQSLMAddress other;
    source.GetAddress("G0MGR", other);
    EXPECT_TRUE(other.AddressLine1.str().isEmpty());
}

TEST_F(ManagerSourcesTest, MissingManagerListIsSaidOnceThenFindsNothing)
{
    // An empty setting and a path in a folder that does not exist must give the same single
    // message.
    for (const QString &path : {QString(), home.file("nowhere/MGR.DBF")}) {
        boxes.clear();
        SettingsIni().WriteString("QSL_Manager", "MGRLS", path);
        TQSLMGRLS source(SettingsIni());
        EXPECT_FALSE(source.Open());
        EXPECT_EQ(boxes, QStringList{TranslateText("MGRFILENOTFND")});
        TQSLMGRList list;
        source.LookUp("DL1ABC", list);
        EXPECT_TRUE(list.empty());
        // Still one box: looking up in a source that failed to open adds no second message.
        EXPECT_EQ(boxes.size(), 1);
    }
}

TEST_F(ManagerSourcesTest, GoListCountsAndLines)
{
    InstallGoList();
    TQSLRoute source(SettingsIni(), ProgramValues());
    ASSERT_TRUE(source.Open());
    EXPECT_TRUE(boxes.isEmpty());

    struct Case {
        const char *call;
        QStringList entries;
    };
    // An entry may carry a note or a full address in its info part, and one call may give two
    // entries. NONE1X and MANY1X both give an empty list. FULL1X checks that a manager text of
    // 3000 - 8 = 2992 letters comes through uncut.
    const Case cases[] = {
        {"ONE1X", {"GOLIST|ONE1X|ZZ9MGR||"}},
        {"NONE1X", {}},
        {"MANY1X", {}},
        {"VP8XYZ", {"GOLIST|VP8XYZ|XX1XX|via bureau|", "GOLIST|VP8XYZ|G0ABC|1 Main Road,Leeds,UK|"}},
        {"FULL1X", {"GOLIST|FULL1X|" + QString(3000 - 8, 'A') + "||"}},
    };
    for (const Case &c : cases) {
        TQSLMGRList list;
        source.LookUp(c.call, list);
        EXPECT_EQ(Describe(list), c.entries) << c.call;
    }
    // its own search keeps the call and adds the "not found" entry
    source.Search("NONE1X");
    ASSERT_EQ(source.Results.size(), 1u);
    EXPECT_EQ(source.Results[0]->Manager, TranslateText("RACBNOTFOUND"));
    EXPECT_TRUE(source.LastKey.str().isEmpty());

    // an address line "MANAGER-street,town,..." is the address
    TQSLMAddress address;
    address.Call = QStringLiteral("VP8XYZ");
    // The first of the two VP8XYZ entries is used: its manager XX1XX replaces the call set above,
    // and its info becomes the first address line.
    source.GetAddress("VP8XYZ", address);
    EXPECT_EQ(address.Call.str(), "XX1XX");
    EXPECT_EQ(address.AddressLine1.str(), "via bureau");
}

TEST_F(ManagerSourcesTest, GoListFailuresAreSaidAtOpen)
{
    {
        TQSLRoute source(SettingsIni(), ProgramValues()); // no library in the program folder
        EXPECT_FALSE(source.Open());
        ASSERT_EQ(boxes.size(), 1);
        // The box has the translated message on its first line and the detail, here the library's
        // file name, on the second.
        const QStringList lines = boxes[0].split('\n');
        EXPECT_EQ(lines.value(0), TranslateText("GOWIN32.DLL could not be located !"));
        EXPECT_TRUE(lines.value(1).contains("libgowin32.so")) << lines.value(1).toStdString();
        TQSLMGRList list;
        source.LookUp("ONE1X", list);
        EXPECT_TRUE(list.empty());
    }
    boxes.clear();
    // Library and database file both exist now, so opening gets past those checks and fails at the
    // database itself.
    InstallGoList(home.file("broken"));
    {
        TQSLRoute source(SettingsIni(), ProgramValues());
        EXPECT_FALSE(source.Open());
        EXPECT_EQ(boxes.value(0).split('\n').value(0),
                  TranslateText("The GOList Database could not be opened !"));
    }
    boxes.clear();
    // The library from the previous step is still installed; only the database path is wrong,
    // which gives the missing-file message instead.
    SettingsIni().WriteString("QSL_Manager", "GOLIST", home.file("gone.ovl"));
    TQSLRoute source(SettingsIni(), ProgramValues());
    EXPECT_FALSE(source.Open());
    EXPECT_EQ(boxes, QStringList{TranslateText("MGRFILENOTFND")});
}

// ---- the controller ---------------------------------------------------------------------------------

struct Recorder {
    QStringList events; // "<sender>:<entries>" per result event, "end" for the end
    void bind(TQSLMSearchController &c)
    {
        // The lambda keeps the recorder and the controller by reference, so both must outlive the
        // search. Results is read at the time of the event, when it holds the entries being
        // reported; a null sender marks the end.
        c.OnResult = [this, &c](TQSLMBase *sender) {
            if (!sender) {
                events << "end";
                return;
            }
            QStringList sources;
            for (const auto &e : c.Results)
                sources << e->SourceName + ":" + e->Manager;
            events << sources.join(',');
        };
    }
};

TEST_F(ManagerSourcesTest, ControllerAsksTheSourcesInItsOwnOrderOncePerBaseCall)
{
    TlsServer server;
    server.handler = [](const HttpRequest &) {
        return HttpReply{"200 OK", "text/html", QRZPage({{"DL1ABC", "DL5WEB", "from the web", "2025"}})};
    };
    UseServer(server.base());
    SettingsIni().WriteString("QSL_Manager", "MGRLS", WriteManagerList(home.path(), kRows));
    InstallGoList();
    // Listed in reverse on purpose: the details below show MGRLS asked first, then GOLIST, then
    // the web.
    SettingsIni().WriteString("QSL_Manager", "QSLMGRType", "INTERNET,GOLIST,MGRLS,");
    SettingsIni().WriteString("QSL_Manager", "INTERNET", "1,");

    TQSLMSearchController controller;
    ASSERT_TRUE(controller.LoadSources(SettingsIni(), ProgramValues()));
    Recorder r;
    r.bind(controller);
    QStringList details;
    controller.OnStatus = [&](bool) { details << controller.StatusDetail; };

    controller.Search("DL1ABC/P");
    // The web answer needs the event loop, so the test waits for "end" before comparing.
    ASSERT_TRUE(WaitUntil([&] { return r.events.contains("end"); }));
    // GOLIST was asked but has no event, as it knows nothing of DL1ABC; a source without entries
    // stays silent when another one has found something.
    EXPECT_EQ(r.events, (QStringList{"MGRLS:W1MGR,MGRLS:W2MGR", "QRZ:DL5WEB", "end"}));
    EXPECT_EQ(details, (QStringList{"MGRLS", "GOLIST", server.base() + "/qsl/?callsign=DL1ABC"}));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].target, "/qsl/?callsign=DL1ABC");

    // the same base call asks no source and ends at once
    r.events.clear();
    // Blanks around the call are ignored. No wait is needed, because "end" comes before Search
    // returns.
    controller.Search(" DL1ABC ");
    EXPECT_EQ(r.events, QStringList{"end"});
    controller.Search("");
    EXPECT_EQ(r.events, (QStringList{"end", "end"}));
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(ManagerSourcesTest, ControllerReportsNotFoundOnceAndSearchesAgain)
{
    SettingsIni().WriteString("QSL_Manager", "MGRLS", WriteManagerList(home.path(), kRows));
    SettingsIni().WriteString("QSL_Manager", "QSLMGRType", "MGRLS,");
    TQSLMSearchController controller;
    ASSERT_TRUE(controller.LoadSources(SettingsIni(), ProgramValues()));
    Recorder r;
    r.bind(controller);
    const QString none = TranslateText("RACBNOTFOUND");
    controller.Search("ZZ0ZZ");
    // The "not found" entry belongs to no source, so nothing stands before its colon.
    EXPECT_EQ(r.events, (QStringList{":" + none, "end"}));
    ASSERT_EQ(controller.Results.size(), 1u);
    EXPECT_EQ(controller.Results[0]->Info, none);
    r.events.clear();
    // A miss is reported in full again, whereas repeating a call that was found gives only "end".
    controller.Search("ZZ0ZZ");
    EXPECT_EQ(r.events, (QStringList{":" + none, "end"}));
}

} // namespace
