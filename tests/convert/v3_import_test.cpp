// Version-3 import: the record words and texts, the special-country file and the whole converter.
#include "convert_fixture.h"

#include "convert/v3_converter.h"
#include "convert/v3_files.h"
#include "core/base/dialog_hooks.h"
#include "country/band_list.h"
#include "country/callsign_analyser.h"
#include "country/country_db.h"
#include "country/mode_list.h"
#include "platform/jet/jet_types.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Packs a date the DOS way: the year since 1900 above four bits of month and five bits of day, so
// 2 April 1995 gives 95 * 512 + 4 * 32 + 2 = 48770. Nothing is checked, which lets the tests build
// impossible dates; a month up to 15 and a day up to 31 stay within their own bits.
uint16_t Word(int year, int month, int day)
{
    return uint16_t((year - 1900) * 512 + month * 32 + day);
}

TEST(V3Words, DatesAndTimesAreRepaired)
{
    EXPECT_EQ(DateOfDosWord(Word(1995, 4, 31)), QDate(1995, 4, 30));
    EXPECT_EQ(DateOfDosWord(Word(1995, 2, 29)), QDate(1995, 2, 28));
    EXPECT_EQ(DateOfDosWord(Word(1996, 2, 29)), QDate(1996, 2, 29));
    // A month above 12 counts as swapped with the day if the day can be a month: 14 and 3 become
    // 14 March. With 14 and 20 neither order works, so the month is cut to 12 and the day stays.
    EXPECT_EQ(DateOfDosWord(Word(1995, 14, 3)), QDate(1995, 3, 14));
    EXPECT_EQ(DateOfDosWord(Word(1995, 14, 20)), QDate(1995, 12, 20));
    EXPECT_EQ(DateOfDosWord(Word(2005, 0, 0)), QDate(2005, 1, 1));
    // The hour is the high byte and the minute the low one. 30000 is 117 * 256 + 48, an hour so
    // far out that midnight results, while hour 25 wraps to 1 and 75 minutes carry over, making
    // 10:75 into 11:15.
    EXPECT_EQ(TimeOfDosWord(30000), QTime(0, 0));
    EXPECT_EQ(TimeOfDosWord(25 * 256 + 10), QTime(1, 10));
    EXPECT_EQ(TimeOfDosWord(10 * 256 + 75), QTime(11, 15));
}

TEST(V3Words, SpecialFieldAndDeletedMark)
{
    TV3LogRecord record;
    // Byte 85 can be read in two ways. A small value is a length, so 2 yields the next two
    // characters and the X in byte 88 stays out. A letter there is itself the start of the text,
    // and the zero in byte 87 is skipped, which gives NYC.
    record.Bytes[85] = 2;
    record.Bytes[86] = 'A';
    record.Bytes[87] = 'B';
    record.Bytes[88] = 'X';
    EXPECT_EQ(V3SpecialText(record), "AB");
    record.Bytes[85] = 'N';
    record.Bytes[86] = 'Y';
    record.Bytes[87] = 0;
    record.Bytes[88] = 'C';
    EXPECT_EQ(V3SpecialText(record), "NYC");
    EXPECT_FALSE(IsDeletedV3Record(record));
    // The end of the fill is exclusive, so bytes 4 to 7 become 255, and these four alone turn the
    // record into a deleted one.
    std::fill(record.Bytes.begin() + 4, record.Bytes.begin() + 8, 255);
    EXPECT_TRUE(IsDeletedV3Record(record));
    // A length byte beyond the record reads to its end only.
    record.Bytes[127] = 200;
    EXPECT_TRUE(V3Text(record, 127, 38).isEmpty());
}

