#include "core/base/dialog_hooks.h"
#include "logview/old_report_files.h"
#include "logview/query_model.h"
#include "logview/report.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tnk::logview;

namespace {

// A section-format file of version 2.0, drawn at 120 pixels per inch.
const QStringList kSectionFile{
    "[TARNWICK SQL-REPORT FILE]",
    "Version=2.0",
    "Created=01.02.1999",
    "[SETTINGS]",
    "PixelsPerInch=120",
    "Distinct=Y",
    "Title=My DXCC|14|Times New Roman|BOLD",
    "SubTitle=Worked|||3",
    "BodyFont=|9|Courier|x",
    "PageType=5",
    "PageOrient=L",
    "PageTop=0.5",
    "PageLeft=0.3",
    "LabelsActive=1",
    "LabelsAcross=3",
    "LabelsGapHorz=0.125",
    "Unknown=whatever",
    "[TABLES]",
    ":TNK:LOGBOOK~L",
    "C:\\OLD\\BANDS.DB~B",
    "[FILTERS]",
    // field 13 holds a word: data type, width, filters, alignment and format come one field later
    "Call~L~L_CALL~Group~A-Z Group~6~7~8~9~10~11~12~String~1~80~x|6|DL*|||||~~~~~Right~21~@~",
    "Nr~L~qsonr~Last~9-1~~~~~~~~3~50~x|1|100|200||||~~~~~Center~~0000~",
    "Bad~L~NO_SUCH_FIELD~~~~~~~~~~1~10~~~~~~~~~",
    "Band~B~BAND~Hide~~~~~~~~~1~40~~~~~~~~~",
    "[LINKS]",
    "L.L_BANDID~Equals~B.BANDID~PU~",
    "L.qsonr~3~B.BANDID~PU~",
    "[SECTIONS]",
    "1|1||60|0||||",
    "2|0||99|1||||",
    "3|1|Call|30|2|||1|1|",
    "4|1||24|3||||",
    "[LAYOUT]",
    "1|Head|120|12|24|240|Report of DX|2|16777215|Arial|255|12|1|0|1|0||",
    "2|Rich|0|0|10|10|",
    "8|Code|0|0|10|10|",
    "3|Box|0|60|120|240|65535|0|0|4|2|3|",
    "5|Rule|12|120|2|480|0|4|0|1|",
};

// A block-format file of version "3,5" at the screen's resolution.
const QStringList kBlockFile{
    "<TARNWICK SQL-REPORT FILE>",
    "BEGIN REPORT",
    "  FileVersion = 3,5",
    "  ProductRevision = N",
    "  PixelsPerInch = 96",
    "  Distinct = 0",
    "  DataModel = 0",
    "END REPORT",
    "BEGIN PAGE",
    "  PaperType = 5",
    "  MarginTop = 0.25",
    "  MarginLeft = 0.5",
    "  MarginRight = 0,75",
    "  LabelsActive = 0",
    "END PAGE",
    "BEGIN TITLE",
    "  Caption = Log",
    "  FontName = Arial",
    "  FontSize = 12",
    "  FontBold = 1",
    "  FontItalic = 0",
    "  FontUnderline = 0",
    "  FontStrikeOut = 0",
    "END TITLE",
    "BEGIN TABLE",
    "  TableName = dbo.LOGBOOK",
    "  TableAlias = L",
    "  Top = 5",
    "  Left = 6",
    "END TABLE",
    "BEGIN FILTER",
    "  TableAlias = L",
    "  FieldExpr = QsoNr",
    "  FieldAlias = Number",
    "  Show = Last",
    "  Sort = 2",
    "  FilterValues1 = x|6|DL&|",
    "END FILTER",
    "BEGIN FILTER",
    "  TableAlias = L",
    "  FieldExpr = L_CALL",
    "  Show = First",
    "  Alignment = 2",
    "END FILTER",
    "BEGIN JOIN",
    "  LeftTable = L",
    "  LeftField = qsonr",
    "  RightTable = G",
    "  RightField = GQSONR",
    "  JoinType = 1",
    "END JOIN",
    "BEGIN SECTION",
    "  Height = 40",
    "  Type = 2",
    "  Mode = 0",
    "  Field = Number",
    "END SECTION",
    "BEGIN LABEL",
    "  Name = Heading",
    "  Caption = First line",
    "  Caption = Second line",
    "  Left = 10",
    "  Top = 20",
    "  Width = 200",
    "  Height = 30",
    "  Color = clYellow",
    "  FontBold = 0",
    "  FontItalic = 0",
    "  FontUnderline = 0",
    "  FontStrikeOut = 0",
    "END LABEL",
    "BEGIN MEMO",
    "  Name = Notes",
    "  Memo = one",
    "  Memo = two",
    "  Width = 100",
    "  Height = 40",
    "END MEMO",
    "BEGIN GLOBAL",
    "  Whatever = 1",
    "END GLOBAL",
};

class OldReportFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetScreenPixelsPerInch(96);
        ResetTNKDataModel();
        hooks = std::make_unique<TDialogHookScope>([this](const TMessageBoxRequest &r) {
            boxes << r.text;
            return TMsgBox::Ok;
        });
    }
    void TearDown() override
    {
        ResetScreenPixelsPerInch();
        ResetTNKDataModel();
    }

    bool Load(TsrwReport &report, const QStringList &lines)
    {
        report.Lines = lines;
        return report.LoadFromLines("old.rpt");
    }

    std::unique_ptr<TDialogHookScope> hooks;
    QStringList boxes;
};

