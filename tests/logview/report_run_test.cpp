#include "report_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <set>

using namespace tnk::logview;

namespace {

const QString kTooTall = "Error: The sections are too tall to fit on a page.";

class ReportRunTest : public tnk::test::ReportDbTest {
protected:
    // A section of the given height with one label of that caption filling it.
    void Section(TSectionKind kind, TSectionEnd end, const QString &caption, int height = 20,
                 const QString &group = {})
    {
        const int slot = report.AddSection(kind, end, group, height);
        ASSERT_GE(slot, 0);
        const TspqSection &s = *report.Sections(slot);
        if (!caption.isEmpty())
            report.AddLabel(QString("L%1").arg(slot), caption, 300, height - 2, s.Position - height, 10);
    }
    void FixSectionTops()
    {
        // AddSection moves the later sections down; labels follow their sections.
        for (int i = 0; i < report.ObjectCount(); ++i) {
            TspqObject &o = *report.Objects(i);
            const int slot = o.Name.mid(1).toInt();
            const TspqSection &s = *report.Sections(slot);
            int top = 0;
            for (int p = slot - 1; p >= 0; --p)
                if (report.Sections(p)->Active) {
                    top = report.Sections(p)->Position;
                    break;
                }
            o.Top = top;
            o.Height = s.Position - top - 2;
        }
    }
};

TEST_F(ReportRunTest, GroupFooterShowsTheGroupsSumWithItsLastRow)
{
    AddRows({{"DL1AA", "", "20m", 10}, {"DL2AA", "", "20m", 20}, {"DL3AA", "", "40m", 5}});
    SetQuery(report, {"Band", "Call", "Freq"}, {"Band", "Call"});
    Section(skGroup, seHeader, "Band [Band]", 20, "Band");
    Section(skDetail, seHeader, "[Call]");
    Section(skGroup, seFooter, "Sum [Band] [Call] @SUM([Freq])", 20, "Band");
    Section(skReport, seFooter, "Total @SUM([Freq])");
    FixSectionTops();
    ASSERT_TRUE(run->Execute(""));
    ASSERT_EQ(preview.PageCount(), 1);
    EXPECT_EQ(PageTexts(0), QStringList({"Band 20m", "DL1AA", "DL2AA", "Sum 20m DL2AA 30", "Band 40m",
                                         "DL3AA", "Sum 40m DL3AA 5", "Total 35"}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_EQ(data.RecNo(), 0); // left on its first row
}

TEST_F(ReportRunTest, GroupChecksStopTheRunBeforeAnyPage)
{
    AddNumberedRows(3);
    SetQuery(report, {"Band", "Call"}, {});
    Section(skGroup, seHeader, "[Band]", 20, "Band");
    Section(skDetail, seHeader, "[Call]");
    FixSectionTops();
    EXPECT_FALSE(run->Execute(""));
    EXPECT_EQ(
        windowLines,
        QStringList({"TsrwReport Messages",
                     "Error 8: Group Header [Band] in the Layout tab is not sorted in the Query tab."}));
    EXPECT_EQ(preview.PageCount(), 0);

    windowLines.clear();
    SetQuery(report, {"Call", "Band"}, {"Call", "Band"});
    Section(skGroup, seHeader, "[Call]", 20, "Call");
    FixSectionTops();
    EXPECT_FALSE(run->Execute(""));
    ASSERT_GE(windowLines.size(), 4);
    EXPECT_EQ(windowLines.mid(1, 3),
              QStringList(
                  {"Error 9: Group Header [Band] in the Layout tab does not match the sort order position in "
                   "the Query tab:",
                   "   Group Order: 1", "   Value Order: 2"}));
    EXPECT_EQ(preview.PageCount(), 0);

    windowLines.clear();
    report.Sections(3)->GroupField = "band";
    EXPECT_FALSE(run->Execute(""));
    EXPECT_EQ(windowLines.value(1),
              "Error 6: Group Header [Band] in the Layout tab is defined more than once.");
}

TEST_F(ReportRunTest, EmptyResultMakesOnePageWithEverySection)
{
    SetQuery(report, {"Call"}, {});
    Section(skReport, seHeader, "Title");
    Section(skPage, seHeader, "Head");
    Section(skDetail, seHeader, "Call: [Call]");
    Section(skReport, seFooter, "End");
    Section(skPage, seFooter, "Page @PAGENO");
    FixSectionTops();
    ASSERT_TRUE(run->Execute(""));
    ASSERT_EQ(preview.PageCount(), 1);
    EXPECT_EQ(PageTexts(0), QStringList({"Title", "Head", "Call: ", "End", "Page 1"}));
}

TEST_F(ReportRunTest, PageCountIsFinalOnEveryPageAndProgressMovesInFives)
{
    AddNumberedRows(120);
    SetQuery(report, {"NR", "Call"}, {"NR"});
    Section(skPage, seHeader, "Page @PAGENO of @PAGECOUNT");
    Section(skDetail, seHeader, "[Call]");
    FixSectionTops();
    QStringList progress;
    QObject::connect(&preview, &TsrwPreview::ProgressChanged, [&](const QString &t) { progress << t; });
    ASSERT_TRUE(run->Execute(""));
    ASSERT_EQ(preview.PageCount(), 3); // 1056 pixels of paper: 52 rows a page
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(PageTexts(p).first(), QString("Page %1 of 3").arg(p + 1));
    EXPECT_EQ(AllTexts().size(), 123);
    EXPECT_EQ(AllTexts().last(), "DL120ABC");
    EXPECT_EQ(preview.Summary().TotalPages, 3);

    std::set<int> seen;
    for (const QString &t : progress) {
        ASSERT_TRUE(t.startsWith("Processing ")) << t.toStdString();
        const int percent = t.mid(11).chopped(1).toInt();
        EXPECT_EQ(percent % 5, 0) << t.toStdString();
        seen.insert(percent);
    }
    EXPECT_TRUE(seen.count(0) && seen.count(5) && seen.count(10) && seen.count(100));
}

TEST_F(ReportRunTest, StartPageOnAFreshPageAddsNoPageAndRestartsNumbersOtherwise)
{
    AddRows({{"DL1AA", "", "20m", 1}, {"DL2AA", "", "40m", 2}});
    SetQuery(report, {"Band", "Call"}, {"Band"});
    Section(skPage, seHeader, "Head @PAGENO");
    Section(skGroup, seHeader, "[Band]", 20, "Band");
    Section(skDetail, seHeader, "[Call]");
    Section(skPage, seFooter, "Foot @PAGENO");
    FixSectionTops();
    report.Sections(2)->StartPage = true;
    report.Sections(2)->StartNumber = true;
    ASSERT_TRUE(run->Execute(""));
    ASSERT_EQ(preview.PageCount(), 2);
    EXPECT_EQ(PageTexts(0), QStringList({"Head 1", "20m", "DL1AA", "Foot 1"}));
    EXPECT_EQ(PageTexts(1), QStringList({"Head 2", "40m", "DL2AA", "Foot 1"}));
}

struct TallCase {
    const char *Name;
    TSectionKind Kind;
    TSectionEnd End;
};

TEST_F(ReportRunTest, ASectionTallerThanThePageEndsTheRunWithTheMessage)
{
    AddRows({{"DL1AA", "", "20m", 1}, {"DL2AA", "", "40m", 2}, {"DL3AA", "", "80m", 3}});
    const std::vector<TallCase> cases = {{"page header", skPage, seHeader},
                                         {"group header", skGroup, seHeader},
                                         {"detail", skDetail, seHeader},
                                         {"group footer", skGroup, seFooter},
                                         {"page footer", skPage, seFooter}};
    for (const TallCase &c : cases) {
        boxes.clear();
        report.ClearSections(false);
        report.ClearObjects();
        SetQuery(report, {"Band", "Call"}, {"Band"});
        for (const TallCase &kind : cases)
            Section(kind.Kind, kind.End, kind.Name, &kind == &c ? 2000 : 20,
                    kind.Kind == skGroup ? "Band" : QString());
        FixSectionTops();
        EXPECT_TRUE(run->Execute("")) << c.Name;
        EXPECT_EQ(boxes, QStringList({kTooTall})) << c.Name;
        EXPECT_LE(preview.PageCount(), 3) << c.Name;
    }
}

TEST_F(ReportRunTest, TwoPagesRenderToPdfWithTheInkWhereTheLayoutPutsIt)
{
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    ASSERT_FALSE(pdftoppm.isEmpty()) << "pdftoppm (poppler-utils) is installed by scripts/setup";
    AddNumberedRows(60);
    SetQuery(report, {"NR", "Call"}, {"NR"});
    Section(skPage, seHeader, "", 200);
    report.AddRectangle("Block", 48, 300, 150, 0); // top left, 1 inch from the left edge
    report.Objects(0)->BrushColor = "clBlack";
    report.Objects(0)->BrushStyle = "bsSolid";
    Section(skDetail, seHeader, "[Call]");
    report.Objects(1)->Top = 200;
    report.Objects(1)->Height = 18;
    ASSERT_TRUE(run->Execute(""));
    ASSERT_EQ(preview.PageCount(), 2);
    const QString pdf = home->file("report.pdf");
    ASSERT_EQ(run->Export(pdf, 0), 1);

    QProcess p;
    p.start(pdftoppm, {"-r", "24", "-f", "1", "-l", "1", "-png", pdf, home->file("page")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QImage page(home->file("page-1.png"));
    if (page.isNull())
        page.load(home->file("page-01.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.width(), 204); // 8.5 inches at 24 dots an inch
    EXPECT_EQ(page.height(), 264);
    auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 100; };
    // The block: 0.5 to 3.6 inches across, 0 to 1.5 inches down.
    EXPECT_TRUE(dark(40, 15));
    EXPECT_TRUE(dark(80, 30));
    EXPECT_FALSE(dark(5, 15));    // left of it
    EXPECT_FALSE(dark(40, 45));   // below it
    EXPECT_FALSE(dark(150, 200)); // the detail texts stay in the left part of the page
    int inked = 0;
    for (int y = 55; y < 250; ++y)
        for (int x = 0; x < 60; ++x)
            inked += qGray(page.pixel(x, y)) < 200;
    EXPECT_GT(inked, 50); // the calls under the block
}

TEST_F(ReportRunTest, LabelSheetStartsAtTheChosenLabelWithRedOutlinesOnUsedCells)
{
    AddNumberedRows(10);
    SetQuery(report, {"NR", "Call"}, {"NR"});
    report.Labels.Active = true;
    report.Labels.NumberAcross = 3;
    report.Labels.NumberDown = 7;
    report.Labels.LabelWidth = 2.5;
    report.Labels.LabelHeight = 1.0;
    report.Labels.GutterAcross = 0.25;
    report.Page.MarginLeft = 0.25;
    report.Page.MarginTop = 0.5;
    report.AddLabel("Call", "[Call]", 200, 20, 60, 34);

    struct Case {
        int Row, Column;
        QPoint FirstCell; // label column and row of the first record (0-based)
        int Pages, Rows;
    };
    for (const Case &c : {Case{1, 1, {0, 0}, 1, 4}, Case{2, 3, {2, 1}, 1, 5}, Case{7, 1, {0, 6}, 2, 4}}) {
        run->FirstLabelRow = c.Row;
        run->FirstLabelColumn = c.Column;
        ASSERT_TRUE(run->Execute(""));
        ASSERT_EQ(preview.PageCount(), c.Pages) << c.Row << "," << c.Column;
        std::vector<TPreviewRecord> outlines;
        QStringList texts;
        for (int p = 0; p < preview.PageCount(); ++p) {
            for (const TPreviewRecord &r : PageRecords(p, TPreviewRecord::Shape))
                outlines.push_back(r);
            texts += PageTexts(p);
        }
        ASSERT_EQ(outlines.size(), 10u);
        std::set<int> rowsOnFirst;
        for (const TPreviewRecord &r : PageRecords(0, TPreviewRecord::Shape))
            rowsOnFirst.insert(r.Box.top());
        for (const TPreviewRecord &r : outlines) {
            EXPECT_EQ(r.ShapeKind, 'L');
            EXPECT_EQ(QColor(r.PenColor), QColor(Qt::red));
            EXPECT_EQ(r.BrushStyle, int(Qt::NoBrush));
        }
        EXPECT_EQ(outlines[0].Box, QRect(24 + c.FirstCell.x() * 264, 48 + c.FirstCell.y() * 96, 240, 96));
        EXPECT_EQ(texts.first(), "DL1ABC");
        EXPECT_EQ(texts.size(), 10);
        if (c.Pages == 1) {
            EXPECT_EQ(int(rowsOnFirst.size()), c.Rows - c.FirstCell.y());
        }
        // The first call sits in the first used cell, moved with it.
        EXPECT_EQ(PageRecords(0, TPreviewRecord::TextLine)[0].Box.topLeft(),
                  QPoint(34 + c.FirstCell.x() * 264, 60 + c.FirstCell.y() * 96));
    }
}

TEST_F(ReportRunTest, LabelSheetWithSectionsPrintsThePageHeaderInEveryCell)
{
    AddNumberedRows(4);
    SetQuery(report, {"NR", "Call"}, {"NR"});
    report.Labels.Active = true;
    report.Labels.NumberAcross = 2;
    report.Labels.NumberDown = 2;
    report.Labels.LabelWidth = 3;
    report.Labels.LabelHeight = 1;
    Section(skReport, seHeader, "Title");
    Section(skPage, seHeader, "Head");
    // A cell takes as much as a page: two details of 400 pixels under the header, not three.
    Section(skDetail, seHeader, "[Call]", 400);
    FixSectionTops();
    ASSERT_TRUE(run->Execute(""));
    ASSERT_EQ(preview.PageCount(), 1);
    EXPECT_EQ(PageTexts(0), QStringList({"Head", "DL1ABC", "DL2ABC", "Head", "DL3ABC", "DL4ABC"}));
    EXPECT_EQ(PageRecords(0, TPreviewRecord::Shape).size(), 2u);
}

} // namespace

TEST_F(ReportRunTest, PictureFieldsFillTheirObjectsBoxAndStoredTextsPrintAsLines)
{
    QImage red(8, 6, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(red.save(&buffer, "PNG"));
    const QString rtf =
        "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\pard Gr\\'fc\\'dfe\\par 73\\par}";
    db.execute("INSERT INTO QSOS (NR, Call, Photo, Scan, Note) VALUES (1, 'DL1AA', :p, :s, :n)",
               {{"p", png}, {"s", QByteArray("\x01\x02 no picture here")}, {"n", rtf}});
    // A blob of text without a declared kind prints its lines.
    db.execute("INSERT INTO QSOS (NR, Call, Photo, Note) VALUES (2, 'DL2BB', :p, 'plain')",
               {{"p", QByteArray("first\r\nsecond")}});
    SetQuery(report, {"NR", "Call", "Photo", "Scan", "Note"}, {"NR"});
    for (TspqQueryValue &v : report.Query.Values)
        if (v.ValueAlias == "Scan")
            v.DataType = "ftGraphic"; // declared a picture: its bytes must be one
    Section(skDetail, seHeader, "", 100);
    report.AddLabel("Photo", "[Photo]", 200, 40, 2, 10);
    report.AddLabel("Scan", "Scan: [Scan]", 400, 20, 2, 60);
    report.AddMemo("Note", {"[Note]"}, 200, 40, 30, 60);
    ASSERT_TRUE(run->Execute(""));
    ASSERT_EQ(preview.PageCount(), 1);

    const auto pictures = PageRecords(0, TPreviewRecord::Picture);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].Box, QRect(10, 2, 200, 40));
    EXPECT_EQ(pictures[0].Image.size(), QSize(8, 6));
    EXPECT_EQ(QColor(pictures[0].Image.pixel(3, 3)), QColor(Qt::red));

    // A picture prints no text (the label's line stays blank); a stored text ends its line first.
    const QStringList texts = PageTexts(0);
    ASSERT_EQ(texts.size(), 9) << texts.join('|').toStdString();
    EXPECT_EQ(texts[0], "");
    EXPECT_TRUE(texts[1].startsWith("Scan: #Error: ")) << texts[1].toStdString();
    EXPECT_GT(texts[1].size(), QString("Scan: #Error: ").size()); // the reader's message follows
    EXPECT_EQ(texts.mid(2), QStringList({"Grüße", "73", "first", "second", "Scan: ", "plain", ""}));
}

TEST_F(ReportRunTest, QueryParametersAreAskedBeforeTheRunAndBoundNotSpliced)
{
    AddRows({{"DL1AA", "", "20m", 10},
             {"DL2AA", "", "20m", 20},
             {"DL3AA", "", "40m", 30},
             {"DL4AA", "", "20m", 40}});
    SetQuery(report, {"NR", "Call", "Band", "Freq"}, {"NR"});
    for (TspqQueryValue &v : report.Query.Values) {
        if (v.ValueAlias == "Band")
            v.Filters = {{1, "spqFilterEqual", ":Band"}};
        if (v.ValueAlias == "Freq")
            v.Filters = {{1, "spqFilterBetween", ":Low and :High"}, {2, "spqFilterEqual", ":band"}};
    }
    Section(skDetail, seHeader, "[Call]");
    FixSectionTops();
    EXPECT_EQ(QueryParameterNames(report.Query), QStringList({"Band", "Low", "High"}));

    QStringList asked;
    QVariantMap answers;
    bool accept = true;
    QueryParamsPrompt() = [&](const QStringList &names, QVariantMap &values) {
        asked = names;
        if (accept)
            for (auto it = answers.begin(); it != answers.end(); ++it)
                values[it.key()] = it.value();
        return accept;
    };
    run->DisplayParams = true;
    answers = {{"Band", "20m"}, {"Low", "15"}, {"High", "45"}};
    ASSERT_TRUE(run->Execute(""));
    EXPECT_EQ(asked, QStringList({"Band", "Low", "High"}));
    EXPECT_EQ(AllTexts(), QStringList({"DL2AA", "DL4AA"}));
    EXPECT_FALSE(data.SQL().contains("20m")) << data.SQL().toStdString();

    // A value that would change the statement if it were written into it finds nothing.
    answers = {{"Band", "20m' OR 'x'='x"}, {"Low", "0"}, {"High", "99"}};
    ASSERT_TRUE(run->Execute(""));
    EXPECT_EQ(AllTexts(), QStringList({""})); // the one pass over an empty result

    // Cancel runs nothing.
    accept = false;
    data.Close();
    EXPECT_FALSE(run->Execute(""));
    EXPECT_FALSE(data.Active());
    EXPECT_EQ(preview.PageCount(), 0);

    // Without prompting the values set beforehand are used, and nobody is asked.
    asked.clear();
    run->DisplayParams = false;
    run->ParamValues = {{"BAND", "40m"}, {"low", 0}, {"high", 100}};
    ASSERT_TRUE(run->Execute(""));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(AllTexts(), QStringList({"DL3AA"}));
    QueryParamsPrompt() = {};
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}
