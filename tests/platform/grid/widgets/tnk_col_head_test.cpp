#include "platform/grid/widgets/tnk_col_head.h"

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <gtest/gtest.h>

using namespace tnk::grid;

namespace {

TEST(TNKColHeadTest, TextOffsetByAlignmentAndWidth)
{
    struct Case {
        Qt::Alignment alignment;
        int width;
        int offset;
    };
    // margin 2, text height 13
    const Case cases[] = {
        {Qt::AlignLeft | Qt::AlignTop, 40, 15},
        {Qt::AlignLeft | Qt::AlignVCenter, 40, 15},
        {Qt::AlignRight | Qt::AlignBottom, 40, 38},
        {Qt::AlignCenter, 40, 26},
        {Qt::AlignHCenter | Qt::AlignTop, 40, 26},
        {Qt::AlignLeft, 14, 13},
        {Qt::AlignRight, 14, 13},
        {Qt::AlignCenter, 10, 15},
        {Qt::AlignLeft, 13, 15},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColHeadTextOffset(c.alignment, 2, 13, c.width), c.offset)
            << c.width << " " << int(c.alignment);
}

// The caption is drawn turned: its ink lies in the text-height band left of the offset, not beside it.
TEST(TNKColHeadTest, DrawsTheCaptionDownwardsLeftOfTheOffset)
{
    struct Peek : TTNKColHead {
        using TTNKColHead::paintSection;
    };
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({"", ""}); // no caption from the table: the list gives it
    Peek head;
    head.setModel(&model);
    head.Headings = {"WWWWWW", "Second"};
    head.Adjust = Qt::AlignLeft;
    EXPECT_EQ(head.HeadingText(1), "Second");
    EXPECT_EQ(head.HeadingText(5), "");

    QImage image(60, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QPalette palette = head.palette();
        palette.setColor(QPalette::Button, Qt::white);
        palette.setColor(QPalette::Mid, Qt::white);
        palette.setColor(QPalette::ButtonText, Qt::black);
        head.setPalette(palette);
        head.paintSection(&painter, QRect(0, 0, 60, 120), 0);
    }
    const int h = QFontMetrics(head.font()).height();
    const int offset = ColHeadTextOffset(Qt::AlignLeft, 2, h, 60);
    int inkLeft = 0, inkRight = 0, lowestInk = 0;
    for (int y = 1; y < 119; ++y)
        for (int x = 1; x < 59; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                (x <= offset ? inkLeft : inkRight) += 1;
                lowestInk = std::max(lowestInk, y);
            }
    EXPECT_GT(inkLeft, 0);
    EXPECT_EQ(inkRight, 0);
    EXPECT_GT(lowestInk, 3 * h); // six wide letters run far down the cell
}

} // namespace
