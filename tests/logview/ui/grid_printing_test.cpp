#include "logview/ui/grid_printing.h"
#include "platform/grid/grid_model.h"
#include "support/test_support.h"

#include <QFile>
#include <QPrinter>
#include <gtest/gtest.h>

namespace {

TEST(GridPrinting, StylesKeepPaperFontsAndLandscapeInTheirFile)
{
    tnk::test::TempHome home;
    const QString file = home.file("TabPrintStyles.ini");
    TGridPrintSettings settings = DefaultGridPrintSettings();
    ASSERT_NE(settings.Current(), nullptr);
    EXPECT_EQ(settings.Current()->Caption, "Landscape");
    EXPECT_EQ(settings.Current()->Orientation, QPageLayout::Landscape);
    EXPECT_NEAR(settings.Current()->PageSize.size(QPageSize::Millimeter).width(), 215.9, 0.01);
    EXPECT_EQ(settings.TitleFont.family(), "Times New Roman");
    EXPECT_TRUE(settings.TitleFont.bold());
    EXPECT_EQ(settings.TitleFont.pixelSize(), 23);

    settings.CurrentStyle = "Style2";
    settings.Styles[0].HeaderFooterMM = 8;
    SaveGridPrintSettings(settings, file);
    ASSERT_TRUE(QFile::exists(file));
    const TGridPrintSettings read = LoadGridPrintSettings(file);
    EXPECT_EQ(read.Current()->Name, "Style2");
    EXPECT_EQ(read.Current()->Orientation, QPageLayout::Portrait);
    EXPECT_DOUBLE_EQ(read.Current()->HeaderFooterMM, 8);
    EXPECT_EQ(read.Current()->HeaderFont.family(), "Tahoma");
}

TEST(GridPrinting, PrinterTakesTheLinksMarginsAndTheCurrentStyle)
{
    tnk::test::TempHome home;
    const QString pdf = home.file("grid.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    const TGridPrintSettings settings = DefaultGridPrintSettings();
    SetupPrinter(printer, settings);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_NEAR(printer.pageLayout().margins(QPageLayout::Millimeter).left(), 12.7, 0.1);

    tnk::grid::TGridModel empty;
    EXPECT_EQ(PrintGrid(printer, empty, settings), 1);
    EXPECT_GT(QFile(pdf).size(), 0);
}

} // namespace
