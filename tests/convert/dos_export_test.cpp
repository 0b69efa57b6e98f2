// Export to the version-3 DOS log: the record layout read back through the record-file engine.
#include "convert_fixture.h"

#include "convert/dos_export.h"
#include "convert/export_dataset.h"
#include "convert/v3_converter.h"
#include "convert/v3_log_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "platform/files/whole_file.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

// Each test starts with three imported QSOs: DL1A with many fields filled, DL2B with the usual
// ones only, and DL3C in 2028, one year past what the DOS date word holds. A full export therefore
// writes two records and skips one, and the counts in the tests build on that.
class DosExport : public ConvertTest {
protected:
    void SetUp() override
    {
        ConvertTest::SetUp();
        Import("<EOH>" +
               AdifRecord("DL1A", "20240305", "1407", "20m", "CW",
                          AdifField("TIME_OFF", "1412") + AdifField("RST_SENT", "599") +
                              AdifField("RST_RCVD", "579") + AdifField("QTH", "Köln") +
                              AdifField("GRIDSQUARE", "JO30AB") + AdifField("QSL_SENT", "Y") +
                              AdifField("COMMENT", "first\r\nsecond")) +
               AdifRecord("DL2B", "20240306", "0800", "40m", "SSB") + AdifRecord("DL3C", "20280101", "1200"));
        ASSERT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 3) << Util().ErrorLines.join('\n').toStdString();
        // The imported records carry no NAME, so the operator is set directly; the export takes
        // the first half of the name/QTH field from L_OPERATOR.
        Exec("UPDATE LOGBOOK SET L_OPERATOR = 'Hans' WHERE L_CALL = 'DL1A'");
        Exec("UPDATE LOGBOOK SET L_OPERATOR = 'Otto' WHERE L_CALL = 'DL2B'");
    }

    // Reads all QSO records of an exported file in file order, through the same record-file engine
    // the version-3 code uses.
    std::vector<TV3LogRecord> ReadBack(const QString &file)
    {
        IsamDataFile data;
        IsamOpenDataFile(data, file, V3LogRecordSize);
        std::vector<TV3LogRecord> records;
        // Record 0 is the file's header and counts in the length, so two QSOs give a length of 3
        // and are read as records 1 and 2.
        for (int32_t n = 1; n < IsamFileLength(data); ++n) {
            TV3LogRecord record;
            ReadV3LogRecord(data, n, record);
            records.push_back(record);
        }
        IsamCloseDataFile(data);
        return records;
    }
};

TEST_F(DosExport, EveryFieldStandsWhereTheDosVersionReadsIt)
{
    TExporttoDos exporter(MainConnection());
    const QString file = home->file("LOG.DAT");
    ASSERT_TRUE(exporter.ExportLog(file, false));
    EXPECT_EQ(exporter.Written(), 2);
    // The skipped one is DL3C: 2028 would need year 128, and 128 * 512 = 65536 no longer fits in
    // 16 bits.
    EXPECT_EQ(exporter.Skipped(), 1);
    ASSERT_FALSE(boxTexts().isEmpty());
    EXPECT_TRUE(boxTexts().back().contains("1 QSOs were not exported")) << boxTexts().back().toStdString();
    EXPECT_TRUE(boxTexts().back().startsWith("You need to build the Index"));

    const std::vector<TV3LogRecord> records = ReadBack(file);
    ASSERT_EQ(records.size(), 2u);
    // The test does not rely on the order of the records: r is DL1A's wherever it stands, and
    // comparing addresses makes s the other one.
    const TV3LogRecord &r = records[0].Text(0) == "DL1A" ? records[0] : records[1];
    const TV3LogRecord &s = &r == &records[0] ? records[1] : records[0];
    // The date word is (year - 1900) * 512 + month * 32 + day: 124 * 512 + 3 * 32 + 5 = 63589 for
    // 5 March 2024.
    EXPECT_EQ(r.Word(14), 63589);
    // Times are hour * 256 + minute: the start 14:07 gives 14 * 256 + 7 = 3591. The word after it
    // holds the end, 14:12.
    EXPECT_EQ(r.Word(16), 3591);
    EXPECT_EQ(r.Word(18), 14 * 256 + 12);
    EXPECT_EQ(DateOfDosWord(r.Word(14)), QDate(2024, 3, 5));
    EXPECT_EQ(TimeOfDosWord(r.Word(18)), QTime(14, 12));
    EXPECT_EQ(r.Word(20), 0);
    EXPECT_EQ(r.Text(22), "Hans/K\x94ln"); // code page 850, as the DOS version reads it
    EXPECT_EQ(r.Text(48), "599");
    EXPECT_EQ(r.Text(56), "579");
    EXPECT_EQ(r.Text(64), "20m");
    EXPECT_EQ(r.Text(70), "CW");
    EXPECT_EQ(r.Bytes[76], 'Y');
    EXPECT_EQ(r.Bytes[77], 'N');
    EXPECT_EQ(r.Text(78), "JO30AB");
    // The six-character locator at 78 ends before byte 85 with its length byte, and the note
    // starts at 89; the four bytes between must be zero, not leftover memory.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(r.Bytes.data()) + 85, 4), QByteArray(4, '\0'));
    EXPECT_EQ(r.Text(89), "first\r\nsecond");
    EXPECT_EQ(s.Text(22), "Otto/");
    EXPECT_EQ(s.Text(70), "SSB");
}