TEST_F(OldReportFilesTest, SectionFormatConvertsEverySection)
{
    TsrwReport r;
    ASSERT_TRUE(Load(r, kSectionFile)) << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_TRUE(r.HasTNKV3Dimensions);

    EXPECT_TRUE(r.Query.IsDistinct);
    EXPECT_EQ(r.Page.TitleCaption, "My DXCC");
    EXPECT_EQ(r.Page.TitleFont.Name, "Times New Roman");
    EXPECT_EQ(r.Page.TitleFont.Height, -19); // 14 pt at 96 pixels per inch
    EXPECT_EQ(r.Page.TitleFont.Style, QStringList{"fsBold"});
    EXPECT_EQ(r.Page.HeaderFont.Name, "Arial");
    EXPECT_EQ(r.Page.HeaderFont.Height, -13);
    EXPECT_EQ(r.Page.HeaderFont.Style, QStringList{"fsItalic"});
    EXPECT_EQ(r.Page.RecordFont.Name, "Courier");
    EXPECT_TRUE(r.Page.RecordFont.Style.isEmpty());
    EXPECT_EQ(r.Page.PageSize, "spqPageA4");
    EXPECT_EQ(r.Page.PageOrientation, "spqPageLandscape");
    EXPECT_DOUBLE_EQ(r.Page.MarginLeft, double(0.3f));
    EXPECT_TRUE(r.Labels.Active);
    EXPECT_EQ(r.Labels.NumberAcross, 3);
    EXPECT_DOUBLE_EQ(r.Labels.GutterAcross, 0.125);

    // Version 2.0 table lines: no box, no trailing "~"; names resolved through the data model.
    ASSERT_EQ(r.Query.Tables.size(), 2u);
    EXPECT_EQ(r.Query.Tables[0], (TspqQueryTable{"L", "Logbook", 0, 0, 0, 0}));
    EXPECT_EQ(r.Query.Tables[1].TableName, "BANDS");
    EXPECT_EQ(r.Query.Tables[1].TableAlias, "B");

    // The value on a field the table lacks is skipped.
    ASSERT_EQ(r.Query.Values.size(), 3u);
    const TspqQueryValue &call = r.Query.Values[0];
    EXPECT_EQ(call.Show, "spqShowGroup");
    EXPECT_EQ(call.Sort, "spqSortAscending");
    EXPECT_EQ(call.DataType, "ftString");
    EXPECT_EQ(call.Width, 80);
    ASSERT_EQ(call.Filters.size(), 1u);
    EXPECT_EQ(call.Filters[0], (TspqQueryFilter{1, "spqFilterLike", "DL%"}));
    EXPECT_EQ(call.Alignment, "taRightJustify");
    EXPECT_EQ(call.Format, "@");
    const TspqQueryValue &nr = r.Query.Values[1];
    EXPECT_EQ(nr.Expression, "L_QSONR");
    EXPECT_EQ(nr.ValueAlias, "Nr");
    EXPECT_EQ(nr.Show, "spqShowLast");
    EXPECT_EQ(nr.Sort, "spqSortDescending");
    EXPECT_EQ(nr.DataType, "ftInteger");
    EXPECT_EQ(nr.Width, 50);
    ASSERT_EQ(nr.Filters.size(), 1u);
    EXPECT_EQ(nr.Filters[0], (TspqQueryFilter{1, "spqFilterBetween", "100 And 200"}));
    EXPECT_EQ(nr.Alignment, "taCenter");
    EXPECT_EQ(nr.Format, "0000");
    EXPECT_EQ(r.Query.Values[2].Show, "spqHide");

    // Two links between the same tables make one join with two field pairs.
    ASSERT_EQ(r.Query.Joins.size(), 1u);
    const TspqJoin &join = r.Query.Joins[0];
    EXPECT_EQ(join.JoinType, "spqJoinLeft");
    ASSERT_EQ(join.Fields.size(), 2u);
    EXPECT_EQ(join.Fields[0], (TspqJoinField{"L_BANDID", "BANDID", "spqJoinEqual"}));
    EXPECT_EQ(join.Fields[1], (TspqJoinField{"L_QSONR", "BANDID", "spqJoinLT"}));

    // Heights from 120 to 96 pixels per inch; the first gets the top margin (48 pixels); unused skipped.
    EXPECT_EQ(r.Sections(0)->Position, 60 * 96 / 120 + 48);
    EXPECT_FALSE(r.Sections(1)->Active);
    EXPECT_EQ(r.Sections(2)->GroupField, "Call");
    EXPECT_TRUE(r.Sections(2)->StartPage);
    EXPECT_TRUE(r.Sections(2)->StartNumber);
    EXPECT_EQ(r.Sections(2)->Position, 96 + 24);
    EXPECT_FALSE(r.Sections(12)->StartPage);
    EXPECT_EQ(r.Sections(12)->Position, 120 + 19);

    // Type 1 is a label; types 2 and 8 make nothing.
    ASSERT_EQ(r.ObjectCount(), 3);
    const TspqObject &label = *r.Objects(0);
    EXPECT_EQ(label.Type, spqObjectLabel);
    EXPECT_EQ(label.Caption, "Report of DX");
    EXPECT_EQ(std::tuple(label.Left, label.Top, label.Height, label.Width), std::tuple(96, 9, 19, 192));
    EXPECT_EQ(label.Alignment, "taCenter");
    EXPECT_EQ(label.Color, "16777215");
    EXPECT_EQ(label.Font.Color, "255");
    EXPECT_EQ(label.Font.Height, -16);
    EXPECT_EQ(label.Font.Style, (QStringList{"fsBold", "fsUnderline"}));
    const TspqObject &box = *r.Objects(1);
    EXPECT_EQ(box.Type, spqObjectRectangle);
    EXPECT_EQ(box.BrushColor, "65535");
    EXPECT_EQ(box.BrushStyle, "bsSolid");
    EXPECT_EQ(box.PenStyle, "psDot");
    EXPECT_EQ(box.PenWidth, 3);
    EXPECT_EQ(r.Objects(2)->Type, spqObjectHorzLine);
}

