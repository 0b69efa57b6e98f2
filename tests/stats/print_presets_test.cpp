/*
 * Checks print presets from the built-in list through storage to the drawn page. The first tests
 * change the process-wide preset store and free it, so that the next access has to read the
 * profile file in a temporary home. The printing tests fill a report without a log, print it to a
 * PDF and examine the page through pdftoppm and pdftotext, counting coloured pixels and searching
 * the text. The last test follows a print link, which keeps a preset name and a page in its own
 * file and falls back to the chosen preset when it has no valid choice.
 */
#include "stats/print_presets.h"
#include "stats/report_list.h"
#include "stats/report_print.h"
#include "stats/view_properties.h"

#include "platform/profile/profile_file.h"
#include "stats/report_groups_fixture.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

class PrintPresets : public ::testing::Test {
protected:
    // The home member is constructed before SetUp and destroyed after TearDown. Freeing the store
    // at both points makes it load from this test's folder and keeps it from outliving that
    // folder.
    void SetUp() override { FreePrintStyleDM(); }
    void TearDown() override { FreePrintStyleDM(); }
    tnk::test::TempHome home;
};

TEST_F(PrintPresets, BuiltInsWithTheStandardPageStyle)
{
    const TPrintStyleDM &dm = GetPrintStyleDM();
    ASSERT_EQ(dm.Presets().size(), 36u);
    EXPECT_TRUE(dm.UserStyleSheets().empty());
    EXPECT_EQ(dm.Current().Name, "StatisticView");
    // The lower-case spelling is deliberate: a preset is found whatever the case of its name.
    ASSERT_TRUE(dm.Find("red, white, and blue (vga)"));
    EXPECT_EQ(dm.Find("Pumpkin (large)")->FontSize, 12);
    EXPECT_FALSE(dm.Find("Nonesuch"));
    const TPageStyle &page = dm.Current().Page;
    EXPECT_EQ(page.PaperSize, QPageSize::A4);
    EXPECT_EQ(page.Orientation, QPageLayout::Landscape);
    // Margins are in millimetres: 12.7 is half an inch, and the header distance of 6.35 a quarter.
    EXPECT_EQ(page.Margins, QMarginsF(12.7, 12.7, 12.7, 12.7));
    EXPECT_DOUBLE_EQ(page.Header, 6.35);
    EXPECT_EQ(page.HeaderLeft, "[Date Printed][Time Printed]");
    EXPECT_EQ(page.HeaderRight, "[Page # of Pages #]");
    EXPECT_EQ(TPrintStyleDM::PageStyles().at(1).Name, "Default Style");
    EXPECT_EQ(TPrintStyleDM::PageStyles().at(1).PaperSize, QPageSize::Letter);
    // Nothing of the built-ins is written.
    EXPECT_FALSE(QFile::exists(TPrintStyleDM::StyleSheetFile()));
}

