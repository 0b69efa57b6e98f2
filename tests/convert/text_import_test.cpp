// Text import: the line splitter, the per-field conversion and whole files into the log.
#include "convert_fixture.h"

#include "convert/text_converter.h"
#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "platform/jet/jet_types.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Runs text lines through the converter and checks what reaches the store, the counters and the
// dialogs. SetUp gives the settings behind Util() five assignments and two pictures; Run then
// feeds a buffer through a whole conversion, while Convert puts a single value into a record
// without reading any line. The converters take their assignments and pictures from Util(), so a
// test changes those before the call that depends on them. Outcomes come back through RecordEvent,
// the counts in Util(), the pages noted in asked, the message boxes and the LOGBOOK table.
class TextImport : public ConvertTest {
protected:
    void SetUp() override
    {
        ConvertTest::SetUp();
        // An entry reads position=column: 2=QSO_DATE sends the second field of a line into the
        // date. With FixFormat the number is the character at which the column starts instead.
        Util().Fields = {"1=CALL", "2=QSO_DATE", "3=START_TIME", "4=BAND", "5=MODE"};
        Util().SetDateFormat("dd.mm.yyyy");
        Util().SetTimeFormat("hh:mm");
    }

    // Converts the lines; the records handed to the store, valid or not, are kept.
    bool Run(TConvASCI &converter, const QByteArray &text)
    {
        converter.OwnQTHID = 1;
        converter.OwnCondID = 2;
        converter.OwnEventID = 3;
        QBuffer buffer;
        buffer.setData(text);
        buffer.open(QIODevice::ReadOnly);
        return converter.ConvertDevice(buffer);
    }

    // One field value converted into a fresh record.
    TConvRecord Convert(ConvFieldCode code, const QStringList &values)
    {
        TConvASCI converter;
        converter.Values = values;
        converter.ConvertRecord(code);
        return converter.Fields().Rec;
    }
};

TEST(TextLineSplitter, QuotesDelimitersAndTheFieldLimit)
{
    EXPECT_EQ(SplitDelimitedLine(R"("a,b",c)", ',', '"'), QStringList({"a,b", "c"}));
    // A delimiter at the end opens one more, empty field, and an empty line is one empty field,
    // not none.
    EXPECT_EQ(SplitDelimitedLine("a;;b;", ';', '"'), QStringList({"a", "", "b", ""}));
    EXPECT_EQ(SplitDelimitedLine("", ',', '"'), QStringList({""}));
    EXPECT_EQ(SplitDelimitedLine("x'y,z'", ',', '\''), QStringList({"xy,z"}));
    // Ninety-nine fields are the most a line may have. One more gives an empty list rather than
    // the first 99, so a caller cannot mistake a cut line for a whole one.
    const QString ninetyNine = QStringList(99, "f").join(',');
    EXPECT_EQ(SplitDelimitedLine(ninetyNine, ',', '"').size(), 99);
    EXPECT_TRUE(SplitDelimitedLine(ninetyNine + ",f", ',', '"').isEmpty());
}

TEST(TextPictures, DatesAndTimesByTheirPictures)
{
    int y = 0, m = 0, d = 0;
    ASSERT_TRUE(ReadPictureDate("yyyy/mm/dd", "2024/03/05", y, m, d));
    EXPECT_EQ(QDate(y, m, d), QDate(2024, 3, 5));
    // Picture letters count in either case, a blank may stand for the day's leading zero, and the
    // year comes back as the bare 24: the century is added later, when a record's date is
    // converted.
    ASSERT_TRUE(ReadPictureDate("DD-NNN-YY", " 5-Mar-24", y, m, d));
    EXPECT_EQ(QDate(y, m, d), QDate(24, 3, 5));
    ASSERT_TRUE(ReadPictureDate("dd.nnn.yyyy", "05.Mär.2024", y, m, d));
    EXPECT_EQ(m, 3);
    EXPECT_FALSE(ReadPictureDate("dd.mm.yyyy", "05.03.24", y, m, d)); // shorter than the picture
    EXPECT_FALSE(ReadPictureDate("dd.mm.yy", "ab.03.24", y, m, d));
    int h = 0, mi = 0, s = 0;
    ASSERT_TRUE(ReadPictureTime("hh:mm:ss", "14:07:30", h, mi, s));
    EXPECT_EQ(QTime(h, mi, s), QTime(14, 7, 30));
    // s still holds 30 from the call above, so the expected 14:07:00 also proves that a picture
    // without seconds sets them to zero.
    ASSERT_TRUE(ReadPictureTime("HH:MM tt", " 2:07 pm", h, mi, s));
    EXPECT_EQ(QTime(h, mi, s), QTime(14, 7));
}

