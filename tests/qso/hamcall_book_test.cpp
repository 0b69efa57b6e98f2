/*
 * Checks how a HamCall record is parsed and how a local book looks calls up through a library. The
 * record tests hand bytes straight to ParseHamCallRecord and need no files. The HamCallBookTest
 * tests lay out library and data file with provide first, then build the book from the settings,
 * since Ready is expected right after construction. Lookups run through the controller or on a
 * THamCallBook directly, and results are read from a TCDCallData and its events.
 */
#include "callbook_fixture.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "qso/hamcall_book.h"

#include <QDir>
#include <QFile>

using tnk::test::CallbookTest;

namespace {

// Builds a record the way the parser reads it: one tag byte, then the text, with no length or
// separator, so a value ends where the next tag begins. {181, "N1X"} becomes four bytes, 0xB5 and
// N1X.
QByteArray record(std::initializer_list<std::pair<int, const char *>> fields)
{
    QByteArray r;
    for (const auto &[tag, value] : fields)
        r += char(tag) + QByteArray(value);
    return r;
}

class HamCallBookTest : public CallbookTest {
protected:
    // the stand-in library in the program folder and a data folder holding the data file
    void provide(bool library, bool dataFile)
    {
        if (library) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(TNK_HAMCALL_STANDIN), home.file("libhamcal32.so")));
        }
        QDir(home.path()).mkpath("cd");
        if (dataFile)
            home.writeFile("cd/hamcall.dat", "data");
        // The setting spells the file in capitals while the disk has it in lower case, so a ready
        // book must also find it under the other spelling.
        SettingsIni().WriteString("Callbook-CD", "CDDrive_HAMCALL", home.file("cd/HAMCALL.DAT"));
    }
};

} // namespace

TEST(HamCallRecord, ClassCodesAndAddress)
{
    TCDCallData r;
    ParseHamCallRecord(record({{181, "W1AW"},
                               {182, "P"},
                               {183, "CRX"},
                               {184, "Hiram"},
                               {186, "Maxim"},
                               {188, "225 Main St"},
                               {191, "Newington"},
                               {192, "CT"},
                               {193, "06111"},
                               {198, "Hartford"},
                               {199, "-5"},
                               {200, "41.714"},
                               {201, "-72.727"},
                               {202, "FN31pr"},
                               {203, "860"},
                               {209, "USA"},
                               {205, "skipped"}}),
                       r);
    EXPECT_TRUE(r.Found);
    EXPECT_EQ(r.Call.str(), "W1AW");
    EXPECT_EQ(r.LicenceClass.str(), "Tech. Plus");
    // The one-line form leaves out CT and Hartford, which only the separate address lines below
    // carry.
    EXPECT_EQ(r.Address.str(), "Hiram Maxim  (club) (RACES), 225 Main St, 06111 Newington, USA");
    EXPECT_EQ(r.AddressLine1.str(), "Hiram  Maxim"); // no middle name: two blanks
    EXPECT_EQ(r.AddressLine2.str(), "225 Main St");
    EXPECT_EQ(r.AddressLine3.str(), "Hartford");
    EXPECT_EQ(r.AddressLine4.str(), "06111 Newington CT");
    EXPECT_EQ(r.AddressLine5.str(), "USA");
    EXPECT_EQ(r.TimeZone, -5);
    EXPECT_DOUBLE_EQ(r.Latitude, 41.714);
    EXPECT_DOUBLE_EQ(r.Longitude, -72.727);
    EXPECT_EQ(r.Locator.str(), "FN31pr");
    EXPECT_EQ(r.AreaCode.str(), "860");
}

TEST(HamCallRecord, EdgesOfTheFormat)
{
    struct Case {
        const char *name;
        QByteArray text;
        bool found;
        const char *call, *first, *licence;
    };
    // In the last row 4 bytes for the call, 1 for tag 187 and 1000 of filler put tag 184 at offset
    // 1005, past the 1001 bytes that count. The 0 byte needs its explicit length, since
    // QByteArray("\0") alone would be empty.
    const Case cases[] = {
        {"no call field", record({{184, "Nobody"}, {186, "Here"}}), false, "", "Nobody", ""},
        {"text before the first tag is the call", "K2XYZ" + record({{184, "Jane"}, {182, "E"}}), true,
         "K2XYZ", "Jane", "Extra"},
        {"a 0 byte ends the record", record({{181, "W1AW"}}) + QByteArray("\0", 1) + record({{184, "Late"}}),
         true, "W1AW", "", ""},
        {"unknown class letter", record({{181, "N1X"}, {182, "Q"}}), true, "N1X", "", ""},
        {"nothing after 1001 bytes",
         record({{181, "N1X"}, {187, ""}}) + QByteArray(1000, 'x') + record({{184, "Late"}}), true, "N1X", "",
         ""},
    };
    for (const Case &c : cases) {
        TCDCallData r;
        ParseHamCallRecord(c.text, r);
        EXPECT_EQ(r.Found, c.found) << c.name;
        EXPECT_EQ(r.Call.str().toStdString(), c.call) << c.name;
        EXPECT_EQ(r.FirstName.str().toStdString(), c.first) << c.name;
        EXPECT_EQ(r.LicenceClass.str().toStdString(), c.licence) << c.name;
    }
}