TEST_F(PrintPresets, OwnPresetsWrittenAndReadBack)
{
    TPrintPreset mine;
    // Brackets and the equals sign have a meaning of their own in a profile file, so this name
    // shows that they survive being written and read.
    mine.Name = "My [Contest] = print";
    mine.HeaderColor = QColor("#123456");
    mine.FontSize = 11;
    mine.Page.PaperSize = QPageSize::Letter;
    mine.Page.Orientation = QPageLayout::Portrait;
    mine.Page.Margins = QMarginsF(40, 30, 10.5, 20);
    // An empty header must come back empty and not be replaced by the standard date and time
    // fields; the comparison of whole pages below covers it.
    mine.Page.HeaderLeft = "";
    TPrintPreset slate = *GetPrintStyleDM().Find("Slate");
    slate.GridLineColor = Qt::red;
    GetPrintStyleDM().SetPreset(mine);
    GetPrintStyleDM().SetPreset(slate); // an own copy in the built-in's place
    ASSERT_TRUE(GetPrintStyleDM().SetCurrent("my [contest] = print"));
    EXPECT_FALSE(GetPrintStyleDM().SetCurrent("Nonesuch"));
    EXPECT_TRUE(QFile::exists(home.file("INI/TNKUserPrintStylesSheets.INI")));

    // Dropping the store leaves the file as the only source for the checks that follow.
    FreePrintStyleDM();
    TPrintStyleDM &dm = GetPrintStyleDM();
    // 36 built-ins and one new name make 37. The changed Slate takes the place of its built-in in
    // this list, yet it counts as the second of the user's own sheets.
    EXPECT_EQ(dm.Presets().size(), 37u);
    ASSERT_EQ(dm.UserStyleSheets().size(), 2u);
    const TPrintPreset &back = dm.Current();
    EXPECT_EQ(back.Name, mine.Name);
    EXPECT_FALSE(back.BuiltIn);
    EXPECT_EQ(back.HeaderColor, mine.HeaderColor);
    EXPECT_EQ(back.FontSize, 11);
    EXPECT_EQ(back.Page, mine.Page);
    EXPECT_EQ(dm.Find("Slate")->GridLineColor, QColor(Qt::red));

    // Removing the copy brings the built-in back; a built-in cannot be removed.
    EXPECT_TRUE(dm.RemovePreset("Slate"));
    EXPECT_TRUE(dm.Find("Slate")->BuiltIn);
    EXPECT_NE(dm.Find("Slate")->GridLineColor, QColor(Qt::red));
    EXPECT_FALSE(dm.RemovePreset("Slate"));
    // Read once more to show that the removal reached the file: only the first own preset is left.
    FreePrintStyleDM();
    EXPECT_EQ(GetPrintStyleDM().UserStyleSheets().size(), 1u);
}

TEST_F(PrintPresets, DamagedValuesFallBack)
{
    // The file is written before the store is first asked for, because the store would otherwise
    // already be loaded without these entries.
    QDir().mkpath(home.file("INI"));
    tnk::profile::ProfileFile f(TPrintStyleDM::StyleSheetFile());
    // Each entry is bad in its own way: an unknown paper, a negative margin, text for a number, a
    // size of zero, an unknown colour. The sheet itself is kept under its name, with the defaults
    // in their place.
    f.WriteEntries("Sheet1", {{"Name", "Odd"},
                              {"Paper", "NoSuchPaper"},
                              {"MarginLeft", "-5"},
                              {"MarginTop", "abc"},
                              {"FontSize", "0"},
                              {"HeaderColor", "notacolour"}});
    // A sheet without a name is left out, which is why one own sheet is counted and not two.
    f.WriteEntries("Sheet2", {{"Name", ""}});
    f.WriteString("Settings", "Current", "Gone");
    const TPrintStyleDM &dm = GetPrintStyleDM();
    ASSERT_EQ(dm.UserStyleSheets().size(), 1u);
    const TPrintPreset &odd = *dm.Find("Odd");
    const TPrintPreset defaults;
    EXPECT_EQ(odd.Page, defaults.Page);
    EXPECT_EQ(odd.FontSize, defaults.FontSize);
    EXPECT_EQ(odd.HeaderColor, defaults.HeaderColor);
    EXPECT_EQ(dm.Current().Name, "StatisticView");
}

TEST(PageFields, Expanded)
{
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6));
    EXPECT_EQ(ExpandPageFields("[Page # of Pages #]", when, 2, 7), "Page 2 of 7");
    EXPECT_EQ(ExpandPageFields("[Page #]/[Pages #]", when, 2, 7), "2/7");
    // The two fields touch in the template, but a space is expected between date and time in the
    // result.
    const QString stamp = ExpandPageFields("[Date Printed][Time Printed]", when, 1, 1);
    EXPECT_TRUE(stamp.contains(QLocale().toString(when.date(), QLocale::ShortFormat) + " " +
                               QLocale().toString(when.time(), QLocale::ShortFormat)))
        << stamp.toStdString();
}

using tnk::test::Group;

// The page as pdftoppm draws it at 72 dpi (one pixel a point).
QImage Render(const QString &pdf, int pageNo, const QString &prefix)
{
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty())
        return QImage();
    QProcess p;
    // With -singlefile the picture is named after the prefix alone, without a page number, so it
    // can be loaded as prefix.png.
    p.start(pdftoppm, {"-r", "72", "-f", QString::number(pageNo), "-l", QString::number(pageNo),
                       "-singlefile", "-png", pdf, prefix});
    // A missing tool, a timeout and a failed run all give a null image. So does a page past the
    // end, which the PDF test uses to find the last page.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QImage();
    return QImage(prefix + ".png");
}