TEST(V3Converter, BandsAndRSTs)
{
    // Expected values are in kHz, and 0 means that the text names no frequency. A bare 10 or 2
    // stays undecided, comma and dot both work as the decimal sign, and a rounded band start such
    // as 24000 moves to the band's real edge, 24890, while 1805 is kept. 33M is no metre band and
    // is read as 33 * 1000.
    const std::pair<const char *, qint32> bands[] = {
        {"20M", 14000},   {"14,025", 14025}, {"14.025", 14025}, {"10", 0},        {"2", 0},
        {"24000", 24890}, {"1800", 1820},    {"1805", 1805},    {"18000", 18068}, {"10M", 28000},
        {"70CM", 430000}, {"3.5", 3500},     {"33M", 33000},    {"", 0}};
    for (const auto &[text, qrg] : bands)
        EXPECT_EQ(V3BandFrequency(text), qrg) << text;
    // The mode decides how many digits belong to the report, three for CW and two for SSB; the
    // rest is the serial number. 5990 in SSB is therefore 59 and 90, but the rest of 5900 would be
    // number 0, so that text stays whole.
    const struct {
        const char *text, *mode, *rst;
        qint32 number;
    } rsts[] = {{"599012", "CW", "599", 12},
                {"59012", "SSB", "59", 12},
                {"5990", "SSB", "59", 90},
                {"599", "CW", "599", 0},
                {"5900", "SSB", "5900", 0}};
    for (const auto &c : rsts) {
        QString rst;
        // Starts at -1 so that an expected 0 proves the split wrote the number itself.
        qint32 number = -1;
        SplitV3RST(c.text, c.mode, rst, number);
        EXPECT_EQ(rst, c.rst) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
}

// Builds an old log file from short QSO descriptions, converts it into the fixture's log and hands
// back the fields of the converted QSOs, so that a test can compare both ends of the import.
class V3Import : public ConvertTest {
protected:
    struct QSO {
        // The tests fill this by position, so the order of the members matters; a list that stops
        // early leaves the rest at these defaults.
        QByteArray call, nameQTH, notes, band = "20M", mode = "CW", rstSent = "599", rstRcvd = "579";
        QByteArray special = {};
        uint16_t date = Word(1995, 4, 2);
    };

    // Stores a length byte followed by the characters, so JN47 takes five bytes from the offset
    // on. The text has to fit its field, since the copy does not know where the next field begins.
    static void Put(TV3LogRecord &record, int offset, const QByteArray &text)
    {
        record.Bytes[size_t(offset)] = uint8_t(text.size());
        std::copy(text.begin(), text.end(), record.Bytes.begin() + offset + 1);
    }

    QString WriteLog(const std::vector<QSO> &qsos)
    {
        const QString file = home->file("LOG.DAT");
        IsamDataFile data;
        EXPECT_TRUE(CreateV3LogFile(data, file));
        for (const QSO &qso : qsos) {
            // A new record for each QSO, so that no bytes of a longer text from the one before
            // remain behind a shorter one.
            TV3LogRecord record;
            Put(record, V3Log::Call, qso.call);
            record.SetWord(V3Log::Date, qso.date);
            // Times hold the hour in the high byte and the minute in the low one, here 14:07 to
            // 14:09.
            record.SetWord(V3Log::StartTime, 14 * 256 + 7);
            record.SetWord(V3Log::EndTime, 14 * 256 + 9);
            Put(record, V3Log::NameQTH, qso.nameQTH);
            Put(record, V3Log::RSTSent, qso.rstSent);
            Put(record, V3Log::RSTRcvd, qso.rstRcvd);
            Put(record, V3Log::Band, qso.band);
            Put(record, V3Log::Mode, qso.mode);
            record.Bytes[V3Log::QSLSent] = 'Y';
            record.Bytes[V3Log::QSLRcvd] = 'N';
            Put(record, V3Log::Locator, "JN47");
            Put(record, V3Log::Special, qso.special);
            Put(record, V3Log::Notes, qso.notes);
            AddV3LogRecord(data, record);
        }
        // The file is closed before its name is returned, so that the converter opens a finished
        // log.
        IsamCloseDataFile(data);
        return file;
    }

    std::vector<TConvFields> Run(TConvV3 &converter, const QString &file)
    {
        std::vector<TConvFields> seen;
        // Collects a copy of the fields at each record event, in the order of the events; the
        // tests match them to the input records by index.
        Util().RecordEvent = [&](qint32, TConvData &c) { seen.push_back(c.Fields()); };
        converter.InputFile = file;
        converter.OwnQTHID = 1;
        converter.OwnCondID = 2;
        converter.OwnEventID = 3;
        // The QSL characters of the old log mean what they say.
        Util().QSL = {"Y=1,,", "N=3,,"};
        EXPECT_TRUE(converter.Convert());
        return seen;
    }

    // The country form of a call, as the log key works it out. The tests use it to name note files
    // and to look up special-country records.
    static QString CountryCall(const QString &call)
    {
        TTKLogKey key;
        key.SetCall(call);
        return key.GetCountryCall();
    }
};

TEST_F(V3Import, RecordsBecomeQSOs)
{
    // The texts use the DOS code page, where byte 81 is ü and E1 is ß. The four records cover a
    // prefixed name field, a comma in the band, a band that is only a number, and a call that
    // yields no QSO, which is why three results are expected below.
    const QString file = WriteLog({
        {"DL1ABC", "C:Friend Hans / Bern", "QSL via DL1ABC IOTA EU-005", "20M", "CW", "599012", "579"},
        {"DL1ABC", "M\x81ller", "", "7,025", "SSB", "5990", "59"},
        {"DL2XY", "Otto Gro\xE1", "x:1", "10", "CW"},
        {"DL3MM/MM", "", ""},
    });
    QDir(home->path()).mkdir("Note");
    QFile note(home->file("Note/" + CountryCall("DL1ABC") + ".NOT"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    // The last byte, 1A, is the DOS end-of-file mark and must not show up in the note lines.
    note.write("Old friend\r\nSchl\x81ssel\x1A");
    note.close();
    // A bare 10 gives no frequency, so this assignment alone can lead the third record to its
    // band.
    Util().Bands = {"10=10m"};
    // Ties the prefixes x: and C: to their target fields, so x:1 ends in the first special field
    // and C:Friend in the call-book note.
    Util().Fields = {"VFX=C_SP1", "VFC=C_NOTE"};

    TConvV3 converter;
    converter.NoteDir = home->file("Note");
    converter.ListNoteFiles();
    converter.SetSeparators("/ ");
    const auto seen = Run(converter, file);
    ASSERT_EQ(seen.size(), 3u) << Util().ErrorLines.join('\n').toStdString();

    const TConvRecord &first = seen[0].Rec;
    EXPECT_EQ(first.Call, "DL1ABC");
    EXPECT_EQ(tnk::jet::jetDateToDate(first.QSODate), QDate(1995, 4, 2));
    EXPECT_EQ(tnk::jet::jetDateToTime(first.StartTime), QTime(14, 7));
    EXPECT_EQ(first.QRG, 14000);
    EXPECT_EQ(first.BandID, 5);
    EXPECT_EQ(first.RSTSent, "599");
    EXPECT_EQ(first.SentNr, 12);
    EXPECT_EQ(first.QSLMgr, "DL1ABC");
    EXPECT_EQ(first.IOTA, "EU-005");
    // The QSL manager and the IOTA number are picked out of the note, yet its text stays complete.
    EXPECT_EQ(seen[0].QSONote, QStringList({"QSL via DL1ABC IOTA EU-005"}));
    // With slash and blank as separators, what is left after C:Friend splits into the name Hans
    // and the place Bern.
    EXPECT_EQ(first.Operator, "Hans");
    EXPECT_EQ(first.QTH, "Bern");
    EXPECT_EQ(first.QSLSent, 1);
    EXPECT_EQ(first.QSLReceived, 0);
    EXPECT_EQ(first.Locator, "JN47");
    // The record's own call-book note item stays beside the note file's lines.
    EXPECT_EQ(seen[0].CallbookNote, QStringList({"Friend", "Old friend", "Schlüssel"}));

    const TConvRecord &second = seen[1].Rec;
    EXPECT_EQ(second.QRG, 7025);
    EXPECT_EQ(second.RSTSent, "59");
    EXPECT_EQ(second.SentNr, 90);
    EXPECT_EQ(second.Operator, "Müller");
    EXPECT_TRUE(seen[1].CallbookNote.isEmpty()); // the note file went with the first QSO

    const TConvRecord &third = seen[2].Rec;
    EXPECT_EQ(third.QRG, 0);
    EXPECT_EQ(third.BandID, GetBandList().BandIDOfName("10m")); // by the assignment of "10"
    EXPECT_EQ(third.Operator, "Otto");
    EXPECT_EQ(third.QTH, "Groß");
    EXPECT_EQ(third.Special[0], "1");
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 3);
}

TEST_F(V3Import, SpecialCountryFileFillsWhatIsEmpty)
{
    TSpezRecord plain, portable;
    // Both calls share one index key, so a lookup has to compare the full call to tell the two
    // records apart. Their regions and zones differ to show which one was found.
    plain.Set("DL1ABC", "BY", "DL", 14, 28, "DL1", "EU");
    portable.Set("DL1ABC/P", "NW", "DL", 15, 27, "DL1", "EU");
    const QString spez = home->file("TARNSPEZ.DXD");
    ASSERT_TRUE(SpezCntryInfo::Create(spez, {plain, portable}));
    {
        SpezCntryInfo info(spez);
        ASSERT_EQ(SpezKeyOfCall("DL1ABC"), SpezKeyOfCall("DL1ABC/P"));
        // Find returns the record's number counted from 1, or 0 if there is none, and Record then
        // gives the record just found.
        EXPECT_EQ(info.Find(CountryCall("DL1ABC/P"), "DL1ABC/P"), 2);
        EXPECT_EQ(info.Record().Region(), "NW");
        EXPECT_EQ(info.Find(CountryCall("DL1ABC"), "DL1ABC"), 1);
        EXPECT_EQ(info.Record().CQZone(), 14);
        EXPECT_EQ(info.Find(CountryCall("DL1ABC"), "DL9ZZZ"), 0);
    }
    // A lost, empty or cut-short index is built again from the records.
    const QString index = WithExtension(spez, "DXi");
    QFile good(index);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray whole = good.readAll();
    good.close();
    for (const auto &[what, bytes] : {std::pair{"lost", QByteArray()}, std::pair{"empty", QByteArray()},
                                      std::pair{"cut short", whole.left(10)}}) {
        // Removing a file that does not exist fails, so from the second round on this also proves
        // that the round before wrote the index again.
        ASSERT_TRUE(QFile::remove(index)) << what;
        // The lost and the empty case carry the same empty bytes; only the name decides whether a
        // file is created at all.
        if (QByteArrayView(what) != "lost") {
            QFile damaged(index);
            ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
            damaged.write(bytes);
            damaged.close();
        }
        SpezCntryInfo info(spez);
        EXPECT_EQ(info.Find(CountryCall("DL1ABC/P"), "DL1ABC/P"), 2) << what;
        EXPECT_EQ(info.Find(CountryCall("DL1ABC"), "DL1ABC"), 1) << what;
    }
    EXPECT_TRUE(QFile::exists(index));
    // The import on an empty index asks nothing and brings the zones and regions.
    QFile::resize(index, 0);

    TConvV3 converter;
    converter.SpezFile = spez;
    const auto seen = Run(converter, WriteLog({{"DL1ABC/P", "", "", "20M", "CW"}}));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    ASSERT_EQ(seen.size(), 1u);
    // These are the values of the DL1ABC/P record; BY, 14 and 28 would mean that the plain call
    // had been matched.
    EXPECT_EQ(seen[0].Rec.Region, "NW");
    EXPECT_EQ(seen[0].Rec.WAZ, 15);
    EXPECT_EQ(seen[0].Rec.ITU, 27);
}

// The RST is split by the mode the QSO gets; a band in metres is the log's band of that name.
TEST_F(V3Import, ModeAndBandAsTheLogKnowsThem)
{
    TTKBand &bands = GetBandList();
    const struct {
        const char *text, *band;
        qint32 qrg; // 0: the band's own lower edge
    } cases[] = {{"20M", "20m", 14000}, {"6M", "6m", 0},     {"60M", "60m", 0},
                 {"4M", "4m", 0},       {"23CM", "23cm", 0}, {"70CM", "70cm", 430000}};
    std::vector<QSO> qsos;
    for (const auto &c : cases) {
        // Makes sure the band list knows the name, as the comparisons below would prove nothing
        // with an id that stands for no band.
        ASSERT_GT(bands.BandIDOfName(c.band), 0) << c.band;
        qsos.push_back({"DL1ABC", "", "", c.text, "CW"});
    }
    // The report only splits correctly once USB has become SSB: two digits give 59 and 12, where
    // three would give 590 and 12.
    qsos.push_back({"DL2ABC", "", "", "20M", "USB", "59012", "5990"});
    Util().Modes = {"USB=SSB"};
    TConvV3 converter;
    const auto seen = Run(converter, WriteLog(qsos));
    // Stops here if a record was dropped, because the loop below pairs results and cases by index.
    ASSERT_EQ(seen.size(), qsos.size()) << Util().ErrorLines.join('\n').toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const qint32 id = bands.BandIDOfName(cases[i].band);
        EXPECT_EQ(seen[i].Rec.BandID, id) << cases[i].text;
        EXPECT_EQ(seen[i].Rec.QRG, cases[i].qrg ? cases[i].qrg : bands.LowFreqOfID(id)) << cases[i].text;
    }
    const TConvRecord &ssb = seen.back().Rec;
    EXPECT_EQ(ssb.ModeID, GetModeList().IDOfName("SSB"));
    EXPECT_EQ(ssb.RSTSent, "59");
    EXPECT_EQ(ssb.SentNr, 12);
    EXPECT_EQ(ssb.RSTRcvd, "59");
    EXPECT_EQ(ssb.RcvdNr, 90);
}

// The special field of a US station goes into the region, whichever name the entity has.
TEST_F(V3Import, TheSpecialFieldOfAUSStationIsItsState)
{
    // A case fills either the region or the special text, and that one is written into the old
    // special field. Alaska is a DXCC entity of its own but still a US state, while AK on a German
    // call must stay a special text.
    const struct {
        const char *call;
        const char *region, *special;
    } cases[] = {{"K1ABC", "CT", ""}, {"KL7AA", "AK", ""}, {"DL1ABC", "", "AK"}};
    // The country database numbers the entities as the DXCC list does; the mainland is "K".
    GetCtryDBConnection().Execute("UPDATE DXCC_Tab SET Dxcc_code = 291 WHERE DXCC_abbr = 'K'");
    std::vector<QSO> qsos;
    for (const auto &c : cases)
        qsos.push_back(
            {c.call, "", "", "20M", "CW", "599", "599", QByteArray(*c.region ? c.region : c.special)});
    TConvV3 converter;
    converter.UStoRegion = true;
    const auto seen = Run(converter, WriteLog(qsos));
    ASSERT_EQ(seen.size(), std::size(cases)) << Util().ErrorLines.join('\n').toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(seen[i].Rec.Region, cases[i].region) << cases[i].call;
        EXPECT_EQ(seen[i].Rec.Spez, cases[i].special) << cases[i].call;
    }
}

