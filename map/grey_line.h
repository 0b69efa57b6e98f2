#pragma once

// Day, twilight and night: the sub-solar point for a moment, and the shading of a map picture.

#include "map/globe_style.h"
#include "map/projection.h"

#include <QDateTime>
#include <QImage>

struct TGreyLineSun {
    TGlobePoint SubSolar;
    // The sub-solar point's vector scaled by 2 ÷ the earth's radius.
    TGlobeVector Vector;
};

TGreyLineSun GreyLineSun(const QDateTime &utc);

enum class TDayState { Off, Day, Twilight, Night };
// d = dot product of the point's vector with the sun vector: d > 0 day, down to -64,800,000 twilight.
TDayState ClassifyDayState(const TGlobePoint &p, const TGreyLineSun &sun);
// One colour moved toward a target by 1/divisor of the difference, per channel, halves away from zero.
QRgb BlendToward(QRgb pixel, TColorValue target, int divisor);

// Shades night halfway toward nightColor and twilight a quarter toward greyColor. step 1 walks every
// pixel (every 16th classified where nothing changes); a larger step shades a coarse lattice.
void ShadeGreyLine(QImage &image, const TGlobeProjection &projection, const TGreyLineSun &sun,
                   TColorValue nightColor, TColorValue greyColor, int step = 1);
