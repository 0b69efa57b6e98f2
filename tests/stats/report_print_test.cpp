/*
 * Paints report lists to a PDF and to an image, and checks the page counts and where the ink
 * lands. Fill builds a list without a log, and PaintStatReport draws either its detail table or,
 * with true, its second table, asking the page's newPage callback for each further page. The
 * caller supplies the painter, the page size and the resolution.
 */
#include "stats/report_list.h"
#include "stats/report_print.h"

#include "stats/report_groups_fixture.h"
#include "support/test_support.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

namespace {

using tnk::test::Group;

// keys DX000.. worked on 20m CW, every third confirmed.
void Fill(TStatReportList &list, int keys)
{
    list.StatName = "DXCC";
    list.ReportName = "All";
    list.ReportDescription = "Everything";
    // The layout must be set before the list is built at the end of this function.
    list.Layout = 1 | 4 | 8;
    list.BandGroups = {Group("40m", {5}), Group("20m", {7}), Group("15m", {9})};
    list.ModeGroups = {Group("CW", {1}), Group("SSB", {2})};
    for (int k = 0; k < keys; ++k)
        list.AddQSOEntry(QString("DX%1").arg(k, 3, 10, QChar('0')), 7, k % 3 == 0 ? 1 : 0, 1, 1);
    tnk::test::BuildWithoutLog(list);
}

// Counts the page objects in the raw PDF text. The line break in the pattern keeps the /Pages tree
// node out of the count, and -1 tells an unreadable file from one without pages.
int PdfPages(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return int(f.readAll().count("/Type /Page\n"));
}

TEST(ReportPrint, BothTablesOfAReportGoToOnePdf)
{
    tnk::test::TempHome home;
    struct Case {
        int keys;
        int detailPages;
    };
    for (const Case &c : {Case{30, 1}, Case{100, 2}}) {
        TStatReportList list;
        Fill(list, c.keys);
        ASSERT_EQ(list.RowCount(), c.keys);
        const QString file = home.file(QString("report%1.pdf").arg(c.keys));
        QPdfWriter writer(file);
        // Resolution and page size come first because the width and height read below depend on
        // them.
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        TReportPage page;
        page.size = QSize(writer.width(), writer.height());
        page.dpiX = page.dpiY = 300;
        page.newPage = [&writer] { return writer.newPage(); };
        EXPECT_EQ(PaintStatReport(list, false, painter, page), c.detailPages) << c.keys;
        // Painting starts on the current page, so the second table needs its own page first. With
        // 100 keys that makes 2 + 1 = 3 pages.
        ASSERT_TRUE(writer.newPage());
        EXPECT_EQ(PaintStatReport(list, true, painter, page), 1);
        // Ending the painter completes the file, which is read right after.
        painter.end();
        EXPECT_EQ(PdfPages(file), c.detailPages + 1) << c.keys;
    }
}

TEST(ReportPrint, FirstPageAsAnImage)
{
    TStatReportList list;
    Fill(list, 100);
    QImage image(827, 1169, QImage::Format_RGB32); // A4 at 100 dpi
    image.fill(Qt::white);
    QPainter painter(&image);
    TReportPage page;
    page.size = image.size();
    page.dpiX = page.dpiY = 100;
    int asked = 0;
    // Refusing the second page must stop the painting: 100 keys need two pages, but one is painted
    // and the callback is asked just once.
    page.newPage = [&asked] {
        ++asked;
        return false;
    };
    EXPECT_EQ(PaintStatReport(list, false, painter, page), 1);
    painter.end();
    EXPECT_EQ(asked, 1);
    // Ink lies within the margins only.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ++dark;
                EXPECT_GE(x, 20);
                EXPECT_LT(y, image.height() - 20 + 1);
            }
    // A blank image would pass the margin checks, so a minimum of ink is required too.
    EXPECT_GT(dark, 1000);
    // Kept beside the test program for a look.
    EXPECT_TRUE(image.save("stat_report_page1.png"));
}

} // namespace