TEST(HamCallRecord, DataPath)
{
    // A path with a drive letter is put in capitals, one with slashes keeps its case. A trailing
    // hamcall.dat is cut off and a folder gets its closing separator, but a bare E: stays as it
    // is.
    const std::pair<const char *, const char *> cases[] = {
        {"e:\\hamcall\\hamcall.dat", "E:\\HAMCALL\\"},
        {"E:", "E:"},
        {"d:\\cd", "D:\\CD\\"},
        {"/media/Cd/HamCall.dat", "/media/Cd/"},
        {"/media/Cd", "/media/Cd/"},
    };
    for (const auto &[in, out] : cases) {
        THamCallBook book(SettingsIni());
        book.SetDataPath(QString::fromUtf8(in));
        EXPECT_EQ(book.DataPath.str().toStdString(), out) << in;
    }
}

TEST_F(HamCallBookTest, LooksUpThroughTheLibrary)
{
    provide(true, true);
    SettingsIni().WriteString("Callbook-CD", "CDType", "HAMCALL");
    // Library, data file and both settings must be in place before this call, because Ready is
    // checked straight afterwards.
    BuildCallBookController(SettingsIni(), ProgramValues());
    ASSERT_NE(CallBookController(), nullptr);
    ASSERT_TRUE(CallBookController()->CDBook->Ready);
    EXPECT_TRUE(CallBookController()->CanLookUp());

    TCDCallData r;
    QStringList events;
    r.SetFieldsEvent([&](TCDCallData *d) { events << "fields " + d->Call.str(); });
    r.OnStatus = [&](TCDCallBook *sender) { events << (sender ? "status " + r.StatusText.str() : "end"); };
    r.LookUp("w1aw/p");
    EXPECT_TRUE(r.Found);
    EXPECT_EQ(r.SourceName.str(), "HamCall Local");
    EXPECT_EQ(r.LicenceClass.str(), "Tech. Plus");
    // Success gives the status and then the fields, with no end event. The call shown is the W1AW
    // of the record, not the w1aw/p asked for.
    EXPECT_EQ(events,
              (QStringList{"status " + TranslateText("Reading Local DB") + ": HAMCALL", "fields W1AW"}));
}

TEST_F(HamCallBookTest, AnswersOfTheLibrary)
{
    provide(true, true);
    THamCallBook book(SettingsIni());
    ASSERT_TRUE(book.Ready);
    struct Case {
        const char *call;
        QString status, address;
        bool readyAfter;
    };
    // On a miss or an error Call carries the message, cut to 20 characters. Only the error row
    // puts its code in Address and takes Ready away.
    const Case cases[] = {
        {"ZZ9ZZ", TranslateText("RACBNOTFOUND").left(20), "", true},
        {"DBGONE", TranslateText("DB Existiert Nicht").left(20), "", true},
        {"BROKEN", TranslateText("RACBErrorCode").left(20), "-5", false},
    };
    for (const Case &c : cases) {
        // Gives each row a ready book. BROKEN has to stay last, since the CheckReady after the
        // loop shows a recovery only from the false it leaves.
        book.Ready = true;
        TCDCallData r;
        int fields = 0;
        r.OnFieldsAvailable = [&](TCDCallData *) { ++fields; };
        EXPECT_FALSE(book.LookUp(c.call, r)) << c.call;
        EXPECT_FALSE(r.Found) << c.call;
        EXPECT_EQ(r.Call.str(), c.status) << c.call;
        EXPECT_EQ(r.Address.str(), c.address) << c.call;
        EXPECT_EQ(book.Ready, c.readyAfter) << c.call;
        EXPECT_EQ(fields, 0) << c.call;
    }
    // the next check brings it back
    EXPECT_TRUE(book.CheckReady());

    // the library answered, but the record has no call field
    TCDCallData r;
    // What was parsed stays in r although the lookup fails, so a filled FirstName alone does not
    // mean a hit.
    EXPECT_FALSE(book.LookUp("N0TAG", r));
    EXPECT_FALSE(r.Found);
    EXPECT_EQ(r.FirstName.str(), "Nobody");
}

TEST_F(HamCallBookTest, WithoutLibraryOrDataTheBookIsSilent)
{
    for (const auto &[library, data] : {std::pair{false, true}, std::pair{true, false}}) {
        // The framework has already run SetUp once and runs TearDown at the end, so each round
        // tears down first to keep the calls paired.
        CallbookTest::TearDown();
        CallbookTest::SetUp();
        // QFile::copy refuses a target that exists, and a data file left from the first round
        // would supply the very half the second round wants missing.
        QFile::remove(home.file("libhamcal32.so"));
        QFile::remove(home.file("cd/hamcall.dat"));
        provide(library, data);
        SettingsIni().WriteString("Callbook-CD", "CDType", "HAMCALL");
        BuildCallBookController(SettingsIni(), ProgramValues());
        ASSERT_NE(CallBookController(), nullptr);
        EXPECT_FALSE(CallBookController()->CDBook->Ready);
        EXPECT_FALSE(CallBookController()->CanLookUp());
        TCDCallData r;
        QStringList events;
        r.SetFieldsEvent([&](TCDCallData *) { events << "fields"; });
        r.OnStatus = [&](TCDCallBook *sender) { events << (sender ? "status" : "end"); };
        r.LookUp("W1AW");
        EXPECT_FALSE(r.Found);
        EXPECT_EQ(events, (QStringList{"status", "end"})) << library << data;
        EXPECT_TRUE(boxes.isEmpty());
    }
}