TEST_F(OldReportFilesTest, SectionFormatRefusals)
{
    struct Case {
        int line;
        QString text;
        QString message;
    };
    const Case cases[] = {
        {0, "[OTHER REPORT FILE]", "The file you have selected is not a valid report file."},
        {1, "Version=3.2",
         "ERROR: This is a version 3.2 report file format.  You need a later version to open this file."},
        {3, "[SETTING]", "The SETTINGS section is invalid or not found."},
    };
    for (const Case &c : cases) {
        QStringList lines = kSectionFile;
        lines[c.line] = c.text;
        TsrwReport r;
        boxes.clear();
        EXPECT_FALSE(Load(r, lines)) << c.text.toStdString();
        EXPECT_EQ(boxes, QStringList{c.message});
        EXPECT_TRUE(r.HasTNKV3Dimensions);
    }
}

TEST_F(OldReportFilesTest, SectionFormatEndsOnShortFilesAndFailsOnBadNumbers)
{
    TsrwReport r;
    EXPECT_TRUE(Load(r, kSectionFile.mid(0, 7))); // ends inside [SETTINGS]
    EXPECT_EQ(r.Page.TitleCaption, "My DXCC");
    EXPECT_TRUE(r.Query.Tables.empty());

    QStringList lines = kSectionFile;
    lines[lines.indexOf("[SECTIONS]") + 1] = "1|1||sixty|0||||";
    TsrwReport bad;
    EXPECT_FALSE(Load(bad, lines));
    EXPECT_EQ(boxes, QStringList{"'sixty' is not a valid integer value"});
    EXPECT_TRUE(bad.HasTNKV3Dimensions);
}

