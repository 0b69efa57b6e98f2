// Exporting the unsent QSOs of each LoTW station location into work files, the work files' names and
// states, and the names LoTW takes.
#include "lotw_fixture.h"

#include "core/base/settings_file.h"
#include "core/outside/secret_store.h"
#include "country/mode_list.h"

#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The local date as eight digits, the form in which a work file name ends after its underscore.
QString Today()
{
    return QDate::currentDate().toString("yyyyMMdd");
}

// Splits at CR LF. A text that ends with a line break gives an empty last element, so the last
// written line is at size() - 2.
QStringList Lines(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).split("\r\n");
}

// Value of an ADIF field in the record with the given index, counted from 0, or an empty string
// when that record lacks the field. The search starts at <EOH> for record 0 and at the <EOR> that
// closes the record before for a later one, so the record has to exist in the text.
QString Field(const QByteArray &bytes, const QString &name, int record = 0)
{
    const QString text = QString::fromUtf8(bytes);
    qsizetype at = text.indexOf("<EOH>", 0, Qt::CaseInsensitive);
    for (int i = 0; i < record; ++i)
        at = text.indexOf("<EOR>", at + 1, Qt::CaseInsensitive);
    // The bracket and the colon belong to the search text, so that CALL does not match a longer
    // field name that begins with CALL.
    const qsizetype start = text.indexOf("<" + name + ":", at, Qt::CaseInsensitive);
    // Both markers are five characters long, so at + 5 steps over the one the record starts from
    // and finds the one that ends it. A field found behind that end belongs to a later record and
    // counts as absent.
    const qsizetype next = text.indexOf("<EOR>", at + 5, Qt::CaseInsensitive);
    if (start < 0 || (next >= 0 && start > next))
        return {};
    // For <MODE:3>SSB the text between colon and bracket is 3, and three characters are taken
    // after the bracket. The section call drops a type letter, so 3:S gives 3 too.
    const qsizetype colon = text.indexOf(':', start);
    const qsizetype close = text.indexOf('>', start);
    // <NAME:length> or <NAME:length:type>
    return text.mid(close + 1, text.mid(colon + 1, close - colon - 1).section(':', 0, 0).toInt());
}

// Blanks and punctuation are dropped from the station name, while letters, digits and the
// underscore stay. The rest is cut to 15 characters before the day is added: the long name here
// ends at n, as abcde_fghijklmn.
TEST_F(LotwTest, WorkFileNamesComeFromTheStationAndTheDay)
{
    TLOTWHelper &h = Helper();
    ASSERT_TRUE(h.LibraryLoaded) << h.SetupError.toStdString();
    const QString first = h.NewWorkFileName("HOME QTH 2");
    EXPECT_EQ(first, "HOMEQTH2_" + Today());
    // Opening the temporary creates an empty file, and its destructor closes it at once. A signed
    // .tq8 file alone is enough to make the name count as taken, so the next one gets _1.
    QFile(h.PathOf(first) + ".tq8").open(QIODevice::WriteOnly);
    EXPECT_EQ(h.NewWorkFileName("HOME QTH 2"), first + "_1");
    EXPECT_EQ(h.NewWorkFileName("a/b:c.d-e_fghijklmnopqrstuvwxyz"), "abcde_fghijklmn_" + Today());
}

TEST_F(LotwTest, ALibraryThatCannotReadItsConfigurationIsReportedNotFatal)
{
    // The flag has to be set before the helper is built, because the constructor is what reads the
    // band list here. A helper of the test's own is used, so the shared one never sees the
    // failure.
    Fake().BandsThrow = 1;
    TLOTWHelper h(MainConnection(), SettingsIni(), ProgramValues());
    EXPECT_FALSE(h.LibraryLoaded);
    EXPECT_TRUE(h.SetupError.contains("config.xml: no such file")) << h.SetupError.toStdString();
}