QString PdfText(const QString &pdf)
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        return QString();
    QProcess p;
    p.start(pdftotext, {"-layout", pdf, "-"});
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(PrintPresets, PageStyleReachesThePdf)
{
    TStatReportList list;
    list.StatName = "DXCC";
    list.ReportName = "All";
    list.ReportDescription = "Everything";
    list.Layout = 1 | 4 | 8;
    list.BandGroups = {Group("40m", {5}), Group("20m", {7})};
    list.ModeGroups = {Group("CW", {1})};
    // The numbers are padded to three digits, DX000 to DX099. A hundred keys are enough to run
    // past one landscape page, which the page count test needs.
    for (int k = 0; k < 100; ++k)
        list.AddQSOEntry(QString("DX%1").arg(k, 3, 10, QChar('0')), 7, 0, 1, 1);
    tnk::test::BuildWithoutLog(list);

    TPrintPreset preset = *GetPrintStyleDM().Find("Standard");
    preset.Page.PaperSize = QPageSize::Letter;
    preset.Page.Orientation = QPageLayout::Landscape;
    // Left and top differ, so swapped margins would show in the pixel checks.
    preset.Page.Margins = QMarginsF(40, 30, 10, 10); // mm
    preset.Page.HeaderLeft = "[Date Printed]";
    preset.HeaderColor = QColor(0, 0, 255);
    preset.HeaderTextColor = Qt::white;
    preset.GridLineColor = QColor(255, 0, 0);
    const QString pdf = home.file("styled.pdf");
    const QDateTime printed(QDate(2026, 7, 14), QTime(18, 30));
    int pages = 0;
    {
        // The writer is confined to this block because the PDF is complete only once it is
        // destroyed; the page is rendered after that.
        QPdfWriter writer(pdf);
        writer.setResolution(150);
        pages = PrintStatReport(list, false, writer, preset, printed);
    }
    ASSERT_GE(pages, 2);
    const QImage page = Render(pdf, 1, home.file("styled1"));
    ASSERT_FALSE(page.isNull()) << "pdftoppm (poppler-utils) is installed by scripts/setup";
    EXPECT_EQ(page.size(), QSize(792, 612)); // letter, landscape
    // At 72 dpi a millimetre is 72 / 25.4 pixels: the left margin of 40 mm becomes 113 pixels and
    // the top margin of 30 mm becomes 85.
    const int left = int(40 * 72 / 25.4), top = int(30 * 72 / 25.4), header = int(6.35 * 72 / 25.4);
    int headerInk = 0, bodyInk = 0, blue = 0, red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            red += c.red() > 200 && c.blue() < 60 && c.green() < 60;
            // Light pixels count as paper. Pure blue and pure red have grey values of 39 and 87,
            // so filled lines and rules are held to the margins like the text, with one pixel
            // allowed for rounding.
            if (qGray(page.pixel(x, y)) > 160)
                continue;
            ASSERT_GE(x, left - 1) << y;
            ASSERT_GE(y, header - 1) << x;
            (y < top ? headerInk : bodyInk) += 1;
        }
    EXPECT_GT(headerInk, 20); // the page header above the top margin
    EXPECT_GT(bodyInk, 1000);
    // The preset's colours: filled header lines, red rules.
    EXPECT_GT(blue, 500);
    EXPECT_GT(red, 200);
    // Every page names the page count of the dry run.
    const QString text = PdfText(pdf);
    for (int n = 1; n <= pages; ++n)
        EXPECT_TRUE(text.contains(QString("Page %1 of %2").arg(n).arg(pages))) << n;
    EXPECT_TRUE(text.contains(QLocale().toString(printed.date(), QLocale::ShortFormat)));
    // Both passes agree: the last page exists, one more does not.
    EXPECT_FALSE(Render(pdf, pages, home.file("last")).isNull());
    EXPECT_TRUE(Render(pdf, pages + 1, home.file("beyond")).isNull());
}