TEST_F(TextImport, FieldValues)
{
    const auto jetDate = [](int y, int m, int d) { return tnk::jet::toJetDate(QDate(y, m, d)); };
    // Column 9 takes megahertz or a band name: 14.025 becomes 14025 kHz in band 5, and 20m alone
    // finds the same band. Column 17 takes kilohertz as they are.
    EXPECT_EQ(Convert(9, {"14.025"}).QRG, 14025);
    EXPECT_EQ(Convert(9, {"14.025"}).BandID, 5);
    EXPECT_EQ(Convert(9, {"20m"}).BandID, 5);
    EXPECT_EQ(Convert(17, {"14025"}).QRG, 14025);
    EXPECT_EQ(Convert(17, {"14025"}).BandID, 5);
    EXPECT_EQ(Convert(17, {"14,025"}).QRG, 14000);
    EXPECT_EQ(tnk::jet::jetDateToTime(Convert(44, {"1234"}).StartTime), QTime(12, 34));
    EXPECT_EQ(tnk::jet::jetDateToTime(Convert(44, {"123456"}).StartTime), QTime(12, 34, 56));
    EXPECT_EQ(tnk::jet::jetDateToTime(Convert(43, {"12:34"}).EndTime), QTime(12, 34));
    EXPECT_EQ(Convert(32, {"05.03.2031"}).QSODate, jetDate(2031, 3, 5));
    // Two-digit years are split between the centuries at 28 and 29: 28 becomes 2028, 29 becomes
    // 1929. The new picture stays in force for the calls after it.
    Util().SetDateFormat("dd.mm.yy");
    EXPECT_EQ(Convert(32, {"05.03.28"}).QSODate, jetDate(2028, 3, 5));
    EXPECT_EQ(Convert(32, {"05.03.29"}).QSODate, jetDate(1929, 3, 5));
    EXPECT_EQ(Convert(10, {"---"}).Call, "");
    EXPECT_EQ(Convert(33, {"?_*$"}).QTH, "");
    EXPECT_EQ(Convert(33, {"  Bern  "}).QTH, "Bern");
    EXPECT_EQ(Convert(15, {"14x"}).WAZ, 14);
    EXPECT_EQ(Convert(59, {"47.5N"}).Latitude, 47.5);
    EXPECT_EQ(Convert(47, {"EU-005"}).IOTA, "EU-005");
    EXPECT_EQ(Convert(96, {"special"}).Special[6], "special");
    EXPECT_EQ(Convert(88, {"award"}).Award[9], "award");
    EXPECT_THROW(Convert(58, {"2.5"}), std::exception);
}

TEST_F(TextImport, TwoColumnsJoinedAndAppended)
{
    // Two fields share a column here, so the second value meets one already in the record. DL1ABC
    // and /P are put together as they stand, P before DL1ABC is turned round to DL1ABC/P, and the
    // filler --- adds nothing to the report 5.
    Util().Fields = {"1=CALL",     "2=CALL",       "3=RST_SENT", "4=RST_SENT",
                     "5=QSO_DATE", "6=START_TIME", "7=BAND",     "8=MODE"};
    std::vector<TConvRecord> seen;
    Util().RecordEvent = [&](qint32, TConvData &c) { seen.push_back(c.Fields().Rec); };
    TConvASCI converter;
    ASSERT_TRUE(Run(converter, "DL1ABC,/P,5,9,05.03.2024,1407,20m,CW\n"
                               "P,DL1ABC,5,---,05.03.2024,1408,20m,CW\r\n"
                               "DL2XY/,M,5,9,05.03.2024,1409,20m,CW\n"));
    ASSERT_EQ(seen.size(), 3u) << Util().ErrorLines.join('\n').toStdString();
    EXPECT_EQ(seen[0].Call, "DL1ABC/P");
    EXPECT_EQ(seen[0].RSTSent, "59");
    EXPECT_EQ(seen[1].Call, "DL1ABC/P");
    EXPECT_EQ(seen[1].RSTSent, "5");
    EXPECT_EQ(seen[2].Call, "DL2XY/M");
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 3);
}

