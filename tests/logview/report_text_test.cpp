/*
 * Runs report texts with bracketed fields and @ functions through parsing and expansion over a
 * two-row query and compares the lines that come out. The fixture fills the table, opens the query
 * and binds its data to one TReportTexts, whose page number, levels and flags the tests set
 * directly between expansions. Parse errors come back as lines of text, so they are compared like
 * other output. The totals test follows a fixed order: prepare, expand once, allocate, reset, then
 * accumulate row by row. The last test checks the number and date format helpers without a
 * database.
 */
#include "core/base/program_values.h"
#include "report_fixture.h"

#include <QFont>
#include <QFontMetrics>

using namespace tnk::logview;

namespace {

class ReportTextTest : public tnk::test::ReportDbTest {
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        // The blank QTH, the line break in Note and the 250 characters of Wide each serve a case
        // below; Freq 10 here and 20 in the second row give the sum 30 and the average 15.
        db.execute("INSERT INTO QSOS (Call, QTH, Freq, Note, Wide) VALUES ('DL0ABC', '  ', 10, 'one\r\ntwo', "
                   "'" +
                   QString(250, 'w') + "')");
        db.execute("INSERT INTO QSOS (Call, QTH, Freq) VALUES ('DK1XY', 'Berlin', 20)");
        SetQuery(report, {"Call", "QTH", "Freq", "Note", "Wide"}, {"Freq"});
        OpenQuery(report);
        texts.SetDataSet(&data);
    }

    // Parses into a fresh TParsedText and expands against the record the data stands on, so move
    // the data first. The result of ExpandText is dropped; only the lines count.
    QStringList Expand(const QStringList &lines, bool memo = false)
    {
        TParsedText parsed;
        texts.ParseText(lines, parsed);
        QStringList out;
        texts.ExpandText(parsed, memo, QFont("DejaVu Sans", 10), 5000, out);
        return out;
    }

    // Built on the shared ProgramValues(), so a setting changed there in mid-test shows in the
    // next expansion.
    TReportTexts texts{ProgramValues()};
};

struct TextCase {
    QStringList Lines;
    bool Memo;
    int Row; // 0 first row, 1 second
    QStringList Expected;
};

TEST_F(ReportTextTest, TextsExpandAsTheLanguageSays)
{
    // Printed by @pageno; no page count is set, hence "Page 3 of 0".
    texts.PageNumber = 3;
    const QString e = "#Error: ";
    const std::vector<TextCase> cases = {
        {{"[Call"}, false, 0, {e + "Closing field bracket is missing"}},
        {{"Call [Call]", "x [Call"},
         true,
         0,
         {"Call DL0ABC", e + "Closing field bracket is missing (line 2)"}},
        {{"@SUM[Freq]"}, false, 0, {e + "Opening parenthesis is missing"}},
        {{"@SUM([Freq]"}, false, 0, {e + "Closing parenthesis is missing"}},
        {{"@IsData~a @IsData~b~"},
         false,
         0,
         {e + "An @IsData function cannot be used within an @IsData function"}},
        {{"@IsData [Call]"}, false, 0, {e + "Opening @IsData delimitor ( ~ ) is missing"}},
        {{"x", "@IsData~[Call]"}, true, 0, {"x", "DL0ABC", e + "Closing @IsData delimitor ( ~ ) is missing"}},
        {{"a ] b"}, false, 0, {e + "Opening field bracket is missing"}},
        {{"mail @"}, false, 0, {e + "Invalid function name"}},
        {{"[Nope] x"}, false, 0, {e + "[Nope] is an invalid field name"}},
        {{"Page @pageno of @PAGECOUNT"}, false, 0, {"Page 3 of 0"}},
        {{"@xyz [call] ~"}, false, 1, {"@xyz DK1XY ~"}},
        {{"@IsData~QTH: [QTH]~"}, false, 0, {}},
        {{"@IsData~QTH: [QTH]~"}, false, 1, {"QTH: Berlin"}},
        {{"head", "@IsData~QTH: [QTH]~", "tail"}, true, 0, {"head", "tail"}},
        {{"@AVG([Freq])"}, false, 0, {""}},
        {{"@percent([Freq])!"}, false, 0, {"!"}},
        {{"[Wide]12345678"}, false, 0, {QString(250, 'w'), "12345678"}},
        {{"<[Note]>"}, false, 0, {"<one", "two", ">"}},
        {{"", "x"}, true, 0, {"", "x"}},
    };
    for (const TextCase &c : cases) {
        data.MoveTo(c.Row);
        EXPECT_EQ(Expand(c.Lines, c.Memo), c.Expected) << c.Lines.join("|").toStdString();
    }
    // Cleared first, because the @PAGECOUNT case above has already been through the parser.
    texts.NeedsPageCount = false;
    Expand({"@PAGECOUNT"});
    EXPECT_TRUE(texts.NeedsPageCount);
}