TEST_F(PrintPresets, StatusColoursOnlyWhenTheViewSaysSo)
{
    TStatReportList list;
    list.StatName = "DXCC";
    list.Layout = 1 | 4;
    list.BandGroups = {Group("20m", {7})};
    list.ModeGroups = {Group("CW", {1})};
    for (int k = 0; k < 10; ++k)
        list.AddQSOEntry(QString("K%1").arg(k), 7, k < 4 ? 1 : 0, 1, 1); // 4 confirmed, 6 worked
    tnk::test::BuildWithoutLog(list);
    TStatisticViewPropertieList view;
    view.SetColor(1, 0x00FF00); // worked: green
    view.SetColor(2, 0xFF0000); // confirmed by card: blue (0x00BBGGRR)
    // White text keeps the letters out of the green and blue counts, so these measure the filled
    // cells.
    view.SetFont(1, view.Font(1), Qt::white);
    const TPrintPreset preset = *GetPrintStyleDM().Find("Simple");
    // Prints the same report with the same view each time and changes only UseColor, so a
    // difference between two counts comes from that switch.
    const auto count = [&](bool useColor, const QString &name) {
        view.UseColor = useColor;
        const QString pdf = home.file(name + ".pdf");
        {
            QPdfWriter writer(pdf);
            writer.setResolution(150);
            PrintStatReport(list, false, writer, preset, QDateTime(), &view);
        }
        const QImage page = Render(pdf, 1, home.file(name));
        int green = 0, blue = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                green += c.green() > 200 && c.red() < 60 && c.blue() < 60;
                blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            }
        return std::pair(green, blue);
    };
    const auto [plainGreen, plainBlue] = count(false, "plain");
    // Neither count can be negative, so a sum of 0 means both are. It also shows that the Simple
    // preset brings no such green or blue of its own.
    EXPECT_EQ(plainGreen + plainBlue, 0);
    const auto [green, blue] = count(true, "coloured");
    // At least 20 pixels for each of the six worked cells, a low bound that does not depend on the
    // exact cell size.
    EXPECT_GT(green, 6 * 20);
    EXPECT_GT(blue, 4 * 20);
    EXPECT_GT(green, blue); // six worked cells, four confirmed
}

TEST_F(PrintPresets, ALinkKeepsItsOwnPresetAndPage)
{
    // Slate becomes the chosen preset, to which a link without a valid name of its own falls back,
    // at the start and again at the end.
    GetPrintStyleDM().SetCurrent("Slate");
    TPrintLink fresh = TPrintLink::Open("AwardQSOPrintStyles.INI");
    EXPECT_EQ(fresh.StorageFile, home.file("INI/AwardQSOPrintStyles.INI"));
    EXPECT_EQ(fresh.Effective().Name, "Slate") << "without a choice of its own: the chosen preset";

    fresh.PresetName = "Brick";
    TPageStyle letter;
    letter.PaperSize = QPageSize::Letter;
    letter.Orientation = QPageLayout::Portrait;
    letter.Margins = QMarginsF(5, 6, 7, 8);
    fresh.Page = letter;
    fresh.Save();

    const TPrintLink again = TPrintLink::Open("AwardQSOPrintStyles.INI");
    EXPECT_EQ(again.PresetName, "Brick");
    ASSERT_TRUE(again.Page);
    EXPECT_EQ(*again.Page, letter);
    // Effective joins two sources: colours and name from the Brick preset, the page from the link.
    const TPrintPreset effective = again.Effective();
    EXPECT_EQ(effective.Name, "Brick");
    EXPECT_EQ(effective.HeaderColor, GetPrintStyleDM().Find("Brick")->HeaderColor);
    EXPECT_EQ(effective.Page, letter);
    // The page is optional, and a link whose file holds none leaves it unset.
    EXPECT_FALSE(TPrintLink::Open("AWDSelectPrintStyles.INI").Page) << "each link has its own file";

    // A preset removed since falls back to the chosen one; the page stays the link's.
    TPrintLink gone = again;
    // Changed in a copy and not saved, so the stored link still names Brick.
    gone.PresetName = "Removed meanwhile";
    EXPECT_EQ(gone.Effective().Name, "Slate");
    EXPECT_EQ(gone.Effective().Page, letter);
}

} // namespace