TEST_F(V3Import, AnUnreadableSpecialFileIsAskedAbout)
{
    const QString spez = home->file("TARNSPEZ.DXD");
    QFile bad(spez);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a record file");
    bad.close();
    // The question about the file is answered with No, which has to end the import before anything
    // is stored. Convert is called directly because Run expects it to succeed.
    defaultAnswer = TMsgBox::No;
    TConvV3 converter;
    converter.SpezFile = spez;
    converter.InputFile = WriteLog({{"DL1ABC", "", ""}});
    EXPECT_FALSE(converter.Convert());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains("TARNSPEZ")) << boxTexts()[0].toStdString();
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 0);
}

TEST_F(V3Import, RandomBytesGiveErrorLinesOnly)
{
    const QString file = home->file("RANDOM.DAT");
    IsamDataFile data;
    ASSERT_TRUE(CreateV3LogFile(data, file));
    // A fixed seed gives the same bytes in each run, so a failure can be repeated. The byte is
    // taken from bit 16 upwards, since the low bits of such a generator repeat after short
    // periods.
    quint32 seed = 99;
    TV3LogRecord record;
    // Writes as many whole records as fit into one mebibyte.
    for (int n = 0; n < (1 << 20) / V3LogRecordSize; ++n) {
        for (uint8_t &byte : record.Bytes) {
            seed = seed * 1103515245u + 12345u;
            byte = uint8_t(seed >> 16);
        }
        AddV3LogRecord(data, record);
    }
    IsamCloseDataFile(data);
    TConvV3 converter;
    converter.InputFile = file;
    EXPECT_TRUE(converter.Convert());
    EXPECT_EQ(Util().StoredCount, Int("SELECT Count(*) FROM LOGBOOK"));
    // Each record read must end up in exactly one of the three counts, so none vanishes unnoticed.
    EXPECT_EQ(Util().ReadCount, Util().StoredCount + Util().RejectedCount + Util().DuplicateCount);
}

} // namespace