TEST_F(OldReportFilesTest, BlockFormatConvertsEveryBlock)
{
    TsrwReport r;
    ASSERT_TRUE(Load(r, kBlockFile)) << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_TRUE(r.HasTNKV3Dimensions);
    EXPECT_TRUE(r.Lines.isEmpty());

    EXPECT_FALSE(r.Query.IsDistinct);
    EXPECT_EQ(r.Page.PageSize, "spqPageA4");
    EXPECT_DOUBLE_EQ(r.Page.MarginLeft, 0.5);
    EXPECT_DOUBLE_EQ(r.Page.MarginRight, 0.75);
    EXPECT_FALSE(r.Labels.Active);
    EXPECT_EQ(r.Page.TitleCaption, "Log");
    EXPECT_EQ(r.Page.TitleFont.Height, -16);
    EXPECT_EQ(r.Page.TitleFont.Style, QStringList{"fsBold"});

    ASSERT_EQ(r.Query.Tables.size(), 1u);
    EXPECT_EQ(r.Query.Tables[0], (TspqQueryTable{"L", "LOGBOOK", 6, 5, 0, 0}));
    ASSERT_EQ(r.Query.Values.size(), 2u);
    EXPECT_EQ(r.Query.Values[0].Expression, "L_QSONR");
    EXPECT_EQ(r.Query.Values[0].ValueAlias, "Number");
    EXPECT_EQ(r.Query.Values[0].Show, "spqShowLast");
    EXPECT_EQ(r.Query.Values[0].Sort, "spqSortDescending");
    EXPECT_EQ(r.Query.Values[0].Filters, (std::vector<TspqQueryFilter>{{1, "spqFilterLike", "DL%"}}));
    EXPECT_EQ(r.Query.Values[1].Show, "spqShowFirst");
    EXPECT_EQ(r.Query.Values[1].Alignment, "taCenter");
    ASSERT_EQ(r.Query.Joins.size(), 1u);
    EXPECT_EQ(r.Query.Joins[0].JoinType, "spqJoinLeft");
    EXPECT_EQ(r.Query.Joins[0].Fields, (std::vector<TspqJoinField>{{"L_QSONR", "GQSONR", "spqJoinEqual"}}));

    // A SECTION without NewPage starts a new page; the first one carries the top margin (24 pixels).
    ASSERT_TRUE(r.Sections(2)->Active);
    EXPECT_EQ(r.Sections(2)->GroupField, "Number");
    EXPECT_TRUE(r.Sections(2)->StartPage);
    EXPECT_EQ(r.Sections(2)->Position, 40 + 24);

    ASSERT_EQ(r.ObjectCount(), 2);
    const TspqObject &label = *r.Objects(0);
    EXPECT_EQ(label.Caption, "First line\r\nSecond line");
    EXPECT_EQ(std::tuple(label.Left, label.Top, label.Width, label.Height), std::tuple(10, 20, 200, 30));
    EXPECT_EQ(label.Color, "clYellow");
    EXPECT_TRUE(label.Font.Style.isEmpty());
    EXPECT_EQ(r.Objects(1)->Type, spqObjectMemo);
    EXPECT_EQ(r.Objects(1)->Memo, (QStringList{"one", "two"}));
}

