#pragma once

// Globe units: every geographic position and size inside the map is an integer count of them,
// 5,400,000 per degree. Sizes of pens, fonts and points are given in one of the units below.

#include <QString>
#include <QtGlobal>

constexpr qint64 GU_DEGREE = 5400000;
constexpr qint64 GU_MINUTE = 90000;
constexpr qint32 GU_MAX_LONGITUDE = 972000000;
constexpr qint32 GU_MAX_LATITUDE = 486000000;
constexpr double GU_EARTH_RADIUS = 309397230.0;

enum class TGlobeUnitTypes : quint8 {
    Degree,
    Minute,
    NauticalMile,
    Kilometer,
    Mile,
    Second,
    Third,
    Hundreth,
    Thousanth,
    Meter,
    CentiMeter,
    Fathom,
    Yard,
    Foot,
    Inch,
    GlobeUnit,
    Pixel,
    tnk1,
    tnk2,
    tnk3,
    tnk4,
    tnk5,
    tnk6,
    tnk7,
    tnk8,
};
constexpr int GlobeUnitCount = 25;

// Globe units per unit; for Pixel 1 (that one depends on the scale factor).
double UnitFactor(TGlobeUnitTypes unit);
QString UnitsToStr(TGlobeUnitTypes unit);
// Case-insensitive short name; an unknown name throws std::runtime_error
// "StrToUnits: Unknown Unit <name>".
TGlobeUnitTypes StrToUnits(const QString &name);
// A unit from its stored ordinal; out of range gives GlobeUnit.
TGlobeUnitTypes UnitFromOrdinal(int ordinal);

// value in `unit` to globe units; Pixel divides by the scale factor (pixels per globe unit).
double UnitToGlobeUnits(double value, TGlobeUnitTypes unit, double scaleFactor);
double GlobeUnitsToUnit(double value, TGlobeUnitTypes unit, double scaleFactor);

struct TGlobePoint {
    qint32 Lon = 0;
    qint32 Lat = 0;
    qint32 Height = 0;
    bool operator==(const TGlobePoint &) const = default;
};

inline qint32 DegToGU(double degrees)
{
    return qint32(qRound64(degrees * double(GU_DEGREE)));
}
inline double GUToDeg(qint64 units)
{
    return double(units) / double(GU_DEGREE);
}
TGlobePoint PointFromDegrees(double longitude, double latitude);

// A longitude beyond ±972,000,001 comes back into range by one turn.
qint64 FoldLongitude(qint64 longitude);

struct TGlobeVector {
    double X = 0, Y = 0, Z = 0;
};
// x = (R+h)·cos φ·sin λ, y = (R+h)·sin φ, z = (R+h)·cos φ·cos λ, each rounded.
TGlobeVector GlobeVector(const TGlobePoint &p);
// Central angle between two points, radians.
double CentralAngle(const TGlobePoint &a, const TGlobePoint &b);