TEST_F(TextImport, QuotedFieldsEmptyLinesAndLongLines)
{
    Util().Fields = {"1=CALL", "2=QTH", "3=QSO_DATE", "4=START_TIME", "5=BAND", "6=MODE", "100=NAME"};
    std::vector<TConvRecord> seen;
    Util().RecordEvent = [&](qint32, TConvData &c) { seen.push_back(c.Fields().Rec); };
    TConvASCI converter;
    // Six values and 94 more make 100 fields, one above the splitter's limit, so the 100=NAME
    // entry never gets a value and the line yields nothing at all.
    const QByteArray hundred = "DL3C,x,05.03.2024,1200,20m,CW" + QByteArray(",y").repeated(94);
    ASSERT_TRUE(Run(converter, "DL1ABC,\"Bad Tölz, Bayern\",05.03.2024,1407,20m,CW\n\nDL2B,Bern,05.03.2024,"
                               "1407,20m,CW\n" +
                                   hundred + "\n"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].QTH, "Bad Tölz, Bayern");
    EXPECT_EQ(seen[1].Call, "DL2B");
    // The empty line and the line of 100 fields are records without a field: read, not stored.
    EXPECT_EQ(Util().ReadCount, 4);
    EXPECT_EQ(Util().StoredCount, 2);
    EXPECT_EQ(Util().RejectedCount, 2);
}

TEST_F(TextImport, ABadDateIsAskedOncePerPictureThenRejected)
{
    Util().SetDateFormat("dd.mm.yyyy");
    TConvASCI converter;
    ASSERT_TRUE(Run(converter, "DL1A,2024-03-05,1407,20m,CW\nDL1B,2024-03-06,1407,20m,CW\n"));
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 1), 1);
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains("2024-03-05"));
    EXPECT_EQ(Util().RejectedCount, 2);
    // Reasons are counted under their text cut to 40 characters, so the lookup must cut the same
    // way.
    EXPECT_EQ(Util().RejectReasons.value(CutText(TranslateText("INVDATE"), 40)), 2);
    // The operator gives the right picture when asked: the record goes in.
    FieldAssignmentHook() = [this](TConvData &, int page) {
        asked.push_back(page);
        if (page == 1)
            Util().SetDateFormat("yyyy-mm-dd");
        return true;
    };
    // This picture does not fit the dates either, which brings up the question; the hook's answer
    // then serves the line that caused it as well as the next, so both are stored.
    Util().SetDateFormat("dd/mm/yyyy");
    TConvASCI second;
    ASSERT_TRUE(Run(second, "DL1A,2024-03-05,1407,20m,CW\nDL1B,2024-03-06,1407,20m,CW\n"));
    EXPECT_EQ(Util().StoredCount, 2) << Util().ErrorLines.join('\n').toStdString();
}

TEST_F(TextImport, FewerThanFourFieldsBringTheDialogBackUntilFourOrCancel)
{
    Util().Fields = {"1=CALL", "2=QSO_DATE", "3=START_TIME"};
    int rounds = 0;
    // Returning true with only three assignments is not enough to go on: the page is shown again
    // until, in the third round, a fourth entry is there.
    FieldAssignmentHook() = [&](TConvData &, int page) {
        EXPECT_EQ(page, 0);
        if (++rounds == 3)
            Util().Fields.append("4=BAND");
        return true;
    };
    TConvASCI converter;
    ASSERT_TRUE(Run(converter, "DL1A,05.03.2024,1407,20m\n"));
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(Util().ReadCount, 1);

    Util().Fields = {"1=CALL"};
    rounds = 0;
    FieldAssignmentHook() = [&](TConvData &, int) {
        ++rounds;
        // False cancels: no line is read, yet the conversion still reports success.
        return false;
    };
    TConvASCI cancelled;
    ASSERT_TRUE(Run(cancelled, "DL1A,05.03.2024,1407,20m\n"));
    EXPECT_EQ(rounds, 1);
    EXPECT_EQ(Util().ReadCount, 0);
}

TEST_F(TextImport, FixedColumns)
{
    // Columns count from 1: the call fills 1 to 10, the date 11 to 20, the time 21 to 25, the band
    // 26 to 30, and the mode runs from 31 on. Each field ends where the next entry begins.
    Util().Fields = {"1=CALL", "11=QSO_DATE", "21=START_TIME", "26=BAND", "31=MODE"};
    std::vector<TConvRecord> seen;
    Util().RecordEvent = [&](qint32, TConvData &c) { seen.push_back(c.Fields().Rec); };
    TConvASCI converter;
    converter.FixFormat = true;
    ASSERT_TRUE(Run(converter, "DL1ABC    05.03.20241407 20m  CW\n"));
    ASSERT_EQ(seen.size(), 1u) << Util().ErrorLines.join('\n').toStdString();
    EXPECT_EQ(seen[0].Call, "DL1ABC");
    EXPECT_EQ(seen[0].ModeID, 3);
    EXPECT_EQ(tnk::jet::jetDateToTime(seen[0].StartTime), QTime(14, 7));

    // An entry that starts behind the next one cannot be cut from the line.
    Util().Fields = {"1=CALL", "21=QSO_DATE", "11=START_TIME", "26=BAND", "31=MODE"};
    TConvASCI bad;
    bad.FixFormat = true;
    EXPECT_FALSE(Run(bad, "DL1ABC    05.03.20241407 20m  CW\n"));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains("21")) << boxTexts()[0].toStdString();
}

