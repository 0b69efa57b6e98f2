#include "callbook_fixture.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "qso/racb_callbook.h"

#include <QDir>
#include <QFile>
#include <QLocale>

using tnk::test::CallbookTest;

namespace {

class RACBBookTest : public CallbookTest {
protected:
    void SetUp() override
    {
        CallbookTest::SetUp();
        // A value inherited from the environment would otherwise reach the tests, and the version
        // expected below is a fixed 7.
        qunsetenv("TNK_RACB_VERSION");
    }
    // the stand-in library in the program folder and a CD folder of the given name
    void provide(bool library, const QString &cdFolder = QStringLiteral("cd"))
    {
        // QFile::copy fails if the target exists, so a test may ask for the library only once. A
        // failed ASSERT leaves only this helper, not the test that called it.
        if (library) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(TNK_RACB_STANDIN), home.file("libraccd32a.so")));
        }
        QDir(home.path()).mkpath(cdFolder);
        SettingsIni().WriteString("Callbook-CD", "CDDrive_RACB", home.file(cdFolder));
    }
};

// Notes the order in which a record fires its events. The handlers keep a pointer to this object,
// so it must stay in place for as long as the record can still fire them.
struct Events {
    QStringList seen;
    void watch(TCDCallData &r)
    {
        r.OnFieldsAvailable = [this](TCDCallData *d) { seen << "fields " + d->Call.str(); };
        // A call without a sender is noted as "end", so a list holding only "status" also proves
        // that no such call came.
        r.OnStatus = [this](TCDCallBook *sender) { seen << (sender ? "status" : "end"); };
    }
};

} // namespace

TEST(RACBCompletion, AddressParts)
{
    // Input fields first, then the expected result. Commas separate the parts of the address, and
    // the words of the first part become family, first and middle name.
    struct Case {
        const char *name;
        const char *address, *city, *state, *zip, *country;
        const char *family, *first, *middle, *wantCity, *wantZip, *line3, *line5;
    };
    const Case cases[] = {
        {"one name word", "SMITH, 1 MAIN ST, LINE3, LINE4, LINE5", "Town", "", "", "", "SMITH", "", "",
         "Town", "", "LINE3", "LINE5"},
        {"two name words", "SMITH JOHN", "Town", "", "", "", "SMITH", "JOHN", "", "Town", "", "", ""},
        {"three name words", "SMITH JOHN PAUL", "Town", "", "", "", "SMITH", "JOHN", "PAUL", "Town", "", "",
         ""},
        {"prefixed postal code", "SMITH JOHN, HAUPTSTR 1, D-12345 Berlin", "", "", "", "Germany", "SMITH",
         "JOHN", "", "Berlin", "D-12345", "D-12345 Berlin, D-12345", "Germany"},
        {"plain postal code", "SMITH, HAUPTSTR 1, 12345 Berlin", "", "", "", "", "SMITH", "", "", "Berlin",
         "12345", "12345 Berlin, 12345", ""},
        {"a lone digit stays in the town", "SMITH, ROUTE 9", "", "", "", "", "SMITH", "", "", "ROUTE 9", "",
         "", ""},
        {"state then zip", "DOE JANE, 5 ELM ST, NEW YORK", "New York", "NY", "10001", "USA", "DOE", "JANE",
         "", "New York", "10001", "NEW YORK, NY, 10001", "USA"},
        {"long line cut to 50", "DOE, 5 ELM ST, AN EXTREMELY LONG THIRD ADDRESS LINE OF 48 CHARS", "X", "NY",
         "10001", "", "DOE", "", "", "X", "10001", "AN EXTREMELY LONG THIRD ADDRESS LINE OF 48 CHARS, ", ""},
    };
    for (const Case &c : cases) {
        TCDCallData r;
        r.Address = QString::fromLatin1(c.address);
        r.City = QString::fromLatin1(c.city);
        r.State = QString::fromLatin1(c.state);
        r.Zip = QString::fromLatin1(c.zip);
        r.Country = QString::fromLatin1(c.country);
        CompleteRACBRecord(r);
        EXPECT_EQ(r.FamilyName.str().toStdString(), c.family) << c.name;
        EXPECT_EQ(r.FirstName.str().toStdString(), c.first) << c.name;
        EXPECT_EQ(r.MiddleName.str().toStdString(), c.middle) << c.name;
        EXPECT_EQ(r.City.str().toStdString(), c.wantCity) << c.name;
        EXPECT_EQ(r.Zip.str().toStdString(), c.wantZip) << c.name;
        EXPECT_EQ(r.AddressLine3.str().toStdString(), c.line3) << c.name;
        EXPECT_EQ(r.AddressLine5.str().toStdString(), c.line5) << c.name;
    }
}

