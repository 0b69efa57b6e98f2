#include "map/grey_line.h"

#include <cmath>

TGreyLineSun GreyLineSun(const QDateTime &utc)
{
    const QDate date = utc.date();
    const qint64 n = date.toJulianDay() - QDate(date.year() - 1, 12, 21).toJulianDay();
    const double declination =
        std::atan(0.4333823 * std::cos(2 * M_PI * double(n) / 365.24225)) * 180.0 / M_PI;
    const qint64 s = qRound64(utc.time().msecsSinceStartOfDay() / 1000.0);
    const qint64 m = qRound64(double(s) * 0.25) % 21600;
    TGreyLineSun sun;
    sun.SubSolar.Lat = DegToGU(-declination);
    sun.SubSolar.Lon = qint32(FoldLongitude(180 * GU_DEGREE - m * GU_MINUTE));
    const TGlobeVector v = GlobeVector(sun.SubSolar);
    const double f = 2.0 / GU_EARTH_RADIUS;
    sun.Vector = {v.X * f, v.Y * f, v.Z * f};
    return sun;
}

TDayState ClassifyDayState(const TGlobePoint &p, const TGreyLineSun &sun)
{
    const TGlobeVector v = GlobeVector(p);
    const double d = v.X * sun.Vector.X + v.Y * sun.Vector.Y + v.Z * sun.Vector.Z;
    if (d > 0)
        return TDayState::Day;
    if (d >= -64800000.0)
        return TDayState::Twilight;
    return TDayState::Night;
}

QRgb BlendToward(QRgb pixel, TColorValue target, int divisor)
{
    const auto channel = [divisor](int old, int to) {
        return old + int(std::round(double(to - old) / divisor));
    };
    return qRgb(channel(qRed(pixel), int(target & 0xFF)), channel(qGreen(pixel), int((target >> 8) & 0xFF)),
                channel(qBlue(pixel), int((target >> 16) & 0xFF)));
}

namespace {

class TShader {
public:
    TShader(QImage &image, const TGlobeProjection &projection, const TGreyLineSun &sun, TColorValue night,
            TColorValue grey)
        : fImage(image), fProjection(projection), fSun(sun)
    {
        // every channel value's blended value, once: the walk then only looks them up
        for (int v = 0; v < 256; ++v)
            for (int c = 0; c < 3; ++c) {
                const int shift = 8 * c;
                fNightTable[c][v] = quint8(qRed(BlendToward(qRgb(v, 0, 0), (night >> shift) & 0xFF, 2)));
                fGreyTable[c][v] = quint8(qRed(BlendToward(qRgb(v, 0, 0), (grey >> shift) & 0xFF, 4)));
            }
    }

    TDayState classify(int x, int y) const
    {
        TGlobePoint p;
        if (!fProjection.ScreenToGlobe(QPointF(x, y), p))
            return TDayState::Off;
        return ClassifyDayState(p, fSun);
    }

    void apply(QRgb *row, int x, TDayState state) const
    {
        if (state == TDayState::Night)
            row[x] = lookUp(row[x], fNightTable);
        else if (state == TDayState::Twilight)
            row[x] = lookUp(row[x], fGreyTable);
    }

    static QRgb lookUp(QRgb p, const quint8 (&table)[3][256])
    {
        return qRgb(table[0][qRed(p)], table[1][qGreen(p)], table[2][qBlue(p)]);
    }

    void shadeRow(int y) const
    {
        auto *row = reinterpret_cast<QRgb *>(fImage.scanLine(y));
        const int w = fImage.width();
        TDayState previous = classify(0, y);
        apply(row, 0, previous);
        int x = 0;
        for (; x + 16 < w; x += 16) {
            const TDayState next = classify(x + 16, y);
            apply(row, x + 16, next);
            // between two equal samples nothing changes: day and the space off the globe stay as
            // they are, night and twilight are shaded alike
            if (next != previous) {
                for (int i = 1; i < 16; ++i)
                    apply(row, x + i, classify(x + i, y));
            } else if (next == TDayState::Night || next == TDayState::Twilight) {
                for (int i = 1; i < 16; ++i)
                    apply(row, x + i, next);
            }
            previous = next;
        }
        for (++x; x < w; ++x)
            apply(row, x, classify(x, y));
    }

    void shadeLattice(int step) const
    {
        for (int y = 0, r = 0; y < fImage.height(); y += step, ++r) {
            auto *row = reinterpret_cast<QRgb *>(fImage.scanLine(y));
            for (int x = (r % 2) * (step / 2); x < fImage.width(); x += step)
                apply(row, x, classify(x, y));
        }
    }

private:
    QImage &fImage;
    const TGlobeProjection &fProjection;
    const TGreyLineSun &fSun;
    quint8 fNightTable[3][256];
    quint8 fGreyTable[3][256];
};

} // namespace

void ShadeGreyLine(QImage &image, const TGlobeProjection &projection, const TGreyLineSun &sun,
                   TColorValue nightColor, TColorValue greyColor, int step)
{
    if (image.isNull())
        return;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const TShader shader(image, projection, sun, nightColor, greyColor);
    if (step > 1) {
        shader.shadeLattice(step);
        return;
    }
    for (int y = 0; y < image.height(); ++y)
        shader.shadeRow(y);
}