// Of the six statuses only the empty one and Exported count as unsent, which leaves DL1AA and
// DL2AA. DL9NO is unsent as well but belongs to another QTH, so it shows that the station filter
// works apart from the status filter.
TEST_F(LotwTest, ExportTakesTheUnsentQsosOfTheStation)
{
    Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_TIMEDIFF, MY_LOTWSTATION) "
         "VALUES (2, 'Away', 'DL1ABC', 0, 'NONE')");
    const char *statuses[] = {"", "Exported", "Uploaded", "Accepted", "Confirmed", "Rejected"};
    int i = 0;
    for (const char *status : statuses) {
        ++i;
        AddQso(QStringLiteral("DL%1AA").arg(i), "20240305", QStringLiteral("10%1000").arg(i), status);
    }
    const int away = AddQso("DL9NO", "20240305", "120000");
    // The fixture logs QSOs under QTH 1, so this one is moved to the second QTH afterwards.
    Exec(QStringLiteral("UPDATE LOGBOOK SET L_MyQTHID = 2 WHERE L_QSONR = %1").arg(away));

    TLOTWHelper &h = Helper();
    QList<int> notes;
    // Collects the progress codes in the order they are sent, so the test can check both which
    // codes came and which came last.
    QObject::connect(&h, &TLOTWHelper::Notify, [&](int code) { notes << code; });
    ASSERT_TRUE(h.ExportQSOs("HOME QTH 2")) << h.Messages.join('\n').toStdString();
    const QString key = "HOMEQTH2_" + Today();
    EXPECT_EQ(h.StateOf("ExportFiles", key), "EXPORTED");
    const QByteArray file = WorkFile(key);
    const QStringList lines = Lines(file);
    // The work file opens with the station line and an empty line, and its last line gives the
    // number of records. The text ends with a line break, hence size() - 2.
    EXPECT_EQ(lines.first(), "LOTWSTATION=HOME QTH 2");
    EXPECT_EQ(lines.value(1), "");
    EXPECT_EQ(lines.value(lines.size() - 2), "Recordcount=2") << file.toStdString();
    EXPECT_EQ(Field(file, "CALL", 0), "DL1AA");
    EXPECT_EQ(Field(file, "CALL", 1), "DL2AA");
    EXPECT_FALSE(file.contains("DL3AA") || file.contains("DL9NO"));
    EXPECT_EQ(Field(file, "BAND", 0).toUpper(), "20M");
    EXPECT_TRUE(notes.contains(2) && notes.contains(12) && notes.last() == 4);

    // The same QSOs again the same day: the next name; a station without QSOs writes nothing.
    ASSERT_TRUE(h.ExportStation("HOME QTH 2"));
    // The first export leaves the QSOs in a state that still counts as unsent, otherwise there
    // would be nothing to write under the second name.
    EXPECT_EQ(h.StateOf("ExportFiles", key + "_1"), "EXPORTED");
    notes.clear();
    ASSERT_TRUE(h.ExportStation("PORTABLE"));
    EXPECT_EQ(notes, QList<int>{7});
    EXPECT_FALSE(QFile::exists(h.PathOf("PORTABLE_" + Today()) + ".adi"));
}

// With MY_TIMEDIFF 2, the local time 00:30 on 2 January becomes 22:30 UTC on 1 January, so the
// date has to move together with the time. The station name holds both kinds of quotes, which
// would break a query that pasted it in as text.
TEST_F(LotwTest, LocalTimeIsTurnedIntoUtcAndOddStationNamesAreBound)
{
    Exec("UPDATE MYQTH SET MY_TIMEDIFF = 2, MY_LOTWSTATION = 'O''Hare \"2\"' WHERE MY_QTHID = 1");
    AddQso("DL1AA", "20240102", "003000");
    TLOTWHelper &h = Helper();
    h.LocalTime = true;
    ASSERT_TRUE(h.ExportQSOs("O'Hare \"2\"")) << h.Messages.join('\n').toStdString();
    // The apostrophe, the blank and the double quotes are dropped from the key, while the first
    // line of the file keeps the name in full.
    const QString key = "OHare2_" + Today();
    const QByteArray file = WorkFile(key);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(file.startsWith("LOTWSTATION=O'Hare \"2\"\r\n"));
    EXPECT_EQ(Field(file, "QSO_DATE"), "20240101");
    EXPECT_EQ(Field(file, "TIME_ON"), "2230");
    QString station;
    int total = 0;
    // Reads the station and the record count back from the written file, so writer and reader have
    // to agree on the quoted name.
    ASSERT_TRUE(h.ReadExportFileInfo(h.PathOf(key) + ".adi", station, total));
    EXPECT_EQ(station, "O'Hare \"2\"");
    EXPECT_EQ(total, 1);
}