TEST(RACBBuffer, StartsWithACharacter)
{
    TCDCallData r;
    // The buffer has to begin with a tag byte. Here it begins with a letter, and nothing is stored
    // even though tags follow later.
    ReadRACBBuffer(QByteArray("K1ABC\001K1ABC\002DOE JANE"), r);
    EXPECT_TRUE(r.Call.isEmpty());
    EXPECT_TRUE(r.Address.isEmpty());
    // a field runs to the next tag or a 0 byte, cut to the field's width
    ReadRACBBuffer(QByteArray("\001W1ABCDEFGHIJKLMNOPQRSTUVWXYZ") + QByteArray(1, '\0') + "\004Late", r);
    // Twenty characters remain: W1 and the 18 letters A to R.
    EXPECT_EQ(r.Call.str(), "W1ABCDEFGHIJKLMNOPQR");
    // The 0 byte ends the reading, so the text behind it fills no field.
    EXPECT_TRUE(r.City.isEmpty());
}

TEST_F(RACBBookTest, LooksUpThroughTheLibrary)
{
    provide(true);
    SettingsIni().WriteString("Callbook-CD", "CDType", "RACB");
    EnsureCallBook(SettingsIni(), ProgramValues(), false);
    ASSERT_NE(CallBookController(), nullptr);
    auto *book = dynamic_cast<TRACBCallBook *>(CallBookController()->CDBook.get());
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(book->Ready) << book->LibraryState().toStdString();
    EXPECT_EQ(book->VersionNr, 7);
    EXPECT_TRUE(boxes.isEmpty());

    // the numbers are read with a decimal point whatever the language
    const QLocale previous;
    // German writes a decimal comma, so a conversion that followed the default locale would not
    // read 42.25 as expected.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TCDCallData r;
    QStringList fields;
    r.SetFieldsEvent([&](TCDCallData *d) { fields << d->Call.str(); });
    r.LookUp("DL1ABC/P");
    // The default locale belongs to the whole process. It is restored before the first ASSERT,
    // which could leave the test early and pass German on to later tests.
    QLocale::setDefault(previous);

    ASSERT_TRUE(r.Found);
    // One entry means the event fired once, and the call it saw no longer has the /P.
    EXPECT_EQ(fields, QStringList{"DL1ABC"});
    EXPECT_EQ(r.SourceName.str(), "RACB Local");
    EXPECT_EQ(r.FamilyName.str(), "SMITH");
    EXPECT_EQ(r.FirstName.str(), "JOHN");
    EXPECT_EQ(r.MiddleName.str(), "PAUL");
    EXPECT_EQ(r.State.str(), "NY");
    EXPECT_EQ(r.LicenceClass.str(), "Extra");
    EXPECT_EQ(r.LicenceDate.str(), "19990101"); // tag 9 after it adds nothing
    EXPECT_DOUBLE_EQ(r.Longitude, -71.5);
    EXPECT_DOUBLE_EQ(r.Latitude, 42.25);
    EXPECT_EQ(r.AreaCode.str(), "212");
    EXPECT_EQ(r.County.str(), "Kings");
    EXPECT_EQ(r.TimeZone, -5);
    EXPECT_EQ(r.BirthDate.str(), "1950-01-01");
    EXPECT_EQ(r.Dxcc.str(), "K");
    EXPECT_EQ(r.Country.str(), "USA"); // tags 18 and 20 after it add nothing
    EXPECT_EQ(r.StreetAddress.str(), "12 MAIN ST");
    EXPECT_EQ(r.AddressLine3.str(), "APT 4, NY");
    EXPECT_EQ(r.AddressLine5.str(), "USA");

    TCDCallData k;
    k.LookUp("K1ABC");
    // Found can be true while the record stays empty, so it is no proof that a field was filled.
    EXPECT_TRUE(k.Found);
    EXPECT_TRUE(k.Call.isEmpty());
    EXPECT_TRUE(k.Address.isEmpty());
}