TEST_F(TextImport, OptionsGoIntoTheAssignmentFile)
{
    const QString file = home->file("text.fld");
    TConvASCI converter;
    converter.DelChar = ";";
    converter.QuoteChar = "'";
    converter.FixFormat = true;
    Util().SaveAssignment(file);
    // LoadAssignment is given no converter, so the one that is to receive the options must exist
    // before the call.
    TConvASCI reader;
    Util().LoadAssignment(file);
    EXPECT_EQ(reader.DelChar, ";");
    EXPECT_EQ(reader.QuoteChar, "'");
    EXPECT_TRUE(reader.FixFormat);
    EXPECT_EQ(Util().Fields.size(), 5);
}

TEST_F(TextImport, RandomBytesGiveErrorLinesOnly)
{
    QByteArray bytes(1 << 20, '\0');
    quint32 seed = 12345;
    for (char &c : bytes) {
        // The fixed seed repeats the same megabyte in every run. The higher bits are taken because
        // the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    TConvASCI converter;
    ASSERT_TRUE(Run(converter, bytes));
    EXPECT_GT(Util().ReadCount, 0);
    EXPECT_EQ(Util().StoredCount, Int("SELECT Count(*) FROM LOGBOOK"));
    EXPECT_EQ(Util().StoredCount, 0);
}

TEST_F(TextImport, AHeaderLineProposesTheAssignmentsAndIsNoQSO)
{
    TConvASCI converter;
    EXPECT_EQ(ProposeFromHeader(R"(Call,"Date",TIME_ON,band,Mode,Comment,Remarks)", ',', '"'),
              QStringList({"1=CALL", "2=QSO_DATE", "3=START_TIME", "4=BAND", "5=MODE", "6=L_NOTE", "7=$"}));
    // Values are no names; one name alone is no header.
    EXPECT_TRUE(ProposeFromHeader("DL1ABC,05.03.2024,14:07,20m,CW", ',', '"').isEmpty());
    EXPECT_TRUE(ProposeFromHeader("Call;x;y", ';', '"').isEmpty());

    converter.HeaderLine = true;
    ASSERT_TRUE(Run(converter, "Call,Date,Time,Band,Mode\r\nDL1ABC,05.03.2024,14:07,20m,CW\r\n"));
    EXPECT_EQ(Util().StoredCount, 1);
    EXPECT_EQ(Util().RejectedCount, 0) << Util().ErrorLines.join('\n').toStdString();
    const QString file = home->file("header.fld");
    Util().SaveAssignment(file);
    TConvASCI reader;
    EXPECT_FALSE(reader.HeaderLine);
    Util().LoadAssignment(file);
    EXPECT_TRUE(reader.HeaderLine);
}

// Every band met the first time joins the list once, whatever its case; what the operator answers
// while asked, also a line changed in place, counts for the lines after.
TEST_F(TextImport, ManyNewBandsAreListedOnceAndAnswersCount)
{
    FieldAssignmentHook() = [this](TConvData &, int page) {
        asked.push_back(page);
        // The 500th new band has just been listed when this holds. B0 still has the open answer @;
        // writing over its line keeps the list at 500 and gives the last line of the file, whose
        // band is qrp, its answer 20m without another question.
        if (page == 2 && Util().Bands.size() == 500) {
            QString &line = Util().Bands.first();
            EXPECT_EQ(line, "B0=@");
            line = "QRP=20m";
        }
        return true;
    };
    QByteArray text;
    // Neighbouring lines carry one band in two cases, B0 then b0, so 1000 lines hold 500 bands.
    for (int i = 0; i < 1000; ++i)
        text += "DL" + QByteArray::number(i % 10) + "AB" + char('A' + i / 10 % 26) + ",05.03.2024," +
                QByteArray::number(1000 + i % 60) + "," + (i % 2 ? "b" : "B") + QByteArray::number(i / 2) +
                ",CW\r\n";
    text += "DL1QRP,06.03.2024,1200,qrp,CW\r\n";
    TConvASCI converter;
    ASSERT_TRUE(Run(converter, text));
    EXPECT_EQ(Util().Bands.size(), 500);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 2), 500);
    EXPECT_EQ(Util().StoredCount, 1) << Util().ErrorLines.mid(0, 3).join('\n').toStdString();
    EXPECT_EQ(Text("SELECT L_CALL FROM LOGBOOK"), "DL1QRP");
}

} // namespace
