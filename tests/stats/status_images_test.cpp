/*
 * Checks the built-in status images and the order in which the statistics module picks an image
 * for a status. The first test compares the images with a blank one and with each other. The
 * ImagesInForce fixture gives a test its own home directory and a fresh settings file, into which
 * the test writes file names and image numbers before it asks for the module.
 */
#include "stats/report_record.h"
#include "stats/status_images.h"

#include "core/base/settings_file.h"
#include "support/test_support.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Has the size and format the comparison needs: QImage treats images of different formats as
// unequal, whatever their pixels.
QImage Empty()
{
    QImage image(TStatusImages::Size, TStatusImages::Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

TEST(StatusImages, EachImageIsItsOwnAndNotBlank)
{
    const QImage empty = Empty();
    for (int i = 0; i < TStatusImages::DesignedCount; ++i) {
        const QImage image = TStatusImages::Designed(i);
        ASSERT_EQ(image.size(), QSize(16, 16)) << i;
        EXPECT_NE(image, empty) << i;
        // A designed image is compared with its predecessor alone, a selection image below with
        // all earlier ones.
        if (i > 0) {
            EXPECT_NE(image, TStatusImages::Designed(i - 1)) << i;
        }
    }
    for (int i = 0; i < TStatusImages::SelectionCount; ++i) {
        const QImage image = TStatusImages::Selection(i);
        ASSERT_EQ(image.size(), QSize(16, 16)) << i;
        EXPECT_NE(image, empty) << i;
        for (int j = 0; j < i; ++j)
            EXPECT_NE(image, TStatusImages::Selection(j)) << i << " " << j;
    }
    // An index out of range gives a null image, not a neighbouring one.
    EXPECT_TRUE(TStatusImages::Designed(9).isNull());
    EXPECT_TRUE(TStatusImages::Designed(-1).isNull());
    EXPECT_TRUE(TStatusImages::Selection(46).isNull());
}

class ImagesInForce : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettingsIni();
        FreeStatisticDataModule(SettingsIni());
    }
    void TearDown() override
    {
        // Freed before the reset, because the module writes its properties back as it goes and
        // would otherwise leave them in the cleared settings.
        FreeStatisticDataModule(SettingsIni());
        ResetSettingsIni();
    }
    tnk::test::TempHome home;
};

TEST_F(ImagesInForce, FileBeforeChosenImageBeforeDesign)
{
    // The upper-case extension checks that a file is recognised whatever the case of its ending.
    const QString bmp = home.file("mine.BMP"), ico = home.file("mine.ico"), broken = home.file("broken.bmp");
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(bmp, "BMP"));
    QImage green(16, 16, QImage::Format_ARGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(ico, "ICO"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no image");
    }
    TTNKINI &ini = SettingsIni();
    const QString s = "StatisticProperties";
    ini.WriteString(s, "ImageFile_2", home.file("missing.bmp")); // missing: the chosen image
    ini.WriteInteger(s, "ImageIX_2", 5);
    ini.WriteString(s, "ImageFile_3", ico); // an icon wins over the chosen image
    ini.WriteInteger(s, "ImageIX_3", 7);
    ini.WriteString(s, "ImageFile_4", bmp);
    ini.WriteString(s, "ImageFile_5", broken); // skipped
    ini.WriteInteger(s, "ImageIX_6", 99);      // no such image

    // The settings above must be complete before this call, which builds the module that SetUp
    // freed.
    const TStatisticDataModule &dm = GetStatisticDataModule(SettingsIni());
    ASSERT_EQ(dm.StatisticImageSelectionList.size(), size_t(TStatusImages::SelectionCount));
    EXPECT_EQ(dm.StatisticImageList[0], TStatusImages::Designed(0));
    EXPECT_EQ(dm.StatisticImageList[2], TStatusImages::Selection(5));
    // The test images have one colour throughout, so the middle pixel of the 16 by 16 area is
    // enough to tell them apart.
    EXPECT_EQ(dm.StatisticImageList[3].pixelColor(8, 8), QColor(Qt::green));
    EXPECT_EQ(dm.StatisticImageList[4].pixelColor(8, 8), QColor(Qt::red));
    // Slot 5 has a broken file and no chosen number, slot 6 has a number out of range; both fall
    // back to the design, as slot 0 does with no entry.
    EXPECT_EQ(dm.StatisticImageList[5], TStatusImages::Designed(5));
    EXPECT_EQ(dm.StatisticImageList[6], TStatusImages::Designed(6));
}

} // namespace