TEST_F(RACBBookTest, AnswersOfTheLibrary)
{
    provide(true);
    TRACBCallBook book(SettingsIni());
    ASSERT_TRUE(book.CheckCD(true));
    // The message is delivered in the Call field, which holds 20 characters, so the expected text
    // is cut the same way.
    const QString notFound = TranslateText("RACBNOTFOUND").left(20);
    struct Case {
        const char *call;
        QString wantCall, wantAddress;
        bool readyAfter;
    };
    // An unknown call leaves the book ready. An error code puts its message in Call and its number
    // in Address, and makes the book unready.
    const Case cases[] = {
        {"W1NF", notFound, "", true},
        {"W2NF", notFound, "", true},
        {"W4NF", notFound, "", true},
        {"W7ERR", TranslateText("RACBErrorCode"), "7", false},
    };
    for (const Case &c : cases) {
        // The error case clears Ready, so it is set again to keep the cases independent of their
        // order.
        book.Ready = true;
        TCDCallData r;
        Events e;
        e.watch(r);
        EXPECT_FALSE(book.LookUp(c.call, r)) << c.call;
        EXPECT_EQ(r.Call.str(), c.wantCall) << c.call;
        EXPECT_EQ(r.Address.str(), c.wantAddress) << c.call;
        EXPECT_EQ(book.Ready, c.readyAfter) << c.call;
        EXPECT_EQ(e.seen, QStringList{"status"}) << c.call; // no fields event
    }
}

TEST_F(RACBBookTest, WrongOrUnreadableCD)
{
    auto *dict = LoadDictionary(-1, home.file("none.MLD"));
    // Only RACBERROR1 has an entry, so its box shows the translated text with the number 5 filled
    // in, while WRONGRACBCD comes back as the bare key.
    dict->LoadFromText("Deutsch\tEnglish\nRACBERROR1\tCD error %d\tCD-Fehler %d\n");
    struct Case {
        const char *folder;
        QString box;
    };
    const Case cases[] = {{"wrongcd", "WRONGRACBCD"}, {"brokencd", "CD-Fehler 5"}};
    bool copied = false;
    for (const Case &c : cases) {
        // Both passes share one home, so the library is copied in the first pass only.
        provide(!copied, c.folder);
        copied = true;
        boxes.clear();
        TRACBCallBook book(SettingsIni());
        EXPECT_FALSE(book.CheckCD(false)) << c.folder;
        // CheckCD(false) reports failure by its result alone; the box appears only with
        // CheckReady.
        EXPECT_TRUE(boxes.isEmpty()) << c.folder;
        EXPECT_FALSE(book.CheckReady()) << c.folder;
        EXPECT_EQ(boxes, QStringList{c.box});
        EXPECT_FALSE(book.Ready);
    }
    // The dictionary is shared by the program and would change the texts that later tests compare.
    UnloadDictionary();
}

TEST_F(RACBBookTest, WithoutTheLibrary)
{
    provide(false);
    SettingsIni().WriteString("Callbook-CD", "CDType", "RACB");
    EnsureCallBook(SettingsIni(), ProgramValues(), false);
    ASSERT_NE(CallBookController(), nullptr);
    auto *book = dynamic_cast<TRACBCallBook *>(CallBookController()->CDBook.get());
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->LibraryState().startsWith("not loaded")) << book->LibraryState().toStdString();
    EXPECT_FALSE(book->Ready);
    // The controller and its book exist even without the library, so callers have to ask CanLookUp
    // and not just test the pointer.
    EXPECT_FALSE(CallBookController()->CanLookUp());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();

    // the completion still runs, on an empty record
    TCDCallData r;
    Events e;
    e.watch(r);
    EXPECT_FALSE(book->LookUp("DL1ABC", r));
    EXPECT_FALSE(r.Found);
    // Unlike a call that is not found, a missing library still fires the fields event, here with
    // an empty call.
    EXPECT_EQ(e.seen, (QStringList{"status", "fields "}));
}
