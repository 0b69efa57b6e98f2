#include "logview/ui/grid_printing.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/grid_model.h"
#include "platform/jet/connection.h"
#include "support/test_support.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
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

TEST(GridPrinting, ColumnsTakeTheWidthOfTheirTextsAndChecksPrintAsTheirBoxes)
{
    tnk::test::TempHome home;
    tnk::jet::Connection db;
    db.open(home.file("grid.mdb"), tnk::jet::OpenMode::CreateNew);
    // A log view's many columns: the wide ones must not run into the next.
    QString columns = "NR INTEGER, L_CALL TEXT(20), L_DATE TEXT(10), L_QSL_RCVD TEXT(1)";
    for (int i = 1; i <= 12; ++i)
        columns += QString(", X%1 TEXT(1)").arg(i);
    db.execute("CREATE TABLE LOG (" + columns + ")");
    const QString fillers = QString(", '-'").repeated(12);
    db.execute("INSERT INTO LOG VALUES (1, 'KH6/W1ABC', '14.12.26', '1'" + fillers + ")");
    db.execute("INSERT INTO LOG VALUES (2, 'DL1ABC', '15.12.26', '0'" + fillers + ")");
    tnk::dataset::TDataSet ds;
    ds.SetConnection(&db);
    ds.SetSQL("SELECT * FROM LOG ORDER BY NR");
    ds.Open();
    tnk::grid::TGridModel grid;
    grid.SetDataSet(&ds);
    grid.CreateDefaultColumns();
    grid.Column(0).Visible = false;
    grid.Column(1).Caption = "Rufzeichen";
    grid.Column(2).Caption = "D";
    grid.Column(3).Caption = "QSL";
    grid.Column(3).Kind = tnk::grid::TColumnKind::Check;
    grid.Rebuild();

    const QString pdf = home.file("grid.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    TGridPrintSettings settings = DefaultGridPrintSettings();
    SetupPrinter(printer, settings);
    ASSERT_EQ(PrintGrid(printer, grid, settings), 1);
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    // Headings and values stand apart, however short the heading over a long value.
    EXPECT_TRUE(out.contains(QRegularExpression("Rufzeichen\\s+D\\s+QSL\\s+X1\\s+X2"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("KH6/W1ABC\\s+14\\.12\\.26\\s+\u2611\\s+-")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("DL1ABC\\s+15\\.12\\.26\\s+\u2610\\s+-")))
        << out.toStdString();
}

} // namespace