TEST_F(LotwTest, AModeLotwDoesNotKnowIsAskedOnceAndKept)
{
    // The mode list is held in memory, so it is freed after the insert and read again with the new
    // mode at the next use.
    if (GetModeList().IDOfName("USB") <= 0) {
        Exec("INSERT INTO MODES (MODEID, MODE) VALUES (900, 'USB')");
        FreeModeList();
    }
    AddQso("DL1AA", "20240305", "100000", "", "20m", "USB");
    AddQso("DL2AA", "20240305", "110000", "", "20m", "USB");
    questionAnswers << "SSB";
    TLOTWHelper &h = Helper();
    ASSERT_TRUE(h.ExportQSOs("HOME QTH 2"));
    // Two QSOs share the mode but only one question comes: the answer for the first is kept and
    // used for the second.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].Kind, 2);
    EXPECT_EQ(questions[0].Value, "USB");
    EXPECT_TRUE(questions[0].Offered.contains("SSB"));
    const QByteArray file = WorkFile("HOMEQTH2_" + Today());
    EXPECT_EQ(Field(file, "MODE", 0), "SSB");
    EXPECT_EQ(Field(file, "MODE", 1), "SSB");
    // The LoTW name is the key here and the log's name the value, so SSB leads to USB.
    EXPECT_EQ(h.Ini().ReadString("ModeConvTNKtoADIF", "SSB"), "USB");

    // A band LoTW lists under another case goes out unchanged; one inside a LoTW band's edges takes
    // that band without a question; a satellite picked with its description is kept by its name.
    EXPECT_EQ(h.MapToLOTW("BAND", "20m"), "20m");
    questions.clear();
    // Only the part before the equals sign is the name; the description behind it must not reach
    // the settings or the exported file.
    questionAnswers = QStringList{"AO-7=AMSAT-OSCAR 7"};
    EXPECT_EQ(h.MapToLOTW("SAT_NAME", "Oscar7"), "AO-7");
    // This section is keyed the other way round from the mode section: the log's name is the key
    // and the LoTW name the value.
    EXPECT_EQ(h.Ini().ReadString("SatNameConvTNKtoADIF", "Oscar7"), "AO-7");
    // The second call is answered from the kept name. The list of answers is empty by now, so
    // another question would return Oscar7 and raise the count.
    EXPECT_EQ(h.MapToLOTW("SAT_NAME", "Oscar7"), "AO-7");
    EXPECT_EQ(questions.size(), 1);
}

// No answers are queued, so the hook returns the asked value, as a dialog closed without a choice
// does. The helper remembers that for its own lifetime but writes nothing to the settings, so a
// new helper asks again.
TEST_F(LotwTest, AModeLeftUnmappedIsAskedOncePerRunNotForEveryQso)
{
    for (const char *call : {"DL1AA", "DL2AA", "DL3AA"})
        AddQso(call, "20240305", "100000", "", "20m", "JS8");
    TLOTWHelper &h = Helper();
    // closed without a choice: the value itself comes back
    ASSERT_TRUE(h.ExportQSOs("HOME QTH 2"));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].Kind, 2);
    EXPECT_FALSE(WorkFile("HOMEQTH2_" + Today()).isEmpty());
    EXPECT_FALSE(IniFile().contains("[ModeConvTNKtoADIF]", Qt::CaseInsensitive));
    // the report reader's question about a name the log lacks goes the same way
    questions.clear();
    EXPECT_LE(h.LOTWModeToModeID("WSPRX"), 0);
    EXPECT_LE(h.LOTWModeToModeID("WSPRX"), 0);
    EXPECT_EQ(questions.size(), 1);
    // a new run asks again
    FreeLOTWHelper();
    questions.clear();
    // The freed helper took h with it, so the new one is fetched through Helper().
    Helper().MapToLOTW("MODE", "JS8");
    EXPECT_EQ(questions.size(), 1);
}

