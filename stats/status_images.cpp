/*
 * Paints the status pictures at run time as 16 by 16 images. Both public functions check the
 * index, start from a transparent image, open a painter on it and hand that painter to small
 * drawing helpers whose coordinates are pixels. One function picks a fixed motif in the default
 * colour of the status, the other works out shape and colour from the index. The helpers leave pen
 * and brush changed on the painter, so a step that follows another has to set its own.
 */
#include "stats/status_images.h"

#include "core/base/settings_file.h"
#include "stats/report_record.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace {

const QColor kOutline(0x30, 0x30, 0x30);

QImage Blank()
{
    QImage image(TStatusImages::Size, TStatusImages::Size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, so without the fill the background would show
    // whatever was in memory.
    image.fill(Qt::transparent);
    return image;
}

void Prepare(QPainter &p, const QColor &fill)
{
    p.setRenderHint(QPainter::Antialiasing);
    // A pen of width 1 is centred on its path, which is why many coordinates end in .5: an upright
    // edge at x = 1.5 covers exactly the pixel from 1 to 2 and stays sharp under antialiasing.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(fill);
}

// Walks ten corners in steps of 36 degrees, switching between outer and inner radius. It starts at
// -90 degrees, which is straight up because y grows downwards. Star(8, 8.5, 7.5, 3.2) has its
// first corner at (8, 1) and its sixth, an inner one, at (8, 11.7).
QPolygonF Star(double cx, double cy, double outer, double inner)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? outer : inner;
        const double a = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return star;
}

QPolygonF Bolt()
{
    return QPolygonF({QPointF(9.5, 0.5), QPointF(3.5, 9), QPointF(7.5, 9), QPointF(5.5, 15.5),
                      QPointF(12.5, 6), QPointF(8.5, 6), QPointF(9.5, 0.5)});
}

void Card(QPainter &p, const QColor &fill)
{
    Prepare(p, fill);
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.drawLine(QPointF(3.5, 6.5), QPointF(9.5, 6.5));
    p.drawLine(QPointF(3.5, 9.5), QPointF(12.5, 9.5));
}

void Check(QPainter &p, const QColor &color)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
}

void Cross(QPainter &p, const QColor &color)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 3), QPointF(13, 13));
    p.drawLine(QPointF(13, 3), QPointF(3, 13));
}

// The shapes of the choosable images.
void Shape(QPainter &p, int shape, const QColor &color)
{
    Prepare(p, color);
    switch (shape) {
    case 0:
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        break;
    case 1:
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        break;
    case 2:
        p.drawPolygon(QPolygonF({QPointF(8, 0.5), QPointF(15.5, 8), QPointF(8, 15.5), QPointF(0.5, 8)}));
        break;
    case 3:
        p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(15, 14.5), QPointF(1, 14.5)}));
        break;
    case 4:
        p.drawPolygon(Star(8, 8.5, 7.5, 3.2));
        break;
    case 5:
        Cross(p, color);
        break;
    case 6:
        // Replaces the thin dark pen set by Prepare, so that the ring itself takes the chosen
        // colour. Cross and Check replace that pen in the same way.
        p.setPen(QPen(color, 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        break;
    default:
        Check(p, color);
        break;
    }
}

} // namespace

namespace TStatusImages {

QImage Designed(int index)
{
    if (index < 0 || index >= DesignedCount)
        return QImage();
    QImage image = Blank();
    QPainter p(&image);
    const QColor color = TColorToQColor(TStatusCodes::DefaultColor(index));
    switch (index) {
    case 0: // needed: a ring with a bar
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
        break;
    case 1: // worked: a tick
        Check(p, color);
        break;
    case 2: // card
        Card(p, color);
        break;
    case 3: // electronic
        Prepare(p, color);
        p.drawPolygon(Bolt());
        break;
    case 4: // card and electronic
        Card(p, QColor(0xFF, 0xFF, 0xF0));
        // Card left its pale fill on the painter, so the brush is set again. The bolt comes last
        // and covers the card's lines where they meet.
        Prepare(p, color);
        p.drawPolygon(Bolt());
        break;
    case 5: // selected: a flag
        Prepare(p, color);
        p.drawLine(QPointF(3.5, 1.5), QPointF(3.5, 15));
        p.drawPolygon(QPolygonF({QPointF(3.5, 1.5), QPointF(14, 5), QPointF(3.5, 8.5)}));
        break;
    case 6: // submitted: an arrow on its way
        Prepare(p, color);
        p.drawPolygon(QPolygonF({QPointF(1.5, 5.5), QPointF(8.5, 5.5), QPointF(8.5, 2), QPointF(15, 8),
                                 QPointF(8.5, 14), QPointF(8.5, 10.5), QPointF(1.5, 10.5)}));
        break;
    case 7: // accepted: a star
        Prepare(p, color);
        p.drawPolygon(Star(8, 8.5, 7.5, 3.2));
        break;
    default: // rejected
        Cross(p, color);
        break;
    }
    return image;
}

QImage Selection(int index)
{
    // The bound also keeps index / 8 inside the colour table: the last index, 45, gives colour 5
    // and shape 45 % 8 = 5, the cross. Six colours would carry at most 48 images.
    if (index < 0 || index >= SelectionCount)
        return QImage();
    static const QColor colors[] = {QColor(0xD0, 0x20, 0x20), QColor(0xF0, 0x90, 0x10),
                                    QColor(0xF0, 0xE0, 0x20), QColor(0x20, 0xA0, 0x30),
                                    QColor(0x20, 0x50, 0xD0), QColor(0x90, 0x30, 0xB0)};
    QImage image = Blank();
    QPainter p(&image);
    // Eight shapes in six colours: neighbours differ in shape, every image in shape or colour.
    Shape(p, index % 8, colors[index / 8]);
    return image;
}

} // namespace TStatusImages