TEST_F(ReportTextTest, AggregatesReadTheLevelTheSectionShows)
{
    texts.PrepareTotals();
    // Expanded before the totals are allocated, to name the functions and columns in use; its
    // output is ignored.
    Expand({"@SUM([Freq]) @AVG([Freq]) @MIN([Call]) @MAX([Call]) @COUNT([Call])"});
    texts.AllocateTotals();
    texts.ResetTotals(true, 1, 11);
    EXPECT_EQ(Expand({"@AVG([Freq])"}), QStringList({""})); // nothing counted yet

    // Rows collected at level 2 count for level 1 as well, which is read below: 10 + 20 = 30, 30 /
    // 2 = 15, and DK1XY sorts before DL0ABC.
    texts.CollectLevel = 2;
    data.First();
    texts.AccumulateTotals();
    data.Next();
    texts.AccumulateTotals();
    texts.ShowLevel = 1;
    EXPECT_EQ(Expand({"@SUM([Freq]) @AVG([Freq]) @MIN([Call]) @MAX([Call]) @COUNT([Call])"}),
              QStringList({"30 15 DK1XY DL0ABC 2"}));
    // Clears level 2 alone. An empty sum reads 0, while an empty average reads as no text.
    texts.ResetTotals(false, 2, 2);
    texts.ShowLevel = 2;
    EXPECT_EQ(Expand({"@SUM([Freq])/@COUNT([Freq])"}), QStringList({"0/0"}));
    texts.ShowLevel = 1;
    EXPECT_EQ(Expand({"@SUM([Freq])"}), QStringList({"30"})); // the report's level keeps its totals

    // A display format of the column.
    texts.ColumnFormats = QStringList({"", "", "", "", ""});
    // The label is found whatever its case; the list needs its five entries before one is set by
    // index.
    texts.ColumnFormats[texts.FieldIndexByLabel("freq")] = "#,##0.00";
    EXPECT_EQ(Expand({"@SUM([Freq])"}), QStringList({"30.00"}));
    // A column beyond the result.
    EXPECT_EQ(texts.FunctionValueText(ttSum, 9), "#Error: Field #9 does not exist");
    // Totals are collected only while the run draws.
    texts.Drawing = false;
    // Must change nothing: the count stays 2 instead of rising to 3.
    texts.AccumulateTotals();
    EXPECT_EQ(Expand({"@COUNT([Freq])"}), QStringList({"2"}));
}

TEST_F(ReportTextTest, SlashedZeroReplacesZerosOfFieldsOnly)
{
    ProgramValues().PrintSlashedZero = true;
    // 216 is 0xD8, the character expected in the call; the literal "0:" of the text keeps its
    // zero.
    ProgramValues().SlashedZeroChar = 216;
    data.First();
    EXPECT_EQ(Expand({"0: [Call]"}), QStringList({QString("0: DL") + QChar(0xD8) + "ABC"}));
    ProgramValues().PrintSlashedZero = false;
    EXPECT_EQ(Expand({"0: [Call]"}), QStringList({"0: DL0ABC"}));
}

TEST_F(ReportTextTest, MemoLinesWrapToTheObjectWidth)
{
    const QFont font("DejaVu Sans", 10);
    TParsedText parsed;
    texts.ParseText({"alpha beta gamma delta epsilon zeta eta theta"}, parsed);
    QStringList lines;
    // Lines must fit 94 of the 100 units given, so 6 are left free.
    EXPECT_TRUE(texts.ExpandText(parsed, true, font, 100, lines));
    ASSERT_GT(lines.size(), 2);
    const QFontMetrics metrics(font);
    for (const QString &l : lines)
        EXPECT_LE(metrics.horizontalAdvance(l), 94) << l.toStdString();
    // A break replaces just the blank between two words, so joining with blanks gives the text
    // back.
    EXPECT_EQ(lines.join(' '), "alpha beta gamma delta epsilon zeta eta theta");
}

TEST(ReportFormats, DisplayFormatsOfNumbersAndDates)
{
    // Fixes comma and point as separators whatever the locale of the machine.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(FormatFloatText("#,##0.00", 1234567.891), "1,234,567.89");
    EXPECT_EQ(FormatFloatText("0.###", 2.5), "2.5");
    EXPECT_EQ(FormatFloatText("000", 7), "007");
    EXPECT_EQ(FormatFloatText("0 kHz", 14025), "14025 kHz");
    // mm after dd is the month and becomes MM, nn is the minute and becomes mm; directly after hh,
    // mm already means minutes and stays.
    EXPECT_EQ(DelphiDateFormatToQt("dd.mm.yyyy hh:nn"), "dd.MM.yyyy hh:mm");
    EXPECT_EQ(DelphiDateFormatToQt("hh:mm"), "hh:mm");
}

} // namespace