TEST_F(DosExport, SaysOnceHowManyFieldsLostCharacters)
{
    // Name and QTH share one field; a character past a field's end is not written and not counted.
    const struct {
        // The name goes through CALLBOOK into the name/QTH field and the note into the comment
        // field. Each flag says whether that field must count as changed, however many characters
        // in it are lost.
        const char *call, *name, *note;
        bool nameChanged, noteChanged; // the name/QTH field, the note
    } cases[] = {
        {"DL1A", "Hans", "Grüße, 73", false, false}, // code page 850 holds all
        {"DL2B", "Сергей", "tnx", true, false},      // Cyrillic
        {"DL3C", "Zoë", "Ärger € 😀", false, true},   // no euro sign; a 4-byte character
        {"DL4D", "Łukasz", "日本", true, true},      // both
        {"DL5E", "Otto", "01234567890123456789012345678901234567東", false, false}, // past the 38th
    };
    // Removes the QSOs from SetUp together with their QTH and callbook rows, so that only the
    // cases below are counted.
    for (const char *table : {"LOGBOOK", "PQTH", "CALLBOOK"})
        Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    QByteArray file = "<EOH>";
    for (const auto &c : cases)
        file += AdifRecord(c.call, "20240305", "1407", "20m", "CW",
                           AdifField("NAME", QString::fromUtf8(c.name)) +
                               AdifField("COMMENT", QString::fromUtf8(c.note)));
    Import(file);
    ASSERT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), int(std::size(cases)))
        << Util().ErrorLines.join('\n').toStdString();
    // The import puts NAME into the callbook, but the export reads L_OPERATOR, so the names are
    // copied over.
    Exec("UPDATE LOGBOOK SET L_OPERATOR = (SELECT C_OP_NAME FROM CALLBOOK WHERE C_CALLID = L_CALLID)");

    TExporttoDos exporter(MainConnection());
    boxes.clear();
    ASSERT_TRUE(exporter.ExportLog(home->file("LOST.DAT"), false));
    // Counts fields, not characters: DL2B and DL3C add one each and DL4D two, which makes 4.
    // DL3C's note loses both the euro sign and the emoji but still counts once.
    int expected = 0;
    for (const auto &c : cases)
        expected += int(c.nameChanged) + int(c.noteChanged);
    EXPECT_EQ(exporter.FieldsChanged(), expected);
    ASSERT_EQ(boxTexts().size(), 1);
    // With no dictionary loaded this sentence appears in German.
    EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("\r\n\r\n%1 Felder enthielten Zeichen, die die "
                                                      "DOS-Version nicht fassen kann; sie wurden als \"?\" "
                                                      "geschrieben.")
                                           .arg(expected)))
        << boxTexts()[0].toStdString();
    // In English the whole message is English.
    LoadDictionary(0, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    boxes.clear();
    ASSERT_TRUE(exporter.ExportLog(home->file("LOST2.DAT"), false));
    UnloadDictionary();
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].endsWith(
        QStringLiteral("\r\n\r\n%1 fields held characters the DOS version cannot hold; they were written as "
                       "\"?\".")
            .arg(expected)))
        << boxTexts()[0].toStdString();

    // Keyed by call, because the order of the records in the file is not part of what is tested.
    std::map<QByteArray, TV3LogRecord> byCall;
    for (const TV3LogRecord &r : ReadBack(home->file("LOST.DAT")))
        byCall[r.Text(0)] = r;
    ASSERT_EQ(byCall.size(), std::size(cases));
    // One "?" for each of the six Cyrillic letters, not for each UTF-8 byte. The slash stays
    // although there is no QTH after it.
    EXPECT_EQ(byCall["DL2B"].Text(22), QByteArray(6, '?') + '/');
    // The emoji is a surrogate pair in a QString and gives two question marks, the euro sign one;
    // "Ä" exists in code page 850 as 0x8E.
    EXPECT_EQ(byCall["DL3C"].Text(89), "\x8Erger ? ??");
    EXPECT_EQ(byCall["DL3C"].Text(22), "Zo\x89/");
    // The literal is split after \xE1 because the "e" that follows is a hex digit and would be
    // taken into the escape.
    EXPECT_EQ(byCall["DL1A"].Text(89), "Gr\x81\xE1"
                                       "e, 73");

    // All in the code page: nothing said.
    for (const char *table : {"LOGBOOK", "PQTH", "CALLBOOK"})
        Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    Import("<EOH>" + AdifRecord("DL1A", "20240305", "1407", "20m", "CW", AdifField("COMMENT", "Köln")));
    boxes.clear();
    ASSERT_TRUE(exporter.ExportLog(home->file("FITS.DAT"), false));
    // The same exporter counted 4 fields in each of the exports before, so 0 also shows that every
    // ExportLog starts its count afresh.
    EXPECT_EQ(exporter.FieldsChanged(), 0);
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_FALSE(boxTexts()[0].contains(QStringLiteral("Felder"))) << boxTexts()[0].toStdString();
}