TEST_F(OldReportFilesTest, BlockFormatFailures)
{
    const int afterReport = int(kBlockFile.indexOf("END REPORT")) + 1;
    QStringList manyProperties = kBlockFile.mid(0, afterReport);
    manyProperties << "BEGIN GLOBAL";
    for (int i = 0; i < 26; ++i)
        manyProperties << "  Name = n";
    manyProperties << "END GLOBAL";
    QStringList emptyLine = kBlockFile;
    emptyLine.insert(afterReport, "");
    QStringList newer = kBlockFile;
    newer[2] = "  FileVersion = 3.6";
    QStringList noResolution = kBlockFile;
    noResolution.removeAll("  PixelsPerInch = 96");
    struct Case {
        QStringList lines;
        QString message;
    };
    const Case cases[] = {
        {newer, "Error: Cannot open a version 3.60 report file format."},
        {emptyLine, "Error: Line 9 of the report file opens no block: \"\""},
        {manyProperties, "Error: The GLOBAL block holds more than 25 properties"},
        {noResolution, "Error: The file gives no resolution for its positions"},
    };
    for (const Case &c : cases) {
        TsrwReport r;
        boxes.clear();
        EXPECT_FALSE(Load(r, c.lines)) << c.message.toStdString();
        EXPECT_EQ(boxes, QStringList{c.message});
        EXPECT_TRUE(r.Lines.isEmpty());
        EXPECT_TRUE(r.HasTNKV3Dimensions);
    }
}

TEST_F(OldReportFilesTest, ConvertedFilesSaveAndReadBackTheSame)
{
    for (const QStringList &file : {kSectionFile, kBlockFile}) {
        TsrwReport converted;
        ASSERT_TRUE(Load(converted, file));
        TsrwReport back;
        back.Lines = converted.SaveToLines();
        ASSERT_TRUE(back.LoadFromLines("new.rpt")) << boxes.join('\n').toStdString();
        EXPECT_EQ(back.Query, converted.Query);
        // Inch values are written with 15 digits: equal to within a unit of the last place.
        auto near = [](double &read, double written) {
            EXPECT_DOUBLE_EQ(read, written);
            read = written;
        };
        for (auto [read, written] : {std::pair{&back.Page.MarginTop, converted.Page.MarginTop},
                                     {&back.Page.MarginBottom, converted.Page.MarginBottom},
                                     {&back.Page.MarginLeft, converted.Page.MarginLeft},
                                     {&back.Page.MarginRight, converted.Page.MarginRight},
                                     {&back.Page.PageHeight, converted.Page.PageHeight},
                                     {&back.Page.PageWidth, converted.Page.PageWidth},
                                     {&back.Labels.GutterAcross, converted.Labels.GutterAcross},
                                     {&back.Labels.GutterDown, converted.Labels.GutterDown},
                                     {&back.Labels.LabelHeight, converted.Labels.LabelHeight},
                                     {&back.Labels.LabelWidth, converted.Labels.LabelWidth}})
            near(*read, written);
        EXPECT_EQ(back.Page, converted.Page);
        EXPECT_EQ(back.Labels, converted.Labels);
        for (int s = 0; s < TsrwReport::kSectionCount; ++s)
            EXPECT_EQ(*back.Sections(s), *converted.Sections(s)) << s;
        ASSERT_EQ(back.ObjectCount(), converted.ObjectCount());
        for (int i = 0; i < back.ObjectCount(); ++i)
            EXPECT_EQ(*back.Objects(i), *converted.Objects(i)) << i;
    }
}

TEST_F(OldReportFilesTest, FilterTexts)
{
    struct Case {
        QString text;
        std::vector<TspqQueryFilter> expected;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"shown|0|DL1ABC|", {{2, "spqFilterEqual", "DL1ABC"}}},
        {"shown|6|&DL*|", {{2, "spqFilterLike", "%DL%"}}},
        {"shown|6|*DL*|", {{2, "spqFilterLike", "%DL*"}}},
        {"shown|8|1|9|", {{2, "spqFilterNotBetween", "1 And 9"}}},
        {"shown|7||X|Y|", {{2, "spqFilterNotEqual", "X|Y"}}},
    };
    for (const Case &c : cases) {
        TspqQueryValue v;
        SetValueFilter(v, 2, c.text);
        EXPECT_EQ(v.Filters, c.expected) << c.text.toStdString();
    }
}

} // namespace
