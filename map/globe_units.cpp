#include "map/globe_units.h"

#include <QLatin1String>

#include <cmath>
#include <stdexcept>

namespace {

struct TUnitRow {
    const char *name;
    double factor;
};

// The short names are the stored ones; Third and Thousanth share "T", so Thousanth is reached by
// ordinal only, as in files written before.
constexpr TUnitRow kUnits[GlobeUnitCount] = {
    {"D", 5400000.0}, {"MN", 90000.0},  {"NM", 90000.0},   {"KM", 48596.112311}, {"MI", 78157.894840},
    {"S", 1500.0},    {"T", 250.0},     {"H", 15.0},       {"T", 1.0},           {"M", 48.596112},
    {"CM", 0.485961}, {"F", 88.815790}, {"YD", 44.407895}, {"FT", 14.802632},    {"IN", 1.233553},
    {"GU", 1.0},      {"PI", 1.0},      {"S1", 1280000.0}, {"S2", 960000.0},     {"S3", 640000.0},
    {"S4", 320000.0}, {"S5", 160000.0}, {"S6", 80000.0},   {"S7", 40000.0},      {"S8", 20000.0},
};

} // namespace

double UnitFactor(TGlobeUnitTypes unit)
{
    return kUnits[int(unit)].factor;
}

QString UnitsToStr(TGlobeUnitTypes unit)
{
    return QLatin1String(kUnits[int(unit)].name);
}

TGlobeUnitTypes StrToUnits(const QString &name)
{
    const QString upper = name.trimmed().toUpper();
    for (int i = 0; i < GlobeUnitCount; ++i)
        if (upper == QLatin1String(kUnits[i].name))
            return TGlobeUnitTypes(i);
    throw std::runtime_error(QStringLiteral("StrToUnits: Unknown Unit %1").arg(name).toStdString());
}

TGlobeUnitTypes UnitFromOrdinal(int ordinal)
{
    return ordinal >= 0 && ordinal < GlobeUnitCount ? TGlobeUnitTypes(ordinal) : TGlobeUnitTypes::GlobeUnit;
}

double UnitToGlobeUnits(double value, TGlobeUnitTypes unit, double scaleFactor)
{
    if (unit == TGlobeUnitTypes::Pixel)
        return scaleFactor > 0 ? value / scaleFactor : 0.0;
    return value * UnitFactor(unit);
}

double GlobeUnitsToUnit(double value, TGlobeUnitTypes unit, double scaleFactor)
{
    if (unit == TGlobeUnitTypes::Pixel)
        return value * scaleFactor;
    return value / UnitFactor(unit);
}

TGlobePoint PointFromDegrees(double longitude, double latitude)
{
    return {qint32(FoldLongitude(qRound64(longitude * double(GU_DEGREE)))), DegToGU(latitude), 0};
}

qint64 FoldLongitude(qint64 longitude)
{
    if (longitude > qint64(GU_MAX_LONGITUDE) + 1)
        return longitude - 2 * qint64(GU_MAX_LONGITUDE);
    if (longitude < -qint64(GU_MAX_LONGITUDE) - 1)
        return longitude + 2 * qint64(GU_MAX_LONGITUDE);
    return longitude;
}

TGlobeVector GlobeVector(const TGlobePoint &p)
{
    const double lon = GUToDeg(p.Lon) * M_PI / 180.0;
    const double lat = GUToDeg(p.Lat) * M_PI / 180.0;
    const double r = GU_EARTH_RADIUS + p.Height;
    return {std::round(r * std::cos(lat) * std::sin(lon)), std::round(r * std::sin(lat)),
            std::round(r * std::cos(lat) * std::cos(lon))};
}

double CentralAngle(const TGlobePoint &a, const TGlobePoint &b)
{
    const double la = GUToDeg(a.Lat) * M_PI / 180.0, lb = GUToDeg(b.Lat) * M_PI / 180.0;
    const double dl = GUToDeg(qint64(b.Lon) - a.Lon) * M_PI / 180.0;
    // haversine: exact also for small angles
    const double h = std::sin((lb - la) / 2) * std::sin((lb - la) / 2) +
                     std::cos(la) * std::cos(lb) * std::sin(dl / 2) * std::sin(dl / 2);
    return 2 * std::asin(std::min(1.0, std::sqrt(h)));
}