TEST_F(DosExport, SelectedOnlyWritesTheTemporarySelection)
{
    CreateQSOListTables();
    // With true as its second argument ExportLog writes only the QSOs whose numbers stand in
    // GRPTemp, so the table has to exist and be filled before the call.
    Exec("INSERT INTO GRPTemp (GQSONR) SELECT L_QSONR FROM LOGBOOK WHERE L_CALL = 'DL2B'");
    TExporttoDos exporter(MainConnection());
    ASSERT_TRUE(exporter.ExportLog(home->file("SEL.DAT"), true));
    const std::vector<TV3LogRecord> records = ReadBack(home->file("SEL.DAT"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Text(0), "DL2B");
}

// The list of a log view: its chosen lines as QSO numbers.
class ChosenLines : public TExportTable {
public:
    std::vector<qint32> chosen;
    std::vector<qint32> SelectedQSONumbers() override { return chosen; }
};

// "Selected Lines only" writes the lines chosen in the list, whatever an earlier print left in the
// temporary selection; with none chosen it says so and writes nothing.
TEST_F(DosExport, SelectedLinesOnlyWritesTheLinesChosenInTheList)
{
    CreateQSOListTables();
    // Leaves DL2B in the temporary selection on purpose: if the export used it as it stands, the
    // file would hold DL2B instead of or beside the chosen DL1A.
    Exec("INSERT INTO GRPTemp (GQSONR) SELECT L_QSONR FROM LOGBOOK WHERE L_CALL = 'DL2B'");
    ChosenLines list;
    list.SetOptions(list.Options() | TExportOption::SelectedRowsOnly);
    list.chosen = {Int("SELECT L_QSONR FROM LOGBOOK WHERE L_CALL = 'DL1A'")};
    list.ExportFile = home->file("CHOSEN.DAT");
    ASSERT_TRUE(RunV3DosExport(list, MainConnection())) << boxTexts().join('|').toStdString();
    const std::vector<TV3LogRecord> records = ReadBack(home->file("CHOSEN.DAT"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Text(0), "DL1A");

    boxes.clear();
    list.chosen.clear();
    list.ExportFile = home->file("NONE.DAT");
    // The selection of the run before is still around, so an empty choice must stop the export
    // rather than fall back to DL1A or to the whole log.
    EXPECT_FALSE(RunV3DosExport(list, MainConnection()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxTexts()[0].startsWith("No lines are selected")) << boxTexts()[0].toStdString();
    EXPECT_FALSE(QFile::exists(home->file("NONE.DAT")));
}

// A disk that runs full keeps the file that was there and names the cause in words; nothing
// unfinished is left beside it.
TEST_F(DosExport, AFullDiskKeepsTheOldFileAndSaysWhy)
{
    const QString file = home->file("OLD.DAT");
    home->writeFile("OLD.DAT", "the old log");
    // Fails once when the new file is created and once when its data is flushed to disk, by which
    // time there is an unfinished file to clean up.
    for (const tnk::files::WriteStep step : {tnk::files::WriteStep::Create, tnk::files::WriteStep::Sync}) {
        boxes.clear();
        // Applies to this file only and ends with the loop body, so the second round meets just
        // its own failure.
        tnk::files::InjectedWriteFailure full(step, ENOSPC, file);
        TExporttoDos exporter(MainConnection());
        EXPECT_FALSE(exporter.ExportLog(file, false));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxTexts()[0].startsWith("Could not create DOS Version Logfile :" + file))
            << boxTexts()[0].toStdString();
        EXPECT_TRUE(boxTexts()[0].contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << boxTexts()[0].toStdString();
        EXPECT_FALSE(boxTexts()[0].contains("FATALERROR"));
        EXPECT_EQ(home->readFile("OLD.DAT"), "the old log");
        // The wildcard also catches a temporary file named after the target, such as OLD.DAT with
        // a random part and ".part" behind it.
        EXPECT_EQ(QDir(home->path()).entryList({"OLD.DAT*"}, QDir::Files), QStringList{"OLD.DAT"});
    }
}

TEST_F(DosExport, DateAndTimeWords)
{
    // Adding 1 to the word of 30 April gives day 31 in month 4. A day past the end of its month
    // falls back to the last one, as 29 February 1995 does to the 28th below.
    EXPECT_EQ(DateOfDosWord(DosDateWord(QDate(1995, 4, 30)) + 1), QDate(1995, 4, 30)); // 31 April
    EXPECT_EQ(DateOfDosWord(DosDateWord(QDate(1996, 2, 29))), QDate(1996, 2, 29));
    EXPECT_EQ(DateOfDosWord(uint16_t(95 * 512 + 2 * 32 + 29)), QDate(1995, 2, 28));
    // Month 14 with day 3 is read as day and month exchanged, which gives 14 March.
    EXPECT_EQ(DateOfDosWord(uint16_t(95 * 512 + 14 * 32 + 3)), QDate(1995, 3, 14));
    // Here exchanging does not help, since 20 is no month either; the month is held at 12 and the
    // day kept.
    EXPECT_EQ(DateOfDosWord(uint16_t(95 * 512 + 14 * 32 + 20)), QDate(1995, 12, 20));
    EXPECT_EQ(DateOfDosWord(DosDateWord(QDate(2027, 12, 31))), QDate(2027, 12, 31));
    // 30000 is hour 117, minute 48, which is too far off to be carried over and gives midnight.
    EXPECT_EQ(TimeOfDosWord(30000), QTime(0, 0));
    // Small overflows are carried: hour 25 becomes 1, and 75 minutes past 10 become 11:15.
    EXPECT_EQ(TimeOfDosWord(25 * 256 + 10), QTime(1, 10));
    EXPECT_EQ(TimeOfDosWord(10 * 256 + 75), QTime(11, 15));
}

// The date word holds 1928 to 2027: a QSO outside would come back in another century.
TEST_F(DosExport, YearsTheDateWordCannotHoldAreSkipped)
{
    // DL5E and DL6F lie exactly on the first and last day that fit, DL4D on the day before the
    // first, DL7G far below it.
    Import("<EOH>" + AdifRecord("DL4D", "19271231", "1200") + AdifRecord("DL5E", "19280101", "1200") +
           AdifRecord("DL6F", "20271231", "1200") + AdifRecord("DL7G", "19000101", "1200"));
    ASSERT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 7) << Util().ErrorLines.join('\n').toStdString();
    for (const auto &[language, text] :
         {std::pair{0, "3 QSOs were not exported: the DOS version holds the years 1928 to 2027 only."},
          std::pair{1,
                    "3 QSOs wurden nicht exportiert: die DOS-Version fasst nur die Jahre 1928 bis 2027."}}) {
        LoadDictionary(language, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
        TExporttoDos exporter(MainConnection());
        boxes.clear();
        // The result is kept and checked only after UnloadDictionary, so that a failed export does
        // not leave the dictionary loaded for later tests.
        const bool exported = exporter.ExportLog(home->file("YEARS.DAT"), false);
        UnloadDictionary();
        ASSERT_TRUE(exported);
        // DL3C from SetUp, in 2028, is skipped along with DL4D and DL7G.
        EXPECT_EQ(exporter.Skipped(), 3);
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_TRUE(boxTexts()[0].endsWith(QString::fromUtf8(text))) << boxTexts()[0].toStdString();
    }
    // Compares the dates as they come back, so a QSO moved to another century would show even if
    // the number of records were right.
    QSet<QDate> dates;
    for (const TV3LogRecord &r : ReadBack(home->file("YEARS.DAT")))
        dates.insert(DateOfDosWord(r.Word(14)));
    EXPECT_EQ(dates,
              QSet<QDate>({QDate(2024, 3, 5), QDate(2024, 3, 6), QDate(1928, 1, 1), QDate(2027, 12, 31)}));
}

TEST_F(DosExport, ANameLongerThanEightCharactersIsAskedAgain)
{
    // The first name has nine characters before the extension, one too many; the second has no
    // extension and gets ".dat".
    QStringList offered = {home->file("ABCDEFGHI.dat"), home->file("LOG")};
    int asked = 0;
    // Stands in for the file dialog and hands out the names in turn. value() gives an empty string
    // past the end, so a third question would show up in the count and not crash.
    DialogPresenter().ChooseFileName = [&](QWidget *, const QString &, const QString &, bool, const QString &,
                                           const QString &,
                                           const QString &) { return offered.value(asked++); };
    TExportTable component;
    ASSERT_TRUE(RunV3DosExport(component, MainConnection()));
    // The lambda refers to locals of this test and must not stay behind in the global presenter.
    DialogPresenter().ChooseFileName = nullptr;
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(boxTexts().front().startsWith("Der Dateiname ABCDEFGHI.dat ist zu lang !"));
    // WrittenFile reports the name really used, with the extension added.
    EXPECT_EQ(component.WrittenFile, home->file("LOG.dat"));
    EXPECT_EQ(ReadBack(home->file("LOG.dat")).size(), 2u);
}

// The ".dat" the export puts in place of another extension names a file the dialog did not ask about:
// the export asks before it replaces it, and No writes nothing.
TEST_F(DosExport, TheDatExtensionAsksBeforeReplacingAFile)
{
    DialogPresenter().ChooseFileName = [&](QWidget *, const QString &, const QString &, bool, const QString &,
                                           const QString &,
                                           const QString &) { return home->file("LOG.txt"); };
    // No comes first, then Yes; the old file is written anew each round so that both start alike.
    for (const TMsgBox::StandardButton answer : {TMsgBox::No, TMsgBox::Yes}) {
        home->writeFile("LOG.dat", "the old log");
        boxes.clear();
        answers = {answer};
        TExportTable component;
        EXPECT_EQ(RunV3DosExport(component, MainConnection()), answer == TMsgBox::Yes);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxTexts()[0],
                  "The file " + home->file("LOG.dat") + " already exists, would you like to replace it ?");
        // After Yes the question must not come a second time from the writing itself.
        EXPECT_EQ(boxTexts().filter("already exists").size(), 1);
        // Both sides are compared as truth values: the old content is still there after No and
        // gone after Yes.
        EXPECT_EQ(home->readFile("LOG.dat") == "the old log", answer == TMsgBox::No);
    }
    DialogPresenter().ChooseFileName = nullptr;
    EXPECT_EQ(ReadBack(home->file("LOG.dat")).size(), 2u);
    EXPECT_FALSE(QFile::exists(home->file("LOG.txt")));
}

// What the DOS export writes, the version-3 import reads back as the same QSOs: beside the log it
// finds the special-country file it offers, which brings the zones and regions of the calls back too.
TEST_F(DosExport, TheVersion3ImportReadsTheExportBack)
{
    // Gives DL1A a region, zone and prefix of its own, so the comparison below shows that the
    // special-country file carries them and not just the log records.
    Exec("UPDATE PQTH SET P_QTH = 'Köln', P_REGION = 'NW', P_WAZ = 15, P_WPX = 'DL1' "
         "WHERE P_QTHID = (SELECT L_QTHID FROM LOGBOOK WHERE L_CALL = 'DL1A')");
    // Umlauts and "ß" go through the DOS code page and come back as they were.
    Exec("UPDATE LOGBOOK SET L_OPERATOR = 'Jörg' WHERE L_CALL = 'DL1A'");
    Exec("UPDATE LOGBOOK SET L_NOTE = 'Grüße' WHERE L_CALL = 'DL2B'");
    // DL3C is left out because its year is not exported and it could not come back.
    const QString sql = "SELECT L_CALL, L_DATE, L_TIME, L_RSTS, L_RSTR, L_BANDID, L_MODEID, L_OPERATOR, "
                        "L_QSL_SEND, P_QTH, P_QTHLOCATOR, P_REGION, P_DXCC, P_WAZ, P_ITU, P_WPX, P_CONTINENT "
                        "FROM LOGBOOK, PQTH WHERE L_QTHID = P_QTHID AND L_CALL <> 'DL3C' ORDER BY L_CALL";
    // One line of text per QSO, read the same way before the export and after the import. The 17
    // has to match the number of columns in the SELECT.
    const auto rows = [&] {
        QStringList out;
        tnk::jet::Query q = MainConnection().OpenQuery(sql);
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < 17; ++i)
                row << q.value(i).toString();
            out << row.join('|');
        }
        return out;
    };
    const QStringList before = rows();
    ASSERT_EQ(before.size(), 2);

    // A folder of its own, in which no special-country file stands yet, so the one found after the
    // export was written by it.
    ASSERT_TRUE(QDir().mkpath(home->file("EXPORT")));
    const QString file = home->file("EXPORT/LOG.DAT");
    TExporttoDos exporter(MainConnection());
    ASSERT_TRUE(exporter.ExportLog(file, false));
    ASSERT_TRUE(QFile::exists(home->file("EXPORT/TARNSPEZ.DXD")));
    // With the log, QTH and callbook rows gone, whatever the rows show afterwards can only come
    // from the exported files.
    Exec("DELETE FROM LOGBOOK");
    Exec("DELETE FROM PQTH");
    Exec("DELETE FROM CALLBOOK");
    boxes.clear();
    Util().ErrorLines.clear();

    TConvV3 converter;
    converter.InputFile = file;
    // The file the import's wizard offers: the one beside the log.
    converter.SpezFile = home->file("EXPORT/TARNSPEZ.DXD");
    // The name and the QTH share one field in the DOS log, so "Jörg/Köln" has to be split at the
    // slash that the export puts between them.
    converter.SetSeparators("/");
    converter.OwnQTHID = 1;
    // Pairs the file's QSL letters with the values for L_QSL_SEND; that column is part of the
    // comparison.
    Util().QSL = {"Y=1,,", "N=3,,"};
    ASSERT_TRUE(converter.Convert()) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(Util().ErrorLines.isEmpty()) << Util().ErrorLines.join('\n').toStdString();
    // Equal text in every column of both QSOs, dates and code-page characters included.
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(Text("SELECT L_NOTE FROM LOGBOOK WHERE L_CALL = 'DL2B'"), QStringLiteral("Grüße"));

    // A special-country file of a DOS log in the folder stays as it is.
    home->writeFile("EXPORT/TARNSPEZ.DXD", "the DOS log's own");
    // The export itself still succeeds; only the file that was already there is left alone.
    ASSERT_TRUE(exporter.ExportLog(file, false));
    EXPECT_EQ(home->readFile("EXPORT/TARNSPEZ.DXD"), "the DOS log's own");
}

} // namespace
