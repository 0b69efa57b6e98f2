#pragma once

// Small helpers of the map tests: a flat world map and counting the pixels of a picture.

#include "map/globe_map.h"

#include <QImage>

#include <functional>

namespace tnk::test {

// A 360 × 180 map of the whole world, one pixel per degree (plate carrée), centred on 0°.
void FlatWorldMap(TGlobe4 &map);

int CountPixels(const QImage &image, const std::function<bool(QRgb)> &match);
inline int CountPixels(const QImage &image, QRgb colour)
{
    return CountPixels(image, [colour](QRgb p) { return p == colour; });
}

} // namespace tnk::test