TEST_F(LotwTest, BandEdgesBeyondThirtyTwoBitsAreKept)
{
    // the stand-in lists the highest band up to 2000000000 MHz, as the library's configuration may
    const TLotwBandRec rec = Helper().BandRecs.value("SUBMM");
    // Frequencies are held in kHz: the upper edge of 2M is 148000. The upper edge here is
    // 2,000,000,000 MHz times 1000, far above the 32-bit limit of 2,147,483,647.
    EXPECT_EQ(rec.LowFreq, 300000000);
    EXPECT_EQ(rec.HighFreq, 2000000000LL * 1000);
    // The sum also needs 64 bits; the middle comes to 1,000,150,000,000 kHz.
    EXPECT_EQ(rec.MidFreq, (300000000 + 2000000000LL * 1000) / 2);
    EXPECT_EQ(Helper().BandRecs.value("2M").HighFreq, 148000);
    // the log's band is found by the edge that a frequency of the log can hold, without a question
    EXPECT_GT(Helper().LOTWBandToBandID("SUBMM"), 0);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(LotwTest, PasswordsLiveInTheKeyStoreNotInTheSettingsFile)
{
    {
        // An older file with clear passwords.
        TLOTWHelper &h = Helper();
        // Writes the sections as an older settings file has them and frees the helper, so that the
        // next one starts from this file and has to move the passwords over.
        h.Ini().WriteString("KeyPW", "DL1ABC", "old-secret");
        h.Ini().WriteString("WebPW", "DL1ABC", "web-old");
        FreeLOTWHelper();
    }
    TLOTWHelper &h = Helper();
    EXPECT_EQ(h.CertificatePassword("DL1ABC"), "old-secret");
    // The web user name comes from the key of the old WebPW entry.
    EXPECT_EQ(h.WebUser, "DL1ABC");
    h.SaveWebLogin("DL1ABC", "p&w=1 x");
    h.SetCertificatePassword("DL2XYZ", "second");
    // Checks the file as a whole, so neither the old sections nor a password under some other
    // heading can remain.
    const QString ini = IniFile();
    EXPECT_FALSE(ini.contains("[KeyPW]", Qt::CaseInsensitive)) << ini.toStdString();
    EXPECT_FALSE(ini.contains("[WebPW]", Qt::CaseInsensitive)) << ini.toStdString();
    EXPECT_FALSE(ini.contains("secret") || ini.contains("p&w"));
    FreeLOTWHelper();
    // A fresh helper has to read this from the key store, which shows that the password was not
    // merely held in memory.
    EXPECT_EQ(Helper().CertificatePassword("DL2XYZ"), "second");
}

// QTH 2 has no station and QTH 3 names an unknown one, which are errors. QTH 4 differs from its
// station in the call, which is only a warning. QTH 5 has none as its station and is passed over,
// whatever the case of the word.
TEST_F(LotwTest, StationCheckNamesMissingAndUnknownStations)
{
    Exec(
        "INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_LOTWSTATION) VALUES (2, 'Away', 'DL1ABC', '')");
    Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_LOTWSTATION) VALUES (3, 'Boat', 'DL1ABC', "
         "'NOWHERE')");
    Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_LOTWSTATION) VALUES (4, 'Yard', 'DL7X', "
         "'PORTABLE')");
    Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_LOTWSTATION) VALUES (5, 'Off', '', 'none')");
    TLOTWHelper &h = Helper();
    // The result is a level and not a number of messages: three messages with errors among them
    // give 2, and the warning that is left after the delete gives 1.
    EXPECT_EQ(h.CheckStations(), 2);
    ASSERT_EQ(h.Messages.size(), 3) << h.Messages.join('\n').toStdString();
    EXPECT_TRUE(h.Messages[0].startsWith("Error: AWAY has no LOTW Station"));
    EXPECT_TRUE(h.Messages[1].contains("NOWHERE"));
    EXPECT_TRUE(h.Messages[2].startsWith("Warning: YARD:") && h.Messages[2].contains("DL1ABC"));
    Exec("DELETE FROM MYQTH WHERE MY_QTHID IN (2, 3)");
    EXPECT_EQ(h.CheckStations(), 1);
}

} // namespace
