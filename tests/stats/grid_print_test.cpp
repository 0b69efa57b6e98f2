/*
 * Checks the grid printer by what reaches the device: the text of a PDF, read back with pdftotext,
 * and pixels counted in an image. A small model with two header levels is laid out for a page size
 * first and painted page by page after that, since painting depends on the layout. The colour
 * checks work because the preset is all white, so a coloured pixel can only come from a cell.
 */
#include "stats/grid_print.h"

#include "support/test_support.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

// Keys K00.. in column 0; columns 1 and 2 under "20m", column 3 under "40m".
std::unique_ptr<QStandardItemModel> Grid(int rows)
{
    auto model = std::make_unique<QStandardItemModel>(rows, 4);
    const char *inner[] = {"Key", "CW", "SSB", "CW"};
    const char *outer[] = {"", "20m", "20m", "40m"};
    for (int c = 0; c < 4; ++c) {
        model->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(inner[c]));
        // The band caption sits in a role of its own beside the normal header text. Columns 1 and
        // 2 carry the same caption.
        model->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(outer[c]), kBandCaptionRole);
    }
    // Two digits keep one key from being part of another: an unpadded K1 would also be found in
    // K10, and the count of each key would be wrong.
    for (int r = 0; r < rows; ++r)
        model->setData(model->index(r, 0), QStringLiteral("K%1").arg(r, 2, 10, QLatin1Char('0')));
    return model;
}

TPrintPreset Plain()
{
    TPrintPreset preset;
    preset.Name = QStringLiteral("Plain");
    preset.HeaderColor = Qt::white;
    preset.ContentColor = Qt::white;
    return preset;
}

// The page painted onto a white image of the size, at 96 dots per inch.
QImage Paint(TGridPrinter &printer, QSize image, QSize page)
{
    QImage target(image, QImage::Format_RGB32);
    // 3780 dots per metre times 0.0254 is 96 dots per inch. Layout gets the image as well as the
    // page size, so the resolution must be set before it runs.
    target.setDotsPerMeterX(3780);
    target.setDotsPerMeterY(3780);
    target.fill(Qt::white);
    printer.Layout(page, target);
    QPainter painter(&target);
    printer.PaintPage(painter, 1);
    return target;
}

// Only exact matches count, so blended pixels at the edges of letters are left out.
int CountPixels(const QImage &image, const QColor &color, int fromX = 0)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = fromX; x < image.width(); ++x)
            n += QColor(image.pixel(x, y)) == color;
    return n;
}

TEST(GridPrint, RowsRunOverPagesUnderARepeatedHeader)
{
    const auto model = Grid(60);
    const auto none = Grid(0);
    TGridPrinter empty(*none, Plain(), {{60, 40, 40, 40}});
    QImage device(QSize(10, 10), QImage::Format_RGB32);
    empty.Layout(QSize(800, 600), device);
    ASSERT_EQ(empty.Pages().size(), 1u) << "a grid without rows prints its header";
    EXPECT_EQ(empty.Pages()[0].EndRow, 0);

    tnk::test::TempHome home;
    const QString file = home.file("grid.pdf");
    {
        // The block ends the writer's life before pdftotext opens the file, so that the PDF is
        // complete and closed.
        QPdfWriter pdf(file);
        TGridPrintOptions options{{60, 40, 40, 40}};
        options.Printed = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
        EXPECT_EQ(PrintGrid(*model, pdf, Plain(), options), 2);
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    // pdftotext puts a form feed after each page, the last one included, which would otherwise add
    // an empty third part.
    const QStringList pages = out.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    for (int p = 0; p < 2; ++p) {
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Page %1 of 2").arg(p + 1))) << p;
        EXPECT_TRUE(pages[p].contains("20m") && pages[p].contains("40m") && pages[p].contains("SSB")) << p;
    }
    // Exactly one hit for each key shows that the page break neither loses a row nor prints it
    // twice.
    for (int r = 0; r < 60; ++r)
        EXPECT_EQ(out.count(QStringLiteral("K%1").arg(r, 2, 10, QLatin1Char('0'))), 1) << r;
}

TEST(GridPrint, CellColoursOnlyWhenAsked)
{
    const auto model = Grid(2);
    model->setData(model->index(0, 1), QStringLiteral("C"));
    model->setData(model->index(0, 1), QColor(255, 0, 0), Qt::BackgroundRole);
    model->setData(model->index(0, 1), QColor(0, 0, 255), Qt::ForegroundRole);
    QFont big(QStringLiteral("Arial"));
    big.setPointSize(30);
    model->setData(model->index(0, 1), big, Qt::FontRole);
    const QSize size(400, 300);

    TGridPrinter plain(*model, Plain(), {{60, 40, 40, 40}});
    const QImage without = Paint(plain, size, size);
    // The cell has its colours in the model, yet none may show while CellColors is left at its
    // default.
    EXPECT_EQ(CountPixels(without, Qt::red), 0);

    TGridPrintOptions options{{60, 40, 40, 40}};
    options.CellColors = true;
    TGridPrinter colored(*model, Plain(), options);
    const QImage with = Paint(colored, size, size);
    EXPECT_GT(CountPixels(with, Qt::red), 200);
    int tallest = 0;
    // With widths of 60 and 40, the second column runs from 60 to 100, so x = 80 goes down its
    // middle. A 30 point font at 96 dots per inch is 40 pixels high.
    for (int y = 0; y < with.height(); ++y)
        tallest += QColor(with.pixel(80, y)) == Qt::red;
    EXPECT_GE(tallest, 30 * 96 / 72) << "the row is as tall as the cell's font";
}

TEST(GridPrint, WideGridsShrinkToThePageWidth)
{
    const auto model = Grid(3);
    // Four columns of 300 make 1200 on a page 400 wide, so each has to shrink to a third, 100
    // pixels.
    TGridPrinter printer(*model, Plain(), {{300, 300, 300, 300}});
    QImage target(QSize(800, 300), QImage::Format_RGB32);
    target.setDotsPerMeterX(3780);
    target.setDotsPerMeterY(3780);
    // Magenta instead of the white that Paint uses, because here even white paint beyond the page
    // must be noticed.
    target.fill(Qt::magenta);
    printer.Layout(QSize(400, 300), target);
    {
        QPainter painter(&target);
        printer.PaintPage(painter, 1);
    }
    // The image is twice as wide as the page. Counting starts at 402, which allows two pixels for
    // a line on the edge and leaves 398 untouched columns.
    EXPECT_EQ(CountPixels(target, Qt::magenta, 402), 398 * 300) << "nothing painted beyond the page";
    EXPECT_NE(QColor(target.pixel(395, 5)), QColor(Qt::magenta)) << "the last column reaches the page edge";
}

TEST(GridPrint, StatusImagesPrintInPlaceOfTexts)
{
    const auto model = Grid(1);
    QImage green(12, 12, QImage::Format_RGB32);
    green.fill(Qt::green);
    model->setData(model->index(0, 2), green, Qt::DecorationRole);
    TGridPrinter printer(*model, Plain(), {{60, 40, 40, 40}});
    const QImage page = Paint(printer, QSize(400, 300), QSize(400, 300));
    // Exactly 144 green pixels mean the image is drawn once, unscaled and uncovered, without
    // CellColors being set.
    EXPECT_EQ(CountPixels(page, Qt::green), 12 * 12);
}

} // namespace
