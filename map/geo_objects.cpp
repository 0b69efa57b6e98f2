/*
 * Measures map objects, tests whether a point lies inside their outlines, creates them by class
 * name and computes great circle paths. Bounds is the base of Centre, and both fall back to
 * Location when no chain holds a point. The circle code turns two globe points into unit vectors,
 * rotates one about the axis through the globe's centre at right angles to both, and converts each
 * step back, so it needs no special case at the poles or the 180° meridian.
 */
#include "map/geo_objects.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool TGeoDataObject::HasChains() const
{
    return std::any_of(Chains.begin(), Chains.end(), [](const TGlobeChain &c) { return !c.empty(); });
}

TGlobeRect TGeoDataObject::Bounds() const
{
    if (!HasChains())
        return {Location.Lon, Location.Lat, 0, 0};
    // The extreme seeds never reach the result, because HasChains has made sure that at least one
    // point follows.
    qint64 minLon = std::numeric_limits<qint64>::max(), minLat = minLon;
    qint64 maxLon = std::numeric_limits<qint64>::min(), maxLat = maxLon;
    for (const auto &chain : Chains)
        for (const auto &p : chain) {
            minLon = std::min<qint64>(minLon, p.Lon);
            maxLon = std::max<qint64>(maxLon, p.Lon);
            minLat = std::min<qint64>(minLat, p.Lat);
            maxLat = std::max<qint64>(maxLat, p.Lat);
        }
    return {minLon, minLat, maxLon - minLon, maxLat - minLat};
}

TGlobePoint TGeoDataObject::Centre() const
{
    if (!HasChains())
        return Location;
    const TGlobeRect r = Bounds();
    return {qint32(r.X + r.Width / 2), qint32(r.Y + r.Height / 2), 0};
}

bool TGeoDataObject::Contains(const TGlobePoint &p) const
{
    return ChainsContain(Chains, p);
}

bool ChainsContain(const std::vector<TGlobeChain> &chains, const TGlobePoint &p)
{
    bool inside = false;
    for (const auto &chain : chains) {
        const size_t n = chain.size();
        // j trails i by one and starts at the last point, so the closing edge is tested too. For
        // an empty chain n - 1 wraps round, but the loop body is not entered.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const auto &a = chain[i];
            const auto &b = chain[j];
            // The strict comparison on both ends counts a shared vertex once and passes over level
            // edges, which also keeps the division below from dividing by zero.
            if ((a.Lat > p.Lat) != (b.Lat > p.Lat)) {
                const double x = a.Lon + double(p.Lat - a.Lat) * double(qint64(b.Lon) - a.Lon) /
                                             double(qint64(b.Lat) - a.Lat);
                if (p.Lon < x)
                    inside = !inside;
            }
        }
    }
    return inside;
}

qint64 ObjectMemory(const TGeoDataObject &object)
{
    // QString holds two bytes per character.
    qint64 bytes = qint64(sizeof(TGeoDataObject)) + (object.Title.size() + object.GUID.size()) * 2;
    for (const TGlobeChain &c : object.Chains)
        bytes += qint64(sizeof(TGlobeChain)) + qint64(c.size() * sizeof(TGlobePoint));
    return bytes;
}

std::unique_ptr<TGeoDataObject> CreateGeoObject(const QString &className)
{
    const QString n = className.trimmed().toLower();
    if (n == u"tgeodataobject")
        return std::make_unique<TGeoDataObject>();
    if (n == u"ttnkgeodataobject")
        return std::make_unique<TTNKGeoDataObject>();
    if (n == u"ttnkdxdataobject")
        return std::make_unique<TTNKDXDataObject>();
    return nullptr;
}

bool IsObjectClass(const QString &className)
{
    return CreateGeoObject(className) != nullptr;
}

namespace {

struct V3 {
    double x, y, z;
};

// The y axis runs through the north pole, z through 0° / 0° and x through 90° E; fromVector relies
// on the same axes.
V3 unitVector(const TGlobePoint &p)
{
    const double lon = GUToDeg(p.Lon) * M_PI / 180.0, lat = GUToDeg(p.Lat) * M_PI / 180.0;
    return {std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
}

V3 cross(const V3 &a, const V3 &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Rodrigues' rotation of v about the unit axis k by angle t.
V3 rotate(const V3 &v, const V3 &k, double t)
{
    const double c = std::cos(t), s = std::sin(t);
    const double d = k.x * v.x + k.y * v.y + k.z * v.z;
    const V3 kv = cross(k, v);
    return {v.x * c + kv.x * s + k.x * d * (1 - c), v.y * c + kv.y * s + k.y * d * (1 - c),
            v.z * c + kv.z * s + k.z * d * (1 - c)};
}

TGlobePoint fromVector(const V3 &v)
{
    // Rounding can push y slightly beyond 1, where asin would give NaN.
    const double lat = std::asin(std::clamp(v.y, -1.0, 1.0)) * 180.0 / M_PI;
    const double lon = std::atan2(v.x, v.z) * 180.0 / M_PI;
    return PointFromDegrees(lon, lat);
}

} // namespace

TGlobeChain GreatCirclePoints(const TGlobePoint &p1, const TGlobePoint &p2, int mode)
{
    const double central = CentralAngle(p1, p2);
    const double angle = mode == 0 ? central : mode == 1 ? 2 * M_PI - central : 2 * M_PI;
    // The fraction is dropped here and spread over the steps: 10.5 degrees give n = 10, steps of
    // 1.05 degrees and 11 points, both ends included.
    const int n = int(angle * 180.0 / M_PI);
    if (n <= 0)
        return {};
    // The long path starts at p2, so the two ends are swapped for mode 1.
    const V3 a = unitVector(mode == 1 ? p2 : p1), b = unitVector(mode == 1 ? p1 : p2);
    V3 axis = cross(a, b);
    double len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (len < 1e-12) {
        // identical or opposite points: any circle through them will do
        axis = cross(a, std::abs(a.y) < 0.9 ? V3{0, 1, 0} : V3{1, 0, 0});
        len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    }
    axis = {axis.x / len, axis.y / len, axis.z / len};
    // the short path turns from a toward b; the long path from b the other way round back to a
    const double step = (mode == 1 ? -angle : angle) / n;
    TGlobeChain chain;
    chain.reserve(size_t(n) + 1);
    for (int i = 0; i <= n; ++i)
        chain.push_back(fromVector(rotate(a, axis, step * i)));
    return chain;
}

std::unique_ptr<TGeoDataObject> BuildGreatCirclePath(const TGlobePoint &p1, const TGlobePoint &p2, int mode)
{
    auto object = std::make_unique<TGeoDataObject>();
    TGlobeChain chain = GreatCirclePoints(p1, p2, mode);
    if (chain.empty())
        return object;
    object->Closed = false;
    object->PresenterID = 52;
    object->Chains.push_back(std::move(chain));
    return object;
}
