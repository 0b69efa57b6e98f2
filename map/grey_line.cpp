#include "map/grey_line.h"

#include <cmath>

TGreyLineSun GreyLineSun(const QDateTime &utc)
{
    const QDate date = utc.date();
    const qint64 n = date.toJulianDay() - QDate(date.year() - 1, 12, 21).toJulianDay();
    const double declination = std::atan(0.4333823 * std::cos(2 * M_PI * double(n) / 365.24225)) * 180.0 / M_PI;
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
        : fImage(image), fProjection(projection), fSun(sun), fNight(night), fGrey(grey)
    {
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
            row[x] = BlendToward(row[x], fNight, 2);
        else if (state == TDayState::Twilight)
            row[x] = BlendToward(row[x], fGrey, 4);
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
            const bool same = next == previous && (next == TDayState::Night || next == TDayState::Twilight);
            for (int i = 1; i < 16; ++i)
                apply(row, x + i, same ? next : classify(x + i, y));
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
    TColorValue fNight, fGrey;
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
